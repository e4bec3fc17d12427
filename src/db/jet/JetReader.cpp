#include "db/jet/JetReader.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <memory>
#include <vector>

namespace dossaro::jet {

namespace {

EngineError jetError(const QString& description)
{
    return EngineError{engine_error::MaintenanceFailed, description};
}

struct HandleCloser
{
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
struct TableFreer
{
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

} // namespace

bool readTable(const QString& path, const QString& tableName, JetTable* table, EngineError* error)
{
    // The library reads whatever it is given; a FIFO or a folder would never be a data file.
    if (!QFileInfo(path).isFile()) {
        *error = jetError(QStringLiteral("The file ") + path + QStringLiteral(" does not exist."));
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(name.constData(), MDB_NOFLAGS));
    if (!mdb) {
        *error = jetError(QStringLiteral("The file is not a data file of the previous version."));
        return false;
    }
    mdb_set_date_fmt(mdb.get(), "%m/%d/%Y");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        *error = jetError(QStringLiteral("The tables of the data file cannot be read."));
        return false;
    }
    QByteArray wanted = tableName.toUtf8();
    std::unique_ptr<MdbTableDef, TableFreer> def(mdb_read_table_by_name(mdb.get(), wanted.data(), MDB_TABLE));
    if (!def || !mdb_read_columns(def.get())) {
        *error = jetError(QStringLiteral("The data file has no table ") + tableName + QStringLiteral("."));
        return false;
    }
    mdb_rewind_table(def.get());
    const unsigned int count = def->num_cols;
    std::vector<std::vector<char>> values(count, std::vector<char>(MDB_BIND_SIZE + 1, '\0'));
    std::vector<int> lengths(count, 0);
    table->columns.clear();
    table->rows.clear();
    for (unsigned int i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        table->columns << QString::fromUtf8(column->name);
        mdb_bind_column(def.get(), static_cast<int>(i) + 1, values[i].data(), &lengths[i]);
    }
    while (mdb_fetch_row(def.get())) {
        QStringList row;
        for (unsigned int i = 0; i < count; ++i) {
            const int length = std::min(std::max(lengths[i], 0), static_cast<int>(MDB_BIND_SIZE));
            row << QString::fromUtf8(values[i].data(), length);
        }
        table->rows << row;
    }
    return true;
}

} // namespace dossaro::jet
