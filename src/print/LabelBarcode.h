#pragma once

#include "print/BarcodeSymbol.h"
#include "print/PageDrawing.h"
#include "print/ReportDefinition.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

// An entry's code printed on its label as a barcode, beside or under the label's lines, with the code in plain
// text under the symbol. A symbol is only printed at a size scanners read: when a label is too small for that,
// the print window refuses before anything prints, and the label's text keeps its size (the barcode takes room
// from the text's area, never from the text).
namespace dossaro {

enum class BarcodePlacement { Beside, Under };

struct LabelBarcodeChoice
{
    BarcodeKind kind = BarcodeKind::None;
    BarcodePlacement placement = BarcodePlacement::Beside;

    bool isOn() const { return kind != BarcodeKind::None; }
    friend bool operator==(const LabelBarcodeChoice&, const LabelBarcodeChoice&) = default;
};

namespace barcode_figures {
// Lengths in points (1/72 inch); 1 mm is 72 / 25.4 points.
inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// Code 128 (ISO/IEC 15417): a quiet zone of 10 modules each side. The narrowest bar at least 0.191 mm (7.5 mil), the
// smallest that general-purpose handheld scanners are sold to read and that a 300 dpi printer still draws with two
// dots or more; the bars at least 15 % of the symbol's length high and never under 0.25 inch, the AIM guideline
// for linear symbols read by hand.
inline constexpr int kCode128QuietModules = 10;
inline constexpr double kCode128SmallestModule = 0.191 * kPointsPerMillimetre;
inline constexpr double kCode128LargestModule = 0.33 * kPointsPerMillimetre; // 13 mil: no gain beyond it on a label
inline constexpr double kCode128HeightShare = 0.15;
inline constexpr double kCode128SmallestHeight = 0.25 * 72;
// QR code (ISO/IEC 18004): a quiet zone of 4 modules on every side. A module at least 0.254 mm (10 mil), the
// smallest square that camera scanners read from paper in practice and three dots of a 300 dpi printer.
inline constexpr int kQrQuietModules = 4;
inline constexpr double kQrSmallestModule = 0.254 * kPointsPerMillimetre;
inline constexpr double kQrLargestModule = 0.5 * kPointsPerMillimetre;
// The code in plain text under the symbol.
inline constexpr double kCodeTextSize = 6;
} // namespace barcode_figures

// Where a label's parts go, in points: the label's lines, the symbol itself (its quiet zone lies around it, kept
// blank) and the code's plain text.
struct LabelBarcodeLayout
{
    QRectF text;
    QRectF symbol;
    QRectF codeText;
    double module = 0;
};

// The room inside a label that its text and barcode share: clear of the edge and the rounded corners.
QRectF labelInnerRect(const ReportDefinition& definition, const QRectF& label);
// The height the definition's lines take at their full size, every line present.
double fullTextHeight(const ReportDefinition& definition, drawing::FontBox& fonts);

// The layout of one label with `symbol` and its code text `codeTextWidth` wide, or nothing when the label is too
// small for a readable symbol with the text at its full size.
std::optional<LabelBarcodeLayout> layoutLabelBarcode(const QRectF& inner, double textHeight,
                                                     const BarcodeSymbol& symbol, BarcodePlacement placement,
                                                     double codeTextWidth, double codeTextHeight);

// The smallest inner room (points) such a label needs.
QSizeF neededInnerSize(double textHeight, const BarcodeSymbol& symbol, BarcodePlacement placement, double codeTextWidth,
                       double codeTextHeight);

// Draws the symbol's dark shapes filling `symbolRect` (quiet zone excluded) as vector shapes.
void paintBarcode(QPainter& painter, const BarcodeSymbol& symbol, const QRectF& symbolRect);

// The print window's check before printing: empty when the definition's labels hold the chosen barcode of every
// code in `codes` at a readable size, else what the user is told (the label size, what a readable symbol needs,
// and what to choose instead).
QString barcodeRefusal(const ReportDefinition& definition, LabelBarcodeChoice choice, const QStringList& codes);

QString barcodeKindText(BarcodeKind kind);
QString barcodePlacementText(BarcodePlacement placement);

// The choice as the print window remembers it in the settings.
LabelBarcodeChoice readLabelBarcodeChoice();
bool writeLabelBarcodeChoice(const LabelBarcodeChoice& choice);

} // namespace dossaro
