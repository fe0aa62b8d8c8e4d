// The main of every test executable: runs the images' load functions first, as an app's launch does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "objc/runtime.h"

namespace {

std::string gKeychainPath;

void removeKeychain() {
    if (gKeychainPath.empty()) return;
    std::remove(gKeychainPath.c_str());
    gKeychainPath.clear();
}

}  // namespace

int main(int argc, char** argv) {
    // Tests never read or write the user's keychain (the capture library keeps its settings there as
    // soon as a window becomes key): a run without KEYCHAIN_PATH gets a keychain of its own.
    if (!std::getenv("KEYCHAIN_PATH")) {
        gKeychainPath = "/tmp/vantora-test-keychain-" + std::to_string(getpid()) + ".db";
        setenv("KEYCHAIN_PATH", gKeychainPath.c_str(), 1);
        std::atexit(removeKeychain);
    }
    objc::loadImages();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
