#include "Support/KZTLoadedImages.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Foundation/NSString.h"
#include "objc/runtime.h"

namespace {

// The scalar that starts at byte i of UTF-8 text, and its length in bytes. A byte that does not
// start a well-formed sequence stands for itself (U+FFFD, one byte), so that no text is lost.
std::pair<char32_t, size_t> scalarAt(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    auto continuation = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    unsigned b0 = byte(i);
    if (b0 < 0x80) return {b0, 1};
    if (b0 >= 0xC2 && b0 <= 0xDF && continuation(i + 1)) return {((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F), 2};
    if (b0 >= 0xE0 && b0 <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
        char32_t c = ((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
        char32_t c = ((b0 & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                     (byte(i + 3) & 0x3F);
        if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
    return {0xFFFD, 1};
}

// The platform's whitespace set: tab and the Unicode space separators, not line breaks.
bool isWhitespace(char32_t c) { return NSCharacterSet::whitespaceCharacterSet()->characterIsMember(c); }

}  // namespace

namespace kzt {

std::vector<std::string_view> componentsSeparatedByWhitespaces(std::string_view line) {
    std::vector<std::string_view> pieces;
    size_t i = 0, start = 0;
    while (i < line.size()) {
        auto [scalar, length] = scalarAt(line, i);
        if (isWhitespace(scalar)) {
            if (i > start) pieces.push_back(line.substr(start, i - start));
            start = i + length;
        }
        i += length;
    }
    if (line.size() > start) pieces.push_back(line.substr(start));
    return pieces;
}

}  // namespace kzt

namespace {

// The words of a line that make it say nothing.
bool isSilentWord(std::string_view word) { return word == "main" || word == "???" || word == "Vantora_iOS"; }

bool hasSilentWord(std::string_view text) {
    for (std::string_view word : kzt::componentsSeparatedByWhitespaces(text))
        if (isSilentWord(word)) return true;
    return false;
}

// The image name of a call-stack line: the path's last component, spaces, tabs and line feeds
// replaced by '_' ("???" when empty).
std::string lineName(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == '\n') c = '_';
    return name.empty() ? std::string("???") : name;
}

// The path a call-stack line names an image by: the executable's path for the main program, else
// the resolved path of the loaded object.
std::string imagePath(const char* loadedName, bool isMainProgram) {
    if (isMainProgram)
        if (std::string exe = objc::executablePath(); !exe.empty()) return exe;
    if (!loadedName) return {};
    char real[PATH_MAX];
    if (realpath(loadedName, real)) return real;
    return loadedName;
}

struct Image {
    std::string name;         // as a call-stack line gives it
    std::string secondWord;   // the line's second word: the name's first word
    bool silent = false;      // a word of the name makes the line say nothing
};

struct Range {
    uintptr_t start, end;  // [start, end)
    uint32_t image;
};

// One state of the process's loaded images. Immutable once built, but for the remembered answers
// per return address (a direct-mapped table of words: address << 2 | silent << 1 | 1).
class Table {
public:
    unsigned long long generation = 0;
    std::vector<Image> images;
    std::vector<Range> ranges;  // sorted by start, not overlapping

    const Image* imageFor(uintptr_t address) const {
        auto it = std::upper_bound(ranges.begin(), ranges.end(), address,
                                   [](uintptr_t a, const Range& r) { return a < r.start; });
        if (it == ranges.begin()) return nullptr;
        --it;
        return address < it->end ? &images[it->image] : nullptr;
    }

    // Whether the line of a frame in a telling image shows no symbol ("???") or a symbol with a
    // silent word (main): looked up the first time an address is met in this state of the images.
    bool symbolIsSilent(uintptr_t address) const {
        bool rememberable = (address >> 61) == 0;
        std::atomic<uint64_t>& slot = memo_[(address * 0x9E3779B97F4A7C15ull) >> (64 - kMemoBits)];
        if (rememberable) {
            uint64_t word = slot.load(std::memory_order_relaxed);
            if ((word & 1) && (word >> 2) == address) return (word >> 1) & 1;
        }
        bool silent = true;
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(address), &info) && info.dli_sname && info.dli_saddr)
            silent = hasSilentWord(objc::demangle(info.dli_sname));
        if (rememberable) slot.store((uint64_t(address) << 2) | (uint64_t(silent) << 1) | 1, std::memory_order_relaxed);
        return silent;
    }

private:
    static constexpr unsigned kMemoBits = 9;
    mutable std::array<std::atomic<uint64_t>, size_t(1) << kMemoBits> memo_{};
};

// The count of loads and unloads so far: it changes whenever the list of loaded images does.
unsigned long long loadedGeneration() {
    unsigned long long generation = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<unsigned long long*>(out) = info->dlpi_adds + info->dlpi_subs;
            return 1;  // the first object carries the counts
        },
        &generation);
    return generation;
}

std::shared_ptr<const Table> buildTable() {
    auto table = std::make_shared<Table>();
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto* t = static_cast<Table*>(out);
            bool first = t->images.empty();
            if (first) t->generation = info->dlpi_adds + info->dlpi_subs;
            // The first object is the main program (its name is empty).
            bool isMainProgram = first && (!info->dlpi_name || !info->dlpi_name[0]);
            Image image;
            image.name = lineName(imagePath(info->dlpi_name, isMainProgram));
            auto words = kzt::componentsSeparatedByWhitespaces(image.name);
            image.secondWord = words.empty() ? std::string() : std::string(words.front());
            image.silent = std::any_of(words.begin(), words.end(), isSilentWord);
            auto index = static_cast<uint32_t>(t->images.size());
            t->images.push_back(std::move(image));
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || segment.p_memsz == 0) continue;
                uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                t->ranges.push_back({start, start + segment.p_memsz, index});
            }
            return 0;
        },
        table.get());
    std::sort(table->ranges.begin(), table->ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    return table;
}

// The kept table, never destroyed (layers may set contents while the process exits).
struct KeptTable {
    std::mutex lock;
    std::shared_ptr<const Table> table;
};
KeptTable& kept() {
    static auto* k = new KeptTable;
    return *k;
}

// The table of the images loaded now: the kept one while the list of images is unchanged.
std::shared_ptr<const Table> currentTable() {
    unsigned long long generation = loadedGeneration();
    KeptTable& k = kept();
    {
        std::lock_guard<std::mutex> hold(k.lock);
        if (k.table && k.table->generation == generation) return k.table;
    }
    // Built outside the lock: reading the images takes the loader's lock.
    std::shared_ptr<const Table> fresh = buildTable();
    std::lock_guard<std::mutex> hold(k.lock);
    if (!k.table || k.table->generation != fresh->generation) k.table = fresh;
    return fresh;
}

}  // namespace

namespace kzt {

int readFrames(const void* const* frames, int count, NSString* appName) {
    std::shared_ptr<const Table> table = currentTable();
    for (int i = 0; i < count; ++i) {
        auto address = reinterpret_cast<uintptr_t>(frames[i]);
        const Image* image = table->imageFor(address);
        if (!image || image->silent || table->symbolIsSilent(address)) continue;
        return appName && !image->secondWord.empty() && image->secondWord == appName->utf8() ? 1 : 0;
    }
    return -1;
}

std::string imageNameInTable(const void* address) {
    std::shared_ptr<const Table> table = currentTable();
    const Image* image = table->imageFor(reinterpret_cast<uintptr_t>(address));
    return image ? image->name : std::string("???");
}

}  // namespace kzt
