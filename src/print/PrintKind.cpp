/*
 * Maps each PrintKind to the text of its combo box item and to the file name of its report
 * definition. It also tells label kinds from report kinds by their numeric value. reportFilePath
 * places that file name in the program folder through programFilePath.
 */
#include "print/PrintKind.h"

#include "core/ProgramFolder.h"

namespace dossaro {

// Label kinds are exactly the values 0 to 3; the report kinds 4 to 7, and any value cast from
// outside the enum, give false.
bool isLabelKind(PrintKind kind)
{
    return static_cast<int>(kind) >= 0 && static_cast<int>(kind) <= 3;
}

QString printKindText(PrintKind kind)
{
    // Every enumerator has a case, so the empty text after the switch is reached only by a value
    // cast from outside the enum, such as a bad combo index.
    switch (kind) {
    case PrintKind::DocumentLabel:
        return QStringLiteral("Document Label on Avery 5160");
    case PrintKind::FileFolderLabel:
        return QStringLiteral("File Folder Label on Avery 5266");
    case PrintKind::HangingFolderLabel:
        return QStringLiteral("Hanging Folder Label on Avery 11137");
    case PrintKind::FileCabinetLabel:
        // The combo box item has always carried this trailing blank.
        return QStringLiteral("File Cabinet Label on Avery 5371 ");
    case PrintKind::FileCabinetReport:
        return QStringLiteral("File Cabinet Report");
    case PrintKind::HangingFolderReport:
        return QStringLiteral("Hanging Folder Report");
    case PrintKind::FileFolderReport:
        return QStringLiteral("File Folder Report");
    case PrintKind::DocumentIndexReport:
        return QStringLiteral("Document Index Report");
    }
    return {};
}

QString reportFileName(PrintKind kind)
{
    // As with the texts, a value outside the enum gives an empty name.
    switch (kind) {
    case PrintKind::DocumentLabel:
        return QStringLiteral("lbl5160.rpt");
    case PrintKind::FileFolderLabel:
        return QStringLiteral("lbl5266.rpt");
    case PrintKind::HangingFolderLabel:
        return QStringLiteral("lbl11137.rpt");
    case PrintKind::FileCabinetLabel:
        return QStringLiteral("lbl5371.rpt");
    case PrintKind::FileCabinetReport:
        return QStringLiteral("FileCabinetIdxRpt.rpt");
    case PrintKind::HangingFolderReport:
        return QStringLiteral("HangingFolderIdxRpt.rpt");
    case PrintKind::FileFolderReport:
        return QStringLiteral("FileFolderIdxRpt.rpt");
    case PrintKind::DocumentIndexReport:
        return QStringLiteral("DocumentIdxRpt.rpt");
    }
    return {};
}

// An empty name from reportFileName is passed on to programFilePath unchanged.
QString reportFilePath(PrintKind kind)
{
    return programFilePath(reportFileName(kind));
}

} // namespace dossaro
