#pragma once

#include "db/RecordData.h"
#include "entry/EntryRequest.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The rules behind the Save button of the five entry windows, without a window: what a name field may hold,
// what a date field must hold, the record a Save stores, which record operation stores it, the tree node to
// select afterwards and whether to offer another entry. The windows read their fields into these and show
// what they answer.
namespace dossaro {

inline const QString kMoreDataTitle = QStringLiteral("More Data?");
inline const QString kEmptyNameMessage = QStringLiteral("Incorrect Entry!.  Please enter a value.");
inline const QString kNameTooLongMessage =
    QStringLiteral("You have exceeded the allowable length! ") +
    QStringLiteral(" This may be due to the internal conversion of special characters.") + QStringLiteral("\r\n") +
    QStringLiteral("Please minimize the number of special characters for you entry.");
inline const QString kInvalidDateMessage = QStringLiteral("Invalid entry. Please enter a valid date.");
// The longest comments typed into the document window: about a printed page of the document index, which lays
// comments out in one column, and far below what one cell of the spreadsheet export holds (32,767 characters).
// Comments stored longer by other means are kept as they are while they are left unchanged.
inline constexpr int kMaxTypedCommentsLength = 4000;
inline const QString kCommentsTooLongMessage =
    QStringLiteral("You have exceeded the allowable length for the comments which must be less or equal to: ") +
    QString::number(kMaxTypedCommentsLength) + QStringLiteral(" characters.");
// How the date field shows a date, month first.
inline const QString kEntryDateFormat = QStringLiteral("MM/dd/yyyy");

class EntryRules
{
public:
    enum class NameProblem { None, Empty, TooLong };
    // The record operation a Save runs.
    enum class Operation {
        AddFolderOwner,   // IsNameFree, then AddFolderOwnerRow
        AddEntry,         // AddEntry (documents: with their link)
        RenameEntry,      // RenameEntryIfFree
        SaveDocumentEdit, // SaveDocumentEdit (with the document's link)
    };
    // What came of storing a record.
    enum class Outcome {
        Stored,
        Refused,     // refused or failed; the window stays open for correction
        FailedClose, // failed in a way that closes the window
    };

    // The message for a name problem; empty for none.
    static QString nameMessage(NameProblem problem);
    // Checks a trimmed name: empty, or longer than the stored length once encoded.
    static NameProblem checkName(const QString& trimmedName);
    // The text of a date field ("MM/DD/YYYY", blanks or "_" where nothing was typed) as a date; an invalid
    // date for anything else, an impossible date or a partly typed one.
    static QDate parseDate(const QString& text);
    static QString dateText(const QDate& date);
    // "YES" for a checked box, "NO" otherwise.
    static QString activeText(bool checked);
    // The comments to store: the stored ones when the field shows them unchanged (the field gives line breaks
    // back as LF alone, so CR LF from an earlier version would otherwise read as an edit), else what was typed.
    static QString commentsToStore(const QString& typed, const QString& stored);
    // Whether the comments typed may be stored: at most kMaxTypedCommentsLength characters, unless they are the
    // stored ones unchanged.
    static bool commentsFit(const QString& typed, const QString& stored);
    // The refusal of a file chosen as a document's electronic version whose path, in the stored form that the
    // link column keeps at most kDocumentLinkCapacity characters of, is too long; empty when it fits.
    static QString linkPathProblem(const QString& path);
    // Whether the "More Data?" question is asked after an add, from the AddMoreData setting's value.
    static bool asksForMore(const QString& addMoreDataSetting);
    // "Do you want to enter another Folder Owner?" and so on.
    static QString moreDataQuestion(Level level);
    // The window's caption after the program title, its help topic, its object name.
    static QString captionText(Level level);
    static int helpTopic(Level level);
    static QString windowName(Level level);
    // The name fields of the window for `level`, from the owner down to its own.
    static QList<Level> nameLevels(Level level);

    explicit EntryRules(const EntryRequest& request);

    const EntryRequest& request() const { return m_request; }
    Level level() const { return m_request.level(); }
    bool isRename() const { return m_request.isRename() && level() != Level::FolderOwner; }
    Operation operation() const;

    // The record a Save stores: the trimmed names from the owner down to the window's level and the window's
    // level; a document window adds its active text, date, comments and link.
    RecordData buildRecord(const QStringList& trimmedNames) const;

    // The node key the opener selects for the saved record (its file folder's for a document); set when the
    // rules say, see keyBeforeStoring().
    static QString nodeKey(const RecordData& record);
    // The lower folder windows give their key as soon as the fields are valid, whatever the outcome; the owner
    // window only after a successful add; the document window never.
    bool keyBeforeStoring() const;
    bool keyAfterStoring() const { return level() == Level::FolderOwner; }

    // Runs the record operation for `record`; the operations show their own refusals and errors, and the owner's
    // name check is refused here with "Cannot add ...".
    Outcome store(const RecordData& record) const;
    // The request's entry with the stored record's values, after a rename or a document edit.
    RecordData updatedEntry(const RecordData& record) const;

private:
    EntryRequest m_request;
};

} // namespace dossaro
