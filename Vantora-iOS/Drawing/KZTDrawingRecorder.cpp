/*
 * Builds the record of a drawing as it happens. One KZTDrawing is the current state and is changed
 * in place as settings, clips, paths and texts arrive; adding a drawing turns it into a dictionary
 * at once and appends that to the sequence, so a record does not follow later changes. Saving
 * pushes a copy of the state on a stack and restoring makes the last copy current, so a recording
 * must be started before either has an effect. The Impl functions are registered as Objective-C
 * methods, and the C++ faces reach them by message sends.
 */
#include "Drawing/KZTDrawingRecorder.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Values/KZTDrawnText.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Encoders/Values/UIBezierPath+KZT.h"
#include "Encoders/Values/UIColor+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"

// A new KZTDrawing gets its values from these constants in init, not from the field initialisers
// of the class, so a changed default belongs here first. The join and cap are doubles here and are
// cast to int32_t there.
const double kztDefaultLineWidth = 1.0;
const double kztDefaultLineJoin = 0;
const double kztDefaultLineCap = 0;
const double kztDefaultFlatness = 0.6;
const double kztDefaultMiterLimit = 10.0;

namespace {

// A dictionary cannot hold nil, so a missing value is stored as NSNull. The key then stays present
// in the description and becomes null in JSON.
Ref<objc_object> orNull(const Ref<objc_object>& value) { return value ? value : Ref<objc_object>(NSNull::null()); }

// Returns nil for no path; the description methods pass the result through orNull, so that ends up
// as null.
Ref<NSObject> encodedPath(const Ref<UIBezierPath>& path) {
    if (!path) return nil;
    Ref cgPath = path->CGPath();
    return kzt_encodedStringFromCGPath(cgPath);
}

// A nil colour is passed on as a nil CGColor, so the encoder and not this helper decides how a
// missing colour is written.
Ref<NSArray> colorArray(const Ref<UIColor>& color) {
    Ref<CGColor> cg = color ? color->CGColor() : nil;
    return kzt_RGBAArrayFromCGColor(cg);
}

}  // namespace

Ref<NSData> kzt_cgImageToData(CGImageRef image) {
    Ref<NSMutableData> data = NSMutableData::dataWithLength(0);
    // The destination writes into data. The count of 1 has to match the number of images added
    // before it is finalized.
    Ref<CGImageDestination> destination = CGImageDestinationCreateWithData(data, kUTTypePNG, 1, nil);
    CGImageDestinationAddImage(destination, image, nil);
    // The PNG is complete only once finalizing succeeds, so data must not be returned before this
    // check.
    if (!CGImageDestinationFinalize(destination)) {
        NSLog("Failed to write Image to destination");
        return nil;
    }
    return data;
}

void KZTRecordTextDrawingIfNeeded(CGPoint point, CGRect rect, const KZTDrawnText& text, NSStringDrawingContext* context,
                                  long options) {
    Ref<CGContext> recorded = KZTDrawingRecorder::currentContext();
    // The recorded context is null when no recording runs or when the context has been destroyed.
    // The comparison leaves out texts drawn into another context, such as an offscreen image,
    // while the recording runs.
    if (!recorded || UIGraphicsGetCurrentContext() != recorded.get()) return;
    // Building the string is put off until both checks have passed, so texts that are not recorded
    // do not pay for it.
    Ref<NSAttributedString> attributed = text();
    Ref<KZTTextDrawing> drawing = KZTTextDrawing::make(point, rect, attributed, context, options);
    // Setting the text also drops the path left by an earlier drawing. The text has to be set
    // before the drawing is added, because adding describes the state as it is at that moment.
    if (Ref<KZTDrawing> current = KZTDrawingRecorder::currentDrawing()) current->setText(drawing);
    KZTDrawingRecorder::addCurrentDrawing();
}

// KZTTextDrawing ------------------------------------------------------------------------------------

