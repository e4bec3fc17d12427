#pragma once

#include "db/EngineError.h"
#include "db/PasswordHash.h"

#include <QString>

namespace dossaro {

class Database;

// The engine's account store (the workgroup file): users with salted password hashes, groups and
// memberships. Account names ignore letter case; passwords do not.
namespace account_store {

QString schema();
bool createUser(Database& store, const QString& user, const QString& personalId, const QString& password,
                EngineError* error);
// The same with a key derived before, for accounts that share one password.
bool createUser(Database& store, const QString& user, const QString& personalId, const PasswordHash& key,
                EngineError* error);
bool createGroup(Database& store, const QString& group, const QString& personalId, EngineError* error);
bool addMembership(Database& store, const QString& user, const QString& group, EngineError* error);
// The error for a stored password key out of bounds, naming the file that holds it.
EngineError keyOutOfBounds(const QString& path);
// True when the user exists and the password matches, as `check` finds; false with an engine error otherwise.
bool verifyLogin(Database& store, const QString& user, const QString& password, const PasswordCheck& check,
                 EngineError* error);

} // namespace account_store
} // namespace dossaro
