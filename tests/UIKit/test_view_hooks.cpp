// Replacing platform methods catches the toolkit's own calls and an app subclass's calls to super;
// replaced initialisers run before the platform's; drawRect: reaches the display pass and the
// rendered hierarchy.
#include <gtest/gtest.h>

#include "support/ScopedReplacement.h"

#include "CoreGraphics/CGImage.h"
#include "QuartzCore/QuartzCore.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

using S = UIView::sel;

using test_support::Replacement;

}  // namespace

// An app subclass that overrides layoutSubviews and setFrame: and calls super.
class KZTAppView : public UIView {
    OBJC_CLASS(KZTAppView, UIView)
public:
    int ownLayouts = 0;
};
// Super is looked up from the class named here, not from the object's own class. For a further
// subclass the object's own class would lead back to this same method.
OBJC_IMPLEMENTATION(KZTAppView) {
    objc::addMethod(cls, sel::layoutSubviews, [](KZTAppView* self) {
        ++self->ownLayouts;
        objc::sendSuper(self, KZTAppView::class_(), sel::layoutSubviews);
    });
    // Passes the frame on unchanged. Its point is the route: a replaced UIView setFrame: sees this
    // class's frames through the call to super.
    objc::addMethod(cls, sel::setFrame, [](KZTAppView* self, CGRect f) {
        objc::sendSuper(self, KZTAppView::class_(), sel::setFrame, f);
    });
}

// An app subclass that draws a red square in its top-left quarter.
class KZTDrawingView : public UIView {
    OBJC_CLASS(KZTDrawingView, UIView)
public:
    int draws = 0;
    CGRect lastRect{};
    bool hadContext = false;
};
// Keeps what a test can't see from outside the display pass: how often it drew, the rectangle it
// was given and whether a drawing context was current. For a rectangle of 20 by 20 it fills the 10
// by 10 at the top left.
OBJC_IMPLEMENTATION(KZTDrawingView) {
    objc::addMethod(cls, sel::drawRect, [](KZTDrawingView* self, CGRect r) {
        ++self->draws;
        self->lastRect = r;
        self->hadContext = UIGraphicsGetCurrentContext() != nullptr;
        UIColor::redColor()->setFill();
        UIRectFill(CGRectMake(0, 0, r.size.width / 2, r.size.height / 2));
    });
}

// Records the order of the constraint and layout passes.
class KZTPassProbe : public UIView {
    OBJC_CLASS(KZTPassProbe, UIView)
public:
    std::vector<std::string> log;
};
// The constraint and layout methods log before they call super, so the log has the order in which
// the passes reach the view. The safe-area message is logged without a call to super.
OBJC_IMPLEMENTATION(KZTPassProbe) {
    objc::addMethod(cls, sel::updateConstraints, [](KZTPassProbe* self) {
        self->log.push_back("updateConstraints");
        objc::sendSuper(self, KZTPassProbe::class_(), sel::updateConstraints);
    });
    objc::addMethod(cls, sel::layoutSubviews, [](KZTPassProbe* self) {
        self->log.push_back("layoutSubviews");
        objc::sendSuper(self, KZTPassProbe::class_(), sel::layoutSubviews);
    });
    objc::addMethod(cls, sel::safeAreaInsetsDidChange, [](KZTPassProbe* self) { self->log.push_back("safeAreaInsetsDidChange"); });
}

