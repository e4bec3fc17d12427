#pragma once

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace dossaro {

struct EngineError;
struct ServerStartHooks;
struct StartupHooks;

// What database maintenance needs of the explorer window.
class ExplorerMaintenanceHost
{
public:
    virtual ~ExplorerMaintenanceHost() = default;

    // The selected node's key; before the tree is filled, the one read at start.
    virtual QString currentNodeKey() const = 0;
    // Rebuilds the tree from a file that was replaced: the node of `key` selected, in the database's order.
    virtual void refreshTreeAsRead(const QString& key) = 0;
    // Asks for the exit sequence; `fault` when it is because the data files are missing or cannot be read.
    virtual void requestExit(bool fault) = 0;
    // The place of the filing database (this computer's file or a server) was settled or changed.
    virtual void placeChanged() = 0;
    // A note in the status bar, for news that must not stop the user.
    virtual void showStatus(const QString& text) = 0;
};

// The explorer's part in keeping the filing database usable: the start before the tree is filled (with its automatic
// backup), the repair offered when the file turns out damaged, and the Compact, Repair, Backup, Restore, Export, Copy
// to and from Server and Migrate commands. The routines themselves are the maintenance layer's and show nothing; this
// shows their questions, progress and results, then has the window rebuild the tree or end the program.
class ExplorerMaintenance
{
public:
    // The two migration entries (the menu item and its separator) are shown when the start offers a migration.
    ExplorerMaintenance(ExplorerMaintenanceHost* host, QWidget* window, QAction* migrateEntry,
                        QAction* migrateSeparator);

    // On a server: checks that it can be used (asking for its password, or offering the Database Connection window
    // when it cannot) and brings its layout up to date (saying what is needed when the login may not). On this
    // computer's file: checks the data files, tidies what an interrupted compaction or repair left behind, brings the
    // layout up to date and runs the start-up tasks. Then removes what stayed in the Trash too long. False, with the
    // exit asked for, when the program has to end.
    bool startUp();
    // After a failed open: the repair offer for a damaged file, else the reason and the exit.
    void reportDatabaseFailure(const EngineError& error);

    void compact();
    void repair();
    void backup();
    void exportToText();
    // File > Import...; the tree is filled anew after an import.
    void importFolders();
    // Copies between the program folder's data file and a database server; neither changes what the tree shows.
    void copyToServer();
    void copyFromServer();
    // The Restore from Backup window; the tree is filled anew after a restore.
    void restoreFromBackup();
    // Shows the migration window and rebuilds the tree.
    void migrate();
    // The Database Connection window; the tree is filled anew from a place chosen with OK.
    void changeConnection();

private:
    void runMaintenance(const QString& questionTitle, const QString& question, const QString& resultTitle,
                        const QString& progressLabel,
                        bool (*routine)(const QString&, QString*, const std::function<void(int)>&));
    void offerRepair(const QString& description);
    // Tells what went wrong with the last exit's automatic backup, then makes one when it is due.
    void automaticBackupAtStart();
    // A code prefix a barcode cannot carry is told once at start; the default is used instead.
    void tellRefusedCodePrefix();
    StartupHooks startupHooks();
    ServerStartHooks serverStartHooks();
    // Shows the Database Connection window; true when a place was chosen with OK.
    bool showConnectionWindow();

    ExplorerMaintenanceHost* m_host;
    QWidget* m_window;
    QAction* m_migrateEntry;
    QAction* m_migrateSeparator;
};

// The closing message of the repair offered at start: the offer's `question`, what the repair said (its own
// closing line breaks dropped), the restart notice when it `repaired` the file, and the exit.
QString repairOfferReport(const QString& question, QString repairMessage, bool repaired);

} // namespace dossaro
