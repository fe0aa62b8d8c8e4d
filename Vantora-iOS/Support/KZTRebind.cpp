#include "Support/KZTRebind.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objc/runtime.h"

namespace {

struct Entry {
    std::string name;
    void* replacement;
    void** replaced;
    // The symbol as the loader finds it by name, looked up when the entry was added (never under the
    // table's lock, which a loader call may be waiting for).
    void* byName;
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

std::mutex gLock;
std::vector<Entry>* gTable = nullptr;  // newest first
// The newest entry for each name, for the walk's look-up of every imported symbol.
std::unordered_map<std::string, const Entry*, NameHash, std::equal_to<>>* gNewest = nullptr;
// The images walked since the table last changed (by load address), and the loader's counts of
// loaded and unloaded objects then: an unload may free an address for another image.
std::unordered_set<uintptr_t>* gWalked = nullptr;
unsigned long long gWalkedLoads = 0, gWalkedUnloads = 0;

// The dynamic section of a loaded image, read from memory.
struct Image {
    uintptr_t base = 0;
    const ElfW(Sym)* symtab = nullptr;
    const char* strtab = nullptr;
    size_t strsz = 0;
    const ElfW(Rela)* jmprel = nullptr;
    size_t jmprelsz = 0;
    const ElfW(Rela)* rela = nullptr;
    size_t relasz = 0;
    const char* soname = nullptr;
    const char* runpath = nullptr;
    const char* rpath = nullptr;
    uintptr_t relroStart = 0, relroEnd = 0;
    uintptr_t loStart = UINTPTR_MAX, hiEnd = 0;  // extent of the loaded segments
};

// Dynamic entries are relocated in place by the loader for most images; the vdso's are not.
uintptr_t address(const Image& img, ElfW(Addr) ptr) { return ptr >= img.base ? uintptr_t(ptr) : img.base + ptr; }

bool readDynamic(Image& img, const ElfW(Dyn)* dyn) {
    if (!dyn) return false;
    constexpr size_t kNone = SIZE_MAX;
    size_t soname = kNone, runpath = kNone, rpath = kNone;
    for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_SYMTAB: img.symtab = reinterpret_cast<const ElfW(Sym)*>(address(img, d->d_un.d_ptr)); break;
            case DT_STRTAB: img.strtab = reinterpret_cast<const char*>(address(img, d->d_un.d_ptr)); break;
            case DT_STRSZ: img.strsz = d->d_un.d_val; break;
            case DT_JMPREL: img.jmprel = reinterpret_cast<const ElfW(Rela)*>(address(img, d->d_un.d_ptr)); break;
            case DT_PLTRELSZ: img.jmprelsz = d->d_un.d_val; break;
            case DT_RELA: img.rela = reinterpret_cast<const ElfW(Rela)*>(address(img, d->d_un.d_ptr)); break;
            case DT_RELASZ: img.relasz = d->d_un.d_val; break;
            case DT_SONAME: soname = d->d_un.d_val; break;
            case DT_RUNPATH: runpath = d->d_un.d_val; break;
            case DT_RPATH: rpath = d->d_un.d_val; break;
            default: break;
        }
    }
    if (!img.symtab || !img.strtab) return false;
    auto text = [&](size_t offset) { return offset < img.strsz ? img.strtab + offset : nullptr; };
    img.soname = text(soname);
    img.runpath = text(runpath);
    img.rpath = text(rpath);
    return true;
}

bool readImage(const dl_phdr_info* info, Image& img) {
    if (info->dlpi_name && std::strstr(info->dlpi_name, "linux-vdso")) return false;
    img.base = info->dlpi_addr;
    const ElfW(Dyn)* dyn = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_DYNAMIC) dyn = reinterpret_cast<const ElfW(Dyn)*>(img.base + ph.p_vaddr);
        if (ph.p_type == PT_GNU_RELRO) {
            img.relroStart = img.base + ph.p_vaddr;
            img.relroEnd = img.relroStart + ph.p_memsz;
        }
        if (ph.p_type == PT_LOAD) {
            img.loStart = std::min<uintptr_t>(img.loStart, img.base + ph.p_vaddr);
            img.hiEnd = std::max<uintptr_t>(img.hiEnd, img.base + ph.p_vaddr + ph.p_memsz);
        }
    }
    return readDynamic(img, dyn);
}

