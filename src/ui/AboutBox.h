#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace Ui {
class frmAbout;
}

namespace dossaro {

// The maker's pages and support mail, from the settings (built-in defaults when unset).
QUrl homePageUrl();
QUrl ratePageUrl();
// title + " - Version " + major + "." + minor + "." + revision + ": ", always three version parts.
QString supportMailSubject(int major, int minor, int revision);
// mailto: link to the support address with the subject of the running version.
QUrl supportMailUrl();
// Open a web page in the desktop's browser, or a new mail to the support address in its mail program.
// When no such program could be started they say so (under the program title) and answer false.
bool openWebPage(const QUrl& url);
bool openSupportMail();

// Setting naming the system information program (a path, or a name looked up on the search path).
inline const QString kSystemInfoToolSetting = QStringLiteral("SystemInfoTool");
// Desktop programs that show the system's information, in order of preference.
QStringList systemInfoToolCandidates();
// The program the setting names when it exists and is executable, else the first candidate found in
// searchPaths (the system's PATH when empty); empty when there is none.
QString findSystemInfoTool(const QStringList& searchPaths = {});

// The about box: title, version, description, legal notices, links to the home page and the support mail,
// and a button that starts the system information program given at construction (disabled without one).
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(const QString& systemInfoTool, QWidget* parent = nullptr);
    ~AboutBox() override;

    QString systemInfoTool() const { return m_systemInfoTool; }

    static QString descriptionText();
    static QString copyrightText();
    static QString warningText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdAction_Click(int index);
    void LblHomePage_Click();
    void lblSupport_Click();

    std::unique_ptr<Ui::frmAbout> m_ui;
    QString m_systemInfoTool;
};

// Shows the about box modally, with the system information program found on this machine.
void showAboutBox(QWidget* parent);

} // namespace dossaro
