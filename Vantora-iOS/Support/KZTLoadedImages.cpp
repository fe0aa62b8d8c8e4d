#include "Support/KZTLoadedImages.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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
    uintptr_t mapStart = 0, mapEnd = 0;  // from the first segment's start to the last one's end
    // Stays loaded while the library runs: the main program, the library's own image, or an image
    // one of them needs, directly or through others (see markLasting).
    bool lasting = false;
};

// What a table's build reads of an image beside what the table keeps: the path the loader opened
// it by, and the names of the images it needs, as its dynamic section gives them.
struct LoadedImage {
    std::string path;
    std::vector<std::string> needed;
};

struct Range {
    uintptr_t start, end;  // [start, end)
    uint32_t image;
};

// What a frame's line would say, as the table reads it: the image that holds the address (none:
// "???"), and whether the line says nothing (no image, a silent image, no symbol or a silent one).
struct Frame {
    const Image* image = nullptr;
    bool silent = true;
};

// One state of the process's loaded images, as the loader's counts of loads and unloads were when
// it was built. Immutable once built, but for the frames read so far, remembered per return address
// in a direct-mapped table of words: address << 17 | (image index + 1) << 2 | silent << 1 | 1.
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

    // The frame at `address`: looked up (a search of the ranges and, in a telling image, the
    // loader's symbol for the address) the first time the address is met in this state of the
    // images, then read from the memo.
    Frame frameAt(uintptr_t address) const {
        std::atomic<uint64_t>& slot = memo_[(address * 0x9E3779B97F4A7C15ull) >> (64 - kMemoBits)];
        uint64_t word = slot.load(std::memory_order_relaxed);
        if ((word & 1) && (word >> kAddressShift) == address) {
            uint64_t slotOfImage = (word >> 2) & kImageMask;
            return {slotOfImage ? &images[slotOfImage - 1] : nullptr, bool((word >> 1) & 1)};
        }
        Frame frame;
        frame.image = imageFor(address);
        frame.silent = frame.image && !frame.image->silent ? symbolIsSilent(address) : true;
        uint64_t slotOfImage = frame.image ? uint64_t(frame.image - images.data()) + 1 : 0;
        if ((address >> (64 - kAddressShift)) == 0 && slotOfImage <= kImageMask)
            slot.store((uint64_t(address) << kAddressShift) | (slotOfImage << 2) | (uint64_t(frame.silent) << 1) | 1,
                       std::memory_order_relaxed);
        return frame;
    }

private:
    // Whether the line of a frame in a telling image shows no symbol ("???") or a symbol with a
    // silent word (main).
    static bool symbolIsSilent(uintptr_t address) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(address), &info) && info.dli_sname && info.dli_saddr)
            return hasSilentWord(objc::demangle(info.dli_sname));
        return true;
    }

    static constexpr unsigned kMemoBits = 9;
    static constexpr unsigned kAddressShift = 17;  // user-space addresses have 47 bits
    static constexpr uint64_t kImageMask = (uint64_t(1) << (kAddressShift - 2)) - 1;
    mutable std::array<std::atomic<uint64_t>, size_t(1) << kMemoBits> memo_{};
};

// The names of the images an image needs (its dynamic section's DT_NEEDED entries). The loader
// relocates the section's addresses in place where it can write them; one below the image's base is
// taken as not relocated. A string table outside the image's mapped range gives no names.
std::vector<std::string> neededNames(const ElfW(Dyn)* dynamic, uintptr_t base, uintptr_t mapStart, uintptr_t mapEnd) {
    uintptr_t strings = 0, size = 0;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB) strings = d->d_un.d_ptr;
        else if (d->d_tag == DT_STRSZ) size = d->d_un.d_val;
    }
    if (strings && strings < base) strings += base;
    if (!strings || strings < mapStart || strings >= mapEnd || size > mapEnd - strings) return {};
    std::vector<std::string> names;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag != DT_NEEDED || d->d_un.d_val >= size) continue;
        const char* name = reinterpret_cast<const char*>(strings + d->d_un.d_val);
        names.emplace_back(name, strnlen(name, size - d->d_un.d_val));
    }
    return names;
}

// Marks the images that stay loaded while the library runs. The loader never unloads the main
// program, nor an image while a loaded one needs it; the library's own image holds the code that
// reads the table. So the main program, the library's image, and every image either needs stay. An
// image is needed by the name its dynamic section gives: the loaded image whose path is that name,
// or whose path's last component is. An image left unmarked is only read the slower way.
void markLasting(Table& t, const std::vector<LoadedImage>& loaded) {
    // The images by the names a dynamic section may need them by: their paths and last components.
    std::unordered_multimap<std::string_view, size_t> byName;
    for (size_t i = 0; i < loaded.size(); ++i) {
        std::string_view path = loaded[i].path;
        if (path.empty()) continue;
        byName.emplace(path, i);
        if (size_t slash = path.rfind('/'); slash != std::string_view::npos) byName.emplace(path.substr(slash + 1), i);
    }
    std::vector<size_t> pending;
    auto mark = [&](size_t i) {
        if (!t.images[i].lasting) {
            t.images[i].lasting = true;
            pending.push_back(i);
        }
    };
    if (!t.images.empty()) mark(0);  // the first object is the main program
    if (const Image* own = t.imageFor(reinterpret_cast<uintptr_t>(&markLasting))) mark(size_t(own - t.images.data()));
    while (!pending.empty()) {
        size_t next = pending.back();
        pending.pop_back();
        for (const std::string& name : loaded[next].needed) {
            // A name that two loaded images answer to tells neither apart: neither is marked.
            auto [first, last] = byName.equal_range(name);
            if (first != last && std::next(first) == last) mark(first->second);
        }
    }
}

