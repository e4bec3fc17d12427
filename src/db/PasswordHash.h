#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

// Salted, deliberately slow password hashes (PBKDF2 with HMAC-SHA-256). Only hashes are stored.
namespace dossaro {

struct PasswordHash
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

inline constexpr int kPasswordIterations = 20000;

// What a stored key may hold. The values come from files that anyone with access to them can change: a count
// of 2^31 would hold the start for an hour, a long hash multiplies the work. The largest count keeps one check
// well under a second.
inline constexpr qint64 kMinPasswordIterations = 1000;
inline constexpr qint64 kMaxPasswordIterations = 100000;
inline constexpr qsizetype kMinSaltLength = 8;
inline constexpr qsizetype kMaxSaltLength = 64;
inline constexpr qsizetype kMinHashLength = 16;
inline constexpr qsizetype kMaxHashLength = 64;

bool isWithinBounds(const PasswordHash& stored);
// A stored key from its column values; false, with nothing hashed, when a value is missing, not a number where
// a count belongs, or out of bounds.
bool readPasswordHash(const QVariant& salt, const QVariant& hash, const QVariant& iterations, PasswordHash* out);

PasswordHash hashPassword(const QString& password, int iterations = kPasswordIterations);
// False without hashing for a key out of bounds.
bool verifyPassword(const QString& password, const PasswordHash& stored);
// A password check as the engine runs it: verifyPassword with the verdicts remembered.
using PasswordCheck = std::function<bool(const QString& password, const PasswordHash& stored)>;
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace dossaro