bool writeSlot(const Image& img, void** slot, void* value) {
    uintptr_t addr = reinterpret_cast<uintptr_t>(slot);
    bool readOnly = addr >= img.relroStart && addr < img.relroEnd;
    long page = sysconf(_SC_PAGESIZE);
    uintptr_t pageStart = addr & ~uintptr_t(page - 1);
    size_t length = (addr + sizeof(void*)) - pageStart;
    if (readOnly && mprotect(reinterpret_cast<void*>(pageStart), length, PROT_READ | PROT_WRITE) != 0) return false;
    __atomic_store_n(slot, value, __ATOMIC_RELEASE);
    if (readOnly) mprotect(reinterpret_cast<void*>(pageStart), length, PROT_READ);
    return true;
}

size_t rebindRelocations(const Image& img, const ElfW(Rela)* rels, size_t size) {
    size_t changed = 0;
    if (!rels) return 0;
    for (size_t i = 0; i < size / sizeof(ElfW(Rela)); ++i) {
        const ElfW(Rela)& r = rels[i];
        uint32_t type = ELF64_R_TYPE(r.r_info);
        if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) continue;
        uint32_t symIndex = ELF64_R_SYM(r.r_info);
        if (symIndex == 0) continue;
        const ElfW(Sym)& sym = img.symtab[symIndex];
        if (sym.st_name >= img.strsz && img.strsz) continue;
        auto found = gNewest->find(std::string_view(img.strtab + sym.st_name));
        if (found == gNewest->end()) continue;
        const Entry& e = *found->second;  // the newest entry for a name wins
        void** slot = reinterpret_cast<void**>(img.base + r.r_offset);
        void* current = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        if (current == e.replacement) continue;
        if (e.replaced && !__atomic_load_n(e.replaced, __ATOMIC_ACQUIRE)) {
            // A lazily bound slot still points into the image's own PLT: take the function the
            // loader finds by name instead, so the saved pointer never re-enters lazy binding.
            uintptr_t c = reinterpret_cast<uintptr_t>(current);
            void* original = c >= img.loStart && c < img.hiEnd ? e.byName : current;
            __atomic_store_n(e.replaced, original, __ATOMIC_RELEASE);
        }
        if (writeSlot(img, slot, e.replacement)) ++changed;
    }
    return changed;
}

struct WalkState {
    bool onlyNew;  // skip the images walked before
    bool first = true;
    size_t changed = 0;
};

int visit(struct dl_phdr_info* info, size_t, void* data) {
    auto* state = static_cast<WalkState*>(data);
    if (state->first) {
        state->first = false;
        if (info->dlpi_subs != gWalkedUnloads) state->onlyNew = false;  // an address may hold another image now
        if (!state->onlyNew) gWalked->clear();
        gWalkedLoads = info->dlpi_adds;
        gWalkedUnloads = info->dlpi_subs;
    }
    if (!gWalked->insert(info->dlpi_addr).second && state->onlyNew) return 0;
    Image img;
    if (!readImage(info, img)) return 0;
    state->changed += rebindRelocations(img, img.jmprel, img.jmprelsz);
    state->changed += rebindRelocations(img, img.rela, img.relasz);
    return 0;
}

// Applies the table to every loaded image, or only to those not walked since the table changed.
size_t applyLocked(bool onlyNew) {
    if (!gTable || gTable->empty()) return 0;
    WalkState state{onlyNew};
    dl_iterate_phdr(visit, &state);
    // A symbol no image imports yet still gets its original, so a replacement can always call on.
    for (const Entry& e : *gTable)
        if (e.replaced && !__atomic_load_n(e.replaced, __ATOMIC_ACQUIRE))
            __atomic_store_n(e.replaced, e.byName, __ATOMIC_RELEASE);
    return state.changed;
}

