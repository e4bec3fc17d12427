/*
 * Holds the entry windows' rules: level titles and captions, checks on names, dates, comments and
 * link paths, and the choice and running of the store operation. The static helpers serve any
 * window. An instance bound to an EntryRequest picks the operation from the request's level and
 * mode. It builds the record from the typed names and stores it through the record operations
 * inside a RecordedChange. After a save it merges the new names and fields back into the request's
 * entry for the opener.
 */
#include "entry/EntryRules.h"

#include "core/MessageService.h"
#include "core/Settings.h"
#include "db/ChangeJournal.h"
#include "db/NameEncoding.h"
#include "db/NodeKey.h"
#include "db/RecordOperations.h"

#include <QRegularExpression>

namespace dossaro {

namespace {

// What the windows call their level in captions and questions.
QString levelTitle(Level level)
{
    switch (level) {
    case Level::FolderOwner:
        return QStringLiteral("Folder Owner");
    case Level::FileCabinet:
        return QStringLiteral("File Cabinet");
    case Level::HangingFolder:
        return QStringLiteral("Hanging Folder");
    case Level::FileFolder:
        return QStringLiteral("File Folder");
    case Level::Document:
        return QStringLiteral("Document");
    case Level::Root:
        break;
    }
    // Root has no title, so its caption reads "-  Data Entry" and its question names nothing.
    return {};
}

} // namespace

QString EntryRules::nameMessage(NameProblem problem)
{
    switch (problem) {
    case NameProblem::Empty:
        return kEmptyNameMessage;
    case NameProblem::TooLong:
        return kNameTooLongMessage;
    case NameProblem::None:
        break;
    }
    // NameProblem::None gives the empty text.
    return {};
}

EntryRules::NameProblem EntryRules::checkName(const QString& trimmedName)
{
    if (trimmedName.isEmpty()) {
        return NameProblem::Empty;
    }
    // The limit applies to the encoded name, so a typed name within kMaxNameLength characters can
    // still be too long once special characters are converted.
    return EncodeName(trimmedName).size() > kMaxNameLength ? NameProblem::TooLong : NameProblem::None;
}

QDate EntryRules::parseDate(const QString& text)
{
    // Only month/day/year with exactly 2, 2 and 4 digits matches after trimming: "12/31/1999"
    // gives 31 December 1999, while "1/2/2020" gives an invalid date.
    static const QRegularExpression shape(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch()) {
        return {};
    }
    // QDate refuses month 13, day 45, 29 February of a common year and the year 0.
    return QDate(match.captured(3).toInt(), match.captured(1).toInt(), match.captured(2).toInt());
}

QString EntryRules::dateText(const QDate& date)
{
    return date.toString(kEntryDateFormat);
}

QString EntryRules::activeText(bool checked)
{
    return checked ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString EntryRules::commentsToStore(const QString& typed, const QString& stored)
{
    // The stored text is compared with its line endings turned into \n, as the editor shows them;
    // unchanged comments keep their stored bytes. For example, stored "a\r\nb" with typed "a\nb"
    // returns "a\r\nb".
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown == typed ? stored : typed;
}

bool EntryRules::asksForMore(const QString& addMoreDataSetting)
{
    // Asks again for any setting text that isFalseText does not reject.
    return !isFalseText(addMoreDataSetting);
}

QString EntryRules::moreDataQuestion(Level level)
{
    return QStringLiteral("Do you want to enter another ") + levelTitle(level) + QLatin1Char('?');
}

QString EntryRules::captionText(Level level)
{
    return QStringLiteral("- ") + levelTitle(level) + QStringLiteral(" Data Entry");
}

int EntryRules::helpTopic(Level level)
{
    // Topics follow the level's depth, for example 37 for depth 1; non-entry levels get 0.
    return isEntryLevel(level) ? 36 + depthOf(level) : 0;
}

QString EntryRules::windowName(Level level)
{
    return QStringLiteral("frmAdd") + QString(levelName(level)).remove(QLatin1Char('_'));
}

QList<Level> EntryRules::nameLevels(Level level)
{
    QList<Level> levels;
    // These are the levels from depth 1 down to the level itself, top first: the path names a
    // record of that level carries.
    for (int depth = 1; depth <= depthOf(level); ++depth) {
        levels << levelAt(depth);
    }
    return levels;
}

EntryRules::EntryRules(const EntryRequest& request) : m_request(request) {}

EntryRules::Operation EntryRules::operation() const
{
    // A Folder Owner request always adds a new owner, in either mode.
    if (level() == Level::FolderOwner) {
        return Operation::AddFolderOwner;
    }
    if (!isRename()) {
        return Operation::AddEntry;
    }
    return level() == Level::Document ? Operation::SaveDocumentEdit : Operation::RenameEntry;
}

RecordData EntryRules::buildRecord(const QStringList& trimmedNames) const
{
    RecordData record;
    record.Level = level();
    const QList<Level> levels = nameLevels(level());
    for (qsizetype i = 0; i < levels.size(); ++i) {
        // Names are matched to levels by position; a missing name becomes empty through value().
        pathName(record, levels[i]) = trimmedNames.value(i);
    }
    return record;
}

bool EntryRules::commentsFit(const QString& typed, const QString& stored)
{
    // Typed comments over the limit still fit when they are the stored text unchanged, since
    // storing then keeps the stored text.
    return typed.size() <= kMaxTypedCommentsLength || commentsToStore(typed, stored) == stored;
}

QString EntryRules::linkPathProblem(const QString& path)
{
    // The encoded form is what the column holds, and what its limit is about.
    const qsizetype stored = EncodeName(path).size();
    // Empty text means the path fits; otherwise it is the message to show.
    if (stored <= kDocumentLinkCapacity) {
        return {};
    }
    return QStringLiteral("The path of the file is too long to be recorded: stored, it takes ") +
           QString::number(stored) + QStringLiteral(" characters, and at most ") +
           QString::number(kDocumentLinkCapacity) + QStringLiteral(" are allowed.") + QStringLiteral("\r\n") +
           QStringLiteral(" This may be due to the internal conversion of special characters.") +
           QStringLiteral("\r\n") + QStringLiteral("Please choose a file with a shorter path.");
}

QString EntryRules::nodeKey(const RecordData& record)
{
    return nodeKeyFor(record);
}

bool EntryRules::keyBeforeStoring() const
{
    // Only the levels between Folder Owner and Document get their node key before storing.
    return level() != Level::FolderOwner && level() != Level::Document;
}

EntryRules::Outcome EntryRules::store(const RecordData& record) const
{
    const QString name = GetEntryName(record);
    switch (operation()) {
    // On a name clash the message is shown and nothing is recorded; a failed owner row gives
    // FailedClose rather than Refused.
    case Operation::AddFolderOwner:
        if (!IsNameFree(record, name)) {
            showMessage(kUserEntryErrorTitle,
                        QStringLiteral("Cannot add ") + name + QStringLiteral(". The name already exists.") +
                            QStringLiteral(" Please specify a different name."),
                        MessageIcon::Critical);
            return Outcome::Refused;
        }
        {
            // Each RecordedChange is created before its write and lives until the branch returns.
            RecordedChange change(addChange(record));
            return AddFolderOwnerRow(name) ? Outcome::Stored : Outcome::FailedClose;
        }
    case Operation::AddEntry: {
        RecordedChange change(addChange(record));
        if (record.Level == Level::Document) {
            return addDocumentWithLink(record) ? Outcome::Stored : Outcome::Refused;
        }
        return AddEntry(record, name) ? Outcome::Stored : Outcome::Refused;
    }
    case Operation::RenameEntry: {
        RecordedChange change(renameChange(m_request.entry, name));
        return RenameEntryIfFree(m_request.entry, name) ? Outcome::Stored : Outcome::Refused;
    }
    case Operation::SaveDocumentEdit: {
        RecordedChange change(modifyChange(m_request.entry, record));
        return saveDocumentEditWithLink(m_request.entry, record) ? Outcome::Stored : Outcome::Refused;
    }
    }
    return Outcome::Refused;
}

RecordData EntryRules::updatedEntry(const RecordData& record) const
{
    // Starts from the entry as it was, so fields the window does not edit keep their values.
    RecordData entry = m_request.entry;
    for (Level name : nameLevels(level())) {
        pathName(entry, name) = pathName(record, name);
    }
    // For a document, the edited fields and the link are carried over as well.
    if (level() == Level::Document) {
        entry.Level = record.Level;
        entry.Active_Document = record.Active_Document;
        entry.Document_Date = record.Document_Date;
        entry.Comments = record.Comments;
        entry.Document_Link = record.Document_Link;
        entry.Link = record.Link;
    }
    return entry;
}

} // namespace dossaro
