#pragma once

#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

// The print tests' program folder: a fresh one with the build's report definitions copied in, and a small
// filing system. Owner Ann has cabinets Home and Work; Home holds hanging folders Taxes, Bills and Cars;
// Taxes the file folders Y2020 (documents Receipt and Return) and Y2021. Owner Bob has nothing.
namespace dossaro::test {

inline bool copyProgramFiles(const TestProgramFolder& folder, const QStringList& patterns)
{
    const QDir from(TestProgramFolder::programFilesFolder());
    bool copied = true;
    for (const QString& name : from.entryList(patterns, QDir::Files)) {
        copied = QFile::copy(from.filePath(name), folder.filePath(name)) && copied;
    }
    return copied;
}

inline void addPrintSample(const TestProgramFolder& folder)
{
    for (const char* path : {"Ann", "Ann/Home", "Ann/Home/Taxes", "Ann/Home/Bills", "Ann/Home/Cars",
                             "Ann/Home/Taxes/Y2020", "Ann/Home/Taxes/Y2021", "Ann/Work", "Bob"}) {
        QVERIFY(addStoredRow(folder, QString::fromLatin1(path)));
    }
    QVERIFY(addStoredRow(folder, QStringLiteral("Ann/Home/Taxes/Y2020/Receipt"), QStringLiteral("2020-04-01"),
                         QStringLiteral("YES"), QStringLiteral("paid")));
    QVERIFY(addStoredRow(folder, QStringLiteral("Ann/Home/Taxes/Y2020/Return"), QStringLiteral("2020-04-15"),
                         QStringLiteral("NO"), QStringLiteral("filed")));
}

inline qint64 markedRows(const TestProgramFolder& folder)
{
    return folder.count(QStringLiteral("SELECT COUNT(*) FROM Records WHERE Record_Marked <> 0"));
}

} // namespace dossaro::test
