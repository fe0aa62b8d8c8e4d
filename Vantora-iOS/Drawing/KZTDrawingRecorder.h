// The drawing recorder: while a recording of one graphics context is in progress, the Core
// Graphics call hooks (KZTCoreGraphicsHooks.h) and the text-drawing hooks (NSString+KZT,
// NSAttributedString+KZT) keep a current drawing state up to date and, each time a path is filled
// or stroked or a text is drawn, append a description of that state to the sequence. Descriptions
// are plain dictionaries that JSON can write. The text-drawing hooks stand below the recorder: a
// recording installs its receiver of the drawn texts (KZTDrawnText.h) from its start to its stop.
//
// Nothing in the library starts a recording: KZTDrawingRecorder's class operations and
// kzt_hookCoreGraphics are there for an outside caller. The recorder's state is process-wide and
// not locked; a recording is started, fed and stopped from the one thread that draws into the
// recorded context.
#pragma once

#include <cstdint>

#include "CoreGraphics/CGContext.h"
#include "Encoders/Values/KZTDrawnText.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSDictionary.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"

// Values of a new drawing state.
OBJC_EXPORT extern const double kztDefaultLineWidth;   // 1.0
OBJC_EXPORT extern const double kztDefaultLineJoin;    // 0 (miter)
OBJC_EXPORT extern const double kztDefaultLineCap;     // 0 (butt)
OBJC_EXPORT extern const double kztDefaultFlatness;    // 0.6
OBJC_EXPORT extern const double kztDefaultMiterLimit;  // 10.0

// One text drawing: where, what, with which drawing context and options.
class OBJC_EXPORT KZTTextDrawing : public NSObject {
    OBJC_CLASS(KZTTextDrawing, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<KZTTextDrawing>(CGPoint, CGRect, NSAttributedString*, NSStringDrawingContext*,
                                                          long)>
            initWithPoint_rect_text_context_options{"initWithPoint:rect:text:context:options:"};
        static inline const objc::Sel<CGPoint()> point{"point"};
        static inline const objc::Sel<CGRect()> rect{"rect"};
        static inline const objc::Sel<Ref<NSAttributedString>()> text{"text"};
        static inline const objc::Sel<Ref<NSStringDrawingContext>()> textContext{"textContext"};
        static inline const objc::Sel<long()> drawingOption{"drawingOption"};
        // "name" ("kztTextDrawing"), "point", "rect", "text" (JSON array text with one archive),
        // "minimumScaleFactor" (null without a context), "drawingOption".
        static inline const objc::Sel<Ref<NSMutableDictionary>()> objectDescription{"objectDescription"};
    };
    static Ref<KZTTextDrawing> make(CGPoint point, CGRect rect, NSAttributedString* text,
                                    NSStringDrawingContext* context, long options) {
        return objc::init(alloc(), sel::initWithPoint_rect_text_context_options, point, rect, text, context,
                          options);
    }
    CGPoint point() { return objc::send(this, sel::point); }
    CGRect rect() { return objc::send(this, sel::rect); }
    Ref<NSAttributedString> text() { return objc::send(this, sel::text); }
    Ref<NSStringDrawingContext> textContext() { return objc::send(this, sel::textContext); }
    long drawingOption() { return objc::send(this, sel::drawingOption); }
    Ref<NSMutableDictionary> objectDescription() { return objc::send(this, sel::objectDescription); }

private:
    CGPoint point_{};
    CGRect rect_{};
    Ref<NSAttributedString> text_;
    Ref<NSStringDrawingContext> context_;
    long options_ = 0;
};

