#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// A barcode symbol as dark shapes measured in modules (the narrowest bar, or one square of a matrix), so that
// any renderer can scale it to a module size of its choice. The quiet zone is not part of the symbol: whoever
// places it keeps that room blank. The encoder behind it is seen only in this file's implementation.
namespace dossaro {

enum class BarcodeKind { None, Code128, Qr };

struct BarcodeSymbol
{
    BarcodeKind kind = BarcodeKind::None;
    int columns = 0; // modules across
    // Modules down for a matrix symbol; 0 for a linear one, whose bars run the whole height the renderer gives
    // them (their rectangles' y and height are then shares of that height, 0 to 1).
    int rows = 0;
    QList<QRectF> shapes;

    bool isLinear() const { return rows == 0; }
};

// The symbol for `text`, or nothing (with the encoder's reason) when the text cannot be encoded. QR codes use
// error correction level M.
std::optional<BarcodeSymbol> encodeBarcode(BarcodeKind kind, const QString& text, QString* error = nullptr);

} // namespace dossaro
