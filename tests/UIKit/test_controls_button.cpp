// UIControl and UIButton: target-action (weak targets, argument counts, the responder chain, taps
// through the window), per-state values, layout of the title and image, intrinsic size.
#include <gtest/gtest.h>

#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

using C = UIControl::sel;
using B = UIButton::sel;

using test_support::Replacement;

// The type gives the arguments and the string the selector's name. The colons tell how many
// arguments an action takes: none, the sender, or the sender and the event.
const objc::Sel<void()> noArgs{"noArgs"};
const objc::Sel<void(id)> withSender{"withSender:"};
const objc::Sel<void(id, UIEvent*)> withEvent{"withSender:event:"};

// Draws at scale 1, so a size of 20 by 20 gives 20 by 20 pixels. The image has to be taken before
// the context ends, and the context has to be ended so that it does not stay current.
Ref<UIImage> buttonSolidImage(CGSize size, const Ref<UIColor>& color) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    color->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

class KZTActionTarget : public UIResponder {
    OBJC_CLASS(KZTActionTarget, UIResponder)
public:
    // One entry for each action received, in order. The tests clear it between steps.
    std::vector<std::string> calls;
};
OBJC_IMPLEMENTATION(KZTActionTarget) {
    objc::addMethod(cls, noArgs, [](KZTActionTarget* self) { self->calls.push_back("noArgs"); });
    objc::addMethod(cls, withSender, [](KZTActionTarget* self, id sender) {
        // The sender's class goes into the entry, so the test sees that the button itself was
        // passed and not just some object.
        self->calls.push_back(std::string("withSender:") + objc::class_getName(objc::object_getClass(sender)));
    });
    objc::addMethod(cls, withEvent, [](KZTActionTarget* self, id sender, UIEvent* event) {
        self->calls.push_back(std::string("withEvent:") + (sender ? "sender" : "nil") + "," + (event ? "event" : "nil"));
    });
}

// A screen whose controller answers an action sent to no target (the responder chain).
class KZTChainController : public UIViewController {
    OBJC_CLASS(KZTChainController, UIViewController)
public:
    // Counts the actions that reached this controller. It is never registered as a target, so a
    // count above zero means the responder chain was walked.
    int taps = 0;
};
OBJC_IMPLEMENTATION(KZTChainController) {
    objc::addMethod(cls, withSender, [](KZTChainController* self, id) { ++self->taps; });
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { t = UIKitTesting::makeWindow(); }
    void TearDown() override { UIKitTesting::reset(); }
    // Lays out the window before returning, so frames can be read and taps aimed straight away.
    UIView* place(UIView* v, CGRect frame) {
        v->setFrame(frame);
        t.window->addSubview(v);
        t.window->layoutIfNeeded();
        return v;
    }
    UIKitTesting::TestWindow t;
};