// How many objects the loader has loaded since the process started (it never decreases).
unsigned long long loaderLoads() {
    unsigned long long loads = 0;
    dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
        *static_cast<unsigned long long*>(data) = info->dlpi_adds;
        return 1;
    }, &loads);
    return loads;
}

// Applies the table to the images a loader call brought in, if it brought in any.
void rebindOpenedImages() {
    int savedErrno = errno;
    unsigned long long loads = loaderLoads();
    {
        std::lock_guard lock(gLock);
        if (loads != gWalkedLoads) applyLocked(true);
    }
    errno = savedErrno;
}

// Opening as the caller would have opened ---------------------------------------------------------
//
// The loader resolves a bare name along the run paths of the object that called it, and $ORIGIN as
// that object's folder. The wrappers below are that caller as far as the loader can tell, so they
// resolve such names for the real caller first.

struct ImageDirs {
    std::string runpath, rpath;
};

// The run paths of the image at `base` (or of the main program).
ImageDirs imageDirs(uintptr_t base, bool mainProgram) {
    struct Query {
        uintptr_t base;
        bool main;
        ImageDirs out;
    } q{base, mainProgram, {}};
    dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
        auto* q = static_cast<Query*>(data);
        bool isMain = !info->dlpi_name || !*info->dlpi_name;
        if (q->main ? !isMain : info->dlpi_addr != q->base) return 0;
        Image img;
        if (!readImage(info, img)) return 1;
        q->out = {img.runpath ? img.runpath : "", img.rpath ? img.rpath : ""};
        return 1;
    }, &q);
    return q.out;
}

bool loadedUnderName(const char* name) {
    return dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
        Image img;
        return readImage(info, img) && img.soname && std::strcmp(img.soname, static_cast<const char*>(data)) == 0 ? 1 : 0;
    }, const_cast<char*>(name)) != 0;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// $ORIGIN and ${ORIGIN} replaced by the folder.
std::string expandOrigin(std::string text, const std::string& origin) {
    for (std::string_view token : {"${ORIGIN}", "$ORIGIN"}) {
        size_t from = 0;
        for (size_t at; (at = text.find(token, from)) != std::string::npos;) {
            size_t end = at + token.size();
            char next = end < text.size() ? text[end] : '/';
            if (token[1] != '{' && (std::isalnum(static_cast<unsigned char>(next)) || next == '_')) {
                from = end;  // a longer name ($ORIGINAL) is not this token
                continue;
            }
            text.replace(at, token.size(), origin);
            from = at + origin.size();
        }
    }
    return text;
}

void appendDirs(std::vector<std::string>& dirs, const std::string& list, const std::string& origin) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        dirs.push_back(dir.empty() ? "." : expandOrigin(dir, origin));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
}

