// UIView(KZT) hooks and per-view capture state: registration before the platform's initialiser,
// tint, drawn images of custom-drawing classes, observers, temporary identifiers, constraints and
// the annotated recursive description.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"

#include "CoreGraphics/CGContext.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Encoders/Views/UIViewController+KZT.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSValue.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"


// Records, from inside the platform's initialiser (its setFrame: send), whether the view was
// already registered for the dump.
class KZTHookProbeView : public UIView {
    OBJC_CLASS(KZTHookProbeView, UIView)
public:
    // Both flags start false, so a set-up that sends no setFrame: at all can be told apart from
    // one that sends it before registration.
    bool registeredDuringPlatformInit = false;
    bool sawSetFrame = false;
};
struct KZTHookProbeView::Impl {
    static void setFrame(KZTHookProbeView* self, CGRect r) {
        // Samples the first send only. A later setFrame: would arrive after the initialiser had
        // finished, when the observer is there whatever the order was, and would overwrite the
        // answer with true.
        if (!self->sawSetFrame) {
            self->sawSetFrame = true;
            self->registeredDuringPlatformInit = KZTHasObserver(self, NSObject_KZT::sel::kzt_dumpObserver.sel());
        }
        // Hands the frame on to the superclass implementation; without it the probe would swallow
        // the frame.
        objc::sendSuper(self, KZTHookProbeView::class_(), UIView::sel::setFrame, r);
    }
};

OBJC_IMPLEMENTATION(KZTHookProbeView) {
    objc::methods(cls, {
        objc::method<&Impl::setFrame>(UIView::sel::setFrame),
    });
}

// Custom drawing: a red square; a subclass that only inherits it; a view that draws nothing; a
// view that does not draw.
class KZTRedSquareView : public UIView {
    OBJC_CLASS(KZTRedSquareView, UIView)
};
struct KZTRedSquareView::Impl {
    // Fills 4 x 4 points of the current context. In the default 10 x 10 view that changes 16 of
    // 100 square points, enough for the drawing to differ from an untouched bitmap.
    // DrawRectImageKeepsWhatTheDrawingChanged also sends this directly, with no bitmap context set
    // up.
    static void drawRect(KZTRedSquareView*, CGRect) {
        CGContextRef c = UIGraphicsGetCurrentContext();
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    }
};

OBJC_IMPLEMENTATION(KZTRedSquareView) {
    objc::methods(cls, {
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}
class KZTInheritedDrawingView : public KZTRedSquareView {
    OBJC_CLASS(KZTInheritedDrawingView, KZTRedSquareView)
};
OBJC_IMPLEMENTATION(KZTInheritedDrawingView) {}
class KZTBlankDrawingView : public UIView {
    OBJC_CLASS(KZTBlankDrawingView, UIView)
};
// The empty body is deliberate: the class overrides drawRect: and so is expected among the
// custom-drawing classes, yet its drawing changes nothing and no image is expected from it.
OBJC_IMPLEMENTATION(KZTBlankDrawingView) { objc::addMethod(cls, UIView::sel::drawRect, [](KZTBlankDrawingView*, CGRect) {}); }
class KZTPlainAppView : public UIView {
    OBJC_CLASS(KZTPlainAppView, UIView)
};
OBJC_IMPLEMENTATION(KZTPlainAppView) {}
class _KZTPrivateDrawingView : public KZTRedSquareView {
    // It overrides drawRect: and descends from a class that draws, but the tests below expect no
    // resize observers for it and expect it to be a utility view. What sets it apart from
    // KZTRedSquareView here is its own name, so renaming it would change what those tests cover.
    OBJC_CLASS(_KZTPrivateDrawingView, KZTRedSquareView)
};
struct _KZTPrivateDrawingView::Impl {
    static void drawRect(_KZTPrivateDrawingView*, CGRect) {
        CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 2, 2));
    }
};

