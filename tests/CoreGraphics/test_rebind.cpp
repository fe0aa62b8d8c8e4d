// Symbol rebinding: calls made from a separate shared object (and from this executable) to an
// exported CoreGraphics function reach a replacement, which still draws through the original;
// libraries opened later are rebound as they load, whoever opens them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "CoreGraphics/CGContext.h"
#include "Vantora-iOS/Support/KZTRebind.h"
#include "support/TestNames.h"

extern "C" void cg_rebind_caller_fill_rect(CGContextRef c, CGRect r);
extern "C" void* cg_rebind_caller_fill_path_address();
extern "C" void* cg_rebind_opener_open(const char* name, int mode);
extern "C" void* cg_rebind_opener_open_in_namespace(const char* name, int mode);

namespace {

int gFillCalls = 0;
void (*gOriginalFillPath)(CGContextRef) = nullptr;

void countingFillPath(CGContextRef c) {
    ++gFillCalls;
    gOriginalFillPath(c);
}

int gClipCalls = 0;
void (*gOriginalClipToRect)(CGContextRef, CGRect) = nullptr;
void countingClipToRect(CGContextRef c, CGRect r) {
    ++gClipCalls;
    gOriginalClipToRect(c, r);
}

Ref<CGContext> canvas() {
    Ref space = CGColorSpaceCreateDeviceRGB();
    return CGBitmapContextCreate(nullptr, 20, 20, 8, 0, space,
                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
}

uint8_t alphaAt(CGContextRef c, size_t x, size_t y) {
    Ref image = CGBitmapContextCreateImage(c);
    return CGImageGetPixelRGBA(image, x, y).a;
}

// One process-wide installation: rebinding cannot be undone.
void installOnce() {
    static bool done = [] {
        kzt_rebinding table[] = {
            {"CGContextFillPath", reinterpret_cast<void*>(countingFillPath), reinterpret_cast<void**>(&gOriginalFillPath)},
            {"CGContextClipToRect", reinterpret_cast<void*>(countingClipToRect),
             reinterpret_cast<void**>(&gOriginalClipToRect)},
        };
        EXPECT_EQ(kzt_rebind_symbols(table, 2), 0);
        return true;
    }();
    (void)done;
}

TEST(KZTRebind, CallsFromAnotherSharedObjectReachTheReplacement) {
    void* realFill = dlsym(RTLD_DEFAULT, "CGContextFillPath");
    ASSERT_TRUE(realFill);
    auto before = canvas();
    cg_rebind_caller_fill_rect(before, CGRectMake(0, 0, 10, 10));  // works before rebinding too
    installOnce();
    ASSERT_EQ(reinterpret_cast<void*>(gOriginalFillPath), realFill);
    EXPECT_EQ(cg_rebind_caller_fill_path_address(), reinterpret_cast<void*>(countingFillPath));

    auto c = canvas();
    int calls = gFillCalls;
    cg_rebind_caller_fill_rect(c, CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(gFillCalls, calls + 1);
    EXPECT_EQ(alphaAt(c, 5, 15), 255);  // the original still drew (bottom-left quarter)
    EXPECT_EQ(alphaAt(c, 15, 5), 0);

    // This executable's own calls go through its GOT as well.
    int clips = gClipCalls;
    CGContextClipToRect(c, CGRectMake(0, 0, 5, 5));
    EXPECT_EQ(gClipCalls, clips + 1);
    CGContextAddRect(c, CGRectMake(0, 0, 20, 20));
    CGContextFillPath(c);
    EXPECT_EQ(gFillCalls, calls + 2);
    EXPECT_EQ(alphaAt(c, 15, 5), 0);  // the clip still clips
}

TEST(KZTRebind, SecondInstallationKeepsTheOriginal) {
    installOnce();
    void* saved = reinterpret_cast<void*>(gOriginalFillPath);
    kzt_rebinding again[] = {
        {"CGContextFillPath", reinterpret_cast<void*>(countingFillPath), reinterpret_cast<void**>(&gOriginalFillPath)}};
    EXPECT_EQ(kzt_rebind_symbols(again, 1), 0);
    EXPECT_EQ(reinterpret_cast<void*>(gOriginalFillPath), saved);
    int calls = gFillCalls;
    auto c = canvas();
    cg_rebind_caller_fill_rect(c, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(gFillCalls, calls + 1);  // counted once, no loop
    EXPECT_EQ(alphaAt(c, 10, 10), 255);
}

TEST(KZTRebind, ImagesOpenedLaterAreReboundWhenTheyLoad) {
    installOnce();
    // A plain dlopen, after the installation: the opened library's calls are rebound at once.
    void* handle = dlopen(CG_LATE_CALLER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto fill = reinterpret_cast<void (*)(CGContextRef, CGRect)>(dlsym(handle, "cg_rebind_late_fill_rect"));
    ASSERT_TRUE(fill);
    int calls = gFillCalls;
    auto c = canvas();
    fill(c, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(gFillCalls, calls + 1);
    EXPECT_EQ(alphaAt(c, 10, 10), 255);  // the original still drew
    EXPECT_EQ(kzt_rebind_apply_to_new_images(), 0u);  // nothing left to change
    // Opening it again loads nothing and changes nothing.
    void* again = dlopen(CG_LATE_CALLER_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_EQ(again, handle);
    EXPECT_EQ(kzt_rebind_apply_to_new_images(), 0u);
    dlclose(again);
}

// Another library opens a plugin: the wrapped loader call opens what the library's own call would
// have opened (its run path, its $ORIGIN), and the plugin is rebound as it loads.
struct OpenerCase {
    const char* what;
    void* (*open)(const char* name, int mode);
    const char* name;
    const char* fillSymbol;
};

const OpenerCase kOpenerCases[] = {
    {"bare name found along the opener's run path", cg_rebind_opener_open, "libcg_rebind_plugin_bare.so",
     "cg_rebind_plugin_bare_fill_rect"},
    {"path from the opener's origin", cg_rebind_opener_open, "$ORIGIN/plugins/libcg_rebind_plugin_origin.so",
     "cg_rebind_plugin_origin_fill_rect"},
    {"bare name opened in the base namespace", cg_rebind_opener_open_in_namespace,
     "libcg_rebind_plugin_namespace.so", "cg_rebind_plugin_namespace_fill_rect"},
};

class KZTRebindOpener : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(KZTRebindOpener, OpensWhatTheOpenerWouldAndRebindsIt) {
    const OpenerCase& c = GetParam();
    installOnce();
    void* handle = c.open(c.name, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto fill = reinterpret_cast<void (*)(CGContextRef, CGRect)>(dlsym(handle, c.fillSymbol));
    ASSERT_TRUE(fill);
    int calls = gFillCalls;
    auto context = canvas();
    fill(context, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(gFillCalls, calls + 1);
    EXPECT_EQ(alphaAt(context, 10, 10), 255);
}

INSTANTIATE_TEST_SUITE_P(Table, KZTRebindOpener, ::testing::ValuesIn(kOpenerCases), test_support::NameFromWhat());

TEST(KZTRebind, RejectsInvalidTables) {
    kzt_rebinding bad[] = {{nullptr, reinterpret_cast<void*>(countingFillPath), nullptr}};
    EXPECT_EQ(kzt_rebind_symbols(bad, 1), -1);
    EXPECT_EQ(kzt_rebind_symbols(nullptr, 1), -1);
}

}  // namespace