TEST(UIViewHooks, LayoutSubviewsHookSeesThePlatformPassAndSubclassSuperCalls) {
    auto t = UIKitTesting::makeWindow();
    std::vector<id> seen;
    {
        // The replacement calls prev() on the hook object, which doesn't exist while its own
        // lambda is being made. The lambda therefore holds this pointer by reference, and it is
        // filled in right after construction; no layoutSubviews may be sent in between, or a null
        // pointer would be followed. The same pattern serves the other hooks in these tests.
        Replacement<void()>* hookPtr = nullptr;
        Replacement<void()> hook(UIView::class_(), S::layoutSubviews, [&seen, &hookPtr](UIView* self) {
            seen.push_back(self);
            hookPtr->prev()(self, S::layoutSubviews);
        });
        hookPtr = &hook;
        // Inside the safe area, so that no safe-area change asks for a second pass.
        Ref<UIView> plain = UIView::alloc()->initWithFrame(CGRectMake(0, 100, 10, 10));
        Ref<KZTAppView> app = ref_cast<KZTAppView>(KZTAppView::alloc()->initWithFrame(CGRectMake(0, 100, 10, 10)));
        t.window->addSubview(plain);
        t.window->addSubview(app);
        t.window->layoutIfNeeded();
        auto count = [&](id v) { return std::count(seen.begin(), seen.end(), v); };
        // The view has no layoutSubviews of its own, so this call comes straight from the layout
        // pass, while the one counted next comes from a subclass's method. Both must arrive at the
        // same replacement.
        EXPECT_EQ(count(plain.get()), 1) << "the layout pass sends layoutSubviews through the runtime";
        EXPECT_EQ(count(app.get()), 1) << "the subclass's call to super reaches the replaced method";
        EXPECT_EQ(app->ownLayouts, 1);
        EXPECT_GE(count(t.window.get()), 1);
        // Starts a new record: the next pass has nothing to do, and the one after it has a single
        // marked view.
        seen.clear();
        t.window->layoutIfNeeded();
        EXPECT_TRUE(seen.empty()) << "nothing needs layout";
        plain->setNeedsLayout();
        t.window->layoutIfNeeded();
        // Marking one view lays out that view alone, not its superview or its sibling, so the
        // whole record is one entry.
        EXPECT_EQ(seen, std::vector<id>{plain.get()});
    }
    UIKitTesting::reset();
}

// Two sources of frames are checked in turn: a superview's resize passed on by the autoresizing
// mask, and the constraint engine during a layout pass. Both must go through setFrame: to be seen
// by the hook.
TEST(UIViewHooks, SetFrameHookSeesAutoresizingAndEngineFrames) {
    auto t = UIKitTesting::makeWindow();
    std::vector<std::pair<id, CGRect>> calls;
    Replacement<void(CGRect)>* hookPtr = nullptr;
    Replacement<void(CGRect)> hook(UIView::class_(), S::setFrame, [&calls, &hookPtr](UIView* self, CGRect f) {
        calls.emplace_back(self, f);
        hookPtr->prev()(self, S::setFrame, f);
    });
    hookPtr = &hook;
    Ref<UIView> parent = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100));
    Ref<KZTAppView> child = ref_cast<KZTAppView>(KZTAppView::alloc()->initWithFrame(CGRectMake(0, 0, 100, 10)));
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    // Drops the calls made while the views were set up, so that the count of two below covers the
    // parent's resize alone.
    calls.clear();
    parent->setFrame(CGRectMake(0, 0, 200, 100));
    // The first call is the parent's own. The second is the child's: the parent grows by 200 - 100
    // = 100, the flexible width takes it all, and the height stays 10.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, static_cast<id>(child.get())) << "autoresizing sets the subclass's frame through super";
    EXPECT_EQ(calls[1].second, CGRectMake(0, 0, 200, 10));
    EXPECT_EQ(child->frame(), CGRectMake(0, 0, 200, 10));

    Ref<UIView> pinned = UIView::alloc()->init();
    // Otherwise the view's zero frame would itself become constraints and conflict with the four
    // below.
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added before the constraints that tie it to the window, since on the platform a constraint
    // between two views needs a common ancestor when it becomes active.
    t.window->addSubview(pinned);
    pinned->widthAnchor()->constraintEqualToConstant(30)->setActive(true);
    pinned->heightAnchor()->constraintEqualToConstant(40)->setActive(true);
    pinned->leftAnchor()->constraintEqualToAnchor(t.window->leftAnchor(), 5)->setActive(true);
    pinned->topAnchor()->constraintEqualToAnchor(t.window->topAnchor(), 6)->setActive(true);
    calls.clear();
    t.window->layoutIfNeeded();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, static_cast<id>(pinned.get()));
    // The four constraints give left 5, top 6, width 30 and height 40. The last call is the one
    // compared, so earlier frames set in the same pass don't matter.
    EXPECT_EQ(calls.back().second, CGRectMake(5, 6, 30, 40));
    UIKitTesting::reset();
}