OBJC_IMPLEMENTATION(_KZTPrivateDrawingView) {
    objc::methods(cls, {
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// An image view class that draws: it takes the image view's phases and the resize observers.
class KZTDrawingImageView : public UIImageView {
    OBJC_CLASS(KZTDrawingImageView, UIImageView)
};
// An empty override is enough here: what matters is that the class has its own drawRect:, which
// brings the two resize observers on top of the three that any image view gets, 5 in all.
OBJC_IMPLEMENTATION(KZTDrawingImageView) { objc::addMethod(cls, UIView::sel::drawRect, [](KZTDrawingImageView*, CGRect) {}); }

// Answers the pre-capture observer's getter itself, registering nothing: a set-up sends it.
class KZTOwnGetterImageView : public UIImageView {
    OBJC_CLASS(KZTOwnGetterImageView, UIImageView)
public:
    // One counter for the whole class, never reset here, so it is compared with zero and not with
    // an exact number of sends.
    static inline int asked = 0;
};
OBJC_IMPLEMENTATION(KZTOwnGetterImageView) {
    // The nil return stands in place of the registered observer, so a view of this class is
    // expected to add two registrations (dump and post-capture) where an ordinary image view adds
    // three.
    objc::addMethod(cls, UIView_KZT::sel::kzt_preCaptureObserver, [](KZTOwnGetterImageView*) -> Ref<NSObject> {
        ++KZTOwnGetterImageView::asked;
        return nil;
    });
}

// Makes an image view from inside the platform's initialiser (its first setFrame: send), so that
// another object's initialisers run while this view's are still under way.
class KZTNestingProbeView : public UIView {
    OBJC_CLASS(KZTNestingProbeView, UIView)
public:
    // Held strongly, so the inner view and its registrations are still alive when the test looks
    // at them after the outer initialiser returns.
    Ref<UIImageView> inner;
};
struct KZTNestingProbeView::Impl {
    static void setFrame(KZTNestingProbeView* self, CGRect r) {
        // The null check keeps this to one inner view however often setFrame: is sent; a second
        // one would upset the count of four registrations. The inner view is a plain UIImageView,
        // so its own setFrame: does not come back here.
        if (!self->inner) self->inner = objc::ref_cast<UIImageView>(UIImageView::alloc()->initWithFrame(r));
        objc::sendSuper(self, KZTNestingProbeView::class_(), UIView::sel::setFrame, r);
    }
};
OBJC_IMPLEMENTATION(KZTNestingProbeView) {
    objc::methods(cls, {
        objc::method<&Impl::setFrame>(UIView::sel::setFrame),
    });
}

// A KZTCommonSelector stand-in: answers `selector`.
class KZTTestSelector : public NSObject {
    OBJC_CLASS(KZTTestSelector, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSString>()> selector{"selector"};
    };
    Ref<NSString> text;
};
struct KZTTestSelector::Impl {
    // Reads the text at the time of the send, so a test can change `text` and search again with
    // the same object.
    static Ref<NSString> selector(KZTTestSelector* self) { return self->text; }
};

OBJC_IMPLEMENTATION(KZTTestSelector) {
    objc::methods(cls, {
        OBJC_METHOD(selector),
    });
}

namespace {

// Goes through initWithFrame:, so the hooks on that initialiser run for each view made here. The
// default frame has an area, which the drawing tests need to have something to draw into.
template <class T>
Ref<T> make(CGRect frame = CGRectMake(0, 0, 10, 10)) {
    return objc::ref_cast<T>(T::alloc()->initWithFrame(frame));
}

// An observer is looked up by the selector of its getter, so this one helper serves the dump,
// capture and resize observers alike.
bool has(const Ref<objc_object>& object, const objc::Sel<Ref<NSObject>()>& getter) { return KZTHasObserver(object,
         getter.sel()); }

// Compares class pointers exactly and does not climb to superclasses. A subclass such as
// KZTInheritedDrawingView is found only if it has an entry of its own.
bool listed(Class cls) {
    for (Class c : KZTCustomDrawingClasses())
        if (c == cls) return true;
    return false;
}

// Posts without a sender. Delivery is synchronous, so the observers have finished by the time this
// returns and a test can check the views on the next line.
void post(NSString* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name, nil); }

}  // namespace

TEST(UIViewKZTHooks, InitialisersRegisterBeforeThePlatformInitialiserRuns) {
    Ref<KZTHookProbeView> probe = make<KZTHookProbeView>();
    // Must hold before the next check means anything: if setFrame: had never been sent, the
    // registration flag would be false for a different reason.
    ASSERT_TRUE(probe->sawSetFrame);
    EXPECT_TRUE(probe->registeredDuringPlatformInit);
    // Platform classes, app subclasses and both initialisers register.
    EXPECT_TRUE(has(make<UIView>(), NSObject_KZT::sel::kzt_dumpObserver));
    EXPECT_TRUE(has(make<KZTPlainAppView>(), NSObject_KZT::sel::kzt_dumpObserver));
    // No coder is needed, since only the registration made by this initialiser is examined.
    Ref<UIView> coded = UIView::alloc()->initWithCoder(nullptr);
    EXPECT_TRUE(has(coded.get(), NSObject_KZT::sel::kzt_dumpObserver));
}

// Initialisers that reach one another for one object ([UIImageView initWithImage:] reaches
// initWithFrame:, which reaches UIView's; a cell's reaches UIView's) register each observer of the
// object once, with nothing missing; an object made inside another's initialisers registers its own.
TEST(UIViewKZTHooks, NestedInitialisersRegisterEachObserverOnce) {
    using G = const objc::Sel<Ref<NSObject>()>*;
    // The cases refer to getters by the address of their selector constants, so std::find below
    // compares pointers and not names.
    const G dump = &NSObject_KZT::sel::kzt_dumpObserver, pre = &UIView_KZT::sel::kzt_preCaptureObserver,
            post = &UIView_KZT::sel::kzt_postCaptureObserver, resize = &UIView_KZT::sel::kzt_windowDidResizeObserver,
            resizeBack = &UIView_KZT::sel::kzt_windowDidResizeToOriginalFrameObserver;
    Ref<UIImage> image = UIImage::new_();
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    struct Case {
        const char* what;
        // A function and not a finished view, because the view has to be made between the two
        // readings of the observer count.
        std::function<Ref<UIView>()> make;
        std::vector<G> observes;
        long added;  // registrations the initialiser adds in all (-1: not checked)
    } cases[] = {
        {"image view, initWithImage:", [&] { return Ref<UIView>(UIImageView::alloc()->initWithImage(image)); }, {dump, pre, post}, 3},
        {"image view, initWithImage:highlightedImage:",
         [&] {
             return Ref<UIView>(objc::init(UIImageView::alloc(), UIImageView::sel::initWithImage_highlightedImage,
                                           image.get(), image.get()));
         },
         {dump, pre, post}, 3},
        {"image view, initWithFrame:", [] { return make<UIImageView>(); }, {dump, pre, post}, 3},
        {"image view, initWithCoder:", [] { return Ref<UIView>(UIImageView::alloc()->initWithCoder(nullptr)); }, {dump, pre, post}, 3},
        {"drawing image view, initWithImage:",
         [&] { return Ref<UIView>(KZTDrawingImageView::alloc()->initWithImage(image)); },
         {dump, pre, post, resize, resizeBack}, 5},
        {"image view answering the pre-capture getter itself", [] { return make<KZTOwnGetterImageView>(); }, {dump, post}, 2},
        {"plain view", [] { return make<UIView>(); }, {dump}, 1},
        {"drawing view", [] { return make<KZTRedSquareView>(); }, {dump, resize, resizeBack}, 3},
        {"cell", [] { return Ref<UIView>(UITableViewCell::alloc()->initWithStyle(UITableViewCellStyleDefault, nil)); }, {dump}, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read afresh in each round, after the previous round's view has been released, so that
        // only what this initialiser adds is counted.
        size_t before = center->observerCount();
        Ref<UIView> view = c.make();
        ASSERT_TRUE(view);
        // Goes through all five getters, not just the expected ones, so an observer too many fails
        // as well as one missing. For a plain view, for example, dump must be present and the
        // other four absent.
        for (G g : {dump, pre, post, resize, resizeBack}) {
            bool expected = std::find(c.observes.begin(), c.observes.end(), g) != c.observes.end();
            EXPECT_EQ(has(view.get(), *g), expected) << g->name();
        }
        // Presence alone cannot show a double registration, so the total is compared too: an image
        // view whose nested initialisers each registered would add more than 3. The cell's -1
        // skips this step.
        if (c.added >= 0) {
            EXPECT_EQ(long(center->observerCount() - before), c.added);
        }
    }

    EXPECT_GT(KZTOwnGetterImageView::asked, 0);  // its set-ups sent its getter

    // Another object's initialisers inside this one's: each object has its own observers.
    size_t before = center->observerCount();
    // The outer view is a plain view and the inner one an image view, so their expected sets
    // differ and a mix-up between the two shows: the outer must have dump without the pre-capture
    // observer, the inner all three.
    Ref<KZTNestingProbeView> outer = make<KZTNestingProbeView>();
    ASSERT_TRUE(outer->inner);
    EXPECT_TRUE(has(outer.get(), *dump));
    EXPECT_FALSE(has(outer.get(), *pre));
    for (G g : {dump, pre, post}) {
        EXPECT_TRUE(has(outer->inner.get(), *g)) << g->name();
    }
    // One registration for the outer view (dump) and three for the inner one (dump, pre-capture,
    // post-capture).
    EXPECT_EQ(center->observerCount() - before, 4u);
    // And the object made after them registers as ever.
    EXPECT_TRUE(has(make<UIView>(), *dump));
}

TEST(UIViewKZTHooks, CustomDrawingClasses) {
    EXPECT_TRUE(listed(KZTRedSquareView::class_()));
    EXPECT_TRUE(listed(KZTInheritedDrawingView::class_()));  // inherits its drawing from an app class
    EXPECT_TRUE(listed(KZTBlankDrawingView::class_()));
    EXPECT_FALSE(listed(KZTPlainAppView::class_()));
    // UIView and UIWindow answer drawRect: as well, so answering the selector is not enough to be
    // listed.
    EXPECT_FALSE(listed(UIView::class_()));
    EXPECT_FALSE(listed(UIWindow::class_()));
}

TEST(UIViewKZTHooks, ResizeObserversGoToCustomDrawingViewsOnly) {
    struct Case {
        Ref<UIView> view;
        bool observes;
    } cases[] = {{make<KZTRedSquareView>(), true}, {make<KZTInheritedDrawingView>(), true},
                 {make<KZTPlainAppView>(), false}, {make<UIView>(), false},
                 {make<_KZTPrivateDrawingView>(), false}};
    for (auto& c : cases) {
        // Names the runtime class in a failure message, since the table itself carries no
        // description.
        SCOPED_TRACE(objc::class_getName(objc::object_getClass(c.view.get())));
        EXPECT_EQ(has(c.view.get(), UIView_KZT::sel::kzt_windowDidResizeObserver), c.observes);
        EXPECT_EQ(has(c.view.get(), UIView_KZT::sel::kzt_windowDidResizeToOriginalFrameObserver), c.observes);
        EXPECT_FALSE(has(c.view.get(), UIView_KZT::sel::kzt_preCaptureObserver));  // plain views set up no phases
    }
}

TEST(UIViewKZTHooks, InitialTintColorIgnoresDimming) {
    Ref<UIView> view = make<UIView>();
    view->setTintColor(UIColor::redColor());
    Ref<UIColor> kept = objc::send(view.get(), UIView_KZT::sel::kzt_initialTintColor);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isEqual(UIColor::redColor()));
    // Dimming changes the tint a view reports, and a capture may happen while an alert has dimmed
    // the screen. The value kept from setTintColor: must therefore stay red after this.
    view->setTintAdjustmentMode(UIViewTintAdjustmentModeDimmed);
    kept = objc::send(view.get(), UIView_KZT::sel::kzt_initialTintColor);
    EXPECT_TRUE(kept->isEqual(UIColor::redColor()));
}

TEST(UIViewKZTHooks, DrawRectImageKeepsWhatTheDrawingChanged) {
    Ref<UIView> red = make<KZTRedSquareView>();
    // There is no image before the first drawing; reading the getter does not make the view draw.
    EXPECT_FALSE(objc::send(red.get(), UIView_KZT::sel::kzt_drawRectImage));
    // Makes the layer draw at once, without waiting for a display pass of the run loop, so the
    // image can be read on the next line.
    red->layer()->displayIfNeeded();
    Ref<NSString> image = objc::send(red.get(), UIView_KZT::sel::kzt_drawRectImage);
    ASSERT_TRUE(image);
    Ref<NSData> png = NSData::dataWithBase64EncodedString(image->utf8());
    // A PNG begins with a signature of 8 bytes, so anything of that length or less holds no image.
    // The check also guards the read of bytes 1 to 3 below, which spell "PNG" after the first,
    // non-text byte.
    ASSERT_TRUE(png && png->length() > 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png->bytes()) + 1, 3), "PNG");

    Ref<UIView> blank = make<KZTBlankDrawingView>();
    blank->layer()->displayIfNeeded();
    // The drawing did run, but it left the bitmap as it was, so there is nothing to keep.
    EXPECT_FALSE(objc::send(blank.get(), UIView_KZT::sel::kzt_drawRectImage));

    // Drawing outside any bitmap context keeps the earlier image.
    objc::send(red.get(), UIView::sel::drawRect, red->bounds());
    EXPECT_TRUE(objc::send(red.get(), UIView_KZT::sel::kzt_drawRectImage)->isEqualToString(image));
}

