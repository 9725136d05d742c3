#pragma once
// Private work files: a folder of our own (mode 0700) under the system's
// temporary folder, made afresh for each use, so two running programs never
// share a work file and nobody else can plant a link where we write. Files in
// it are created exclusively, never through a link. The folder goes, with
// everything in it, when the object does.
#include <string>

namespace dr {

class WorkFolder {
public:
    // base "" means $TMPDIR, else /tmp.
    explicit WorkFolder(const std::string& prefix = "dirroll", const std::string& base = "");
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // path + "/" + name.
    std::string file(const std::string& name) const;
    // Creates the file empty (O_EXCL, O_NOFOLLOW, mode 0600) and returns its
    // open descriptor, which the caller closes; -1 when that fails.
    int create(const std::string& name) const;

private:
    std::string path_;
};

// The system's temporary folder: $TMPDIR when it is set, else /tmp.
std::string tempFolderBase();

} // namespace dr
