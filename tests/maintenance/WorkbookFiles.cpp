/*
 * Builds minimal spreadsheet workbook packages for tests and writes them as zip archives with
 * libzip. workbookParts returns name and content pairs for the content types, package
 * relationships, a workbook with one "Folders" sheet, its relationships, the sheet wrapping the
 * caller's rows, shared strings and styles. writeZip adds the pairs to a new archive in list
 * order, and the archive is written only when it is closed.
 */
#include "maintenance/WorkbookFiles.h"

#include <QFile>

#include <zip.h>

namespace dossaro::test {

// Returns false if the archive can't be opened, a source can't be made or an entry can't be added;
// otherwise returns whether closing succeeded. ZIP_TRUNCATE drops any existing content at `path`.
bool writeZip(const QString& path, const ZipParts& parts)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        return false;
    }
    // The sources read the bytes when the archive is closed, so they are kept until then.
    QList<QByteArray> kept;
    for (const auto& part : parts) {
        kept << part.second;
        // The last argument 0 tells libzip not to free the buffer, which stays owned by `kept`.
        zip_source_t* source = zip_source_buffer(zip, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        // ZIP_FL_OVERWRITE lets a repeated part name replace the earlier entry instead of failing
        // the add.
        if (!source || zip_file_add(zip, part.first.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            // A source that failed to be added is still the caller's to free, and zip_discard
            // drops the archive without writing it.
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // The archive is written here; this is also where the sources read the kept bytes.
    return zip_close(zip) == 0;
}

ZipParts workbookParts(const QByteArray& sheetRows, const QByteArray& sharedStrings,
                       const QByteArray& workbookProperties)
{
    // The sheet's r:id "rId1" matches the workbook relationship rId1 that points to
    // worksheets/sheet1.xml, while rId2 and rId3 point to the shared strings and styles.
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    ZipParts parts;
    parts << qMakePair(QStringLiteral("[Content_Types].xml"),
                       QByteArray("<?xml version=\"1.0\"?><Types "
                                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"));
    parts << qMakePair(QStringLiteral("_rels/.rels"),
                       QByteArray("<?xml version=\"1.0\"?><Relationships "
                                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId1\" Type=\"") +
                           relations + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // workbookProperties is inserted inside <workbook> before <sheets>; an empty value leaves just
    // the sheet list.
    parts << qMakePair(QStringLiteral("xl/workbook.xml"),
                       QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"") + main + "\" xmlns:r=\"" + relations +
                           "\">" + workbookProperties +
                           "<sheets><sheet name=\"Folders\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    parts << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"),
                       QByteArray("<?xml version=\"1.0\"?><Relationships "
                                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId1\" Type=\"") +
                           relations +
                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                           "Type=\"" +
                           relations +
                           "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" "
                           "Type=\"" +
                           relations + "/styles\" Target=\"styles.xml\"/></Relationships>");
    parts << qMakePair(QStringLiteral("xl/worksheets/sheet1.xml"),
                       QByteArray("<?xml version=\"1.0\"?><worksheet xmlns=\"") + main + "\"><sheetData>" + sheetRows +
                           "</sheetData></worksheet>");
    parts << qMakePair(QStringLiteral("xl/sharedStrings.xml"),
                       QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + main + "\">" + sharedStrings + "</sst>");
    // Format 164 is defined here as "mm/dd/yyyy" and used by style 1; style 2 uses built-in format
    // 14 and style 0 uses format 0.
    parts << qMakePair(QStringLiteral("xl/styles.xml"),
                       QByteArray("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + main +
                           "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"mm/dd/yyyy\"/></numFmts>"
                           "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
                           "</cellXfs></styleSheet>");
    return parts;
}

} // namespace dossaro::test
