/*
 * Looks through candidate paths for a module file, loads the first regular file it finds and
 * resolves one symbol in it.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace dr {

void* loadModuleSymbol(const std::vector<std::string>& paths, const char* symbol, std::string& why) {
    why.clear();
    std::string looked;
    for (const std::string& p : paths) {
        struct stat st {};
        // A missing path or one that is no regular file is only noted for the message; the first
        // present file decides, and its failure does not move on to the next path.
        if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            looked += (looked.empty() ? "" : ", ") + p;
            continue;
        }
        // Symbols resolved now: a module that does not fit this program fails here, not midway.
        void* h = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* e = ::dlerror();
            why = e ? e : ("cannot load " + p);
            return nullptr;
        }
        void* f = ::dlsym(h, symbol);
        if (!f) {
            why = p + " has no " + symbol;
            return nullptr;
        }
        return f;
    }
    why = "not found (looked for " + looked + ")";
    return nullptr;
}

} // namespace dr
