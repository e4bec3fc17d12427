/*
 * Checks the edit_menu free functions against each kind of control they handle. copyFrom, cutFrom
 * and pasteInto are driven through the system clipboard and judged by the text each control shows
 * afterwards. isEditMenuKey is checked for Ctrl with each of four letters. Each data row builds
 * fresh controls through the local factory, so copy and cut start from the same known state, while
 * paste reuses the control the cut left behind. The clipboard is global state shared by every row,
 * so each step sets it before acting.
 */
#include "ui/EditMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

using namespace dossaro;

namespace {

// The text a control shows, whatever its kind.
QString shownText(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        return line->text();
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        return text->toPlainText();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    // A list has no single text, so its items are joined with '|' in order; a list holding "ab"
    // and "XY" reads "ab|XY", the form the data rows use.
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        return items.join(QLatin1Char('|'));
    }
    // Any other widget reads as an empty string, and so does a null pointer, since qobject_cast of
    // null yields null.
    return {};
}

// A control of the kind, holding "abcdef" with "cd" selected (a list: items "ab" and "cd", the second current).
std::unique_ptr<QWidget> control(const QString& kind)
{
    // Kinds are matched by prefix, so "line", "line masked" and "line read-only" all build a
    // QLineEdit; an unknown kind falls through to the list at the end.
    if (kind.startsWith(QLatin1String("line"))) {
        auto line = std::make_unique<QLineEdit>();
        if (kind == QLatin1String("line masked")) {
            line->setInputMask(QStringLiteral("xxxxxx"));
        }
        line->setText(QStringLiteral("abcdef"));
        line->setReadOnly(kind == QLatin1String("line read-only"));
        // Start 2 and length 2 select "cd" in "abcdef".
        line->setSelection(2, 2);
        return line;
    }
    if (kind.startsWith(QLatin1String("text"))) {
        auto text = std::make_unique<QPlainTextEdit>(QStringLiteral("abcdef"));
        text->setReadOnly(kind == QLatin1String("text read-only"));
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(2);
        // The anchor stays at 2 and the position moves to 4, so "cd" is selected, the same as in
        // the line edit.
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        return text;
    }
    if (kind == QLatin1String("combo")) {
        auto combo = std::make_unique<QComboBox>();
        combo->setEditable(true);
        combo->setEditText(QStringLiteral("abcdef"));
        return combo;
    }
    auto list = std::make_unique<QListWidget>();
    list->addItems({QStringLiteral("ab"), QStringLiteral("cd")});
    // Row 1 makes "cd" current, which is the item the list row expects copy and cut to take.
    list->setCurrentRow(1);
    return list;
}

} // namespace

class TestEditMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actsByTheKindOfControl_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("afterCut");
        QTest::addColumn<QString>("afterPaste");
        // Paste puts "XY" in place of the selection (after a cut: at the cut's place).
        QTest::newRow("line") << "line"
                              << "cd"
                              << "abef"
                              << "abXYef";
        QTest::newRow("read-only line") << "line read-only"
                                        << "cd"
                                        << "abcdef"
                                        << "abcdef";
        // The test expects copy from a masked line to put an empty string on the clipboard, and
        // cut and paste to leave the text unchanged.
        QTest::newRow("masked line") << "line masked"
                                     << ""
                                     << "abcdef"
                                     << "abcdef";
        QTest::newRow("text box") << "text"
                                  << "cd"
                                  << "abef"
                                  << "abXYef";
        QTest::newRow("read-only text box") << "text read-only"
                                            << "cd"
                                            << "abcdef"
                                            << "abcdef";
        // The combo is given no selection, so the row expects the whole edit text to be copied and
        // cut, and paste to replace it with "XY".
        QTest::newRow("combo box") << "combo"
                                   << "abcdef"
                                   << ""
                                   << "XY";
        // Cut removes the current item "cd", and paste adds an item "XY" so the list reads
        // "ab|XY".
        QTest::newRow("list") << "list"
                              << "cd"
                              << "ab"
                              << "ab|XY";
    }
    void actsByTheKindOfControl()
    {
        QFETCH(QString, kind);
        QFETCH(QString, copied);
        QFETCH(QString, afterCut);
        QFETCH(QString, afterPaste);
        QClipboard* clipboard = QApplication::clipboard();

        auto copying = control(kind);
        // The sentinel "old" is set first, so a copy that changed nothing would show up as "old";
        // for the masked line the expected empty string means the clipboard is cleared rather than
        // left alone.
        clipboard->setText(QStringLiteral("old"));
        edit_menu::copyFrom(copying.get());
        QCOMPARE(clipboard->text(), copied);
        // Copying must not change the control, so its text is compared with a freshly built
        // control of the same kind.
        QCOMPARE(shownText(copying.get()), shownText(control(kind).get()));

        auto cutting = control(kind);
        edit_menu::cutFrom(cutting.get());
        // Cut is expected to leave the same text on the clipboard as copy did.
        QCOMPARE(clipboard->text(), copied);
        QCOMPARE(shownText(cutting.get()), afterCut);

        clipboard->setText(QStringLiteral("XY"));
        // Paste acts on the control as the cut left it, so for a line "XY" lands at the cut's
        // place: "abef" becomes "abXYef".
        edit_menu::pasteInto(cutting.get());
        QCOMPARE(shownText(cutting.get()), afterPaste);
    }

    void leavesOtherControlsAlone()
    {
        // A plain QWidget is none of the handled kinds, and the test expects copy from it to empty
        // the clipboard rather than leave "old".
        QWidget other;
        QApplication::clipboard()->setText(QStringLiteral("old"));
        edit_menu::copyFrom(&other);
        QVERIFY(QApplication::clipboard()->text().isEmpty());
        // Null targets must be accepted without a crash; there is nothing to compare.
        edit_menu::pasteInto(nullptr);
        edit_menu::cutFrom(nullptr);
    }

    void knowsItsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("isMenuKey");
        QTest::newRow("copy") << int(Qt::Key_C) << true;
        QTest::newRow("cut") << int(Qt::Key_X) << true;
        QTest::newRow("paste") << int(Qt::Key_V) << true;
        // Ctrl+A is not one of the menu's keys, even though it is an editing shortcut.
        QTest::newRow("select all") << int(Qt::Key_A) << false;
    }
    void knowsItsKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, isMenuKey);
        // Each key is pressed with Ctrl alone; no other modifier combination is covered.
        const QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QCOMPARE(edit_menu::isEditMenuKey(&press), isMenuKey);
    }
};

QTEST_MAIN(TestEditMenu)
#include "TestEditMenu.moc"
