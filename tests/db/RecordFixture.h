#pragma once

#include "db/RecordData.h"
#include "support/RecordingMessageService.h"
#include "support/RowHelpers.h"
#include "support/TestProgramFolder.h"

#include <QMap>
#include <QMetaType>
#include <QStringList>

#include <memory>

// Small filing systems built in code for the record-operation tests, and a way to see which rows an
// operation changed. A path is written "A/B/H" (owner, cabinet, hanging folder, ...).
namespace dossaro::test {

// Inserts one row directly, names exactly as given (stored form). Documents get the given details.
void addRow(const TestProgramFolder& folder, const QString& storedPath, const QDate& date = {},
            const QString& active = {}, const QString& comments = {});

// The standard fixture: owners A and D; A/B with A/B/H, A/B/H/F and its document A/B/H/F/d1
// (2020-01-02, "YES", "c1"), A/B/K; A/C; D/B with D/B/H.
void buildFixture(const TestProgramFolder& folder);

// Every row by Counter: its stored path, a "*" appended when it is marked.
QMap<qint64, QString> table(const TestProgramFolder& folder);

// What changed between two tables, sorted: "old>new" for a changed row, "old>" for a deleted one,
// ">new" for an inserted one.
QStringList changes(const QMap<qint64, QString>& before, const QMap<qint64, QString>& after);

// Every column of every row, to show that nothing at all changed.
QStringList everything(const TestProgramFolder& folder);

// One program folder per test class, its database file replaced by a fresh copy of the shipped one before
// each test function (the folder's path stays, so the engine's login checks are made once), and a fresh
// message recorder for each test function.
class RecordTestBase
{
protected:
    void setUpFolder(bool withFixture = true);
    void tearDownFolder();
    const TestProgramFolder& folder() const { return *m_folder; }
    RecordingMessageService& messages() { return *m_messages; }

    // Makes every change of the named kind (INSERT, UPDATE or DELETE) fail after it was made.
    void failEvery(const QString& kind, const QString& when = QStringLiteral("1"));

private:
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<RecordingMessageService> m_messages;
};

// The message of failEvery's refusals.
inline const QString kRefusedByTest = QStringLiteral("refused by test");

} // namespace dossaro::test

Q_DECLARE_METATYPE(dossaro::RecordData)