// One clip call: a path (even-odd or not), rectangles (as rectangle texts), or a mask with its
// rectangle.
class OBJC_EXPORT KZTClipState : public NSObject {
    OBJC_CLASS(KZTClipState, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<KZTClipState>(UIBezierPath*, bool, NSArray*, CGImage*)>
            initWithClippingPath_isEO_clippingRects_clippingMask{"initWithClippingPath:isEO:clippingRects:clippingMask:"};
        static inline const objc::Sel<Ref<UIBezierPath>()> clippingPath{"clippingPath"};
        static inline const objc::Sel<bool()> isEO{"isEO"};
        static inline const objc::Sel<Ref<NSArray>()> clippingRects{"clippingRects"};
        static inline const objc::Sel<Ref<CGImage>()> clippingMask{"clippingMask"};
        // "clippingPath" (path encoding or null), "isEO", "clippingRects" (copy or null),
        // "clippingMask" (base64 PNG or null).
        static inline const objc::Sel<Ref<NSMutableDictionary>()> objectDescription{"objectDescription"};
    };
    static Ref<KZTClipState> make(const Ref<UIBezierPath>& path, bool isEO, const Ref<NSArray>& rects,
                                  const Ref<CGImage>& mask) {
        return objc::init(alloc(), sel::initWithClippingPath_isEO_clippingRects_clippingMask, path, isEO, rects,
                          mask);
    }
    Ref<UIBezierPath> clippingPath() { return objc::send(this, sel::clippingPath); }
    bool isEO() { return objc::send(this, sel::isEO); }
    Ref<NSArray> clippingRects() { return objc::send(this, sel::clippingRects); }
    Ref<CGImage> clippingMask() { return objc::send(this, sel::clippingMask); }
    Ref<NSMutableDictionary> objectDescription() { return objc::send(this, sel::objectDescription); }

private:
    Ref<UIBezierPath> path_;
    bool isEO_ = false;
    Ref<NSArray> rects_;
    Ref<CGImage> mask_;
};

// One drawing state, with the path or the text drawn in it.
class OBJC_EXPORT KZTDrawing : public NSObject {
    OBJC_CLASS(KZTDrawing, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<KZTTextDrawing>()> text{"text"};
        static inline const objc::Sel<void(KZTTextDrawing*)> setText{"setText:"};  // a text drops the path
        static inline const objc::Sel<int32_t()> pathDrawingMode{"pathDrawingMode"};
        static inline const objc::Sel<Ref<UIBezierPath>()> path{"path"};
        // A path drops the text; nil clears the path only.
        static inline const objc::Sel<void(UIBezierPath*, int32_t)> setPath_pathDrawingMode{"setPath:pathDrawingMode:"};
        static inline const objc::Sel<double()> lineWidth{"lineWidth"};
        static inline const objc::Sel<void(double)> setLineWidth{"setLineWidth:"};
        static inline const objc::Sel<int32_t()> lineJoin{"lineJoin"};
        static inline const objc::Sel<void(int32_t)> setLineJoin{"setLineJoin:"};
        static inline const objc::Sel<int32_t()> lineCap{"lineCap"};
        static inline const objc::Sel<void(int32_t)> setLineCap{"setLineCap:"};
        static inline const objc::Sel<Ref<UIColor>()> strokeColor{"strokeColor"};
        static inline const objc::Sel<void(UIColor*)> setStrokeColor{"setStrokeColor:"};
        static inline const objc::Sel<Ref<UIColor>()> fillColor{"fillColor"};
        static inline const objc::Sel<void(UIColor*)> setFillColor{"setFillColor:"};
        static inline const objc::Sel<int32_t()> blendMode{"blendMode"};
        static inline const objc::Sel<void(int32_t)> setBlendMode{"setBlendMode:"};
        static inline const objc::Sel<bool()> shouldAntialias{"shouldAntialias"};
        static inline const objc::Sel<void(bool)> setShouldAntialias{"setShouldAntialias:"};
        static inline const objc::Sel<bool()> allowsAntialiasing{"allowsAntialiasing"};
        static inline const objc::Sel<void(bool)> setAllowsAntialiasing{"setAllowsAntialiasing:"};
        static inline const objc::Sel<CGAffineTransform()> affineTransform{"affineTransform"};
        static inline const objc::Sel<void(CGAffineTransform)> setAffineTransform{"setAffineTransform:"};
        // The clips in call order: a mutable array in the current state, an unchangeable copy in a
        // saved one.
        static inline const objc::Sel<Ref<NSArray>()> clippingStateArray{"clippingStateArray"};
        static inline const objc::Sel<void(NSArray*)> setClippingStateArray{"setClippingStateArray:"};
        static inline const objc::Sel<double()> flatness{"flatness"};
        static inline const objc::Sel<void(double)> setFlatness{"setFlatness:"};
        static inline const objc::Sel<double()> miterLimit{"miterLimit"};
        static inline const objc::Sel<void(double)> setMiterLimit{"setMiterLimit:"};
        static inline const objc::Sel<double()> alpha{"alpha"};
        static inline const objc::Sel<void(double)> setAlpha{"setAlpha:"};
        static inline const objc::Sel<int32_t()> colorRenderingIntent{"colorRenderingIntent"};
        static inline const objc::Sel<void(int32_t)> setColorRenderingIntent{"setColorRenderingIntent:"};
        // The 17-key description of the state at this moment.
        static inline const objc::Sel<Ref<NSMutableDictionary>()> objectDescription{"objectDescription"};
        static inline const objc::Sel<Ref<NSArray>()> clippingArrayObjectDescription{"clippingArrayObjectDescription"};
    };
    static Ref<KZTDrawing> make() { return objc::ref_cast<KZTDrawing>(alloc()->init()); }

