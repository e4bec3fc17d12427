/*
 * Qt Test suite for the help system. The first group checks HelpIndex without a window: it
 * resolves topic numbers, link targets and a keyword list inside a folder of HTML pages. The
 * second group drives the HelpViewer window that is built on that index. Tests share at most one
 * window, reached through HelpViewer::current(); cleanup closes it after every test and waits
 * until it is gone, so each test starts without one. Small help folders are built in temporary
 * directories by makeFixture, and the shipped folder is taken from the program folder. A
 * RecordingMessageService in scope counts the messages shown to the user, so a test can demand
 * exactly one error message or none.
 */
#include "core/AppInfo.h"
#include "support/ChildFinder.h"
#include "support/RecordingMessageService.h"
#include "support/TestProgramFolder.h"
#include "support/UrlCatcher.h"
#include "ui/HelpViewer.h"
#include "ui/help/HelpIndex.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace dossaro;
using dossaro::test::child;
using dossaro::test::RecordingMessageService;
using dossaro::test::TestProgramFolder;
using dossaro::test::UrlCatcher;

namespace {

// The help pages as the build ships them in the program folder.
QString shippedHelp()
{
    // The help path names a folder of pages, not a single file: tests open it both with QDir and
    // with HelpIndex.
    return QDir(TestProgramFolder::programFilesFolder()).filePath(QStringLiteral("dossaro.hlp"));
}

QString readText(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty string, so a pattern check on it fails instead of the test
    // aborting.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    // Truncate makes a rewrite replace the whole old content, so a shorter fixture text leaves no
    // tail behind.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A tiny help folder: contents, topic 5 and a keyword list with comments and malformed lines.
void makeFixture(const QString& folder)
{
    QDir().mkpath(folder);
    writeText(folder + QStringLiteral("/index.html"), QStringLiteral("<html><body>contents</body></html>"));
    // The id "top" is the anchor that the "page and anchor" target and the keyword "labels" point
    // at.
    writeText(folder + QStringLiteral("/topic-5.html"), QStringLiteral("<html><body id=\"top\">five</body></html>"));
    // Of these seven lines the tests expect only three keywords to survive: the comment, the blank
    // line, the line without a separator and the line with an empty keyword all give nothing, as
    // keywordsAreSortedAndFiltered shows.
    writeText(folder + QStringLiteral("/keywords.txt"), QStringLiteral("# comment|index.html\n"
                                                                       "\n"
                                                                       "Tabs and labels|topic-5.html\n"
                                                                       "labels|topic-5.html#top\n"
                                                                       "no separator here\n"
                                                                       "|index.html\n"
                                                                       "Alphabet|index.html\n"));
}

QStringList keywordTexts(const QList<HelpKeyword>& keywords)
{
    QStringList texts;
    for (const HelpKeyword& keyword : keywords) {
        texts << keyword.keyword;
    }
    return texts;
}

QString shownPage(const HelpViewer* viewer)
{
    // Only the file name is compared, so checks hold wherever the folder lives; toLocalFile leaves
    // out any fragment, which tests read separately from source().
    return QFileInfo(viewer->browser()->source().toLocalFile()).fileName();
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Closing the help window, which quitAll does after every test, must not end the
        // application while later tests still run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Every window test relies on the shipped help, so the whole suite fails at once, naming
        // the path, when it is missing.
        QVERIFY2(HelpIndex(shippedHelp()).isValid(), qPrintable(shippedHelp()));
    }

    void cleanup()
    {
        HelpViewer::quitAll();
        // QTRY_VERIFY processes events while it polls, because the window is only destroyed once
        // the event loop runs (quitAllClosesTheWindow shows this).
        QTRY_VERIFY(!HelpViewer::current());
    }

    // ---- the help index, without a window ----

    void everyTopicOfTheProgramHasAPage_data()
    {
        QTest::addColumn<int>("topic");
        // Each row checks one topic number, named for example "topic 37".
        for (int topic : {1, 37, 38, 39, 40, 41, 56, 73}) {
            QTest::addRow("topic %d", topic) << topic;
        }
    }
    void everyTopicOfTheProgramHasAPage()
    {
        QFETCH(int, topic);
        const HelpIndex index(shippedHelp());
        const QUrl url = index.topicUrl(topic);
        QVERIFY(url.isLocalFile());
        QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("topic-%1.html").arg(topic));
        // The title must hold at least one non-blank character, so an empty or whitespace-only
        // title fails.
        static const QRegularExpression title(QStringLiteral("<title>\\s*\\S[^<]*</title>"));
        QVERIFY(title.match(readText(url.toLocalFile())).hasMatch());
    }

