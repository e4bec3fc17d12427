#pragma once

#include "maintenance/SheetTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// Reads the cells of an Office Open XML workbook (.xlsx) as text: shared and inline strings, numbers, booleans, the
// value last calculated for a formula, and numbers styled as dates as "yyyy-mm-dd". No part is read beyond the
// limits, whatever sizes the archive states, so that a small file that unpacks to gigabytes is stopped early.
namespace dossaro {

class XlsxReader
{
public:
    explicit XlsxReader(const SheetLimits& limits = {});
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    // Opens the archive and reads the list of sheets, the shared strings and the styles. False with a message for a
    // file that is no zip archive, an archive that is no workbook, or a part past the limits.
    bool open(const QString& path, QString* error);
    // The sheets' names in the workbook's order.
    const QStringList& sheetNames() const { return m_sheetNames; }
    // The cells of sheet `index` (0-based); rows without any value are left out.
    bool readSheet(int index, SheetTable* table, QString* error);

private:
    struct Archive;
    bool readPart(const QString& name, QByteArray* bytes, QString* error);
    bool hasPart(const QString& name) const;
    bool readWorkbook(QString* error);
    bool readSharedStrings(const QString& name, QString* error);
    bool readStyles(const QString& name, QString* error);

    SheetLimits m_limits;
    std::unique_ptr<Archive> m_archive;
    qint64 m_bytesRead = 0;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
    // Per cell style: whether its number format shows a date.
    QList<bool> m_dateStyles;
    bool m_date1904 = false;
};

} // namespace dossaro
