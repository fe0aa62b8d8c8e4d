// Annotation views: the base view, markers, pins and the user location's dot.
#include "MapKit/MKAnnotationView.h"

#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSDictionary.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"

// Draws the views a map shows at its annotations: a plain image, a balloon with a glyph, a pin,
// and the user location's dot. The annotation initialiser of the base view runs initWithFrame with
// an empty frame; the three subclasses call that initialiser through super, then give themselves a
// fixed size, and replace drawRect with their own vector drawing. Setters store their value and,
// where the picture depends on it, ask for a redraw, so drawing reads the current fields. Changes
// that bear on placement or stacking also ask the superview for a new layout. The
// OBJC_IMPLEMENTATION blocks bind the static functions to selectors.
NSString* const MKMapViewDefaultAnnotationViewReuseIdentifier = "MKMapViewDefaultAnnotationViewReuseIdentifier"_ns;

namespace {

using AV = MKAnnotationView;
// In points. The subclass initialisers use these as bounds, while the drawing code works from the
// actual bounds, so a view resized later scales its shape with them.
constexpr CGFloat kMarkerSide = 40, kPinWidth = 16, kPinHeight = 40, kUserDot = 22;

// Resizes a view around its centre, which is the point a map positions. The centre is read first
// and written back last, so the result doesn't depend on what setBounds does to it; the bounds
// origin is kept too.
void setSizeKeepingCenter(UIView* view, CGSize size) {
    CGPoint c = view->center();
    CGRect b = view->bounds();
    view->setBounds(CGRectMake(b.origin.x, b.origin.y, size.width, size.height));
    view->setCenter(c);
}

}  // namespace

// MKAnnotationView ----------------------------------------------------------------------------------

