#pragma once

#include "support/TestProgramFolder.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Filing databases made in code for the compaction and repair tests, and ways to look at and damage the files.
namespace dossaro::test {

// Adds `count` rows, each with a comment of `commentLength` characters that differs from row to row.
bool fillRecords(const TestProgramFolder& folder, int count, int commentLength = 300);

QByteArray fileBytes(const QString& path);
bool writeFile(const QString& path, const QByteArray& content);

// Every column of every Records row of a database file, by Counter; read without the engine's login.
QMap<qint64, QString> recordsOf(const QString& path);
// The rows of a damaged database file that can still be read one by one, looked up by Counter from 1 to `last`.
QMap<qint64, QString> readableRecords(const QString& path, qint64 last);

// Page numbers of one table's or index's b-tree, in key order; pageType "leaf" or "internal".
QList<int> pagesOf(const QString& path, const QString& name, const QString& pageType);
bool overwritePages(const QString& path, const QList<int>& pages);

// The names of the files in the program folder (the settings folder left out), sorted.
QStringList folderFiles(const TestProgramFolder& folder);

// Whether the user "nobody" can read the file (tried as that user when running as root, else judged by the
// permissions granted to the group and to others). The folders above it must let that user through.
bool readableByAnotherUser(const QString& path);

// Sets the page count in a database file's header to "unknown", so that SQLite takes the file's length instead.
bool forgetHeaderPageCount(const QString& path);

} // namespace dossaro::test
