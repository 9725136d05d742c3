// Writes a deterministic corpus for the search in files:
//
//   bench_content_gen <folder> <total MB> <files> <text>
//
// Text files (CR LF and LF lines), binary files, two-byte-character text and
// UTF-8 text with accents, sized from 4 KB to a few MB (a few much larger).
// Every 400th file holds the text once (some straddle the readers' 1 MiB
// block edge); a few hold it across a line break or in two-byte characters,
// where no reader and no grep finds it. Prints how many files hold it.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rng {
    uint64_t s;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    double unit() { return double(next() >> 11) / double(uint64_t(1) << 53); }
};

const char* const kWords[] = {"the",    "report",  "of",     "annual", "budget", "meeting", "notes",  "and",
                              "server", "backup",  "client", "list",   "folder", "owner",   "value",  "total",
                              "march",  "summary", "number", "order",  "paid",   "account", "office", "draft",
                              "review", "project", "in",     "for",    "with",   "2019",    "2025",   "12.50"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

void textInto(std::string& b, size_t size, Rng& r, bool crlf) {
    size_t col = 0;
    while (b.size() < size) {
        if (col > 40 + r.next() % 60) {
            b += crlf ? "\r\n" : "\n";
            col = 0;
            continue;
        }
        const char* w = kWords[r.next() % kWordCount];
        b += w;
        b += ' ';
        col += std::char_traits<char>::length(w) + 1;
    }
}

void binaryInto(std::string& b, size_t size, Rng& r) {
    while (b.size() < size) {
        uint64_t v = r.next();
        if ((v & 0xff) == 7) { // now and then a readable name, as programs hold them
            b += "Copyright Report Server";
            continue;
        }
        b.append(reinterpret_cast<const char*>(&v), 8);
    }
}

void wideInto(std::string& b, size_t size, Rng& r) {
    std::string t;
    textInto(t, size / 2, r, true);
    for (char c : t) {
        b += c;
        b += '\0';
    }
}

void accentedInto(std::string& b, size_t size, Rng& r) {
    while (b.size() < size) {
        textInto(b, std::min(size, b.size() + 200), r, false);
        b += "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9 ";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <folder> <total MB> <files> <text>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const double totalBytes = std::stod(argv[2]) * 1048576.0;
    const int files = std::stoi(argv[3]);
    const std::string text = argv[4];
    ::mkdir(folder.c_str(), 0755);

    Rng r{0x9E3779B97F4A7C15ull};
    // Sizes spread evenly over the logarithm from 4 KB to 8 MB, scaled to the total.
    std::vector<double> sizes(static_cast<size_t>(files));
    double sum = 0;
    for (double& s : sizes) {
        s = std::exp(std::log(4096.0) + r.unit() * (std::log(8.0 * 1048576) - std::log(4096.0)));
        sum += s;
    }
    int holding = 0;
    std::string b;
    for (int i = 0; i < files; ++i) {
        const size_t size = static_cast<size_t>(sizes[static_cast<size_t>(i)] * totalBytes / sum);
        b.clear();
        b.reserve(size + 256);
        const char* ext = ".txt";
        switch (i % 10) {
        case 0: case 1: case 2: case 3: textInto(b, size, r, true); break;
        case 4: textInto(b, size, r, false); break;
        case 5: case 6: binaryInto(b, size, r); ext = ".bin"; break;
        case 7: wideInto(b, size, r); ext = ".u16"; break;
        case 8: accentedInto(b, size, r); ext = ".md"; break;
        default: binaryInto(b, size, r); ext = ".dll"; break;
        }
        b.resize(size);
        if (i % 400 == 0) {
            // Across the first block edge when the file is long enough, else in the middle.
            size_t at = size > (size_t(1) << 20) + 64 ? (size_t(1) << 20) - 5 : size / 2;
            if (at + text.size() <= b.size()) {
                std::string planted = text;
                planted[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(planted[0])));
                b.replace(at, planted.size(), planted);
                ++holding;
            }
        } else if (i % 400 == 200 && b.size() > text.size() + 8) {
            // Split by a line break, or in two-byte characters: found by nobody.
            std::string split = text.substr(0, text.size() / 2) + "\r\n" + text.substr(text.size() / 2);
            std::string wide;
            for (char c : text) {
                wide += c;
                wide += '\0';
            }
            const std::string& odd = (i / 400) % 2 ? split : wide;
            if (odd.size() < b.size()) b.replace(b.size() / 3, odd.size(), odd);
        }
        char name[64];
        std::snprintf(name, sizeof name, "/f%05d%s", i, ext);
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
            std::perror(name);
            return 1;
        }
    }
    std::printf("%d\n", holding);
    return 0;
}
