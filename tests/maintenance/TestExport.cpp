/*
 * Tests the export of the filing records to a text file, and the Export command built on it. Each
 * test fills a temporary program folder through addRow or fillRecords. It then calls
 * exportRecordsToText directly, or runs ExportToText with scripted file dialogs and a recording
 * message service, and compares the written bytes and the message. Data-driven slots check line
 * flattening and the choice of file extension. Other cases cover a cancel pressed through a
 * progress step watcher, an empty or missing database, a read-only folder and a full disk in a
 * child process, and a symbolic link planted at the target name.
 */
#include "core/AppInfo.h"
#include "core/EntryCode.h"
#include "db/DatabaseAccess.h"
#include "db/NameEncoding.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/MaintenanceFixture.h"
#include "maintenance/TableExport.h"
#include "maintenance/TextExport.h"
#include "support/RecordingMessageService.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestProgramFolder.h"
#include "ui/JobProgress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>

using namespace dossaro;
using namespace dossaro::test;

namespace {

// Fixed locale passed to the direct exports so dates come out in a known form; the expected lines
// show 2021-12-31 written as 12/31/21 and 2020-01-02 as 1/2/20.
const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);

// Inserts one row; the names are given in display form and stored encoded. An empty name is NULL.
bool addRow(const TestProgramFolder& folder, const QStringList& names, const QVariant& active = {},
            const QVariant& date = {}, const QVariant& comments = {})
{
    // Eight parameters in the column order of the INSERT below: five name levels, then the active
    // flag, the date and the comments.
    QVariantList params;
    // QStringList::value gives an empty string past the end of the list, so a short list leaves
    // the deeper levels NULL; for example {"Owner", "cab"} fills two levels and sends NULL for the
    // other three.
    for (int level = 0; level < 5; ++level) {
        const QString name = names.value(level);
        params << (name.isEmpty() ? QVariant() : QVariant(EncodeName(name)));
    }
    // Active and date go in as given; comments are encoded like the names, and a null QVariant
    // stays NULL.
    params << active << date << (comments.isNull() ? QVariant() : QVariant(EncodeName(comments.toString())));
    return folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                      " Document, Active_Document, Document_Date, Comments)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       params);
}

