#pragma once

#include <QString>

namespace dossaro {

// An engine failure as number and description. Numbers below 100000 are SQLite's extended result codes;
// the engine's own refusals use the numbers below.
struct EngineError
{
    int number = 0;
    QString description;

    bool isError() const { return number != 0; }
    void clear() { *this = EngineError{}; }
};

namespace engine_error {
inline constexpr int AccountRefused = 100001;
inline constexpr int DatabasePasswordRefused = 100002;
inline constexpr int NotAFilingDatabase = 100003;
inline constexpr int AccountStoreUnreadable = 100004;
inline constexpr int NoTransaction = 100005;
// A stored password key whose count or lengths are out of bounds: damaged or tampered with.
inline constexpr int KeyOutOfBounds = 100006;
} // namespace engine_error

} // namespace dossaro
