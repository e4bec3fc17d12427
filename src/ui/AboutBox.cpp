/*
 * Builds the program's outward links and its about box. The free functions turn the home page and
 * support address into URLs, with the mail's subject naming the running version. They open these
 * through the desktop and report in a message when nothing could be started. findSystemInfoTool
 * chooses the program that the box's second button starts, and showAboutBox hands that choice to
 * the dialog. The dialog fills its labels from the program's information and its own fixed texts,
 * and makes two labels act as links by filtering their mouse releases.
 */
#include "ui/AboutBox.h"
#include "ui_AboutBox.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "core/Settings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

namespace dossaro {

QUrl homePageUrl()
{
    return QUrl(webHomePage());
}

QUrl ratePageUrl()
{
    return QUrl(webRatePage());
}

// Each number is written in decimal with no padding: the title with 2, 5 and 0 gives title + " -
// Version 2.5.0: ".
QString supportMailSubject(int major, int minor, int revision)
{
    return appTitle() + QStringLiteral(" - Version ") + QString::number(major) + QLatin1Char('.') +
           QString::number(minor) + QLatin1Char('.') + QString::number(revision) + QStringLiteral(": ");
}

// The address goes in as the URL's path and the subject as its query item, so QUrlQuery
// percent-encodes the spaces and punctuation of the subject.
QUrl supportMailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportMailAddress());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       supportMailSubject(versionMajor(), versionMinor(), versionRevision()));
    url.setQuery(query);
    return url;
}

bool openWebPage(const QUrl& url)
{
    // QDesktopServices::openUrl answers false when no handler for the scheme could be started, and
    // that is the only case that leads to the message.
    if (QDesktopServices::openUrl(url)) {
        return true;
    }
    showMessage(appTitle(),
                QStringLiteral("No web browser could be started to show the page ") + url.toDisplayString() +
                    QLatin1Char('.'),
                MessageIcon::Information);
    return false;
}

bool openSupportMail()
{
    if (QDesktopServices::openUrl(supportMailUrl())) {
        return true;
    }
    showMessage(appTitle(),
                QStringLiteral("No mail program could be started to write to ") + supportMailAddress() +
                    QLatin1Char('.'),
                MessageIcon::Information);
    return false;
}

QStringList systemInfoToolCandidates()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor")};
}

// The setting comes first. An absolute path is taken only when it is an existing executable file,
// and a bare name is looked up in searchPaths. If the setting names nothing usable, the search
// falls through to the candidates instead of answering empty.
QString findSystemInfoTool(const QStringList& searchPaths)
{
    const QString configured = readSetting(kSystemInfoToolSetting).trimmed();
    if (!configured.isEmpty()) {
        const QFileInfo file(configured);
        if (file.isAbsolute()) {
            if (file.isFile() && file.isExecutable()) {
                return file.absoluteFilePath();
            }
        } else if (const QString found = QStandardPaths::findExecutable(configured, searchPaths); !found.isEmpty()) {
            return found;
        }
    }
    // The candidates are tried in their listed order, so a machine with both hardinfo2 and
    // kinfocenter gets hardinfo2.
    for (const QString& name : systemInfoToolCandidates()) {
        const QString found = QStandardPaths::findExecutable(name, searchPaths);
        if (!found.isEmpty()) {
            return found;
        }
    }
    return {};
}

