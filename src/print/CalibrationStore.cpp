/*
 * Keeps one printer's calibration as a single settings value: the value name comes from
 * calibrationValueName and the value holds four numbers separated by blanks. Both reading and
 * writing pass the numbers through isValidCalibration, so a non-finite or out-of-range calibration
 * is never stored and never returned.
 */
#include "print/CalibrationStore.h"

#include "core/Settings.h"

#include <QStringList>
#include <QUrl>

#include <array>
#include <cmath>

namespace dossaro {

bool isValidCalibration(const Calibration& calibration)
{
    // Both bounds are inclusive: offsets of -72 and 72 pass and 72.5 fails, and scales of 0.9 and
    // 1.1 pass.
    const auto offsetOk = [](double offset) {
        return std::isfinite(offset) && std::abs(offset) <= kCalibrationMaxOffset;
    };
    const auto scaleOk = [](double scale) {
        return std::isfinite(scale) && scale >= kCalibrationMinScale && scale <= kCalibrationMaxScale;
    };
    return offsetOk(calibration.offsetX) && offsetOk(calibration.offsetY) && scaleOk(calibration.scaleX) &&
           scaleOk(calibration.scaleY);
}

QString calibrationValueName(const QString& printerName)
{
    // Percent-encoding leaves only unreserved ASCII, so fromLatin1 loses nothing; a printer named
    // "HP 4" gives PrinterCalibration_HP%204.
    return QStringLiteral("PrinterCalibration_") + QString::fromLatin1(QUrl::toPercentEncoding(printerName));
}

Calibration readCalibration(const QString& printerName)
{
    if (printerName.isEmpty()) {
        return {};
    }
    // SkipEmptyParts lets repeated blanks between the numbers pass, and a blank value yields no
    // parts and so fails the count check.
    const QStringList parts =
        readSetting(calibrationValueName(printerName)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) {
        return {};
    }
    std::array<double, 4> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        // A single part that is not a number makes the whole value read as none, not just that one
        // field.
        values[i] = parts[static_cast<qsizetype>(i)].toDouble(&ok);
        if (!ok) {
            return {};
        }
    }
    const Calibration calibration{values[0], values[1], values[2], values[3]};
    return isValidCalibration(calibration) ? calibration : Calibration{};
}

bool writeCalibration(const QString& printerName, const Calibration& calibration)
{
    if (printerName.isEmpty() || !isValidCalibration(calibration)) {
        return false;
    }
    // Twelve significant digits in 'g' form read back unchanged for values like 1.0125, and 1 is
    // written as "1".
    const QString value =
        QStringList{QString::number(calibration.offsetX, 'g', 12), QString::number(calibration.offsetY, 'g', 12),
                    QString::number(calibration.scaleX, 'g', 12), QString::number(calibration.scaleY, 'g', 12)}
            .join(QLatin1Char(' '));
    // Only a zero return from writeSetting counts as success.
    return writeSetting(calibrationValueName(printerName), value) == 0;
}

} // namespace dossaro
