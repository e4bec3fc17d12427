/*
 * Previews an import before anything is written: the constructor builds the widgets and loads the
 * first sheet. `loadSheet` reads a sheet through the `SheetSource` callback, and `fillColumns`
 * gives each header column a field choice guessed from its header. `refresh` runs after every
 * choice or sheet change and rebuilds everything from those choices: the plan from `planImport`,
 * the presence flags from the `PresenceCheck` callback, the summary, the problem list and the
 * import button. `m_plan.entries` and `m_presentFlags` are kept index for index, and
 * `entriesToImport` filters the entries by those flags and the update box.
 */
#include "maintenance/ImportWindow.h"

#include "core/AppInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dossaro {

namespace {

// A preview lists this many rows in error; the count above says how many there are in all.
constexpr int kShownProblems = 1000;

// Leaves out `Qt::ItemIsEditable`, so a preview cell can be selected and copied but not typed
// over.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// plural(1, "entry to add", "entries to add") gives "1 entry to add"; a count of 0 takes the
// plural form, "0 entries to add".
QString plural(qint64 count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

// The sheet combo is filled before its signal is connected, so `addItems` loads nothing. The
// single load is the direct `loadSheet(0)` at the end.
ImportWindow::ImportWindow(const QString& fileName, const QStringList& sheetNames, bool commaSeparated,
                           SheetSource readSheet, PresenceCheck present, QWidget* parent)
    : QDialog(parent), m_readSheet(std::move(readSheet)), m_presence(std::move(present)),
      m_commaSeparated(commaSeparated)
{
    setObjectName(QStringLiteral("ImportWindow"));
    setWindowTitle(appTitle() + QStringLiteral(" - Import"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* file = new QLabel(QFileInfo(fileName).fileName(), this);
    file->setObjectName(QStringLiteral("fileLabel"));
    file->setToolTip(fileName);
    form->addRow(QStringLiteral("File:"), file);
    m_sheet = new QComboBox(this);
    m_sheet->setObjectName(QStringLiteral("sheetChoice"));
    m_sheet->addItems(sheetNames);
    m_sheetLabel = new QLabel(QStringLiteral("Sheet:"), this);
    form->addRow(m_sheetLabel, m_sheet);
    m_separator = new QComboBox(this);
    m_separator->setObjectName(QStringLiteral("pathSeparator"));
    // The item data is the separator string `settings()` passes on as `pathSeparator`; the text is
    // only its label.
    m_separator->addItem(QStringLiteral("Owner > Cabinet"), QStringLiteral(" > "));
    m_separator->addItem(QStringLiteral("Owner\\Cabinet"), QStringLiteral("\\"));
    m_separator->addItem(QStringLiteral("Owner/Cabinet"), QStringLiteral("/"));
    m_separatorLabel = new QLabel(QStringLiteral("Path separator:"), this);
    form->addRow(m_separatorLabel, m_separator);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("What each column holds:"), this));
    m_columns = new QTableWidget(0, 2, this);
    m_columns->setObjectName(QStringLiteral("columnTable"));
    m_columns->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Imported as")});
    m_columns->horizontalHeader()->setStretchLastSection(true);
    m_columns->verticalHeader()->hide();
    layout->addWidget(m_columns, 3);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_update = new QCheckBox(QStringLiteral("&Update existing entries"), this);
    m_update->setObjectName(QStringLiteral("updateExisting"));
    m_update->setToolTip(QStringLiteral("A document already present takes the file's date, active flag, comments and "
                                        "electronic version; present folders stay as they are."));
    layout->addWidget(m_update);

    m_problems = new QTableWidget(0, 3, this);
    m_problems->setObjectName(QStringLiteral("problemTable"));
    m_problems->setHorizontalHeaderLabels({QStringLiteral("Line"), QStringLiteral("Column"), QStringLiteral("Reason")});
    m_problems->horizontalHeader()->setStretchLastSection(true);
    m_problems->verticalHeader()->hide();
    layout->addWidget(m_problems, 2);

    auto* buttons = new QDialogButtonBox(this);
    m_import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(QStringLiteral("importButton"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_update, &QCheckBox::toggled, this, &ImportWindow::refresh);
    connect(m_separator, &QComboBox::currentIndexChanged, this, &ImportWindow::refresh);
    connect(m_sheet, &QComboBox::currentIndexChanged, this, &ImportWindow::loadSheet);

    // A file with one sheet, or a comma-separated file with none to choose, shows no sheet choice.
    m_sheet->setVisible(sheetNames.size() > 1);
    m_sheetLabel->setVisible(sheetNames.size() > 1);
    resize(720, 560);
    loadSheet(0);
}

void ImportWindow::loadSheet(int sheet)
{
    m_sheetError.clear();
    // On a failed read the table is emptied and the error kept; `refresh` then shows that error,
    // because the table has fewer than two rows.
    if (!m_readSheet(sheet, &m_table, &m_sheetError)) {
        m_table = {};
    }
    fillColumns();
    refresh();
}

void ImportWindow::fillColumns()
{
    // `value(0)` gives an empty list for a table without rows, so the column table is left with no
    // rows.
    const QStringList header = m_table.rows.value(0);
    m_columns->setRowCount(static_cast<int>(header.size()));
    for (int column = 0; column < header.size(); ++column) {
        m_columns->setItem(column, 0,
                           fixedItem(sheetColumnName(column) + QStringLiteral(": ") + header.at(column).trimmed()));
        auto* choice = new QComboBox(m_columns);
        choice->setObjectName(QStringLiteral("field_") + QString::number(column));
        for (ImportField field : importFieldChoices()) {
            choice->addItem(importFieldHeader(field), static_cast<int>(field));
        }
        const std::optional<ImportField> field = fieldOfHeader(header.at(column));
        // A header of no field starts as Ignore, the first choice.
        choice->setCurrentIndex(static_cast<int>(importFieldChoices().indexOf(field.value_or(ImportField::Ignore))));
        // Only a non-blank header that names nothing is marked; blank headers are quietly ignored.
        if (!field && !header.at(column).trimmed().isEmpty()) {
            choice->setToolTip(QStringLiteral("The header names no field: choose what the column holds."));
            m_columns->item(column, 0)->setForeground(Qt::darkRed);
        }
        // Connected after the starting index is set, so filling the columns does not refresh once
        // per column.
        connect(choice, &QComboBox::currentIndexChanged, this, &ImportWindow::refresh);
        m_columns->setCellWidget(column, 1, choice);
    }
    m_columns->resizeColumnToContents(0);
    // Every column in sight up to eight, so that one still to be chosen is seen.
    const int shownRows = std::min(8, m_columns->rowCount());
    // With 3 columns the table is tall enough for 3 rows; with 20 it is tall enough for 8 and
    // scrolls.
    m_columns->setMinimumHeight(m_columns->horizontalHeader()->height() + 2 * m_columns->frameWidth() +
                                shownRows * m_columns->verticalHeader()->defaultSectionSize());
    // `settings()` reads the combos just filled, so the separator is guessed only when a header
    // mapped to Path. The blocker keeps this from refreshing; `loadSheet` refreshes once
    // afterwards.
    const int pathColumn = static_cast<int>(settings().fields.indexOf(ImportField::Path));
    if (pathColumn >= 0) {
        const QSignalBlocker block(m_separator);
        m_separator->setCurrentIndex(m_separator->findData(detectPathSeparator(m_table, pathColumn)));
    }
}

ImportSettings ImportWindow::settings() const
{
    ImportSettings chosen;
    for (int column = 0; column < m_columns->rowCount(); ++column) {
        // A row without a combo counts as Ignore, so `fields` stays one per column.
        const auto* choice = qobject_cast<QComboBox*>(m_columns->cellWidget(column, 1));
        chosen.fields << (choice ? static_cast<ImportField>(choice->currentData().toInt()) : ImportField::Ignore);
    }
    chosen.pathSeparator = m_separator->currentData().toString();
    // The apostrophe guard is removed only from comma-separated files.
    chosen.removeFormulaGuard = m_commaSeparated;
    return chosen;
}

void ImportWindow::refresh()
{
    const ImportSettings chosen = settings();
    const bool pathUsed = chosen.fields.contains(ImportField::Path);
    m_separator->setVisible(pathUsed);
    m_separatorLabel->setVisible(pathUsed);
    // Everything is reset first, so each early exit below leaves no entries, no problems and a
    // disabled import button.
    m_plan = {};
    m_presentFlags.clear();
    m_new = m_present = m_errorRows = 0;
    m_problems->setRowCount(0);
    QString text;
    // The sheet error comes first, then an empty sheet, then a header with no rows below it.
    if (m_table.rows.size() < 2) {
        text = !m_sheetError.isEmpty()  ? m_sheetError
               : m_table.rows.isEmpty() ? QStringLiteral("The sheet holds no rows.")
                                        : QStringLiteral("The file holds a header and no rows.");
    } else if (const QString problem = mappingProblem(chosen.fields); !problem.isEmpty()) {
        text = problem;
    } else {
        m_plan = planImport(m_table, chosen);
        QString error;
        QList<CodeClash> clashes;
        // When the presence check fails, entries and flags are dropped and its error is shown; the
        // row problems from `planImport` still fill the list.
        if (!m_presence(m_plan.entries, &m_presentFlags, &clashes, &error)) {
            m_plan.entries.clear();
            m_presentFlags.clear();
            text = error;
        } else {
            // Must run before the counts, since it moves entries with taken codes into the
            // problems and removes their flags.
            refuseTakenCodes(&m_plan, &m_presentFlags, clashes);
            m_present = m_presentFlags.count(true);
            m_new = m_plan.entries.size() - m_present;
            QSet<qint64> lines;
            for (const ImportProblem& problem : std::as_const(m_plan.problems)) {
                lines.insert(problem.line);
            }
            m_errorRows = lines.size();
            // For example: "3 entries to add, 1 already present (skipped), 0 rows in error."
            text = plural(m_new, QStringLiteral("entry to add"), QStringLiteral("entries to add")) +
                   QStringLiteral(", ") +
                   plural(m_present, QStringLiteral("already present"), QStringLiteral("already present")) +
                   (m_update->isChecked() ? QStringLiteral(" (documents updated)") : QStringLiteral(" (skipped)")) +
                   QStringLiteral(", ") +
                   plural(m_errorRows, QStringLiteral("row in error"), QStringLiteral("rows in error")) +
                   (m_errorRows > 0 ? QStringLiteral(" (not imported)") : QString()) + QLatin1Char('.');
            QStringList ignored;
            const QStringList header = m_table.rows.first();
            for (int column = 0; column < chosen.fields.size(); ++column) {
                // Blank headers are left out of the ignored list. `value` gives an empty header
                // when there are more fields than header cells.
                if (chosen.fields.at(column) == ImportField::Ignore && !header.value(column).trimmed().isEmpty()) {
                    ignored << sheetColumnName(column) + QStringLiteral(" (") + header.value(column).trimmed() +
                                   QLatin1Char(')');
                }
            }
            if (!ignored.isEmpty()) {
                text += QStringLiteral(" Ignored: column ") + ignored.join(QStringLiteral(", ")) + QLatin1Char('.');
            }
        }
    }
    m_summary->setText(text);
    // At most `kShownProblems` rows are listed; the summary's count covers all of them.
    const int shown = static_cast<int>(std::min<qsizetype>(m_plan.problems.size(), kShownProblems));
    m_problems->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const ImportProblem& problem = m_plan.problems.at(row);
        m_problems->setItem(row, 0, fixedItem(QString::number(problem.line)));
        m_problems->setItem(row, 1, fixedItem(problem.column));
        m_problems->setItem(row, 2, fixedItem(problem.reason));
    }
    m_problems->resizeColumnsToContents();
    m_problems->setVisible(shown > 0);
    // The button counts what `entriesToImport` would give, so toggling the update box changes the
    // number. Present folders never add to it.
    const qint64 written = entriesToImport().size();
    m_import->setEnabled(written > 0);
    m_import->setText(written > 0 ? QStringLiteral("&Import ") +
                                        plural(written, QStringLiteral("Entry"), QStringLiteral("Entries"))
                                  : QStringLiteral("&Import"));
}

QList<ImportEntry> ImportWindow::entriesToImport() const
{
    QList<ImportEntry> entries;
    // Bounded by both lists, so the flags left empty after a failed check select nothing.
    for (qsizetype i = 0; i < m_plan.entries.size() && i < m_presentFlags.size(); ++i) {
        const ImportEntry& entry = m_plan.entries.at(i);
        // A new entry is always taken. A present entry is taken only when it is a document and
        // updating is on, so present folders are never written.
        if (!m_presentFlags.at(i) || (m_update->isChecked() && entry.level == Level::Document)) {
            entries << entry;
        }
    }
    return entries;
}

bool ImportWindow::updateExisting() const
{
    return m_update->isChecked();
}

} // namespace dossaro
