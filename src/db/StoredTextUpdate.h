#pragma once

#include "db/Database.h"
#include "db/EngineError.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>

// The one-time update of every stored name and comment to the current encoding and length rules: each value is
// decoded (which also turns the character-code forms of earlier versions into plain characters) and encoded
// again; a value whose encoded form is too long loses the characters that need tokens, and one that is then empty
// becomes a number followed by "FieldReplaced".
namespace dossaro {

inline constexpr int kMaxCommentsLength = 255;

// Hands out the numbers of the replacement names, 1 to 10,000,000.
using ReplacementNumbers = std::function<int()>;
// The same sequence at every call: a run repeats the numbers of the previous one.
ReplacementNumbers defaultReplacementNumbers();

// The stored form of `stored` under the current rules, for a column whose limit is `limit` characters.
QString updatedStoredText(const QString& stored, int limit, const ReplacementNumbers& numbers);

// The six text columns and their limits: the five names 40 characters, the comments 255.
enum class StoredTextColumn { FolderOwner, FileCabinet, HangingFolder, FileFolder, Document, Comments };
inline constexpr int kStoredTextColumnCount = 6;

// Brings stored values to the current rules for a run over many rows: a value that several rows share in a column
// (an owner, a cabinet shared by its rows) gets the same replacement number in all of them, so that the rows still
// form one path.
class StoredTextRules
{
public:
    explicit StoredTextRules(ReplacementNumbers numbers);
    QString updated(StoredTextColumn column, const QString& stored);

private:
    ReplacementNumbers m_numbers;
    // Only the values that drew a replacement number are remembered: the rest come out the same every time.
    std::array<QHash<QString, QString>, kStoredTextColumnCount> m_replaced;
};

enum class StoredTextUpdate { Updated, EmptyTable, Failed };

// Rewrites the names of the five levels and the comments of every row of `db` in one transaction, through one
// StoredTextRules; on a failure the transaction is rolled back and `error` says why.
StoredTextUpdate updateStoredTexts(Database& db, const ReplacementNumbers& numbers, EngineError* error);
// The same on the filing database of the program folder.
StoredTextUpdate updateStoredTexts(const ReplacementNumbers& numbers, EngineError* error);

} // namespace dossaro
