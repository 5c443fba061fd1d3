// File-name level helpers of the run: open tests, same-file tests, removal,
// the clearing of a name before a fresh file is created under it, and a new
// file that takes the place of its name only once it is complete.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "text_out.h"

// True when path can be opened for reading as a file (not a folder).
bool canOpenForReading(const std::string& path);

// True when a and b name the same file: the same path, another path, a
// symbolic link or a hard link to it, another spelling of it in a folder that
// ignores letter case. Also for a file that does not exist yet.
bool sameFile(const std::string& a, const std::string& b);

// True when a and b name files of one folder whose names differ at most in
// letter case (ASCII): one file where the folder ignores case, as FAT does,
// whether or not either exists yet.
bool sameButForCase(const std::string& a, const std::string& b);

void removeQuietly(const std::string& path);

// Refuses (with a Failure) a new file name that cannot be created as a file:
// a folder (also a name ending in a separator, such as out/), or a name in a
// folder that does not exist.
void refuseUncreatable(const std::string& path);

// The new MCS file: written under a temporary name beside it and renamed into
// place by commit(). Destroyed without commit, it leaves the name as it was.
class NewFile {
public:
    explicit NewFile(const std::string& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    TextOut& out() { return *out_; }
    void commit();

private:
    std::string path_;    // as named by the user
    std::string target_;  // the file that is replaced
    std::string temp_;
    std::unique_ptr<TextOut> out_;
    bool done_ = false;
};
