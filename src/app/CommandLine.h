#pragma once

// Answers --help and --version on the terminal, before any window or display is needed.
namespace dossaro {

// True when the arguments ask for help or the version: the answer has then been printed (an unknown option
// beside them gets an error) and the process should end with `*exitCode`.
bool answerCommandLine(int argc, char** argv, int* exitCode);

} // namespace dossaro
