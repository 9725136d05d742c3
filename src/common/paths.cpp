#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/listrules.h"
#include "common/log.h"
#include "common/runtime.h"
#include "platform/big_memory.h"
#include "platform/platform.h"

namespace dr {

bool CheckFolderWritable(std::string& folder) {
    if (Trim(folder).empty()) return false;
    if (folder.back() != '/') folder += '/';
    // A name of our own, created exclusively: a file of the user's that
    // happens to bear the program's name is never touched, nor a link followed.
    const std::string pattern = folder + Trim(rt().programName) + ".XXXXXX.tmp";
    std::string probe = pattern;
    static constexpr std::string_view kText =
        "this is a temp file to check the datapath   \r\n"
        "You can delete it to save space (wow - 100 bytes!)\r\n"
        "\r\n";
    bool ok = false;
    int fd = ::mkostemps(probe.data(), 4, O_CLOEXEC);
    if (fd >= 0) {
        ok = writeAll(fd, kText);
        if (::close(fd) != 0) ok = false;
        // Ours alone, and only a test: it does not stay behind.
        ::unlink(probe.c_str());
    }
    if (ok) return true;
    appLog().log("There was an error creating the file in the directory '" + folder + "' ", 0);
    host().message("There was an error writing to the directory '" + folder + "' \r\n" +
                       "It may not exist, or you may not have write permissions to it.\r\n" +
                       "Another reason could be that the temporary file \r\n" + "(" + pattern + ")\r\n" +
                       " is in use by another application.",
                   "Problem writing to Directory", Buttons::OK, Icon::Critical);
    return false;
}

std::string GetSpecialFolder(int csidlNumber) {
    SpecialFolder which;
    switch (csidlNumber) {
    case csidl::kDesktop: which = SpecialFolder::Desktop; break;
    case csidl::kPersonal: which = SpecialFolder::Documents; break;
    case csidl::kMyMusic: which = SpecialFolder::Music; break;
    case csidl::kMyVideo: which = SpecialFolder::Videos; break;
    case csidl::kMyPictures: which = SpecialFolder::Pictures; break;
    case csidl::kProfile: which = SpecialFolder::Home; break;
    case csidl::kRecent: return {}; // no such folder here
    default:
        host().message("An invalid folder ID was specified");
        return {};
    }
    std::string f = platform().specialFolder(which);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (f.empty()) host().message("The folder does not exist");
    return f;
}

std::string GetMyDocumentsFolder() { return GetSpecialFolder(csidl::kPersonal); }
std::string GetRecentFolder() { return GetSpecialFolder(csidl::kRecent); }

namespace {

// The folders a walk has met, by device and inode: open addressing in a
// table of a power of two, so that an insert costs no allocation and no
// division (a walk makes one or two for each folder).
class DevInoSet {
public:
    // False when the pair is in the set already.
    bool insert(uint64_t dev, uint64_t ino) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        return put(dev, ino);
    }

private:
    struct Slot {
        uint64_t dev = 0, ino = 0;
        bool used = false;
    };
    // Inode numbers come in runs and strides: they are mixed whole (the
    // finaliser of MurmurHash3).
    static uint64_t mix(uint64_t dev, uint64_t ino) {
        uint64_t x = ino ^ (dev * 0x9E3779B97F4A7C15ull);
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        return x ^ (x >> 33);
    }
    bool put(uint64_t dev, uint64_t ino) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(mix(dev, ino)) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = Slot{dev, ino, true};
                ++count_;
                return true;
            }
            if (s.dev == dev && s.ino == ino) return false;
        }
    }
    void grow() {
        std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        count_ = 0;
        for (const Slot& s : old)
            if (s.used) put(s.dev, s.ino);
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// One walk over a tree. Folders are listed by whichever thread gets to them
// first: the calling thread, which hands them on depth first in their
// listing order, and `helpers` threads listing ahead of it. Every decision
// (mounts, unreadable folders, folders met twice, the caller's answer) is the
// calling thread's, in walk order, so the walk is the same whoever listed.
class TreeWalk {
public:
    using Fn = std::function<bool(const std::string&, std::string_view)>;
    using Skipped = std::function<void(const std::string& folder, const std::string& why)>;

    TreeWalk(const std::string& root, bool oneFileSystem, bool withFiles, int helpers)
        : withFiles_(withFiles), helpers_(std::max(helpers, 0)),
          haveRoot_(oneFileSystem && platform().fileStat(root, rootSt_)) {
        Arena& a = *arenas_.emplace_back(std::make_unique<Arena>());
        root_ = a.nodes(1);
        root_->path = a.text(root);
    }
    ~TreeWalk() {
        {
            std::lock_guard<std::mutex> lock(workMutex_);
            stop_ = true;
        }
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    void run(const Fn& fn, const Skipped& skipped) {
        Arena& own = *arenas_.front();
        root_->state.store(kListing, std::memory_order_relaxed);
        list(*root_, own, true);
        for (int i = 0; i < helpers_; ++i) {
            try {
                Arena* a = arenas_.emplace_back(std::make_unique<Arena>()).get();
                threads_.emplace_back([this, a] { help(*a); });
            } catch (const std::system_error&) {
                break; // the threads there do the work
            }
        }
        // Depth first without recursion: each level keeps the subfolders still to visit.
        struct Level {
            Node* node;
            uint32_t next;
        };
        std::vector<Level> stack;
        // Links are never followed, but a bind mount can still lead back up the tree.
        DevInoSet seen;
        std::string path;
        auto enter = [&](Node& n) {
            obtain(n, own);
            if (n.otherMount) return true;
            path.assign(n.path);
            if (!n.readable) { // vanished, no access, too long: skipped with its tree
                if (skipped) skipped(path, std::string(n.why));
                return true;
            }
            // The folder opened: a link only at the top, where it is followed.
            if (n.hasSelf && !seen.insert(n.dev, n.ino)) return true;
            if (!fn(path, n.files)) return false;
            stack.push_back({&n, 0});
            return true;
        };
        if (!enter(*root_)) return;
        while (!stack.empty()) {
            Level& top = stack.back();
            if (top.next >= top.node->childCount) {
                stack.pop_back();
                continue;
            }
            Node& child = top.node->children[top.next++];
            host().doEvents();
            if (!enter(child)) return;
        }
    }

private:
    static constexpr unsigned char kWaiting = 0, kListing = 1, kListed = 2;
    struct Node {
        std::atomic<unsigned char> state{kWaiting};
        // What its listing found, set by the thread that listed it before
        // the state says kListed.
        bool otherMount = false, readable = false, hasSelf = false;
        uint32_t childCount = 0;
        Node* children = nullptr; // listing order
        uint64_t dev = 0, ino = 0;
        std::string_view path, files, why;
    };
    // What one thread lists lives in its own blocks until the walk ends, so
    // no thread frees another's memory while they run. The blocks grow to
    // sizes taken straight from the system and given back whole at the end:
    // heap pages freed there would stay with the process through the scan.
    class Arena {
    public:
        Arena() = default;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena() {
            for (const Block& b : blocks_) bigFree(b.p, b.size);
        }
        Node* nodes(size_t n) {
            Node* p = static_cast<Node*>(room(n * sizeof(Node), alignof(Node)));
            for (size_t i = 0; i < n; ++i) new (p + i) Node();
            return p;
        }
        std::string_view text(std::string_view s) {
            char* p = static_cast<char*>(room(s.size(), 1));
            if (!s.empty()) std::memcpy(p, s.data(), s.size());
            return {p, s.size()};
        }
        std::string files, children; // the folder being listed: names, each ended by '\0'

    private:
        static constexpr size_t kFirstBlock = size_t(64) << 10, kLastBlock = size_t(2) << 20;
        struct Block {
            char* p;
            size_t size;
        };
        void* room(size_t n, size_t align) {
            size_t at = (used_ + align - 1) & ~(align - 1);
            if (blocks_.empty() || at + n > blocks_.back().size) {
                const size_t size = std::max(n, blocks_.empty() ? kFirstBlock
                                                                : std::min(blocks_.back().size * 2, kLastBlock));
                blocks_.push_back({static_cast<char*>(bigAlloc(size)), size});
                at = 0;
            }
            used_ = at + n;
            return blocks_.back().p + at;
        }
        std::vector<Block> blocks_;
        size_t used_ = 0;
    };

    // The mount of the first folder: its mount id, or its device where the
    // kernel gives no mount id (device numbers differ between btrfs subvolumes).
    bool otherMount(const std::string& path) const {
        if (!haveRoot_) return false;
        FileStat st;
        if (!platform().fileStat(path, st, true)) return false;
        return rootSt_.mountId != 0 ? st.mountId != rootSt_.mountId : st.dev != rootSt_.dev;
    }

    // Lists a node this thread claimed and publishes what it found.
    void list(Node& n, Arena& a, bool isRoot) { publish(n, fill(n, a, isRoot)); }

    // What a listing finds, kept in the node; true when its subfolders are
    // to be queued. Those of a folder listed before (a bind mount) are left
    // for the walk's own thread, which meets them only where the walk goes.
    bool fill(Node& n, Arena& a, bool isRoot) {
        const std::string path(n.path);
        a.files.clear();
        a.children.clear();
        n.otherMount = n.readable = n.hasSelf = false;
        n.childCount = 0;
        if (!isRoot && otherMount(path)) {
            n.otherMount = true;
            return false;
        }
        FileStat self;
        std::string why;
        n.readable = platform().listFolderSelf(
            path, false,
            [&](const Platform::DirEntry& e) {
                std::string& to = e.isDir ? a.children : a.files;
                if (e.isDir || (withFiles_ && e.isRegular)) {
                    to.append(e.name, e.nameLen);
                    to.push_back('\0');
                }
                return true;
            },
            why, self);
        if (!n.readable) {
            n.why = a.text(why);
            return false;
        }
        n.hasSelf = self.exists;
        n.dev = self.dev;
        n.ino = self.ino;
        n.files = a.text(a.files);
        const size_t count = size_t(std::count(a.children.begin(), a.children.end(), '\0'));
        n.children = a.nodes(count);
        const bool slash = path.back() == '/';
        std::string child;
        size_t k = 0;
        for (size_t at = 0; at < a.children.size(); ++k) {
            const size_t end = a.children.find('\0', at);
            child.assign(path);
            if (!slash) child += '/';
            child.append(a.children, at, end - at);
            n.children[k].path = a.text(child);
            at = end + 1;
        }
        n.childCount = uint32_t(count);
        return !n.hasSelf || firstListing(n.dev, n.ino);
    }

    void publish(Node& n, bool queue) noexcept {
        n.state.store(kListed, std::memory_order_release);
        n.state.notify_all();
        if (!queue || n.childCount == 0 || helpers_ == 0) return;
        try {
            std::lock_guard<std::mutex> lock(workMutex_);
            // Last on, first off: the first subfolder is listed next.
            for (uint32_t i = n.childCount; i-- > 0;) work_.push_back(&n.children[i]);
        } catch (const std::bad_alloc&) {
            return; // the walk's own thread lists them as it comes to them
        }
        if (idle_.load(std::memory_order_relaxed) > 0) workCv_.notify_all();
    }

    // Whether this is the first listing of the folder with this device and
    // inode (the sets are split so that listers seldom meet at a lock).
    bool firstListing(uint64_t dev, uint64_t ino) {
        Shard& s = listed_[(ino ^ dev) % kShards];
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.set.insert(dev, ino);
    }

    static bool claim(Node& n) {
        unsigned char w = kWaiting;
        return n.state.compare_exchange_strong(w, kListing, std::memory_order_acq_rel);
    }

    // A queued node nobody took yet; the caller holds workMutex_.
    Node* nextLocked() {
        while (!work_.empty()) {
            Node* n = work_.back();
            work_.pop_back();
            if (claim(*n)) return n;
        }
        return nullptr;
    }

    // Waits until the node is listed, listing it, or others meanwhile, itself.
    void obtain(Node& n, Arena& own) {
        for (;;) {
            if (claim(n)) {
                list(n, own, false);
                return;
            }
            if (n.state.load(std::memory_order_acquire) == kListed) return;
            Node* other;
            {
                std::lock_guard<std::mutex> lock(workMutex_);
                other = nextLocked();
            }
            if (other) list(*other, own, false);
            else n.state.wait(kListing, std::memory_order_acquire);
        }
    }

    void help(Arena& own) {
        std::unique_lock<std::mutex> lock(workMutex_);
        while (!stop_) {
            if (Node* n = nextLocked()) {
                lock.unlock();
                bool queue;
                try {
                    queue = fill(*n, own, false);
                } catch (const std::bad_alloc&) {
                    // Given back: the walk's own thread lists it, and meets the failure itself.
                    n->state.store(kWaiting, std::memory_order_release);
                    n->state.notify_all();
                    return;
                }
                publish(*n, queue);
                lock.lock();
            } else {
                idle_.fetch_add(1, std::memory_order_relaxed);
                workCv_.wait(lock);
                idle_.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

    static constexpr size_t kShards = 16;
    struct Shard {
        std::mutex mutex;
        DevInoSet set;
    };

    const bool withFiles_;
    const int helpers_;
    FileStat rootSt_;
    const bool haveRoot_;
    std::vector<std::unique_ptr<Arena>> arenas_; // the walk's own thread's first
    Node* root_;
    Shard listed_[kShards];
    std::mutex workMutex_;
    std::condition_variable workCv_;
    std::vector<Node*> work_; // nodes to list, the next at the back
    std::atomic<int> idle_{0};
    bool stop_ = false;
    std::vector<std::thread> threads_; // the helpers; last: joined before the rest goes
};

void walk(const std::string& folder, const TreeWalk::Fn& fn, const TreeWalk::Skipped& skipped, bool oneFileSystem,
          bool withFiles, int helpers) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) return;
    // The folder asked for may itself be a link; only links met below it are skipped.
    TreeWalk(root, oneFileSystem, withFiles, helpers).run(fn, skipped);
}

} // namespace

void walkFolderTree(const std::string& folder, const std::function<bool(const std::string&)>& fn,
                    const std::function<void(const std::string& folder, const std::string& why)>& skipped,
                    bool oneFileSystem) {
    walk(folder, [&](const std::string& path, std::string_view) { return fn(path); }, skipped, oneFileSystem, false, 0);
}

void walkFolderTreeWithFiles(const std::string& folder,
                             const std::function<bool(const std::string&, std::string_view)>& fn,
                             const std::function<void(const std::string& folder, const std::string& why)>& skipped,
                             bool oneFileSystem, int helpers) {
    walk(folder, fn, skipped, oneFileSystem, true, helpers);
}

// A folder is not added twice in a row (scanning the same folder again).
void ScanFolderTree(ListBox& list, const std::string& folder) {
    host().setBusy(true);
    walkFolderTree(folder, [&](const std::string& path) {
        if (list.items.empty() || list.items.back() != path) list.items.push_back(path);
        return true;
    });
    host().setBusy(false);
}

void ScanFolderTree(ListView& list, const std::string& folder) {
    host().setBusy(true);
    walkFolderTree(folder, [&](const std::string& path) {
        if (list.rows.empty() || list.rows.back().text != path) {
            ListViewRow row;
            row.text = path;
            list.rows.push_back(std::move(row));
        }
        return true;
    });
    host().setBusy(false);
}

std::string ResolveOnDisk(const std::string& path) {
    FileStat st;
    if (platform().fileStat(path, st) && st.exists) return path;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return path;
    std::string_view stem(name.data(), dot + 1); // the name and its dot, matched exactly
    std::string found;
    platform().listFolder(folder, false, [&](const Platform::DirEntry& e) {
        std::string_view n(e.name, e.nameLen);
        if (n.size() == name.size() && n.substr(0, stem.size()) == stem &&
            iequals(n.substr(stem.size()), std::string_view(name).substr(stem.size()))) {
            found.assign(n);
            return false;
        }
        return true;
    });
    if (found.empty()) return path;
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + found;
}

uint64_t FileSizeOf(const std::string& path) {
    if (path.empty()) return 0;
    FileStat st;
    if (!platform().fileStat(path, st) || !st.isRegular) return 0;
    return st.size;
}

} // namespace dr