struct KZTTextDrawing::Impl {
    static Ref<KZTTextDrawing> initWithPoint_rect_text_context_options(KZTTextDrawing* self, CGPoint point, CGRect rect,
                                                                       NSAttributedString* text,
                                                                       NSStringDrawingContext* context, long options) {
        self->point_ = point;
        self->rect_ = rect;
        self->text_ = text;
        self->context_ = context;
        self->options_ = options;
        return Ref<KZTTextDrawing>(self);
    }
    static CGPoint point(KZTTextDrawing* self) { return self->point_; }
    static CGRect rect(KZTTextDrawing* self) { return self->rect_; }
    static Ref<NSAttributedString> text(KZTTextDrawing* self) { return self->text_; }
    static Ref<NSStringDrawingContext> textContext(KZTTextDrawing* self) { return self->context_; }
    static long drawingOption(KZTTextDrawing* self) { return self->options_; }
    // The context is read once into a local, so the null test and the scale factor refer to the
    // same object.
    static Ref<NSMutableDictionary> objectDescription(KZTTextDrawing* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        Ref<NSStringDrawingContext> context = self->textContext();
        d->setObject("kztTextDrawing"_ns, "name"_ns);
        d->setObject(NSStringFromCGPoint(self->point()), "point"_ns);
        d->setObject(NSStringFromCGRect(self->rect()), "rect"_ns);
        d->setObject(kzt_encodedStringFromAttributedString(self->text()), "text"_ns);
        // Both branches are converted to Ref<objc_object> because the conditional operator needs
        // one common type for a number and NSNull.
        d->setObject(context ? Ref<objc_object>(NSNumber::numberWithDouble(context->minimumScaleFactor()))
                             : Ref<objc_object>(NSNull::null()),
                     "minimumScaleFactor"_ns);
        d->setObject(NSNumber::numberWithInteger(self->drawingOption()), "drawingOption"_ns);
        return d;
    }
};

// Links the selectors to the Impl functions. A new method needs its selector in the class, its
// function in Impl and its entry in this list; without the entry, a send of the selector finds no
// implementation.
OBJC_IMPLEMENTATION(KZTTextDrawing) {
    objc::methods(cls, {
        OBJC_METHOD(initWithPoint_rect_text_context_options),
        OBJC_METHOD(point),
        OBJC_METHOD(rect),
        OBJC_METHOD(text),
        OBJC_METHOD(textContext),
        OBJC_METHOD(drawingOption),
        OBJC_METHOD(objectDescription),
    });
}

// KZTClipState --------------------------------------------------------------------------------------

struct KZTClipState::Impl {
    static Ref<KZTClipState> initWithClippingPath_isEO_clippingRects_clippingMask(KZTClipState* self,
                                                                                  UIBezierPath* path, bool isEO,
                                                                                  NSArray* rects, CGImage* mask) {
        self->path_ = path;
        self->isEO_ = isEO;
        // The rectangles are copied, so a caller may go on changing its own array. Nil stays nil
        // and is not made an empty array, which lets the description tell "no rectangles given"
        // (null) from an empty list.
        self->rects_ = rects ? Ref<NSArray>(NSArray::arrayWithArray(rects)) : nil;
        self->mask_ = mask;  // kept alive for the record's lifetime
        return Ref<KZTClipState>(self);
    }
    static Ref<UIBezierPath> clippingPath(KZTClipState* self) { return self->path_; }
    static bool isEO(KZTClipState* self) { return self->isEO_; }
    static Ref<NSArray> clippingRects(KZTClipState* self) { return self->rects_; }
    static Ref<CGImage> clippingMask(KZTClipState* self) { return self->mask_; }
    static Ref<NSMutableDictionary> objectDescription(KZTClipState* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        Ref<NSArray> rects = self->clippingRects();
        Ref<CGImage> mask = self->clippingMask();
        // The mask is encoded as PNG anew each time the clip is described, and a clip is described
        // with each drawing recorded under it: three paths filled under one mask cost three
        // encodings.
        Ref<NSData> maskData = mask ? kzt_cgImageToData(mask) : nil;
        d->setObject(orNull(encodedPath(self->clippingPath())), "clippingPath"_ns);
        d->setObject(NSNumber::numberWithBool(self->isEO()), "isEO"_ns);
        d->setObject(orNull(rects ? NSArray::arrayWithArray(rects) : nullptr), "clippingRects"_ns);
        // No mask and a mask that could not be encoded both come out as null here.
        d->setObject(orNull(maskData ? maskData->base64EncodedString() : nullptr), "clippingMask"_ns);
        return d;
    }
};

