// Symbol rebinding: calls made from a separate shared object (and from this executable) to an
// exported CoreGraphics function reach a replacement, which still draws through the original.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "CoreGraphics/CGContext.h"
#include "Vantora-iOS/KZTRebind.h"

extern "C" void cg_rebind_caller_fill_rect(CGContextRef c, CGRect r);
extern "C" void* cg_rebind_caller_fill_path_address();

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
    CGContextClipToRect(c, CGRectMake(0, 0, 5, 5));
    EXPECT_EQ(gClipCalls, 1);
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

TEST(KZTRebind, ImagesLoadedLaterAreReboundWhenAsked) {
    installOnce();
    void* handle = dlopen(CG_LATE_CALLER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto fill = reinterpret_cast<void (*)(CGContextRef, CGRect)>(dlsym(handle, "cg_rebind_late_fill_rect"));
    ASSERT_TRUE(fill);
    int calls = gFillCalls;
    auto c = canvas();
    fill(c, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(gFillCalls, calls);  // not rebound yet
    EXPECT_GE(kzt_rebind_apply_to_new_images(), 1u);
    fill(c, CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(gFillCalls, calls + 1);
    EXPECT_EQ(kzt_rebind_apply_to_new_images(), 0u);  // nothing left to change
}

TEST(KZTRebind, RejectsInvalidTables) {
    kzt_rebinding bad[] = {{nullptr, reinterpret_cast<void*>(countingFillPath), nullptr}};
    EXPECT_EQ(kzt_rebind_symbols(bad, 1), -1);
    EXPECT_EQ(kzt_rebind_symbols(nullptr, 1), -1);
}

}  // namespace