TEST(UIViewKZTHooks, SkipsSerialisationWithoutSuperview) {
    Ref<UIView> parent = make<UIView>(), child = make<UIView>();
    parent->addSubview(child);
    // The parent is the root of this small tree and is skipped; the child has a superview and is
    // not. No window is involved, so the superview alone decides here.
    EXPECT_TRUE(kzt_shouldSkipSerialization(parent));
    EXPECT_FALSE(kzt_shouldSkipSerialization(child));
}

TEST(UIViewKZTHooks, UtilityAndFinalLayersViewsByClassName) {
    // Makes a bare UIView subclass under the given name when the runtime has none, so that the
    // class name is what differs from a plain view.
    auto named = [](const char* name) -> Ref<UIView> {
        Class cls = objc::objc_getClass(name);
        // Looks the name up first because a class can be registered once only, and "UIDimmingView"
        // is asked for twice in this test.
        if (!cls) {
            cls = objc::objc_allocateClassPair(UIView::class_(), name);
            objc::objc_registerClassPair(cls);
        }
        return objc::ref_cast<UIView>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, CGRectZero));
    };
    EXPECT_TRUE(objc::send(named("UIDimmingView"), UIView_KZT::sel::kzt_isUtilityView));
    EXPECT_TRUE(objc::send(named("UITableViewCellContentView"), UIView_KZT::sel::kzt_isUtilityView));
    EXPECT_TRUE(objc::send(make<_KZTPrivateDrawingView>(), UIView_KZT::sel::kzt_isUtilityView));
    EXPECT_FALSE(objc::send(make<UIView>(), UIView_KZT::sel::kzt_isUtilityView));
    EXPECT_TRUE(objc::send(named("UIDatePicker"), UIView_KZT::sel::kzt_hasFinalLayers));
    // The two answers are independent: the dimming view is a utility view without having final
    // layers.
    EXPECT_FALSE(objc::send(named("UIDimmingView"), UIView_KZT::sel::kzt_hasFinalLayers));
}