TEST_F(ButtonTest, TapSendsTouchUpInsideToTargetsWithTheRightArguments) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    b->setTitle("Go"_ns, UIControlStateNormal);
    // Covers x from 50 to 150 and y from 200 to 244, so the taps at (100, 222) land in its centre.
    place(b, CGRectMake(50, 200, 100, 44));
    Ref<KZTActionTarget> target = ref_cast<KZTActionTarget>(KZTActionTarget::new_());
    b->addTarget(target, noArgs, UIControlEventTouchUpInside);
    b->addTarget(target, withSender, UIControlEventTouchUpInside);
    b->addTarget(target, withEvent, UIControlEventTouchUpInside);
    b->addTarget(target, withSender, UIControlEventValueChanged);  // merged with the registration above
    EXPECT_EQ(objc::send(b.get(), C::allControlEvents), static_cast<unsigned long>(UIControlEventTouchUpInside | UIControlEventValueChanged));
    std::vector<std::string> sent;
    // The replacement has to pass each call on to the previous implementation, but the hook does
    // not exist yet while its own function is being written. The function reads this pointer
    // through a reference, and it is set right after the hook is built, before the first tap.
    Replacement<void(SEL, id, UIEvent*)>* ptr = nullptr;
    Replacement<void(SEL, id, UIEvent*)> hook(UIControl::class_(), C::sendAction_to_forEvent, [&](UIControl* self, SEL a, id to, UIEvent* e) {
        sent.push_back(objc::sel_getName(a));
        ptr->prev()(self, C::sendAction_to_forEvent, a, to, e);
    });
    ptr = &hook;
    EXPECT_EQ(t.window->tapAtPoint(CGPointMake(100, 222)), b.get());
    // Actions run in the order they were added. The sender action appears once although it was
    // added for two events, because the tap sends only one of them.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"noArgs", "withSender:UIButton", "withEvent:sender,event"}));
    EXPECT_EQ(sent, (std::vector<std::string>{"noArgs", "withSender:", "withSender:event:"})) << "each action goes through sendAction:to:forEvent:";
    EXPECT_FALSE(b->isHighlighted()) << "the highlight ends with the touch";

    target->calls.clear();
    // Sent without a touch. Only the registration that includes the value-changed event answers,
    // which shows that the merged one kept both events.
    b->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"withSender:UIButton"}));

    // Disabled controls ignore taps; removed registrations stop.
    target->calls.clear();
    b->setEnabled(false);
    t.window->tapAtPoint(CGPointMake(100, 222));
    EXPECT_TRUE(target->calls.empty());
    // Enabled again before the removal, so that the silence after the next tap comes from the
    // missing registration and not from the disabled state.
    b->setEnabled(true);
    // A null action stands for every action of this target, so one call takes away all three for
    // the tap event.
    b->removeTarget(target, nullptr, UIControlEventTouchUpInside);
    t.window->tapAtPoint(CGPointMake(100, 222));
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(ButtonTest, TargetsAreWeakAndNilTargetsUseTheResponderChain) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    Ref<KZTActionTarget> target = ref_cast<KZTActionTarget>(KZTActionTarget::new_());
    b->addTarget(target, withSender, UIControlEventTouchUpInside);
    EXPECT_EQ(objc::send(b.get(), C::allTargets)->count(), 1u);
    // The weak reference is taken first, then the only strong one the test holds is dropped. If
    // the control kept its target, the object would live on and the check would fail.
    Weak<KZTActionTarget> weak(target);
    target = nullptr;
    EXPECT_TRUE(weak.expired()) << "the control does not keep its target";
    // A target that is gone is no longer counted, although nobody removed its registration.
    EXPECT_EQ(objc::send(b.get(), C::allTargets)->count(), 0u);
    b->sendActionsForControlEvents(UIControlEventTouchUpInside);  // nothing to call, no failure

    // As the window's root controller it follows its view in the responder chain. The action goes
    // from the button to that view and then to this controller, the first to answer the selector.
    auto vc = ref_cast<KZTChainController>(KZTChainController::alloc()->init());
    t.window->setRootViewController(vc);
    // With no target given, the receiver is looked for when the action is sent, not when it is
    // added.
    b->addTarget(nullptr, withSender, UIControlEventPrimaryActionTriggered);
    b->setFrame(CGRectMake(0, 300, 80, 40));
    vc->view()->addSubview(b);
    t.window->layoutIfNeeded();
    t.window->tapAtPoint(CGPointMake(40, 320));
    EXPECT_EQ(vc->taps, 1) << "a button's tap also triggers its primary action, found up the chain";
}

