/*
 * Replaces a set of CoreGraphics context calls with versions that note their effect on a drawing
 * recorder and then pass the call on to the real function. State setters and clips update the
 * recorder's current drawing, save and restore are mirrored on the recorder, and fills and strokes
 * add the current drawing with its path. Nothing is noted unless the context is the one being
 * recorded, but the real call is made either way. Installing the table fills the saved pointers
 * through which the replacements reach CoreGraphics; before that they look the function up by
 * name.
 */
#include "Drawing/KZTCoreGraphicsHooks.h"

#include <dlfcn.h>

#include <cstring>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Drawing/KZTDrawingRecorder.h"
#include "Support/KZTRebind.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"

// Defines one saved pointer per entry of the function list, for example kzt_originalCGContextClip
// for CGContextClip. Null means that no rebinding has filled it yet, and real() relies on that.
#define KZT_DEFINE_CG_ORIGINAL(R, name, params) R(*kzt_original##name) params = nullptr;
CG_REBINDABLE_FUNCTIONS(KZT_DEFINE_CG_ORIGINAL)
#undef KZT_DEFINE_CG_ORIGINAL

namespace {

// The real function: the one the rebinding saved, or, for a replacement called directly before
// any installation, the CoreGraphics definition itself (looked up by name, never through this
// library's own imports, which the installation repoints at the replacements).
template <class F>
F real(F saved, const char* name) {
    if (saved) return saved;
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
// The name serves twice, pasted into the saved pointer's name and turned into the text for the
// lookup, so the two can't drift apart.
#define KZT_CALL_REAL(name, ...) real(kzt_original##name, #name)(__VA_ARGS__)

// A replacement records only while a recording is in progress for this very context.
Ref<KZTDrawing> recordedState(CGContextRef c) {
    if (!c) return nil;
    Ref<CGContext> recorded = KZTDrawingRecorder::currentContext();
    if (!recorded || recorded.get() != c) return nil;
    return KZTDrawingRecorder::currentDrawing();
}

// Same test as recordedState, but without fetching the drawing: save and restore act on the
// recorder itself, not on one drawing's fields.
bool isRecording(CGContextRef c) {
    if (!c) return false;
    Ref<CGContext> recorded = KZTDrawingRecorder::currentContext();
    return recorded && recorded.get() == c;
}

// The current path is taken before the real call, which consumes it.
void recordPathDrawing(CGContextRef c, int32_t mode) {
    Ref<KZTDrawing> state = recordedState(c);
    if (!state) return;
    // With no current path nothing is recorded, and the caller still goes on to the real function.
    Ref<CGPath> path = CGContextCopyPath(c);
    if (!path) return;
    Ref bezierPath = UIBezierPath::bezierPathWithCGPath(path);
    // Path and mode must be in the state before addCurrentDrawing, which takes no argument and so
    // can't be handed them.
    state->setPath(bezierPath, mode);
    KZTDrawingRecorder::addCurrentDrawing();
}

// Must run before the real clip call, which also empties the current path. Unlike a fill or stroke
// it adds no drawing; the clip only becomes part of the state.
void recordPathClip(CGContextRef c, bool evenOdd) {
    Ref<KZTDrawing> state = recordedState(c);
    if (!state) return;
    Ref<CGPath> path = CGContextCopyPath(c);
    if (!path) return;
    Ref bezierPath = UIBezierPath::bezierPathWithCGPath(path);
    state->addClip(KZTClipState::make(bezierPath, evenOdd, nil, nil));
}

// The lowest bit of a boolean argument, as the flag is kept.
bool lowestBit(bool value) {
    // Reads the raw byte, since a caller may leave other bits set in the register or byte of a
    // bool: 0x02 gives false and 0x03 gives true.
    unsigned char raw;
    std::memcpy(&raw, &value, 1);
    return raw & 1;
}

}  // namespace

void kzt_CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
    recordPathDrawing(c, mode);
    KZT_CALL_REAL(CGContextDrawPath, c, mode);
}

void kzt_CGContextFillPath(CGContextRef c) {
    // The shorthand calls carry no mode, so each supplies its fixed one and is recorded just as
    // CGContextDrawPath with that mode would be.
    recordPathDrawing(c, kCGPathFill);
    KZT_CALL_REAL(CGContextFillPath, c);
}

void kzt_CGContextEOFillPath(CGContextRef c) {
    recordPathDrawing(c, kCGPathEOFill);
    KZT_CALL_REAL(CGContextEOFillPath, c);
}

void kzt_CGContextStrokePath(CGContextRef c) {
    recordPathDrawing(c, kCGPathStroke);
    KZT_CALL_REAL(CGContextStrokePath, c);
}

void kzt_CGContextSaveGState(CGContextRef c) {
    // Saves on any other context are ignored, so they can't upset the pairing of saves and
    // restores for the recorded one.
    if (isRecording(c)) KZTDrawingRecorder::saveCurrentState();
    KZT_CALL_REAL(CGContextSaveGState, c);
}

void kzt_CGContextRestoreGState(CGContextRef c) {
    if (isRecording(c)) KZTDrawingRecorder::restoreState();
    KZT_CALL_REAL(CGContextRestoreGState, c);
}

