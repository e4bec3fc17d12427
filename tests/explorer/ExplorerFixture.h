/*
 * Test helper that inserts one row into a test folder's Records table, splitting a slash path into
 * the five name columns from owner down to document, and storing NULL for "-" and for any empty
 * date, active flag or comments.
 */
#pragma once

#include "support/TestProgramFolder.h"

#include <QString>

namespace dossaro::test {

// Inserts one row; the path "A/B/H/F/d" gives the stored names (owner first), "-" stands for NULL.
inline bool addStoredRow(const TestProgramFolder& folder, const QString& path, const QString& date = {},
                         const QString& active = {}, const QString& comments = {})
{
    const QStringList names = path.split(QLatin1Char('/'));
    QVariantList values;
    // There are always five name values; "A/B" fills owner and cabinet, the three missing segments
    // become NULL, and segments past the fifth are dropped.
    for (int i = 0; i < 5; ++i) {
        const QString name = names.value(i);
        values << (i < names.size() && name != QLatin1String("-") ? QVariant(name) : QVariant());
    }
    values << (date.isEmpty() ? QVariant() : QVariant(date)) << (active.isEmpty() ? QVariant() : QVariant(active))
           << (comments.isEmpty() ? QVariant() : QVariant(comments));
    // The eight values bind to the placeholders in column order, and the result is whatever the
    // folder's exec reports.
    return folder.exec(QStringLiteral("INSERT INTO Records (Folder_Owner, File_Cabinet, Hanging_Folder, File_Folder,"
                                      " Document, Document_Date, Active_Document, Comments)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       values);
}

} // namespace dossaro::test
