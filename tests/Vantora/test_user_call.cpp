// NSThread(KZT): the application name and the call-stack test, on synthetic lines and on real
// call stacks of this executable (the application here: the fixture bundle names it).
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/CallStack.h"
#include "Foundation/NSBundle.h"
#include "Support/KZTLoadedImages.h"
#include "Support/NSThread+KZT.h"
#include "support/TestNames.h"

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

namespace {

// The platform's whitespace set is tab and the Unicode space separators; line breaks and the
// invisible format characters are not in it. Each case puts one character between two words.
struct WhitespaceCase {
    const char* what;
    char32_t separator;
    bool separates;
};

const WhitespaceCase kWhitespaceCases[] = {
    {"U+0020 space", 0x0020, true},
    {"U+0009 tab", 0x0009, true},
    {"U+00A0 no-break space", 0x00A0, true},
    {"U+1680 ogham space mark", 0x1680, true},
    {"U+2000 en quad", 0x2000, true},
    {"U+2001 em quad", 0x2001, true},
    {"U+2002 en space", 0x2002, true},
    {"U+2003 em space", 0x2003, true},
    {"U+2004 three-per-em space", 0x2004, true},
    {"U+2005 four-per-em space", 0x2005, true},
    {"U+2006 six-per-em space", 0x2006, true},
    {"U+2007 figure space", 0x2007, true},
    {"U+2008 punctuation space", 0x2008, true},
    {"U+2009 thin space", 0x2009, true},
    {"U+200A hair space", 0x200A, true},
    {"U+202F narrow no-break space", 0x202F, true},
    {"U+205F medium mathematical space", 0x205F, true},
    {"U+3000 ideographic space", 0x3000, true},
    {"U+000A line feed", 0x000A, false},
    {"U+000D carriage return", 0x000D, false},
    {"U+000B line tabulation", 0x000B, false},
    {"U+0085 next line", 0x0085, false},
    {"U+2028 line separator", 0x2028, false},
    {"U+180E mongolian vowel separator", 0x180E, false},
    {"U+200B zero width space", 0x200B, false},
    {"U+2060 word joiner", 0x2060, false},
    {"U+FEFF zero width no-break space", 0xFEFF, false},
    {"U+00E0 letter a with grave (UTF-8 ends in A0)", 0x00E0, false},
};

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::vector<std::string> wordsOf(NSArray* array) {
    std::vector<std::string> words;
    for (auto* word : array->of<NSString>()) words.push_back(word->utf8());
    return words;
}

class ComponentsSeparatedByWhitespaces : public ::testing::TestWithParam<WhitespaceCase> {};

}  // namespace

// Both faces split alike: the line reader of the call-stack test and the NSString message.
TEST_P(ComponentsSeparatedByWhitespaces, SplitsAtThePlatformsWhitespaceOnly) {
    const WhitespaceCase& c = GetParam();
    std::string sep = utf8(c.separator);
    std::string text = "\xE4\xB8\x80one" + sep + "two" + sep + sep + "x";  // a word begins with U+4E00
    std::vector<std::string> expected =
        c.separates ? std::vector<std::string>{"\xE4\xB8\x80one", "two", "x"} : std::vector<std::string>{text};

    std::vector<std::string> pieces;
    for (std::string_view piece : kzt::componentsSeparatedByWhitespaces(text)) pieces.emplace_back(piece);
    EXPECT_EQ(pieces, expected);

    Ref<NSString> string = NSStr(text);
    Ref<NSArray> words = kzt_componentsSeparatedByWhitespaces(string);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(wordsOf(words), expected);

    // At either end a separator leaves no empty piece.
    std::string edged = sep + "w" + sep;
    std::vector<std::string_view> edges = kzt::componentsSeparatedByWhitespaces(edged);
    EXPECT_EQ(edges, std::vector<std::string_view>{c.separates ? std::string_view("w") : std::string_view(edged)});
}

