#pragma once

#include "print/PrintKind.h"

#include <QString>

#include <optional>

namespace dossaro {

// The page margins, in twips, of a label sheet started at a row and column: the top margin as computed, the
// left one rounded half to even to a 16-bit integer. Reports always get 0.25 inch.
struct StartMargins
{
    double top = 0;
    qint16 left = 0;
};

// Nothing when the row or column text is not a whole number, or the left margin overflows its 16 bits.
std::optional<StartMargins> startMargins(PrintKind kind, const QString& rowText, const QString& columnText);

} // namespace dossaro
