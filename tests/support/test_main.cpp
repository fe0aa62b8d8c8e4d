// The main of every test executable: runs the images' load functions first, as an app's launch does.
#include <gtest/gtest.h>

#include "objc/runtime.h"

int main(int argc, char** argv) {
    objc::loadImages();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