// Tagging: a window of 100 x 100 with an untagged view inside the rectangle, one outside, and one
// with the application's own identifier inside.
struct TaggingScene {
    // Frames are in window coordinates: `inside` covers 0 to 50 on both axes, `outside` 60 to 80,
    // and `named` 10 to 15, which lies within `inside`.
    Ref<UIWindow> window = objc::ref_cast<UIWindow>(UIWindow::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100)));
    Ref<UIView> inside = make<UIView>(CGRectMake(0, 0, 50, 50));
    Ref<UIView> outside = make<UIView>(CGRectMake(60, 60, 20, 20));
    Ref<UIView> named = make<UIView>(CGRectMake(10, 10, 5, 5));
    TaggingScene() {
        window->addSubview(inside);
        window->addSubview(outside);
        window->addSubview(named);
        // Set so that the tests can tell an identifier that is kept or given back from one that is
        // cleared; `inside` and `outside` start with none.
        named->setAccessibilityIdentifier("mine"_ns);
        window->setAccessibilityIdentifier("window"_ns);
    }
};

TEST(UIViewKZTHooks, TaggingByRectanglesAndRevert) {
    TaggingScene s;
    // The rectangles are strings of origin and size. `inside` is larger than either one, so
    // overlapping is enough and being contained is not required. `outside` starts at 60, past the
    // larger rectangle's edge at 30.
    objc::send(s.window.get(), UIView_KZT::sel::kzt_updateAccessibilityIdentifierIfNeededInRects,
               NSArray::of("{{0, 0}, {20, 20}}"_ns, "{{0, 0}, {30, 30}}"_ns));
    Ref<NSString> tagged = s.inside->accessibilityIdentifier();
    ASSERT_TRUE(tagged);
    EXPECT_TRUE(tagged->hasPrefix("Zrb_"));
    // Four characters of prefix and 36 after it make 40. The view overlaps both rectangles, and a
    // second tag added to the first would make the text longer.
    EXPECT_EQ(tagged->length(), 4u + 36u);  // one identifier, from the first rectangle
    EXPECT_FALSE(s.outside->accessibilityIdentifier());
    // It lies inside both rectangles, but this way of tagging leaves a view alone when it already
    // has an identifier.
    EXPECT_EQ(s.named->accessibilityIdentifier()->utf8(), "mine");

    post(KZTRevertAccessibilityIdentifierNotification);
    EXPECT_FALSE(s.inside->accessibilityIdentifier());
    // An identifier the application sets after the revert survives later reverts.
    s.inside->setAccessibilityIdentifier("later"_ns);
    post(KZTRevertAccessibilityIdentifierNotification);
    // The first revert has to forget the view as well as clear its tag. If it still remembered it,
    // the second one would wipe "later".
    EXPECT_EQ(s.inside->accessibilityIdentifier()->utf8(), "later");
}

