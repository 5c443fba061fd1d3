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

// What the tools write, as far as the start of a file tells: an MCS file
// (its first line a record), an SVG file, an HTML page, a memory file (its
// first line a block address or a comment).
enum class FileKind { Mcs, Svg, Html, Memory };

// Refuses (with a Failure) to replace the file at path with a file of kind
// when it holds something else: only a file of that kind, an empty file, a
// device or a pipe (written through) or nothing is replaced. The message says
// what was found ("text (line 1: \"notes\")", "an MCS file").
void refuseOtherKind(const std::string& path, FileKind kind);

// A new file of kind (refuseOtherKind first): written under a temporary name
// beside it and renamed into place by commit(). Destroyed without commit, it
// leaves the name as it was.
class NewFile {
public:
    NewFile(const std::string& path, FileKind kind);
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
