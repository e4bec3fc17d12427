#include "print/BarcodeSymbol.h"

#include <zint.h>

#include <memory>

namespace dossaro {

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

std::optional<BarcodeSymbol> encodeBarcode(BarcodeKind kind, const QString& text, QString* error)
{
    if (kind == BarcodeKind::None || text.isEmpty()) {
        if (error) {
            *error = QStringLiteral("Nothing to encode.");
        }
        return std::nullopt;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        if (error) {
            *error = QStringLiteral("The barcode encoder could not start.");
        }
        return std::nullopt;
    }
    symbol->symbology = kind == BarcodeKind::Code128 ? BARCODE_CODE128 : BARCODE_QRCODE;
    // The readable text is drawn by the label itself, in its own font.
    symbol->show_hrt = 0;
    symbol->input_mode = UNICODE_MODE;
    if (kind == BarcodeKind::Qr) {
        symbol->option_1 = 2; // level M: about 15 % of the symbol may be lost
    }
    const QByteArray data = text.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), static_cast<int>(data.size()), 0);
    if (result >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) {
        if (error) {
            *error = QString::fromUtf8(symbol->errtxt);
        }
        return std::nullopt;
    }
    const zint_vector& vector = *symbol->vector;
    BarcodeSymbol out;
    out.kind = kind;
    out.columns = symbol->width;
    out.rows = kind == BarcodeKind::Qr ? symbol->rows : 0;
    // The vector output is in its own units: so many per module across.
    const double unit = vector.width / symbol->width;
    if (unit <= 0 || vector.height <= 0) {
        if (error) {
            *error = QStringLiteral("The barcode encoder gave an empty symbol.");
        }
        return std::nullopt;
    }
    for (const zint_vector_rect* rect = vector.rectangles; rect; rect = rect->next) {
        if (rect->colour > 0 && rect->colour != 7) {
            continue; // only the dark shapes print; the paper is the light ones
        }
        if (out.isLinear()) {
            out.shapes.append(
                QRectF(rect->x / unit, rect->y / vector.height, rect->width / unit, rect->height / vector.height));
        } else {
            out.shapes.append(QRectF(rect->x / unit, rect->y / unit, rect->width / unit, rect->height / unit));
        }
    }
    if (out.shapes.isEmpty()) {
        if (error) {
            *error = QStringLiteral("The barcode encoder gave an empty symbol.");
        }
        return std::nullopt;
    }
    return out;
}

} // namespace dossaro