// The count of loads and unloads so far: it changes whenever the list of loaded images does. The
// loader counts them under its lock for the list, which a load or an unload holds only while it
// changes the list.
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

std::unique_ptr<Table> buildTable() {
    struct Build {
        std::unique_ptr<Table> table = std::make_unique<Table>();
        std::vector<LoadedImage> loaded;  // beside table->images, index for index
    } build;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto* b = static_cast<Build*>(out);
            Table* t = b->table.get();
            bool first = t->images.empty();
            if (first) t->generation = info->dlpi_adds + info->dlpi_subs;
            // The first object is the main program (its name is empty).
            bool isMainProgram = first && (!info->dlpi_name || !info->dlpi_name[0]);
            Image image;
            image.name = lineName(imagePath(info->dlpi_name, isMainProgram));
            auto words = kzt::componentsSeparatedByWhitespaces(image.name);
            image.secondWord = words.empty() ? std::string() : std::string(words.front());
            image.silent = std::any_of(words.begin(), words.end(), isSilentWord);
            LoadedImage& loaded = b->loaded.emplace_back();
            loaded.path = info->dlpi_name ? info->dlpi_name : "";
            auto index = static_cast<uint32_t>(t->images.size());
            const ElfW(Dyn)* dynamic = nullptr;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + segment.p_vaddr);
                if (segment.p_type != PT_LOAD || segment.p_memsz == 0) continue;
                uintptr_t start = info->dlpi_addr + segment.p_vaddr, end = start + segment.p_memsz;
                t->ranges.push_back({start, end, index});
                image.mapStart = image.mapEnd == 0 ? start : std::min(image.mapStart, start);
                image.mapEnd = std::max(image.mapEnd, end);
            }
            if (dynamic) loaded.needed = neededNames(dynamic, info->dlpi_addr, image.mapStart, image.mapEnd);
            t->images.push_back(std::move(image));
            return 0;
        },
        &build);
    Table& table = *build.table;
    std::sort(table.ranges.begin(), table.ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    markLasting(table, build.loaded);
    return std::move(build.table);
}

// The tables built so far, never destroyed: a reader may still hold an earlier one, and layers may
// set contents while the process exits. A new one is built only when images were opened or closed.
struct KeptTables {
    std::atomic<const Table*> current{nullptr};
    std::mutex lock;  // publishing a table
    std::vector<std::unique_ptr<Table>> built;
};
KeptTables& kept() {
    static auto* k = new KeptTables;
    return *k;
}

// The table of the images loaded now: the kept one while the loader's counts are those it was built
// at, else a fresh one. The frames a test reads are on its own stack, so their images cannot go
// while it reads them.
const Table* currentTable() {
    unsigned long long generation = loadedGeneration();
    KeptTables& k = kept();
    const Table* now = k.current.load(std::memory_order_acquire);
    if (now && now->generation >= generation) return now;
    // Built outside the lock: reading the images takes the loader's lock.
    std::unique_ptr<Table> fresh = buildTable();
    std::lock_guard<std::mutex> hold(k.lock);
    now = k.current.load(std::memory_order_acquire);
    if (now && now->generation >= fresh->generation) return now;
    const Table* published = fresh.get();
    k.built.push_back(std::move(fresh));
    k.current.store(published, std::memory_order_release);
    return published;
}

// The table kept last, not checked against the loader's counts; the first call builds one.
const Table* keptTable() {
    const Table* table = kept().current.load(std::memory_order_acquire);
    return table ? table : currentTable();
}

// The mapped range of the image that holds this code, when that image is a silent one (the
// library's own, "Vantora_iOS"): the first frame a call-stack test reads is mostly the library's
// own caller, and that image cannot go while its code runs, so a frame inside it is told silent
// without a look at the table. Empty when the image is not silent (the library built into a program).
struct OwnSilentImage {
    uintptr_t start = 0, end = 0;
};
const OwnSilentImage& ownSilentImage() {
    static const OwnSilentImage own = [] {
        OwnSilentImage range;
        auto here = reinterpret_cast<uintptr_t>(&ownSilentImage);
        const Image* image = currentTable()->imageFor(here);
        if (image && image->silent) {
            range.start = image->mapStart;
            range.end = image->mapEnd;
        }
        return range;
    }();
    return own;
}

}  // namespace

namespace kzt {

int readFrames(const void* const* frames, int count, NSString* appName) {
    const OwnSilentImage& own = ownSilentImage();
    // The kept table, not yet checked against the loader's counts: it is right about a frame in an
    // image that stays (a lasting image cannot have gone, so nothing else can be at its addresses).
    // Any other frame is read from the table of the images loaded now.
    const Table* table = keptTable();
    bool current = false;
    for (int i = 0; i < count; ++i) {
        auto address = reinterpret_cast<uintptr_t>(frames[i]);
        if (address >= own.start && address < own.end) continue;
        Frame frame = table->frameAt(address);
        if (!current && !(frame.image && frame.image->lasting)) {
            current = true;
            if (const Table* now = currentTable(); now != table) {
                table = now;
                frame = table->frameAt(address);
            }
        }
        if (frame.silent) continue;
        return appName && !frame.image->secondWord.empty() && frame.image->secondWord == appName->utf8() ? 1 : 0;
    }
    return -1;
}

std::string imageNameInTable(const void* address) {
    const Image* image = currentTable()->imageFor(reinterpret_cast<uintptr_t>(address));
    return image ? image->name : std::string("???");
}

}  // namespace kzt
