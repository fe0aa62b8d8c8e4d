/*
 * Redirects imported functions of loaded ELF images by rewriting the pointers their relocations
 * fill in. A public call puts its entries at the front of a process-wide table, then walks the
 * loaded images; each image's program headers and dynamic section lead to its relocations, and a
 * slot whose symbol name matches an entry gets that entry's replacement. A mutex covers both the
 * table and the walk. The table outlives the call, so images loaded later can be treated by
 * walking again.
 */
#include "KZTRebind.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    void* replacement;
    void** replaced;
};

std::mutex gLock;
// Created on the first registration and kept for the life of the process, since a later walk needs
// the old entries too. Read and changed with gLock held.
std::vector<Entry>* gTable = nullptr;  // newest first

struct Image {
    uintptr_t base = 0;
    const char* name = "";
    const ElfW(Sym)* symtab = nullptr;
    const char* strtab = nullptr;
    size_t strsz = 0;
    const ElfW(Rela)* jmprel = nullptr;
    size_t jmprelsz = 0;
    const ElfW(Rela)* rela = nullptr;
    size_t relasz = 0;
    uintptr_t relroStart = 0, relroEnd = 0;
    uintptr_t loStart = UINTPTR_MAX, hiEnd = 0;  // extent of the loaded segments
};

// Dynamic entries are relocated in place by the loader for most images; the vdso's are not.
uintptr_t address(const Image& img, ElfW(Addr) ptr) { return ptr >= img.base ? uintptr_t(ptr) : img.base + ptr; }

bool writeSlot(const Image& img, void** slot, void* value) {
    uintptr_t addr = reinterpret_cast<uintptr_t>(slot);
    // The loader makes the RELRO range read-only once it has relocated the image, so a slot there
    // needs its page opened for the write and closed again afterwards. Slots outside it are
    // written directly.
    bool readOnly = addr >= img.relroStart && addr < img.relroEnd;
    long page = sysconf(_SC_PAGESIZE);
    // mprotect needs a page-aligned start. With 0x1000-byte pages, a slot at 0x5ff8 gives the
    // start 0x5000 and the length 0x1000, which just covers the slot's eight bytes.
    uintptr_t pageStart = addr & ~uintptr_t(page - 1);
    size_t length = (addr + sizeof(void*)) - pageStart;
    if (readOnly && mprotect(reinterpret_cast<void*>(pageStart), length, PROT_READ | PROT_WRITE) != 0) return false;
    // Other threads may be calling through this slot right now; the atomic store lets them see
    // either the old pointer or the new one, not a mix.
    __atomic_store_n(slot, value, __ATOMIC_RELEASE);
    if (readOnly) mprotect(reinterpret_cast<void*>(pageStart), length, PROT_READ);
    return true;
}

size_t rebindRelocations(const Image& img, const ElfW(Rela)* rels, size_t size, const std::vector<Entry>& table) {
    size_t changed = 0;
    if (!rels) return 0;
    // The size is in bytes: 72 bytes of 24-byte Rela records make three relocations.
    for (size_t i = 0; i < size / sizeof(ElfW(Rela)); ++i) {
        const ElfW(Rela)& r = rels[i];
        uint32_t type = ELF64_R_TYPE(r.r_info);
        if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) continue;
        uint32_t symIndex = ELF64_R_SYM(r.r_info);
        if (symIndex == 0) continue;
        const ElfW(Sym)& sym = img.symtab[symIndex];
        if (sym.st_name >= img.strsz && img.strsz) continue;
        const char* name = img.strtab + sym.st_name;
        for (const Entry& e : table) {
            if (e.name != name) continue;
            void** slot = reinterpret_cast<void**>(img.base + r.r_offset);
            void* current = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
            if (current == e.replacement) break;
            // The original is saved before the slot is redirected, because another thread may
            // enter the replacement as soon as the slot changes. A pointer saved earlier is kept,
            // so later images do not overwrite it.
            if (e.replaced && !*e.replaced) {
                // A lazily bound slot still points into the image's own PLT: ask the loader for
                // the function instead, so the saved pointer never re-enters lazy binding.
                uintptr_t c = reinterpret_cast<uintptr_t>(current);
                void* original = current;
                if (c >= img.loStart && c < img.hiEnd) original = dlsym(RTLD_DEFAULT, name);
                *e.replaced = original;
            }
            if (writeSlot(img, slot, e.replacement)) ++changed;
            break;  // the newest entry for a name wins
        }
    }
    return changed;
}

