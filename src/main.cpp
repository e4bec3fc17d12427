/*
 * Entry point of the program. It answers the command line and any server option before a
 * QApplication exists, then names the application, installs the UI services, and starts
 * Application with the single-instance guard. Because closing the last window does not quit, the
 * event loop ends only when Application emits finished.
 */
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "core/AppInfo.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // True means the command line was fully answered; the program ends with its code and no GUI is
    // made.
    if (int exitCode = 0; dossaro::answerCommandLine(argc, argv, &exitCode)) {
        return exitCode;
    }
    // Here false is the stopping case, with exitCode set by takeServerOption.
    if (int exitCode = 0; !dossaro::takeServerOption(argc, argv, &exitCode)) {
        return exitCode;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(dossaro::appTitle());
    QApplication::setOrganizationName(dossaro::companyName());
    // The exit sequence still has its farewell window to show after the main window is gone.
    QApplication::setQuitOnLastWindowClosed(false);
    dossaro::installUiServices();

    dossaro::SingleInstance instance;
    dossaro::Application dossaroApp(&instance);
    // A start that declines ends the program with status 0 and no event loop.
    if (!dossaroApp.start()) {
        return 0;
    }
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/dossaro.svg")));
    QObject::connect(&dossaroApp, &dossaro::Application::finished, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