    void targetsResolveToPagesOfTheFolderOnly_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("page") << QStringLiteral("topic-5.html") << QStringLiteral("topic-5.html") << QString();
        QTest::newRow("page and anchor") << QStringLiteral("topic-5.html#top") << QStringLiteral("topic-5.html")
                                         << QStringLiteral("top");
        // Each of these four targets is expected to give a URL without a local file, so both the
        // file name and the fragment compare as empty.
        QTest::newRow("missing page") << QStringLiteral("topic-6.html") << QString() << QString();
        QTest::newRow("anchor alone") << QStringLiteral("#top") << QString() << QString();
        QTest::newRow("outside the folder") << QStringLiteral("../outside.html") << QString() << QString();
        QTest::newRow("absolute path") << QStringLiteral("/etc/hostname") << QString() << QString();
    }
    void targetsResolveToPagesOfTheFolderOnly()
    {
        QFETCH(QString, target);
        QFETCH(QString, page);
        QFETCH(QString, fragment);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("test.hlp"));
        makeFixture(folder);
        // A real file sits beside the folder, so "../outside.html" names an existing file and only
        // the folder rule can refuse it.
        writeText(dir.filePath(QStringLiteral("outside.html")), QStringLiteral("<html></html>"));
        const HelpIndex index(folder);
        const QUrl url = index.urlOf(target);
        QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), page);
        QCOMPARE(url.fragment(), fragment);
        if (!page.isEmpty()) {
            // A resolved page must lie directly in the fixture folder itself, not merely have the
            // expected file name.
            QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(), QFileInfo(folder).absoluteFilePath());
        }
    }

    // A keyword list that is a named pipe would block the window for good: it is not read (a reader that does block
    // is let go at the end, so that the test itself cannot hang).
    void pipeAsKeywordListIsNotRead()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("test.hlp"));
        makeFixture(folder);
        const QString keywords = folder + QStringLiteral("/keywords.txt");
        QVERIFY(QFile::remove(keywords));
        // The keyword list becomes a named pipe; opening it for reading with no writer would wait
        // forever.
        QCOMPARE(::mkfifo(QFile::encodeName(keywords).constData(), 0600), 0);
        // The read runs on its own thread so that a reader that blocks stops that thread, not the
        // test.
        std::future<qsizetype> read =
            std::async(std::launch::async, [folder] { return HelpIndex(folder).keywords().size(); });
        const bool finished = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!finished) {
            // With a reader waiting, a non-blocking open for writing succeeds, and the close that
            // follows gives the reader end of file. Without this step both read.get() and the
            // future's destructor would wait on the pipe.
            const int writer = ::open(QFile::encodeName(keywords).constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
        }
        QVERIFY2(finished, "reading the help folder waited on a pipe");
        QCOMPARE(read.get(), 0);
        // The index stays valid without a readable keyword list: only the list is skipped.
        QVERIFY(HelpIndex(folder).isValid());
    }

    void onlyRegularFilesInsideTheFolderAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        QTest::newRow("page") << QStringLiteral("page") << true;
        QTest::newRow("link to a page of the folder") << QStringLiteral("inner link") << true;
        QTest::newRow("link to a file elsewhere") << QStringLiteral("outer link") << false;
        QTest::newRow("link through a linked folder") << QStringLiteral("folder link") << false;
        QTest::newRow("named pipe") << QStringLiteral("pipe") << false;
    }
    // Topic 5's page as a regular file, a link or a pipe: only a regular file inside the folder is served, by the
    // index and by the window, page and style sheet alike.
    void onlyRegularFilesInsideTheFolderAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("test.hlp"));
        makeFixture(folder);
        const QString outside = dir.filePath(QStringLiteral("secret.html"));
        writeText(outside, QStringLiteral("<html><body>secret</body></html>"));
        writeText(folder + QStringLiteral("/other.html"), QStringLiteral("<html><body>five</body></html>"));
        const QString page = folder + QStringLiteral("/topic-5.html");
        // The fixture's topic page is removed so that each row can put its own kind of entry under
        // the same name.
        QVERIFY(QFile::remove(page));
        if (kind == QLatin1String("page")) {
            writeText(page, QStringLiteral("<html><body>five</body></html>"));
        } else if (kind == QLatin1String("inner link")) {
            // A relative link resolves from the link's own folder, so this one reaches other.html
            // inside the fixture.
            QVERIFY(QFile::link(QStringLiteral("other.html"), page));
        } else if (kind == QLatin1String("outer link")) {
            QVERIFY(QFile::link(outside, page));
        } else if (kind == QLatin1String("folder link")) {
            // "up" points at the parent temporary folder, so "up/secret.html" looks like a path
            // inside the folder but leads to the outside file.
            QVERIFY(QFile::link(dir.path(), folder + QStringLiteral("/up")));
            QVERIFY(QFile::link(QStringLiteral("up/secret.html"), page));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(page).constData(), 0600), 0);
        }
        const HelpIndex index(folder);
        QCOMPARE(index.isReadableFile(page), readable);
        QCOMPARE(index.topicUrl(5).isEmpty(), !readable);

        // The window: a link to the page, and the page as a style sheet of the contents.
        RecordingMessageService messages;
        QVERIFY(HelpViewer::showContents(folder));
        HelpViewer* viewer = HelpViewer::current();
        // The same page requested as a style sheet must also be refused; a refused resource comes
        // back as an invalid QVariant.
        const QVariant sheet =
            viewer->browser()->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("topic-5.html")));
        QCOMPARE(sheet.isValid(), readable);
        // Emitting the signal directly acts like a click on a link, without having to lay out and
        // hit the text.
        Q_EMIT viewer->browser()->anchorClicked(QUrl(QStringLiteral("topic-5.html")));
        // A refused link keeps the contents page shown and is reported in exactly one message.
        QCOMPARE(shownPage(viewer), readable ? QStringLiteral("topic-5.html") : QStringLiteral("index.html"));
        QCOMPARE(messages.count(), readable ? 0 : 1);
        // Whichever path was tried, the outside file's text never reaches the browser.
        QVERIFY(!viewer->browser()->toPlainText().contains(QStringLiteral("secret")));
    }

    void topicsAndMissingFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("test.hlp"));
        makeFixture(folder);
        const HelpIndex index(folder);
        QVERIFY(index.isValid());
        QCOMPARE(QFileInfo(index.topicUrl(5).toLocalFile()).fileName(), QStringLiteral("topic-5.html"));
        // Only topic 5 has a page in the fixture, so 6, 0 and a negative number all give an empty
        // URL.
        QVERIFY(index.topicUrl(6).isEmpty());
        QVERIFY(index.topicUrl(0).isEmpty());
        QVERIFY(index.topicUrl(-5).isEmpty());
        // The fixture has no page for help on help, so its URL is empty.
        QVERIFY(index.usingHelpUrl().isEmpty());

        QVERIFY(!HelpIndex(dir.filePath(QStringLiteral("missing.hlp"))).isValid());
        // A path that names a page file rather than a folder is not a valid help folder.
        QVERIFY(!HelpIndex(folder + QStringLiteral("/index.html")).isValid());
        QFile::remove(folder + QStringLiteral("/index.html"));
        const HelpIndex withoutContents(folder);
        // Without its contents page the folder is invalid, and it then yields neither topics nor
        // keywords, although their files are still there.
        QVERIFY(!withoutContents.isValid());
        QVERIFY(withoutContents.topicUrl(5).isEmpty());
        QVERIFY(withoutContents.keywords().isEmpty());
    }

    void keywordsAreSortedAndFiltered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // All three keywords in case-insensitive order: "labels" sorts before "Tabs and labels"
        // although it starts with a lower-case letter.
        const QStringList all{QStringLiteral("Alphabet"), QStringLiteral("labels"), QStringLiteral("Tabs and labels")};
        QTest::newRow("nothing typed") << QString() << all;
        // Typed text is trimmed, so blanks alone filter nothing out.
        QTest::newRow("blanks typed") << QStringLiteral("  ") << all;
        // Matching ignores case, and a keyword that starts with the typed text ("labels") comes
        // before one that only contains it.
        QTest::newRow("starting ones first")
            << QStringLiteral("LAB") << QStringList{QStringLiteral("labels"), QStringLiteral("Tabs and labels")};
        QTest::newRow("inside a word") << QStringLiteral("bet") << QStringList{QStringLiteral("Alphabet")};
        QTest::newRow("no match") << QStringLiteral("zebra") << QStringList{};
    }
    void keywordsAreSortedAndFiltered()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("test.hlp"));
        makeFixture(folder);
        const HelpIndex index(folder);
        QCOMPARE(keywordTexts(index.matching(typed)), expected);
        // keywords() is the sorted list, so entry 1 is "labels", which keeps its anchor from the
        // keyword file.
        QCOMPARE(index.keywords().at(1).target, QStringLiteral("topic-5.html#top"));
    }

    // Every link of every shipped page, and every keyword, leads to an existing page and anchor; the contents
    // page links to every page.
    void shippedPagesHaveNoBrokenLinks()
    {
        const HelpIndex index(shippedHelp());
        const QDir folder(shippedHelp());
        // Captures the double-quoted value of every href and src attribute; single-quoted values
        // are not matched.
        static const QRegularExpression reference(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
        static const QRegularExpression anchor(QStringLiteral("\\bid\\s*=\\s*\"([^\"]+)\""));
        QHash<QString, QSet<QString>> anchors;
        for (const QString& page : index.pageNames()) {
            for (const auto& match : anchor.globalMatch(readText(folder.filePath(page)))) {
                anchors[page].insert(match.captured(1));
            }
        }
        // Only pages with at least one id get an entry in the hash, so this demands ten or more
        // pages that have anchors.
        QVERIFY(anchors.size() >= 10);

        auto check = [&](const QString& from, const QString& link) {
            const QUrl url(link);
            // A link with a scheme leaves the help; only https and mailto are allowed, and neither
            // is followed further.
            if (!url.scheme().isEmpty()) {
                QVERIFY2(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("mailto"),
                         qPrintable(from + QStringLiteral(": ") + link));
                return;
            }
            // An empty path means an anchor on the same page: "#keys" found in topic-1.html is
            // checked against topic-1.html.
            const QString page = url.path().isEmpty() ? from : url.path();
            // Targets must be plain names in the folder, so no subfolder, parent folder or
            // absolute path can be referenced.
            QVERIFY2(!page.contains(QLatin1Char('/')) && folder.exists(page),
                     qPrintable(from + QStringLiteral(" links to a missing page: ") + link));
            // Anchors are checked only on HTML pages, since ids are collected from the pages
            // alone.
            if (url.hasFragment() && page.endsWith(QLatin1String(".html"))) {
                QVERIFY2(anchors.value(page).contains(url.fragment()),
                         qPrintable(from + QStringLiteral(" links to a missing anchor: ") + link));
            }
        };
        for (const QString& page : index.pageNames()) {
            for (const auto& match : reference.globalMatch(readText(folder.filePath(page)))) {
                check(page, match.captured(1));
            }
        }
        QVERIFY(index.keywords().size() >= 20);
        for (const HelpKeyword& keyword : index.keywords()) {
            // Keyword targets are checked as if linked from the keyword file, so an anchor-only
            // target would resolve against that file.
            check(index.keywordFileName(), keyword.target);
        }

        const QString contents = readText(folder.filePath(index.contentsPageName()));
        for (const QString& page : index.pageNames()) {
            if (page != index.contentsPageName()) {
                // A prefix match, so a contents link that carries an anchor after the page name
                // also counts.
                QVERIFY2(contents.contains(QStringLiteral("href=\"") + page), qPrintable(page));
            }
        }
    }

    // ---- the help window ----

    void opensAtATopicAndReusesItsWindow()
    {
        RecordingMessageService messages;
        QVERIFY(HelpViewer::showTopic(shippedHelp(), 37));
        HelpViewer* viewer = HelpViewer::current();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        // The help window is not modal, so the program stays usable while it is open.
        QVERIFY(!viewer->isModal());
        QCOMPARE(viewer->objectName(), QStringLiteral("frmHelp"));
        QCOMPARE(shownPage(viewer), QStringLiteral("topic-37.html"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Dossaro Help - Folder Owner Data Entry"));
        QVERIFY(viewer->browser()->toPlainText().contains(QStringLiteral("Folder Owner")));
        // The shared stylesheet was found and applied (its heading colour).
        QVERIFY(viewer->browser()->toHtml().contains(QStringLiteral("#24486b")));

        QVERIFY(HelpViewer::showTopic(shippedHelp(), 41));
        // A second request reuses the same window instead of opening another one.
        QCOMPARE(HelpViewer::current(), viewer);
        QCOMPARE(shownPage(viewer), QStringLiteral("topic-41.html"));

        auto* back = child<QPushButton>(viewer, "cmdBack");
        auto* forward = child<QPushButton>(viewer, "cmdForward");
        // After two pages, only going back is possible; forward becomes enabled only after a step
        // back.
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(shownPage(viewer), QStringLiteral("topic-37.html"));
        QVERIFY(forward->isEnabled());
        QTest::mouseClick(forward, Qt::LeftButton);
        QCOMPARE(shownPage(viewer), QStringLiteral("topic-41.html"));
        QTest::mouseClick(child<QPushButton>(viewer, "cmdContents"), Qt::LeftButton);
        QCOMPARE(shownPage(viewer), QStringLiteral("index.html"));
        QCOMPARE(messages.count(), 0);
    }

    void searchFiltersKeywordsAsYouType()
    {
        RecordingMessageService messages;
        // A search request opens the window with the search pane shown and the contents page
        // beside it.
        QVERIFY(HelpViewer::showSearch(shippedHelp()));
        HelpViewer* viewer = HelpViewer::current();
        QVERIFY(viewer->isSearchShown());
        QCOMPARE(shownPage(viewer), QStringLiteral("index.html"));
        auto* field = child<QLineEdit>(viewer, "txtKeyword");
        auto* list = child<QListWidget>(viewer, "lstKeywords");
        // With nothing typed, the list holds every keyword.
        QCOMPARE(list->count(), viewer->helpIndex().keywords().size());

        QTest::keyClicks(field, QStringLiteral("lab"));
        QVERIFY(list->count() > 0);
        QVERIFY(list->count() < viewer->helpIndex().keywords().size());
        for (int row = 0; row < list->count(); ++row) {
            QVERIFY(list->item(row)->text().contains(QStringLiteral("lab"), Qt::CaseInsensitive));
        }
        // The first match is made current, here the keyword that starts with the typed text.
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Labels"));
        // Return opens the current keyword's target, page and anchor alike.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shownPage(viewer), QStringLiteral("topic-73.html"));
        QCOMPARE(viewer->browser()->source().fragment(), QStringLiteral("labels"));

        field->clear();
        QTest::keyClicks(field, QStringLiteral("hanging"));
        QTest::keyClick(field, Qt::Key_Down);
        const QListWidgetItem* second = list->currentItem();
        // Down in the field moves the list's selection, from row 0 to row 1.
        QCOMPARE(list->row(second), 1);
        const QRect rect = list->visualItemRect(second);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // Each list item keeps its target under Qt::UserRole; a double click opens the URL that
        // target resolves to.
        QCOMPARE(viewer->browser()->source(), viewer->helpIndex().urlOf(second->data(Qt::UserRole).toString()));

        QTest::mouseClick(child<QPushButton>(viewer, "cmdSearch"), Qt::LeftButton);
        // The search button toggles the pane, so a second press hides it.
        QVERIFY(!viewer->isSearchShown());
        QVERIFY(HelpViewer::showContents(shippedHelp()));
        QCOMPARE(shownPage(viewer), QStringLiteral("index.html"));
        QCOMPARE(messages.count(), 0);
    }

    void linksBetweenPagesAndToTheWeb_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("openedOutside");
        QTest::addColumn<int>("messageCount");
        QTest::newRow("other page") << QStringLiteral("topic-56.html") << QStringLiteral("topic-56.html") << QString()
                                    << 0;
        // An anchor on another page opens that page; the anchor shows up only in the URL's
        // fragment.
        QTest::newRow("anchor on another page")
            << QStringLiteral("topic-1.html#keys") << QStringLiteral("topic-1.html") << QString() << 0;
        // A web link leaves the contents page shown and is handed to the desktop services instead.
        QTest::newRow("web page") << QStringLiteral("https://www.dossaro.example/") << QStringLiteral("index.html")
                                  << QStringLiteral("https://www.dossaro.example/") << 0;
        QTest::newRow("missing page") << QStringLiteral("topic-99.html") << QStringLiteral("index.html") << QString()
                                      << 1;
    }
    void linksBetweenPagesAndToTheWeb()
    {
        QFETCH(QString, link);
        QFETCH(QString, page);
        QFETCH(QString, openedOutside);
        QFETCH(int, messageCount);
        RecordingMessageService messages;
        UrlCatcher catcher;
        // Calls to QDesktopServices::openUrl for https go to the catcher's "open" slot instead of
        // a real browser; the handler is removed at once so later tests are not affected.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QVERIFY(HelpViewer::showContents(shippedHelp()));
        HelpViewer* viewer = HelpViewer::current();
        Q_EMIT viewer->browser()->anchorClicked(QUrl(link));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

        QCOMPARE(shownPage(viewer), page);
        QCOMPARE(catcher.opened.isEmpty() ? QString() : catcher.opened.first().toString(), openedOutside);
        QCOMPARE(messages.count(), messageCount);
        if (messageCount > 0) {
            // The error message carries the program's title and names the missing page.
            QCOMPARE(messages.last().title, appTitle());
            QVERIFY(messages.last().text.contains(QStringLiteral("topic-99.html")));
            QVERIFY(messages.last().text.contains(QStringLiteral("not found")));
        }
    }

    void missingHelpGivesOneMessage_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("topic, no file") << QStringLiteral("topic") << false << QStringLiteral("missing.hlp");
        QTest::newRow("contents, no file") << QStringLiteral("contents") << false << QStringLiteral("missing.hlp");
        QTest::newRow("search, no file") << QStringLiteral("search") << false << QStringLiteral("missing.hlp");
        QTest::newRow("using help, no file") << QStringLiteral("using") << false << QStringLiteral("missing.hlp");
        // Here the help folder exists but has no page for topic 999, so the message names the
        // topic instead of the path.
        QTest::newRow("unknown topic") << QStringLiteral("topic") << true << QStringLiteral("Help topic 999");
    }
    void missingHelpGivesOneMessage()
    {
        QFETCH(QString, request);
        QFETCH(bool, fileExists);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const QString path = fileExists ? shippedHelp() : dir.filePath(QStringLiteral("missing.hlp"));
        RecordingMessageService messages;
        bool shown = true;
        if (request == QLatin1String("topic")) {
            shown = HelpViewer::showTopic(path, 999);
        } else if (request == QLatin1String("contents")) {
            shown = HelpViewer::showContents(path);
        } else if (request == QLatin1String("search")) {
            shown = HelpViewer::showSearch(path);
        } else {
            shown = HelpViewer::showHelpOnHelp(path);
        }
        // Every failed request returns false, gives exactly one message with the program's title,
        // and leaves no window behind.
        QVERIFY(!shown);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Dossaro"));
        QVERIFY2(messages.last().text.contains(mentions), qPrintable(messages.last().text));
        QVERIFY(messages.last().text.contains(QStringLiteral("not found")));
        QVERIFY(!HelpViewer::current());
    }

    void helpOnHelpComesFromTheProgramFolder()
    {
        TestProgramFolder program(false);
        const QString target = program.filePath(QStringLiteral("dossaro.hlp"));
        QVERIFY(QDir().mkpath(target));
        // Only the files at the top level of the shipped folder are copied, which is all that help
        // on help needs.
        for (const QString& name : QDir(shippedHelp()).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(QDir(shippedHelp()).filePath(name), QDir(target).filePath(name)));
        }
        RecordingMessageService messages;
        // With this program folder in place, the help path resolves to the copy instead of the
        // shipped folder.
        QCOMPARE(HelpViewer::programHelpFilePath(), target);
        QVERIFY(HelpViewer::showHelpOnHelp());
        const QFileInfo shown(HelpViewer::current()->browser()->source().toLocalFile());
        QCOMPARE(shown.fileName(), QStringLiteral("using-help.html"));
        // The help-on-help page must come from the copy in the program folder.
        QCOMPARE(shown.absolutePath(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(messages.count(), 0);
    }

    void quitAllClosesTheWindow()
    {
        // Starts from a state with no window, whatever an earlier test left.
        HelpViewer::quitAll();
        QVERIFY(HelpViewer::showTopic(shippedHelp(), 1));
        QPointer<HelpViewer> viewer = HelpViewer::current();
        QVERIFY(viewer->isVisible());
        HelpViewer::quitAll();
        // Right after quitAll the window is either hidden or already gone; its deletion finishes
        // only once events run.
        QVERIFY(!viewer || !viewer->isVisible());
        QTRY_VERIFY(!viewer);
        QVERIFY(!HelpViewer::current());
    }

    // Help asked for from a modal window must be usable before that window closes, and outlive it.
    void staysUsableWhileAModalWindowIsOpen()
    {
        RecordingMessageService messages;
        QString pageWhileModal;
        auto* dialog = new QDialog;
        // A zero timer tied to the dialog fires inside the dialog's own event loop, so the body
        // runs while the dialog is modal.
        QTimer::singleShot(0, dialog, [&] {
            QVERIFY(HelpViewer::showTopic(shippedHelp(), 37));
            HelpViewer* viewer = HelpViewer::current();
            QVERIFY(QTest::qWaitForWindowExposed(viewer));
            auto* contents = child<QPushButton>(viewer, "cmdContents");
            // The click is sent to the help window's native window at the button's position, so it
            // passes the same modality handling as a real click would.
            QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {},
                              contents->mapTo(viewer, contents->rect().center()));
            pageWhileModal = shownPage(viewer);
            // Rejecting ends exec(); without it the test would never return.
            dialog->reject();
        });
        dialog->exec();
        delete dialog;
        QCOMPARE(pageWhileModal, QStringLiteral("index.html"));
        QVERIFY(HelpViewer::current());
        QVERIFY(HelpViewer::current()->isVisible());
        // Without a parent the window outlives the dialog that was open when it was requested.
        QVERIFY(!HelpViewer::current()->parentWidget());
        QCOMPARE(messages.count(), 0);
    }
};

QTEST_MAIN(TestHelp)
#include "TestHelp.moc"
