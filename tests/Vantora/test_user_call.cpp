// NSThread(KZT): the application name and the call-stack test, on synthetic lines and on real
// call stacks of this executable (the application here: the fixture bundle names it).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/CallStack.h"
#include "Foundation/NSBundle.h"
#include "NSThread+KZT.h"

namespace {

const char* const kAppBundle = TEST_SOURCE_DIR "/Vantora/fixtures/AppBundle";

// Every test of this executable sees the fixture bundle as the main bundle.
class AppBundleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { NSBundle::setMainBundlePath(NSStr(kAppBundle)); }
};
const auto* const gAppBundleEnvironment = ::testing::AddGlobalTestEnvironment(new AppBundleEnvironment);

// A line in the platform's call-stack format.
std::string line(int index, const char* image, const char* symbol, const char* gap = " ") {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-4d%-35s%s0x%016lx %s + %d", index, image, gap, 0x10000000ul + index * 16ul,
                  symbol, 12 + index);
    return buf;
}

Ref<NSArray> lines(const std::vector<std::string>& texts) {
    NSArray::Items items;
    for (auto& t : texts) items.push_back(NSStr(t));
    return NSArray::arrayWithVector(std::move(items));
}

}  // namespace

TEST(NSThreadKZT, ComponentsSeparatedByWhitespaces) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(kzt::componentsSeparatedByWhitespaces("1   Vantora_iOS \t 0x10 sym + 4"),
              (V{"1", "Vantora_iOS", "0x10", "sym", "+", "4"}));
    EXPECT_EQ(kzt::componentsSeparatedByWhitespaces(" \t "), V{});
    EXPECT_EQ(kzt::componentsSeparatedByWhitespaces("\tone"), V{"one"});
    EXPECT_EQ(kzt::componentsSeparatedByWhitespaces("a\nb"), V{"a\nb"});  // only spaces and tabs separate
}

TEST(NSThreadKZT, AppNameIsTheMainBundlesName) {
    Ref<NSString> name = kzt_appName();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->utf8(), "Vantora_tests");
}

// Looked up again while missing, kept for the life of the process once found: checked in a child
// process, whose cache starts empty.
TEST(NSThreadKZTDeathTest, AppNameIsKeptOnceFound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NSBundle::setMainBundlePath(NSStr(TEST_SOURCE_DIR "/Vantora/fixtures/UnnamedBundle"));
            bool missing = !kzt_appName();
            NSBundle::setMainBundlePath(NSStr(kAppBundle));
            Ref<NSString> found = kzt_appName();
            NSBundle::setMainBundlePath(NSStr(TEST_SOURCE_DIR "/Vantora/fixtures/OtherAppBundle"));
            Ref<NSString> kept = kzt_appName();
            bool ok = missing && found && found->utf8() == "Vantora_tests" && kept && kept->utf8() == "Vantora_tests";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NSThreadKZT, IsUserCallOnSyntheticStacks) {
    struct Case {
        const char* name;
        std::vector<std::string> stack;
        bool expected;
    };
    const Case cases[] = {
        {"library, then the application", {line(0, "Vantora_iOS", "-[CALayer(KZT) setContents:]"),
                                           line(1, "Vantora_tests", "-[Cell configure]")}, true},
        {"library, then a platform framework", {line(0, "Vantora_iOS", "-[CALayer(KZT) setContents:]"),
                                                line(1, "UIKitCore", "-[UIImageView setImage:]"),
                                                line(2, "Vantora_tests", "-[Cell configure]")}, false},
        {"the application first", {line(0, "Vantora_tests", "-[Cell configure]")}, true},
        {"a framework first", {line(0, "QuartzCore", "CA::Layer::set"), line(1, "Vantora_tests", "x")}, false},
        {"three library lines, then the application",
         {line(0, "Vantora_iOS", "a"), line(1, "Vantora_iOS", "b"), line(2, "Vantora_iOS", "c"),
          line(3, "Vantora_tests", "d")}, true},
        {"four library lines, then the application",
         {line(0, "Vantora_iOS", "a"), line(1, "Vantora_iOS", "b"), line(2, "Vantora_iOS", "c"),
          line(3, "Vantora_iOS", "d"), line(4, "Vantora_tests", "e")}, false},
        {"four frames named main", {line(0, "Vantora_tests", "main"), line(1, "Vantora_tests", "main"),
                                    line(2, "Vantora_tests", "main"), line(3, "Vantora_tests", "main")}, false},
        {"main says nothing", {line(0, "Vantora_iOS", "a"), line(1, "Vantora_tests", "main"),
                               line(2, "Vantora_tests", "-[Cell configure]")}, true},
        {"unknown image says nothing", {line(0, "???", "0x0"), line(1, "Vantora_tests", "f")}, true},
        {"unnamed symbol says nothing", {line(0, "UIKitCore", "???"), line(1, "Vantora_tests", "f")}, true},
        {"tabs separate too", {line(0, "Vantora_iOS", "a", "\t"), "1\tVantora_tests\t0x1\tf\t+\t2"}, true},
        {"image name must match exactly", {line(0, "Vantora_testsX", "f")}, false},
        {"image name is the second piece only", {line(0, "UIKitCore", "Vantora_tests")}, false},
        {"a line without an image name", {"7", line(1, "Vantora_tests", "f")}, false},
        {"no lines", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kzt_isUserCall(lines(c.stack)), c.expected);
    }
    EXPECT_FALSE(kzt_isUserCall(nil));
}

