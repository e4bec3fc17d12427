/*
 * Runs the Trash's upkeep at start-up and reads the TrashDays setting behind it. The purge removes
 * entries older than that many days. The layout update brings a server's filing database up to
 * date and, when that fails, returns the text the user is to be shown, with its own advice for a
 * login that lacks the right.
 */
#include "maintenance/TrashUpkeep.h"

#include "core/Settings.h"
#include "db/DataFileUpkeep.h"
#include "db/DatabaseAccess.h"
#include "db/FilingServer.h"
#include "db/Trash.h"

namespace dossaro {

int trashDays()
{
    bool ok = false;
    const int days = readSetting(setting::TrashDays).trimmed().toInt(&ok);
    // The setting is trimmed before parsing, so " 7 " gives 7. Text that is not a number, or a
    // negative number such as "-3", gives kDefaultTrashDays. Zero is kept.
    return ok && days >= 0 ? days : kDefaultTrashDays;
}

bool purgeOldTrash(const QDateTime& now)
{
    qint64 removed = 0;
    EngineError error;
    // The number of entries removed is not used; only success or failure is returned.
    return purgeTrash(now, trashDays(), &removed, &error);
}

QString updateServerLayout()
{
    bool updated = false;
    EngineError error;
    if (upkeep::updateFilingDatabaseLayout(&updated, &error)) {
        return QString();
    }
    // With no server configured, the place is empty and the message reads without a name.
    const std::optional<ServerAddress> server = filingServer();
    const QString place = server ? server->display() : QString();
    // 42501: insufficient_privilege.
    if (error.state == QLatin1String("42501")) {
        return QStringLiteral("The filing database on the server ") + place +
               QStringLiteral(" was laid out by an earlier version of Dossaro. This version keeps deleted entries in "
                              "a Trash and has to add two tables to the database for it, which your login may not "
                              "do.") +
               kCrLf + kCrLf +
               QStringLiteral("Start Dossaro once with a login that owns the database (or is a member of its owner "
                              "role), or ask the server's administrator to let your login create tables in it. Until "
                              "then, entries cannot be deleted.");
    }
    return QStringLiteral("The filing database on the server ") + place +
           QStringLiteral(" could not be brought up to this version's layout (") + error.description +
           QStringLiteral("). Until it is, entries cannot be deleted.");
}

} // namespace dossaro
