/*
 * Sizes, places and draws a barcode on a label, and decides before printing whether the chosen
 * barcode fits at all. Module size limits come from barcode_figures for each symbol kind.
 * neededInnerSize gives the least room a label must offer: the symbol at its smallest module, its
 * code text, and the label's text at full size. layoutLabelBarcode grows the module within that
 * room and splits it into symbol, code-text and text rectangles, and paintBarcode fills the symbol
 * rectangle. barcodeRefusal repeats the needed-size test for every code, measured on a 72 dpi
 * image, and when the test fails it builds a message offering alternatives that do fit.
 */
#include "print/LabelBarcode.h"

#include "core/Settings.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace dossaro {

using namespace barcode_figures;
using namespace drawing;

namespace {

// The values stored are "Code128", "QR" or "None", and "Beside" or "Under".
const QString kKindSetting = QStringLiteral("LabelBarcode");
const QString kPlacementSetting = QStringLiteral("LabelBarcodePlacement");

// The codes a check measures when no row has one yet: as wide as the widest the program gives.
const QString kSampleCode = QStringLiteral("D9999999");

// In these helpers, any symbol that is not linear takes the QR figures.
int quietModules(const BarcodeSymbol& symbol)
{
    return symbol.isLinear() ? kCode128QuietModules : kQrQuietModules;
}

double smallestModule(const BarcodeSymbol& symbol)
{
    return symbol.isLinear() ? kCode128SmallestModule : kQrSmallestModule;
}

double largestModule(const BarcodeSymbol& symbol)
{
    return symbol.isLinear() ? kCode128LargestModule : kQrLargestModule;
}

// Modules across the symbol with its quiet zones (and down, for a matrix).
double modulesAcross(const BarcodeSymbol& symbol)
{
    // A Code 128 symbol of 90 columns spans 110 modules once its two 10-module quiet zones are
    // added.
    return symbol.columns + 2.0 * quietModules(symbol);
}

double modulesDown(const BarcodeSymbol& symbol)
{
    // Used only for a matrix symbol; a linear symbol's height comes from smallestBarHeight
    // instead.
    return symbol.rows + 2.0 * quietModules(symbol);
}

// The bars' lowest height for a module size.
double smallestBarHeight(const BarcodeSymbol& symbol, double module)
{
    // 90 columns at 0.191 mm (about 0.54 pt) give 0.15 × 90 × 0.54 ≈ 7.3 pt, so the 18 pt floor
    // wins.
    return std::max(kCode128SmallestHeight, kCode128HeightShare * symbol.columns * module);
}

// The symbol block's height above its code text at the smallest module.
double smallestSymbolHeight(const BarcodeSymbol& symbol)
{
    // A QR code's quiet zone counts in its height, since modulesDown includes it; a linear
    // symbol's quiet zones lie only at its sides.
    return symbol.isLinear() ? smallestBarHeight(symbol, kCode128SmallestModule)
                             : modulesDown(symbol) * kQrSmallestModule;
}

double smallestBlockWidth(const BarcodeSymbol& symbol, double codeTextWidth)
{
    // Code text wider than the symbol sets the block's width.
    return std::max(modulesAcross(symbol) * smallestModule(symbol), codeTextWidth);
}

QString inches(double points)
{
    // Rounds up to the next hundredth of an inch, less 1e-6 so an exact value is not pushed up by
    // floating error: 144 pt gives 2.00 and 145 pt gives 2.02.
    return QString::number(std::ceil(points / kPointsPerInch * 100 - 1e-6) / 100, 'f', 2);
}

} // namespace

QRectF labelInnerRect(const ReportDefinition& definition, const QRectF& rect)
{
    // A 180 pt wide label with corner radius 6 gets min(5.76, 9) + 3 = 8.76 pt on each side.
    const double padX = std::min(0.08 * kPointsPerInch, rect.width() * 0.05) + definition.stock.cornerRadius / 2;
    // The corners are ignored here: the padding is the smaller of 2.88 pt and 8 % of the height.
    const double padY = std::min(0.04 * kPointsPerInch, rect.height() * 0.08);
    return rect.adjusted(padX, padY, -padX, -padY);
}

double fullTextHeight(const ReportDefinition& definition, FontBox& fonts)
{
    // Each line is measured with the bold entry, the taller choice, so the barcode never takes
    // room the fullest label would need.
    return definition.labelLines.size() * fonts.at(definition.fontSize, true).metrics.height();
}