OBJC_IMPLEMENTATION(KZTClipState) {
    objc::methods(cls, {
        OBJC_METHOD(initWithClippingPath_isEO_clippingRects_clippingMask),
        OBJC_METHOD(clippingPath),
        OBJC_METHOD(isEO),
        OBJC_METHOD(clippingRects),
        OBJC_METHOD(clippingMask),
        OBJC_METHOD(objectDescription),
    });
}

// KZTDrawing ----------------------------------------------------------------------------------------

void KZTDrawing::addClip(const Ref<KZTClipState>& clip) {
    if (!clip) return;
    Ref<NSArray> clips = clippingStateArray();
    // Appending in place changes the list for everyone who holds the same array. Saved states are
    // not affected, since KZTDrawingFromDrawing gives them a list of their own.
    if (auto* mutableClips = objc::dyn<NSMutableArray>(clips.get())) {
        mutableClips->addObject(clip);
        return;
    }
    Ref<NSMutableArray> copy = NSMutableArray::arrayWithArray(clips);
    copy->addObject(clip);
    // The copy is a new object, so it has to be set as the state's list or the added clip would be
    // lost.
    setClippingStateArray(copy);
}

struct KZTDrawing::Impl {
    // Fields not set here, such as the path, text, drawing mode, blend mode and rendering intent,
    // keep the nil or zero of their declarations.
    static Ref<NSObject> init(KZTDrawing* self) {
        self->lineWidth_ = kztDefaultLineWidth;
        self->lineJoin_ = static_cast<int32_t>(kztDefaultLineJoin);
        self->lineCap_ = static_cast<int32_t>(kztDefaultLineCap);
        self->strokeColor_ = UIColor::blackColor();
        self->fillColor_ = UIColor::blackColor();
        self->shouldAntialias_ = YES;
        self->allowsAntialiasing_ = YES;
        self->affineTransform_ = CGAffineTransformIdentity;
        // The list starts out mutable, so addClip can append to it without making a copy first.
        self->clippingStateArray_ = NSMutableArray::array();
        self->flatness_ = kztDefaultFlatness;
        self->miterLimit_ = kztDefaultMiterLimit;
        self->alpha_ = 1.0;
        return Ref<NSObject>(self);
    }

    static Ref<KZTTextDrawing> text(KZTDrawing* self) { return self->text_; }
    // Text and path exclude each other, so a record never shows the path of an earlier drawing
    // beside a new text. The drawing mode is left alone: after a path with mode 3, a text record
    // has a null path but still says 3. Setting nil clears the text and keeps the path.
    static void setText(KZTDrawing* self, KZTTextDrawing* text) {
        self->text_ = text;
        if (text) self->path_ = nil;
    }
    static int32_t pathDrawingMode(KZTDrawing* self) { return self->pathDrawingMode_; }
    static Ref<UIBezierPath> path(KZTDrawing* self) { return self->path_; }
    // The mode is stored even when the path is nil, but the text is dropped only for a real path.
    static void setPath_pathDrawingMode(KZTDrawing* self, UIBezierPath* path, int32_t mode) {
        self->path_ = path;
        self->pathDrawingMode_ = mode;
        if (path) self->text_ = nil;
    }

