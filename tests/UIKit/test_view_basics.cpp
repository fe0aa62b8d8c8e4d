// Views: creation through the runtime, hierarchy, geometry and conversions, hit-testing, tint and
// the private keys.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {
Ref<UIView> makeView(CGRect r) { return UIView::alloc()->initWithFrame(r); }
}  // namespace

// A bare init must end up in the same state as initWithFrame: with a zero frame: a layer exists at
// once and has the view as its delegate. The second view checks what is derived from a frame that
// isn't zero.
TEST(UIViewBasics, InitGoesThroughInitWithFrameAndMakesTheLayer) {
    Ref<UIView> v = UIView::alloc()->init();
    ASSERT_TRUE(v);
    ASSERT_NE(v->layer(), nullptr);
    EXPECT_EQ(v->frame(), CGRectZero);
    EXPECT_EQ(v->layer()->delegate(), static_cast<NSObject*>(v.get()));
    Ref<UIView> w = makeView(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(w->frame(), CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(w->bounds(), CGRectMake(0, 0, 100, 50));
    // The centre is a point of the superview's space: 10 + 100/2 = 60 and 20 + 50/2 = 45. The
    // bounds above keep the size but start at zero.
    EXPECT_EQ(w->center(), CGPointMake(60, 45));
    EXPECT_TRUE(w->translatesAutoresizingMaskIntoConstraints());
}

// Subviews are listed from back to front. The test makes one move after another on the same three
// views, so each expected order starts from the one before it, and a step put in between changes
// those that follow.
TEST(UIViewBasics, HierarchyOrderAndMoves) {
    Ref<UIView> root = makeView(CGRectMake(0, 0, 100, 100));
    Ref<UIView> a = makeView(CGRectZero), b = makeView(CGRectZero), c = makeView(CGRectZero);
    root->addSubview(a);
    root->addSubview(b);
    // Goes in just behind a, at index 0, and pushes the other two up: a, b becomes c, a, b.
    root->insertSubviewBelowSubview(c, a);
    // Reads the subviews afresh at each call, so one lambda serves after every move. The plain
    // pointers stay good because a, b and c are held by the test.
    auto order = [&] {
        std::vector<UIView*> out;
        for (auto* v : root->subviews()->of<UIView>()) out.push_back(v);
        return out;
    };
    EXPECT_EQ(order(), (std::vector<UIView*>{c.get(), a.get(), b.get()}));
    root->bringSubviewToFront(c);
    EXPECT_EQ(order(), (std::vector<UIView*>{a.get(), b.get(), c.get()}));
    root->sendSubviewToBack(b);
    EXPECT_EQ(order(), (std::vector<UIView*>{b.get(), a.get(), c.get()}));
    // Swaps the two ends and leaves the middle alone: b, a, c becomes c, a, b.
    root->exchangeSubviewAtIndex(0, 2);
    EXPECT_EQ(order(), (std::vector<UIView*>{c.get(), a.get(), b.get()}));
    // The layer order follows the subviews.
    Ref<NSArray> layers = root->layer()->sublayers();
    // Stops the test here on a wrong count, before the lookups by index below.
    ASSERT_EQ(layers->count(), 3u);
    EXPECT_EQ(layers->objectAtIndex(0), static_cast<id>(c->layer()));
    EXPECT_EQ(layers->objectAtIndex(2), static_cast<id>(b->layer()));

    Ref<UIView> other = makeView(CGRectZero);
    // A view has one superview, so adding it elsewhere takes it out of root without a call to
    // removeFromSuperview: root goes from three subviews to two.
    other->addSubview(a);  // moves
    EXPECT_EQ(a->superview(), other.get());
    EXPECT_EQ(root->subviews()->count(), 2u);
    a->setTag(7);
    EXPECT_EQ(other->viewWithTag(7), a.get());
    EXPECT_TRUE(a->isDescendantOfView(other));
    EXPECT_FALSE(a->isDescendantOfView(root));
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    // A view can't be its own superview. By now it has none, so the exception comes from the
    // attempt itself and not from an earlier place in a hierarchy.
    EXPECT_THROW(a->addSubview(a), objc::Exception);
}

// Records the hierarchy messages the toolkit sends to a view.
class KZTMoveProbe : public UIView {
    OBJC_CLASS(KZTMoveProbe, UIView)
public:
    std::vector<std::string> log;
};
// These methods stand in for the inherited ones and don't call super. The two "will" messages
// carry their destination, so a null one is logged with ":nil"; the "did" messages carry nothing
// and log the same name for arriving and leaving.
OBJC_IMPLEMENTATION(KZTMoveProbe) {
    objc::addMethod(cls, sel::willMoveToSuperview, [](KZTMoveProbe* self, UIView* s) {
        self->log.push_back(s ? "willMoveToSuperview" : "willMoveToSuperview:nil");
    });
    objc::addMethod(cls, sel::didMoveToSuperview, [](KZTMoveProbe* self) { self->log.push_back("didMoveToSuperview"); });
    objc::addMethod(cls, sel::willMoveToWindow, [](KZTMoveProbe* self, UIView* w) {
        self->log.push_back(w ? "willMoveToWindow" : "willMoveToWindow:nil");
    });
    objc::addMethod(cls, sel::didMoveToWindow, [](KZTMoveProbe* self) { self->log.push_back("didMoveToWindow"); });
}

TEST(UIViewBasics, MoveMessagesInPlatformOrder) {
    auto t = UIKitTesting::makeWindow();
    Ref<KZTMoveProbe> p = ref_cast<KZTMoveProbe>(KZTMoveProbe::alloc()->initWithFrame(CGRectZero));
    t.window->addSubview(p);
    // The superview pair encloses the window pair: the view is told of the new superview first,
    // hears both window messages, and hears last that the superview has changed.
    EXPECT_EQ(p->log, (std::vector<std::string>{"willMoveToSuperview", "willMoveToWindow", "didMoveToWindow",
                                                "didMoveToSuperview"}));
    EXPECT_EQ(p->window(), t.window.get());
    // Without this the second expectation would also have to list the four messages of the
    // arrival.
    p->log.clear();
    p->removeFromSuperview();
    EXPECT_EQ(p->log, (std::vector<std::string>{"willMoveToSuperview:nil", "willMoveToWindow:nil", "didMoveToWindow",
                                                "didMoveToSuperview"}));
    EXPECT_EQ(p->window(), nullptr);
    UIKitTesting::reset();
}

// Counts the window messages each view hears; the first to hear didMoveToWindow in a window takes
// its siblings out of their superview (which held the only references to them).
class KZTSiblingRemover : public UIView {
    OBJC_CLASS(KZTSiblingRemover, UIView)
public:
    // Points to a map owned by the test, so the counts outlive the views. It must be set before
    // the view reaches a window, since the method below follows it without a check.
    std::map<const UIView*, int>* heard = nullptr;
    bool removesSiblings = false;
};
// Counts first, so that a message about leaving a window (when window() is null) is counted too.
// Only then does it decide whether to remove the siblings, and it clears its flag before doing so,
// which makes the removal happen once.
OBJC_IMPLEMENTATION(KZTSiblingRemover) {
    objc::addMethod(cls, sel::didMoveToWindow, [](KZTSiblingRemover* self) {
        ++(*self->heard)[self];
        if (!self->removesSiblings || !self->window()) return;
        self->removesSiblings = false;
        Ref<NSArray> siblings = self->superview()->subviews();
        for (UIView* v : siblings->of<UIView>())
            if (v != self) v->removeFromSuperview();
    });
}

// The window messages go down the subviews as they were when the message reached their superview:
// a subview taken out (and let go) by an earlier sibling's answer still hears it, after the message
// of its own removal, for few subviews as for many.
TEST(UIViewBasics, SubviewsTakenOutDuringAWindowMoveStillHearOfIt) {
    // A count of 1 is the plain case with no sibling to remove. With 3, the first view hears one
    // message and the other two hear two apiece: one from their own removal and one from the
    // parent's move, which still reaches them.
    for (size_t count : {size_t(1), size_t(3), size_t(8), size_t(9), size_t(20)}) {
        SCOPED_TRACE(count);
        auto t = UIKitTesting::makeWindow();
        std::map<const UIView*, int> heard;
        Ref<UIView> parent = makeView(CGRectZero);
        std::vector<const UIView*> subviews;
        for (size_t i = 0; i < count; ++i) {
            // This reference ends with the loop's round, which leaves the parent as the holder of
            // the view. That's what lets a removed sibling go during the move.
            Ref<KZTSiblingRemover> v = ref_cast<KZTSiblingRemover>(KZTSiblingRemover::alloc()->initWithFrame(CGRectZero));
            v->heard = &heard;
            v->removesSiblings = i == 0;
            parent->addSubview(v);
            // Kept as keys for the map and not to be followed later: after the move, the views
            // behind all but the first may be gone.
            subviews.push_back(v.get());
        }
        // The whole subtree is built outside the window, so this one call sends the window
        // messages to all the subviews and sets off the removals.
        t.window->addSubview(parent);
        EXPECT_EQ(parent->subviews()->count(), 1u);
        ASSERT_EQ(heard.size(), count);
        EXPECT_EQ(heard[subviews[0]], 1);
        for (size_t i = 1; i < count; ++i) EXPECT_EQ(heard[subviews[i]], 2) << "subview " << i;
        // Clears the toolkit's state within the loop, so that the next count starts with a new
        // window.
        UIKitTesting::reset();
    }
}

// In window points a starts at (10, 20), b at (10 + 5, 20 + 5) = (15, 25) and c at (100, 0). The
// expected values below follow from these three origins.
TEST(UIViewBasics, ConversionsBetweenViewsAndWindow) {
    auto t = UIKitTesting::makeWindow();
    Ref<UIView> a = makeView(CGRectMake(10, 20, 200, 200));
    Ref<UIView> b = makeView(CGRectMake(5, 5, 50, 50));
    Ref<UIView> c = makeView(CGRectMake(100, 0, 50, 50));
    t.window->addSubview(a);
    a->addSubview(b);
    t.window->addSubview(c);
    // A null destination means the window. Across branches the point goes through the common
    // space: b's origin (15, 25) less c's (100, 0) is (-85, 25), and the last row is the same step
    // backwards.
    struct Case {
        UIView* from;
        UIView* to;
        CGPoint in, out;
    } cases[] = {
        {b.get(), nullptr, {1, 1}, {16, 26}},      // to the window
        {b.get(), a.get(), {1, 1}, {6, 6}},        // to the superview
        {b.get(), c.get(), {0, 0}, {-85, 25}},     // across branches
        {c.get(), b.get(), {0, 0}, {85, -25}},
    };
    for (auto& k : cases) EXPECT_EQ(k.from->convertPointToView(k.in, k.to), k.out);
    // The other direction, with null as the source: (16 - 100, 26 - 0).
    EXPECT_EQ(c->convertPointFromView(CGPointMake(16, 26), nullptr), CGPointMake(-84, 26));
    EXPECT_EQ(b->convertRectToView(CGRectMake(0, 0, 10, 10), nullptr), CGRectMake(15, 25, 10, 10));
    // A bounds origin (a scrolled view) shifts what lies inside it.
    a->setBounds(CGRectMake(0, 30, 200, 200));
    // The point at y 30 of a's content now sits at a's top edge, so b's top is at 20 + 5 - 30 =
    // -5. The x is still 10 + 5.
    EXPECT_EQ(b->convertPointToView(CGPointZero, nullptr), CGPointMake(15, -5));
    UIKitTesting::reset();
}

// In root's points back covers 0 to 200, front 50 to 150 and inner 60 to 80. Front was added last
// and so is asked before back; a point outside root finds nothing.
TEST(UIViewBasics, HitTestingSkipsHiddenTransparentAndDisabledViews) {
    Ref<UIView> root = makeView(CGRectMake(0, 0, 300, 300));
    Ref<UIView> back = makeView(CGRectMake(0, 0, 200, 200));
    Ref<UIView> front = makeView(CGRectMake(50, 50, 100, 100));
    Ref<UIView> inner = makeView(CGRectMake(10, 10, 20, 20));
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(inner);
    EXPECT_EQ(root->hitTest(CGPointMake(65, 65)), inner.get());
    EXPECT_EQ(root->hitTest(CGPointMake(100, 100)), front.get());
    EXPECT_EQ(root->hitTest(CGPointMake(20, 20)), back.get());
    EXPECT_EQ(root->hitTest(CGPointMake(250, 250)), root.get());
    EXPECT_EQ(root->hitTest(CGPointMake(350, 10)), nullptr);
    struct Case {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"hidden", [&] { front->setHidden(true); }, [&] { front->setHidden(false); }},
        {"alpha", [&] { front->setAlpha(0.005); }, [&] { front->setAlpha(1); }},
        {"interaction", [&] { front->setUserInteractionEnabled(false); }, [&] { front->setUserInteractionEnabled(true); }},
    };
    // The point (65, 65) lies in inner, front and back. Switching off front takes its whole
    // subtree out of the search, so the answer is back and not inner. Each change is undone before
    // the next, to test one cause at a time.
    for (auto& k : cases) {
        k.change();
        EXPECT_EQ(root->hitTest(CGPointMake(65, 65)), back.get()) << k.what;
        k.undo();
    }
    // Together with the 0.005 above this fixes the limit: a view is skipped below 0.01, not at it.
    front->setAlpha(0.01);
    EXPECT_EQ(root->hitTest(CGPointMake(65, 65)), inner.get()) << "alpha 0.01 still takes touches";
}

// Counts tintColorDidChange.
class KZTTintProbe : public UIView {
    OBJC_CLASS(KZTTintProbe, UIView)
public:
    int changes = 0;
};
OBJC_IMPLEMENTATION(KZTTintProbe) {
    objc::addMethod(cls, sel::tintColorDidChange, [](KZTTintProbe* self) { ++self->changes; });
}

TEST(UIViewBasics, TintIsInheritedAndChangesAreAnnounced) {
    Ref<UIView> root = makeView(CGRectZero);
    Ref<KZTTintProbe> child = ref_cast<KZTTintProbe>(KZTTintProbe::alloc()->initWithFrame(CGRectZero));
    Ref<KZTTintProbe> own = ref_cast<KZTTintProbe>(KZTTintProbe::alloc()->initWithFrame(CGRectZero));
    root->addSubview(child);
    root->addSubview(own);
    own->setTintColor(UIColor::greenColor());
    // Adding the views and setting the tint may already have sent messages; the counts below start
    // from here.
    own->changes = child->changes = 0;
    EXPECT_TRUE(child->tintColor()->isEqual(UIColor::systemBlueColor()));
    root->setTintColor(UIColor::redColor());
    EXPECT_TRUE(child->tintColor()->isEqual(UIColor::redColor()));
    EXPECT_EQ(child->changes, 1);
    EXPECT_EQ(own->changes, 0) << "a view with its own tint keeps it";
    // The mode is inherited like the colour. The child now reads as dimmed and its colour is no
    // longer the plain red, though no one set either on the child.
    root->setTintAdjustmentMode(UIViewTintAdjustmentModeDimmed);
    EXPECT_EQ(child->tintAdjustmentMode(), UIViewTintAdjustmentModeDimmed);
    EXPECT_EQ(child->changes, 2);
    EXPECT_FALSE(child->tintColor()->isEqual(UIColor::redColor()));
    root->setTintAdjustmentMode(UIViewTintAdjustmentModeAutomatic);
    EXPECT_EQ(child->changes, 3);
    // Moving under a differently tinted superview announces the change too.
    Ref<UIView> green = makeView(CGRectZero);
    green->setTintColor(UIColor::greenColor());
    green->addSubview(child);
    // The child goes from root's red to the new superview's green, which makes the fourth change
    // since the counts were cleared.
    EXPECT_EQ(child->changes, 4);
    // So does moving into a dimmed superview, and out of it, for a view of its own tint too (a bar
    // item's button made again while an alert is up), and for what inherits its mode.
    Ref<UIView> dimmed = makeView(CGRectZero);
    dimmed->setTintAdjustmentMode(UIViewTintAdjustmentModeDimmed);
    Ref<KZTTintProbe> inner = ref_cast<KZTTintProbe>(KZTTintProbe::alloc()->initWithFrame(CGRectZero));
    inner->setTintColor(UIColor::redColor());
    // Puts a second view below own, so the move that follows must be announced two levels down, to
    // a view whose own superview doesn't change.
    own->addSubview(inner);
    own->changes = inner->changes = 0;
    dimmed->addSubview(own);
    EXPECT_EQ(own->changes, 1);
    EXPECT_EQ(inner->changes, 1);
    EXPECT_FALSE(own->tintColor()->isEqual(UIColor::greenColor())) << "dimmed";
    // Root's mode is automatic again, so leaving the dimmed superview gives own its plain green
    // back and counts as a second change for both.
    root->addSubview(own);
    EXPECT_EQ(own->changes, 2);
    EXPECT_EQ(inner->changes, 2);
    EXPECT_TRUE(own->tintColor()->isEqual(UIColor::greenColor()));
    Ref<KZTTintProbe> fixed = ref_cast<KZTTintProbe>(KZTTintProbe::alloc()->initWithFrame(CGRectZero));
    fixed->setTintColor(UIColor::greenColor());
    // With a mode of its own the view doesn't take the dimmed one from its superview, unlike own
    // above, which set a tint but no mode.
    fixed->setTintAdjustmentMode(UIViewTintAdjustmentModeNormal);
    fixed->changes = 0;
    dimmed->addSubview(fixed);
    EXPECT_EQ(fixed->changes, 0) << "a view of its own tint and mode keeps both";
}

TEST(UIViewBasics, PrivateKeysAndDescriptions) {
    Ref<UIView> v = makeView(CGRectMake(0, 0, 100, 50));
    Ref<UIView> sub = makeView(CGRectMake(1, 2, 3, 4));
    v->addSubview(sub);
    std::string d = v->description()->utf8();
    // A search from the end limited to position 0 tests for a prefix. The address that follows
    // differs from run to run, so the comparison stops at 0x.
    EXPECT_EQ(d.rfind("<UIView: 0x", 0), 0u) << d;
    EXPECT_NE(d.find("; frame = (0 0; 100 50); layer = <CALayer: 0x"), std::string::npos) << d;
    Ref<NSValue> raw = objc::dyn<NSValue>(v->valueForKey("_rawLayoutMargins"_ns));
    ASSERT_TRUE(raw);
    // Margins that nobody set read as 8 on all sides.
    EXPECT_EQ(raw->value<UIEdgeInsets>(), UIEdgeInsetsMake(8, 8, 8, 8));
    v->setLayoutMargins(UIEdgeInsetsMake(1, 2, 3, 4));
    EXPECT_EQ(objc::dyn<NSValue>(v->valueForKey("_rawLayoutMargins"_ns))->value<UIEdgeInsets>(), UIEdgeInsetsMake(1, 2, 3, 4));
    EXPECT_EQ(v->valueForKey("_viewDelegate"_ns), nullptr);
    Ref<NSObject> vc = NSObject::new_();
    v->setViewDelegate(vc);
    EXPECT_EQ(v->valueForKey("_viewDelegate"_ns), vc.get());
    std::string tree = objc::dyn<NSString>(v->valueForKey("recursiveDescription"_ns))->utf8();
    auto nl = tree.find('\n');
    // Without a line break the position would be npos, and nl + 1 below would wrap round to 0 and
    // compare the wrong text.
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(tree.substr(0, nl), d);
    // The subview's line is indented by these five characters; the first line is the view's own
    // description, unchanged.
    EXPECT_EQ(tree.substr(nl + 1, 5), "   | ");
    v->setAccessibilityIdentifier("ident"_ns);
    EXPECT_EQ(v->accessibilityIdentifier()->utf8(), "ident");
}

// There is no animation: the changes apply inside the call, and the completion runs once, finished,
// on the next turn of the main queue (so code after the call runs before it, as on the platform).
TEST(UIViewBasics, AnimationBlocksApplyAtOnceAndCompleteOnTheNextTurn) {
    // Runs what earlier tests may have left on the main queue, so that the drains below run this
    // test's work.
    objc::runloop::drain();
    Ref<UIView> v = makeView(CGRectMake(0, 0, 10, 10));
    std::vector<std::string> events;
    // The completion holds events by reference and runs at a later drain, so the queue must be
    // drained before this test returns.
    UIView::animateWithDuration(
        0.3, [&] { v->setFrame(CGRectMake(5, 5, 20, 20)); },
        [&](bool finished) { events.push_back(finished ? "done:YES" : "done:NO"); });
    events.push_back("returned");
    EXPECT_EQ(v->frame(), CGRectMake(5, 5, 20, 20)) << "the changes are in place when the call returns";
    // Through the runtime, with no animation block: the completion still comes, later.
    objc::send(UIView::class_(), UIView::sel::animateWithDuration_animations_completion, 0.0, std::function<void()>(),
               std::function<void(bool)>([&](bool finished) { events.push_back(finished ? "nil:YES" : "nil:NO"); }));
    objc::send(UIView::class_(), UIView::sel::animateWithDuration_animations, 0.2,
               std::function<void()>([&] { v->setAlpha(0.5); }));
    EXPECT_EQ(v->alpha(), 0.5);
    // Three calls have been made and two of them have a completion, yet neither has run: a
    // duration of 0 and a missing animation block don't make it come early.
    EXPECT_EQ(events, (std::vector<std::string>{"returned"}));
    objc::runloop::drain();
    // Completions run in the order of their calls. The call without one adds nothing to the list.
    EXPECT_EQ(events, (std::vector<std::string>{"returned", "done:YES", "nil:YES"}));
    objc::runloop::drain();
    EXPECT_EQ(events.size(), 3u) << "each completion runs once";
}