void kzt_CGContextSetFillColorWithColor(CGContextRef c, CGColorRef color) {
    if (Ref<KZTDrawing> state = recordedState(c)) state->setFillColor(UIColor::colorWithCGColor(color));
    KZT_CALL_REAL(CGContextSetFillColorWithColor, c, color);
}

void kzt_CGContextSetStrokeColorWithColor(CGContextRef c, CGColorRef color) {
    if (Ref<KZTDrawing> state = recordedState(c)) state->setStrokeColor(UIColor::colorWithCGColor(color));
    KZT_CALL_REAL(CGContextSetStrokeColorWithColor, c, color);
}

void kzt_CGContextSetLineWidth(CGContextRef c, CGFloat width) {
    if (Ref<KZTDrawing> state = recordedState(c)) state->setLineWidth(width);
    KZT_CALL_REAL(CGContextSetLineWidth, c, width);
}

void kzt_CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
    if (Ref<KZTDrawing> state = recordedState(c)) state->setLineJoin(join);
    KZT_CALL_REAL(CGContextSetLineJoin, c, join);
}

void kzt_CGContextSetMiterLimit(CGContextRef c, CGFloat limit) {
    if (Ref<KZTDrawing> state = recordedState(c)) state->setMiterLimit(limit);
    KZT_CALL_REAL(CGContextSetMiterLimit, c, limit);
}

void kzt_CGContextSetShouldAntialias(CGContextRef c, bool shouldAntialias) {
    // The reduced flag is both recorded and passed on, so the record and the real context get the
    // same value.
    bool flag = lowestBit(shouldAntialias);
    if (Ref<KZTDrawing> state = recordedState(c)) state->setShouldAntialias(flag);
    KZT_CALL_REAL(CGContextSetShouldAntialias, c, flag);
}

void kzt_CGContextSetAllowsAntialiasing(CGContextRef c, bool allowsAntialiasing) {
    bool flag = lowestBit(allowsAntialiasing);
    if (Ref<KZTDrawing> state = recordedState(c)) state->setAllowsAntialiasing(flag);
    KZT_CALL_REAL(CGContextSetAllowsAntialiasing, c, flag);
}

void kzt_CGContextSetRenderingIntent(CGContextRef c, CGColorRenderingIntent intent) {
    if (Ref<KZTDrawing> state = recordedState(c)) state->setColorRenderingIntent(intent);
    KZT_CALL_REAL(CGContextSetRenderingIntent, c, intent);
}

void kzt_CGContextClip(CGContextRef c) {
    recordPathClip(c, false);
    KZT_CALL_REAL(CGContextClip, c);
}

void kzt_CGContextEOClip(CGContextRef c) {
    recordPathClip(c, true);
    KZT_CALL_REAL(CGContextEOClip, c);
}

void kzt_CGContextClipToRect(CGContextRef c, CGRect rect) {
    // A rectangle clip has no path: the rectangle is kept as text in a one-element array, and the
    // even-odd flag is false.
    if (Ref<KZTDrawing> state = recordedState(c))
        state->addClip(KZTClipState::make(nil, false, NSArray::of(NSStringFromCGRect(rect)), nil));
    KZT_CALL_REAL(CGContextClipToRect, c, rect);
}

void kzt_CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count) {
    if (Ref<KZTDrawing> state = recordedState(c)) {
        Ref<NSMutableArray> texts = NSMutableArray::array();
        // A null array yields an empty list whatever the count says, and the clip is still added;
        // the real call gets the original arguments.
        for (size_t i = 0; rects && i < count; ++i) texts->addObject(NSStringFromCGRect(rects[i]));
        // All the rectangles go into one clip state, because CoreGraphics clips to their union.
        // Two rectangles give one state with two texts; two separate clips would instead mean
        // their intersection.
        state->addClip(KZTClipState::make(nil, false, texts, nil));
    }
    KZT_CALL_REAL(CGContextClipToRects, c, rects, count);
}

void kzt_CGContextClipToMask(CGContextRef c, CGRect rect, CGImageRef mask) {
    if (Ref<KZTDrawing> state = recordedState(c))
        state->addClip(KZTClipState::make(nil, false, NSArray::of(NSStringFromCGRect(rect)), mask));
    KZT_CALL_REAL(CGContextClipToMask, c, rect, mask);
}

#undef KZT_CALL_REAL

void kzt_hookCoreGraphics() {
    // Images opened later are rebound as they load (KZTRebind.h), whatever opens them.
#define KZT_CG_REBINDING(R, name, params) \
    {#name, reinterpret_cast<void*>(&kzt_##name), reinterpret_cast<void**>(&kzt_original##name)},
    // Each row pairs the function's name with its replacement and the address of its saved
    // pointer, where the rebinding stores the real function. The rows come from the same list as
    // the pointers, so a function added there also needs a kzt_ replacement or the build fails.
    const kzt_rebinding table[] = {CG_REBINDABLE_FUNCTIONS(KZT_CG_REBINDING)};
#undef KZT_CG_REBINDING
    kzt_rebind_symbols(table, sizeof table / sizeof table[0]);
}
