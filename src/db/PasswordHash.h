#pragma once

#include <QByteArray>
#include <QString>

// Salted, deliberately slow password hashes (PBKDF2 with HMAC-SHA-256). Only hashes are stored.
namespace dossaro {

struct PasswordHash
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

inline constexpr int kPasswordIterations = 20000;

PasswordHash hashPassword(const QString& password, int iterations = kPasswordIterations);
bool verifyPassword(const QString& password, const PasswordHash& stored);
// The same check, remembered for the process once it has passed (the hash is slow by design and
// every database open checks). forgetVerifiedPasswords() empties the memory.
bool verifyPasswordCached(const QString& password, const PasswordHash& stored);
void forgetVerifiedPasswords();
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace dossaro
