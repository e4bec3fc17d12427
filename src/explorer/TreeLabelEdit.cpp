/*
 * Judges the text a tree label edit ended with: it is refused when it is blank after trimming or
 * too long once encoded, unchanged when it equals the old text, and a rename otherwise.
 */
#include "explorer/TreeLabelEdit.h"

#include "core/MessageService.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"

namespace dossaro {

LabelEditCheck checkLabelEdit(Level level, const QString& oldText, const QString& newText)
{
    LabelEditCheck check;
    check.name = newText.trimmed();
    check.refusal.title = kFieldErrorTitle;
    check.refusal.icon = MessageIcon::Critical;
    if (check.name.isEmpty()) {
        check.refusal.text = QStringLiteral("Incorrect Entry!.  Please enter a value.");
        return check;
    }
    // maximum is handed to the length check so that the refusal can quote the limit the check
    // reports.
    int maximum = kMaxNameLength;
    if (!IsWithinNameLength(level, EncodeName(check.name), &maximum)) {
        check.refusal.text = QStringLiteral("You have exceeded the allowable length which must be less or equal to: ") +
                             QString::number(maximum) + QStringLiteral(".") + kCrLf +
                             QStringLiteral(" This may be due to the internal conversion of special characters.") +
                             kCrLf + QStringLiteral("Please minimize the number of special characters for you entry.");
        return check;
    }
    // The refusal is emptied so a passing name carries no message. The comparison is exact: a
    // change of letter case alone is a rename, while added surrounding spaces leave the name
    // unchanged.
    check.refusal = {};
    check.outcome = check.name == oldText ? LabelEditCheck::Outcome::Unchanged : LabelEditCheck::Outcome::Rename;
    return check;
}

} // namespace dossaro
