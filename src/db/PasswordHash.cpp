/*
 * Derives, stores and checks salted password hashes with PBKDF2 over HMAC-SHA-256. hashPassword
 * draws a 16-byte random salt and derives a 32-byte hash. readPasswordHash turns column values
 * into a key only when they pass the bounds. verifyPassword refuses any key out of bounds, derives
 * again with the stored salt and count, and compares the result with the stored hash.
 */
#include "db/PasswordHash.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace dossaro {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray derived;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Each pass makes one 32-byte block, numbered from 1 as a big-endian 4-byte counter after the
    // salt. Blocks are appended until `length` is reached and the excess is cut off, so a length
    // of 40 takes blocks 1 and 2 and keeps 40 of their 64 bytes.
    for (quint32 block = 1; derived.size() < length; ++block) {
        QByteArray counter(4, '\0');
        counter[0] = static_cast<char>((block >> 24) & 0xff);
        counter[1] = static_cast<char>((block >> 16) & 0xff);
        counter[2] = static_cast<char>((block >> 8) & 0xff);
        counter[3] = static_cast<char>(block & 0xff);
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
        // The first round hashes salt and counter, each later round the previous round's output;
        // all rounds are XORed into t, so `iterations` of 1 gives the first round alone.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < t.size(); ++j) {
                t[j] = static_cast<char>(t[j] ^ u[j]);
            }
        }
        derived += t;
    }
    return derived.left(length);
}

PasswordHash hashPassword(const QString& password, int iterations)
{
    PasswordHash result;
    result.salt.resize(16);
    // Four 32-bit random words fill exactly the 16 bytes just sized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(result.salt.data()), 4);
    result.iterations = iterations;
    result.hash = pbkdf2Sha256(password.toUtf8(), result.salt, iterations, 32);
    return result;
}

bool isWithinBounds(const PasswordHash& stored)
{
    return stored.iterations >= kMinPasswordIterations && stored.iterations <= kMaxPasswordIterations &&
           stored.salt.size() >= kMinSaltLength && stored.salt.size() <= kMaxSaltLength &&
           stored.hash.size() >= kMinHashLength && stored.hash.size() <= kMaxHashLength;
}

bool readPasswordHash(const QVariant& salt, const QVariant& hash, const QVariant& iterations, PasswordHash* out)
{
    bool isNumber = false;
    const qlonglong count = iterations.toLongLong(&isNumber);
    // The count is checked while it is still 64-bit, so a stored value too large for an int is
    // refused, not wrapped, before the cast below.
    if (salt.isNull() || hash.isNull() || !isNumber || count < kMinPasswordIterations ||
        count > kMaxPasswordIterations) {
        return false;
    }
    PasswordHash read;
    read.salt = salt.toByteArray();
    read.hash = hash.toByteArray();
    read.iterations = static_cast<int>(count);
    if (!isWithinBounds(read)) {
        return false;
    }
    *out = read;
    return true;
}

bool verifyPassword(const QString& password, const PasswordHash& stored)
{
    if (!isWithinBounds(stored)) {
        return false;
    }
    const QByteArray candidate =
        pbkdf2Sha256(password.toUtf8(), stored.salt, stored.iterations, static_cast<int>(stored.hash.size()));
    // Constant-time comparison.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i) {
        diff |= static_cast<unsigned char>(candidate[i] ^ stored.hash[i]);
    }
    return diff == 0 && candidate.size() == stored.hash.size();
}

} // namespace dossaro
