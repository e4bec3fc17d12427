/*
 * Drives the entry windows through QTest against a record folder that init() sets up again before
 * each test row. It checks how each level's window is built, what a save writes and what a save
 * refuses. The helpers open an add or rename window that is shown and active, so focus checks
 * hold, and read back a document row's link columns. Most tests snapshot the folder, act, then
 * compare the snapshot and the fixture's recorded message boxes, queuing box answers and
 * file-dialog choices before the click that consumes them. Tests that go through EntryForms::open
 * script the window on a zero timer, because open returns only after its modal window closes.
 */
#include "entry/EntryForms.h"
#include "entry/EntryWindow.h"

#include "core/AppInfo.h"
#include "core/EntryCode.h"
#include "core/Settings.h"
#include "db/EntryCodes.h"
#include "db/NodeKey.h"
#include "db/RecordFixture.h"
#include "support/ChildFinder.h"
#include "support/ScriptedFileDialogs.h"
#include "ui/HelpViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

using namespace dossaro;
using namespace dossaro::test;

// Needed so that Level can be a QTest data column (addColumn<Level> and QFETCH) and travel inside
// QVariant.
Q_DECLARE_METATYPE(dossaro::Level)

namespace {

// Builds a QStringList from UTF-8 literals, so expected lists and focus orders can be written
// inline without wrapping each item in QStringLiteral.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

// The window for adding at `level` under the entry at `parentPath`, shown and active.
std::unique_ptr<EntryWindow> addWindow(Level level, const QString& parentPath = {})
{
    // An empty path means no parent, which is the case for a folder owner: the request gets a
    // default RecordData. Any other path is looked up in the fixture's folder by entryAt.
    const RecordData parent = parentPath.isEmpty() ? RecordData{} : entryAt(parentPath);
    auto window = std::make_unique<EntryWindow>(EntryRequest::add(parent, level));
    window->show();
    // Making the window the active one lets focusWidget() and tab-order checks see the focus the
    // window sets. Without it, focus stays with whatever was active before.
    QApplication::setActiveWindow(window.get());
    return window;
}

// Opens the same window in rename or modify mode for an existing record, with the fields filled
// from `current`. It is shown and activated for the same reason as addWindow.
std::unique_ptr<EntryWindow> renameWindow(const RecordData& current)
{
    auto window = std::make_unique<EntryWindow>(EntryRequest::rename(current));
    window->show();
    QApplication::setActiveWindow(window.get());
    return window;
}

// Saves with a real left click on cmdSave, so the button's clicked signal runs the whole save
// path: validation, message boxes and database writes.
void clickSave(EntryWindow& window)
{
    QTest::mouseClick(child<QPushButton>(&window, "cmdSave"), Qt::LeftButton);
}

// Short name for the entry's own name field, the one at the window's level. Parent fields at the
// higher levels come from nameField with those levels.
QLineEdit* own(const EntryWindow& window, Level level)
{
    return window.nameField(level);
}

QString linkColumns(const TestProgramFolder& folder, const QString& documentName)
{
    // Reads every link column of the rows whose Document is `documentName`. The last two columns
    // are reduced to whether they are set, because a modification time and a type cannot be
    // written into an expected string. As the expected strings show, columns are joined with '|'
    // and rows with ';'.
    return folder
        .rows(QStringLiteral("SELECT Document_Link_HadDocumentLink, Document_Link, Document_Link_Size,"
                             " Document_Link_Directory, Document_Link_IsNormal, Document_Link_IsReadOnly,"
                             " Document_Link_LastModified IS NOT NULL, Document_Link_Type IS NOT NULL"
                             " FROM Records WHERE Document = ?"),
              {documentName})
        .join(QLatin1Char(';'));
}

} // namespace