    static double lineWidth(KZTDrawing* self) { return self->lineWidth_; }
    static void setLineWidth(KZTDrawing* self, double v) { self->lineWidth_ = v; }
    static int32_t lineJoin(KZTDrawing* self) { return self->lineJoin_; }
    static void setLineJoin(KZTDrawing* self, int32_t v) { self->lineJoin_ = v; }
    static int32_t lineCap(KZTDrawing* self) { return self->lineCap_; }
    static void setLineCap(KZTDrawing* self, int32_t v) { self->lineCap_ = v; }
    static Ref<UIColor> strokeColor(KZTDrawing* self) { return self->strokeColor_; }
    static void setStrokeColor(KZTDrawing* self, UIColor* v) { self->strokeColor_ = v; }
    static Ref<UIColor> fillColor(KZTDrawing* self) { return self->fillColor_; }
    static void setFillColor(KZTDrawing* self, UIColor* v) { self->fillColor_ = v; }
    static int32_t blendMode(KZTDrawing* self) { return self->blendMode_; }
    static void setBlendMode(KZTDrawing* self, int32_t v) { self->blendMode_ = v; }
    static bool shouldAntialias(KZTDrawing* self) { return self->shouldAntialias_; }
    static void setShouldAntialias(KZTDrawing* self, bool v) { self->shouldAntialias_ = v; }
    static bool allowsAntialiasing(KZTDrawing* self) { return self->allowsAntialiasing_; }
    static void setAllowsAntialiasing(KZTDrawing* self, bool v) { self->allowsAntialiasing_ = v; }
    static CGAffineTransform affineTransform(KZTDrawing* self) { return self->affineTransform_; }
    static void setAffineTransform(KZTDrawing* self, CGAffineTransform v) { self->affineTransform_ = v; }
    static Ref<NSArray> clippingStateArray(KZTDrawing* self) { return self->clippingStateArray_; }
    // The array is kept as given, not copied. If it is mutable, a later addClip appends to the
    // caller's own array, so pass a copy when the list is shared.
    static void setClippingStateArray(KZTDrawing* self, NSArray* v) { self->clippingStateArray_ = v; }
    static double flatness(KZTDrawing* self) { return self->flatness_; }
    static void setFlatness(KZTDrawing* self, double v) { self->flatness_ = v; }
    static double miterLimit(KZTDrawing* self) { return self->miterLimit_; }
    static void setMiterLimit(KZTDrawing* self, double v) { self->miterLimit_ = v; }
    static double alpha(KZTDrawing* self) { return self->alpha_; }
    static void setAlpha(KZTDrawing* self, double v) { self->alpha_ = v; }
    static int32_t colorRenderingIntent(KZTDrawing* self) { return self->colorRenderingIntent_; }
    static void setColorRenderingIntent(KZTDrawing* self, int32_t v) { self->colorRenderingIntent_ = v; }

    // Keeps the clips in the order of the list and skips null elements. A nil list gives an empty
    // array, so the "clippingStateArray" entry is an array even without clips.
    static Ref<NSArray> clippingArrayObjectDescription(KZTDrawing* self) {
        Ref<NSMutableArray> descriptions = NSMutableArray::array();
        if (Ref<NSArray> clips = self->clippingStateArray())
            for (KZTClipState* clip : clips->of<KZTClipState>())
                if (clip) descriptions->addObject(clip->objectDescription());
        return Ref<NSArray>(descriptions);
    }

    // Writes the same keys whatever has been drawn. A new state gives a null path and text, line
    // width 1, flatness 0.6, miter limit 10, alpha 1 and an empty clip list. The values are read
    // through the accessors by message sends, so a replaced accessor shows up in the description.
    static Ref<NSMutableDictionary> objectDescription(KZTDrawing* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        Ref<KZTTextDrawing> text = self->text();
        d->setObject(orNull(encodedPath(self->path())), "path"_ns);
        d->setObject(orNull(text ? text->objectDescription() : nullptr), "text"_ns);
        d->setObject(NSNumber::numberWithInt(self->pathDrawingMode()), "pathDrawingMode"_ns);
        d->setObject(NSNumber::numberWithDouble(self->lineWidth()), "lineWidth"_ns);
        d->setObject(NSNumber::numberWithInt(self->lineJoin()), "lineJoin"_ns);
        d->setObject(NSNumber::numberWithInt(self->lineCap()), "lineCap"_ns);
        d->setObject(colorArray(self->strokeColor()), "strokeColor"_ns);
        d->setObject(colorArray(self->fillColor()), "fillColor"_ns);
        d->setObject(NSNumber::numberWithInt(self->blendMode()), "blendMode"_ns);
        d->setObject(NSNumber::numberWithBool(self->shouldAntialias()), "shouldAntialias"_ns);
        d->setObject(NSNumber::numberWithBool(self->allowsAntialiasing()), "allowsAntialiasing"_ns);
        d->setObject(NSStringFromCGAffineTransform(self->affineTransform()), "affineTransform"_ns);
        d->setObject(self->clippingArrayObjectDescription(), "clippingStateArray"_ns);
        d->setObject(NSNumber::numberWithDouble(self->flatness()), "flatness"_ns);
        d->setObject(NSNumber::numberWithDouble(self->miterLimit()), "miterLimit"_ns);
        d->setObject(NSNumber::numberWithDouble(self->alpha()), "alpha"_ns);
        d->setObject(NSNumber::numberWithInt(self->colorRenderingIntent()), "colorRenderingIntent"_ns);
        return d;
    }
};

