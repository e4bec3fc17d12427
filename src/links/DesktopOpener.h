#pragma once

#include <QString>

// The desktop's opener of files. Where the desktop has an opener command (xdg-open on Linux and the other Unix
// desktops), it is run with the file's path as its one argument, and its exit status is its answer: it ends with a
// failure when it cannot open the file (a type no program takes, for one). Elsewhere QDesktopServices opens the file
// as a local file URL, and its answer is only whether the request was handed on.
namespace dossaro {

struct OpenerAnswer
{
    enum class Outcome {
        Opened,
        NoProgram, // nothing is associated with the file's type
        Failed,    // for the reason given
    };
    Outcome outcome = Outcome::Opened;
    QString reason;
};

// How long the opener is waited for. A failing opener answers well within it; one that is still running then has
// handed the file to a program and waits for that program (a plain desktop's xdg-open does), which counts as opened.
inline constexpr int kOpenerWaitMs = 3000;

OpenerAnswer openWithDesktop(const QString& path);

// Runs the opener command `program` on `path` and waits at most `waitMs` for its answer, the window still painted
// meanwhile. Exit status 0 is opened, 2 (the file does not exist) "File not found.", 3 (no method of opening it) no
// program; any other failure gives the last line the opener wrote on its error output, or "Unknown error.". An
// opener that cannot be started at all failed with "Unknown error.".
OpenerAnswer runOpener(const QString& program, const QString& path, int waitMs = kOpenerWaitMs);

} // namespace dossaro
