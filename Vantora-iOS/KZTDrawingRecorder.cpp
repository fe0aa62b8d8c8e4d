/*
 * Keeps a parallel graphics state for one Core Graphics context and turns each recorded drawing
 * into a dictionary. A start installs a default state, an empty stack and an empty sequence;
 * callers then change the current state, and addCurrentDrawing appends its description to the
 * sequence. saveCurrentState and restoreState follow the context's own save and restore by pushing
 * a copy and taking it back. A stop clears the state, stack and context but keeps the sequence, so
 * the result can be read afterwards. All of this is process-wide and has no lock here, so one
 * recording can run at a time.
 */
#include "KZTDrawingRecorder.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "ImageIO/ImageIO.h"
#include "NSAttributedString+KZT.h"
#include "UIBezierPath+KZT.h"
#include "UIColor+KZT.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"

const double kztDefaultLineWidth = 1.0;
// The join and cap are doubles here and are cast to int32_t in KZTDrawing's init; 0 is
// kCGLineJoinMiter and kCGLineCapButt.
const double kztDefaultLineJoin = 0;
const double kztDefaultLineCap = 0;
const double kztDefaultFlatness = 0.6;
const double kztDefaultMiterLimit = 10.0;

namespace {

// The recorder's process-wide state. The recorded context is held weakly: the recorder does not
// keep it alive, and a context that is gone is no longer recorded.
Ref<NSMutableArray> kzt_cgDrawingsSequence;
// One object changed in place from drawing to drawing, and replaced by a restore or a new start.
// Nil outside a recording.
Ref<KZTDrawing> kzt_currentState;
// Holds KZTDrawing copies, the latest save last. Nil outside a recording, which turns
// saveCurrentState into a no-op.
Ref<NSMutableArray> kzt_stateStack;
Weak<CGContext> kzt_currentContext;

// Foundation collections raise on nil, so a missing value is stored as NSNull and its key stays
// present in the description.
Ref<objc_object> orNull(const Ref<objc_object>& value) { return value ? value : Ref<objc_object>(NSNull::null()); }

// Gives nil for a nil path; the callers turn that into NSNull with orNull.
Ref<NSObject> encodedPath(const Ref<UIBezierPath>& path) {
    if (!path) return nil;
    Ref cgPath = path->CGPath();
    return kzt_encodedStringFromCGPath(cgPath);
}

// The callers store the result without orNull, so they rely on kzt_RGBAArrayFromCGColor giving an
// array for a null colour as well.
Ref<NSArray> colorArray(const Ref<UIColor>& color) {
    Ref<CGColor> cg = color ? color->CGColor() : nil;
    return kzt_RGBAArrayFromCGColor(cg);
}

}  // namespace

// Encodes the image as PNG in memory. The destination writes into the growing data object, which
// is complete only after CGImageDestinationFinalize has succeeded; on failure the partial data is
// dropped and nil returned.
Ref<NSData> kzt_cgImageToData(CGImageRef image) {
    Ref<NSMutableData> data = NSMutableData::dataWithLength(0);
    // The 1 is the number of images the destination expects, matched by the single add below.
    Ref<CGImageDestination> destination = CGImageDestinationCreateWithData(data, kUTTypePNG, 1, nil);
    CGImageDestinationAddImage(destination, image, nil);
    if (!CGImageDestinationFinalize(destination)) {
        NSLog("Failed to write Image to destination");
        return nil;
    }
    return data;
}

// Records a text drawing if UIKit's current context is the one being recorded. The text comes as a
// callback, so the attributed string is not built when there is nothing to record.
void KZTRecordTextDrawingIfNeeded(CGPoint point, CGRect rect, const std::function<Ref<NSAttributedString>()>& text,
                                  NSStringDrawingContext* context, long options) {
    Ref<CGContext> recorded = KZTDrawingRecorder::currentContext();
    // The null test is needed besides the comparison: with no recording and no current UIKit
    // context, both sides would be null and compare equal.
    if (!recorded || UIGraphicsGetCurrentContext() != recorded.get()) return;
    Ref<NSAttributedString> attributed = text();
    Ref<KZTTextDrawing> drawing = KZTTextDrawing::make(point, rect, attributed, context, options);
    // setText also drops the state's path, so the entry describes the text alone.
    if (Ref<KZTDrawing> current = KZTDrawingRecorder::currentDrawing()) current->setText(drawing);
    // Describes the state at once, while it still has the colours, clips and transform of this
    // drawing. The text stays in the state until another text or a path replaces it.
    KZTDrawingRecorder::addCurrentDrawing();
}

