/*
 * Makes a private folder from a template under $TMPDIR or /tmp, creates exclusive files inside it,
 * and deletes the whole tree along with the object. An empty path_ means creation failed, so
 * create returns -1 and the destructor does nothing.
 */
#include "common/work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace dr {

std::string tempFolderBase() {
    const char* t = std::getenv("TMPDIR");
    std::string base = t && *t ? t : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

WorkFolder::WorkFolder(const std::string& prefix, const std::string& base) {
    std::string tmpl = (base.empty() ? tempFolderBase() : base) + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(tmpl.data())) path_ = tmpl; // mkdtemp makes it 0700
}

WorkFolder::~WorkFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec); // removes links, never what they point to
}

std::string WorkFolder::file(const std::string& name) const { return path_ + "/" + name; }

int WorkFolder::create(const std::string& name) const {
    if (path_.empty()) return -1;
    return ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace dr