TEST_F(ButtonTest, PerStateValuesFallBackToNormal) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
    ASSERT_TRUE(b->titleLabel());
    ASSERT_TRUE(b->imageView()) << "the parts exist from the initialiser on";
    b->setTitle("Normal"_ns, UIControlStateNormal);
    b->setTitle("Selected"_ns, UIControlStateSelected);
    b->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    // The highlighted state was given a colour but no title, so its title falls back to the normal
    // one. Each value falls back on its own.
    EXPECT_EQ(b->titleForState(UIControlStateHighlighted)->utf8(), "Normal");
    EXPECT_EQ(b->currentTitle()->utf8(), "Normal");
    b->setSelected(true);
    EXPECT_EQ(b->state(), static_cast<unsigned long>(UIControlStateSelected));
    EXPECT_EQ(b->currentTitle()->utf8(), "Selected");
    // The label is checked as well as the current title, since a change of state has to reach the
    // view that shows it.
    EXPECT_EQ(b->titleLabel()->text()->utf8(), "Selected");
    b->setSelected(false);
    b->setHighlighted(true);
    EXPECT_EQ(b->titleLabel()->textColor(), UIColor::redColor());
    b->setHighlighted(false);
    // With the highlight gone, the colour set for that state no longer applies. None was set for
    // the normal state, so the label returns to the tint.
    EXPECT_TRUE(objc::send(b->titleLabel()->textColor(), NSObject::sel::isEqual, b->tintColor()))
        << "a system button's title is in its tint";
    Ref<UIButton> custom = UIButton::buttonWithType(UIButtonTypeCustom);
    custom->setTitle("x"_ns, UIControlStateNormal);
    EXPECT_EQ(custom->titleLabel()->textColor(), UIColor::whiteColor());
    Ref<UIButton> close = UIButton::buttonWithType(UIButtonTypeClose);
    // No image was set here: the close type brings its own.
    EXPECT_TRUE(close->imageForState(UIControlStateNormal));
    EXPECT_EQ(objc::send(close.get(), B::buttonType), UIButtonTypeClose);
    EXPECT_EQ(objc::send(b.get(), B::configuration), nullptr);
}