// KZTTextDrawing ------------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(KZTTextDrawing) {
    objc::addMethod(cls, sel::initWithPoint_rect_text_context_options,
                    [](KZTTextDrawing* self, CGPoint point, CGRect rect, NSAttributedString* text,
                       NSStringDrawingContext* context, long options) {
        self->point_ = point;
        self->rect_ = rect;
        self->text_ = text;
        self->context_ = context;
        self->options_ = options;
        return Ref<KZTTextDrawing>(self);
    });
    objc::addMethod(cls, sel::point, [](KZTTextDrawing* self) { return self->point_; });
    objc::addMethod(cls, sel::rect, [](KZTTextDrawing* self) { return self->rect_; });
    objc::addMethod(cls, sel::text, [](KZTTextDrawing* self) { return self->text_; });
    objc::addMethod(cls, sel::textContext, [](KZTTextDrawing* self) { return self->context_; });
    objc::addMethod(cls, sel::drawingOption, [](KZTTextDrawing* self) { return self->options_; });
    objc::addMethod(cls, sel::objectDescription, [](KZTTextDrawing* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        // Only the context's minimumScaleFactor is recorded, as it stands when the description is
        // made. Without a context the entry is NSNull, which stays distinct from a factor of 0.
        Ref<NSStringDrawingContext> context = self->textContext();
        d->setObject("kztTextDrawing"_ns, "name"_ns);
        d->setObject(NSStringFromCGPoint(self->point()), "point"_ns);
        d->setObject(NSStringFromCGRect(self->rect()), "rect"_ns);
        d->setObject(kzt_encodedStringFromAttributedString(self->text()), "text"_ns);
        d->setObject(context ? Ref<objc_object>(NSNumber::numberWithDouble(context->minimumScaleFactor()))
                             : Ref<objc_object>(NSNull::null()),
                     "minimumScaleFactor"_ns);
        d->setObject(NSNumber::numberWithInteger(self->drawingOption()), "drawingOption"_ns);
        return d;
    });
}

// KZTClipState --------------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(KZTClipState) {
    // The path, rectangles and mask may each be nil, and the description then holds NSNull for
    // them. isEO selects the even-odd rule, which matters only for a path.
    objc::addMethod(cls, sel::initWithClippingPath_isEO_clippingRects_clippingMask,
                    [](KZTClipState* self, UIBezierPath* path, bool isEO, NSArray* rects, CGImage* mask) {
        self->path_ = path;
        self->isEO_ = isEO;
        // Copied so that a mutable array changed by the caller later does not alter the record.
        // Nil stays nil, so "no rectangles given" differs from an empty list.
        self->rects_ = rects ? Ref<NSArray>(NSArray::arrayWithArray(rects)) : nil;
        self->mask_ = mask;  // kept alive for the record's lifetime
        return Ref<KZTClipState>(self);
    });
    objc::addMethod(cls, sel::clippingPath, [](KZTClipState* self) { return self->path_; });
    objc::addMethod(cls, sel::isEO, [](KZTClipState* self) { return self->isEO_; });
    objc::addMethod(cls, sel::clippingRects, [](KZTClipState* self) { return self->rects_; });
    objc::addMethod(cls, sel::clippingMask, [](KZTClipState* self) { return self->mask_; });
    objc::addMethod(cls, sel::objectDescription, [](KZTClipState* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        Ref<NSArray> rects = self->clippingRects();
        Ref<CGImage> mask = self->clippingMask();
        // The mask is encoded again for each description, so every drawing recorded under this
        // clip pays for a PNG encoding. A failed encoding ends up as NSNull.
        Ref<NSData> maskData = mask ? kzt_cgImageToData(mask) : nil;
        d->setObject(orNull(encodedPath(self->clippingPath())), "clippingPath"_ns);
        d->setObject(NSNumber::numberWithBool(self->isEO()), "isEO"_ns);
        d->setObject(orNull(rects ? NSArray::arrayWithArray(rects) : nullptr), "clippingRects"_ns);
        d->setObject(orNull(maskData ? maskData->base64EncodedString() : nullptr), "clippingMask"_ns);
        return d;
    });
}