// The test class. RecordTestBase provides the fixture folder, the recorded message boxes and the
// record lookups (entryAt, storedDocument). The tests lean on the fixture's tree: A/B/H/F/d1, a
// sibling K under A/B, and a stored document d1 dated 01/02/2020, active, with comments c1.
class TestEntryWindows : public QObject, private RecordTestBase
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each row starts from the same records
    // with no messages recorded.
    void init() { setUpFolder(); }
    void cleanup()
    {
        // Help viewers outlive the window that opened them, so they are closed before the folder
        // goes. Otherwise one opened by the help test would still be current in the next test.
        HelpViewer::quitAll();
        tearDownFolder();
    }

    // One row per level, from owner down to document. The labels list gives the caption of each
    // name field from the owner down to the row's own level, in that order.
    void windowsAreBuiltAsTheFormsSay_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("owner") << Level::FolderOwner << QStringLiteral("frmAddFolderOwner")
                               << QStringLiteral("- Folder Owner Data Entry")
                               << QStringList{QStringLiteral("Folder Owner:")};
        QTest::newRow("cabinet") << Level::FileCabinet << QStringLiteral("frmAddFileCabinet")
                                 << QStringLiteral("- File Cabinet Data Entry")
                                 << QStringList{QStringLiteral("Folder Owner:"), QStringLiteral("File Cabinet Name:")};
        QTest::newRow("hanging folder") << Level::HangingFolder << QStringLiteral("frmAddHangingFolder")
                                        << QStringLiteral("- Hanging Folder Data Entry")
                                        << QStringList{QStringLiteral("Folder Owner:"),
                                                       QStringLiteral("File Cabinet Name:"),
                                                       QStringLiteral("Hanging Folder Name:")};
        QTest::newRow("file folder") << Level::FileFolder << QStringLiteral("frmAddFileFolder")
                                     << QStringLiteral("- File Folder Data Entry")
                                     << QStringList{QStringLiteral("Folder Owner:"),
                                                    QStringLiteral("File Cabinet Name:"),
                                                    QStringLiteral("Hanging Folder Name:"),
                                                    QStringLiteral("File Folder Name:")};
        QTest::newRow("document") << Level::Document << QStringLiteral("frmAddDocument")
                                  << QStringLiteral("- Document Data Entry")
                                  << QStringList{QStringLiteral("Folder Owner"), QStringLiteral("File Cabinet Name:"),
                                                 QStringLiteral("Hanging Folder Name:"),
                                                 QStringLiteral("File Folder Name:"), QStringLiteral("Document Name:")};
    }
    void windowsAreBuiltAsTheFormsSay()
    {
        QFETCH(Level, level);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QStringList, labels);
        // The parent path A/B/H/F is deeper than any row needs. The add request takes only the
        // levels above the row's own, so the parent fields are expected to read A, B, H and F up
        // to the row's depth.
        auto window = addWindow(level, QStringLiteral("A/B/H/F"));
        QCOMPARE(window->objectName(), name);
        QCOMPARE(window->windowTitle(), appTitle() + caption);
        QVERIFY(window->isModal());
        // nameLevels(level) lists the levels from owner down to `level`; its last item is the
        // window's own field. For the file folder row it is owner, cabinet, hanging folder, file
        // folder, so i = 3 is the own field, which must be empty and enabled.
        const QList<Level> levels = EntryRules::nameLevels(level);
        for (qsizetype i = 0; i < levels.size(); ++i) {
            QLineEdit* field = window->nameField(levels[i]);
            QVERIFY(field);
            QCOMPARE(field->maxLength(), 40);
            // Labels are found by the level's name with an lbl prefix, the same naming the name
            // fields use with an m prefix (mFile_Cabinet in the validation rows).
            const QString labelName = QStringLiteral("lbl") + levelName(levels[i]);
            QCOMPARE(window->findChild<QLabel*>(labelName)->text(), labels[i]);
            const bool isOwn = i == levels.size() - 1;
            QCOMPARE(field->isEnabled(), isOwn);
            // Parent fields show the parent's names in order. value(i) returns an empty string
            // past the list's end, though the own field is compared with an empty string anyway.
            QCOMPARE(field->text(), isOwn ? QString() : strings({"A", "B", "H", "F"}).value(i));
        }
        // QTRY because the window may set focus on its own field through a queued event after it
        // is shown.
        QTRY_COMPARE(window->focusWidget(), window->nameField(level));
        auto* save = child<QPushButton>(window.get(), "cmdSave");
        QVERIFY(save->isDefault());
        QCOMPARE(save->text(), QStringLiteral("Sa&ve"));
        QCOMPARE(child<QPushButton>(window.get(), "cmdCancel")->text(), QStringLiteral("Can&cel"));
        QCOMPARE(child<QPushButton>(window.get(), "cmdHelp")->text(), QStringLiteral("&Help"));
        QCOMPARE(child<QMenu>(window.get(), "mnuEdit")->title(), QStringLiteral("&Edit"));
        QCOMPARE(child<QAction>(window.get(), "mnuCopy")->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
        // Tab from the own field runs through the buttons back to it: Save, Cancel, Help (document: Save, Help,
        // Cancel, after its own fields).
        QStringList order;
        // Walks the focus chain from the own field until it comes back to it. It keeps only
        // enabled widgets of this window that take tab focus, so disabled parent fields and
        // widgets of other windows drop out. The do-while adds the own field last, which is why it
        // ends each expected list.
        QWidget* at = window->nameField(level);
        do {
            at = at->nextInFocusChain();
            if (at->isEnabled() && at->focusPolicy() & Qt::TabFocus && at->window() == window.get()) {
                order << at->objectName();
            }
        } while (at != window->nameField(level));
        // The document window puts its date, active box, comments, link and Browse before the
        // buttons, with Help before Cancel. The other windows go Save, Cancel, Help, then back to
        // the own field.
        const QStringList expected = level == Level::Document
                                         ? strings({"mDocumentDate", "mChkActive", "mComments", "mDocumentLink",
                                                    "cmdBrowse", "cmdSave", "cmdHelp", "cmdCancel", "mDocument"})
                                         : strings({"cmdSave", "cmdCancel", "cmdHelp"})
                                               << window->nameField(level)->objectName();
        QCOMPARE(order, expected);
    }

    // The entry's code, read-only, with a button that copies it; a new entry's is not known before it is saved.
    void theCodeIsShownAndCopied_data()
    {
        // An empty path stands for the fixture's stored document; the other rows are looked up by
        // path.
        QTest::addColumn<QString>("path");
        QTest::newRow("cabinet") << QStringLiteral("A/B");
        QTest::newRow("file folder") << QStringLiteral("A/B/H/F");
        QTest::newRow("document") << QString();
    }
    void theCodeIsShownAndCopied()
    {
        QFETCH(QString, path);
        {
            // Gives every record a code in one committed transaction. The connection is scoped, so
            // it is closed before the window reads the code.
            auto db = folder().openDirect();
            QVERIFY(db && db->begin() && entry_codes::assignMissingCodes(*db) && db->commit());
        }
        const RecordData entry = path.isEmpty() ? storedDocument() : entryAt(path);
        qint64 code = 0;
        EngineError error;
        // The code must be read back as positive before the window is opened, so a failure here
        // points to the code store and not to the window.
        QVERIFY(entry_codes::readEntryCode(entry, &code, &error));
        QVERIFY(code > 0);
        auto window = renameWindow(entry);
        auto* shown = child<QLineEdit>(window.get(), "mEntryCode");
        QVERIFY(shown->isReadOnly());
        // The window shows the code through entry_code::format, the same formatter the test uses,
        // and copying puts that exact text on the clipboard. Clearing the clipboard first makes
        // sure the copy really wrote it.
        QCOMPARE(shown->text(), entry_code::format(code));
        QApplication::clipboard()->clear();
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdCopyCode"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), entry_code::format(code));

        // The add window gets the entry's own parent. section(..., 0, -2) drops the last segment,
        // so A/B gives A and A/B/H/F gives A/B/H; the document row uses A/B/H/F itself.
        auto adding =
            addWindow(entry.Level, path.isEmpty() ? QStringLiteral("A/B/H/F") : path.section(QLatin1Char('/'), 0, -2));
        // A new entry has no code yet, so the field reads (new) and the copy button is disabled.
        QCOMPARE(child<QLineEdit>(adding.get(), "mEntryCode")->text(), QStringLiteral("(new)"));
        QVERIFY(!child<QPushButton>(adding.get(), "cmdCopyCode")->isEnabled());
    }

    void documentWindowOpensWithTodayAndTheBoxChecked()
    {
        auto window = addWindow(Level::Document, QStringLiteral("A/B/H/F"));
        auto* date = child<QLineEdit>(window.get(), "mDocumentDate");
        // The date field opens on today in MM/dd/yyyy, the same format the hint label names.
        QCOMPARE(date->text(), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
        date->clear();
        // The date field has an input mask: cleared, its display text is the mask's prompt
        // characters, not an empty string.
        QCOMPARE(date->displayText(), QStringLiteral("__/__/____"));
        QVERIFY(child<QCheckBox>(window.get(), "mChkActive")->isChecked());
        QCOMPARE(child<QCheckBox>(window.get(), "mChkActive")->text(), QStringLiteral("Yes"));
        QCOMPARE(child<QLabel>(window.get(), "lblDateHint")->text(), QStringLiteral("MM/DD/YYYY"));
        QVERIFY(child<QLineEdit>(window.get(), "mDocumentLink")->isReadOnly());
        QVERIFY(!child<QPushButton>(window.get(), "cmdRemoveLink")->isEnabled());
    }

    // Each level is tried under each of three More Data setups. A True setting with a Yes answer
    // keeps the window open. An empty setting still asks, and a No answer closes the window. A
    // setting of fALSE in mixed case asks nothing. The key column is the node key the window
    // reports: the level's label and the names from owner down, run together. A document reports
    // none.
    void addingAtEachLevel_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("answer"); // 0 none, 1 Yes, 2 No
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        for (const auto& [answer, setting, tag] :
             {std::tuple{1, QStringLiteral("True"), "yes"}, std::tuple{2, QString(), "no"},
              std::tuple{0, QStringLiteral("fALSE"), "setting fALSE"}}) {
            // The owner's typed name has spaces around it and an apostrophe. The stored column
            // shows the form it is stored in, trimmed and encoded.
            QTest::addRow("owner, %s", tag)
                << Level::FolderOwner << QString() << QStringLiteral("  O'Neil ") << setting << answer
                << QStringLiteral("Och39Neil") << QStringLiteral("Folder Owner: Och39Neil");
            QTest::addRow("cabinet, %s", tag)
                << Level::FileCabinet << QStringLiteral("A") << QStringLiteral("New") << setting << answer
                << QStringLiteral("A/New") << QStringLiteral("File Cabinet: ANew");
            QTest::addRow("hanging folder, %s", tag)
                << Level::HangingFolder << QStringLiteral("A/B") << QStringLiteral("#2") << setting << answer
                << QStringLiteral("A/B/ch352") << QStringLiteral("Hanging Folder: ABch352");
            QTest::addRow("file folder, %s", tag)
                << Level::FileFolder << QStringLiteral("A/B/H") << QStringLiteral("G") << setting << answer
                << QStringLiteral("A/B/H/G") << QStringLiteral("File Folder: ABHG");
            QTest::addRow("document, %s", tag) << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral("d2")
                                               << setting << answer << QStringLiteral("A/B/H/F/d2") << QString();
        }
    }
    void addingAtEachLevel()
    {
        QFETCH(Level, level);
        QFETCH(QString, parent);
        QFETCH(QString, typed);
        QFETCH(QString, setting);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(QString, key);
        // writeSetting returns 0 on success. The setting has to be written before the window opens
        // and saves.
        QCOMPARE(writeSetting(setting::AddMoreData, setting), 0);
        if (answer != 0) {
            // Queued answers are handed to the next message box. With no More Data question
            // expected, nothing is queued, and a question asked anyway would find no answer.
            messages().pushAnswer(answer == 1 ? MessageAnswer::Yes : MessageAnswer::No);
        }
        // Snapshot of the table. changes() lists added rows as ">path" and renamed ones as
        // "old>new", so one new row reads >A/New and so on.
        const auto before = table(folder());
        auto window = addWindow(level, parent);
        QTest::keyClicks(own(*window, level), typed);
        if (level == Level::Document) {
            auto* date = child<QLineEdit>(window.get(), "mDocumentDate");
            // 07/04/2001 is month first and is stored as 2001-07-04. Unchecking the box stores NO.
            // The comments have spaces around them and a # that storing encodes.
            date->setText(QStringLiteral("07/04/2001"));
            child<QCheckBox>(window.get(), "mChkActive")->setChecked(false);
            child<QPlainTextEdit>(window.get(), "mComments")->setPlainText(QStringLiteral("  two\nlines #1 "));
        }
        clickSave(*window);

        // Exactly one row is added, at the parent path plus the stored form of the trimmed name.
        QCOMPARE(changes(before, table(folder())), QStringList{QLatin1Char('>') + stored});
        // After the save the field holds the trimmed name, so spaces typed around it are gone from
        // both the row and the window.
        QCOMPARE(own(*window, level)->text(), typed.trimmed());
        QVERIFY(window->entryResult().saved);
        QCOMPARE(window->entryResult().newNodeKey, key);
        if (answer == 0) {
            QCOMPARE(messages().count(), 0);
        } else {
            QCOMPARE(messages().count(), 1);
            QCOMPARE(messages().last().title, QStringLiteral("More Data?"));
            // The question's wording depends on the level; EntryRules supplies it, so the test
            // only checks that the window asks that one.
            QCOMPARE(messages().last().text, EntryRules::moreDataQuestion(level));
            QCOMPARE(messages().last().buttons, MessageButtons::YesNo);
        }
        // Only a Yes keeps the window open for another entry; No, or no question at all, closes
        // it.
        QCOMPARE(window->isVisible(), answer == 1);
        if (level == Level::Document) {
            QCOMPARE(folder().rows(QStringLiteral("SELECT Document_Date, Active_Document, Comments FROM Records"
                                                  " WHERE Document = 'd2'")),
                     QStringList{QStringLiteral("2001-07-04|NO|two\nlines ch351")});
            // The comments box shows the trimmed text as typed, while the row holds its stored
            // form.
            QCOMPARE(child<QPlainTextEdit>(window.get(), "mComments")->toPlainText(), QStringLiteral("two\nlines #1"));
        }
        if (answer == 1) {
            // Ready for the next one under the same parent: the name selected, the document's date and box reset.
            QCOMPARE(own(*window, level)->selectedText(), typed.trimmed());
            QTRY_COMPARE(window->focusWidget(), own(*window, level));
            if (level == Level::Document) {
                QCOMPARE(child<QLineEdit>(window.get(), "mDocumentDate")->text(),
                         QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
                QVERIFY(child<QCheckBox>(window.get(), "mChkActive")->isChecked());
            }
            // The second entry under the same parent gets the same name plus x, so it is no
            // duplicate. Its No answer closes the window, leaving two rows added in all.
            own(*window, level)->setText(typed + QStringLiteral("x"));
            messages().pushAnswer(MessageAnswer::No);
            clickSave(*window);
            QCOMPARE(table(folder()).size(), before.size() + 2);
            QVERIFY(!window->isVisible());
        }
    }

    // Each row leaves one field invalid. It names the refusal text and the field that must get
    // focus back with its text selected. The date rows keep a valid name, d, so that only the date
    // is at fault.
    void validationRefusesAndWritesNothing_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        // Shared by the blank and empty name rows, since trimming leaves nothing to store in both.
        const QString empty = QStringLiteral("Incorrect Entry!.  Please enter a value.");
        const QString tooLong = EntryRules::nameMessage(EntryRules::NameProblem::TooLong);
        const QString badDate = QStringLiteral("Invalid entry. Please enter a valid date.");
        const QString ok = QStringLiteral("01/02/2003");
        QTest::newRow("owner blank") << Level::FolderOwner << QString() << QStringLiteral("   ") << ok << empty
                                     << QStringLiteral("mFolder_Owner");
        // 35 b's and two apostrophes are 37 characters, within the field's 40. The stored form
        // lengthens each apostrophe, so the name is refused as too long only after encoding.
        QTest::newRow("cabinet too long after encoding")
            << Level::FileCabinet << QStringLiteral("A") << QString(35, QLatin1Char('b')) + QStringLiteral("''") << ok
            << tooLong << QStringLiteral("mFile_Cabinet");
        QTest::newRow("file folder empty") << Level::FileFolder << QStringLiteral("A/B/H") << QString() << ok << empty
                                           << QStringLiteral("mFile_Folder");
        QTest::newRow("document blank") << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral(" ") << ok
                                        << empty << QStringLiteral("mDocument");
        QTest::newRow("month 13") << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral("d")
                                  << QStringLiteral("13/01/2020") << badDate << QStringLiteral("mDocumentDate");
        QTest::newRow("day 45") << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral("d")
                                << QStringLiteral("01/45/2020") << badDate << QStringLiteral("mDocumentDate");
        // Typing nothing after clear() leaves only the mask's prompts. Typing 1 fills one place.
        // Both are refused as invalid dates, like the out-of-range month and day.
        QTest::newRow("prompts only") << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral("d")
                                      << QString() << badDate << QStringLiteral("mDocumentDate");
        QTest::newRow("partly typed") << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral("d")
                                      << QStringLiteral("1") << badDate << QStringLiteral("mDocumentDate");
    }
    void validationRefusesAndWritesNothing()
    {
        QFETCH(Level, level);
        QFETCH(QString, parent);
        QFETCH(QString, typed);
        QFETCH(QString, date);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        const QStringList before = everything(folder());
        auto window = addWindow(level, parent);
        // setText, unlike keyClicks, puts the value past the field's own input checks, so the
        // save's validation is what must refuse it.
        own(*window, level)->setText(typed);
        if (level == Level::Document) {
            auto* field = child<QLineEdit>(window.get(), "mDocumentDate");
            // The date field opens on today, so it is cleared before the row's date is typed into
            // its mask.
            field->clear();
            QTest::keyClicks(field, date);
        }
        clickSave(*window);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Error!"));
        QCOMPARE(messages().last().text, message);
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
        QVERIFY(window->isVisible());
        QCOMPARE(window->focusWidget()->objectName(), focused);
        // child takes a C string object name, hence the Latin-1 conversion of the focused name.
        auto* field = child<QLineEdit>(window.get(), focused.toLatin1().constData());
        // The refused field's whole display text is selected. For the date field that includes the
        // mask's prompts, so it can be retyped at once.
        QCOMPARE(field->selectedText(), field->displayText());
        // Even when refused, the own field is left holding the trimmed name.
        QCOMPARE(own(*window, level)->text(), typed.trimmed());
        window->close();
        // Closing a window whose save was refused reports nothing saved, and the folder matches
        // the first snapshot.
        QVERIFY(!window->entryResult().saved);
        QCOMPARE(everything(folder()), before);
    }

    // Comments typed are at most 4,000 characters; longer ones stored by other means stay while unchanged.
    void commentsHaveALimit_data()
    {
        QTest::addColumn<bool>("modify"); // of a document whose comments are 5,000 characters long
        QTest::addColumn<int>("typed");   // characters typed into the box; -1 leaves it as shown
        QTest::addColumn<bool>("refused");
        QTest::newRow("new, at the limit") << false << 4000 << false;
        QTest::newRow("new, one more") << false << 4001 << true;
        QTest::newRow("modified, long comments left as stored") << true << -1 << false;
        QTest::newRow("modified, long comments changed") << true << 4500 << true;
    }
    void commentsHaveALimit()
    {
        QFETCH(bool, modify);
        QFETCH(int, typed);
        QFETCH(bool, refused);
        // 5,000 characters, longer than the window lets anyone save, written straight into the row
        // for the modify rows.
        const QString stored(5000, QLatin1Char('s'));
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Comments = ? WHERE Document = 'd1'"), {stored}));
        // With More Data off, an accepted save asks nothing, so an accepted row expects no
        // messages at all.
        QCOMPARE(writeSetting(setting::AddMoreData, QStringLiteral("False")), 0);
        RecordData current = storedDocument();
        // The record handed to the window is given the comments the row now holds, so a modify
        // window opens on all 5,000 of them.
        current.Comments = stored;
        auto window = modify ? renameWindow(current) : addWindow(Level::Document, QStringLiteral("A/B/H/F"));
        if (!modify) {
            // A new document needs a name that is not d1, or the save would be refused as a
            // duplicate.
            own(*window, Level::Document)->setText(QStringLiteral("d2"));
        } else {
            // Something else changes, so that the edit is one.
            child<QCheckBox>(window.get(), "mChkActive")->setChecked(false);
        }
        auto* comments = child<QPlainTextEdit>(window.get(), "mComments");
        if (typed >= 0) {
            comments->setPlainText(QString(typed, QLatin1Char('c')));
        }
        // The snapshot is taken after the comments were written into the row, so a refused save
        // must leave even those long comments in place.
        const QStringList before = everything(folder());
        clickSave(*window);
        if (!refused) {
            QCOMPARE(messages().count(), 0);
            QVERIFY(window->entryResult().saved);
            return;
        }
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Error!"));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
        QCOMPARE(messages().last().text, QStringLiteral("You have exceeded the allowable length for the comments which "
                                                        "must be less or equal to: 4000 characters."));
        QVERIFY(window->isVisible());
        QCOMPARE(window->focusWidget(), comments);
        // All the typed comments are selected on refusal: 4,001 or 4,500 characters, matching
        // `typed`.
        QCOMPARE(comments->textCursor().selectedText().size(), typed);
        QCOMPARE(everything(folder()), before);
    }

    void parentFieldsAreCheckedToo()
    {
        // A parent path that cannot be stored is refused at its own field, though that field is disabled.
        RecordData parent = entryAt(QStringLiteral("A/B"));
        // Twelve # characters fit the field as typed but not as stored. The save must refuse them
        // at the cabinet level although the user cannot edit that field.
        parent.File_Cabinet = QString(12, QLatin1Char('#'));
        // Built on the stack, not through addWindow, because the parent record is altered and
        // entryAt would read back the stored one.
        EntryWindow window(EntryRequest::add(parent, Level::HangingFolder));
        window.show();
        window.nameField(Level::HangingFolder)->setText(QStringLiteral("H2"));
        const QStringList before = everything(folder());
        clickSave(window);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().text, EntryRules::nameMessage(EntryRules::NameProblem::TooLong));
        // A refused parent leaves no node key, unlike a duplicate name at the window's own level.
        QVERIFY(window.entryResult().newNodeKey.isEmpty());
        QCOMPARE(everything(folder()), before);
    }

    void duplicatesAreRefused_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("key");
        // " a " trims to a, which matches the fixture's owner A regardless of case. An owner's
        // refusal reports no key.
        QTest::newRow("owner") << Level::FolderOwner << QString() << QStringLiteral(" a ") << false << QString();
        QTest::newRow("cabinet under its owner") << Level::FileCabinet << QStringLiteral("A") << QStringLiteral("B")
                                                 << false << QStringLiteral("File Cabinet: AB");
        // Names are compared among the children of one parent: C is taken elsewhere but not under
        // D, so it is added.
        QTest::newRow("cabinet of another owner's name")
            << Level::FileCabinet << QStringLiteral("D") << QStringLiteral("C") << true
            << QStringLiteral("File Cabinet: DC");
        // f matches the existing F in a different case and is refused. The key still carries the
        // tried name as typed.
        QTest::newRow("file folder") << Level::FileFolder << QStringLiteral("A/B/H") << QStringLiteral("f") << false
                                     << QStringLiteral("File Folder: ABHf");
        QTest::newRow("document") << Level::Document << QStringLiteral("A/B/H/F") << QStringLiteral("D1") << false
                                  << QString();
    }
    void duplicatesAreRefused()
    {
        QFETCH(Level, level);
        QFETCH(QString, parent);
        QFETCH(QString, typed);
        QFETCH(bool, added);
        QFETCH(QString, key);
        // More Data is off, so the one accepted row closes the window without asking.
        QCOMPARE(writeSetting(setting::AddMoreData, QStringLiteral("False")), 0);
        const QStringList before = everything(folder());
        auto window = addWindow(level, parent);
        own(*window, level)->setText(typed);
        if (level == Level::Document) {
            // The date and box are set away from a new document's defaults, so the refusal can be
            // seen to put them back.
            child<QLineEdit>(window.get(), "mDocumentDate")->setText(QStringLiteral("05/06/2007"));
            child<QCheckBox>(window.get(), "mChkActive")->setChecked(false);
            child<QPlainTextEdit>(window.get(), "mComments")->setPlainText(QStringLiteral("kept"));
        }
        clickSave(*window);
        // The lower windows give the key of what they tried, for the opener to fall back from.
        QCOMPARE(window->entryResult().newNodeKey, key);
        if (added) {
            QCOMPARE(everything(folder()).size(), before.size() + 1);
            QVERIFY(!window->isVisible());
            return;
        }
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Entry Error!"));
        QCOMPARE(messages().last().text,
                 QStringLiteral("Cannot add ") + typed.trimmed() +
                     QStringLiteral(". The name already exists. Please specify a different name."));
        QCOMPARE(everything(folder()), before);
        QVERIFY(window->isVisible());
        // The refused name is left selected for retyping.
        QCOMPARE(own(*window, level)->selectedText(), typed.trimmed());
        QVERIFY(!window->entryResult().saved);
        if (level == Level::Document) {
            // The name and comments stay; the date and box go back to a new document's.
            QCOMPARE(child<QLineEdit>(window.get(), "mDocumentDate")->text(),
                     QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
            QVERIFY(child<QCheckBox>(window.get(), "mChkActive")->isChecked());
            QCOMPARE(child<QPlainTextEdit>(window.get(), "mComments")->toPlainText(), QStringLiteral("kept"));
        }
    }

    void renamingFromTheWindow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("changed");
        // Renaming the cabinet renames the rows of everything under it: the document, the file
        // folder and both hanging folders H and K, then the cabinet itself.
        QTest::newRow("cabinet") << QStringLiteral("A/B") << QStringLiteral("E")
                                 << strings({"A/B/H/F/d1>A/E/H/F/d1", "A/B/H/F>A/E/H/F", "A/B/H>A/E/H", "A/B/K>A/E/K",
                                             "A/B>A/E"});
        // Spaces around the typed name are trimmed before the rename, so the paths read H2.
        QTest::newRow("hanging folder") << QStringLiteral("A/B/H") << QStringLiteral(" H2 ")
                                        << strings({"A/B/H/F/d1>A/B/H2/F/d1", "A/B/H/F>A/B/H2/F", "A/B/H>A/B/H2"});
        // Rows with no changes expect a refusal: F is typed at A/B/H/F, and k is typed at A/B/H
        // while K sits beside it under A/B.
        QTest::newRow("file folder to a sibling's name")
            << QStringLiteral("A/B/H/F") << QStringLiteral("F") << QStringList{};
        QTest::newRow("hanging folder to a sibling's name")
            << QStringLiteral("A/B/H") << QStringLiteral("k") << QStringList{};
    }
    void renamingFromTheWindow()
    {
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QStringList, changed);
        const RecordData current = entryAt(path);
        const auto before = table(folder());
        auto window = renameWindow(current);
        QLineEdit* field = own(*window, current.Level);
        // A rename window opens on the entry's current name, and its parent fields cannot be
        // edited.
        QCOMPARE(field->text(), GetEntryName(current));
        QVERIFY(!window->nameField(Level::FolderOwner)->isEnabled());
        field->setText(typed);
        clickSave(*window);
        QCOMPARE(changes(before, table(folder())), changed);
        // saved and visibility follow from whether any row changed: a rename that goes through
        // closes the window, and a refused one keeps it open.
        QCOMPARE(window->entryResult().saved, !changed.isEmpty());
        QCOMPARE(window->isVisible(), changed.isEmpty());
        if (changed.isEmpty()) {
            QCOMPARE(messages().count(), 1);
            QCOMPARE(messages().last().title, QStringLiteral("User Entry Error!"));
            QVERIFY(messages().last().text.startsWith(QStringLiteral("Cannot rename ") + GetEntryName(current) +
                                                      QStringLiteral(". The new name you specified, ")));
            // The field still holds the text as typed, spaces included, and all of it is selected.
            QCOMPARE(field->selectedText(), typed);
        } else {
            // No "More Data?" after a rename; the result carries the new names.
            QCOMPARE(messages().count(), 0);
            QCOMPARE(GetEntryName(window->entryResult().entry), typed.trimmed());
            QCOMPARE(window->entryResult().entry.Level, current.Level);
            // The new key is derived from the renamed record the same way nodeKeyFor does, so the
            // opener can find the entry again.
            QCOMPARE(window->entryResult().newNodeKey, nodeKeyFor(window->entryResult().entry));
        }
    }

    void modifyingADocument_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QDate>("saved");
        // Each row changes one thing of the stored document d1 (01/02/2020, active, c1) and gives
        // the row it must then read as, or an empty row when the save must be refused.
        QTest::newRow("comments") << QStringLiteral("d1") << QStringLiteral("01/02/2020") << true
                                  << QStringLiteral("c2") << QStringLiteral("d1|2020-01-02|YES|c2")
                                  << QDate(2020, 1, 2);
        QTest::newRow("date") << QStringLiteral("d1") << QStringLiteral("12/31/2021") << true << QStringLiteral("c1")
                              << QStringLiteral("d1|2021-12-31|YES|c1") << QDate(2021, 12, 31);
        QTest::newRow("active flag") << QStringLiteral("d1") << QStringLiteral("01/02/2020") << false
                                     << QStringLiteral("c1") << QStringLiteral("d1|2020-01-02|NO|c1")
                                     << QDate(2020, 1, 2);
        QTest::newRow("name") << QStringLiteral("d9") << QStringLiteral("01/02/2020") << true << QStringLiteral("c1")
                              << QStringLiteral("d9|2020-01-02|YES|c1") << QDate(2020, 1, 2);
        // Comments of "  c1 " trim to the stored c1, so nothing differs and the save is refused as
        // a duplicate of itself.
        QTest::newRow("nothing changed") << QStringLiteral("d1") << QStringLiteral("01/02/2020") << true
                                         << QStringLiteral("  c1 ") << QString() << QDate();
        // Its own name in another letter case is no duplicate: the name is changed.
        QTest::newRow("only the letter case")
            << QStringLiteral("D1") << QStringLiteral("01/02/2020") << true << QStringLiteral("c1")
            << QStringLiteral("D1|2020-01-02|YES|c1") << QDate(2020, 1, 2);
    }
    void modifyingADocument()
    {
        QFETCH(QString, name);
        QFETCH(QString, date);
        QFETCH(bool, active);
        QFETCH(QString, comments);
        QFETCH(QString, row);
        QFETCH(QDate, saved);
        const QStringList before = everything(folder());
        auto window = renameWindow(storedDocument());
        // The modify window opens on the stored values, the date written month first.
        QCOMPARE(own(*window, Level::Document)->text(), QStringLiteral("d1"));
        QCOMPARE(child<QLineEdit>(window.get(), "mDocumentDate")->text(), QStringLiteral("01/02/2020"));
        QVERIFY(child<QCheckBox>(window.get(), "mChkActive")->isChecked());
        QCOMPARE(child<QPlainTextEdit>(window.get(), "mComments")->toPlainText(), QStringLiteral("c1"));
        own(*window, Level::Document)->setText(name);
        child<QLineEdit>(window.get(), "mDocumentDate")->setText(date);
        child<QCheckBox>(window.get(), "mChkActive")->setChecked(active);
        child<QPlainTextEdit>(window.get(), "mComments")->setPlainText(comments);
        clickSave(*window);
        // Reads every document row. The comparison with a one-item list also checks that modifying
        // adds no second document.
        const QStringList rows = folder().rows(QStringLiteral(
            "SELECT Document, Document_Date, Active_Document, Comments FROM Records WHERE Document IS NOT NULL"));
        if (row.isEmpty()) {
            QCOMPARE(everything(folder()), before);
            QCOMPARE(messages().count(), 1);
            // The refusal names the old name and then the name as typed.
            QCOMPARE(messages().last().text,
                     QStringLiteral("Cannot rename/edit d1. The exact information you specified for ") + name +
                         QStringLiteral(" already exists. Please edit the information or press Cancel to exit."));
            QVERIFY(window->isVisible());
            QCOMPARE(own(*window, Level::Document)->selectedText(), name);
            QVERIFY(!window->entryResult().saved);
            return;
        }
        QCOMPARE(rows, QStringList{row});
        QCOMPARE(messages().count(), 0);
        QVERIFY(!window->isVisible());
        const RecordData result = window->entryResult().entry;
        QCOMPARE(result.Document, name);
        QCOMPARE(result.Comments, comments);
        // The result carries the active flag as the stored YES or NO and the date as a QDate.
        QCOMPARE(result.Active_Document, active ? QStringLiteral("YES") : QStringLiteral("NO"));
        QCOMPARE(result.Document_Date, saved);
    }

    void commentsWithAnEarlierVersionsLineBreaksStayAsStored()
    {
        // Comments written by an earlier version break lines with CR LF; the field shows them with LF alone.
        const QString stored = QStringLiteral("first line\r\nsecond line");
        // Written directly, because the window never writes CR LF itself.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Comments = ? WHERE Document = 'd1'"), {stored}));
        RecordData current = storedDocument();
        // The record is given the stored comments, so the window compares against them.
        current.Comments = stored;
        const QStringList before = everything(folder());
        auto window = renameWindow(current);
        // Showing CR LF as LF must not count as an edit: saving without touching anything gets the
        // nothing-changed refusal.
        clickSave(*window);
        QCOMPARE(messages().count(), 1); // nothing changed
        QCOMPARE(everything(folder()), before);

        // A real edit is stored as typed.
        messages().clear();
        child<QPlainTextEdit>(window.get(), "mComments")->setPlainText(QStringLiteral("first line\nthird line"));
        clickSave(*window);
        QCOMPARE(messages().count(), 0);
        // Compares the bytes in hex, so a CR that crept in would show: the edited comments are
        // stored with LF only.
        QCOMPARE(folder().rows(QStringLiteral("SELECT hex(Comments) FROM Records WHERE Document = 'd1'")),
                 QStringList{QString::fromLatin1(QByteArray("first line\nthird line").toHex().toUpper())});
    }

    void attachingAndRemovingTheElectronicVersion()
    {
        // The file lives in a temporary folder that is removed when the test ends. It holds 9
        // bytes, which is the size the link columns must record.
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("scan 1.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        // Stands in for the file dialog. Each push answers the next dialog, and requests() records
        // how each dialog was asked for.
        ScriptedFileDialogs dialogs;
        QCOMPARE(writeSetting(setting::AddMoreData, QStringLiteral("False")), 0);

        // A new document with its electronic version: row and link in one save.
        auto window = addWindow(Level::Document, QStringLiteral("A/B/H/F"));
        own(*window, Level::Document)->setText(QStringLiteral("scan"));
        dialogs.pushFiles({path});
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdBrowse"), Qt::LeftButton);
        QCOMPARE(dialogs.requests().size(), 1);
        QVERIFY(dialogs.requests().first().fileMustExist);
        QCOMPARE(child<QLineEdit>(window.get(), "mDocumentLink")->text(), path);
        QVERIFY(child<QPushButton>(window.get(), "cmdRemoveLink")->isEnabled());
        clickSave(*window);
        QVERIFY(window->entryResult().saved);
        // In query order: a link exists, the path, 9 bytes, the temporary folder, a normal file,
        // not read-only, and a set time and type.
        const QString linked =
            QStringLiteral("1|") + path + QStringLiteral("|9|") + files.path() + QStringLiteral("|1|0|1|1");
        QCOMPARE(linkColumns(folder(), QStringLiteral("scan")), linked);

        // Editing it: the stored link is shown; removing it is a change and clears every link column.
        RecordData current = entryAt(QStringLiteral("A/B/H/F/scan"));
        // The date and box are given the values the document was saved with (today, active), so
        // the rename window starts equal to the row and an untouched save is no change.
        current.Document_Date = QDate::currentDate();
        current.Active_Document = QStringLiteral("YES");
        window = renameWindow(current);
        QCOMPARE(child<QLineEdit>(window.get(), "mDocumentLink")->text(), path);
        clickSave(*window);
        QCOMPARE(messages().count(), 1); // nothing changed
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdRemoveLink"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(window.get(), "mDocumentLink")->text().isEmpty());
        clickSave(*window);
        // The count is still 1, from the nothing-changed refusal above, so removing the link saved
        // without any new message.
        QCOMPARE(messages().count(), 1);
        QVERIFY(!window->isVisible());
        // Removing the link resets the flags to 0 and the path, size and folder to null.
        QCOMPARE(linkColumns(folder(), QStringLiteral("scan")), QStringLiteral("0|<null>|<null>|<null>|0|0|0|0"));
        QVERIFY(!window->entryResult().entry.Link.HadDocumentLink);

        // Attaching to an existing document is a change on its own; a cancelled dialog changes nothing.
        window = renameWindow(storedDocument());
        // A cancelled dialog leaves the link empty. The file chosen next is the only change, and
        // it is saved without a message: the count stays at 1.
        dialogs.pushCancel();
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdBrowse"), Qt::LeftButton);
        QVERIFY(child<QLineEdit>(window.get(), "mDocumentLink")->text().isEmpty());
        dialogs.pushFiles({path});
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdBrowse"), Qt::LeftButton);
        clickSave(*window);
        QCOMPARE(messages().count(), 1);
        QCOMPARE(linkColumns(folder(), QStringLiteral("d1")), linked);
    }

    // The link column keeps at most 255 characters of the path as stored, where an apostrophe takes four: the
    // refusal says so, with what the chosen path takes.
    void theElectronicVersionsPathIsMeasuredAsStored_data()
    {
        QTest::addColumn<int>("length"); // of the path as shown
        QTest::addColumn<bool>("quote"); // an apostrophe in its file name
        QTest::addColumn<int>("stored"); // its length as stored; 0 when it is taken
        QTest::newRow("255 plain characters") << 255 << false << 0;
        QTest::newRow("252 characters with an apostrophe") << 252 << true << 0;
        QTest::newRow("253 characters with an apostrophe") << 253 << true << 256;
        QTest::newRow("256 plain characters") << 256 << false << 256;
    }
    void theElectronicVersionsPathIsMeasuredAsStored()
    {
        QFETCH(int, length);
        QFETCH(bool, quote);
        QFETCH(int, stored);
        QTemporaryDir files;
        // A 100-character folder name makes the paths long enough to reach the limit while the
        // temporary folder stays short.
        const QString folder = files.filePath(QString(100, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(folder));
        const QString start = folder + QStringLiteral("/") + (quote ? QStringLiteral("it's ") : QString());
        // Pads with x between the start and .pdf to reach exactly `length` characters. This needs
        // start.size() + 4 to be at most `length`, which the 100-character folder leaves room for.
        const QString path = start + QString(length - start.size() - 4, QLatin1Char('x')) + QStringLiteral(".pdf");
        QCOMPARE(path.size(), length);
        QFile file(path);
        // The file must exist, since the dialog is asked for an existing file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ScriptedFileDialogs dialogs;
        auto window = addWindow(Level::Document, QStringLiteral("A/B/H/F"));
        dialogs.pushFiles({path});
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdBrowse"), Qt::LeftButton);
        // A link is recorded, not opened: the dialog has no "Open as read-only" box.
        QVERIFY(!dialogs.requests().first().readOnlyBox);
        if (stored == 0) {
            QCOMPARE(messages().count(), 0);
            QCOMPARE(child<QLineEdit>(window.get(), "mDocumentLink")->text(), path);
            return;
        }
        QCOMPARE(messages().count(), 1);
        QCOMPARE(messages().last().title, QStringLiteral("User Error!"));
        QCOMPARE(messages().last().icon, MessageIcon::Critical);
        QCOMPARE(messages().last().text,
                 QStringLiteral("The path of the file is too long to be recorded: stored, it takes ") +
                     QString::number(stored) +
                     QStringLiteral(" characters, and at most 255 are allowed.\r\n This may be due to the internal "
                                    "conversion of special characters.\r\nPlease choose a file with a shorter path."));
        // A refused path is not put into the link field.
        QVERIFY(child<QLineEdit>(window.get(), "mDocumentLink")->text().isEmpty());
    }

    // The dialog itself: no read-only box, and its detail columns as wide as what they show.
    void theElectronicVersionDialogShowsItsColumnsWhole()
    {
        QTemporaryDir files;
        // A 70-character name makes the name column the widest case to fit. There are two files,
        // so the poll waits for both rows.
        for (const QString& name :
             QStringList{QString(70, QLatin1Char('n')) + QStringLiteral(".pdf"), QStringLiteral("a.txt")}) {
            QFile file(files.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some text");
        }
        // The document's link is in that folder, so that the dialog opens on the two files.
        QVERIFY(folder().exec(QStringLiteral("UPDATE Records SET Document_Link_HadDocumentLink = 1, Document_Link = ?,"
                                             " Document_Link_Directory = ? WHERE Document = 'd1'"),
                              {files.filePath(QStringLiteral("a.txt")), files.path()}));
        // The dialog opens on the folder of the document's link, which is why the row's link was
        // pointed into the temporary folder.
        auto window = renameWindow(storedDocument());
        bool readOnlyBox = true;
        QStringList cut;
        int tries = 0;
        // Browse runs the dialog modally inside the click, so its checks run from this timer
        // within the dialog's event loop. The locals it writes to outlive that loop.
        auto* poll = new QTimer(this);
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
            // Waits until the dialog is up and its view lists both files, since the columns are
            // sized only after the rows arrive.
            if (!view || view->model()->rowCount(view->rootIndex()) < 2) {
                return;
            }
            cut.clear();
            // What the column's cells need; QTreeView hides it where QAbstractItemView shows it.
            const QAbstractItemView* cells = view;
            for (int column = 0; column < view->header()->count(); ++column) {
                if (view->header()->sectionSize(column) < cells->sizeHintForColumn(column)) {
                    cut << view->model()->headerData(column, Qt::Horizontal).toString();
                }
            }
            // Columns may be widened after the rows appear, so narrow ones are checked again, up
            // to 50 times, 20 ms apart. The cut list from the last try is what the test reports.
            if (!cut.isEmpty() && ++tries < 50) {
                return;
            }
            readOnlyBox = dialog->findChild<QCheckBox*>(QStringLiteral("chkReadOnly")) != nullptr;
            poll->stop();
            poll->deleteLater();
            // Rejecting the dialog ends its loop, so the click on Browse returns.
            dialog->reject();
        });
        poll->start();
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdBrowse"), Qt::LeftButton);
        QCOMPARE(cut, QStringList());
        QVERIFY(!readOnlyBox);
    }

    void aFailedSaveWritesNeitherRowNorLink()
    {
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("a.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ScriptedFileDialogs dialogs;
        // Makes every UPDATE statement fail. The insert of the row goes through, and the link
        // write, which comes after it, fails.
        failEvery(QStringLiteral("UPDATE"));
        const QStringList before = everything(folder());
        auto window = addWindow(Level::Document, QStringLiteral("A/B/H/F"));
        own(*window, Level::Document)->setText(QStringLiteral("new"));
        dialogs.pushFiles({path});
        QTest::mouseClick(child<QPushButton>(window.get(), "cmdBrowse"), Qt::LeftButton);
        clickSave(*window);
        // The link is written after the insert, in the same transaction: its failure takes the row back too.
        QCOMPARE(messages().count(), 1);
        // The one message carries the refusal text of the failing statement, and the snapshot
        // shows the insert was rolled back as well.
        QVERIFY(messages().last().text.contains(kRefusedByTest));
        QCOMPARE(everything(folder()), before);
        QVERIFY(window->isVisible());
        QVERIFY(!window->entryResult().saved);
    }

    void editMenuActsByTheKindOfControl()
    {
        auto window = addWindow(Level::Document, QStringLiteral("A/B/H/F"));
        // The edit menu acts on the focused widget, which needs the window really active, not just
        // marked active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QClipboard* clipboard = QApplication::clipboard();
        auto* date = child<QLineEdit>(window.get(), "mDocumentDate");
        auto* box = child<QCheckBox>(window.get(), "mChkActive");
        auto* name = own(*window, Level::Document);
        const QString today = date->text();
        // The date field and the check box both count as controls the menu does not edit: copy and
        // cut empty the clipboard instead of copying, and paste changes neither.
        for (QWidget* other : {static_cast<QWidget*>(date), static_cast<QWidget*>(box)}) {
            clipboard->setText(QStringLiteral("before"));
            other->setFocus();
            // Selects all the date text even while the box has focus, so the date field has
            // something that a copy or cut could take.
            date->selectAll();
            QTest::keyClick(other, Qt::Key_C, Qt::ControlModifier);
            QVERIFY(clipboard->text().isEmpty());
            child<QAction>(window.get(), "mnuCut")->trigger();
            QVERIFY(clipboard->text().isEmpty());
            clipboard->setText(QStringLiteral("12/12/2012"));
            child<QAction>(window.get(), "mnuPaste")->trigger();
            QCOMPARE(date->text(), today);
            QVERIFY(box->isChecked());
        }
        // A text field: its selection, an empty one too.
        name->setFocus();
        name->setText(QStringLiteral("hello world"));
        name->setSelection(0, 5);
        // Ctrl+X on the name field cuts its selection, hello, leaving " world".
        QTest::keyClick(name, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("hello"));
        QCOMPARE(name->text(), QStringLiteral(" world"));
        // Paste inserts at the cursor, moved here to the end, so hello is appended.
        name->setCursorPosition(name->text().size());
        child<QAction>(window.get(), "mnuPaste")->trigger();
        QCOMPARE(name->text(), QStringLiteral(" worldhello"));
        name->deselect();
        child<QAction>(window.get(), "mnuCopy")->trigger();
        // Copy with nothing selected puts an empty string on the clipboard, replacing hello.
        QCOMPARE(clipboard->text(), QString());
    }

    void enteringAFieldSelectsItsText()
    {
        auto window = addWindow(Level::FileCabinet, QStringLiteral("A"));
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* cabinet = own(*window, Level::FileCabinet);
        cabinet->setText(QStringLiteral("abc"));
        cabinet->deselect();
        // Focus moves away and then comes back by mouse. Gaining focus selects the whole field,
        // though the text was deselected.
        child<QPushButton>(window.get(), "cmdHelp")->setFocus();
        cabinet->setFocus(Qt::MouseFocusReason);
        QCOMPARE(cabinet->selectedText(), QStringLiteral("abc"));

        // The file folder window leaves its own field unselected, even when tabbed into.
        auto folderWindow = addWindow(Level::FileFolder, QStringLiteral("A/B/H"));
        QVERIFY(QTest::qWaitForWindowActive(folderWindow.get()));
        QLineEdit* fileFolder = own(*folderWindow, Level::FileFolder);
        fileFolder->setText(QStringLiteral("abc"));
        // Help is last in the tab order before the own field, so one Tab lands on the file folder
        // field.
        child<QPushButton>(folderWindow.get(), "cmdHelp")->setFocus();
        QTest::keyClick(folderWindow.get(), Qt::Key_Tab);
        QTRY_COMPARE(folderWindow->focusWidget(), fileFolder);
        // QTRY because a selection made after the focus event would only show up later.
        QTRY_VERIFY(!fileFolder->hasSelectedText());
    }

    void rightClickOnTheOwnFieldPopsTheEditMenu()
    {
        auto window = addWindow(Level::HangingFolder, QStringLiteral("A/B"));
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* menu = child<QMenu>(window.get(), "mnuEdit");
        QLineEdit* field = own(*window, Level::HangingFolder);
        // Popping the menu runs its own event loop. The zero timer closes it from inside that
        // loop, so the emit below returns.
        QTimer::singleShot(0, menu, [menu] { menu->close(); });
        bool shown = false;
        connect(menu, &QMenu::aboutToShow, this, [&shown] { shown = true; });
        // Emits the signal that a right click sends for a field with a custom context menu policy,
        // so the window's handler runs without a real click.
        Q_EMIT field->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(shown);
        QCOMPARE(field->contextMenuPolicy(), Qt::CustomContextMenu);
        // Only the own field has the custom policy; the disabled owner field keeps the default
        // one.
        QCOMPARE(window->nameField(Level::FolderOwner)->contextMenuPolicy(), Qt::DefaultContextMenu);
    }

    void helpOpensAtTheWindowsTopic_data()
    {
        QTest::addColumn<Level>("level");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("owner, button") << Level::FolderOwner << false;
        QTest::newRow("file folder, F1") << Level::FileFolder << true;
        QTest::newRow("document, button") << Level::Document << false;
    }
    void helpOpensAtTheWindowsTopic()
    {
        QFETCH(Level, level);
        QFETCH(bool, byKey);
        // Help points at dossaro.hlp in the fixture's program files folder. No message box means
        // the window found it.
        const QString help = QDir(TestProgramFolder::programFilesFolder()).filePath(QStringLiteral("dossaro.hlp"));
        auto window = addWindow(level, QStringLiteral("A/B/H/F"));
        window->setHelpFilePath(help);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (byKey) {
            // F1 is sent to the focused widget, which is the own field, so the key is handled by
            // the window and not by a button.
            QTest::keyClick(window->focusWidget(), Qt::Key_F1);
        } else {
            QTest::mouseClick(child<QPushButton>(window.get(), "cmdHelp"), Qt::LeftButton);
        }
        QCOMPARE(messages().count(), 0);
        QVERIFY(HelpViewer::current());
        QVERIFY(HelpViewer::current()->isVisible());
        // The viewer's page is named after the level's help topic number, so each level opens its
        // own page.
        const QString page = QStringLiteral("topic-%1.html").arg(EntryRules::helpTopic(level));
        QVERIFY(HelpViewer::current()->browser()->source().toString().endsWith(page));
    }

    void closingByAnyMeansSavesNothing_data()
    {
        // 0 clicks Cancel, 1 closes the window directly as the close box would, and 2 presses
        // Escape.
        QTest::addColumn<int>("means");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }
    void closingByAnyMeansSavesNothing()
    {
        QFETCH(int, means);
        const QStringList before = everything(folder());
        // open() blocks in the modal window's loop, so the typing and closing run from a zero
        // timer inside it. The window is found as the active modal widget.
        QTimer::singleShot(0, this, [means] {
            auto* window = qobject_cast<EntryWindow*>(QApplication::activeModalWidget());
            QVERIFY(window);
            window->nameField(Level::FileCabinet)->setText(QStringLiteral("new"));
            if (means == 0) {
                QTest::mouseClick(child<QPushButton>(window, "cmdCancel"), Qt::LeftButton);
            } else if (means == 1) {
                window->close();
            } else {
                QTest::keyClick(window, Qt::Key_Escape);
            }
        });
        // A cabinet is added under A with the name new typed, and every way of closing it must
        // leave the result empty and the folder unchanged.
        const EntryResult result =
            EntryForms::open(nullptr, EntryRequest::add(entryAt(QStringLiteral("A")), Level::FileCabinet));
        QVERIFY(!result.saved);
        QVERIFY(result.newNodeKey.isEmpty());
        QCOMPARE(everything(folder()), before);
        QCOMPARE(messages().count(), 0);
    }

    void openReturnsWhatWasSaved()
    {
        // More Data is on and answered Yes, so the window stays open after the first save and can
        // try a second.
        QCOMPARE(writeSetting(setting::AddMoreData, QStringLiteral("True")), 0);
        messages().pushAnswer(MessageAnswer::Yes);
        QTimer::singleShot(0, this, [] {
            auto* window = qobject_cast<EntryWindow*>(QApplication::activeModalWidget());
            QVERIFY(window);
            window->nameField(Level::FileFolder)->setText(QStringLiteral("G1"));
            clickSave(*window);
            // F already exists under A/B/H, so this save is refused.
            window->nameField(Level::FileFolder)->setText(QStringLiteral("F")); // refused
            clickSave(*window);
            window->close();
        });
        const EntryResult result =
            EntryForms::open(nullptr, EntryRequest::add(entryAt(QStringLiteral("A/B/H")), Level::FileFolder));
        QVERIFY(result.saved);
        // saved stays true from the G1 save, while newNodeKey holds the key of the last attempt,
        // the refused F. The count below shows G1 was written once.
        QCOMPARE(result.newNodeKey, QStringLiteral("File Folder: ABHF"));
        QCOMPARE(folder().count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE File_Folder = 'G1'")), 1);
    }

    void screenshots()
    {
        // The screenshot pass runs only when the environment variable names a folder to write
        // into.
        const QByteArray target = qgetenv("DOSSARO_ENTRY_SCREENSHOTS");
        if (target.isEmpty()) {
            QSKIP("Set DOSSARO_ENTRY_SCREENSHOTS to a folder to save a picture of each window.");
        }
        for (Level level : EntryRules::nameLevels(Level::Document)) {
            RecordData current = storedDocument();
            current.Level = level;
            // The owner level uses an add window. Each other level reuses the stored document with
            // its Level changed, so the rename window shows that level's fields filled from the
            // same record.
            auto window = level == Level::FolderOwner ? addWindow(level) : renameWindow(current);
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // The file name is the level's name with underscores removed, in lower case, after
            // entry-.
            const QString name = QString(levelName(level)).remove(QLatin1Char('_')).toLower();
            QVERIFY(window->grab().save(
                QDir(QFile::decodeName(target)).filePath(QStringLiteral("entry-") + name + QStringLiteral(".png"))));
        }
    }
};

// Creates the QApplication the windows need and runs every private slot as a test. The moc include
// follows because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEntryWindows)
#include "TestEntryWindows.moc"
