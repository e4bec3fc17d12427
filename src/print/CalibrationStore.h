#pragma once

#include "print/Calibration.h"

#include <QString>

// Printer calibrations kept in the settings, one value per printer: the value name carries the printer's name
// percent-encoded (a name may hold "/", "\" or blanks, which the settings file would otherwise read as groups),
// the value four numbers: horizontal and vertical offset in points, then horizontal and vertical scale.
namespace dossaro {

// What the calibration dialog offers: offsets up to an inch either way, scales within 10 %.
inline constexpr double kCalibrationMaxOffset = 72;
inline constexpr double kCalibrationMinScale = 0.9;
inline constexpr double kCalibrationMaxScale = 1.1;

bool isValidCalibration(const Calibration& calibration);

QString calibrationValueName(const QString& printerName);

// The stored calibration, or none (offsets 0, scales 1) when the printer has none or its value is malformed or
// out of range.
Calibration readCalibration(const QString& printerName);
// False for a printer without a name, values out of range, or a settings store that refuses the write.
bool writeCalibration(const QString& printerName, const Calibration& calibration);

} // namespace dossaro