QSizeF neededInnerSize(double textHeight, const BarcodeSymbol& symbol, BarcodePlacement placement, double codeTextWidth,
                       double codeTextHeight)
{
    const double blockWidth = smallestBlockWidth(symbol, codeTextWidth);
    const double blockHeight = smallestSymbolHeight(symbol) + codeTextHeight;
    if (placement == BarcodePlacement::Beside) {
        // The text keeps at least half the label's width.
        return {2 * blockWidth, std::max(textHeight, blockHeight)};
    }
    // Under the text, the heights add and the width is only the block's.
    return {blockWidth, textHeight + blockHeight};
}

std::optional<LabelBarcodeLayout> layoutLabelBarcode(const QRectF& inner, double textHeight,
                                                     const BarcodeSymbol& symbol, BarcodePlacement placement,
                                                     double codeTextWidth, double codeTextHeight)
{
    // Checked first, so any label that passes has room for the smallest module on both axes.
    const QSizeF needed = neededInnerSize(textHeight, symbol, placement, codeTextWidth, codeTextHeight);
    // A rounding hair is no reason to refuse.
    constexpr double kSlack = 1e-6;
    // A symbol without columns gets no layout.
    if (symbol.columns <= 0 || inner.width() + kSlack < needed.width() || inner.height() + kSlack < needed.height()) {
        return std::nullopt;
    }
    const bool beside = placement == BarcodePlacement::Beside;
    // The room the block may take: half the width beside the text, the full width under it; the full height
    // beside, what the text leaves under it.
    const double roomWidth = beside ? inner.width() / 2 : inner.width();
    // The line of code text under the symbol is taken out of the room.
    const double roomHeight = (beside ? inner.height() : inner.height() - textHeight) - codeTextHeight;
    LabelBarcodeLayout layout;
    // 110 modules across in 150 pt give 1.36 pt, which is capped at 0.33 mm ≈ 0.94 pt.
    double module = std::min(largestModule(symbol), roomWidth / modulesAcross(symbol));
    double symbolHeight = 0;
    if (symbol.isLinear()) {
        // Bars as high as the room gives, yet a larger module needs taller bars.
        module = std::min(module, roomHeight / (kCode128HeightShare * symbol.columns));
        const double lowest = smallestBarHeight(symbol, module);
        // Beside the text, the bars fill the whole height; under it, they stop at twice their
        // lowest height so the text keeps the rest.
        symbolHeight = beside ? roomHeight : std::min(roomHeight, 2 * lowest);
    } else {
        // The modules stay square, so the height also caps the module.
        module = std::min(module, roomHeight / modulesDown(symbol));
        symbolHeight = modulesDown(symbol) * module;
    }
    // After the check above, this can lift the module only by the rounding slack, keeping it at a
    // readable size.
    module = std::max(module, smallestModule(symbol));
    const double blockWidth = std::max(modulesAcross(symbol) * module, codeTextWidth);
    const double blockHeight = symbolHeight + codeTextHeight;
    // Beside the text, the block hugs the right edge and is centred vertically; under it, the
    // block is centred horizontally and sits on the bottom edge.
    const double left = beside ? inner.right() - blockWidth : inner.left() + (inner.width() - blockWidth) / 2;
    const double top = beside ? inner.top() + (inner.height() - blockHeight) / 2 : inner.bottom() - blockHeight;
    const double symbolWidth = symbol.columns * module;
    // The symbol is centred in the block, so when the block is modulesAcross wide the side margins
    // equal the quiet zones.
    const double symbolLeft = left + (blockWidth - symbolWidth) / 2;
    if (symbol.isLinear()) {
        layout.symbol = QRectF(symbolLeft, top, symbolWidth, symbolHeight);
    } else {
        // A QR rectangle starts below its top quiet zone, and its lower quiet zone stays inside
        // symbolHeight above the code text.
        const double quiet = quietModules(symbol) * module;
        layout.symbol = QRectF(symbolLeft, top + quiet, symbolWidth, symbol.rows * module);
    }
    layout.codeText = QRectF(left, top + symbolHeight, blockWidth, codeTextHeight);
    // The text gets what is left: the left part beside the block, or the upper part above it.
    layout.text = beside ? QRectF(inner.left(), inner.top(), inner.width() - blockWidth, inner.height())
                         : QRectF(inner.left(), inner.top(), inner.width(), inner.height() - blockHeight);
    layout.module = module;
    return layout;
}

