// Checks of a run's file arguments, made before anything is written, and
// the clean-up of its working files.
#pragma once
#include <string>
#include <vector>

// Tries to open every input for reading; prints "File output error - cannot
// open NAME" (no line end) for each one that cannot be opened. True when all open.
bool inputsOpen(const std::vector<std::string>& inputs);

// Refuses (with a Failure) a new MCS file named -noswap or -debug (its name
// forgotten, an option in its place), a new MCS file that is one of the input files, a
// file argument that is one of the run's working files or whose name differs
// from one only in letter case (in the current folder, on any file system),
// and a new MCS file that cannot be created as a file (a folder, a folder
// that does not exist).
void guardFiles(const std::vector<std::string>& inputs, const std::string& output,
                const std::vector<std::string>& workingFiles);

// Refuses (with a Failure naming tool) a file in the current folder under the
// name of one of workingFiles that holds anything but what a run of these
// tools leaves there: the run would overwrite and remove it. copy is the
// working file that holds the text of the user's input file without its
// comments; the others hold hex text streams. A leftover of an earlier run,
// complete or cut short, passes.
void refuseForeignFiles(const std::vector<std::string>& workingFiles, const std::string& copy, const char* tool);

// Refuses (with a Failure), in the Windows build, a file argument that is a
// Windows device name (NUL, CON, COM1, ..., with any extension): it names the
// device in every folder, so output to nul.mcs would vanish and input from
// con.mem would wait for the keyboard.
void refuseDeviceNames(const std::vector<std::string>& names);

void removeAll(const std::vector<std::string>& files);

// The exit status of a run: status, or 1 when the console could not take the
// report (a closed pipe, a full disk), since a script reading it would miss lines.
int consoleDone(int status);

// Prints the message of a failure that ended the run; returns exit status 1.
int reportFailure(const std::string& what);