// Turns real line breaks into the two-character escapes \n and \r, the form in which
// fullDiskLeavesNoFile expects the child's one-line output to carry them.
QString escapedLineBreaks(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

// The message a successful export is expected to give for a file, with the path in native
// separators.
QString createdText(const QString& fileName)
{
    return QStringLiteral("The following export file is created: \r\n\r\nFile name: ") +
           QDir::toNativeSeparators(fileName);
}

// Presses the progress dialog's Cancel at its first step, for its lifetime.
class CancelAtFirstStep
{
public:
    // The watcher runs at each progress step and clicks the first QPushButton found in the dialog
    // only on the first call; the counter keeps rising on later steps, so pressed() stays true.
    CancelAtFirstStep()
    {
        JobProgress::setStepWatcher([this](QProgressDialog& dialog) {
            if (m_pressed++ == 0) {
                auto* cancel = dialog.findChild<QPushButton*>();
                // On failure QVERIFY records it and returns from the lambda, so a dialog without a
                // button is left unclicked.
                QVERIFY(cancel);
                cancel->click();
            }
        });
    }
    // Clears the watcher so later tests see no clicks; the lambda captures this, so the watcher
    // must not outlive the object, which is also why copying is deleted.
    ~CancelAtFirstStep() { JobProgress::setStepWatcher({}); }
    CancelAtFirstStep(const CancelAtFirstStep&) = delete;
    CancelAtFirstStep& operator=(const CancelAtFirstStep&) = delete;

    bool pressed() const { return m_pressed > 0; }

private:
    // Number of progress steps seen so far.
    int m_pressed = 0;
};

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function, so every case starts after setupEngineLogin.
    void init() { setupEngineLogin(); }

    // Each of CR LF, a lone LF and a lone CR becomes one tab; LF followed by CR counts as two
    // breaks and so gives two tabs; tabs without breaks stay as they are.
    void flattenLineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flat");
        QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo") << QStringLiteral("one\ttwo");
        QTest::newRow("lone LF") << QStringLiteral("one\ntwo") << QStringLiteral("one\ttwo");
        QTest::newRow("lone CR") << QStringLiteral("one\rtwo") << QStringLiteral("one\ttwo");
        QTest::newRow("LF CR is two breaks") << QStringLiteral("one\n\rtwo") << QStringLiteral("one\t\ttwo");
        // Two CR LF pairs give two tabs between a and b, and the trailing pair gives one more at
        // the end.
        QTest::newRow("two CR LF") << QStringLiteral("a\r\n\r\nb\r\n") << QStringLiteral("a\t\tb\t");
        QTest::newRow("none") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    }

    void flattenLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, flat);
        QCOMPARE(FlattenLineBreaks(text), flat);
    }

    // A name without an extension gets .txt, and .txt and .csv are kept. A dot only in a folder
    // name is no extension. A trailing dot, or a dot followed by blanks, is replaced by .txt.
    void fileNameExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("none") << QStringLiteral("/x/folders") << QStringLiteral("/x/folders.txt");
        QTest::newRow("text") << QStringLiteral("/x/folders.txt") << QStringLiteral("/x/folders.txt");
        QTest::newRow("comma-separated") << QStringLiteral("/x/folders.csv") << QStringLiteral("/x/folders.csv");
        QTest::newRow("dot in the folder only") << QStringLiteral("/x.y/folders") << QStringLiteral("/x.y/folders.txt");
        QTest::newRow("ends in a dot") << QStringLiteral("/x/folders.") << QStringLiteral("/x/folders.txt");
        QTest::newRow("dot and blanks") << QStringLiteral("/x/folders. ") << QStringLiteral("/x/folders.txt");
    }

    void fileNameExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(exportFileName(chosen), used);
    }

    // In the expected lines ann's comes before Owner although 'a' sorts after 'O' by code, so
    // names compare without letter case. Shallower paths come before deeper ones under the same
    // parent. Every field but the comments is followed by '^', so folder lines end in '^'.
    void linesInHierarchyOrder()
    {
        TestProgramFolder folder;
        // Added out of order, with letter cases mixed: the export sorts them as the tree does.
        QVERIFY(addRow(folder,
                       {QStringLiteral("Owner"), QStringLiteral("cab"), QStringLiteral("Hang"), QStringLiteral("Fold"),
                        QStringLiteral("Letter")},
                       QStringLiteral("YES"), QStringLiteral("2020-01-02"), QStringLiteral("first line\r\nsecond")));
        QVERIFY(addRow(folder,
                       {QStringLiteral("Owner"), QStringLiteral("cab"), QStringLiteral("Hang"), QStringLiteral("Fold"),
                        QStringLiteral("Bill")},
                       QStringLiteral("NO"), QStringLiteral("2021-12-31")));
        QVERIFY(addRow(
            folder, {QStringLiteral("Owner"), QStringLiteral("cab"), QStringLiteral("Hang"), QStringLiteral("Fold")}));
        QVERIFY(addRow(folder, {QStringLiteral("Owner"), QStringLiteral("cab"), QStringLiteral("Hang")}));
        QVERIFY(addRow(folder, {QStringLiteral("Owner"), QStringLiteral("Able")}));
        QVERIFY(addRow(folder, {QStringLiteral("Owner"), QStringLiteral("cab")}));
        QVERIFY(addRow(folder, {QStringLiteral("Owner")}));
        QVERIFY(addRow(folder, {QStringLiteral("ann's")}));
        // A row without a folder owner is left out.
        QVERIFY(addRow(folder, {QString(), QStringLiteral("Orphan")}));

        QTemporaryDir target;
        const QString file = target.filePath(QStringLiteral("export.txt"));
        const ExportResult result = exportRecordsToText(file, kUnitedStates);
        QVERIFY2(result.ok, qPrintable(result.message));
        // Eight of the nine rows are written: the row with no folder owner is left out.
        QCOMPARE(result.lines, 8);
        QCOMPARE(result.message, createdText(file));
        const QString expected = QStringLiteral("ann's^\r\n"
                                                "Owner^\r\n"
                                                "Owner^Able^\r\n"
                                                "Owner^cab^\r\n"
                                                "Owner^cab^Hang^\r\n"
                                                "Owner^cab^Hang^Fold^\r\n"
                                                "Owner^cab^Hang^Fold^Bill^NO^12/31/21^\r\n"
                                                "Owner^cab^Hang^Fold^Letter^YES^1/2/20^first line\tsecond\r\n");
        // Lines end in CR LF, and the CR LF inside the comments has become a tab.
        QCOMPARE(QString::fromUtf8(fileBytes(file)), expected);
    }

    void linesMatchTheirRowsOneByOne()
    {
        // Every kind of stored text the lines are made of, against the line of each row as exportLine makes it:
        // tokens and the old character-code forms (a chain of them too), line breaks of every kind, text that is
        // not valid UTF-8, names that differ in letter case alone, a missing level in between, codes and dates.
        TestProgramFolder folder;
        // Names holding quote, bracket, #, %, | and * characters, shared as the path of the first
        // three documents.
        const QStringList path = {QStringLiteral("O'wn[er]"), QStringLiteral("Cab#1"), QStringLiteral("Hang%"),
                                  QStringLiteral("F|old*")};
        // Non-ASCII text, including a character outside the Basic Multilingual Plane, and comments
        // mixing every kind of break ahead of a long run of x's.
        QVERIFY(addRow(folder, path + QStringList{QStringLiteral("Caf\u00e9 \u20ac \U0001F600")}, QStringLiteral("YES"),
                       QStringLiteral("2020-01-02"),
                       QString(QStringLiteral("one\r\ntwo\rthree\nfour\n\r") + QString(3000, QLatin1Char('x')))));
        // The same date as above with a time of day added.
        QVERIFY(addRow(folder, path + QStringList{QStringLiteral("Second")}, QStringLiteral("NO"),
                       QStringLiteral("2020-01-02 13:45:00"), QStringLiteral("same date, with a time")));
        // A date text that does not parse as a date.
        QVERIFY(addRow(folder, path + QStringList{QStringLiteral("Third")}, QStringLiteral("NO"),
                       QStringLiteral("not a date")));
        // The same names as the top two levels of the shared path, apart from letter case.
        QVERIFY(addRow(folder, {QStringLiteral("o'wn[er]"), QStringLiteral("cab#1")}));
        // Cabinet level left NULL between an owner and a hanging folder.
        QVERIFY(addRow(folder, {QStringLiteral("Gap"), QString(), QStringLiteral("Hanging")}));
        // Written with raw SQL so the values skip EncodeName and keep their stored forms; the
        // comments come from a blob cast to text.
        QVERIFY(folder.exec(QStringLiteral(
            "INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder, Document, Comments)"
            " VALUES ('Old & Chr(39) & forms', 'ch39CH124c', 'a & Chr(39) & Chr(35) & b', 'x & Chr(42) &',"
            " 'chch39', CAST(X'41FF42' AS TEXT))")));
        // Only rows with a document get an entry code here, Counter times seven, so the codes
        // differ row by row.
        QVERIFY(folder.exec(QStringLiteral("UPDATE Records SET Entry_Code = Counter * 7 WHERE Document IS NOT NULL")));

        QString expected;
        EngineError error;
        // Builds the expected file with exportLine row by row and skips ownerless rows as the
        // export does, so the file is checked against the same formatter rather than against
        // hand-written lines.
        QVERIFY(readAllRows(
            [&](const TableRow& row) {
                if (row.names[0]) {
                    expected += exportLine(row, kUnitedStates, entry_code::configuredPrefix()) + kCrLf;
                }
                return true;
            },
            &error));
        // The expected text is encoded with the system codec before the bytes are compared, which
        // the test takes as the file's encoding.
        QStringEncoder encode(QStringEncoder::System);
        const QByteArray expectedBytes = encode(expected);
        // Checks the expected text flattens the comment breaks: the lone LF after four gives one
        // tab and the LF CR pair gives two.
        QVERIFY(expectedBytes.contains("\tfour\t\t"));

        QTemporaryDir target;
        const QString file = target.filePath(QStringLiteral("export.txt"));
        const ExportResult result = exportRecordsToText(file, kUnitedStates);
        QVERIFY2(result.ok, qPrintable(result.message));
        // Six rows have an owner: the three documents, the case variant, the gap row and the
        // raw-SQL row.
        QCOMPARE(result.lines, 6);
        QCOMPARE(fileBytes(file), expectedBytes);
    }

    void stepsLeaveTheBytesAsTheyWere()
    {
        // Progress told while the rows are written changes nothing in the file, and comes up to 100 in order.
        TestProgramFolder folder;
        // A table large enough that the test expects at least fifty progress calls.
        QVERIFY(fillRecords(folder, 450, 20));
        QTemporaryDir target;
        const QString plain = target.filePath(QStringLiteral("plain.txt"));
        // A first export without a progress callback gives the reference bytes.
        QVERIFY(exportRecordsToText(plain, kUnitedStates).ok);
        QList<int> heard;
        const QString stepped = target.filePath(QStringLiteral("stepped.txt"));
        const ExportResult result = exportRecordsToText(stepped, kUnitedStates, [&heard](int percent) {
            heard << percent;
            return true;
        });
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(fileBytes(stepped), fileBytes(plain));
        // Percent values must never go down and must end at exactly 100.
        QVERIFY(heard.size() >= 50);
        QVERIFY(std::is_sorted(heard.cbegin(), heard.cend()));
        QCOMPARE(heard.last(), 100);
    }

    // The same cancel check runs for each offered kind: text, comma-separated and workbook.
    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text") << QStringLiteral("folders.txt");
        QTest::newRow("comma-separated") << QStringLiteral("folders.csv");
        QTest::newRow("workbook") << QStringLiteral("folders.xlsx");
    }

    void cancelWritesNothing()
    {
        // Cancel pressed at the progress dialog's first step: no file is made, the file already at the chosen name
        // keeps its bytes, nothing half-written is left beside it, and the message says the export was cancelled.
        QFETCH(QString, name);
        TestProgramFolder folder;
        QVERIFY(fillRecords(folder, 300, 20));
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        QTemporaryDir target;
        const QString file = target.filePath(name);
        // An earlier file at the chosen name, whose bytes must survive the cancelled export.
        QVERIFY(writeFile(file, "earlier export\r\n"));
        // Queues the answer the next save dialog returns.
        dialogs.pushFiles({file});
        {
            // Scoped so the watcher is removed before the second, uncancelled run below.
            CancelAtFirstStep cancel;
            ExportToText(nullptr);
            QVERIFY(cancel.pressed());
        }
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle());
        QCOMPARE(messages.last().text, QStringLiteral("The Export operation is canceled."));
        QCOMPARE(fileBytes(file), QByteArray("earlier export\r\n"));
        // Hidden files are listed too, so no temporary or partial file may remain next to the
        // earlier one.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});

        // Without the cancel the same command writes the file.
        dialogs.pushFiles({file});
        // Same command and name with no watcher installed.
        ExportToText(nullptr);
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.last().text, createdText(file));
        QVERIFY(fileBytes(file) != QByteArray("earlier export\r\n"));
    }

    // With no rows the export still succeeds, writes a zero-byte file and adds a note to the
    // message.
    void emptyTableWritesAnEmptyFile()
    {
        TestProgramFolder folder;
        QTemporaryDir target;
        const QString file = target.filePath(QStringLiteral("export.txt"));
        const ExportResult result = exportRecordsToText(file, kUnitedStates);
        QVERIFY(result.ok);
        QCOMPARE(result.lines, 0);
        QCOMPARE(result.message, createdText(file) + QStringLiteral("\r\n\r\nThe database holds no folders: the file "
                                                                    "is empty."));
        QCOMPARE(fileBytes(file), QByteArray());
    }

    void unreadableDatabaseWritesNoFile()
    {
        TestProgramFolder folder;
        // Deleting the database file makes the read fail before anything is written.
        QVERIFY(QFile::remove(folder.databasePath()));
        QTemporaryDir target;
        const QString file = target.filePath(QStringLiteral("export.txt"));
        QVERIFY(writeFile(file, "earlier export\r\n"));
        const ExportResult result = exportRecordsToText(file, kUnitedStates);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.startsWith(QStringLiteral("The Export operation was not successful: ")),
                 qPrintable(result.message));
        QVERIFY(result.message.endsWith(QStringLiteral("The file ") + QDir::toNativeSeparators(file) +
                                        QStringLiteral(" was not written.")));
        QCOMPARE(fileBytes(file), QByteArray("earlier export\r\n"));
        // The earlier file is the only entry left in the folder.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("export.txt")});
    }

    // Runs the export in a child program while the folder is read-only. The child reports
    // 'failed|' and the message on standard output. Both the earlier file and the folder's file
    // list must stay unchanged.
    void readOnlyFolderKeepsTheEarlierFile()
    {
        TestProgramFolder folder;
        QVERIFY(addRow(folder, {QStringLiteral("Owner")}));
        const QString file = folder.filePath(QStringLiteral("export.txt"));
        QVERIFY(writeFile(file, "earlier export\r\n"));
        const QStringList before = folderFiles(folder);
        const auto child =
            folder.runWithReadOnlyFolder(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("export"), file});
        // Only a finished child is checked; its standard error is shown if the output does not
        // match.
        QVERIFY(child.finished);
        const QString output = child.output.trimmed();
        QVERIFY2(output.startsWith(QStringLiteral("failed|The Export operation was not successful: ")),
                 qPrintable(output + child.errors));
        QCOMPARE(fileBytes(file), QByteArray("earlier export\r\n"));
        QCOMPARE(folderFiles(folder), before);
    }

    void fullDiskLeavesNoFile()
    {
        TestProgramFolder folder;
        // A large table, exported by a child given an extra argument 8192, for which the test
        // expects the disk-full message.
        QVERIFY(fillRecords(folder, 200, 300));
        QTemporaryDir target;
        const QString file = target.filePath(QStringLiteral("export.txt"));
        QProcess child;
        child.start(QStringLiteral(MAINTENANCE_CHILD), {QStringLiteral("export"), file, QStringLiteral("8192")});
        // Waits up to 60 seconds for the child.
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // Said as a full disk, not as an unknown error.
        QVERIFY2(output.startsWith(QStringLiteral("failed|The Export operation was not successful: The disk is full.")),
                 qPrintable(output));
        // The child prints the message on one line, so its breaks are compared in escaped form;
        // this path is not converted to native separators.
        QVERIFY(output.endsWith(
            escapedLineBreaks(QStringLiteral("\r\n\r\nThe file ") + file + QStringLiteral(" was not written."))));
        // Nothing at all is left in the target folder, not even a partial file.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void linkAtTheTargetIsNotFollowed_data()
    {
        QTest::addColumn<bool>("othersLink");
        QTest::newRow("own link") << false;
        QTest::newRow("another user's link") << true;
    }

    // A symbolic link planted at the chosen name never leads the export to another file: the user's own link is
    // replaced by the export, another user's is refused with the reason; the file it leads to stays as it was.
    void linkAtTheTargetIsNotFollowed()
    {
        QFETCH(bool, othersLink);
        // Changing a link's owner needs root, so the other-user case is skipped otherwise.
        if (othersLink && ::geteuid() != 0) {
            QSKIP("a link of another user can only be planted as root");
        }
        TestProgramFolder folder;
        QVERIFY(addRow(folder, {QStringLiteral("Owner")}));
        QTemporaryDir shared;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(victim, "the victim's own content"));
        const QString file = shared.filePath(QStringLiteral("export.txt"));
        // export.txt is made a symbolic link to the victim file in another folder.
        QVERIFY(QFile::link(victim, file));
        if (othersLink) {
            // lchown changes the owner of the link itself, not of the file it points to, to an id
            // other than root's.
            QVERIFY(::lchown(QFile::encodeName(file).constData(), 65534, 65534) == 0);
        }
        // Called with the default locale; the expected content holds no date.
        const ExportResult result = exportRecordsToText(file);
        QCOMPARE(fileBytes(victim), QByteArray("the victim's own content"));
        // Listing every entry, links and system entries included, shows nothing was made beside
        // export.txt.
        QCOMPARE(QDir(shared.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("export.txt")});
        if (othersLink) {
            QVERIFY(!result.ok);
            QVERIFY2(result.message.contains(QDir::toNativeSeparators(file) +
                                             QStringLiteral(" is a link that belongs to another user: it was "
                                                            "neither followed nor replaced.")),
                     qPrintable(result.message));
            // The refused link still points at the victim.
            QCOMPARE(QFileInfo(file).symLinkTarget(), victim);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.message));
        // The user's own link has been replaced by a regular file holding the export.
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(fileBytes(file), QByteArray("Owner^\r\n"));
    }

    // The save dialog starts in the documents folder, which is made when it is missing.
    void startFolderIsMadeWhenMissing()
    {
        TestProgramFolder folder;
        QTemporaryDir home;
        // HOME and XDG_CONFIG_HOME point at an empty temporary home, so no documents folder exists
        // yet; both are restored before any check can return early, and XDG_CONFIG_HOME is unset
        // again if it was unset before.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        // Cancelling the dialog is enough: the folder must already exist by the time the dialog is
        // asked for.
        dialogs.pushCancel();
        ExportToText(nullptr);
        qputenv("HOME", oldHome);
        if (oldConfig.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", oldConfig);
        }
        QCOMPARE(dialogs.requests().size(), 1);
        const QString documents = home.filePath(QStringLiteral("Documents"));
        QCOMPARE(dialogs.requests().first().directory, documents);
        QVERIFY(QFileInfo(documents).isDir());
    }

    // Runs the command twice. The first dialog is cancelled, which checks the request and the
    // critical cancel message. The second picks a name without an extension, which checks that
    // .txt is added, the file is written and an information message is shown.
    void commandAsksForTheFileAndShowsTheResult()
    {
        TestProgramFolder folder;
        QVERIFY(addRow(folder, {QStringLiteral("Owner")}));
        RecordingMessageService messages;
        ScriptedFileDialogs dialogs;
        QTemporaryDir target;

        dialogs.pushCancel();
        ExportToText(nullptr);
        QCOMPARE(dialogs.requests().size(), 1);
        const FileDialogRequest& request = dialogs.requests().first();
        QCOMPARE(request.mode, FileDialogRequest::Mode::Save);
        QCOMPARE(request.title, QStringLiteral("Save Exported File As"));
        // The text file stays the first kind offered, and the one chosen unless the user picks a spreadsheet.
        QCOMPARE(request.nameFilters,
                 (QStringList{QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV (spreadsheet) (*.csv)"),
                              QStringLiteral("Excel workbook (.xlsx) (*.xlsx)")}));
        // Index 0 selects the text filter.
        QCOMPARE(request.filterIndex, 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, appTitle());
        QCOMPARE(messages.last().text, QStringLiteral("The Export operation is canceled."));
        QCOMPARE(messages.last().icon, MessageIcon::Critical);

        // No extension, so the command is expected to add .txt as fileNameExtension checks.
        dialogs.pushFiles({target.filePath(QStringLiteral("folders"))});
        ExportToText(nullptr);
        const QString file = target.filePath(QStringLiteral("folders.txt"));
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.last().title, appTitle());
        QCOMPARE(messages.last().text, createdText(file));
        QCOMPARE(messages.last().icon, MessageIcon::Information);
        QCOMPARE(fileBytes(file), QByteArray("Owner^\r\n"));
    }
};

// QTEST_MAIN builds a main function that runs each private slot above; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestExport)
#include "TestExport.moc"
