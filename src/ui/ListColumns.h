#pragma once

class QAbstractScrollArea;

namespace dossaro {

// The width a list's columns can share without a horizontal scroll bar: the viewport's width, less the vertical
// scroll bar's when that bar is not shown yet. Rows filled in after the widths were set bring the bar in; widths
// made for the narrower viewport then still fit.
int columnsWidth(const QAbstractScrollArea* view);

} // namespace dossaro