OBJC_IMPLEMENTATION(KZTDrawing) {
    objc::methods(cls, {
        OBJC_METHOD(init),
        OBJC_METHOD(text),
        OBJC_METHOD(setText),
        OBJC_METHOD(pathDrawingMode),
        OBJC_METHOD(path),
        OBJC_METHOD(setPath_pathDrawingMode),
        OBJC_METHOD(lineWidth),
        OBJC_METHOD(setLineWidth),
        OBJC_METHOD(lineJoin),
        OBJC_METHOD(setLineJoin),
        OBJC_METHOD(lineCap),
        OBJC_METHOD(setLineCap),
        OBJC_METHOD(strokeColor),
        OBJC_METHOD(setStrokeColor),
        OBJC_METHOD(fillColor),
        OBJC_METHOD(setFillColor),
        OBJC_METHOD(blendMode),
        OBJC_METHOD(setBlendMode),
        OBJC_METHOD(shouldAntialias),
        OBJC_METHOD(setShouldAntialias),
        OBJC_METHOD(allowsAntialiasing),
        OBJC_METHOD(setAllowsAntialiasing),
        OBJC_METHOD(affineTransform),
        OBJC_METHOD(setAffineTransform),
        OBJC_METHOD(clippingStateArray),
        OBJC_METHOD(setClippingStateArray),
        OBJC_METHOD(flatness),
        OBJC_METHOD(setFlatness),
        OBJC_METHOD(miterLimit),
        OBJC_METHOD(setMiterLimit),
        OBJC_METHOD(alpha),
        OBJC_METHOD(setAlpha),
        OBJC_METHOD(colorRenderingIntent),
        OBJC_METHOD(setColorRenderingIntent),
        OBJC_METHOD(clippingArrayObjectDescription),
        OBJC_METHOD(objectDescription),
    });
}

// KZTDrawingRecorder --------------------------------------------------------------------------------

struct KZTDrawingRecorder::Impl {
    // The recorder's process-wide state. The recorded context is held weakly: the recorder does not
    // keep it alive, and a context that is gone is no longer recorded.
    static inline Ref<NSMutableArray> kzt_cgDrawingsSequence;
    // Set from the start of a recording to its stop. It is one object that lives on from drawing
    // to drawing, so a line width set once applies to each later record until it is changed or an
    // older state is restored.
    static inline Ref<KZTDrawing> kzt_currentState;
    // Copies of saved states, the most recent one last.
    static inline Ref<NSMutableArray> kzt_stateStack;
    static inline Weak<CGContext> kzt_currentContext;

    // Starts from the defaults of a new KZTDrawing and does not read the context, so settings made
    // on the context before this call are not taken over here. A new sequence array is created and
    // the old one is not emptied, so a sequence handed out after an earlier recording stays as it
    // was.
    static void initDrawingRecording(Class, CGContext* context) {
        kzt_cgDrawingsSequence = NSMutableArray::array();
        kzt_currentState = KZTDrawing::make();
        kzt_stateStack = NSMutableArray::array();
        kzt_currentContext = context;
        // Installed last, when the state, the sequence and the context that the receiver uses are
        // all in place.
        KZTSetDrawnTextReceiver(&KZTRecordTextDrawingIfNeeded);
    }

    static void stopDrawingRecording(Class) {
        // Removed first, so that no text arrives while the state is being taken down.
        KZTSetDrawnTextReceiver(nullptr);
        kzt_currentState = nil;
        kzt_currentContext = nullptr;
        // Saves that were not matched by a restore are dropped here and cannot reach the next
        // recording.
        kzt_stateStack = nil;
    }

    static void addCurrentDrawing(Class) {
        if (!kzt_currentState) {
            NSLog("Error, kzt_currentState is nil");
            return;
        }
        // The description is made now because the current state is changed in place afterwards. If
        // the object itself were stored, each record would show the values of the last one.
        Ref<NSMutableDictionary> description = kzt_currentState->objectDescription();
        if (kzt_cgDrawingsSequence) kzt_cgDrawingsSequence->addObject(description);
    }

