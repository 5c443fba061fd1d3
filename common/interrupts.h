// A run ended from outside: Ctrl-C, a closed terminal, a kill (SIGINT,
// SIGHUP, SIGTERM; on Windows Ctrl-C, Ctrl-Break and a closed console). The
// temporary file of the new MCS file is removed, so that an earlier new MCS
// file stays as it was and no *.part file is left; the working files written
// so far stay, as after any run that stops before its end; and the run ends
// with the status of that signal. A closed pipe on standard output does not
// end the run: it completes, and the console's failure gives status 1.
#pragma once
#include <cstdio>
#include <string>

void interruptsStart();

// The file that an interruption removes: the temporary new MCS file while it
// is written, or (given "") nothing. stream is that file while it is open.
void removedIfInterrupted(const std::string& path, std::FILE* stream = nullptr);
