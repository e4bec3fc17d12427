#pragma once

#include <QByteArray>
#include <QString>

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

PasswordHash hashPassword(const QString& password, int iterations = kPasswordIterations);
bool verifyPassword(const QString& password, const PasswordHash& stored);
// A password check as the engine runs it: verifyPassword with the verdicts remembered.
using PasswordCheck = std::function<bool(const QString& password, const PasswordHash& stored)>;
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace dossaro
