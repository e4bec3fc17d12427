#pragma once

#include "db/FilingServer.h"

#include <QStringList>

#include <optional>

// Answers --help and --version on the terminal, and takes --server, before any window or display is needed.
namespace dossaro {

// True when the arguments ask for help or the version: the answer has then been printed (an unknown option
// beside them gets an error) and the process should end with `*exitCode`.
bool answerCommandLine(int argc, char** argv, int* exitCode);

// The server named by --server <address> or --server=<address> among `arguments` (the program's name first); nullopt
// without the option, or with `problem` set when the option is unusable (no address, a malformed one, a password).
std::optional<ServerAddress> serverOption(const QStringList& arguments, QString* problem);

// Makes the server of --server this run's. False when the program has to end at once: the address was refused,
// why was printed on standard error and `*exitCode` is set.
bool takeServerOption(int argc, char** argv, int* exitCode);

} // namespace dossaro
