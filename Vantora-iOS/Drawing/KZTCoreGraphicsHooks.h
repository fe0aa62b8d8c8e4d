// Core Graphics call hooks: replacements of the drawing-state, path-drawing and clipping functions
// that CoreGraphics lists as rebindable (CoreGraphics/CGRebindable.h). While a drawing recording
// (KZTDrawingRecorder.h) is in progress for the context a replacement is given, it updates the
// recorder's current state or adds a drawing record; then it calls the real function with the same
// arguments, so drawing never changes.
//
// kzt_hookCoreGraphics installs them all by rebinding the imported-symbol slots of every loaded
// image (KZTRebind.h): calls that the application, the toolkit, other frameworks or the library
// make through their imports reach the replacements; calls inside the CoreGraphics library itself
// do not. Images loaded later, by whatever opens them, are rebound when they load. There is no
// removal. Nothing in the library calls it.
#pragma once

#include "CoreGraphics/CGContext.h"

#define KZT_CG_EXPORT extern "C" __attribute__((visibility("default")))

KZT_CG_EXPORT void kzt_hookCoreGraphics();

// For each function of the list in CoreGraphics/CGRebindable.h: the replacement kzt_<name>, with the
// signature of the function it replaces, and kzt_original<name>, the real function saved by the
// rebinding (null until it has run).
#define KZT_DECLARE_CG_HOOK(R, name, params) \
    KZT_CG_EXPORT R kzt_##name params;       \
    KZT_CG_EXPORT R(*kzt_original##name) params;
CG_REBINDABLE_FUNCTIONS(KZT_DECLARE_CG_HOOK)
#undef KZT_DECLARE_CG_HOOK

#undef KZT_CG_EXPORT
