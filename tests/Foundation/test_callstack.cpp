// Call-stack lines: the platform's format, with the real image of each frame as the second word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Foundation/CallStack.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSFileManager.h"

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string executableName() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string p(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(p.rfind('/') + 1);
}

std::vector<std::string> lines(const Ref<NSArray>& a) {
    std::vector<std::string> out;
    for (NSString* s : a->of<NSString>()) out.push_back(s->utf8());
    return out;
}

__attribute__((noinline)) std::pair<Ref<NSArray>, Ref<NSArray>> stacksFromHelper() {
    Ref<NSArray> all = objc::callStackSymbols(0);
    Ref<NSArray> skipped = objc::callStackSymbols(1);
    asm volatile("" ::: "memory");  // keeps the calls from becoming tail calls
    return {all, skipped};
}

}  // namespace

TEST(CallStack, LinesHaveThePlatformsFormatAndRealImageNames) {
    auto stack = lines(objc::callStackSymbols());
    ASSERT_GT(stack.size(), 3u);
    const std::regex format(R"(^(\d+) +(\S+) +0x[0-9a-f]{16} .+ \+ \d+$)");
    for (size_t i = 0; i < stack.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(stack[i], m, format)) << stack[i];
        EXPECT_EQ(std::stoul(m[1]), i);
        // Fixed columns: index in 4, image in 35, then the address.
        EXPECT_EQ(stack[i].substr(0, 4), (std::to_string(i) + "    ").substr(0, 4));
        if (m[2].str().size() <= 35) {
            EXPECT_EQ(stack[i].substr(39, 3), " 0x") << stack[i];
        }
    }
    // The first line is this test, in the test program's own image.
    EXPECT_EQ(words(stack[0])[1], executableName()) << stack[0];
    // The test runner's frames come from gtest inside the same program; the C library starts it.
    bool sawLibc = false;
    for (auto& l : stack) sawLibc = sawLibc || words(l)[1].starts_with("libc.so");
    EXPECT_TRUE(sawLibc);
}

TEST(CallStack, FramesInsideFoundationNameFoundationAndItsExportedFunctions) {
    // A folder with one entry, whose enumeration calls back from inside Foundation.
    std::string folder = std::string(NSTemporaryDirectory()->utf8()) + "/callstack-entry";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/entry") << "x";
    std::vector<std::string> stack;
    NSFileManager::defaultManager()->enumerateAtPath(NSStr(folder), [&](NSString*, bool, bool* skip) {
        stack = lines(objc::callStackSymbols());
        *skip = true;
        return false;  // one entry is enough
    });
    ASSERT_FALSE(stack.empty()) << "the enumeration of " << folder << " called back for no entry";
    EXPECT_EQ(words(stack[0])[1], executableName());
    bool sawFoundation = false, sawNamedFunction = false;
    for (auto& l : stack) {
        auto w = words(l);
        if (w[1] != "Foundation") continue;
        sawFoundation = true;
        sawNamedFunction = sawNamedFunction || l.find("NSFileManager::enumerateAtPath") != std::string::npos;
    }
    EXPECT_TRUE(sawFoundation);
    EXPECT_TRUE(sawNamedFunction);
}

TEST(CallStack, SkipLeavesOutInnerFrames) {
    auto [all, skipped] = stacksFromHelper();
    auto a = lines(all), b = lines(skipped);
    ASSERT_GE(a.size(), 2u);
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(a.size(), b.size() + 1);
    // The helper's caller is line 1 of the full stack and line 0 of the skipped one.
    EXPECT_EQ(a[1].substr(4), b[0].substr(4));
}

TEST(CallStack, ImageNameOfAnAddress) {
    EXPECT_EQ(objc::callStackImageName(reinterpret_cast<const void*>(&NSFileManager::defaultManager)), "Foundation");
    EXPECT_EQ(objc::callStackImageName(reinterpret_cast<const void*>(&executableName)), executableName());
    EXPECT_EQ(objc::callStackImageName(reinterpret_cast<const void*>(objc::objc_getClass)), "libobjc.so");
}
