// A library inserted into the sample app with DYLD_INSERT_LIBRARIES: its load function records that
// it ran, in the environment (HOST_TEST_INSERTED_LOADED=1, which the app delegate reads) and in the
// file named by HOST_TEST_LOG.
#include <cstdio>
#include <cstdlib>

#include "objc/NSObject.h"

OBJC_CATEGORY_LOAD(NSObject, HostInsertedProbe) {
    setenv("HOST_TEST_INSERTED_LOADED", "1", 1);
    if (const char* path = std::getenv("HOST_TEST_LOG"))
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "inserted library loaded\n");
            std::fclose(f);
        }
}
