/*
 * Shows text through Core Animation text layers, first with a plain string and one font, then with
 * an attributed string. Each TextView configures its layer at creation, and its two setters pass a
 * font or a string straight on to that layer without storing them. The controller looks faces up
 * by position in the platform's font lists, where a missing one ends as a null font that setFont
 * ignores or as the system font in the attributed text. It then stacks the views by tying each to
 * the one before.
 */
#include "Foundation/NSKeyedArchiver.h"
#include "Layers/TextLayerViewController.h"

#include "CoreText/CTFont.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "Common/ScreenSupport.h"
#include "QuartzCore/CATextLayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"

struct TextView::Impl {
    // Makes the backing layer a text layer, on which the casts in the methods below depend.
    static Class layerClass(Class) { return CATextLayer::class_(); }
    static Ref<UIView> initWithFrame(TextView* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, TextView::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return me;
        // A view's background colour is stored in its layer, so clearing it must come before the
        // green is set below; the other order would wipe the green out.
        me->setBackgroundColor(UIColor::clearColor());
        if (auto* text = objc::dyn<CATextLayer>(me->layer())) {
            text->setString("Hello"_ns);
            Ref<CGColor> red = UIColor::redColor()->CGColor();
            text->setForegroundColor(red.get());
            Ref<CGColor> green = UIColor::greenColor()->CGColor();
            text->setBackgroundColor(green.get());
            // A text layer made this way starts at scale 1, which would look blurred on a screen
            // with more pixels per point.
            text->setContentsScale(UIScreen::mainScreen()->scale());
        }
        return me;
    }
    // Made only in code.
    [[noreturn]] static Ref<UIView> initWithCoder(TextView*, NSCoder*) { kzt::fatalError("init(coder:) has not been implemented"); }
    static void setFont(TextView* self, UIFont* font) {
        auto* text = objc::dyn<CATextLayer>(self->layer());
        // A null font leaves the layer's current font and size untouched, so callers may pass a
        // failed lookup straight in.
        if (!text || !font) return;
        Ref<NSString> name = font->fontName();
        // A CGFont carries no size, so the point size is passed to the layer separately.
        Ref<CGFont> cg = CGFontCreateWithFontName(name.get());
        text->setFont(cg.get());
        text->setFontSize(font->pointSize());
    }
    static void setAttributedString(TextView* self, NSAttributedString* string) {
        // This replaces the "Hello" set at creation. For an attributed string the layer takes font
        // and colour from the string's attributes and not from its own properties.
        if (auto* text = objc::dyn<CATextLayer>(self->layer())) text->setString(string);
    }
};

OBJC_IMPLEMENTATION(TextView) {
    objc::methods(cls, {
        objc::classMethod<&Impl::layerClass>(UIView::sel::layerClass),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(setFont),
        OBJC_METHOD(setAttributedString),
    });
}

Ref<NSString> TextLayerViewController::faceName(unsigned long family, unsigned long face) {
    Ref<NSArray> families = UIFont::familyNames();
    // Both positions are checked before indexing, because objectAtIndex raises an exception past
    // the end of an array.
    if (!families || family >= families->count()) return nullptr;
    Ref<NSArray> faces = UIFont::fontNamesForFamilyName(objc::checked_cast<NSString>(families->objectAtIndex(family)));
    if (!faces || face >= faces->count()) return nullptr;
    return objc::checked_cast<NSString>(faces->objectAtIndex(face));
}

Ref<UIFont> TextLayerViewController::font(unsigned long family, unsigned long face, CGFloat size) {
    Ref<NSString> name = faceName(family, face);
    return name ? UIFont::fontWithName(name.get(), size) : nullptr;
}

namespace {

// A run's font: the face asked for, else the system font at the same size.
Ref<UIFont> runFont(unsigned long family, unsigned long face, CGFloat size) {
    Ref<UIFont> f = TextLayerViewController::font(family, face, size);
    // The fallback also keeps the attribute dictionary valid, since a dictionary accepts no null
    // value.
    return f ? f : UIFont::systemFontOfSize(size);
}

Ref<NSDictionary> attributes(std::initializer_list<std::pair<NSString*, Ref<objc_object>>> entries) {
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
    for (auto& [key, value] : entries) d->setObject(value, key);
    return d;
}

}  // namespace

struct TextLayerViewController::Impl {
    static void viewDidLoad(TextLayerViewController* self) {
        UIView* root = self->view();
        struct Plain {
            unsigned long family, face;
        };
        // Only the first three views have an entry here, so the i < 3 test below also keeps the
        // index in range; heights has one for all four.
        const Plain plain[] = {{79, 0}, {79, 1}, {25, 1}};
        const CGFloat heights[] = {100, 85, 90, 70};
        UIView* above = nullptr;
        for (int i = 0; i < 4; ++i) {
            Ref<TextView> view = objc::ref_cast<TextView>(TextView::alloc()->initWithFrame(CGRectZero));
            root->addSubview(view);
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            if (i < 3) {
                Ref<UIFont> f = font(plain[i].family, plain[i].face, 25);
                view->setFont(f.get());
            } else {
                Ref<NSMutableAttributedString> s = NSMutableAttributedString::attributedString("Hello world"_ns);
                // The two ranges cover the 11 characters without overlap: (0, 6) is "Hello " with
                // its space and (6, 5) is "world".
                s->setAttributes(attributes({{NSForegroundColorAttributeName, UIColor::purpleColor()},
                                             {NSFontAttributeName, runFont(79, 1, 19)}}),
                                 NSMakeRange(0, 6));
                s->setAttributes(attributes({{NSUnderlineStyleAttributeName, NSNumber::numberWithInteger(9)},
                                             {NSForegroundColorAttributeName, UIColor::blueColor()},
                                             {NSFontAttributeName, runFont(25, 3, 15)}}),
                                 NSMakeRange(6, 5));
                view->setAttributedString(s.get());
            }
            // The first view hangs from the root and the others from the view above. With heights
            // 100, 85, 90 and 70 their tops fall at 100, 205, 295 and 390 points.
            kzt::activate({view->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 60),
                           view->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), 0.7, 0),
                           above ? view->topAnchor()->constraintEqualToAnchor(above->bottomAnchor(), 5)
                           : view->topAnchor()->constraintEqualToAnchor(root->topAnchor(), 100),
                           view->heightAnchor()->constraintEqualToConstant(heights[i])});
            // A plain pointer is enough, as the root keeps the view alive after this turn's
            // reference goes.
            above = view.get();
        }
    }
};

OBJC_IMPLEMENTATION(TextLayerViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}
