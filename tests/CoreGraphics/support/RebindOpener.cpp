// A separate shared object in a folder of its own that opens libraries itself, as an application or
// a framework does: its calls of the loader go through its own imported-symbol slots, and its run
// path (only its own) names the folder of the plugins the rebinding test opens by bare name.
#include <dlfcn.h>

namespace {
// Written after each call, so that the call is not a tail call: the loader sees this object as the
// caller, not this object's caller.
void* volatile gLastHandle = nullptr;
}  // namespace

extern "C" __attribute__((visibility("default"))) void* cg_rebind_opener_open(const char* name, int mode) {
    void* handle = dlopen(name, mode);
    gLastHandle = handle;
    return handle;
}

extern "C" __attribute__((visibility("default"))) void* cg_rebind_opener_open_in_namespace(const char* name, int mode) {
    void* handle = dlmopen(LM_ID_BASE, name, mode);
    gLastHandle = handle;
    return handle;
}
