#pragma once

#include "print/Calibration.h"
#include "print/LabelStock.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

// Sets a printer's calibration: offsets (inches or millimetres) and scales, kept in the settings under the
// printer's name when the user presses OK. For a label sheet it offers a one-page alignment test with the values
// as they stand in the dialog, so the user can try them before keeping them.
namespace dossaro {

class CalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    CalibrationDialog(const QStringList& printerNames, const QString& currentPrinter, std::optional<LabelStock> stock,
                      QWidget* parent = nullptr);

    QString printerName() const;
    Calibration calibration() const;
    void setCalibration(const Calibration& calibration);

    void accept() override;

Q_SIGNALS:
    void alignmentTestRequested(const QString& printerName, const dossaro::Calibration& calibration);

private:
    void loadStoredCalibration();
    void applyUnit();
    double pointsPerUnit() const;

    QComboBox* m_printer = nullptr;
    QComboBox* m_unit = nullptr;
    QDoubleSpinBox* m_offsetX = nullptr;
    QDoubleSpinBox* m_offsetY = nullptr;
    QDoubleSpinBox* m_scaleX = nullptr;
    QDoubleSpinBox* m_scaleY = nullptr;
    QPushButton* m_testPage = nullptr;
    std::optional<LabelStock> m_stock;
    Calibration m_shown; // in points, what the spin boxes show
};

} // namespace dossaro