// A title set again as it is asks for no layout (a bar sets its back button's title on every pass,
// and a pass that asked for another would never settle); a new one, or one for another state, does.
TEST_F(ButtonTest, TheSameTitleAgainAsksForNoLayout) {
    // Each case makes one change to a button that has settled and says whether that change should
    // ask for layout. Equal text counts as the same title even in a new string object, while null
    // in place of a title counts as a change.
    struct Case {
        const char* name;
        std::function<void(UIButton*)> change;
        bool asks;
    };
    const Case cases[] = {
        {"the same title", [](UIButton* b) { b->setTitle("Title"_ns, UIControlStateNormal); }, false},
        {"an equal title made anew", [](UIButton* b) { b->setTitle(NSStr(std::string("Ti") + "tle"), UIControlStateNormal); }, false},
        {"no attributed title again",
         [](UIButton* b) { objc::send(b, B::setAttributedTitle_forState, static_cast<NSAttributedString*>(nullptr), UIControlStateNormal); },
         false},
        {"another title", [](UIButton* b) { b->setTitle("Other"_ns, UIControlStateNormal); }, true},
        {"no title", [](UIButton* b) { b->setTitle(nullptr, UIControlStateNormal); }, true},
        {"a title for a state without one", [](UIButton* b) { b->setTitle("Title"_ns, UIControlStateSelected); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
        b->setTitle("Title"_ns, UIControlStateNormal);
        // Sets the missing attributed title once before the layout, so the case that sets it to
        // null again is a true repeat.
        objc::send(b.get(), B::setAttributedTitle_forState, static_cast<NSAttributedString*>(nullptr), UIControlStateNormal);
        place(b.get(), CGRectMake(10, 10, 200, 44));
        // Without a settled start, a layout request left over from the set-up would be taken for
        // one made by the change.
        ASSERT_FALSE(b->layer()->needsLayout());
        k.change(b.get());
        EXPECT_EQ(b->layer()->needsLayout(), k.asks);
        // Whether or not a layout was asked for, the label has to show the current title already.
        // Null is read as an empty string on both sides, which covers the case with no title.
        EXPECT_EQ(b->titleLabel()->text() ? b->titleLabel()->text()->utf8() : "", b->currentTitle() ? b->currentTitle()->utf8() : "");
        b->removeFromSuperview();
    }
}

// A button that moves its image to its far end from its own layoutSubviews, with insets computed from
// the frames of the moment (as apps commonly do).
class KZTFarImageButton : public UIButton {
    OBJC_CLASS(KZTFarImageButton, UIButton)
};
OBJC_IMPLEMENTATION(KZTFarImageButton) {
    objc::addMethod(cls, UIView::sel::layoutSubviews, [](KZTFarImageButton* self) {
        // The superclass places the image first, so the width read next belongs to this pass.
        objc::sendSuper(self, KZTFarImageButton::class_(), UIView::sel::layoutSubviews);
        // With no image view the width counts as zero, which makes the inset below the full width
        // of the button.
        CGFloat imageWidth = self->imageView() ? self->imageView()->frame().size.width : 0;
        // In a button 300 wide with an image 20 wide, the left inset is 300 - 60 = 240. The next
        // pass finds the same value as long as the image keeps its width; an inset that stretched
        // the image would feed on itself.
        objc::send(self, B::setImageEdgeInsets, UIEdgeInsetsMake(0, self->frame().size.width - 3 * imageWidth, 0, 0));
    });
}

// Edge insets move the space a part is placed in and leave the part its size: a left-aligned image
// moves by the left inset, a centred one by half of it, and insets computed from the image's own
// frame settle instead of growing the image pass after pass.
TEST_F(ButtonTest, EdgeInsetsMoveThePartsAndKeepTheirSize) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setImage(buttonSolidImage(CGSizeMake(20, 20), UIColor::blueColor()), UIControlStateNormal);
    place(b, CGRectMake(0, 100, 200, 40));
    // The image is 20 wide in a button of 200, so it starts at x = 90. A left inset of 40 leaves
    // the space from 40 to 200, whose centre puts the image at x = 110, or 20 further.
    CGRect centred = b->imageView()->frame();
    objc::send(b.get(), B::setImageEdgeInsets, UIEdgeInsetsMake(0, 40, 0, 0));
    t.window->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame(), CGRectOffset(centred, 20, 0)) << "centred: half the inset";
    objc::send(b.get(), C::setContentHorizontalAlignment, static_cast<long>(UIControlContentHorizontalAlignmentLeft));
    t.window->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame(), CGRectMake(40, 10, 20, 20)) << "left-aligned: the whole inset";

    // The message goes to the subclass's own class object, so the button made is one of its kind
    // and runs the layoutSubviews above.
    Ref<UIButton> far = objc::ref_cast<UIButton>(objc::send(KZTFarImageButton::class_(), B::buttonWithType, 0L));
    far->setTitle("Padding Button"_ns, UIControlStateNormal);
    far->setImage(buttonSolidImage(CGSizeMake(20, 20), UIColor::blueColor()), UIControlStateNormal);
    objc::send(far.get(), C::setContentHorizontalAlignment, static_cast<long>(UIControlContentHorizontalAlignmentLeft));
    place(far, CGRectMake(0, 200, 300, 40));
    // The inset set during one layout takes effect in the next, so a single pass proves little.
    // Several in a row would show an image that grows or drifts.
    for (int pass = 0; pass < 5; ++pass) {
        far->setNeedsLayout();
        t.window->layoutIfNeeded();
    }
    // Left-aligned, the image takes the whole inset and stands at x = 240. The height of 40
    // centres it at y = 10.
    EXPECT_EQ(far->imageView()->frame(), CGRectMake(300 - 3 * 20, 10, 20, 20));
    // The same class without an image: its inset is then the full 300 points, and the title still
    // has to stay near the button.
    Ref<UIButton> bare = objc::ref_cast<UIButton>(objc::send(KZTFarImageButton::class_(), B::buttonWithType, 0L));
    bare->setTitle("Loading..."_ns, UIControlStateNormal);
    place(bare, CGRectMake(0, 300, 300, 40));
    for (int pass = 0; pass < 5; ++pass) {
        bare->setNeedsLayout();
        t.window->layoutIfNeeded();
    }
    EXPECT_EQ(bare->imageView() ? bare->imageView()->frame().size.width : 0, 0) << "no image, no width";
    EXPECT_LT(std::abs(bare->titleLabel()->frame().origin.x), 300);
}

