// The main of every test executable: runs the images' load functions first, as an app's launch does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "objc/runtime.h"

namespace {

std::string gScratch;

void removeScratch() {
    if (gScratch.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(gScratch, ignored);
    gScratch.clear();
}

}  // namespace

int main(int argc, char** argv) {
    // Every test process works in a temporary folder of its own, removed when it ends: what the code
    // under test leaves in the temporary directory (packages, screenshots, fonts, the working
    // directory) never reaches the machine's shared one.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantora-tests-XXXXXX";
    if (const char* made = mkdtemp(pattern.data())) {
        gScratch = made;
        setenv("TMPDIR", made, 1);
        std::atexit(removeScratch);
    }
    // Tests never read or write the user's keychain (the capture library keeps its settings there as
    // soon as a window becomes key): a run without KEYCHAIN_PATH gets a keychain of its own.
    if (!std::getenv("KEYCHAIN_PATH") && !gScratch.empty()) setenv("KEYCHAIN_PATH", (gScratch + "/keychain.db").c_str(), 1);
    objc::loadImages();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