TEST(UIViewHooks, ReplacedInitWithFrameRunsBeforeThePlatformInitialiser) {
    // Notes what the object looked like before the platform's initialiser ran, as it can't be told
    // afterwards.
    struct Seen {
        Class cls;
        bool hadLayer;
    };
    std::vector<Seen> seen;
    Replacement<Ref<UIView>(CGRect)>* hookPtr = nullptr;
    // Records first and calls the platform's initialiser second; the other way round the layer
    // would already be there. Its result is returned, since that is the object the caller of
    // initWithFrame: receives.
    Replacement<Ref<UIView>(CGRect)> hook(UIView::class_(), S::initWithFrame, [&seen, &hookPtr](UIView* self, CGRect f) {
        seen.push_back({objc::object_getClass(self), self->layer() != nullptr});
        return hookPtr->prev()(self, S::initWithFrame, f);
    });
    hookPtr = &hook;
    Ref<UIView> a = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 5, 5));
    Ref<UIView> b = KZTDrawingView::alloc()->init();  // init goes through initWithFrame:
    Ref<UIView> w = UIWindow::alloc()->initWithFrame(CGRectZero);
    // Three creations give three entries: a direct call, an init that comes round to
    // initWithFrame:, and a window whose initialiser reaches UIView's. A second entry for one
    // object would fail here.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].cls, UIView::class_());
    EXPECT_EQ(seen[1].cls, KZTDrawingView::class_());
    EXPECT_EQ(seen[2].cls, UIWindow::class_());
    // The layer is made by the platform's initialiser, so none of the three has one yet when the
    // replacement starts.
    for (auto& s : seen) EXPECT_FALSE(s.hadLayer) << objc::class_getName(s.cls);
    EXPECT_NE(a->layer(), nullptr);
    EXPECT_NE(b->layer(), nullptr);
    EXPECT_EQ(a->frame(), CGRectMake(0, 0, 5, 5));
}

// A view backed by a shape layer through +layerClass.
class KZTShapeBackedView : public UIView {
    OBJC_CLASS(KZTShapeBackedView, UIView)
};
OBJC_IMPLEMENTATION(KZTShapeBackedView) {
    // A class method, since the question is asked of the class while the view is being made and
    // has no layer.
    objc::addClassMethod(cls, sel::layerClass, [](id) { return CAShapeLayer::class_(); });
}

TEST(UIViewHooks, LayerClassIsAskedAtInit) {
    Ref<UIView> v = UIView::alloc()->init();
    EXPECT_EQ(objc::object_getClass(v->layer()), CALayer::class_());
    Ref<UIView> s = KZTShapeBackedView::alloc()->init();
    EXPECT_EQ(objc::object_getClass(s->layer()), CAShapeLayer::class_());
}