TEST_F(ButtonTest, LayoutOfImageAndTitleAndIntrinsicSize) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setImage(buttonSolidImage(CGSizeMake(20, 20), UIColor::blueColor()), UIControlStateNormal);
    b->setTitle("Title"_ns, UIControlStateNormal);
    objc::send(b.get(), B::setContentEdgeInsets, UIEdgeInsetsMake(5, 10, 5, 10));
    CGSize title = b->titleLabel()->intrinsicContentSize();
    CGSize intrinsic = b->intrinsicContentSize();
    // The width is the image, the title and 10 points on each side. The height is the taller of
    // the two parts plus 5 above and 5 below.
    EXPECT_EQ(intrinsic, CGSizeMake(20 + title.width + 20, std::max<CGFloat>(20, title.height) + 10));
    place(b, CGRectMake(0, 100, 200, 60));
    CGRect image = b->imageView()->frame(), label = b->titleLabel()->frame();
    CGFloat total = 20 + title.width;
    // The insets leave 180 of the 200 points. A title 40 wide makes the pair 60 wide, so the image
    // would start at 10 + (180 - 60) / 2 = 70 and the title at 90.
    EXPECT_EQ(image.origin.x, std::round(10 + (180 - total) / 2)) << "centred together";
    EXPECT_EQ(label.origin.x, image.origin.x + 20) << "the title follows the image";
    // The insets leave 50 of the 60 points in height, so the image stands at 5 + (50 - 20) / 2 =
    // 20.
    EXPECT_EQ(image.origin.y, 20);

    // Left alignment and edge insets set from inside layoutSubviews do not loop.
    objc::send(b.get(), C::setContentHorizontalAlignment, static_cast<long>(UIControlContentHorizontalAlignmentLeft));
    objc::send(b.get(), B::setTitleEdgeInsets, UIEdgeInsetsMake(0, 8, 0, 0));
    t.window->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame().origin.x, 10);
    // The title starts after the left inset of 10 and the image's 20 points, then moves by the
    // whole title inset of 8, to x = 38. The image does not move with it.
    EXPECT_EQ(b->titleLabel()->frame().origin.x, 10 + 20 + 8);

    // A part that the app lays out with constraints is left alone.
    b->imageView()->setTranslatesAutoresizingMaskIntoConstraints(false);
    b->imageView()->setFrame(CGRectMake(1, 2, 3, 4));
    b->setNeedsLayout();
    // Called directly instead of through a window pass, so that only the button's own placing is
    // tried and not the constraint solver's.
    objc::send(static_cast<UIView*>(b.get()), UIView::sel::layoutSubviews);
    EXPECT_EQ(b->imageView()->frame(), CGRectMake(1, 2, 3, 4));

    Ref<UIButton> empty = UIButton::buttonWithType(UIButtonTypeCustom);
    // A button with neither title nor image still has a size of its own rather than zero.
    EXPECT_EQ(empty->intrinsicContentSize(), CGSizeMake(30, 34));
}