    // C++ faces (sends).
    Ref<KZTTextDrawing> text() { return objc::send(this, sel::text); }
    void setText(KZTTextDrawing* t) { objc::send(this, sel::setText, t); }
    int32_t pathDrawingMode() { return objc::send(this, sel::pathDrawingMode); }
    Ref<UIBezierPath> path() { return objc::send(this, sel::path); }
    void setPath(UIBezierPath* p, int32_t mode) { objc::send(this, sel::setPath_pathDrawingMode, p, mode); }
    double lineWidth() { return objc::send(this, sel::lineWidth); }
    void setLineWidth(double v) { objc::send(this, sel::setLineWidth, v); }
    int32_t lineJoin() { return objc::send(this, sel::lineJoin); }
    void setLineJoin(int32_t v) { objc::send(this, sel::setLineJoin, v); }
    int32_t lineCap() { return objc::send(this, sel::lineCap); }
    void setLineCap(int32_t v) { objc::send(this, sel::setLineCap, v); }
    Ref<UIColor> strokeColor() { return objc::send(this, sel::strokeColor); }
    void setStrokeColor(const Ref<UIColor>& c) { objc::send(this, sel::setStrokeColor, c); }
    Ref<UIColor> fillColor() { return objc::send(this, sel::fillColor); }
    void setFillColor(const Ref<UIColor>& c) { objc::send(this, sel::setFillColor, c); }
    int32_t blendMode() { return objc::send(this, sel::blendMode); }
    void setBlendMode(int32_t v) { objc::send(this, sel::setBlendMode, v); }
    bool shouldAntialias() { return objc::send(this, sel::shouldAntialias); }
    void setShouldAntialias(bool v) { objc::send(this, sel::setShouldAntialias, v); }
    bool allowsAntialiasing() { return objc::send(this, sel::allowsAntialiasing); }
    void setAllowsAntialiasing(bool v) { objc::send(this, sel::setAllowsAntialiasing, v); }
    CGAffineTransform affineTransform() { return objc::send(this, sel::affineTransform); }
    void setAffineTransform(CGAffineTransform t) { objc::send(this, sel::setAffineTransform, t); }
    Ref<NSArray> clippingStateArray() { return objc::send(this, sel::clippingStateArray); }
    void setClippingStateArray(const Ref<NSArray>& a) { objc::send(this, sel::setClippingStateArray, a); }
    double flatness() { return objc::send(this, sel::flatness); }
    void setFlatness(double v) { objc::send(this, sel::setFlatness, v); }
    double miterLimit() { return objc::send(this, sel::miterLimit); }
    void setMiterLimit(double v) { objc::send(this, sel::setMiterLimit, v); }
    double alpha() { return objc::send(this, sel::alpha); }
    void setAlpha(double v) { objc::send(this, sel::setAlpha, v); }
    int32_t colorRenderingIntent() { return objc::send(this, sel::colorRenderingIntent); }
    void setColorRenderingIntent(int32_t v) { objc::send(this, sel::setColorRenderingIntent, v); }
    Ref<NSMutableDictionary> objectDescription() { return objc::send(this, sel::objectDescription); }
    Ref<NSArray> clippingArrayObjectDescription() { return objc::send(this, sel::clippingArrayObjectDescription); }

