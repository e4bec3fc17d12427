/*
 * Tests the CDialog file-dialog wrapper. The cases cover how filters are built and turned into Qt
 * name filters, how its numeric property setters map onto the Flags bits, and how a request is
 * filled from its fields. They also cover how chosen files are checked and reported back, and how
 * SaveFrom and LoadInto move data between a file and each kind of target. Tests that create a
 * ScriptedFileDialogs queue its answers with pushFiles, pushCancel and pushAnswer and read back
 * its requests(); the two realDialog tests create none and answer a real QFileDialog from timers.
 * CDialog keeps state between calls, such as the filter list, FilterIndex, FileName, InitDir and
 * Cancelled, and several tests check what survives or resets across dialogs.
 */
#include "support/RecordingMessageService.h"
#include "support/ScriptedFileDialogs.h"
#include "ui/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

using namespace dossaro;
using dossaro::test::ScriptedFileDialogs;

namespace {

QString readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so a failed write shows that marker in
    // the compare output.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterList_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("forQt");
        // Filter() joins "name (pattern)|pattern" pairs with '|', while nameFilters() keeps only
        // the "name (pattern)" part; "A" with "*.a" becomes "A (*.a)" and "*.a".
        QTest::newRow("two filters") << QStringList{QStringLiteral("A"), QStringLiteral("*.a"), QStringLiteral("B"),
                                                    QStringLiteral("*.b")}
                                     << QStringLiteral("A (*.a)|*.a|B (*.b)|*.b")
                                     << QStringList{QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)")};
        // With several patterns the text form keeps the bare name, but the Qt form still lists
        // them, with ';' turned into a space: "*.rtf;*.txt" becomes "(*.rtf *.txt)".
        QTest::newRow("several patterns are not repeated")
            << QStringList{QStringLiteral("All Document files"), QStringLiteral("*.rtf;*.txt")}
            << QStringLiteral("All Document files|*.rtf;*.txt")
            << QStringList{QStringLiteral("All Document files (*.rtf *.txt)")};
        // For Qt, "*.*" becomes "*", which also matches names without a dot; the text form keeps
        // "*.*".
        QTest::newRow("all files means every file")
            << QStringList{QStringLiteral("All Files"), QStringLiteral("*.*")} << QStringLiteral("All Files (*.*)|*.*")
            << QStringList{QStringLiteral("All Files (*)")};
    }
    void filterList()
    {
        QFETCH(QStringList, filters);
        QFETCH(QString, expected);
        QFETCH(QStringList, forQt);
        CDialog dialog;
        // Filters come in name and pattern pairs; the check i + 1 < size stops before a lone
        // trailing name.
        for (qsizetype i = 0; i + 1 < filters.size(); i += 2) {
            dialog.AddFilter(filters[i], filters[i + 1]);
        }
        QCOMPARE(dialog.Filter(), expected);
        QCOMPARE(dialog.nameFilters(), forQt);
    }

    void defaultFilterAndResetAfterADialog()
    {
        ScriptedFileDialogs dialogs;
        CDialog dialog;
        dialog.AddFilter(QStringLiteral("A"), QStringLiteral("*.a"));
        // The third argument marks the default filter; FilterIndex is 1-based, so B, the second
        // filter, gives 2.
        dialog.AddFilter(QStringLiteral("B"), QStringLiteral("*.b"), true);
        QCOMPARE(dialog.FilterIndex, qint16(2));
        dialog.ShowSave();
        // The request carries the index 0-based, so FilterIndex 2 arrives as 1.
        QCOMPARE(dialogs.requests().first().filterIndex, 1);
        dialog.AddFilter(QStringLiteral("C"), QStringLiteral("*.c"));
        // After ShowSave the filter list starts over, so adding C leaves only "C (*.c)|*.c",
        // without A and B before it.
        QCOMPARE(dialog.Filter(), QStringLiteral("C (*.c)|*.c"));
    }

    void defaultFiltersFollowTheTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // Default filter strings end with a trailing '|', unlike the strings built by AddFilter.
        QTest::newRow("rich text") << QStringLiteral("rich")
                                   << QStringLiteral("All Document files|*.rtf;*.txt|Rich Text Box files (*.rtf)|*.rtf|"
                                                     "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
        QTest::newRow("list") << QStringLiteral("list")
                              << QStringLiteral("Data Files|*.dat;*.lst|All Files (*.*)|*.*|");
        QTest::newRow("text") << QStringLiteral("text")
                              << QStringLiteral("Text files  (*.txt)|*.txt|All Files (*.*)|*.*|");
        QTest::newRow("picture")
            << QStringLiteral("picture")
            << QStringLiteral(
                   "All Image files|*.bmp;*.dib;*.wmf;*.emf;*.ico;*.cur|Bitmaps|*.bmp;*.dib|Metafiles|*.wmf;*.emf|"
                   "Icons|*.ico;*.cur|All Files (*.*)|*.*|");
        // A push button is none of the handled targets, so no filters are added and Filter() is
        // empty.
        QTest::newRow("nothing to fill") << QStringLiteral("button") << QString();
    }
    void defaultFiltersFollowTheTarget()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTextEdit rich;
        QListWidget list;
        QLabel picture;
        QPushButton button;
        // FileDialogTarget is built from a pointer to a widget or to a QString, so a plain string
        // variable can be a target too.
        QString text;
        const FileDialogTarget target = kind == QLatin1String("rich")      ? FileDialogTarget(&rich)
                                        : kind == QLatin1String("list")    ? FileDialogTarget(&list)
                                        : kind == QLatin1String("picture") ? FileDialogTarget(&picture)
                                        : kind == QLatin1String("text")    ? FileDialogTarget(&text)
                                                                           : FileDialogTarget(&button);
        CDialog dialog;
        dialog.AddDefaultFilters(target);
        QCOMPARE(dialog.Filter(), expected);
    }

    void flagProperties_data()
    {
        QTest::addColumn<quint32>("before");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("value");
        QTest::addColumn<quint32>("after");
        QTest::addColumn<int>("readBack");
        // Each row sets Flags to before, calls one setter with value, and expects exactly after
        // plus readBack from the getter. MultiSelect 0 clears 0x80200 to 0, 1 leaves only 0x200,
        // and 2 sets both bits.
        QTest::newRow("single file") << quint32(0x80200) << QStringLiteral("MultiSelect") << 0 << quint32(0) << 0;
        QTest::newRow("old multi") << quint32(0x80000) << QStringLiteral("MultiSelect") << 1 << quint32(0x200) << 1;
        QTest::newRow("new multi") << quint32(0) << QStringLiteral("MultiSelect") << 2 << quint32(0x80200) << 2;
        // FileReadOnly 0 clears both 0x1 and 0x4 from 0x5, 1 turns 0x4 into 0x1, and 2 turns 0
        // into 0x4; each value is one exclusive state, not an independent bit.
        QTest::newRow("read-only shown") << quint32(0x5) << QStringLiteral("FileReadOnly") << 0 << quint32(0) << 0;
        QTest::newRow("read-only checked") << quint32(0x4) << QStringLiteral("FileReadOnly") << 1 << quint32(1) << 1;
        QTest::newRow("read-only hidden") << quint32(0) << QStringLiteral("FileReadOnly") << 2 << quint32(4) << 2;
        // Each FileMustExist value from 1 to 6 replaces the whole group of bits 0x800, 0x1000,
        // 0x2000 and 0x2: 3 turns 0x1800 into 0x2000, and 5 turns 0x800 into 0x2.
        QTest::newRow("must exist") << quint32(0) << QStringLiteral("FileMustExist") << 1 << quint32(0x1800) << 1;
        QTest::newRow("path must exist") << quint32(0) << QStringLiteral("FileMustExist") << 2 << quint32(0x800) << 2;
        QTest::newRow("ask to create") << quint32(0x1800) << QStringLiteral("FileMustExist") << 3 << quint32(0x2000)
                                       << 3;
        QTest::newRow("path, ask to create")
            << quint32(0x1000) << QStringLiteral("FileMustExist") << 4 << quint32(0x2800) << 4;
        QTest::newRow("ask to overwrite")
            << quint32(0x800) << QStringLiteral("FileMustExist") << 5 << quint32(0x2) << 5;
        QTest::newRow("path, overwrite") << quint32(0) << QStringLiteral("FileMustExist") << 6 << quint32(0x802) << 6;
        // Value 9 leaves Flags untouched, keeping 0x10, and the getter then reads 0.
        QTest::newRow("other value") << quint32(0x10) << QStringLiteral("FileMustExist") << 9 << quint32(0x10) << 0;
        // FileMustBeWriteable adds or removes 0x8000 and leaves 0x1 as it is.
        QTest::newRow("writable") << quint32(0x1) << QStringLiteral("FileMustBeWriteable") << 1 << quint32(0x8001) << 1;
        QTest::newRow("not writable") << quint32(0x8001) << QStringLiteral("FileMustBeWriteable") << 0 << quint32(0x1)
                                      << 0;
    }
    void flagProperties()
    {
        QFETCH(quint32, before);
        QFETCH(QString, property);
        QFETCH(int, value);
        QFETCH(quint32, after);
        QFETCH(int, readBack);
        CDialog dialog;
        dialog.Flags = before;
        int read = -1;
        if (property == QLatin1String("MultiSelect")) {
            dialog.setMultiSelect(value);
            read = dialog.MultiSelect();
        } else if (property == QLatin1String("FileReadOnly")) {
            dialog.setFileReadOnly(value);
            read = dialog.FileReadOnly();
        } else if (property == QLatin1String("FileMustExist")) {
            dialog.setFileMustExist(value);
            read = dialog.FileMustExist();
        } else {
            // This is the only property taken as a bool; the else branch serves the
            // FileMustBeWriteable rows.
            dialog.setFileMustBeWriteable(value != 0);
            read = dialog.FileMustBeWritable() ? 1 : 0;
        }
        QCOMPARE(dialog.Flags, after);
        QCOMPARE(read, readBack);
    }

    void requestCarriesTheOptions()
    {
        ScriptedFileDialogs dialogs;
        CDialog dialog;
        dialog.DialogTitle = QStringLiteral("Export");
        dialog.DefaultExt = QStringLiteral("txt");
        dialog.InitDir = QStringLiteral("/tmp");
        dialog.FileName = QStringLiteral("index.txt");
        dialog.setMultiSelect(1);
        dialog.setFileMustExist(6);
        dialog.AddFilter(QStringLiteral("Text"), QStringLiteral("*.txt"));
        dialog.ShowOpen();
        // Both dialogs are opened from the same CDialog, and their requests are read back in that
        // order.
        dialog.ShowSave();
        QCOMPARE(dialogs.requests().size(), 2);
        const FileDialogRequest open = dialogs.requests()[0];
        QCOMPARE(open.mode, FileDialogRequest::Mode::Open);
        QVERIFY(open.multiSelect);
        QCOMPARE(open.title, QStringLiteral("Export"));
        QCOMPARE(open.directory, QStringLiteral("/tmp"));
        QCOMPARE(open.fileName, QStringLiteral("index.txt"));
        QCOMPARE(open.defaultSuffix, QStringLiteral("txt"));
        // FileMustExist 6, which is 0x802 in the flag table, reaches even the open request as
        // confirmOverwrite.
        QVERIFY(open.confirmOverwrite);
        const FileDialogRequest save = dialogs.requests()[1];
        QCOMPARE(save.mode, FileDialogRequest::Mode::Save);
        // The save request does not carry multi-select, even though it was set.
        QVERIFY(!save.multiSelect);
        // The test expects kHideReadOnly to be set in Flags once both dialogs have run.
        QVERIFY(dialog.Flags & CDialog::kHideReadOnly);
    }

    // The flag bits reach the dialog as its options; the read-only box's state comes back in the flags.
    void flagsBecomeDialogOptions_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<quint32>("flags");
        // path must exist, file must exist, ask to create, no read-only file, box shown, box checked
        QTest::addColumn<QString>("options");
        // Flags 0 gives a box that is shown and unchecked, 0x1 checks it, and 0x5 hides it,
        // matching the FileReadOnly rows.
        QTest::newRow("open, nothing set") << false << quint32(0) << QStringLiteral("000010");
        QTest::newRow("open, box checked") << false << quint32(0x1) << QStringLiteral("000011");
        QTest::newRow("open, box hidden") << false << quint32(0x5) << QStringLiteral("000000");
        // 0x1800 sets both path and file existence, while 0x2800 sets path existence and
        // ask-to-create.
        QTest::newRow("open, must exist") << false << quint32(0x1800) << QStringLiteral("110010");
        QTest::newRow("open, ask to create") << false << quint32(0x2800) << QStringLiteral("101010");
        // On save, 0x8000 becomes noReadOnlyReturn, and the read-only box is not shown even with
        // 0x1 set.
        QTest::newRow("save, writable") << true << quint32(0x8000) << QStringLiteral("000100");
        QTest::newRow("save never shows the box") << true << quint32(0x1) << QStringLiteral("000000");
    }
    void flagsBecomeDialogOptions()
    {
        QFETCH(bool, save);
        QFETCH(quint32, flags);
        QFETCH(QString, options);
        ScriptedFileDialogs dialogs;
        CDialog dialog;
        dialog.Flags = flags;
        // Each row opens exactly one dialog, so only the first request is checked.
        save ? dialog.ShowSave() : dialog.ShowOpen();
        const FileDialogRequest request = dialogs.requests().first();
        const bool got[] = {request.pathMustExist,    request.fileMustExist, request.createPrompt,
                            request.noReadOnlyReturn, request.readOnlyBox,   request.readOnlyChecked};
        for (int i = 0; i < 6; ++i) {
            // The options are compared position by position with the six-character string, and a
            // failure names the position.
            QVERIFY2(got[i] == (options[i] == QLatin1Char('1')), qPrintable(QString::number(i)));
        }
    }

    void readOnlyBoxStateComesBack_data()
    {
        QTest::addColumn<quint32>("before");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<quint32>("after");
        // After an accepted dialog the user's box state sets or clears 0x1, but with the box
        // hidden (0x5) the bits stay as they were whatever the answer says.
        QTest::newRow("checked by the user") << quint32(0) << true << quint32(0x1);
        QTest::newRow("cleared by the user") << quint32(0x1) << false << quint32(0);
        QTest::newRow("box hidden keeps the bit") << quint32(0x5) << false << quint32(0x5);
    }
    void readOnlyBoxStateComesBack()
    {
        QFETCH(quint32, before);
        QFETCH(bool, checked);
        QFETCH(quint32, after);
        ScriptedFileDialogs dialogs;
        FileDialogAnswer answer;
        answer.accepted = true;
        answer.files = {QStringLiteral("/data/a.txt")};
        answer.readOnlyChecked = checked;
        dialogs.pushAnswer(answer);
        CDialog dialog;
        dialog.Flags = before;
        // An accepted answer that holds a file makes ShowOpen return true.
        QVERIFY(dialog.ShowOpen());
        QCOMPARE(dialog.Flags, after);
    }

    // What the dialog does with a chosen file before it closes.
    void chosenFileChecks_data()
    {
        QTest::addColumn<QString>("options"); // path must exist, file must exist, ask to create, no read-only
        QTest::addColumn<QString>("file");    // in the test folder
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("reason");
        // Verdicts are stored as ints so they fit a data column.
        const int accept = int(ChosenFileCheck::Verdict::Accept);
        const int refuse = int(ChosenFileCheck::Verdict::Refuse);
        const int ask = int(ChosenFileCheck::Verdict::AskCreate);
        // With no options, even a file in a missing folder is accepted.
        QTest::newRow("no options") << QStringLiteral("0000") << QStringLiteral("gone/new.txt") << accept << QString();
        QTest::newRow("missing folder") << QStringLiteral("1000") << QStringLiteral("gone/new.txt") << refuse
                                        << QStringLiteral("Path does not exist.");
        QTest::newRow("folder there") << QStringLiteral("1000") << QStringLiteral("new.txt") << accept << QString();
        // File existence is checked as well as the path: "new.txt" sits in an existing folder but
        // does not exist itself.
        QTest::newRow("missing file") << QStringLiteral("1100") << QStringLiteral("new.txt") << refuse
                                      << QStringLiteral("File not found.");
        QTest::newRow("file there") << QStringLiteral("1100") << QStringLiteral("there.txt") << accept << QString();
        // Ask-to-create gives AskCreate rather than Refuse, with the question text as the reason.
        QTest::newRow("ask to create") << QStringLiteral("1010") << QStringLiteral("new.txt") << ask
                                       << QStringLiteral("This file does not exist.");
        QTest::newRow("no question for a file there")
            << QStringLiteral("1010") << QStringLiteral("there.txt") << accept << QString();
        // noReadOnlyReturn refuses both a read-only file and a new file in a write-protected
        // folder, each with its own text.
        QTest::newRow("read-only file") << QStringLiteral("0001") << QStringLiteral("locked.txt") << refuse
                                        << QStringLiteral("This file is set to read-only.");
        QTest::newRow("read-only folder") << QStringLiteral("0001") << QStringLiteral("shut/new.txt") << refuse
                                          << QStringLiteral("The folder is write-protected.");
        QTest::newRow("writable file") << QStringLiteral("0001") << QStringLiteral("there.txt") << accept << QString();
    }
    void chosenFileChecks()
    {
        QFETCH(QString, options);
        QFETCH(QString, file);
        QFETCH(int, verdict);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        // Both files are created empty, and each QFile closes at the end of its loop pass.
        for (const char* name : {"there.txt", "locked.txt"}) {
            QFile made(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        // locked.txt loses write permission, and shut/ is given read and execute permission only.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::ReadUser));
        QVERIFY(dir.mkdir(QStringLiteral("shut")));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("shut")),
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Save;
        request.pathMustExist = options[0] == QLatin1Char('1');
        request.fileMustExist = options[1] == QLatin1Char('1');
        request.createPrompt = options[2] == QLatin1Char('1');
        request.noReadOnlyReturn = options[3] == QLatin1Char('1');
        const ChosenFileCheck check = checkChosenFile(request, dir.filePath(file));
        // Permissions on shut/ are restored right after the check, before any QCOMPARE can return
        // early from the test.
        QFile::setPermissions(dir.filePath(QStringLiteral("shut")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(int(check.verdict), verdict);
        // Since contains("") is true, rows with an empty reason pass on any text; rows with a
        // reason must also start with the chosen file's native path.
        QVERIFY2(check.text.contains(reason), qPrintable(check.text));
        if (!reason.isEmpty()) {
            QVERIFY2(check.text.startsWith(QDir::toNativeSeparators(dir.filePath(file))), qPrintable(check.text));
        }
    }

    // The real dialog asks before taking a file that does not exist and opens again on No; the read-only box
    // is on it and its state comes back in the flags.
    void realDialogAsksToCreateAndStaysOpenOnNo()
    {
        QTemporaryDir folder;
        test::RecordingMessageService messages;
        // The answers are used in order: No for the first name, Yes for the second.
        messages.pushAnswer(MessageAnswer::No);
        messages.pushAnswer(MessageAnswer::Yes);
        CDialog dialog;
        dialog.InitDir = folder.path();
        dialog.DialogTitle = QStringLiteral("Pick");
        // Value 3 is the ask-to-create combination from the flag table.
        dialog.setFileMustExist(3);
        int shown = 0;
        QFileDialog* last = nullptr;
        std::function<void()> answer;
        // The lambda reschedules itself every 10 ms until a QFileDialog is the active modal
        // widget. When it finds the same dialog it handled before, it also waits until the
        // question for the previous name has been shown.
        answer = [&] {
            auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!fileDialog || (fileDialog == last && messages.count() < shown)) {
                QTimer::singleShot(10, this, answer);
                return;
            }
            last = fileDialog;
            ++shown;
            auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* readOnly = fileDialog->findChild<QCheckBox*>(QStringLiteral("chkReadOnly"));
            QVERIFY(name);
            QVERIFY(readOnly);
            // First pass: type a name that does not exist and press Return; the No answer keeps
            // the dialog open, so the lambda runs again.
            if (shown == 1) {
                name->setText(QStringLiteral("first.txt"));
                QTest::keyClick(name, Qt::Key_Return);
                QTimer::singleShot(10, this, answer);
                return;
            }
            // Second pass: check the read-only box and accept; this name is also new, and the Yes
            // answer closes the dialog.
            readOnly->setChecked(true);
            name->setText(QStringLiteral("second.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        };
        QTimer::singleShot(0, this, answer);
        QVERIFY(dialog.ShowOpen());
        QCOMPARE(shown, 2);
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.shown()[0].title, QStringLiteral("Pick"));
        QCOMPARE(messages.shown()[0].icon, MessageIcon::Question);
        // The question names the typed file and carries the check's reason text.
        QVERIFY2(messages.shown()[0].text.contains(QStringLiteral("first.txt")), qPrintable(messages.last().text));
        QVERIFY2(messages.last().text.contains(QStringLiteral("This file does not exist.")),
                 qPrintable(messages.last().text));
        // Only the second, accepted name ends up in FileName, and the checked box sets kReadOnly.
        QCOMPARE(QFileInfo(dialog.FileName).fileName(), QStringLiteral("second.txt"));
        QVERIFY(dialog.Flags & CDialog::kReadOnly);
    }

    void chosenFiles_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<int>("count");
        QTest::newRow("one file") << false << QStringList{QStringLiteral("/data/a.txt")} << 1;
        QTest::newRow("several files") << true
                                       << QStringList{QStringLiteral("/data/a.txt"), QStringLiteral("/data/b.txt")}
                                       << 2;
    }
    void chosenFiles()
    {
        QFETCH(bool, multi);
        QFETCH(QStringList, chosen);
        QFETCH(int, count);
        ScriptedFileDialogs dialogs;
        dialogs.pushFiles(chosen);
        CDialog dialog;
        // 2 is the multi-select value that sets both bits in the flag table, and 0 turns
        // multi-select off.
        dialog.setMultiSelect(multi ? 2 : 0);
        QVERIFY(dialog.ShowOpen());
        QVERIFY(!dialog.Cancelled);
        // Action() reads 1 after an accepted open, while a cancelled save reads 2.
        QCOMPARE(dialog.Action(), 1);
        QCOMPARE(dialog.SelectedFileCount(), count);
        // SelectedFile is 1-based, and index 0 or count + 1 gives an empty string.
        for (int i = 1; i <= count; ++i) {
            QCOMPARE(dialog.SelectedFile(i), chosen[i - 1]);
        }
        QCOMPARE(dialog.SelectedFile(0), QString());
        QCOMPARE(dialog.SelectedFile(count + 1), QString());
        // FileName is the first chosen file, FileTitle is its name alone, and InitDir moves to
        // that file's folder.
        QCOMPARE(dialog.FileName, chosen.first());
        QCOMPARE(dialog.FileTitle(), QStringLiteral("a.txt"));
        QCOMPARE(dialog.InitDir, QStringLiteral("/data"));
    }

    void cancelledSaveKeepsTheName()
    {
        ScriptedFileDialogs dialogs;
        dialogs.pushCancel();
        CDialog dialog;
        dialog.FileName = QStringLiteral("proposed.txt");
        QVERIFY(!dialog.ShowSave());
        QVERIFY(dialog.Cancelled);
        QCOMPARE(dialog.Action(), 2);
        // A cancelled dialog leaves FileName as it was and reports no selected files.
        QCOMPARE(dialog.FileName, QStringLiteral("proposed.txt"));
        QCOMPARE(dialog.SelectedFileCount(), 0);
        // Never reset: the next dialog, even answered, leaves it set.
        dialogs.pushFiles({QStringLiteral("/tmp/x.txt")});
        QVERIFY(dialog.ShowSave());
        QVERIFY(dialog.Cancelled);
    }

    void saveAndLoadEachKindOfTarget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << QStringLiteral("line");
        QTest::newRow("plain text") << QStringLiteral("plain");
        QTest::newRow("text value") << QStringLiteral("value");
        QTest::newRow("list") << QStringLiteral("list");
        QTest::newRow("combo") << QStringLiteral("combo");
        QTest::newRow("rich text") << QStringLiteral("rich");
    }
    void saveAndLoadEachKindOfTarget()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.txt"));
        // readFile decodes UTF-8, so a match on the non-ASCII letter shows the text was written as
        // UTF-8.
        const QString content = QStringLiteral("Ärzte\nBank statements");
        QLineEdit line;
        QPlainTextEdit plain;
        QString value;
        QListWidget list;
        QComboBox combo;
        QTextEdit rich;
        // The target is built by a lambda, so the same control can be handed to both dialogs after
        // the contents are cleared.
        auto target = [&]() -> FileDialogTarget {
            if (kind == QLatin1String("line")) {
                return &line;
            }
            if (kind == QLatin1String("plain")) {
                return &plain;
            }
            if (kind == QLatin1String("value")) {
                return &value;
            }
            if (kind == QLatin1String("list")) {
                return &list;
            }
            if (kind == QLatin1String("combo")) {
                return &combo;
            }
            return &rich;
        };
        const QStringList lines = content.split(QLatin1Char('\n'));
        line.setText(QStringLiteral("Ärzte"));
        plain.setPlainText(content);
        value = content;
        list.addItems(lines);
        combo.addItems(lines);
        rich.setPlainText(content);

        ScriptedFileDialogs dialogs;
        dialogs.pushFiles({path});
        CDialog save;
        QVERIFY(save.ShowSave(target()));
        // A line edit saves its single line, and list and combo write one item per line with each
        // line ending in '\n'; the other targets write the text as it stands.
        const QString expected = kind == QLatin1String("line") ? QStringLiteral("Ärzte")
                                 : kind == QLatin1String("list") || kind == QLatin1String("combo") ? content + u'\n'
                                                                                                   : content;
        QCOMPARE(readFile(path), expected);

        line.clear();
        plain.clear();
        value.clear();
        list.clear();
        combo.clear();
        rich.clear();
        // The saved file is queued again, so the open dialog reads it back into the emptied
        // target.
        dialogs.pushFiles({path});
        CDialog open;
        QVERIFY(open.ShowOpen(target()));
        // Lists and combos get one item per line with the first one current, and the trailing
        // newline adds no empty item.
        if (kind == QLatin1String("list")) {
            QCOMPARE(list.count(), 2);
            QCOMPARE(list.currentRow(), 0);
            QCOMPARE(list.item(1)->text(), lines[1]);
        } else if (kind == QLatin1String("combo")) {
            QCOMPARE(combo.count(), 2);
            QCOMPARE(combo.currentIndex(), 0);
        } else if (kind == QLatin1String("line")) {
            QCOMPARE(line.text(), expected);
        } else if (kind == QLatin1String("plain")) {
            QCOMPARE(plain.toPlainText(), content);
        } else if (kind == QLatin1String("value")) {
            QCOMPARE(value, content);
        } else {
            QCOMPARE(rich.toPlainText(), content);
        }
    }

    void pictureRoundTrip()
    {
        QTemporaryDir folder;
        QPixmap pixmap(8, 6);
        pixmap.fill(Qt::red);
        QLabel label;
        label.setPixmap(pixmap);
        CDialog dialog;
        // SaveFrom and LoadInto use FileName directly, without showing a dialog.
        dialog.FileName = folder.filePath(QStringLiteral("picture.bmp"));
        QVERIFY(dialog.SaveFrom(&label));
        QLabel loaded;
        QVERIFY(dialog.LoadInto(&loaded));
        QCOMPARE(loaded.pixmap().size(), QSize(8, 6));
    }

    void writeFailureIsReported()
    {
        QString text = QStringLiteral("x");
        CDialog dialog;
        dialog.FileName = QStringLiteral("/nonexistent-folder/out.txt");
        // A folder that does not exist makes the write fail, so SaveFrom returns false.
        QVERIFY(!dialog.SaveFrom(&text));
    }

    void realDialogReturnsTheTypedFile()
    {
        // The program's own service: a real QFileDialog, answered by typing a name and accepting.
        QTemporaryDir folder;
        CDialog dialog;
        dialog.InitDir = folder.path();
        dialog.AddFilter(QStringLiteral("Text Files"), QStringLiteral("*.txt"));
        // All Files is the default, so the Qt dialog is expected to preselect it under its Qt name
        // "All Files (*)".
        dialog.AddFilter(QStringLiteral("All Files"), QStringLiteral("*.*"), true);
        // The timer fires inside the modal dialog's event loop, because ShowSave blocks until the
        // dialog closes.
        QTimer::singleShot(0, this, [] {
            auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(fileDialog);
            QCOMPARE(fileDialog->selectedNameFilter(), QStringLiteral("All Files (*)"));
            auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QStringLiteral("report.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QVERIFY(dialog.ShowSave());
        // The typed name is joined to InitDir.
        QCOMPARE(dialog.FileName, QDir(folder.path()).filePath(QStringLiteral("report.txt")));
        // FilterIndex still reads 2 after the dialog, which is the 1-based index of the
        // preselected filter.
        QCOMPARE(dialog.FilterIndex, qint16(2));
    }
};

QTEST_MAIN(TestFileDialog)
#include "TestFileDialog.moc"