TEST(UIViewKZTHooks, OffscreenTaggingTagsOwnIdentifiersAndRevertGivesThemBack) {
    TaggingScene s;
    // Without a saved window frame every view lies outside it.
    objc::send(s.window.get(), UIView_KZT::sel::kzt_updateAccessibilityIdentifierToOffscreenViews);
    // Unlike tagging by rectangles, this replaces an identifier the application set, so the old
    // one has to be remembered for the revert.
    EXPECT_TRUE(s.named->accessibilityIdentifier()->hasPrefix("Zrb_"));
    EXPECT_TRUE(s.outside->accessibilityIdentifier()->hasPrefix("Zrb_"));
    Ref<NSString> first = s.named->accessibilityIdentifier();
    objc::send(s.window.get(), UIView_KZT::sel::kzt_updateAccessibilityIdentifierToOffscreenViews);
    // The repeated run must also not take the tag for the application's own identifier, or the
    // revert below would give back the tag instead of "mine".
    EXPECT_TRUE(s.named->accessibilityIdentifier()->isEqualToString(first));  // already tagged
    post(KZTRevertAccessibilityIdentifierNotification);
    EXPECT_EQ(s.named->accessibilityIdentifier()->utf8(), "mine");
    EXPECT_EQ(s.window->accessibilityIdentifier()->utf8(), "window");
    EXPECT_FALSE(s.outside->accessibilityIdentifier());
}