struct MKAnnotationView::Impl {
    // The super send starts the lookup above MKAnnotationView, so it reaches the UIView
    // initialiser and not this function again. The view is made clear so that the map shows around
    // the drawn shape.
    static Ref<UIView> initWithFrame(AV* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, AV::class_(), UIView::sel::initWithFrame, frame);
        if (me) {
            self->setOpaque(false);
            self->setBackgroundColor(nil);
        }
        return me;
    }
    // Sends initWithFrame to the object itself, not to super, so the override above, or one in a
    // subclass, still runs. The frame is empty: a plain view has no size until setImage or its
    // owner gives it one.
    static Ref<AV> initWithAnnotation_reuseIdentifier(AV* self, id annotation, NSString* reuseIdentifier) {
        Ref<UIView> me = objc::send(static_cast<UIView*>(self), UIView::sel::initWithFrame, CGRectZero);
        if (!me) return nil;
        self->annotation_ = static_cast<NSObject*>(annotation);
        // Takes its own string from the identifier, so later edits to a mutable string passed in
        // don't change the reuse key. A nil identifier stays nil.
        self->reuseIdentifier_ = reuseIdentifier ? NSString::stringWithString(reuseIdentifier) : nil;
        return Ref<AV>(self);
    }
    static Ref<NSObject> annotation(AV* self) { return self->annotation_; }
    static void setAnnotation(AV* self, id a) { self->annotation_ = static_cast<NSObject*>(a); }
    static Ref<NSString> reuseIdentifier(AV* self) { return self->reuseIdentifier_; }
    // Clears only the selection, and does so by message so that a subclass override sees it. The
    // annotation, image, offsets and priorities stay as they were, so whoever reuses the view must
    // set those that differ.
    static void prepareForReuse(AV* self) { objc::send(self, sel::setSelected_animated, false, false); }
    static void prepareForDisplay(AV*) {}
    static Ref<UIImage> image(AV* self) { return self->image_; }
    // A new image also sets the view's size: an empty view given a 32 x 32 image becomes 32 x 32
    // around the same centre. A nil image leaves the size alone and only asks for a redraw.
    static void setImage(AV* self, UIImage* image) {
        self->image_ = image;
        if (image) setSizeKeepingCenter(self, image->size());
        self->setNeedsDisplay();
    }
    static CGPoint centerOffset(AV* self) { return self->centerOffset_; }
    static void setCenterOffset(AV* self, CGPoint p) {
        self->centerOffset_ = p;
        // The superview works out this view's position from the offset, so it has to lay out
        // again. Without a superview the value is just stored for later.
        if (UIView* map = self->superview()) map->setNeedsLayout();
    }
    static CGPoint calloutOffset(AV* self) { return self->calloutOffset_; }
    static void setCalloutOffset(AV* self, CGPoint p) { self->calloutOffset_ = p; }
    static bool isEnabled(AV* self) { return self->enabled_; }
    static void setEnabled(AV* self, bool b) { self->enabled_ = b; }
    static bool isHighlighted(AV* self) { return self->highlighted_; }
    static void setHighlighted(AV* self, bool b) { self->highlighted_ = b; }
    static bool isSelected(AV* self) { return self->selected_; }
    // Forwards to the animated form, so a subclass that overrides only that one sees both kinds of
    // change.
    static void setSelected(AV* self, bool b) { objc::send(self, sel::setSelected_animated, b, false); }
    // Both selection setters end here; the animated flag has no effect. Setting the current value
    // again returns early, with no redraw or layout.
    static void setSelected_animated(AV* self, bool b, bool) {
        if (self->selected_ == b) return;
        self->selected_ = b;
        // The drawing may depend on the selection, as a marker's glyph image does.
        self->setNeedsDisplay();
        // Selection switches which of the two z priorities applies, so the container must get a
        // chance to reorder its views.
        if (UIView* container = self->superview()) container->setNeedsLayout();
    }
    static bool canShowCallout(AV* self) { return self->canShowCallout_; }
    static void setCanShowCallout(AV* self, bool b) { self->canShowCallout_ = b; }
    static float displayPriority(AV* self) { return self->displayPriority_; }
    static void setDisplayPriority(AV* self, float p) { self->displayPriority_ = p; }
    static float zPriority(AV* self) { return self->zPriority_; }
    static void setZPriority(AV* self, float p) { self->zPriority_ = p; }
    static float selectedZPriority(AV* self) { return self->selectedZPriority_; }
    static void setSelectedZPriority(AV* self, float p) { self->selectedZPriority_ = p; }
    static long collisionMode(AV* self) { return self->collisionMode_; }
    static void setCollisionMode(AV* self, long m) { self->collisionMode_ = m; }
    static Ref<NSString> clusteringIdentifier(AV* self) { return self->clusteringIdentifier_; }
    static void setClusteringIdentifier(AV* self, NSString* s) { self->clusteringIdentifier_ = s; }
    // Asks for the image by message, so an overridden getter decides what is drawn. The image is
    // stretched to the bounds; with no image nothing is drawn.
    static void drawRect(AV* self, CGRect) {
        if (Ref<UIImage> img = objc::send(self, sel::image)) img->drawInRect(self->bounds());
    }

    // The second part of the base class's method table, holding the state accessors. A new
    // accessor must be listed here or in the block below to answer its selector.
    static void registerState(Class cls) {
        objc::methods(cls, {
            OBJC_METHOD(centerOffset),
            OBJC_METHOD(setCenterOffset),
            OBJC_METHOD(calloutOffset),
            OBJC_METHOD(setCalloutOffset),
            OBJC_METHOD(isEnabled),
            OBJC_METHOD(setEnabled),
            OBJC_METHOD(isHighlighted),
            OBJC_METHOD(setHighlighted),
            OBJC_METHOD(isSelected),
            OBJC_METHOD(setSelected),
            OBJC_METHOD(setSelected_animated),
            OBJC_METHOD(canShowCallout),
            OBJC_METHOD(setCanShowCallout),
            OBJC_METHOD(displayPriority),
            OBJC_METHOD(setDisplayPriority),
            OBJC_METHOD(zPriority),
            OBJC_METHOD(setZPriority),
            OBJC_METHOD(selectedZPriority),
            OBJC_METHOD(setSelectedZPriority),
            OBJC_METHOD(collisionMode),
            OBJC_METHOD(setCollisionMode),
            OBJC_METHOD(clusteringIdentifier),
            OBJC_METHOD(setClusteringIdentifier),
        });
    }
};