// KZTDrawing ----------------------------------------------------------------------------------------

void KZTDrawing::addClip(const Ref<KZTClipState>& clip) {
    // A null clip leaves the array untouched.
    if (!clip) return;
    Ref<NSArray> clips = clippingStateArray();
    // Appends in place when the array is mutable, as the ones installed by init and restoreState
    // are. Since the setter accepts an immutable array too, the fallback installs a mutable copy
    // with the clip added, and later calls then append in place.
    if (auto* mutableClips = objc::dyn<NSMutableArray>(clips.get())) {
        mutableClips->addObject(clip);
        return;
    }
    Ref<NSMutableArray> copy = NSMutableArray::arrayWithArray(clips);
    copy->addObject(clip);
    setClippingStateArray(copy);
}

OBJC_IMPLEMENTATION(KZTDrawing) {
    // Gives the state a recording starts from, and the base that KZTDrawingFromDrawing overwrites.
    // Path, text, blend mode, drawing mode and rendering intent are not set here; they rely on
    // Objective-C allocation zeroing instance variables, and 0 is kCGBlendModeNormal, kCGPathFill
    // and kCGRenderingIntentDefault.
    objc::addMethod(cls, sel::init, [](KZTDrawing* self) {
        self->lineWidth_ = kztDefaultLineWidth;
        self->lineJoin_ = static_cast<int32_t>(kztDefaultLineJoin);
        self->lineCap_ = static_cast<int32_t>(kztDefaultLineCap);
        self->strokeColor_ = UIColor::blackColor();
        self->fillColor_ = UIColor::blackColor();
        self->shouldAntialias_ = YES;
        self->allowsAntialiasing_ = YES;
        self->affineTransform_ = CGAffineTransformIdentity;
        // Each drawing gets a mutable array of its own, so addClip can append without affecting
        // another drawing.
        self->clippingStateArray_ = NSMutableArray::array();
        self->flatness_ = kztDefaultFlatness;
        self->miterLimit_ = kztDefaultMiterLimit;
        self->alpha_ = 1.0;
        return Ref<NSObject>(self);
    });

    objc::addMethod(cls, sel::text, [](KZTDrawing* self) { return self->text_; });
    // A text clears the path, and setPath_pathDrawingMode does the reverse, so the two are not set
    // together. Setting nil clears only the text.
    objc::addMethod(cls, sel::setText, [](KZTDrawing* self, KZTTextDrawing* text) {
        self->text_ = text;
        if (text) self->path_ = nil;
    });
    objc::addMethod(cls, sel::pathDrawingMode, [](KZTDrawing* self) { return self->pathDrawingMode_; });
    objc::addMethod(cls, sel::path, [](KZTDrawing* self) { return self->path_; });
    // The mode is stored even with a nil path and outlives the path. After a path set with
    // kCGPathStroke (2), a following text removes the path but its entry still carries
    // pathDrawingMode 2.
    objc::addMethod(cls, sel::setPath_pathDrawingMode, [](KZTDrawing* self, UIBezierPath* path, int32_t mode) {
        self->path_ = path;
        self->pathDrawingMode_ = mode;
        if (path) self->text_ = nil;
    });

    // These accessors store values without range checks. A value set here applies to all later
    // descriptions until it is set again or the state is replaced.
    objc::addMethod(cls, sel::lineWidth, [](KZTDrawing* self) { return self->lineWidth_; });
    objc::addMethod(cls, sel::setLineWidth, [](KZTDrawing* self, double v) { self->lineWidth_ = v; });
    objc::addMethod(cls, sel::lineJoin, [](KZTDrawing* self) { return self->lineJoin_; });
    objc::addMethod(cls, sel::setLineJoin, [](KZTDrawing* self, int32_t v) { self->lineJoin_ = v; });
    objc::addMethod(cls, sel::lineCap, [](KZTDrawing* self) { return self->lineCap_; });
    objc::addMethod(cls, sel::setLineCap, [](KZTDrawing* self, int32_t v) { self->lineCap_ = v; });
    objc::addMethod(cls, sel::strokeColor, [](KZTDrawing* self) { return self->strokeColor_; });
    objc::addMethod(cls, sel::setStrokeColor, [](KZTDrawing* self, UIColor* v) { self->strokeColor_ = v; });
    objc::addMethod(cls, sel::fillColor, [](KZTDrawing* self) { return self->fillColor_; });
    objc::addMethod(cls, sel::setFillColor, [](KZTDrawing* self, UIColor* v) { self->fillColor_ = v; });
    objc::addMethod(cls, sel::blendMode, [](KZTDrawing* self) { return self->blendMode_; });
    objc::addMethod(cls, sel::setBlendMode, [](KZTDrawing* self, int32_t v) { self->blendMode_ = v; });
    objc::addMethod(cls, sel::shouldAntialias, [](KZTDrawing* self) { return self->shouldAntialias_; });
    objc::addMethod(cls, sel::setShouldAntialias, [](KZTDrawing* self, bool v) { self->shouldAntialias_ = v; });
    objc::addMethod(cls, sel::allowsAntialiasing, [](KZTDrawing* self) { return self->allowsAntialiasing_; });
    objc::addMethod(cls, sel::setAllowsAntialiasing, [](KZTDrawing* self, bool v) { self->allowsAntialiasing_ = v; });
    objc::addMethod(cls, sel::affineTransform, [](KZTDrawing* self) { return self->affineTransform_; });
    objc::addMethod(cls, sel::setAffineTransform,
                    [](KZTDrawing* self, CGAffineTransform v) { self->affineTransform_ = v; });
    objc::addMethod(cls, sel::clippingStateArray, [](KZTDrawing* self) { return self->clippingStateArray_; });
    // The mutability of the array given here decides which branch addClip takes next.
    objc::addMethod(cls, sel::setClippingStateArray,
                    [](KZTDrawing* self, NSArray* v) { self->clippingStateArray_ = v; });
    objc::addMethod(cls, sel::flatness, [](KZTDrawing* self) { return self->flatness_; });
    objc::addMethod(cls, sel::setFlatness, [](KZTDrawing* self, double v) { self->flatness_ = v; });
    objc::addMethod(cls, sel::miterLimit, [](KZTDrawing* self) { return self->miterLimit_; });
    objc::addMethod(cls, sel::setMiterLimit, [](KZTDrawing* self, double v) { self->miterLimit_ = v; });
    objc::addMethod(cls, sel::alpha, [](KZTDrawing* self) { return self->alpha_; });
    objc::addMethod(cls, sel::setAlpha, [](KZTDrawing* self, double v) { self->alpha_ = v; });
    objc::addMethod(cls, sel::colorRenderingIntent, [](KZTDrawing* self) { return self->colorRenderingIntent_; });
    objc::addMethod(cls, sel::setColorRenderingIntent,
                    [](KZTDrawing* self, int32_t v) { self->colorRenderingIntent_ = v; });

    // Describes the clips in the order they were added. A nil array gives an empty one, so the
    // description's clip entry needs no NSNull.
    objc::addMethod(cls, sel::clippingArrayObjectDescription, [](KZTDrawing* self) {
        Ref<NSMutableArray> descriptions = NSMutableArray::array();
        if (Ref<NSArray> clips = self->clippingStateArray())
            for (KZTClipState* clip : clips->of<KZTClipState>())
                if (clip) descriptions->addObject(clip->objectDescription());
        return Ref<NSArray>(descriptions);
    });

    // Builds a new dictionary from the state's present values. Because the sequence stores these
    // dictionaries and not the KZTDrawing, the one current state can go on changing without
    // altering earlier entries.
    objc::addMethod(cls, sel::objectDescription, [](KZTDrawing* self) {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
        Ref<KZTTextDrawing> text = self->text();
        // As path and text exclude each other, at least one of these two entries is NSNull; both
        // are when nothing has been set.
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
    });
}