INSTANTIATE_TEST_SUITE_P(Table, ComponentsSeparatedByWhitespaces, ::testing::ValuesIn(kWhitespaceCases),
                         test_support::NameFromWhat());

TEST(NSThreadKZT, ComponentsSeparatedByWhitespacesKeepsBytesThatAreNotUTF8) {
    using V = std::vector<std::string_view>;
    // A stray continuation byte and a truncated sequence stay in their words; the space splits.
    EXPECT_EQ(kzt::componentsSeparatedByWhitespaces("a\xA0" "b c\xE3\x80"), (V{"a\xA0" "b", "c\xE3\x80"}));
    // The ideographic space (E3 80 80) among words of other three-byte characters.
    EXPECT_EQ(kzt::componentsSeparatedByWhitespaces("\xE8\x80\x80\xE3\x80\x80\xE8\x80\x80"),
              (V{"\xE8\x80\x80", "\xE8\x80\x80"}));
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

// The frame-address reading: image names from the table of loaded images, and the same answers as
// the platform's lines give ---------------------------------------------------------------------

namespace {

// The probe framework, opened once the table of loaded images has been built, so that it is an
// image loaded after the table.
void* openProbeKitAfterTheTable() {
    kzt::imageNameInTable(reinterpret_cast<const void*>(&KZTUserCallFromApplication));
    return dlopen(TEST_BINARY_DIR "/libKZTProbeKit.so", RTLD_NOW | RTLD_LOCAL);
}

using ProbeCall = bool (*)(bool (*)());

ProbeCall probeKitCall() {
    void* kit = openProbeKitAfterTheTable();
    return kit ? reinterpret_cast<ProbeCall>(dlsym(kit, "KZTProbeKitCall")) : nullptr;
}

struct ImageNameCase {
    const char* what;
    const void* (*address)();
};

const ImageNameCase kImageNameCases[] = {
    {"this executable", [] { return reinterpret_cast<const void*>(&KZTUserCallFromApplication); }},
    {"the capture library", [] { return reinterpret_cast<const void*>(&KZTIsUserCall); }},
    {"a platform framework", [] { return reinterpret_cast<const void*>(&objc::callStackImageName); }},
    {"the C library", [] { return static_cast<const void*>(dlsym(RTLD_DEFAULT, "qsort")); }},
    {"an image opened after the table was built",
     [] { return reinterpret_cast<const void*>(probeKitCall()); }},
    {"no image", [] { return reinterpret_cast<const void*>(uintptr_t(16)); }},
};

class ImageNamesInTheTable : public ::testing::TestWithParam<ImageNameCase> {};

}  // namespace

TEST_P(ImageNamesInTheTable, AreTheNamesCallStackLinesGive) {
    const void* address = GetParam().address();
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(kzt::imageNameInTable(address), objc::callStackImageName(address));
}

INSTANTIATE_TEST_SUITE_P(Table, ImageNamesInTheTable, ::testing::ValuesIn(kImageNameCases),
                         test_support::NameFromWhat());

// An image closed after the table named it is named no more, and named again once opened again
// (often at the same addresses); a frame's answer, remembered per return address, is read again
// the same way: once the image is closed the address tells nothing. In a process of its own, where
// nothing else holds the probe open.
TEST(NSThreadKZTDeathTest, AnImageClosedAfterTheTableNamedItIsNamedNoMore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* path = TEST_BINARY_DIR "/libKZTProbeKit.so";
            Ref<NSString> app = kzt_appName();
            void* kit = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (!kit) std::exit(2);
            const void* frames[] = {dlsym(kit, "KZTProbeKitCall")};
            if (kzt::imageNameInTable(frames[0]) != "libKZTProbeKit.so") std::exit(3);
            for (int read = 0; read < 2; ++read)
                if (kzt::readFrames(frames, 1, app) != 0) std::exit(3);
            dlclose(kit);
            if (dlopen(path, RTLD_NOW | RTLD_NOLOAD)) std::exit(4);  // still mapped: nothing to tell
            if (kzt::readFrames(frames, 1, app) != -1) std::exit(5);
            std::string closed = kzt::imageNameInTable(frames[0]);
            if (closed == "libKZTProbeKit.so" || closed != objc::callStackImageName(frames[0])) std::exit(5);
            kit = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (!kit) std::exit(6);
            frames[0] = dlsym(kit, "KZTProbeKitCall");
            if (kzt::imageNameInTable(frames[0]) != "libKZTProbeKit.so" || kzt::readFrames(frames, 1, app) != 0) std::exit(6);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// The two readings of one call stack, from the caller of readCallersStack on: frame addresses
// through the table, and the platform's lines through kzt_isUserCall:.
struct StackReading {
    int fromFrames = -2;  // 1 the application's, 0 another image's, -1 no frame told
    bool fromLines = false;
};
StackReading gReading;

__attribute__((noinline)) bool readCallersStack() {
    void* frames[16];
    int count = backtrace(frames, 16);
    Ref<NSArray> lines = objc::callStackSymbols();
    asm volatile("" ::: "memory");
    // Line 0 is this function; both readings start at its caller, four lines at most. The caller's
    // frame is the one that returns where this call returns, found by that address: a sanitizer's
    // interceptor may stand in front of this function's own frame.
    NSArray::Items callers;
    for (unsigned long i = 1; i < lines->count(); ++i) callers.push_back(lines->objectAtIndex(i));
    const void* returnAddress = __builtin_return_address(0);
    int caller = 0;
    while (caller < count && frames[caller] != returnAddress) ++caller;
    Ref<NSString> app = kzt_appName();
    gReading.fromFrames = kzt::readFrames(frames + caller, std::min(count - caller, 4), app);
    gReading.fromLines = kzt_isUserCall(NSArray::arrayWithVector(std::move(callers)));
    return true;
}

// A function of the application without a name in its symbol table ("???" in a call stack).
__attribute__((noinline)) bool unnamedCaller() {
    bool answer = readCallersStack();
    asm volatile("" ::: "memory");
    return answer;
}

struct CallShapeCase {
    const char* what;
    bool (*call)();
    bool expected;
};

const CallShapeCase kCallShapeCases[] = {
    {"the application calls", [] { return readCallersStack(); }, true},
    {"an image opened later calls", [] { return probeKitCall()(&readCallersStack); }, false},
    {"an unnamed function of the application calls", [] { return unnamedCaller(); }, true},
    {"an unnamed function called by an image opened later calls",
     [] { return probeKitCall()(&unnamedCaller); }, false},
};

class CallShapes : public ::testing::TestWithParam<CallShapeCase> {};

}  // namespace

TEST_P(CallShapes, FrameAddressesAnswerAsTheLinesOfTheSameStack) {
    const CallShapeCase& c = GetParam();
    ASSERT_NE(probeKitCall(), nullptr) << dlerror();
    gReading = {};
    ASSERT_TRUE(c.call());
    EXPECT_EQ(gReading.fromLines, c.expected);
    EXPECT_EQ(gReading.fromFrames, c.expected ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CallShapes, ::testing::ValuesIn(kCallShapeCases), test_support::NameFromWhat());

// The replacements' form: the calling function's own frame is the first line, its caller's the
// second. Called from this executable, the answer is YES; from an image opened later, NO.
namespace {
__attribute__((noinline)) bool hookLikeFunction() {
    bool answer = KZTIsUserCallFromReturnAddress(__builtin_return_address(0));
    asm volatile("" ::: "memory");
    return answer;
}
}  // namespace

TEST(NSThreadKZT, IsUserCallFromReturnAddressReadsTheCallersFrame) {
    ProbeCall call = probeKitCall();
    ASSERT_NE(call, nullptr) << dlerror();
    EXPECT_TRUE(hookLikeFunction());
    EXPECT_FALSE(call(&hookLikeFunction));
}