// initWithFrame and drawRect are bound to the selectors UIView declares, which makes them
// overrides; the other entries use the selectors of MKAnnotationView.
OBJC_IMPLEMENTATION(MKAnnotationView) {
    using Impl = MKAnnotationView::Impl;
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(initWithAnnotation_reuseIdentifier),
        OBJC_METHOD(annotation),
        OBJC_METHOD(setAnnotation),
        OBJC_METHOD(reuseIdentifier),
        OBJC_METHOD(prepareForReuse),
        OBJC_METHOD(prepareForDisplay),
        OBJC_METHOD(image),
        OBJC_METHOD(setImage),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
    Impl::registerState(cls);
}

// Markers ---------------------------------------------------------------------------------------------

struct MKMarkerAnnotationView::Impl {
    using M = MKMarkerAnnotationView;
    // The bounds are set after the super call because that call leaves the frame empty.
    static Ref<MKAnnotationView> initWithAnnotation_reuseIdentifier(M* self, id annotation, NSString* reuseIdentifier) {
        Ref<MKAnnotationView> me = objc::sendSuper(self, M::class_(), MKAnnotationView::sel::initWithAnnotation_reuseIdentifier,
                                                   annotation, reuseIdentifier);
        if (me) me->setBounds(CGRectMake(0, 0, kMarkerSide, kMarkerSide));
        return me;
    }
    static long titleVisibility(M* self) { return self->titleVisibility_; }
    static void setTitleVisibility(M* self, long v) { self->titleVisibility_ = v; }
    static long subtitleVisibility(M* self) { return self->subtitleVisibility_; }
    static void setSubtitleVisibility(M* self, long v) { self->subtitleVisibility_ = v; }
    static Ref<UIColor> markerTintColor(M* self) { return self->markerTintColor_; }
    // The colour is read only while drawing, so a change needs a redraw to show. The glyph setters
    // below follow the same rule.
    static void setMarkerTintColor(M* self, UIColor* c) { self->markerTintColor_ = c; self->setNeedsDisplay(); }
    static Ref<UIColor> glyphTintColor(M* self) { return self->glyphTintColor_; }
    static void setGlyphTintColor(M* self, UIColor* c) { self->glyphTintColor_ = c; self->setNeedsDisplay(); }
    static Ref<NSString> glyphText(M* self) { return self->glyphText_; }
    static void setGlyphText(M* self, NSString* t) { self->glyphText_ = t; self->setNeedsDisplay(); }
    static Ref<UIImage> glyphImage(M* self) { return self->glyphImage_; }
    static void setGlyphImage(M* self, UIImage* i) { self->glyphImage_ = i; self->setNeedsDisplay(); }
    static Ref<UIImage> selectedGlyphImage(M* self) { return self->selectedGlyphImage_; }
    static void setSelectedGlyphImage(M* self, UIImage* i) { self->selectedGlyphImage_ = i; self->setNeedsDisplay(); }
    // Paints the balloon's disc, then its tail, then one glyph on top. With the default 40 x 40
    // bounds, r is 14 and the disc's centre is (20, 16), so the disc spans y from 2 to 30.
    static void drawRect(M* self, CGRect) {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        // Without a current context, as when called outside a drawing pass, there is nothing to
        // draw into.
        if (!ctx) return;
        CGRect b = self->bounds();
        CGFloat r = std::min(b.size.width, b.size.height) * 0.35;
        CGPoint c = CGPointMake(CGRectGetMidX(b), b.origin.y + r + 2);
        Ref<UIColor> marker = self->markerTintColor_ ? self->markerTintColor_ : UIColor::systemRedColor();
        Ref<UIColor> glyph = self->glyphTintColor_ ? self->glyphTintColor_ : UIColor::whiteColor();
        marker->setFill();
        CGContextAddEllipseInRect(ctx, CGRectMake(c.x - r, c.y - r, 2 * r, 2 * r));
        CGContextFillPath(ctx);
        // The tail's upper corners lie on the disc's edge, since 0.6 and 0.8 squared add up to 1,
        // so the two shapes join without a gap. At the default size they are (11.6, 27.2) and
        // (28.4, 27.2), and the tip is (20, 38).
        CGContextMoveToPoint(ctx, c.x - r * 0.6, c.y + r * 0.8);
        CGContextAddLineToPoint(ctx, c.x, CGRectGetMaxY(b) - 2);
        CGContextAddLineToPoint(ctx, c.x + r * 0.6, c.y + r * 0.8);
        CGContextClosePath(ctx);
        CGContextFillPath(ctx);
        // The square for an image glyph, centred in the disc: 16.8 points wide at the default
        // size. Its corners stay inside the disc, about 11.9 from the centre against a radius of
        // 14.
        CGRect inner = CGRectMake(c.x - r * 0.6, c.y - r * 0.6, r * 1.2, r * 1.2);
        // The condition covers both tests, so a selected marker without a selected image falls
        // back to the ordinary one.
        Ref<UIImage> image = self->isSelected() && self->selectedGlyphImage_ ? self->selectedGlyphImage_ : self->glyphImage_;
        // Text wins over an image, and an empty string counts as no text.
        if (self->glyphText_ && self->glyphText_->length()) {
            Ref<NSDictionary> attrs = NSDictionary::dictionaryWithPairs(
                {{NSFontAttributeName, UIFont::systemFontOfSize(r)}, {NSForegroundColorAttributeName, glyph}});
            // Measured with the same attributes as it is drawn with, so that half the size can be
            // taken off to centre it. Long text is not shrunk or clipped to the disc here.
            CGSize s = UIStringDrawing::sizeWithAttributes(self->glyphText_.get(), attrs.get());
            UIStringDrawing::drawAtPoint(self->glyphText_.get(), CGPointMake(c.x - s.width / 2, c.y - s.height / 2), attrs.get());
        } else if (image) {
            image->drawInRect(inner);
        } else {
            glyph->setFill();
            // The inset takes 0.3 r off each side, leaving a dot 0.6 r wide: 8.4 points when r is
            // 14.
            CGContextAddEllipseInRect(ctx, CGRectInset(inner, r * 0.3, r * 0.3));
            CGContextFillPath(ctx);
        }
    }
};

