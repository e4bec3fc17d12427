/*
 * Enforces the include rules of a source tree. checkLayers lists every .h and .cpp file under the
 * root in sorted order and hands each to checkFile. checkFile ranks the file's top folder, scans
 * its lines for includes of a folder, of a database engine's header or of the barcode header, and
 * appends a Violation for each breach. The ranks come from order(), in which a folder may include
 * its own layer or any layer below it. Every check is line by line, and includes without a folder
 * part are ignored.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace dossaro::layers {

namespace {

// Layers from the bottom; folders in one inner list share a rank, so the window folders at rank 4
// may include one another.
const QList<QStringList>& order()
{
    static const QList<QStringList> layers = {
        {QStringLiteral("core")},
        {QStringLiteral("db")},
        {QStringLiteral("links")},
        {QStringLiteral("ui")},
        {QStringLiteral("entry"), QStringLiteral("find"), QStringLiteral("print"), QStringLiteral("maintenance"),
         QStringLiteral("explorer")},
        {QStringLiteral("app")},
    };
    return layers;
}

// Quoted in every message about a folder's place, so the reader sees the whole order.
const QString kOrderText =
    QStringLiteral("core <- db <- links <- ui <- entry, find, print, maintenance, explorer <- app <- src/");

// The layer's place from the bottom; -1 for a folder that has none.
int rankOf(const QString& folder)
{
    for (qsizetype rank = 0; rank < order().size(); ++rank) {
        if (order()[rank].contains(folder)) {
            return static_cast<int>(rank);
        }
    }
    return -1;
}

void checkFile(const QString& root, const QString& relative, QList<Violation>* violations)
{
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    // The top folder of the relative path: "db/Foo.cpp" gives "db", while "main.cpp" gives an
    // empty home.
    const QString home = slash < 0 ? QString() : relative.left(slash);
    // The files directly in the root sit above every layer.
    const int homeRank = home.isEmpty() ? static_cast<int>(order().size()) : rankOf(home);
    if (homeRank < 0) {
        violations->append(
            {relative, 1, QStringLiteral("folder ") + home + QStringLiteral(" has no place in ") + kOrderText});
        return;
    }
    QFile file(QDir(root).filePath(relative));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        violations->append({relative, 0, QStringLiteral("cannot be read")});
        return;
    }
    // Matches only quoted includes that have a folder part, capturing that folder, so "#include
    // \"x.h\"" and angle-bracket includes never count as layer uses.
    static const QRegularExpression quoted(QStringLiteral(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")"));
    static const QRegularExpression engineHeader(
        QStringLiteral(R"(^\s*#\s*include\s*[<"]((sqlite3(ext)?|libpq-fe)\.h)[>"])"));
    // Each engine's C header only in its adapter; SQLite's also in the whole-file copies and the SQL functions the
    // adapter shares with the loadable extension.
    static const QStringList sqliteFiles{QStringLiteral("db/SqliteConnection.cpp"),
                                         QStringLiteral("db/DatabaseCopy.cpp"), QStringLiteral("db/SqlFunctions.cpp"),
                                         QStringLiteral("db/extension/SqliteExtension.cpp")};
    static const QStringList postgresFiles{QStringLiteral("db/PgConnection.cpp")};
    // The barcode encoder's header likewise only in the print layer's adapter.
    static const QRegularExpression barcodeHeader(QStringLiteral(R"(^\s*#\s*include\s*[<"]zint\.h[>"])"));
    static const QString barcodeFile = QStringLiteral("print/BarcodeSymbol.cpp");
    int line = 0;
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine());
        ++line;
        const QRegularExpressionMatch engine = engineHeader.match(text);
        if (engine.hasMatch()) {
            // libpq-fe.h is allowed only in the PostgreSQL list; the two SQLite headers share the
            // SQLite list.
            const QStringList& allowed =
                engine.captured(1) == QLatin1String("libpq-fe.h") ? postgresFiles : sqliteFiles;
            if (!allowed.contains(relative)) {
                violations->append({relative, line,
                                    QStringLiteral("only the engine's adapter files may include ") +
                                        engine.captured(1) + QStringLiteral(" (") + allowed.join(QStringLiteral(", ")) +
                                        QStringLiteral(")")});
            }
            // An engine line is settled here and not checked again as a layer include.
            continue;
        }
        if (barcodeHeader.match(text).hasMatch()) {
            if (relative != barcodeFile) {
                violations->append({relative, line,
                                    QStringLiteral("only the barcode adapter may include zint.h (") + barcodeFile +
                                        QStringLiteral(")")});
            }
            continue;
        }
        const QRegularExpressionMatch match = quoted.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        const QString target = match.captured(1);
        const int targetRank = rankOf(target);
        if (targetRank < 0) {
            violations->append(
                {relative, line,
                 QStringLiteral("includes from ") + target + QStringLiteral(", which has no place in ") + kOrderText});
        } else if (targetRank > homeRank) {
            violations->append({relative, line,
                                (home.isEmpty() ? QStringLiteral("src/") : home) + QStringLiteral(" may not use ") +
                                    target + QStringLiteral(", a layer above it (") + kOrderText +
                                    QStringLiteral(")")});
        }
    }
}

} // namespace

QList<Violation> checkLayers(const QString& sourceRoot)
{
    // The root is made absolute so that relativeFilePath gives paths such as "db/Foo.cpp", the
    // form that the adapter lists compare against.
    const QDir root(QFileInfo(sourceRoot).absoluteFilePath());
    QStringList files;
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << root.relativeFilePath(it.next());
    }
    // Sorting makes the report come out in the same order on every run, whatever order the
    // directory iterator returns.
    files.sort();
    QList<Violation> violations;
    for (const QString& relative : std::as_const(files)) {
        checkFile(root.path(), relative, &violations);
    }
    return violations;
}

QString describe(const Violation& violation)
{
    return violation.file + QLatin1Char(':') + QString::number(violation.line) + QStringLiteral(": ") +
           violation.reason;
}

} // namespace dossaro::layers
