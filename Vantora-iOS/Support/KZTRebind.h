// Symbol rebinding in loaded ELF images: points the GOT entries of named imported functions at
// replacements, so that every call an image makes through its PLT or GOT reaches the replacement.
//
// For each rebinding, `*replaced` receives the function that the first rebound slot reached before
// (the real function, or an earlier replacement), so the replacement can call on. Calls that an
// image makes to its own functions without going through its GOT are not affected.
//
// Images loaded later are rebound when they load, whatever opens them: the first table also
// rebinds the loader's entry points (dlopen, dlmopen) in every image, and each call of them that
// loaded something applies the table to the images it brought in (the opened object and its
// dependencies) before it returns. The wrapped calls open exactly what the caller's own call would
// have opened: a bare name is searched along the caller's run paths, and $ORIGIN stands for the
// caller's folder. Not covered: code that an opened image runs from its initialisers (it runs
// before the call returns) and calls through a pointer to the loader's function taken with dlsym.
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
// Applies the table again to every loaded image. Slots already pointing at their replacement are
// left alone. Returns the number of slots changed (0 once every loaded image has been rebound).
extern "C" __attribute__((visibility("default"))) size_t kzt_rebind_apply_to_new_images();