TEST(UIViewKZTHooks, FindViewWithSelector) {
    TaggingScene s;
    Ref<UIView> deep = make<UIView>();
    // Puts the target two levels below the window, so a search of the window's direct subviews
    // would miss it.
    s.outside->addSubview(deep);
    deep->setAccessibilityIdentifier("deep"_ns);
    auto selector = objc::ref_cast<KZTTestSelector>(KZTTestSelector::alloc()->init());
    selector->text = "deep"_ns;
    EXPECT_EQ(objc::send(s.window.get(), UIView_KZT::sel::kzt_findViewWithSelector, selector.get()), deep.get());
    selector->text = "none"_ns;
    EXPECT_EQ(objc::send(s.window.get(), UIView_KZT::sel::kzt_findViewWithSelector, selector.get()), nullptr);
}

TEST(UIViewKZTHooks, ConstraintsBetweenViewsAndRestore) {
    Ref<UIView> parent = make<UIView>(CGRectMake(0, 0, 200, 200)), child = make<UIView>(), other = make<UIView>();
    parent->addSubview(child);
    parent->addSubview(other);
    using C = NSLayoutConstraint;
    Ref<C> width = C::constraintWithItem(child, NSLayoutAttributeWidth, 0, nil, 0, 1, 40);
    // Shares the child and the width attribute with the constraint above but has a second view, so
    // a lookup without a second view must leave it out.
    Ref<C> relative = C::constraintWithItem(child, NSLayoutAttributeWidth, 0, other, NSLayoutAttributeWidth, 1, 0);
    Ref<C> trailing = C::constraintWithItem(parent, NSLayoutAttributeTrailing, 0, child, NSLayoutAttributeTrailing, 1, 0);
    // The same attribute and first view as `trailing`, with the sibling as second view: it shows
    // whether the lookup really compares the second view.
    Ref<C> otherTrailing =
        C::constraintWithItem(parent, NSLayoutAttributeTrailing, 0, other, NSLayoutAttributeTrailing, 1, 0);
    child->addConstraint(width);
    Ref list2 = NSArray::of(relative, trailing, otherTrailing);
    // These relate the parent and its subviews, so they belong to the parent, and the views have
    // to be in the hierarchy before they are added.
    parent->addConstraints(list2);

    auto between = [](UIView* a, UIView* b, long attribute) {
        return objc::send(UIView::class_(), UIView_KZT::sel::kzt_constraintsBetweenFirstView_andSecondView_withAttribute, a, b, attribute);
    };
    // A null second view asks for constraints that have none. Both `width` and `relative` concern
    // the child's width, and only the fixed width of 40 qualifies.
    Ref<NSSet> widths = between(child, nullptr, NSLayoutAttributeWidth);
    EXPECT_EQ(widths->count(), 1u);
    EXPECT_TRUE(widths->containsObject(width));
    Ref<NSSet> trailings = between(parent, child, NSLayoutAttributeTrailing);
    EXPECT_EQ(trailings->count(), 1u);
    EXPECT_TRUE(trailings->containsObject(trailing));

    // Restore: the service constraint goes, the lowered priority comes back, both tables clear.
    Ref<C> service = C::constraintWithItem(child, NSLayoutAttributeHeight, 0, nil, 0, 1, 30);
    child->addConstraint(service);
    // Sets up by hand the state a capture leaves: the trailing constraint lowered to 1, its former
    // priority of 750 in the parent's table, and the added height constraint in the child's table.
    // Both tables are keyed by kzt_id.
    objc::send(trailing.get(), C::sel::setPriority, 1.0f);
    objc::send(child.get(), UIView_KZT::sel::setKzt_serviceConstraints, NSDictionary::dictionaryWithPairs({{kzt_id(service), service}}));
    objc::send(parent.get(), UIView_KZT::sel::setKzt_deprioritizedConstraints,
               NSDictionary::dictionaryWithPairs({{kzt_id(trailing), NSInt(750)}}));
    // Sent to the parent alone, so it has to reach the child's table as well as the parent's own.
    objc::send(parent.get(), UIView_KZT::sel::kzt_restoreSubviewsConstraintsIfNeeded);
    EXPECT_FALSE(child->constraints()->containsObject(service));
    // The application's own constraint on the same view is not in the table and must survive.
    EXPECT_TRUE(child->constraints()->containsObject(width));
    EXPECT_EQ(objc::send(trailing.get(), C::sel::priority), 750.0f);
    EXPECT_FALSE(objc::send(parent.get(), UIView_KZT::sel::kzt_deprioritizedConstraints));
    EXPECT_FALSE(objc::send(child.get(), UIView_KZT::sel::kzt_serviceConstraints));
}

