// The process's one embedded engine, which the application's delegate holds (AppDelegate, in the
// shell): the message the delegate answers, and the read the engine screens make of it.
#pragma once

#include "EmbeddedEngine/EmbeddedEngine.h"

struct EngineHost {
    struct sel {
        // The engine, made on the first read and kept for the process.
        static inline const objc::Sel<Ref<EmbeddedEngine>()> embeddedEngine{"embeddedEngine"};
    };
};

namespace kzt {
// The engine of the application's delegate (the delegate is taken as a host without a check).
Ref<EmbeddedEngine> applicationEngine();
}  // namespace kzt