// KZTDrawingRecorder --------------------------------------------------------------------------------

OBJC_IMPLEMENTATION(KZTDrawingRecorder) {
    // Drops the previous sequence and any recording still in progress. The context is set last,
    // once the state, stack and sequence exist, because a non-null currentContext is what
    // KZTRecordTextDrawingIfNeeded takes as the sign of a running recording.
    objc::addClassMethod(cls, sel::initDrawingRecording, [](Class, CGContext* context) {
        kzt_cgDrawingsSequence = NSMutableArray::array();
        // Starts from KZTDrawing's defaults and reads nothing from the context, so a line width of
        // 3 set there beforehand is not reflected: the state says 1.
        kzt_currentState = KZTDrawing::make();
        kzt_stateStack = NSMutableArray::array();
        kzt_currentContext = context;
    });

    // After this, addCurrentDrawing and restoreState only log, and saveCurrentState does nothing,
    // until the next start.
    objc::addClassMethod(cls, sel::stopDrawingRecording, [](Class) {
        kzt_currentState = nil;
        kzt_currentContext = nullptr;
        kzt_stateStack = nil;
    });

    // Two drawings made with line widths 1 and then 4 on the same state object give entries with
    // lineWidth 1 and 4, since each description is built at the moment of its call.
    objc::addClassMethod(cls, sel::addCurrentDrawing, [](Class) {
        if (!kzt_currentState) {
            NSLog("Error, kzt_currentState is nil");
            return;
        }
        Ref<NSMutableDictionary> description = kzt_currentState->objectDescription();
        if (kzt_cgDrawingsSequence) kzt_cgDrawingsSequence->addObject(description);
    });

    // Copies the graphics state without the path, drawing mode and text; Core Graphics does not
    // save the current path with its graphics state either. A null drawing gives the defaults. A
    // state property added to KZTDrawing must be copied here too, or a restore would reset it to
    // its default.
    objc::addClassMethod(cls, sel::KZTDrawingFromDrawing, [](Class, KZTDrawing* drawing) {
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
        // The copy needs its own array because addClip appends in place: clips added after a save
        // would otherwise show up in the saved state. The KZTClipState objects themselves are
        // shared.
        Ref<NSArray> clipsCopy = clips ? NSArray::arrayWithArray(clips) : NSArray::array();
        copy->setClippingStateArray(clipsCopy);
        return copy;
    });

    // Hands out the recorder's own array, which keeps growing while a recording runs. A new start
    // replaces the array instead of emptying it, so a result held by a caller stays whole. Nil
    // before the first recording.
    objc::addClassMethod(cls, sel::drawingSequenceDescription,
                         [](Class) { return Ref<NSArray>(kzt_cgDrawingsSequence.get()); });
    // Gives the live state, not a copy, so setters called on it affect the drawings recorded next.
    objc::addClassMethod(cls, sel::currentDrawing, [](Class) { return kzt_currentState; });
    // lock gives a strong reference, which keeps the context alive while the caller uses it, or
    // null if the context is gone.
    objc::addClassMethod(cls, sel::currentContext, [](Class) { return kzt_currentContext.lock(); });

    // Pushes a copy and goes on with the same current object. With width 1, a save, then width 5,
    // the pushed copy still says 1, and a restore brings it back.
    objc::addClassMethod(cls, sel::saveCurrentState, [](Class self) {
        if (!kzt_stateStack) return;
        kzt_stateStack->addObject(objc::send(self, sel::KZTDrawingFromDrawing, kzt_currentState.get()));
    });

    objc::addClassMethod(cls, sel::restoreState, [](Class) {
        // lastObject is nil for an empty stack, so a restore without a matching save logs and
        // leaves the current state as it was.
        Ref<KZTDrawing> saved = kzt_stateStack ? objc::dyn<KZTDrawing>(kzt_stateStack->lastObject()) : nullptr;
        if (!saved) {
            NSLog("Error, kzt_currentState is nil");
            return;
        }
        // The local reference keeps the saved state alive once the stack lets go of it.
        kzt_stateStack->removeLastObject();
        // The save stored its clips through arrayWithArray on NSArray; a mutable copy lets addClip
        // append in place again.
        saved->setClippingStateArray(NSMutableArray::arrayWithArray(saved->clippingStateArray()));
        // The restored state has no path or text, because the save did not copy them; the next
        // drawing sets its own.
        kzt_currentState = saved;
    });
}