void paintBarcode(QPainter& painter, const BarcodeSymbol& symbol, const QRectF& symbolRect)
{
    if (symbol.columns <= 0) {
        return;
    }
    // The module is recovered from the rectangle's width, so shapes given in module units scale to
    // whatever size the layout chose.
    const double module = symbolRect.width() / symbol.columns;
    // One path for every shape, filled once: neighbouring squares then leave no hairline seam between them.
    QPainterPath path;
    // Winding fill keeps overlapping rectangles solid, where odd-even filling would leave holes at
    // the overlaps.
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& shape : symbol.shapes) {
        if (symbol.isLinear()) {
            // Linear shapes span the full rectangle height whatever their own height.
            path.addRect(QRectF(symbolRect.left() + shape.left() * module, symbolRect.top(), shape.width() * module,
                                symbolRect.height()));
        } else {
            path.addRect(QRectF(symbolRect.left() + shape.left() * module, symbolRect.top() + shape.top() * module,
                                shape.width() * module, shape.height() * module));
        }
    }
    // Saving and restoring hands the caller back its render hints unchanged.
    painter.save();
    // With antialiasing off, module edges are not blurred into grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, Qt::black);
    painter.restore();
}

QString barcodeRefusal(const ReportDefinition& definition, LabelBarcodeChoice choice, const QStringList& codes)
{
    // There is nothing to refuse when no barcode is chosen or the report is not labels.
    if (!choice.isOn() || definition.type != ReportDefinition::Type::Labels) {
        return {};
    }
    // Measured as on a 72 dpi page: one unit one point.
    QImage page(1, 1, QImage::Format_RGB32);
    // 72 points per inch over 0.0254 m per inch gives about 2835 dots per metre, so font metrics
    // come out in points.
    page.setDotsPerMeterX(qRound(kPointsPerInch / 0.0254));
    page.setDotsPerMeterY(qRound(kPointsPerInch / 0.0254));
    FontBox fonts(&page);
    const FontBox::Entry& codeFont = fonts.at(kCodeTextSize, false);
    const double textHeight = fullTextHeight(definition, fonts);
    // The label is placed at the origin, since only its size matters here.
    const QRectF inner = labelInnerRect(definition, QRectF(QPointF(), definition.stock.labelSize));

    // The widest symbol and code text among the codes decide.
    const auto widest = [&](BarcodeKind kind, BarcodePlacement placement) -> std::optional<QSizeF> {
        QSizeF need;
        // With no codes given, the sample code is measured instead.
        const QStringList measured = codes.isEmpty() ? QStringList{kSampleCode} : codes;
        QSet<QString> seen;
        for (const QString& code : measured) {
            // Empty and repeated codes are skipped, so each distinct code is encoded only once.
            if (code.isEmpty() || seen.contains(code)) {
                continue;
            }
            seen.insert(code);
            const std::optional<BarcodeSymbol> symbol = encodeBarcode(kind, code);
            if (!symbol) {
                // A single code the kind cannot encode makes the whole choice unfit.
                return std::nullopt;
            }
            // expandedTo takes the width and height maxima separately, so the width may come from
            // one code and the height from another.
            need = need.expandedTo(neededInnerSize(
                textHeight, *symbol, placement, codeFont.metrics.horizontalAdvance(code), codeFont.metrics.height()));
        }
        return need;
    };
    const auto fits = [&](BarcodeKind kind, BarcodePlacement placement) {
        const std::optional<QSizeF> need = widest(kind, placement);
        return need && inner.width() + 1e-6 >= need->width() && inner.height() + 1e-6 >= need->height();
    };
    if (fits(choice.kind, choice.placement)) {
        return {};
    }
    // Measured again for the message; it is empty when a code could not be encoded, and then only
    // the first sentence is given.
    const std::optional<QSizeF> need = widest(choice.kind, choice.placement);
    const QSizeF label = definition.stock.labelSize;
    // What labelInnerRect takes off the label, added back to turn a needed inner room into a label
    // size.
    const QSizeF border = label - inner.size();
    const QString where =
        choice.placement == BarcodePlacement::Beside ? QStringLiteral("beside") : QStringLiteral("under");
    QString text = QStringLiteral("The %1 labels (%2 x %3 in) are too small for a readable %4 %5 the text.")
                       .arg(definition.stock.name, inches(label.width()), inches(label.height()),
                            barcodeKindText(choice.kind), where);
    if (need) {
        // A needed room of 150 × 60 pt with a 17.52 × 5.76 border gives 167.52 × 65.76 pt, shown
        // as 2.33 × 0.92 in.
        const QSizeF wanted = need->expandedTo(QSizeF()) + border;
        text += QStringLiteral(" With the text at %1 points it needs a label of at least %2 x %3 in")
                    .arg(QString::number(definition.fontSize), inches(wanted.width()), inches(wanted.height()));
        text +=
            choice.kind == BarcodeKind::Code128
                ? QStringLiteral(" (bars at least %1 mm wide and %2 in high, with a quiet zone of %3 bars each side).")
                      .arg(QString::number(0.191, 'f', 3), inches(kCode128SmallestHeight))
                      .arg(kCode128QuietModules)
                : QStringLiteral(" (squares at least %1 mm, with a quiet zone of %2 squares all round).")
                      .arg(QString::number(0.254, 'f', 3))
                      .arg(kQrQuietModules);
    }
    const BarcodeKind otherKind = choice.kind == BarcodeKind::Code128 ? BarcodeKind::Qr : BarcodeKind::Code128;
    const BarcodePlacement otherPlace =
        choice.placement == BarcodePlacement::Beside ? BarcodePlacement::Under : BarcodePlacement::Beside;
    QStringList instead;
    // The same kind in the other place is offered first.
    if (fits(choice.kind, otherPlace)) {
        instead << QStringLiteral("place the %1 %2 the text")
                       .arg(barcodeKindText(choice.kind), barcodePlacementText(otherPlace).toLower());
    }
    // The other kind is offered in the chosen place if it fits there, else in the other place, so
    // it is offered at most once.
    if (fits(otherKind, choice.placement)) {
        instead << QStringLiteral("choose %1 %2 the text").arg(barcodeKindText(otherKind), where);
    } else if (fits(otherKind, otherPlace)) {
        instead << QStringLiteral("choose %1 %2 the text")
                       .arg(barcodeKindText(otherKind), barcodePlacementText(otherPlace).toLower());
    }
    // Printing without a barcode is always offered, and always last.
    instead << QStringLiteral("print these labels without a barcode");
    QString choices = instead.join(QStringLiteral(", or "));
    // The list is never empty here, so the first character exists to capitalise.
    choices[0] = choices[0].toUpper();
    return text + QStringLiteral("\r\n\r\n") + choices + QLatin1Char('.');
}

