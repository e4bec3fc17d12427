/*
 * Drives checkLayers() against small source trees written into temporary folders. writeTree() lays
 * out the files, and found() runs the check and reduces each violation to "file:line" plus the
 * first five words of its reason. Each test compares that list against an expected one. The cases
 * cover a tree with no violations, includes that reach upward or into an unknown folder, and the
 * barcode library header used outside its adapter.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace dossaro::layers;

namespace {

// Writes the files of a made-up source tree: path, then its lines.
bool writeTree(const QString& root, const QList<std::pair<QString, QStringList>>& files)
{
    // Parent folders are created on demand, so a path like "ui/help/Index.cpp" needs no setup; the
    // first file that cannot be opened stops the loop with false.
    for (const auto& [path, lines] : files) {
        const QString full = QDir(root).filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    return true;
}

// "file:line" and the first five words of the reason.
QStringList found(const QString& root)
{
    QStringList lines;
    for (const Violation& violation : checkLayers(root)) {
        // section(' ', 0, 4) keeps words 0 to 4, so "core may not use db, ..." shortens to "core
        // may not use db,". That is enough to tell the rules apart without tying the tests to the
        // full wording.
        lines << violation.file + QLatin1Char(':') + QString::number(violation.line) + QLatin1Char(' ') +
                     violation.reason.section(QLatin1Char(' '), 0, 4);
    }
    return lines;
}

} // namespace

// Each slot builds its own temporary tree, so no test sees the files of another.
class TestLayerCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSoundTreePasses()
    {
        QTemporaryDir dir;
        // Each layer has an include that is allowed: the SQLite header in its connection file, the
        // PostgreSQL client header in its own file, a generated ui_ header, explorer using
        // maintenance and ui/help, app using explorer, and main.cpp at the root.
        QVERIFY(writeTree(
            dir.path(), {
                            {QStringLiteral("core/Settings.h"), {QStringLiteral("#include <QString>")}},
                            {QStringLiteral("db/SqliteConnection.cpp"),
                             {QStringLiteral("#include \"db/SqliteConnection.h\""),
                              QStringLiteral("#include \"core/Settings.h\""), QStringLiteral("#include <sqlite3.h>")}},
                            {QStringLiteral("db/PgConnection.cpp"), {QStringLiteral("#include <libpq-fe.h>")}},
                            {QStringLiteral("explorer/Tree.cpp"),
                             {QStringLiteral("#include \"explorer/Tree.h\""), QStringLiteral("#include \"ui_Tree.h\""),
                              QStringLiteral("#include \"maintenance/Compact.h\""),
                              QStringLiteral("#include \"ui/help/Index.h\"")}},
                            {QStringLiteral("app/App.cpp"), {QStringLiteral("#include \"explorer/Tree.h\"")}},
                            {QStringLiteral("main.cpp"), {QStringLiteral("#include \"app/App.h\"")}},
                        }));
        QCOMPARE(found(dir.path()), QStringList());
    }

    void everyUpwardIncludeIsNamedWithItsLine()
    {
        QTemporaryDir dir;
        QVERIFY(writeTree(
            dir.path(), {
                            {QStringLiteral("core/Settings.h"),
                             {QStringLiteral("#pragma once"), QString(), QStringLiteral("#include \"db/Database.h\"")}},
                            {QStringLiteral("db/Records.cpp"),
                             {QStringLiteral("#include \"db/Records.h\""), QStringLiteral("#include <sqlite3.h>"),
                              QStringLiteral("#include <libpq-fe.h>")}},
                            {QStringLiteral("db/Database.cpp"), {QStringLiteral("#include <sqlite3.h>")}},
                            {QStringLiteral("db/SqliteConnection.cpp"), {QStringLiteral("#include \"libpq-fe.h\"")}},
                            {QStringLiteral("ui/help/Index.cpp"),
                             {QStringLiteral("// #include \"app/App.h\" in a comment is no include"),
                              QStringLiteral("  #  include \"explorer/Tree.h\"")}},
                            {QStringLiteral("explorer/Tree.cpp"),
                             {QStringLiteral("#include \"app/App.h\""), QStringLiteral("#include \"stray/X.h\"")}},
                            {QStringLiteral("stray/X.cpp"), {QStringLiteral("#include \"core/Settings.h\"")}},
                        }));
        // The expected list is ordered by file and then line. The engine headers are reported in
        // every file but their own adapter, the quoted form of the PostgreSQL header included.
        // stray/X.cpp is reported as a folder without a place, and explorer/Tree.cpp for including
        // from it.
        QCOMPARE(found(dir.path()), (QStringList{
                                        QStringLiteral("core/Settings.h:3 core may not use db,"),
                                        QStringLiteral("db/Database.cpp:1 only the engine's adapter files"),
                                        QStringLiteral("db/Records.cpp:2 only the engine's adapter files"),
                                        QStringLiteral("db/Records.cpp:3 only the engine's adapter files"),
                                        QStringLiteral("db/SqliteConnection.cpp:1 only the engine's adapter files"),
                                        QStringLiteral("explorer/Tree.cpp:1 explorer may not use app,"),
                                        QStringLiteral("explorer/Tree.cpp:2 includes from stray, which has"),
                                        QStringLiteral("stray/X.cpp:1 folder stray has no place"),
                                        QStringLiteral("ui/help/Index.cpp:2 ui may not use explorer,"),
                                    }));
    }

    void theBarcodeEncoderOnlyInItsAdapter()
    {
        QTemporaryDir dir;
        // Only print/BarcodeSymbol.cpp may include the barcode library header. Another print file
        // and a db file are both reported, and the quoted form of the include is caught too.
        QVERIFY(
            writeTree(dir.path(),
                      {
                          {QStringLiteral("print/BarcodeSymbol.cpp"),
                           {QStringLiteral("#include \"print/BarcodeSymbol.h\""), QStringLiteral("#include <zint.h>")}},
                          {QStringLiteral("print/LabelPages.cpp"), {QStringLiteral("#include <zint.h>")}},
                          {QStringLiteral("db/Records.cpp"), {QStringLiteral("#include \"zint.h\"")}},
                      }));
        QCOMPARE(found(dir.path()), (QStringList{
                                        QStringLiteral("db/Records.cpp:1 only the barcode adapter may"),
                                        QStringLiteral("print/LabelPages.cpp:1 only the barcode adapter may"),
                                    }));
    }
};

// Runs without a GUI, since the check only reads files and no widgets are made.
QTEST_GUILESS_MAIN(TestLayerCheck)
#include "TestLayerCheck.moc"
