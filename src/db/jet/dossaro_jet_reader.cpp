// Reads one table of an old-engine (Jet) data file and writes it to standard output as frames (JetFrames.h). The
// program runs it as a process of its own because the reading library can loop for ever, or crash, on a damaged
// file: the limits set here end such a run (the address space stops a loop that keeps allocating, the processor
// time one that does not), and the program kills a reader that stops answering.
//
// Usage: dossaro_jet_reader <memory limit in MiB> <processor time limit in seconds> <file> <table>
// Exit status 0 after the end frame, 2 after an error frame, 64 for wrong arguments.
#include "db/jet/JetFrames.h"

#include <mdbtools.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#elif defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace frames = dossaro::jet::frames;

namespace {

void limitResources(long memoryMiB, long cpuSeconds)
{
#if defined(__unix__) || defined(__APPLE__)
    if (memoryMiB > 0) {
        const rlim_t bytes = static_cast<rlim_t>(memoryMiB) * 1024u * 1024u;
        const rlimit memory{bytes, bytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    if (cpuSeconds > 0) {
        const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    // A crash here is expected on a damaged file: no core file in the user's folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#else
    (void)memoryMiB;
    (void)cpuSeconds;
#endif
}

void write(frames::Tag tag, std::string_view payload)
{
    const std::string out = frames::frame(tag, payload);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int fail(const std::string& text)
{
    write(frames::Error, text);
    std::fflush(stdout);
    return 2;
}

bool isRegularFile(const char* path)
{
    struct stat info = {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

struct Reader
{
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;
    ~Reader()
    {
        if (table) {
            mdb_free_tabledef(table);
        }
        if (mdb) {
            mdb_close(mdb);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        return 64;
    }
    limitResources(std::strtol(argv[1], nullptr, 10), std::strtol(argv[2], nullptr, 10));
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const char* path = argv[3];
    std::string tableName = argv[4];
    // The library reads whatever it is given; a FIFO or a folder would never be a data file.
    if (!isRegularFile(path)) {
        return fail("The file does not exist.");
    }
    Reader reader;
    reader.mdb = mdb_open(path, MDB_NOFLAGS);
    if (!reader.mdb) {
        return fail("The file is not a data file of the previous version.");
    }
    mdb_set_date_fmt(reader.mdb, "%m/%d/%Y");
    if (!mdb_read_catalog(reader.mdb, MDB_TABLE)) {
        return fail("The tables of the data file cannot be read.");
    }
    reader.table = mdb_read_table_by_name(reader.mdb, tableName.data(), MDB_TABLE);
    if (!reader.table || !mdb_read_columns(reader.table)) {
        return fail("The data file has no table " + tableName + ".");
    }
    mdb_rewind_table(reader.table);
    const unsigned int count = reader.table->num_cols;
    std::vector<std::vector<char>> values(count, std::vector<char>(MDB_BIND_SIZE + 1, '\0'));
    std::vector<int> lengths(count, 0);
    std::string payload;
    for (unsigned int i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(reader.table->columns, i));
        frames::appendField(payload, column->name);
        mdb_bind_column(reader.table, static_cast<int>(i) + 1, values[i].data(), &lengths[i]);
    }
    write(frames::Columns, payload);
    payload.clear();
    frames::appendNumber(payload, reader.table->num_rows, 8);
    write(frames::StatedRows, payload);
    while (mdb_fetch_row(reader.table)) {
        payload.clear();
        for (unsigned int i = 0; i < count; ++i) {
            const int length = std::min(std::max(lengths[i], 0), static_cast<int>(MDB_BIND_SIZE));
            frames::appendField(payload, std::string_view(values[i].data(), static_cast<std::size_t>(length)));
        }
        write(frames::Row, payload);
    }
    write(frames::Done, {});
    return std::fflush(stdout) == 0 ? 0 : 2;
}
