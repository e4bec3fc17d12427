/*
 * Builds the calibration dialog: a printer choice, a unit choice and four spin boxes whose values
 * are mirrored in m_shown, in points. Changing the printer loads that printer's stored calibration
 * through readCalibration. Changing the unit re-ranges the offset boxes and shows the same point
 * values in the new unit. OK writes m_shown under the printer's name and closes only if that
 * succeeds. The test button emits the values shown without saving them.
 */
#include "print/CalibrationDialog.h"

#include "core/AppInfo.h"
#include "core/MessageService.h"
#include "print/CalibrationStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dossaro {

namespace {

constexpr double kPointsPerInch = 72;
// An inch is 25.4 mm, so one millimetre is about 2.835 points.
constexpr double kPointsPerMillimetre = 72 / 25.4;

// Scales have no unit, so their range and steps are set once here and start at 1, which means no
// scaling; a step of 0.001 on a 792-point page moves its far edge by about 0.8 points.
QDoubleSpinBox* scaleBox(const char* name)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(kCalibrationMinScale, kCalibrationMaxScale);
    box->setDecimals(4);
    box->setSingleStep(0.001);
    box->setValue(1);
    return box;
}

// Range, decimals, step and suffix depend on the chosen unit and are set by applyUnit.
QDoubleSpinBox* offsetBox(const char* name)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(const QStringList& printerNames, const QString& currentPrinter,
                                     std::optional<LabelStock> stock, QWidget* parent)
    : QDialog(parent), m_stock(std::move(stock))
{
    setObjectName(QStringLiteral("frmCalibration"));
    setWindowTitle(appTitle() + QStringLiteral(" - Printer Calibration"));

    m_printer = new QComboBox;
    m_printer->setObjectName(QStringLiteral("cmbPrinter"));
    m_printer->addItems(printerNames);
    // A current printer missing from the list is still added, so its calibration can be edited and
    // saved.
    if (!currentPrinter.isEmpty() && !printerNames.contains(currentPrinter)) {
        m_printer->addItem(currentPrinter);
    }
    // findText gives -1 for an empty or absent name; qMax then selects the first entry.
    m_printer->setCurrentIndex(qMax(0, m_printer->findText(currentPrinter)));

    m_unit = new QComboBox;
    m_unit->setObjectName(QStringLiteral("cmbUnit"));
    m_unit->addItems({QStringLiteral("Inches"), QStringLiteral("Millimetres")});

    m_offsetX = offsetBox("txtOffsetX");
    m_offsetY = offsetBox("txtOffsetY");
    m_scaleX = scaleBox("txtScaleX");
    m_scaleY = scaleBox("txtScaleY");

    auto* hint = new QLabel(QStringLiteral("Positive offsets move the print right and down. A scale above 1 "
                                           "stretches the print from the paper's top-left corner, for labels "
                                           "that drift further off down or across the sheet."));
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Printer:"), m_printer);
    form->addRow(QStringLiteral("&Unit:"), m_unit);
    form->addRow(QStringLiteral("&Horizontal offset:"), m_offsetX);
    form->addRow(QStringLiteral("&Vertical offset:"), m_offsetY);
    form->addRow(QStringLiteral("Hori&zontal scale:"), m_scaleX);
    form->addRow(QStringLiteral("Ver&tical scale:"), m_scaleY);

    m_testPage = new QPushButton(QStringLiteral("Print &Alignment Test..."));
    m_testPage->setObjectName(QStringLiteral("cmdAlignmentTest"));
    m_testPage->setEnabled(m_stock.has_value());
    m_testPage->setToolTip(m_stock ? QStringLiteral("Prints every label's outline and a cross at its centre")
                                   : QStringLiteral("The alignment test is for label sheets"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    // Calibrations are stored under a printer name, so OK stays disabled when there is no printer
    // to choose.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(m_printer->count() > 0);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(m_testPage, 0, Qt::AlignLeft);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CalibrationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CalibrationDialog::reject);
    connect(m_printer, &QComboBox::currentIndexChanged, this, &CalibrationDialog::loadStoredCalibration);
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] {
        // m_shown is copied first because each setValue in setCalibration fires valueChanged,
        // which rewrites m_shown from half-updated boxes. For example, 36 points shown as 0.500 in
        // becomes 12.70 mm.
        const Calibration current = m_shown;
        applyUnit();
        setCalibration(current);
    });
    for (QDoubleSpinBox* box : {m_offsetX, m_offsetY, m_scaleX, m_scaleY}) {
        // Each edit recomputes all four values in points from the boxes.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { m_shown = calibration(); });
    }
    connect(m_testPage, &QPushButton::clicked, this,
            [this] { Q_EMIT alignmentTestRequested(printerName(), calibration()); });

    setMinimumWidth(380);
    // applyUnit must run before the stored values are loaded, or setValue would clamp the offsets
    // to the spin box's default range.
    applyUnit();
    loadStoredCalibration();
}

QString CalibrationDialog::printerName() const
{
    return m_printer->currentText();
}

double CalibrationDialog::pointsPerUnit() const
{
    return m_unit->currentIndex() == 1 ? kPointsPerMillimetre : kPointsPerInch;
}

void CalibrationDialog::applyUnit()
{
    const bool millimetres = m_unit->currentIndex() == 1;
    // kCalibrationMaxOffset is in points; dividing it by points per unit gives the same limit in
    // inches or millimetres.
    const double limit = kCalibrationMaxOffset / pointsPerUnit();
    const QString suffix = millimetres ? QStringLiteral(" mm") : QStringLiteral(" in");
    for (QDoubleSpinBox* box : {m_offsetX, m_offsetY}) {
        // setDecimals and setRange may round or clamp the value. With signals blocked, m_shown is
        // not recomputed from old-unit numbers read as the new unit.
        const QSignalBlocker block(box);
        box->setDecimals(millimetres ? 2 : 3);
        box->setSingleStep(millimetres ? 0.1 : 0.005);
        box->setRange(-limit, limit);
        box->setSuffix(suffix);
    }
}

Calibration CalibrationDialog::calibration() const
{
    return {m_offsetX->value() * pointsPerUnit(), m_offsetY->value() * pointsPerUnit(), m_scaleX->value(),
            m_scaleY->value()};
}

void CalibrationDialog::setCalibration(const Calibration& calibration)
{
    // The boxes show offsets in the chosen unit, while Calibration keeps points.
    m_offsetX->setValue(calibration.offsetX / pointsPerUnit());
    m_offsetY->setValue(calibration.offsetY / pointsPerUnit());
    m_scaleX->setValue(calibration.scaleX);
    m_scaleY->setValue(calibration.scaleY);
    // Set last, so it holds exactly the values given rather than those recomputed through each
    // setValue.
    m_shown = calibration;
}

void CalibrationDialog::loadStoredCalibration()
{
    setCalibration(readCalibration(printerName()));
}

void CalibrationDialog::accept()
{
    // m_shown is saved as it stands; on failure the dialog stays open with the user's values.
    if (!writeCalibration(printerName(), m_shown)) {
        showMessage(appTitle(),
                    QStringLiteral("The calibration of the printer \"%1\" could not be saved in the settings.")
                        .arg(printerName()),
                    MessageIcon::Critical);
        return;
    }
    QDialog::accept();
}

} // namespace dossaro