AboutBox::AboutBox(const QString& systemInfoTool, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::frmAbout>()), m_systemInfoTool(systemInfoTool)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("About ") + appTitle());

    m_ui->lblTitle->setText(appTitle());
    m_ui->lblTitle_1->setText(appTitle());
    QFont titleFont = m_ui->lblTitle->font();
    // The title is 2.2 times its designed size, so a 9-point font becomes 19.8 points; both labels
    // get the same font so the shadow matches the text exactly.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.2);
    titleFont.setBold(true);
    m_ui->lblTitle->setFont(titleFont);
    m_ui->lblTitle_1->setFont(titleFont);
    // The second title label lies just behind the first as its shadow.
    m_ui->lblTitle_1->setContentsMargins(2, 2, 0, 0);
    m_ui->lblTitle_1->setStyleSheet(QStringLiteral("color: #a0aab8;"));
    // The margins are mirrored: the shadow is pushed 2 pixels right and down, and the title is
    // held 2 pixels up and left, so both labels keep the same overall size. raise() then puts the
    // title in front of its shadow.
    m_ui->lblTitle->setContentsMargins(0, 0, 2, 2);
    m_ui->lblTitle->raise();

    m_ui->lblVersion->setText(versionLabel(versionMajor(), versionMinor(), versionRevision()));
    m_ui->lblDescription->setText(descriptionText());
    m_ui->lblCopyright->setText(copyrightText());
    m_ui->lblWarning->setText(warningText());
    m_ui->lblSupport->setText(QStringLiteral("Email: ") + supportMailAddress());
    m_ui->LblHomePage->setText(QStringLiteral("Home page: ") + webHomePage());
    // Both labels are drawn like links and watched by this dialog, whose eventFilter turns a left
    // click on either one into its action.
    for (QLabel* link : {m_ui->lblSupport, m_ui->LblHomePage}) {
        link->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
        link->installEventFilter(this);
    }

    const QString iconPath = QStringLiteral(":/app/dossaro.svg");
    // The icon falls back to the application's window icon when the resource is missing, and if
    // both are null the picture stays empty.
    const QIcon icon = QFile::exists(iconPath) ? QIcon(iconPath) : QApplication::windowIcon();
    if (!icon.isNull()) {
        m_ui->picIcon->setPixmap(icon.pixmap(64, 64));
    }

    const QFileInfo tool(m_systemInfoTool);
    // The button is enabled only for an executable file at the path given to the constructor. A
    // caller may pass a path that findSystemInfoTool did not check, so the test is made again
    // here.
    m_ui->cmdAction_1->setEnabled(!m_systemInfoTool.isEmpty() && tool.isFile() && tool.isExecutable());

    // Button 0 closes the box and button 1 starts the system information program; both go through
    // cmdAction_Click.
    connect(m_ui->cmdAction_0, &QPushButton::clicked, this, [this] { cmdAction_Click(0); });
    connect(m_ui->cmdAction_1, &QPushButton::clicked, this, [this] { cmdAction_Click(1); });

    // The box is as large as its texts need, wrapped to its width, and no larger. adjustSize() narrows a box
    // that would be wider than two thirds of a small screen without giving the texts the height they then
    // need.
    adjustSize();
    resize(width(), heightForWidth(width()));
}

AboutBox::~AboutBox() = default;

QString AboutBox::descriptionText()
{
    return QStringLiteral("Dossaro is a document management system that helps you organize your paper documents") +
           QStringLiteral(" that are stored in file cabinets.") + QStringLiteral(" NO DOCUMENT SCANNING IS NEEDED.") +
           QStringLiteral(" Rather than actually scanning the documents,") +
           QStringLiteral(" Dossaro allows you to maintain references to the contents of") +
           QStringLiteral(" your filing cabinets on your computer.") +
           QStringLiteral(" It is intended for work or at home.") +
           QStringLiteral(" Executives, office administrators, business owners, and others can use it.");
}

QString AboutBox::copyrightText()
{
    return QStringLiteral("Copyright \u00A9 2026 ") + companyName() + QStringLiteral(". All rights reserved.");
}

QString AboutBox::warningText()
{
    return QStringLiteral("Warning: This computer program is protected by copyright law and international treaties. "
                          "Unauthorized reproduction or distribution of this program, or any portion of it, may "
                          "result in severe civil and criminal penalties, and will be prosecuted to the maximum "
                          "extent possible under the law.");
}

// Only a left-button release counts, so pressing on a link and releasing elsewhere does nothing. A
// handled click returns true so the label does not see it; every other event goes to QDialog's own
// filter.
bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_ui->LblHomePage) {
            LblHomePage_Click();
            return true;
        }
        if (watched == m_ui->lblSupport) {
            lblSupport_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::cmdAction_Click(int index)
{
    // Any index other than 0 starts the tool, so only button 0 closes the box.
    if (index == 0) {
        accept();
        return;
    }
    // Started directly, never through a shell, so the configured path cannot carry a command.
    if (!QProcess::startDetached(m_systemInfoTool, {})) {
        showMessage(appTitle(),
                    QStringLiteral("The system information program ") + QDir::toNativeSeparators(m_systemInfoTool) +
                        QStringLiteral(" could not be started."),
                    MessageIcon::Critical);
    }
}

void AboutBox::LblHomePage_Click()
{
    openWebPage(homePageUrl());
}

void AboutBox::lblSupport_Click()
{
    openSupportMail();
}

void showAboutBox(QWidget* parent)
{
    // The box lives on the stack and exec() blocks until it closes, so it is destroyed as soon as
    // this returns.
    AboutBox box(findSystemInfoTool(), parent);
    box.exec();
}

} // namespace dossaro
