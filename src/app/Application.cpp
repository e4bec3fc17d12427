#include "app/Application.h"

#include "app/EndWindow.h"
#include "app/ProcessSignals.h"
#include "app/SingleInstance.h"
#include "app/SplashWindow.h"
#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/Settings.h"
#include "core/WaitCursor.h"
#include "db/DatabaseAccess.h"
#include "db/FilingLogin.h"
#include "db/TreePrefetch.h"
#include "explorer/DatabaseExplorer.h"
#include "ui/HelpViewer.h"

#include <QApplication>
#include <QTimer>

static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace dossaro {

Application::Application(SingleInstance* instance, StartTimings timings, QObject* parent)
    : QObject(parent), m_instance(instance), m_timings(timings), m_deferredExit(new QTimer(this))
{
    initAppResources();
    m_deferredExit->setSingleShot(true);
    m_deferredExit->setInterval(100);
    connect(m_deferredExit, &QTimer::timeout, this, &Application::runExitSequence);
}

Application::~Application()
{
    // An exit during the splash stops the read and waits for its thread before anything it uses goes.
    m_treeRead.reset();
    delete m_splash;
    delete m_explorer;
    delete m_farewell;
}

DatabaseExplorer* Application::explorer() const
{
    return m_explorer;
}

SplashWindow* Application::splash() const
{
    return m_splash;
}

EndWindow* Application::farewell() const
{
    return m_farewell;
}

QString Application::multipleInstanceTitle()
{
    return appTitle() + QStringLiteral(": Attempt to run multiple instance of the program.");
}

QString Application::multipleInstanceText()
{
    return QStringLiteral("This is a single user program and only one instance can run at a time.");
}

void Application::refuseSecondInstance()
{
    showMessage(multipleInstanceTitle(), multipleInstanceText(), MessageIcon::None, MessageButtons::Ok);
    m_instance->activateRunning();
}

bool Application::start()
{
    ignoreFileSizeLimitSignal();
    if (!m_instance->acquire()) {
        refuseSecondInstance();
        return false;
    }
    connect(m_instance, &SingleInstance::activationRequested, this, &Application::bringToFront);

    // The splash's seconds read the tree, with the engine's login set up for it here rather than at the window's load.
    // The start's upkeep comes after, with the window: what it changes makes the read void and the tree is read again
    // then, as it is when this read fails. The read begins before the splash shows: showing a splash turns the event
    // loop, and a splash already over by then opens the window at once, which must find the read to take it. A read
    // begun after would stay with nobody, its connection open on the data file beside the window's.
    setupEngineLogin();
    m_treeRead = std::make_unique<TreePrefetch>(currentFilingLogin());
    m_splash = new SplashWindow(m_timings.splashMs);
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_splash, &SplashWindow::finished, this, &Application::showExplorer);
    m_splash->show();
    return true;
}

void Application::showExplorer()
{
    if (!m_instance->isPrimary()) {
        m_treeRead.reset();
        refuseSecondInstance();
        runExitSequence();
        return;
    }
    // A read under way is waited for, so that no other connection works on the database beside it. One still waiting
    // for its connection (a server slow to answer) is not: the start's own check of the server comes first, and the
    // fill waits for what is left.
    if (m_treeRead && !m_treeRead->isFinished() && !m_treeRead->isConnecting()) {
        WaitCursor reading;
        m_treeRead->wait();
    }
    m_explorer = new DatabaseExplorer;
    m_explorer->setStartTree(std::move(m_treeRead));
    connect(m_explorer, &DatabaseExplorer::exitRequested, this, &Application::runExitSequence, Qt::QueuedConnection);
    m_explorer->load();
    m_explorer->show();
}

void Application::bringToFront()
{
    QWidget* window = m_explorer ? static_cast<QWidget*>(m_explorer) : static_cast<QWidget*>(m_splash);
    if (!window) {
        return;
    }
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

void Application::backupAtExit()
{
    if (!automaticBackupsOn(m_backupOptions)) {
        return;
    }
    WaitCursor busy;
    const AutoBackupResult result = makeAutomaticBackup(m_backupOptions);
    if (!result.ok) {
        keepBackupProblem(result.message);
    }
}

void Application::runExitSequence()
{
    if (m_exiting) {
        return;
    }
    // Asked for while a modal box waits for its answer (an assistive tool can still reach File > Exit): the
    // code that opened the box runs on the main window and goes on when it closes, so the exit waits.
    if (QApplication::activeModalWidget()) {
        m_deferredExit->start();
        return;
    }
    m_exiting = true;
    m_deferredExit->stop();
    m_treeRead.reset();
    const bool normalExit = m_explorer && !m_explorer->isFaultExit();
    // Only a database that was read this run is backed up: not after a start that was left before the tree was filled.
    const bool backUp = normalExit && m_explorer->isTreeLoaded();
    if (m_explorer) {
        writeSetting(setting::CurrentState, m_explorer->currentNodeKey());
        if (isTrueText(readSetting(setting::PreserveLookAndFeel))) {
            m_explorer->saveLayout();
        }
        // Hidden now, destroyed with this object once the event loop has ended: one of its handlers may still
        // be on the stack below a nested loop, and none may run on a deleted window.
        m_explorer->allowClose();
        m_explorer->hide();
    }
    if (backUp) {
        backupAtExit();
    }
    m_farewell = new EndWindow(m_timings.farewellMs, m_timings.soundWaitMs);
    m_farewell->setHelpCloser(&HelpViewer::quitAll);
    m_farewell->setIndexSafe(normalExit);
    connect(m_farewell, &QDialog::finished, this, [this] {
        m_farewell->deleteLater();
        Q_EMIT finished();
    });
    m_farewell->open();
}

} // namespace dossaro