struct WalkState {
    const std::vector<Entry>* table;
    size_t changed;
};

int visit(struct dl_phdr_info* info, size_t, void* data) {
    auto* state = static_cast<WalkState*>(data);
    if (info->dlpi_name && std::strstr(info->dlpi_name, "linux-vdso")) return 0;
    Image img;
    img.base = info->dlpi_addr;
    img.name = info->dlpi_name ? info->dlpi_name : "";
    const ElfW(Dyn)* dyn = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_DYNAMIC) dyn = reinterpret_cast<const ElfW(Dyn)*>(img.base + ph.p_vaddr);
        if (ph.p_type == PT_GNU_RELRO) {
            img.relroStart = img.base + ph.p_vaddr;
            img.relroEnd = img.relroStart + ph.p_memsz;
        }
        if (ph.p_type == PT_LOAD) {
            // The lowest start and highest end over the load segments. rebindRelocations compares
            // a slot's value with this range to recognise a pointer into the image itself.
            img.loStart = std::min<uintptr_t>(img.loStart, img.base + ph.p_vaddr);
            img.hiEnd = std::max<uintptr_t>(img.hiEnd, img.base + ph.p_vaddr + ph.p_memsz);
        }
    }
    // A nonzero result would end dl_iterate_phdr, so an image that is skipped also answers 0 and
    // the walk goes on.
    if (!dyn) return 0;
    for (const ElfW(Dyn)* d = dyn; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
            case DT_SYMTAB: img.symtab = reinterpret_cast<const ElfW(Sym)*>(address(img, d->d_un.d_ptr)); break;
            case DT_STRTAB: img.strtab = reinterpret_cast<const char*>(address(img, d->d_un.d_ptr)); break;
            case DT_STRSZ: img.strsz = d->d_un.d_val; break;
            case DT_JMPREL: img.jmprel = reinterpret_cast<const ElfW(Rela)*>(address(img, d->d_un.d_ptr)); break;
            case DT_PLTRELSZ: img.jmprelsz = d->d_un.d_val; break;
            case DT_RELA: img.rela = reinterpret_cast<const ElfW(Rela)*>(address(img, d->d_un.d_ptr)); break;
            case DT_RELASZ: img.relasz = d->d_un.d_val; break;
            default: break;
        }
    }
    if (!img.symtab || !img.strtab) return 0;
    // Slots called through the PLT and slots loaded as plain pointers usually sit in separate
    // relocation tables, so both are searched. A slot met twice counts once, as it then already
    // holds its replacement.
    state->changed += rebindRelocations(img, img.jmprel, img.jmprelsz, *state->table);
    state->changed += rebindRelocations(img, img.rela, img.relasz, *state->table);
    return 0;
}

size_t applyLocked() {
    if (!gTable || gTable->empty()) return 0;
    WalkState state{gTable, 0};
    dl_iterate_phdr(visit, &state);
    // A symbol no image imports yet still gets its original, so a replacement can always call on.
    for (const Entry& e : *gTable)
        if (e.replaced && !*e.replaced) *e.replaced = dlsym(RTLD_DEFAULT, e.name.c_str());
    return state.changed;
}

}  // namespace

int kzt_rebind_symbols(const kzt_rebinding* rebindings, size_t n) {
    if (!rebindings && n) return -1;
    std::lock_guard lock(gLock);
    try {
        if (!gTable) gTable = new std::vector<Entry>();
        // Entries are gathered here first, so an invalid rebinding in the middle of the array
        // leaves the table as it was.
        std::vector<Entry> added;
        for (size_t i = 0; i < n; ++i) {
            if (!rebindings[i].name || !rebindings[i].replacement) return -1;
            added.push_back({rebindings[i].name, rebindings[i].replacement, rebindings[i].replaced});
        }
        // Inserted at the front to win over older entries of the same name. Within one call the
        // array order stays, so the first of two equal names wins.
        gTable->insert(gTable->begin(), added.begin(), added.end());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    applyLocked();
    return 0;
}

size_t kzt_rebind_apply_to_new_images() {
    std::lock_guard lock(gLock);
    return applyLocked();
}