// Real call stacks --------------------------------------------------------------------------------

// Called directly from this executable's code: the line after the library's frame is ours. The
// function has external linkage so that its frame is named in the call stack.
__attribute__((noinline)) bool KZTUserCallFromApplication() {
    bool answer = KZTIsUserCall();
    asm volatile("" ::: "memory");
    return answer;
}

// Records the image of the frame right below it (its caller's line).
std::string gCallerImage;
__attribute__((noinline)) bool KZTRecordCallerImage() {
    Ref<NSArray> stack = objc::callStackSymbols();
    asm volatile("" ::: "memory");
    auto pieces = kzt::componentsSeparatedByWhitespaces(static_cast<NSString*>(stack->objectAtIndex(1))->utf8());
    gCallerImage = pieces.size() > 1 ? std::string(pieces[1]) : std::string();
    return true;
}

TEST(NSThreadKZT, IsUserCallOnARealCallFromTheApplication) {
    ASSERT_EQ(objc::callStackImageName(reinterpret_cast<const void*>(&KZTUserCallFromApplication)), "Vantora_tests");
    // Frames of the executable are named only when it exports its symbols; an unnamed frame ("???")
    // says nothing to the test.
    Ref<NSArray> own = objc::callStackSymbols();
    auto pieces = kzt::componentsSeparatedByWhitespaces(static_cast<NSString*>(own->firstObject())->utf8());
    ASSERT_GE(pieces.size(), 4u);
    ASSERT_NE(pieces[3], "???") << "Vantora_tests must be linked with ENABLE_EXPORTS (-rdynamic)";

    EXPECT_TRUE(KZTUserCallFromApplication());
}

TEST(NSThreadKZT, IsUserCallOnARealCallFromAnotherImage) {
    void* kit = dlopen(TEST_BINARY_DIR "/libKZTProbeKit.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(kit, nullptr) << "the probe framework is built from Vantora/fixtures/ProbeKit: " << dlerror();
    auto call = reinterpret_cast<bool (*)(bool (*)())>(dlsym(kit, "KZTProbeKitCall"));
    ASSERT_NE(call, nullptr);

    // The probe's frame is right below its callee, and is not the application's.
    ASSERT_TRUE(call(&KZTRecordCallerImage));
    ASSERT_EQ(gCallerImage, "libKZTProbeKit.so");

    EXPECT_FALSE(call(&KZTIsUserCall));
}