// A priority between the named levels comes back whole: a capture leaves the app's layout as it was.
TEST(UIViewKZTHooks, RestoreGivesBackAFractionalPriority) {
    Ref<UIView> parent = make<UIView>(CGRectMake(0, 0, 200, 200)), child = make<UIView>();
    parent->addSubview(child);
    using C = NSLayoutConstraint;
    Ref<C> trailing = C::constraintWithItem(parent, NSLayoutAttributeTrailing, 0, child, NSLayoutAttributeTrailing, 1, 0);
    parent->addConstraint(trailing);
    objc::send(trailing.get(), C::sel::setPriority, 1.0f);
    // 750.5 has an exact float representation, so the comparison below can be exact. Reading the
    // saved number back as an integer would give 750 and fail.
    objc::send(parent.get(), UIView_KZT::sel::setKzt_deprioritizedConstraints,
               NSDictionary::dictionaryWithPairs({{kzt_id(trailing), NSNumber::numberWithFloat(750.5f)}}));
    objc::send(parent.get(), UIView_KZT::sel::kzt_restoreSubviewsConstraintsIfNeeded);
    EXPECT_EQ(objc::send(trailing.get(), C::sel::priority), 750.5f);
}

TEST(UIViewKZTHooks, RecursiveDescriptionIsAnnotated) {
    Ref<UIViewController> parent = UIViewController::alloc()->init();
    Ref<UIViewController> child = UIViewController::alloc()->init();
    parent->view()->setFrame(CGRectMake(0, 0, 100, 100));
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    // In the parent's coordinates the child runs from x = 50 to 150 while the parent ends at 100,
    // so 50 points lie beyond its edge.
    child->view()->setFrame(CGRectMake(50, 0, 100, 50));  // sticks out on the right
    Ref<UIView> hidden = make<UIView>();
    hidden->setHidden(YES);
    parent->view()->addSubview(hidden);

    Ref<NSString> text = objc::send(parent->view(), UIView_KZT::sel::kzt_recursiveDescription);
    ASSERT_TRUE(text);
    std::string s = text->utf8();
    // The controller's mark comes before the text of the view it owns. The overflow mark comes
    // before the controller's, and a hidden view gets XX with its description in brackets. The
    // controllers' addresses tie each mark to the right object.
    EXPECT_NE(s.find("[UIViewController:" + objc::pointerText(parent.get()) + "] <UIView"), std::string::npos) << s;
    EXPECT_NE(s.find("* OVERLAP! [UIViewController:" + objc::pointerText(child.get())), std::string::npos) << s;
    EXPECT_NE(s.find("XX (<UIView: " + objc::pointerText(hidden.get())), std::string::npos) << s;
    // The plain description is back afterwards.
    EXPECT_EQ(parent->view()->description()->utf8().find("[UIViewController"), std::string::npos);
}
