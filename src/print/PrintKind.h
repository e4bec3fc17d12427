#pragma once

#include <QString>

// The print window's eight outputs, numbered as its kind combo box lists them.
namespace dossaro {

enum class PrintKind {
    DocumentLabel = 0,
    FileFolderLabel = 1,
    HangingFolderLabel = 2,
    FileCabinetLabel = 3,
    FileCabinetReport = 4,
    HangingFolderReport = 5,
    FileFolderReport = 6,
    DocumentIndexReport = 7,
};

inline constexpr int kPrintKindCount = 8;

bool isLabelKind(PrintKind kind);
// The combo box item ("Document Label on Avery 5160", ...), exactly as shown.
QString printKindText(PrintKind kind);
// The report definition's file name in the program folder ("lbl5160.rpt", ...).
QString reportFileName(PrintKind kind);
// That file's path in the program folder.
QString reportFilePath(PrintKind kind);

} // namespace dossaro