    // Appends a clip to the clip list (a changeable copy replaces an unchangeable list first).
    void addClip(const Ref<KZTClipState>& clip);

private:
    Ref<KZTTextDrawing> text_;
    int32_t pathDrawingMode_ = 0;
    Ref<UIBezierPath> path_;
    double lineWidth_ = 1.0;
    int32_t lineJoin_ = 0;
    int32_t lineCap_ = 0;
    Ref<UIColor> strokeColor_;
    Ref<UIColor> fillColor_;
    int32_t blendMode_ = 0;
    bool shouldAntialias_ = true;
    bool allowsAntialiasing_ = true;
    CGAffineTransform affineTransform_ = CGAffineTransformIdentity;
    Ref<NSArray> clippingStateArray_;
    double flatness_ = 0.6;
    double miterLimit_ = 10.0;
    double alpha_ = 1.0;
    int32_t colorRenderingIntent_ = 0;
};

// The recorder: class operations only, over process-wide state.
class OBJC_EXPORT KZTDrawingRecorder : public NSObject {
    OBJC_CLASS(KZTDrawingRecorder, NSObject)
public:
    struct sel : NSObject::sel {
        // Starts a recording of the context (a recording in progress is discarded).
        static inline const objc::Sel<void(CGContext*)> initDrawingRecording{"initDrawingRecording:"};
        // Ends it; the sequence stays readable until the next start.
        static inline const objc::Sel<void()> stopDrawingRecording{"stopDrawingRecording"};
        // Appends the description of the current state ("Error, kzt_currentState is nil" without one).
        static inline const objc::Sel<void()> addCurrentDrawing{"addCurrentDrawing"};
        // A copy of the state values (not the text, path or mode), with an unchangeable clip list.
        static inline const objc::Sel<Ref<KZTDrawing>(KZTDrawing*)> KZTDrawingFromDrawing{"KZTDrawingFromDrawing:"};
        static inline const objc::Sel<Ref<NSArray>()> drawingSequenceDescription{"drawingSequenceDescription"};
        static inline const objc::Sel<Ref<KZTDrawing>()> currentDrawing{"currentDrawing"};
        // The recorded context, or nil; the recorder does not keep it alive.
        static inline const objc::Sel<Ref<CGContext>()> currentContext{"currentContext"};
        static inline const objc::Sel<void()> saveCurrentState{"saveCurrentState"};
        // Pops the last saved state ("Error, kzt_currentState is nil" when none was saved).
        static inline const objc::Sel<void()> restoreState{"restoreState"};
    };

    // C++ faces (sends to the class).
    static void initDrawingRecording(CGContextRef c) { objc::send(class_(), sel::initDrawingRecording, c); }
    static void stopDrawingRecording() { objc::send(class_(), sel::stopDrawingRecording); }
    static void addCurrentDrawing() { objc::send(class_(), sel::addCurrentDrawing); }
    static Ref<KZTDrawing> drawingFromDrawing(KZTDrawing* d) { return objc::send(class_(), sel::KZTDrawingFromDrawing, d); }
    static Ref<NSArray> drawingSequenceDescription() { return objc::send(class_(), sel::drawingSequenceDescription); }
    static Ref<KZTDrawing> currentDrawing() { return objc::send(class_(), sel::currentDrawing); }
    static Ref<CGContext> currentContext() { return objc::send(class_(), sel::currentContext); }
    static void saveCurrentState() { objc::send(class_(), sel::saveCurrentState); }
    static void restoreState() { objc::send(class_(), sel::restoreState); }
};

// The image as PNG data through the platform's image destination (public.png, one image, no
// options). When the encoding does not finish: the log line "Failed to write Image to destination"
// and nil (a partly written PNG is not kept).
OBJC_EXPORT Ref<NSData> kzt_cgImageToData(CGImageRef image);

// The receiver of the drawn texts (KZTDrawnText.h), installed from the start of a recording to its
// stop: when the toolkit's current context is the recorded one, makes the text-drawing record (the
// text is built only then), sets it as the current drawing's text and adds the current drawing.
OBJC_EXPORT void KZTRecordTextDrawingIfNeeded(CGPoint point, CGRect rect, const KZTDrawnText& text,
                                              NSStringDrawingContext* context, long options);