// The image views are made when first needed: a button that never shows an image has none among its
// subviews (and so none in a capture's documents). Once made they sit where they always stood, the
// background image view first, the image view below the title, and stay (hidden) when their image
// goes. Each case acts on a new button and names its subviews in order, a hidden one in brackets.
namespace {

struct LazyImageViewCase {
    const char* what;
    long type;
    std::function<void(UIButton*, UIImage*)> act;
    std::vector<std::string> subviews;
};

// Turns the subviews into role names, back to front, with hidden ones in brackets. The list is
// copied before the image view is asked for, since asking makes one and would add a view the case
// never caused.
std::vector<std::string> subviewRoles(UIButton* b) {
    Ref<NSArray> views = b->subviews();
    std::vector<UIView*> list;
    for (unsigned long i = 0; i < views->count(); ++i) list.push_back(static_cast<UIView*>(views->objectAtIndex(i)));
    // Asked for only now: made now, it is none of the subviews listed.
    UIView* image = b->imageView();
    std::vector<std::string> roles;
    for (UIView* v : list) {
        // The title and the image view are known by identity. An image view that is neither counts
        // as the background, and any other view gives its class name, so an unexpected subview
        // makes the comparison fail with a readable name.
        std::string role = v == b->titleLabel() ? "title"
                           : v == image         ? "image"
                           : objc::dyn<UIImageView>(static_cast<NSObject*>(v)) ? "background"
                                                                               : objc::class_getName(objc::object_getClass(v));
        roles.push_back(v->isHidden() ? "(" + role + ")" : role);
    }
    return roles;
}

// The cases hold functions rather than buttons or images, so each test run acts on a button and an
// image of its own.
const LazyImageViewCase kLazyImageViewCases[] = {
    {"title only", UIButtonTypeCustom, [](UIButton* b, UIImage*) { b->setTitle("Go"_ns, UIControlStateNormal); },
     {"title"}},
    {"system title only", UIButtonTypeSystem,
     [](UIButton* b, UIImage*) { b->setTitle("Go"_ns, UIControlStateNormal); }, {"title"}},
    {"image view asked for", UIButtonTypeCustom, [](UIButton* b, UIImage*) { b->imageView(); }, {"(image)", "title"}},
    {"image", UIButtonTypeCustom, [](UIButton* b, UIImage* i) { b->setImage(i, UIControlStateNormal); },
     {"image", "title"}},
    {"image for another state", UIButtonTypeCustom,
     [](UIButton* b, UIImage* i) {
         b->setTitle("Go"_ns, UIControlStateNormal);
         // An image for the highlighted state is enough to make the view, but the button is in its
         // normal state and has nothing to show, so the view is hidden.
         b->setImage(i, UIControlStateHighlighted);
     },
     {"(image)", "title"}},
    {"image taken away", UIButtonTypeCustom,
     [](UIButton* b, UIImage* i) {
         b->setImage(i, UIControlStateNormal);
         // Taking the image away hides the view and leaves it among the subviews, so its place in
         // the order is kept.
         b->setImage(nullptr, UIControlStateNormal);
     },
     {"(image)", "title"}},
    {"no image given", UIButtonTypeCustom,
     [](UIButton* b, UIImage*) {
         // Null for a button that never had an image makes neither view; only a real image or a
         // request for the view does.
         b->setImage(nullptr, UIControlStateNormal);
         b->setBackgroundImage(nullptr, UIControlStateNormal);
     },
     {"title"}},
    {"background image", UIButtonTypeCustom,
     [](UIButton* b, UIImage* i) {
         b->setTitle("Go"_ns, UIControlStateNormal);
         b->setBackgroundImage(i, UIControlStateNormal);
     },
     {"background", "title"}},
    {"background image, then image", UIButtonTypeCustom,
     [](UIButton* b, UIImage* i) {
         b->setBackgroundImage(i, UIControlStateNormal);
         b->setImage(i, UIControlStateNormal);
     },
     {"background", "image", "title"}},
    {"image, then background image", UIButtonTypeCustom,
     [](UIButton* b, UIImage* i) {
         b->setImage(i, UIControlStateNormal);
         // The background view is made second here and still has to go in at the back, so the
         // order is the same as in the case before.
         b->setBackgroundImage(i, UIControlStateNormal);
     },
     {"background", "image", "title"}},
    {"image with the title taken out", UIButtonTypeCustom,
     [](UIButton* b, UIImage* i) {
         // With the title out of the button there is no label to put the image view under, and it
         // has to be added all the same.
         b->titleLabel()->removeFromSuperview();
         b->setImage(i, UIControlStateNormal);
     },
     {"image"}},
    {"glyph type", UIButtonTypeContactAdd, [](UIButton*, UIImage*) {}, {"image", "title"}},
};

class ButtonLazyImageViews : public ButtonTest, public ::testing::WithParamInterface<LazyImageViewCase> {};

}  // namespace

