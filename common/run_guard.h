// Checks of a run's file arguments, made before anything is written, and
// the clean-up of its working files.
#pragma once
#include <string>
#include <vector>

// Refuses (with a Failure) a new MCS file that is one of the input files, and
// a file argument that is one of the run's working files.
void guardFiles(const std::vector<std::string>& inputs, const std::string& output,
                const std::vector<std::string>& workingFiles);

void removeAll(const std::vector<std::string>& files);

// Prints the message of a failure that ended the run; returns exit status 1.
int reportFailure(const std::string& what);