    // Path, text and mode belong to a single drawing and not to the state around it, so the copy
    // has neither path nor text and mode 0. Without a source the result is a state with default
    // values.
    static Ref<KZTDrawing> KZTDrawingFromDrawing(Class, KZTDrawing* drawing) {
        Ref<KZTDrawing> copy = KZTDrawing::make();
        if (!drawing) return copy;
        copy->setLineWidth(drawing->lineWidth());
        copy->setLineJoin(drawing->lineJoin());
        copy->setLineCap(drawing->lineCap());
        copy->setStrokeColor(drawing->strokeColor());
        copy->setFillColor(drawing->fillColor());
        copy->setAffineTransform(drawing->affineTransform());
        copy->setShouldAntialias(drawing->shouldAntialias());
        copy->setAllowsAntialiasing(drawing->allowsAntialiasing());
        copy->setFlatness(drawing->flatness());
        copy->setMiterLimit(drawing->miterLimit());
        copy->setAlpha(drawing->alpha());
        copy->setBlendMode(drawing->blendMode());
        copy->setColorRenderingIntent(drawing->colorRenderingIntent());
        Ref<NSArray> clips = drawing->clippingStateArray();
        // The list needs its own copy because addClip appends in place. With one clip at the save
        // and two added later, the current state has three and the saved one still has one, which
        // is what a restore brings back.
        Ref<NSArray> clipsCopy = clips ? NSArray::arrayWithArray(clips) : NSArray::array();
        copy->setClippingStateArray(clipsCopy);
        return copy;
    }

    // Returns the live array, not a copy: during a recording it grows while the caller holds it.
    // It is nil before the first recording.
    static Ref<NSArray> drawingSequenceDescription(Class) { return Ref<NSArray>(kzt_cgDrawingsSequence.get()); }
    static Ref<KZTDrawing> currentDrawing(Class) { return kzt_currentState; }
    // Gives a strong reference, so the context stays alive while the caller uses the result, or
    // nil once it is gone.
    static Ref<CGContext> currentContext(Class) { return kzt_currentContext.lock(); }

    // Pushes a copy and leaves the current object current, so references to it stay valid. Outside
    // a recording there is no stack and the call does nothing.
    static void saveCurrentState(Class self) {
        if (!kzt_stateStack) return;
        // The copy is made by a message send, so a replacement of that class method takes effect
        // here too.
        kzt_stateStack->addObject(objc::send(self, sel::KZTDrawingFromDrawing, kzt_currentState.get()));
    }

    static void restoreState(Class) {
        // Holds its own reference, because removing the entry below releases the one held by the
        // stack.
        Ref<KZTDrawing> saved = kzt_stateStack ? objc::dyn<KZTDrawing>(kzt_stateStack->lastObject()) : nullptr;
        // One restore more than there were saves ends here, with the current state unchanged; so
        // does a restore outside a recording.
        if (!saved) {
            NSLog("Error, kzt_currentState is nil");
            return;
        }
        kzt_stateStack->removeLastObject();
        // The saved list is an unchangeable copy. A mutable one is put in its place so that
        // addClip can append directly again.
        saved->setClippingStateArray(NSMutableArray::arrayWithArray(saved->clippingStateArray()));
        // For example, with width 1 saved and then changed to 4, the next record after this shows
        // 1. The current drawing is now a different object, so a reference from an earlier
        // currentDrawing no longer affects the recording and must be fetched again.
        kzt_currentState = saved;
    }
};

// These are registered as class methods, so the recorder is used without an instance, and the
// functions take the Class where an instance method takes its object.
OBJC_IMPLEMENTATION(KZTDrawingRecorder) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(initDrawingRecording),
        OBJC_CLASS_METHOD(stopDrawingRecording),
        OBJC_CLASS_METHOD(addCurrentDrawing),
        OBJC_CLASS_METHOD(KZTDrawingFromDrawing),
        OBJC_CLASS_METHOD(drawingSequenceDescription),
        OBJC_CLASS_METHOD(currentDrawing),
        OBJC_CLASS_METHOD(currentContext),
        OBJC_CLASS_METHOD(saveCurrentState),
        OBJC_CLASS_METHOD(restoreState),
    });
}
