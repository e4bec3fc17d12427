/*
 * Creates and checks engine accounts in a Database. schema gives the three tables, and the create
 * functions insert rows with bound parameters. verifyLogin reads a user's salt, hash and iteration
 * count and hands them, with the password, to the caller's check. An unknown user and a wrong
 * password yield the same refusal, and each error is written only when the caller passed a place
 * for it.
 */
#include "db/AccountStore.h"

#include "db/Database.h"

#include <QDir>

namespace dossaro::account_store {

namespace {

EngineError refused()
{
    return EngineError{engine_error::AccountRefused, QStringLiteral("Not a valid account name or password.")};
}

} // namespace

EngineError keyOutOfBounds(const QString& path)
{
    return EngineError{engine_error::KeyOutOfBounds, QStringLiteral("The password key stored in ") +
                                                         QDir::toNativeSeparators(path) +
                                                         QStringLiteral(" is damaged or not valid.")};
}

QString schema()
{
    // COLLATE NOCASE makes the name keys and lookups ignore letter case, so "Ann" and "ann" are
    // one account. Memberships' key pair lets each user join each group only once.
    return QStringLiteral(
        "CREATE TABLE Users (Name TEXT PRIMARY KEY COLLATE NOCASE, PersonalId TEXT NOT NULL,"
        " Salt BLOB NOT NULL, Hash BLOB NOT NULL, Iterations INTEGER NOT NULL);"
        "CREATE TABLE Groups (Name TEXT PRIMARY KEY COLLATE NOCASE, PersonalId TEXT NOT NULL);"
        "CREATE TABLE Memberships (UserName TEXT NOT NULL COLLATE NOCASE REFERENCES Users(Name),"
        " GroupName TEXT NOT NULL COLLATE NOCASE REFERENCES Groups(Name), PRIMARY KEY (UserName, GroupName));");
}

bool createUser(Database& store, const QString& user, const QString& personalId, const QString& password,
                EngineError* error)
{
    // Derives a fresh key from the password with hashPassword and stores it through the overload
    // below.
    return createUser(store, user, personalId, hashPassword(password), error);
}

bool createUser(Database& store, const QString& user, const QString& personalId, const PasswordHash& key,
                EngineError* error)
{
    // Never below what a login accepts: such an account could not log in.
    if (!isWithinBounds(key)) {
        if (error) {
            *error = EngineError{engine_error::KeyOutOfBounds, QStringLiteral("The password key is not valid.")};
        }
        return false;
    }
    // Values are bound rather than spliced into the SQL; a name already taken is refused by the
    // primary key.
    return store.execute(
        QStringLiteral("INSERT INTO Users (Name, PersonalId, Salt, Hash, Iterations) VALUES (?, ?, ?, ?, ?)"),
        {user, personalId, key.salt, key.hash, key.iterations}, error);
}

bool createGroup(Database& store, const QString& group, const QString& personalId, EngineError* error)
{
    return store.execute(QStringLiteral("INSERT INTO Groups (Name, PersonalId) VALUES (?, ?)"), {group, personalId},
                         error);
}

bool addMembership(Database& store, const QString& user, const QString& group, EngineError* error)
{
    return store.execute(QStringLiteral("INSERT INTO Memberships (UserName, GroupName) VALUES (?, ?)"), {user, group},
                         error);
}

bool verifyLogin(Database& store, const QString& user, const QString& password, const PasswordCheck& check,
                 EngineError* error)
{
    RowSet rows;
    EngineError readError;
    // A failed read is wrapped as AccountStoreUnreadable, carrying the store's description in
    // parentheses.
    if (!store.snapshot(QStringLiteral("SELECT Salt, Hash, Iterations FROM Users WHERE Name = ?"), {user}, &rows,
                        &readError)) {
        if (error) {
            *error =
                EngineError{engine_error::AccountStoreUnreadable, QStringLiteral("The account store cannot be read (") +
                                                                      readError.description + QStringLiteral(").")};
        }
        return false;
    }
    // No row, or more than one, is handled as an unknown user.
    if (rows.recordCount() != 1) {
        // An unknown user costs what a wrong password costs, and is remembered like one: it is checked against
        // a hash no password gives.
        check(password, PasswordHash{QByteArray(16, '\0'), QByteArray(32, '\0'), kPasswordIterations});
        if (error) {
            *error = refused();
        }
        return false;
    }
    PasswordHash stored;
    // A stored key that readPasswordHash rejects is reported as damaged, naming the store's file,
    // and is never checked.
    if (!readPasswordHash(rows.value(0), rows.value(1), rows.value(2), &stored)) {
        if (error) {
            *error = keyOutOfBounds(store.path());
        }
        return false;
    }
    // Only the check's result separates success from the same refusal an unknown user gets.
    if (!check(password, stored)) {
        if (error) {
            *error = refused();
        }
        return false;
    }
    return true;
}

} // namespace dossaro::account_store
