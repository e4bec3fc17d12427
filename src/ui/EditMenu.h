#pragma once

class QKeyEvent;
class QWidget;

// The Edit menu of a form: Copy, Cut and Paste act on the focused control by its kind (a text line, a text box, a
// combo box, a picture, a list); any other control, a masked line among them, is left alone. A read-only text is
// copied but neither cut nor pasted into.
namespace dossaro::edit_menu {

void copyFrom(QWidget* focused);
// Copies, then removes what was copied.
void cutFrom(QWidget* focused);
void pasteInto(QWidget* focused);

// Whether a key press is one of the menu's shortcuts, which a form lets through to the menu rather than to the
// focused control's own handling.
bool isEditMenuKey(const QKeyEvent* key);

} // namespace dossaro::edit_menu
