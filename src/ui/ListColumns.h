#pragma once

class QAbstractScrollArea;
class QWidget;

namespace dossaro {

// The width a list's columns can share without a horizontal scroll bar: the viewport's width, less the vertical
// scroll bar's when that bar is not shown yet. Rows filled in after the widths were set bring the bar in; widths
// made for the narrower viewport then still fit.
// Columns that keep a width of their own (see setKeptWidth) are left out of the share.
int columnsWidth(const QAbstractScrollArea* view);

// The width of the view's columns that keep their own width, such as a code column, which columnsWidth leaves out.
void setKeptWidth(QAbstractScrollArea* view, int width);

// The width a column of entry codes needs: a code of eight digits and its header, with the cell's margins.
int codeColumnWidth(const QWidget* view);

} // namespace dossaro