TEST(UIViewHooks, DrawRectRunsInTheDisplayPassAndShowsInTheRenderedHierarchy) {
    auto t = UIKitTesting::makeWindow();
    Ref<UIView> holder = UIView::alloc()->initWithFrame(CGRectMake(0, 0, 40, 40));
    holder->setBackgroundColor(UIColor::blueColor());
    // The drawn quarter covers 10 to 20 in the holder's points, while the view itself reaches to
    // 30. The pixels checked at the end depend on these numbers.
    Ref<KZTDrawingView> d = ref_cast<KZTDrawingView>(KZTDrawingView::alloc()->initWithFrame(CGRectMake(10, 10, 20, 20)));
    holder->addSubview(d);
    t.window->addSubview(holder);

    std::vector<id> contentsSet;
    Replacement<void(id)>* hookPtr = nullptr;
    // Replaces the layer's setter, not a view method, so it records the layers. It is in place
    // before the first display, which would otherwise go unseen.
    Replacement<void(id)> hook(CALayer::class_(), CALayer::sel::setContents, [&contentsSet, &hookPtr](CALayer* self, id c) {
        contentsSet.push_back(self);
        hookPtr->prev()(self, CALayer::sel::setContents, c);
    });
    hookPtr = &hook;

    UIWindow::layoutAndDisplayAllWindows();
    EXPECT_EQ(d->draws, 1);
    EXPECT_TRUE(d->hadContext);
    EXPECT_EQ(d->lastRect, CGRectMake(0, 0, 20, 20));
    // Counts this one layer, because other layers may be given contents in the same pass.
    EXPECT_EQ(std::count(contentsSet.begin(), contentsSet.end(), static_cast<id>(d->layer())), 1)
        << "the drawing becomes the layer's contents through setContents:";
    UIWindow::layoutAndDisplayAllWindows();
    EXPECT_EQ(d->draws, 1) << "no redraw without setNeedsDisplay";
    // Leaves a redraw pending. No display pass follows; the rendering below must carry it out,
    // which the count of two confirms.
    d->setNeedsDisplay();

    // At a scale of 1 one point is one pixel, so the coordinates below can be read straight from
    // the frames.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 40), NO, 1);
    EXPECT_TRUE(holder->drawViewHierarchyInRect(holder->bounds(), true));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(d->draws, 2);
    ASSERT_TRUE(image);
    Ref<CGImage> cg = image->CGImage();
    auto pixel = [&](int x, int y) {
        CGPixelRGBA p = CGImageGetPixelRGBA(cg, size_t(x), size_t(y));
        return std::array<int, 4>{p.r, p.g, p.b, p.a};
    };
    // (12, 12) is inside the red quarter. (25, 25) is inside the drawing view but outside what it
    // filled, and (2, 2) is outside the view, so both show the holder's blue.
    EXPECT_EQ(pixel(12, 12), (std::array<int, 4>{255, 0, 0, 255})) << "the subclass's red square";
    EXPECT_EQ(pixel(25, 25), (std::array<int, 4>{0, 0, 255, 255})) << "the holder's blue background shows through";
    EXPECT_EQ(pixel(2, 2), (std::array<int, 4>{0, 0, 255, 255}));
    UIKitTesting::reset();
}

TEST(UIViewHooks, ConstraintPassRunsBeforeLayoutAndSafeAreaChangesAreAnnounced) {
    auto t = UIKitTesting::makeWindow();
    // Placed at the window's top edge on purpose, so that it lies under the safe area there and
    // has a change to hear of.
    Ref<KZTPassProbe> p = ref_cast<KZTPassProbe>(KZTPassProbe::alloc()->initWithFrame(CGRectMake(0, 0, 100, 100)));
    t.window->addSubview(p);
    t.window->layoutIfNeeded();
    // The view added to the window hears of its safe area before its first layoutSubviews.
    ASSERT_GE(p->log.size(), 3u);
    EXPECT_EQ(p->log[0], "updateConstraints");
    EXPECT_EQ(p->log[1], "safeAreaInsetsDidChange");
    EXPECT_EQ(p->log[2], "layoutSubviews");
    // The top of the view is at 0 and so gets the full 47. Its other edges are given no inset.
    EXPECT_EQ(p->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 0, 0));
    p->log.clear();
    p->setNeedsUpdateConstraints();
    t.window->layoutIfNeeded();
    // Looks at the first message alone, so it doesn't matter whether a layout follows the
    // constraint pass.
    EXPECT_EQ(p->log.front(), "updateConstraints");
    UIKitTesting::reset();
}

// A view that, told of its new safe area, reads its child's, moves the child under the top edge and
// reads it again.
class KZTMovingProbe : public UIView {
    OBJC_CLASS(KZTMovingProbe, UIView)
public:
    Ref<UIView> child;
    std::vector<UIEdgeInsets> childReads;
};
OBJC_IMPLEMENTATION(KZTMovingProbe) {
    objc::addMethod(cls, sel::safeAreaInsetsDidChange, [](KZTMovingProbe* self) {
        // Without a child there is nothing to read. The second check makes the move happen once,
        // so a later message leaves the two recorded values as they were.
        if (!self->child || !self->childReads.empty()) return;
        self->childReads.push_back(self->child->safeAreaInsets());
        self->child->setFrame(CGRectMake(0, 0, 50, 50));
        self->childReads.push_back(self->child->safeAreaInsets());
    });
}