// The path to hand the loader so that it opens what the caller's own call would have opened; empty
// when the name means the same from here.
std::string pathForCaller(const char* file, const void* caller, bool baseNamespace) {
    if (!file || !*file || getauxval(AT_SECURE)) return {};
    bool bare = !std::strchr(file, '/');
    if (!bare && !std::strchr(file, '$')) return {};
    Dl_info info, own;
    link_map* callerMap = nullptr;
    link_map* ownMap = nullptr;
    if (!dladdr1(caller, &info, reinterpret_cast<void**>(&callerMap), RTLD_DL_LINKMAP) || !callerMap) return {};
    if (dladdr1(reinterpret_cast<const void*>(&pathForCaller), &own, reinterpret_cast<void**>(&ownMap),
                RTLD_DL_LINKMAP) &&
        ownMap == callerMap)
        return {};
    bool callerIsMain = !callerMap->l_name || !*callerMap->l_name;
    std::string programFolder = folderOf(objc::executablePath());
    std::string origin = callerIsMain ? programFolder : folderOf(callerMap->l_name);
    if (!bare) return expandOrigin(file, origin);
    if (baseNamespace && loadedUnderName(file)) return {};

    // The loader's order: the caller's DT_RPATH and the program's (when the caller has no
    // DT_RUNPATH; the DT_RPATHs of the objects that loaded the caller are not followed here),
    // LD_LIBRARY_PATH, the caller's DT_RUNPATH; then its cache and the system folders, which do not
    // depend on the caller.
    ImageDirs callerDirs = imageDirs(callerMap->l_addr, callerIsMain);
    ImageDirs programDirs = callerIsMain ? callerDirs : imageDirs(0, true);
    std::vector<std::string> dirs;
    bool ownPaths = !callerDirs.runpath.empty() || !callerDirs.rpath.empty() || !programDirs.rpath.empty();
    if (!ownPaths) return {};
    if (callerDirs.runpath.empty()) {
        if (!callerDirs.rpath.empty()) appendDirs(dirs, callerDirs.rpath, origin);
        if (!callerIsMain && !programDirs.rpath.empty()) appendDirs(dirs, programDirs.rpath, programFolder);
    }
    if (const char* env = std::getenv("LD_LIBRARY_PATH"); env && *env) appendDirs(dirs, env, programFolder);
    if (!callerDirs.runpath.empty()) appendDirs(dirs, callerDirs.runpath, origin);
    for (const std::string& dir : dirs) {
        std::string candidate = dir + "/" + file;
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    return {};
}

// The loader's entry points, wrapped ----------------------------------------------------------------

using OpenFunction = void* (*)(const char*, int);
using OpenInNamespaceFunction = void* (*)(Lmid_t, const char*, int);

// What the wrapped slots reached before (filled by the rebinding, as for any entry).
OpenFunction gNextOpen = nullptr;
OpenInNamespaceFunction gNextOpenInNamespace = nullptr;

template <class F>
F next(F* saved, const char* name) {
    if (F f = __atomic_load_n(saved, __ATOMIC_ACQUIRE)) return f;
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

__attribute__((noinline)) void* openAndRebind(const char* file, int mode) {
    std::string path = pathForCaller(file, __builtin_return_address(0), true);
    void* handle = next(&gNextOpen, "dlopen")(path.empty() ? file : path.c_str(), mode);
    rebindOpenedImages();
    return handle;
}

__attribute__((noinline)) void* openInNamespaceAndRebind(Lmid_t space, const char* file, int mode) {
    std::string path = pathForCaller(file, __builtin_return_address(0), space == LM_ID_BASE);
    void* handle = next(&gNextOpenInNamespace, "dlmopen")(space, path.empty() ? file : path.c_str(), mode);
    rebindOpenedImages();
    return handle;
}

// The entries every table starts with: the loader's entry points.
std::vector<Entry> loaderEntries() {
    return {
        {"dlopen", reinterpret_cast<void*>(&openAndRebind), reinterpret_cast<void**>(&gNextOpen),
         dlsym(RTLD_DEFAULT, "dlopen")},
        {"dlmopen", reinterpret_cast<void*>(&openInNamespaceAndRebind), reinterpret_cast<void**>(&gNextOpenInNamespace),
         dlsym(RTLD_DEFAULT, "dlmopen")},
    };
}

}  // namespace

int kzt_rebind_symbols(const kzt_rebinding* rebindings, size_t n) {
    if (!rebindings && n) return -1;
    std::vector<Entry> added;
    try {
        for (size_t i = 0; i < n; ++i) {
            if (!rebindings[i].name || !rebindings[i].replacement) return -1;
            added.push_back({rebindings[i].name, rebindings[i].replacement, rebindings[i].replaced,
                             dlsym(RTLD_DEFAULT, rebindings[i].name)});
        }
        std::vector<Entry> loader = loaderEntries();
        std::lock_guard lock(gLock);
        if (!gTable) {
            gTable = new std::vector<Entry>(std::move(loader));
            gNewest = new std::unordered_map<std::string, const Entry*, NameHash, std::equal_to<>>();
            gWalked = new std::unordered_set<uintptr_t>();
        }
        gTable->insert(gTable->begin(), added.begin(), added.end());
        gNewest->clear();
        for (const Entry& e : *gTable) gNewest->try_emplace(e.name, &e);
        applyLocked(false);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

size_t kzt_rebind_apply_to_new_images() {
    std::lock_guard lock(gLock);
    return applyLocked(false);
}
