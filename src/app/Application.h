#pragma once

#include "maintenance/AutoBackup.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QTimer;

namespace dossaro {

class DatabaseExplorer;
class EndWindow;
class SingleInstance;
class SplashWindow;
class TreePrefetch;

// How long the splash and farewell windows stay, and the longest wait for the exit sound. Tests make
// them short.
struct StartTimings
{
    int splashMs = 4000;
    int farewellMs = 3000;
    int soundWaitMs = 5000;
};

// The start and exit sequences: single instance, splash, main window, and the one way out through the
// farewell window. finished() is the moment the process may end. An exit asked for while a modal box is open
// runs once no modal box is left.
class Application : public QObject
{
    Q_OBJECT

public:
    explicit Application(SingleInstance* instance, StartTimings timings = {}, QObject* parent = nullptr);
    ~Application() override;

    // The entry routine. False when another instance runs: it was told to come to the front and this one
    // must end at once.
    bool start();

    DatabaseExplorer* explorer() const;
    SplashWindow* splash() const;
    EndWindow* farewell() const;
    // The tree being read while the splash shows; null once the explorer took it, or when no read was started.
    TreePrefetch* treeRead() const { return m_treeRead.get(); }
    bool isExiting() const { return m_exiting; }

    // Where the exit's automatic backup goes and the clock its name carries; tests set them.
    void setBackupOptions(const AutoBackupOptions& options) { m_backupOptions = options; }

    static QString multipleInstanceTitle();
    static QString multipleInstanceText();

public Q_SLOTS:
    void runExitSequence();

Q_SIGNALS:
    void finished();

private:
    void showExplorer();
    void refuseSecondInstance();
    void bringToFront();
    // The automatic backup at a normal exit; a failure is kept for the next start, the exit goes on.
    void backupAtExit();

    SingleInstance* m_instance;
    StartTimings m_timings;
    AutoBackupOptions m_backupOptions;
    QPointer<SplashWindow> m_splash;
    QPointer<DatabaseExplorer> m_explorer;
    QPointer<EndWindow> m_farewell;
    std::unique_ptr<TreePrefetch> m_treeRead;
    QTimer* m_deferredExit = nullptr;
    bool m_exiting = false;
};

} // namespace dossaro
