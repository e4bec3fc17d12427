#pragma once

#include "maintenance/ImportTable.h"
#include "maintenance/SheetTable.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The preview of an import, before anything is written: what each column is taken as (a column of an unknown header
// starts as "(ignore)"), how many entries are new, already present or in error, and each row in error with its line,
// column and reason. Import is enabled when there is something to write; the window is then accepted.
namespace dossaro {

class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    // `readSheet` gives the cells of a sheet of the file (by index into `sheetNames`; a text file has one), or false
    // with a message; `present` tells for each entry whether the filing database holds it, and which entries to add
    // have a code another entry has.
    using SheetSource = std::function<bool(int sheet, SheetTable* table, QString* error)>;
    using PresenceCheck =
        std::function<bool(const QList<ImportEntry>&, QList<bool>*, QList<CodeClash>*, QString* error)>;
    ImportWindow(const QString& fileName, const QStringList& sheetNames, bool commaSeparated, SheetSource readSheet,
                 PresenceCheck present, QWidget* parent = nullptr);

    // The entries to write: new ones, and those present when Update existing entries is ticked.
    QList<ImportEntry> entriesToImport() const;
    bool updateExisting() const;
    // The counts shown, for the result message.
    qint64 newCount() const { return m_new; }
    qint64 presentCount() const { return m_present; }
    qint64 errorRowCount() const { return m_errorRows; }

private:
    void loadSheet(int sheet);
    void fillColumns();
    void refresh();
    ImportSettings settings() const;

    SheetSource m_readSheet;
    PresenceCheck m_presence;
    bool m_commaSeparated = false;
    SheetTable m_table;
    QString m_sheetError;
    ImportPlan m_plan;
    QList<bool> m_presentFlags;
    qint64 m_new = 0;
    qint64 m_present = 0;
    qint64 m_errorRows = 0;

    QComboBox* m_sheet = nullptr;
    QLabel* m_sheetLabel = nullptr;
    QComboBox* m_separator = nullptr;
    QLabel* m_separatorLabel = nullptr;
    QTableWidget* m_columns = nullptr;
    QLabel* m_summary = nullptr;
    QCheckBox* m_update = nullptr;
    QTableWidget* m_problems = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace dossaro