TEST_P(ButtonLazyImageViews, MadeWhenFirstNeededWhereTheyAlwaysStood) {
    const LazyImageViewCase& c = GetParam();
    Ref<UIButton> b = UIButton::buttonWithType(c.type);
    Ref<UIImage> image = buttonSolidImage(CGSizeMake(10, 10), UIColor::redColor());
    c.act(b, image);
    // Placing the button also lays it out, so views made by layout would be listed too.
    place(b, CGRectMake(0, 100, 120, 40));
    EXPECT_EQ(subviewRoles(b), c.subviews);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonLazyImageViews, ::testing::ValuesIn(kLazyImageViewCases),
                         test_support::NameFromWhat());

// A title that may wrap: the button is as tall as the title's lines at the width it is given, by Auto
// Layout (a width constraint) and by sizeThatFits:, so a title taller than the image is never cut or
// laid over what follows. A one-line title, or a width the title fits, keeps the one-line height.
namespace {

struct WrappedTitleCase {
    const char* what;
    long lines;         // the title label's line limit
    CGFloat width;      // the button's width
    bool taller;        // the title's lines are taller than the image
};

// Zero means no limit on the lines, and the largest long has to measure just like it. At 2000
// points the whole title fits on one line, so even without a limit the height stays that of one
// line.
const WrappedTitleCase kWrappedTitleCases[] = {
    {"wraps to several lines", 0, 120, true},
    {"no line limit given as the largest long", LONG_MAX, 120, true},
    {"two lines at the most", 2, 120, true},
    {"one line is cut, not wrapped", 1, 120, false},
    {"wide enough for one line", 0, 2000, false},
};

const char* const kLongTitle = "A title long enough to wrap over several lines";

// The vertical insets add 8 points and the horizontal ones none. With an image 20 high, a title no
// taller than the image gives a button 28 high.
Ref<UIButton> wrappingButton(long lines) {
    Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setImage(buttonSolidImage(CGSizeMake(20, 20), UIColor::blueColor()), UIControlStateNormal);
    b->setTitle(NSStr(kLongTitle), UIControlStateNormal);
    b->titleLabel()->setNumberOfLines(lines);
    b->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    objc::send(b.get(), B::setContentEdgeInsets, UIEdgeInsetsMake(4, 0, 4, 0));
    return b;
}

class ButtonWrappedTitle : public ButtonTest, public ::testing::WithParamInterface<WrappedTitleCase> {};

}  // namespace

