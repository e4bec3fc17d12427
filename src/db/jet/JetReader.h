#pragma once

#include "db/EngineError.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Reads tables of the old engine's (Jet) data files, read-only. The reading library can loop for ever or crash on a
// damaged file, so it runs in a process of our own, the reader executable beside the program, under a memory and a
// processor-time limit; the reader is killed when it stays silent too long. A reader that crashes, is killed or
// talks nonsense makes the file "damaged"; nothing of it reaches the caller but the rows read before. Every value
// comes as text; dates as "mm/dd/yyyy"; an empty value and a NULL both read as the empty text.
namespace dossaro::jet {

inline const QString kReaderName = QStringLiteral("dossaro_jet_reader");

// The reader executable: beside the running program, else in the program folder. Empty when neither holds it.
QString readerExecutable();

struct ReaderOptions
{
    // Empty: readerExecutable().
    QString executable;
    // The longest the reader may go without handing over anything.
    int silenceLimitMs = 30000;
    // The reader's address space and processor time.
    int memoryLimitMiB = 512;
    int cpuLimitSeconds = 600;
    // Asked about every 50 ms while the reader is awaited; false stops the read (isCancelled()).
    std::function<bool()> goOn;
};

// One table, row by row, as the reader hands it over.
class TableStream
{
public:
    explicit TableStream(ReaderOptions options = {});
    ~TableStream();
    TableStream(const TableStream&) = delete;
    TableStream& operator=(const TableStream&) = delete;

    // Starts the reader on the file and waits for the table's columns; false with error() otherwise.
    bool open(const QString& path, const QString& table);
    const QStringList& columns() const { return m_columns; }
    // The number of rows the file states for the table (a damaged file may state anything).
    qint64 statedRows() const { return m_statedRows; }
    // The next row; false at the end of the table, on an error (error() is set) or when stopped (isCancelled()).
    bool next(QStringList* row);
    const EngineError& error() const { return m_error; }
    bool isCancelled() const { return m_cancelled; }

private:
    struct Frame
    {
        char tag = 0;
        QByteArray payload;
    };
    bool nextFrame(Frame* frame);
    bool takeFrame(Frame* frame);
    bool fail(const QString& description);
    void stop();

    ReaderOptions m_options;
    QProcess m_process;
    QString m_path;
    QByteArray m_buffer;
    QStringList m_columns;
    qint64 m_statedRows = -1;
    EngineError m_error;
    bool m_ended = false;
    bool m_cancelled = false;
};

struct JetTable
{
    QStringList columns;
    QList<QStringList> rows;
};

// The whole table; false with the reason when the file is no old-engine data file, has no table of that name or
// seems damaged.
bool readTable(const QString& path, const QString& tableName, JetTable* table, EngineError* error,
               const ReaderOptions& options = {});

// The text of a file the reader could not get through.
QString damagedFileText(const QString& path);

} // namespace dossaro::jet
