// A separate shared object that draws through CoreGraphics' exported functions, as an application
// or another framework would: its calls go through its own PLT and GOT.
#include "CoreGraphics/CGContext.h"

#ifndef CALLER_PREFIX
#define CALLER_PREFIX cg_caller
#endif
#define JOIN2(a, b) a##b
#define JOIN(a, b) JOIN2(a, b)

extern "C" __attribute__((visibility("default"))) void JOIN(CALLER_PREFIX, _fill_rect)(CGContextRef c, CGRect r) {
    CGContextAddRect(c, r);
    CGContextFillPath(c);
}

// The address of the function as this object sees it (through its GOT).
extern "C" __attribute__((visibility("default"))) void* JOIN(CALLER_PREFIX, _fill_path_address)() {
    return reinterpret_cast<void*>(&CGContextFillPath);
}
