// Symbol rebinding in loaded ELF images: points the GOT entries of named imported functions at
// replacements, so that every call an image makes through its PLT or GOT reaches the replacement.
//
// For each rebinding, `*replaced` receives the function that the first rebound slot reached before
// (the real function, or an earlier replacement), so the replacement can call on. Calls that an
// image makes to its own functions without going through its GOT are not affected.
#pragma once

#include <cstddef>

struct kzt_rebinding {
    const char* name;   // symbol name as in the dynamic symbol table
    void* replacement;
    void** replaced;    // may be null
};

// Adds the rebindings to the process-wide table (later tables take precedence over earlier ones for
// the same name) and applies them to every loaded image. Returns 0, or -1 when the arguments are
// invalid or the table cannot be stored.
extern "C" __attribute__((visibility("default"))) int kzt_rebind_symbols(const kzt_rebinding* rebindings, size_t n);
// Applies the table again to every loaded image, for images loaded since (dlopen). Slots already
// pointing at their replacement are left alone. Returns the number of slots changed.
extern "C" __attribute__((visibility("default"))) size_t kzt_rebind_apply_to_new_images();