TEST_P(ButtonWrappedTitle, TheButtonIsAsTallAsTheTitlesLines) {
    const WrappedTitleCase& c = GetParam();
    Ref<UIButton> b = wrappingButton(c.lines);
    // The constraints give the position and the width but no height, so the height has to come
    // from the button itself.
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    t.window->addSubview(b);
    b->leadingAnchor()->constraintEqualToAnchor(t.window->leadingAnchor(), 10)->setActive(true);
    b->topAnchor()->constraintEqualToAnchor(t.window->topAnchor(), 100)->setActive(true);
    b->widthAnchor()->constraintEqualToConstant(c.width)->setActive(true);
    t.window->layoutIfNeeded();

    CGRect frame = b->frame(), title = b->titleLabel()->frame();
    // A button 120 wide leaves 100 points for the title next to its image.
    CGFloat room = c.width - 20;  // beside the image
    // Measures the title again on its own, at the width the label got but no more than the room
    // there is. The height of 1e6 stands for no limit.
    CGSize lines = b->titleLabel()->sizeThatFits(CGSizeMake(std::min(room, title.size.width), 1e6));
    CGFloat oneLine = b->titleLabel()->font()->lineHeight();
    EXPECT_EQ(frame.size.width, c.width);
    if (c.taller) {
        EXPECT_GT(lines.height, 20) << "the lines are taller than the image";
        EXPECT_EQ(frame.size.height, std::ceil(lines.height) + 8) << "as tall as the lines and the insets";
        // The half point here and in the next two checks allows for frames rounded to whole
        // pixels.
        EXPECT_GE(title.size.height, lines.height - 0.5) << "every line shows";
        EXPECT_GE(title.origin.y, 4 - 0.5);
        EXPECT_LE(CGRectGetMaxY(title), frame.size.height - 4 + 0.5) << "the lines stay inside the button";
    } else {
        // Anything under two lines and the insets can only hold one line. The next check adds that
        // the height agrees with the intrinsic size.
        EXPECT_LT(frame.size.height, 2 * oneLine + 8) << "one line's height";
        EXPECT_EQ(frame.size.height, b->intrinsicContentSize().height);
    }
    // sizeThatFits: answers the same height for the same width (a one-line title its whole width).
    CGSize fits = b->sizeThatFits(CGSizeMake(c.width, 0));
    EXPECT_EQ(fits.height, frame.size.height);
    // A title limited to one line answers its full width, which may be more than the 120 points
    // asked about, so the width is checked only for titles that can wrap.
    if (c.lines != 1) {
        EXPECT_LE(fits.width, c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonWrappedTitle, ::testing::ValuesIn(kWrappedTitleCases), test_support::NameFromWhat());

// The height follows the title when it changes at the same width, and the label's preferred width
// wraps the intrinsic size without a width from layout.
TEST_F(ButtonTest, AWrappedTitleThatChangesResizesTheButton) {
    Ref<UIButton> b = wrappingButton(0);
    b->setTitle("Short"_ns, UIControlStateNormal);
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    t.window->addSubview(b);
    b->leadingAnchor()->constraintEqualToAnchor(t.window->leadingAnchor(), 10)->setActive(true);
    b->topAnchor()->constraintEqualToAnchor(t.window->topAnchor(), 100)->setActive(true);
    // The width stays fixed through the whole test, so any change in height comes from measuring
    // the new title and not from a new width.
    b->widthAnchor()->constraintEqualToConstant(120)->setActive(true);
    t.window->layoutIfNeeded();
    // The short title is no taller than the image, so the height is 20 + 8 = 28.
    EXPECT_EQ(b->frame().size.height, 28) << "the image and the insets";

    b->setTitle(NSStr(kLongTitle), UIControlStateNormal);
    t.window->layoutIfNeeded();
    CGFloat grown = b->frame().size.height;
    EXPECT_GT(grown, 2 * b->titleLabel()->font()->lineHeight()) << "several lines, measured again at the same width";

    // Tried in the other direction as well: a height kept from the long title would leave the
    // button too tall.
    b->setTitle("Short"_ns, UIControlStateNormal);
    t.window->layoutIfNeeded();
    EXPECT_EQ(b->frame().size.height, 28) << "back to one line";

    // This button never joins a window and gets no width from layout, so only the label's
    // preferred width can make the title wrap.
    Ref<UIButton> free = wrappingButton(0);
    CGSize oneLine = free->intrinsicContentSize();
    free->titleLabel()->setPreferredMaxLayoutWidth(100);
    CGSize wrapped = free->intrinsicContentSize();
    // The image's 20 points and the preferred 100 for the title; the horizontal insets are zero.
    EXPECT_EQ(wrapped.width, 20 + 100);
    EXPECT_GT(wrapped.height, oneLine.height);
}
