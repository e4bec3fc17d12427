/*
 * Tests the about box and the functions around it: the texts and buttons it shows, the support
 * mail and web page URLs built from the settings, what clicking its links does, its size, the
 * lookup of a system information tool, and the modal showAboutBox(). Each test makes a
 * TestProgramFolder without data files, so settings written here go to a throw-away file and the
 * defaults apply otherwise. Link clicks are caught by a UrlCatcher, or, when no handler is set,
 * observed through the messages a RecordingMessageService keeps.
 */
#include "core/AppInfo.h"
#include "core/Settings.h"
#include "support/ChildFinder.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"
#include "support/UrlCatcher.h"
#include "ui/AboutBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace dossaro;
using dossaro::test::child;
using dossaro::test::RecordingMessageService;
using dossaro::test::TestProgramFolder;
using dossaro::test::UrlCatcher;

namespace {

// Writes a small program that leaves a file named like itself + ".ran" when it runs.
QString makeProgram(const QString& path, bool executable = true)
{
    // Returns an empty string when the file cannot be created, which callers check with QVERIFY.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    // The script creates or empties "$0.ran", $0 being the path it was started by, so running a
    // script at dir/info leaves dir/info.ran.
    file.write("#!/bin/sh\n: > \"$0.ran\"\n");
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    // Without the owner execute bit the file exists but cannot be run; systemInfoToolLookup asks
    // for this case with a "!" suffix.
    if (executable) {
        permissions |= QFile::ExeOwner;
    }
    file.setPermissions(permissions);
    return path;
}

QString text(const QWidget* window, const char* label)
{
    return child<QLabel>(window, label)->text();
}

} // namespace

class TestAboutBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTitleVersionAndNotices()
    {
        // false: only the settings file is needed, not the data files.
        TestProgramFolder program(false);
        AboutBox box(QString{});
        QCOMPARE(box.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(box.windowTitle(), QStringLiteral("About Dossaro"));
        QCOMPARE(text(&box, "lblTitle"), QStringLiteral("Dossaro"));
        QCOMPARE(text(&box, "lblTitle_1"), QStringLiteral("Dossaro"));
        QCOMPARE(text(&box, "lblVersion"), versionLabel(versionMajor(), versionMinor(), versionRevision()));
        QCOMPARE(text(&box, "lblDescription"),
                 QStringLiteral("Dossaro is a document management system that helps you organize your paper "
                                "documents that are stored in file cabinets. NO DOCUMENT SCANNING IS NEEDED. Rather "
                                "than actually scanning the documents, Dossaro allows you to maintain references to "
                                "the contents of your filing cabinets on your computer. It is intended for work or "
                                "at home. Executives, office administrators, business owners, and others can use "
                                "it."));
        QCOMPARE(text(&box, "lblCopyright"),
                 QStringLiteral("Copyright \u00A9 2026 Dossaro Works. All rights reserved."));
        QVERIFY(text(&box, "lblWarning").startsWith(QStringLiteral("Warning: ")));
        QCOMPARE(text(&box, "lblSupport"), QStringLiteral("Email: support@dossaro.example"));
        QCOMPARE(text(&box, "LblHomePage"), QStringLiteral("Home page: https://www.dossaro.example/"));
        QVERIFY(child<QLabel>(&box, "picIcon"));
        QCOMPARE(child<QPushButton>(&box, "cmdAction_0")->text(), QStringLiteral("&OK"));
        QCOMPARE(child<QPushButton>(&box, "cmdAction_1")->text(), QStringLiteral("&System Info"));

        // The second box is built after the settings are written, which shows that the address and
        // home page are read when a box is made.
        writeSetting(setting::SupportMailAddress, QStringLiteral("help@files.example"));
        writeSetting(setting::WebHomePage, QStringLiteral("https://files.example/"));
        AboutBox configured(QString{});
        QCOMPARE(text(&configured, "lblSupport"), QStringLiteral("Email: help@files.example"));
        QCOMPARE(text(&configured, "LblHomePage"), QStringLiteral("Home page: https://files.example/"));
    }

    void webPagesComeFromTheSettings()
    {
        TestProgramFolder program(false);
        // The defaults apply while the settings file names no page; once the rate page is written,
        // ratePageUrl() returns it.
        QCOMPARE(homePageUrl(), QUrl(QStringLiteral("https://www.dossaro.example/")));
        QCOMPARE(ratePageUrl(), QUrl(QStringLiteral("https://www.dossaro.example/ratethisproduct.shtml")));
        writeSetting(setting::WebRatePage, QStringLiteral("https://files.example/rate"));
        QCOMPARE(ratePageUrl(), QUrl(QStringLiteral("https://files.example/rate")));
    }

    void mailSubjectAlwaysHasThreeVersionParts_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("subject");
        // Revision 0 still appears as the third part, and the parts are printed in decimal without
        // padding.
        QTest::newRow("revision 0") << 3 << 0 << 0 << QStringLiteral("Dossaro - Version 3.0.0: ");
        QTest::newRow("revision 3") << 3 << 1 << 3 << QStringLiteral("Dossaro - Version 3.1.3: ");
        QTest::newRow("two-digit parts") << 10 << 12 << 0 << QStringLiteral("Dossaro - Version 10.12.0: ");
    }
    void mailSubjectAlwaysHasThreeVersionParts()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, subject);
        QCOMPARE(supportMailSubject(major, minor, revision), subject);
    }

    void mailLinkCarriesAddressAndSubject_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("default") << QString();
        QTest::newRow("configured") << QStringLiteral("help@files.example");
        // Query characters in the address stay part of the address.
        QTest::newRow("query characters") << QStringLiteral("help?body=x&cc=y@files.example");
    }
    void mailLinkCarriesAddressAndSubject()
    {
        QFETCH(QString, address);
        TestProgramFolder program(false);
        if (!address.isEmpty()) {
            writeSetting(setting::SupportMailAddress, address);
        }
        const QUrl url = supportMailUrl();
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        // The address, query characters and all, must stay in the path. The query must hold
        // exactly one item, the subject, compared after full decoding.
        QCOMPARE(url.path(), address.isEmpty() ? QStringLiteral("support@dossaro.example") : address);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Dossaro - Version %1.%2.%3: ")
                     .arg(versionMajor())
                     .arg(versionMinor())
                     .arg(versionRevision()));
    }

    void labelClicksOpenHomePageAndMail()
    {
        TestProgramFolder program(false);
        UrlCatcher catcher;
        // Both schemes go to the catcher's open slot instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        AboutBox box(QString{});
        box.show();
        QTest::mouseClick(child<QLabel>(&box, "LblHomePage"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(&box, "lblSupport"), Qt::LeftButton);
        // The handlers are removed before the comparison, because a failing QCOMPARE returns at
        // once and would leave them set for later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // Order matters: the home page label is clicked first.
        QCOMPARE(catcher.opened, (QList<QUrl>{homePageUrl(), supportMailUrl()}));
    }

    void linksSayWhenNothingOpensThem()
    {
        TestProgramFolder program(false);
        RecordingMessageService messages;
        AboutBox box(QString{});
        box.show();
        // The offscreen platform has no program for any link.
        QTest::mouseClick(child<QLabel>(&box, "LblHomePage"), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(&box, "lblSupport"), Qt::LeftButton);
        // One message per link that could not be opened, in click order.
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.shown()[0].title, QStringLiteral("Dossaro"));
        QCOMPARE(messages.shown()[0].text,
                 QStringLiteral("No web browser could be started to show the page https://www.dossaro.example/."));
        QCOMPARE(messages.shown()[1].text,
                 QStringLiteral("No mail program could be started to write to support@dossaro.example."));
    }

    void boxTakesTheSizeOfItsContents()
    {
        TestProgramFolder program(false);
        AboutBox box(QString{});
        box.show();
        // Waits until the window is exposed, so the layout has given the box and its labels their
        // final sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // As high as its texts need at its width: no band below them.
        QCOMPARE(box.height(), box.heightForWidth(box.width()));
        // Both long texts must take exactly the height they need at their width.
        for (const char* name : {"lblDescription", "lblWarning"}) {
            const auto* label = child<QLabel>(&box, name);
            QCOMPARE(label->height(), label->heightForWidth(label->width()));
        }
        const auto* warning = child<QLabel>(&box, "lblWarning");
        // geometry().bottom() is the last pixel row inside the label, hence the extra 1. For a
        // 300-pixel box and a warning ending at row 288, the gap is 300 - 288 - 1 = 11, which must
        // equal the layout's bottom margin.
        QCOMPARE(box.height() - warning->geometry().bottom() - 1, box.layout()->contentsMargins().bottom());
    }

    void systemInfoToolLookup_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("found");
        // In the setting column "<dir>" stands for the temporary directory; a trailing "!" on a
        // program name makes a file without execute permission.
        QTest::newRow("nothing anywhere") << QString() << QStringList{} << QString();
        QTest::newRow("setting names a missing file") << QStringLiteral("<dir>/gone") << QStringList{} << QString();
        QTest::newRow("setting names a program")
            << QStringLiteral("<dir>/info") << QStringList{QStringLiteral("info")} << QStringLiteral("info");
        QTest::newRow("setting names a file that cannot run")
            << QStringLiteral("<dir>/plain") << QStringList{QStringLiteral("plain!")} << QString();
        QTest::newRow("setting names a program on the path")
            << QStringLiteral("info") << QStringList{QStringLiteral("info")} << QStringLiteral("info");
        QTest::newRow("known program on the path")
            << QString() << QStringList{QStringLiteral("kinfocenter")} << QStringLiteral("kinfocenter");
        // Both known programs exist, and the one expected is the one the lookup prefers, not the
        // first one listed.
        QTest::newRow("preferred known program first")
            << QString() << QStringList{QStringLiteral("gnome-system-monitor"), QStringLiteral("hardinfo")}
            << QStringLiteral("hardinfo");
        QTest::newRow("missing setting falls back to the path")
            << QStringLiteral("<dir>/gone") << QStringList{QStringLiteral("kinfocenter")}
            << QStringLiteral("kinfocenter");
    }
    void systemInfoToolLookup()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, programs);
        QFETCH(QString, found);
        TestProgramFolder program(false);
        QTemporaryDir dir;
        // name is a copy, so removing the "!" leaves the data row untouched.
        for (QString name : programs) {
            const bool executable = !name.endsWith(QLatin1Char('!'));
            name.remove(QLatin1Char('!'));
            QVERIFY(!makeProgram(dir.filePath(name), executable).isEmpty());
        }
        // replace() changes the fetched copy in place, turning "<dir>/info" into the temporary
        // directory's path followed by "/info".
        writeSetting(kSystemInfoToolSetting, setting.replace(QStringLiteral("<dir>"), dir.path()));
        // The temporary directory is the only search folder passed in, so programs elsewhere on
        // the system cannot be found.
        QCOMPARE(findSystemInfoTool({dir.path()}), found.isEmpty() ? QString() : dir.filePath(found));
    }

    void systemInfoButtonStartsTheTool()
    {
        TestProgramFolder program(false);
        RecordingMessageService messages;
        QTemporaryDir dir;
        // An empty path and a path to a file that does not exist both leave the System Info button
        // disabled.
        for (const QString& missing : {QString(), dir.filePath(QStringLiteral("gone"))}) {
            const AboutBox without(missing);
            QVERIFY(!child<QPushButton>(&without, "cmdAction_1")->isEnabled());
        }

        const QString tool = makeProgram(dir.filePath(QStringLiteral("info")));
        AboutBox box(tool);
        auto* button = child<QPushButton>(&box, "cmdAction_1");
        QVERIFY(button->isEnabled());
        box.show();
        QTest::mouseClick(button, Qt::LeftButton);
        // QTRY_VERIFY keeps polling, so the marker file may appear some time after the click
        // returns.
        QTRY_VERIFY(QFile::exists(tool + QStringLiteral(".ran")));
        // Starting the tool leaves the box open and shows no message.
        QVERIFY(box.isVisible());
        QCOMPARE(messages.count(), 0);
    }

    void okClosesTheModalBox()
    {
        TestProgramFolder program(false);
        QWidget parent;
        bool sawBox = false;
        // The zero-delay timer fires only once the event loop inside showAboutBox() runs, since
        // that call does not return until the box is closed.
        QTimer::singleShot(0, &parent, [&] {
            auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            // A QVERIFY inside the lambda only returns from the lambda, so the parent check is
            // carried to the test body through sawBox.
            QVERIFY(box);
            sawBox = box->parentWidget() == &parent;
            QTest::mouseClick(child<QPushButton>(box, "cmdAction_0"), Qt::LeftButton);
        });
        showAboutBox(&parent);
        QVERIFY(sawBox);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestAboutBox)
#include "TestAboutBox.moc"