// A layout pass computes each view's safe area once from its superview's; code the pass calls in
// between sees the values of the moment, not those computed before it moved a view.
TEST(UIViewHooks, SafeAreasReadDuringThePassFollowViewsMovedByTheApp) {
    auto t = UIKitTesting::makeWindow();
    // The parent starts at the window's top and its child 100 points further down, past the 47 of
    // the safe area, so the first read is zero. Moved to 0, the child must read 47 at once, inside
    // the same message.
    Ref<KZTMovingProbe> p = ref_cast<KZTMovingProbe>(KZTMovingProbe::alloc()->initWithFrame(CGRectMake(0, 0, 100, 300)));
    p->child = UIView::alloc()->initWithFrame(CGRectMake(0, 100, 50, 50));
    p->addSubview(p->child);
    t.window->addSubview(p);
    // Both reads happen inside this call, from the parent's answer to its safe-area message.
    t.window->layoutIfNeeded();
    ASSERT_EQ(p->childReads.size(), 2u);
    EXPECT_EQ(p->childReads[0], UIEdgeInsetsMake(0, 0, 0, 0)) << "below the top edge";
    EXPECT_EQ(p->childReads[1], UIEdgeInsetsMake(47, 0, 0, 0)) << "moved under it";
    EXPECT_EQ(p->child->safeAreaInsets(), UIEdgeInsetsMake(47, 0, 0, 0));
    UIKitTesting::reset();
}

// A view that lays its subtree out again from inside layoutSubviews, as cells often do.
class KZTNestedLayoutView : public UIView {
    OBJC_CLASS(KZTNestedLayoutView, UIView)
public:
    int passes = 0;
};
// The nested call comes after super, while this view's own layout is still under way. If it sent
// layoutSubviews again the method would call itself without end.
OBJC_IMPLEMENTATION(KZTNestedLayoutView) {
    objc::addMethod(cls, sel::layoutSubviews, [](KZTNestedLayoutView* self) {
        ++self->passes;
        objc::sendSuper(self, KZTNestedLayoutView::class_(), sel::layoutSubviews);
        objc::send(self, sel::layoutIfNeeded);
    });
}

TEST(UIViewHooks, LayoutIfNeededInsideLayoutSubviewsNeitherLoopsNorRestartsThePass) {
    auto t = UIKitTesting::makeWindow();
    // At y 100 the view is clear of the top safe area, so no change of insets can ask for a second
    // pass and disturb the count.
    Ref<KZTNestedLayoutView> v =
        ref_cast<KZTNestedLayoutView>(KZTNestedLayoutView::alloc()->initWithFrame(CGRectMake(0, 100, 100, 100)));
    t.window->addSubview(v);
    Ref<UIView> child = UIView::alloc()->init();
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    v->addSubview(child);
    child->widthAnchor()->constraintEqualToAnchor(v->widthAnchor(), 0.5, 0)->setActive(true);
    child->heightAnchor()->constraintEqualToConstant(10)->setActive(true);
    child->leftAnchor()->constraintEqualToAnchor(v->leftAnchor())->setActive(true);
    child->topAnchor()->constraintEqualToAnchor(v->topAnchor())->setActive(true);
    t.window->layoutIfNeeded();
    // The nested layoutIfNeeded must come back without another layoutSubviews for this view: one
    // pass in all.
    EXPECT_EQ(v->passes, 1);
    // The width is 0.5 * 100 + 0 = 50 and the origin is relative to v. It shows that the child's
    // constraints were still solved despite the nested call.
    EXPECT_EQ(child->frame(), CGRectMake(0, 0, 50, 10));
    UIKitTesting::reset();
}
