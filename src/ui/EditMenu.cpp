/*
 * Carries out Copy, Cut and Paste on whichever control has the focus. Each action casts the
 * control to the kinds it knows, in the same order, and acts on the first match; for a line edit
 * the text line test comes first. Cut reuses Copy and then removes what it copied, so the two
 * always agree on what the selection is.
 */
#include "ui/EditMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>

namespace dossaro::edit_menu {

namespace {

// A text line: a line edit without an input mask. A masked field counts as another kind of control.
QLineEdit* textLine(QWidget* widget)
{
    auto* line = qobject_cast<QLineEdit*>(widget);
    // A line edit with an input mask answers null here, so it matches none of the later casts
    // either.
    return line && line->inputMask().isEmpty() ? line : nullptr;
}

} // namespace

void copyFrom(QWidget* focused)
{
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard is cleared first, so copying from a control of no known kind, or from a list
    // without a current item, leaves it empty rather than keeping older contents.
    clipboard->clear();
    if (QLineEdit* line = textLine(focused)) {
        clipboard->setText(line->selectedText());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        clipboard->setText(text->textCursor().selection().toPlainText());
    } else if (auto* combo = qobject_cast<QComboBox*>(focused)) {
        clipboard->setText(combo->currentText());
    } else if (auto* picture = qobject_cast<QLabel*>(focused)) {
        // A label is taken as a picture, so its pixmap is copied and not its text.
        clipboard->setPixmap(picture->pixmap());
    } else if (auto* list = qobject_cast<QListWidget*>(focused); list && list->currentItem()) {
        clipboard->setText(list->currentItem()->text());
    }
}

void cutFrom(QWidget* focused)
{
    copyFrom(focused);
    if (QLineEdit* line = textLine(focused)) {
        if (!line->isReadOnly()) {
            // Inserting an empty string replaces the selection with nothing; without a selection
            // the line is unchanged.
            line->insert(QString());
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        if (!text->isReadOnly()) {
            // textCursor() returns a copy of the cursor, but removing through it still edits the
            // box's document.
            text->textCursor().removeSelectedText();
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(focused)) {
        combo->setEditText(QString());
    } else if (auto* picture = qobject_cast<QLabel*>(focused)) {
        picture->clear();
    } else if (auto* list = qobject_cast<QListWidget*>(focused); list && list->currentItem()) {
        // takeItem removes the row and hands over its item, which is deleted here so it is not
        // leaked.
        delete list->takeItem(list->currentRow());
    }
}

void pasteInto(QWidget* focused)
{
    const QClipboard* clipboard = QApplication::clipboard();
    if (QLineEdit* line = textLine(focused)) {
        if (!line->isReadOnly()) {
            line->insert(clipboard->text());
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focused)) {
        if (!text->isReadOnly()) {
            text->insertPlainText(clipboard->text());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(focused)) {
        combo->setEditText(clipboard->text());
    } else if (auto* picture = qobject_cast<QLabel*>(focused)) {
        picture->setPixmap(clipboard->pixmap());
    } else if (auto* list = qobject_cast<QListWidget*>(focused)) {
        // A paste into a list appends the clipboard's text as a new item at the end; it does not
        // replace the current one.
        list->addItem(clipboard->text());
    }
}

bool isEditMenuKey(const QKeyEvent* key)
{
    // The keys are matched against the platform's standard bindings, so the shortcut is whatever
    // the platform uses for Copy, Cut and Paste.
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste);
}

} // namespace dossaro::edit_menu