OBJC_IMPLEMENTATION(MKMarkerAnnotationView) {
    using Impl = MKMarkerAnnotationView::Impl;
    objc::methods(cls, {
        objc::method<&Impl::initWithAnnotation_reuseIdentifier>(MKAnnotationView::sel::initWithAnnotation_reuseIdentifier),
        OBJC_METHOD(titleVisibility),
        OBJC_METHOD(setTitleVisibility),
        OBJC_METHOD(subtitleVisibility),
        OBJC_METHOD(setSubtitleVisibility),
        OBJC_METHOD(markerTintColor),
        OBJC_METHOD(setMarkerTintColor),
        OBJC_METHOD(glyphTintColor),
        OBJC_METHOD(setGlyphTintColor),
        OBJC_METHOD(glyphText),
        OBJC_METHOD(setGlyphText),
        OBJC_METHOD(glyphImage),
        OBJC_METHOD(setGlyphImage),
        OBJC_METHOD(selectedGlyphImage),
        OBJC_METHOD(setSelectedGlyphImage),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// Pins ------------------------------------------------------------------------------------------------

struct MKPinAnnotationView::Impl {
    using P = MKPinAnnotationView;
    static Ref<MKAnnotationView> initWithAnnotation_reuseIdentifier(P* self, id annotation, NSString* reuseIdentifier) {
        Ref<MKAnnotationView> me = objc::sendSuper(self, P::class_(), MKAnnotationView::sel::initWithAnnotation_reuseIdentifier,
                                                   annotation, reuseIdentifier);
        if (me) {
            me->setBounds(CGRectMake(0, 0, kPinWidth, kPinHeight));
            // Moves the centre up by half the height, so the bottom edge meets the annotation's
            // point. For a point at y = 100 the centre goes to 80 and the view covers 60 to 100.
            // Changing the pin's height later needs a new offset.
            me->setCenterOffset(CGPointMake(0, -kPinHeight / 2));
        }
        return me;
    }
    static Ref<UIColor> redPinColor(Class) { return UIColor::systemRedColor(); }
    static Ref<UIColor> greenPinColor(Class) { return UIColor::systemGreenColor(); }
    static Ref<UIColor> purplePinColor(Class) { return UIColor::systemPurpleColor(); }
    // Never stores the default: nil means red, so setting nil brings red back. The message goes to
    // MKPinAnnotationView itself, so a redPinColor overridden in a subclass is not consulted.
    static Ref<UIColor> pinTintColor(P* self) {
        return self->pinTintColor_ ? self->pinTintColor_
                                   : Ref<UIColor>(objc::send(static_cast<id>(P::class_()), sel::redPinColor));
    }
    static void setPinTintColor(P* self, UIColor* c) { self->pinTintColor_ = c; self->setNeedsDisplay(); }
    static bool animatesDrop(P* self) { return self->animatesDrop_; }
    static void setAnimatesDrop(P* self, bool b) { self->animatesDrop_ = b; }
    // Draws the stem first and the head over its upper end. At 16 x 40, r is 8: the head fills y
    // from 0 to 16 and the stem runs from 16 down to 40, the edge that the centre offset puts on
    // the point.
    static void drawRect(P* self, CGRect) {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        CGRect b = self->bounds();
        CGFloat r = b.size.width / 2;
        CGFloat x = CGRectGetMidX(b);
        UIColor::darkGrayColor()->setStroke();
        CGContextSetLineWidth(ctx, 2);
        CGContextMoveToPoint(ctx, x, b.origin.y + 2 * r);
        CGContextAddLineToPoint(ctx, x, CGRectGetMaxY(b));
        CGContextStrokePath(ctx);
        // Goes through the getter, not the field, to pick up the red default and any override.
        Ref<UIColor> tint = objc::send(self, sel::pinTintColor);
        tint->setFill();
        CGContextAddEllipseInRect(ctx, CGRectMake(x - r, b.origin.y, 2 * r, 2 * r));
        CGContextFillPath(ctx);
    }
};

// The colour getters are registered as class methods, which the default in pinTintColor relies on
// when it messages the class.
OBJC_IMPLEMENTATION(MKPinAnnotationView) {
    using Impl = MKPinAnnotationView::Impl;
    objc::methods(cls, {
        objc::method<&Impl::initWithAnnotation_reuseIdentifier>(MKAnnotationView::sel::initWithAnnotation_reuseIdentifier),
        OBJC_CLASS_METHOD(redPinColor),
        OBJC_CLASS_METHOD(greenPinColor),
        OBJC_CLASS_METHOD(purplePinColor),
        OBJC_METHOD(pinTintColor),
        OBJC_METHOD(setPinTintColor),
        OBJC_METHOD(animatesDrop),
        OBJC_METHOD(setAnimatesDrop),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// The user location's dot ------------------------------------------------------------------------------

struct MKUserLocationView::Impl {
    // The centre offset keeps its zero default, so the dot sits centred on the location, unlike a
    // pin.
    static Ref<MKAnnotationView> initWithAnnotation_reuseIdentifier(MKUserLocationView* self, id annotation,
                                                                    NSString* reuseIdentifier) {
        Ref<MKAnnotationView> me = objc::sendSuper(self, MKUserLocationView::class_(),
                                                   MKAnnotationView::sel::initWithAnnotation_reuseIdentifier, annotation,
                                                   reuseIdentifier);
        if (me) me->setBounds(CGRectMake(0, 0, kUserDot, kUserDot));
        return me;
    }
    // Two discs, in this order: white over the full bounds, then blue inset by 4. At 22 x 22 the
    // blue disc is 14 wide inside a white ring of 4; the other order would hide the blue.
    static void drawRect(MKUserLocationView* self, CGRect) {
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        if (!ctx) return;
        CGRect b = self->bounds();
        UIColor::whiteColor()->setFill();
        CGContextAddEllipseInRect(ctx, b);
        CGContextFillPath(ctx);
        UIColor::systemBlueColor()->setFill();
        CGContextAddEllipseInRect(ctx, CGRectInset(b, 4, 4));
        CGContextFillPath(ctx);
    }
};

OBJC_IMPLEMENTATION(MKUserLocationView) {
    using Impl = MKUserLocationView::Impl;
    objc::methods(cls, {
        objc::method<&Impl::initWithAnnotation_reuseIdentifier>(MKAnnotationView::sel::initWithAnnotation_reuseIdentifier),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}