QString barcodeKindText(BarcodeKind kind)
{
    switch (kind) {
    case BarcodeKind::Code128:
        return QStringLiteral("Code 128");
    case BarcodeKind::Qr:
        return QStringLiteral("QR code");
    // None falls through to the text after the switch.
    case BarcodeKind::None:
        break;
    }
    return QStringLiteral("None");
}

QString barcodePlacementText(BarcodePlacement placement)
{
    // Any placement other than Under reads as "Beside".
    return placement == BarcodePlacement::Under ? QStringLiteral("Under") : QStringLiteral("Beside");
}

LabelBarcodeChoice readLabelBarcodeChoice()
{
    LabelBarcodeChoice choice;
    // Unknown or blank text leaves the kind None and the placement Beside; matching ignores letter
    // case and blanks at the ends.
    const QString kind = readSetting(kKindSetting).trimmed();
    if (kind.compare(QLatin1String("Code128"), Qt::CaseInsensitive) == 0) {
        choice.kind = BarcodeKind::Code128;
    } else if (kind.compare(QLatin1String("QR"), Qt::CaseInsensitive) == 0) {
        choice.kind = BarcodeKind::Qr;
    }
    if (readSetting(kPlacementSetting).trimmed().compare(QLatin1String("Under"), Qt::CaseInsensitive) == 0) {
        choice.placement = BarcodePlacement::Under;
    }
    return choice;
}

bool writeLabelBarcodeChoice(const LabelBarcodeChoice& choice)
{
    const QString kind = choice.kind == BarcodeKind::Code128 ? QStringLiteral("Code128")
                         : choice.kind == BarcodeKind::Qr    ? QStringLiteral("QR")
                                                             : QStringLiteral("None");
    // The && stops at the first failing write, so a refused kind leaves the placement unwritten.
    return writeSetting(kKindSetting, kind) == 0 &&
           writeSetting(kPlacementSetting, barcodePlacementText(choice.placement)) == 0;
}

} // namespace dossaro
