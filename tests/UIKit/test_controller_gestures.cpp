// The gestures controllers answer: the navigation controller's swipe back from the left edge, and a
// sheet's swipe down, with the sheet shown as a card over the presenting screen shrunk behind it
// (filling the screen on a phone on its side).
#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/Clock.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"
#include "test_controller_support.h"

namespace {

using V = UIViewController::sel;
using N = UINavigationController::sel;
using PS = UIPresentationController::sel;

const objc::Sel<void(id)> kSwiped{"swiped:"};

}  // namespace

// Counts a screen's own swipes; logs what a presentation controller tells its delegate, and refuses
// dismissal when asked to.
class KZTGestureDelegate : public NSObject {
    OBJC_CLASS(KZTGestureDelegate, NSObject)
public:
    std::vector<std::string> calls;
    bool refuses = false;
    int swipes = 0;
};
OBJC_IMPLEMENTATION(KZTGestureDelegate) {
    objc::addMethod(cls, kSwiped, [](KZTGestureDelegate* self, id) { ++self->swipes; });
    objc::addMethod(cls, PS::presentationControllerShouldDismiss, [](KZTGestureDelegate* self, UIPresentationController*) {
        self->calls.push_back("shouldDismiss");
        return !self->refuses;
    });
    objc::addMethod(cls, PS::presentationControllerWillDismiss,
                    [](KZTGestureDelegate* self, UIPresentationController*) { self->calls.push_back("willDismiss"); });
    objc::addMethod(cls, PS::presentationControllerDidDismiss,
                    [](KZTGestureDelegate* self, UIPresentationController*) { self->calls.push_back("didDismiss"); });
    objc::addMethod(cls, PS::presentationControllerDidAttemptToDismiss,
                    [](KZTGestureDelegate* self, UIPresentationController*) { self->calls.push_back("didAttempt"); });
}

namespace {

// Swipes and transitions on the virtual clock.
class ControllerGestures : public ControllerTest {
protected:
    objc::clock::VirtualScope clock_;
    static void settle() { objc::runloop::runFor(1); }
    void drag(CGPoint from, CGPoint to, int steps) {
        t.window->dragFromPoint(from, to, steps);
        t.window->layoutIfNeeded();
    }
};

// A navigation controller showing B over A.
struct Stack {
    Ref<LogVC> a = LogVC::make("A"), b = LogVC::make("B");
    Ref<UINavigationController> nav = UINavigationController::alloc()->initWithRootViewController(a);
};

struct PopCase {
    const char* what;
    std::function<void(Stack&, KZTGestureDelegate*)> setUp;
    CGPoint from, to;
    int steps;
    bool pops;
    int screenSwipes = 0;  // swipes the screen's own recogniser saw
};

void push(Stack& s, KZTGestureDelegate*) { s.nav->pushViewController(s.b, false); }

const PopCase kPops[] = {
    {"an edge swipe past half way pops", [](Stack& s, KZTGestureDelegate* d) { push(s, d); }, {5, 400}, {300, 400}, 10, true},
    {"a flick from the edge pops", [](Stack& s, KZTGestureDelegate* d) { push(s, d); }, {5, 400}, {120, 400}, 2, true},
    {"a short edge swipe settles back", [](Stack& s, KZTGestureDelegate* d) { push(s, d); }, {5, 400}, {100, 400}, 10, false},
    {"a swipe from 60 points in does nothing", [](Stack& s, KZTGestureDelegate* d) { push(s, d); }, {60, 400}, {360, 400}, 10, false},
    {"on the root there is nothing to pop", [](Stack&, KZTGestureDelegate*) {}, {5, 400}, {300, 400}, 10, false},
    {"not while a push runs",
     [](Stack& s, KZTGestureDelegate*) {
         objc::runloop::drain();
         s.nav->pushViewController(s.b, true);  // ends on the next turn; the swipe comes first
     },
     {5, 400}, {300, 400}, 10, false},
    {"not with the bar hidden",
     [](Stack& s, KZTGestureDelegate* d) {
         push(s, d);
         s.nav->setNavigationBarHidden(true);
     },
     {5, 400}, {300, 400}, 10, false},
    {"not when the back button is hidden",
     [](Stack& s, KZTGestureDelegate* d) {
         push(s, d);
         objc::send(s.b->navigationItem(), UINavigationItem::sel::setHidesBackButton, true);
     },
     {5, 400}, {300, 400}, 10, false},
    {"the screen's own swipe keeps working",
     [](Stack& s, KZTGestureDelegate* d) {
         push(s, d);
         Ref<UIGestureRecognizer> swipe = ref_cast<UIGestureRecognizer>(
             objc::init(UISwipeGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(d), kSwiped.sel()));
         objc::send(s.b->view(), UIView::sel::addGestureRecognizer, static_cast<id>(swipe.get()));
     },
     {100, 400}, {300, 400}, 10, false, 1},
};

class InteractivePops : public ControllerGestures, public ::testing::WithParamInterface<PopCase> {};

TEST_P(InteractivePops, PopAsTheBackButtonDoesOrPutTheScreenBack) {
    const PopCase& c = GetParam();
    // What a tap on Back does, to compare with.
    std::string backTap;
    {
        Stack s;
        t.window->setRootViewController(s.nav);
        push(s, nullptr);
        pump();
        take();
        objc::send(s.nav.get(), N::popViewControllerAnimated, true);
        pump();
        backTap = take();
        t.window->setRootViewController(nullptr);
        pump();
    }
    Stack s;
    Ref<KZTGestureDelegate> d = KZTGestureDelegate::new_();
    t.window->setRootViewController(s.nav);
    t.window->layoutIfNeeded();
    c.setUp(s, d.get());
    if (!std::string(c.what).starts_with("not while")) pump();
    t.window->layoutIfNeeded();
    UIViewController* topBefore = s.nav->topViewController();
    take();
    drag(c.from, c.to, c.steps);
    std::string during = take();
    pump();
    t.window->layoutIfNeeded();
    std::string after = take();
    EXPECT_EQ(d->swipes, c.screenSwipes);
    if (c.pops) {
        EXPECT_EQ(s.nav->topViewController(), s.a.get());
        EXPECT_EQ(during + (during.empty() || after.empty() ? "" : " ") + after, backTap) << "the same calls as a tap on Back";
        EXPECT_EQ(s.a->view()->frame().origin.x, 0);
        return;
    }
    EXPECT_EQ(s.nav->topViewController(), topBefore);
    EXPECT_EQ(topBefore->view()->frame().origin.x, 0) << "put back";
    if (topBefore != s.a.get()) {
        EXPECT_EQ(s.a->view()->superview(), nullptr) << "the screen below is put away";
    }
    EXPECT_EQ(during.find("Appear"), std::string::npos) << "no appearance calls: " << during;
}

INSTANTIATE_TEST_SUITE_P(Table, InteractivePops, ::testing::ValuesIn(kPops), test_support::NameFromWhat());

TEST_F(ControllerGestures, AHeldSwipeBackShowsBothScreensAndGoingBackUnderHalfWayKeepsTheTop) {
    Stack s;
    t.window->setRootViewController(s.nav);
    push(s, nullptr);
    pump();
    t.window->layoutIfNeeded();
    Ref<UITouch> touch = t.window->beginTouch(CGPointMake(5, 400));
    t.window->moveTouch(touch.get(), CGPointMake(20, 400));
    t.window->moveTouch(touch.get(), CGPointMake(305, 400));
    t.window->layoutIfNeeded();  // a frame drawn while the finger is down keeps them where they are
    EXPECT_EQ(s.b->view()->frame().origin.x, 300);
    ASSERT_TRUE(s.a->view()->superview());
    EXPECT_EQ(s.a->view()->superview(), s.b->view()->superview()) << "the screen below shows from under it";
    EXPECT_NEAR(s.a->view()->frame().origin.x, -(390 - 300) / 3.0, 1e-9);
    t.window->moveTouch(touch.get(), CGPointMake(150, 400), 0.3);
    t.window->moveTouch(touch.get(), CGPointMake(120, 400), 0.3);
    t.window->endTouch(touch.get());
    pump();
    t.window->layoutIfNeeded();
    EXPECT_EQ(s.nav->topViewController(), s.b.get()) << "back under half way, moving back";
    EXPECT_EQ(s.b->view()->frame().origin.x, 0);
    EXPECT_EQ(s.a->view()->superview(), nullptr);
    // And the stack pops by a swipe again afterwards.
    drag(CGPointMake(5, 400), CGPointMake(300, 400), 10);
    pump();
    EXPECT_EQ(s.nav->topViewController(), s.a.get());
}

// Sheets swiped down.
struct SheetCase {
    const char* what;
    long style;
    std::function<void(UIViewController*, KZTGestureDelegate*)> setUp;
    CGPoint from, to;
    int steps;
    bool dismisses;
    const char* delegateHears;
};

const SheetCase kSheets[] = {
    {"a page sheet swiped past half way", UIModalPresentationPageSheet, {}, {195, 300}, {195, 800}, 30, true,
     "shouldDismiss willDismiss didDismiss"},
    {"a flick down", UIModalPresentationPageSheet, {}, {195, 300}, {195, 450}, 3, true, "shouldDismiss willDismiss didDismiss"},
    {"the automatic style", UIModalPresentationAutomatic, {}, {195, 300}, {195, 800}, 30, true,
     "shouldDismiss willDismiss didDismiss"},
    {"a form sheet on a phone", UIModalPresentationFormSheet, {}, {195, 300}, {195, 800}, 30, true,
     "shouldDismiss willDismiss didDismiss"},
    {"a short swipe settles back", UIModalPresentationPageSheet, {}, {195, 300}, {195, 450}, 30, false, "shouldDismiss willDismiss"},
    {"a sheet whose controller is modal in presentation", UIModalPresentationPageSheet,
     [](UIViewController* v, KZTGestureDelegate*) { objc::send(v, V::setModalInPresentation, true); }, {195, 300}, {195, 800}, 30, false,
     "didAttempt"},
    {"a delegate that refuses", UIModalPresentationPageSheet, [](UIViewController*, KZTGestureDelegate* d) { d->refuses = true; },
     {195, 300}, {195, 800}, 30, false, "shouldDismiss didAttempt"},
    {"an upward swipe", UIModalPresentationPageSheet, {}, {195, 600}, {195, 100}, 30, false, ""},
    {"a swipe that starts above the sheet", UIModalPresentationPageSheet, {}, {195, 20}, {195, 700}, 30, false, ""},
    {"full screen takes no swipe", UIModalPresentationFullScreen, {}, {195, 300}, {195, 800}, 30, false, ""},
};

class SheetSwipes : public ControllerGestures, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetSwipes, DismissOrSpringBackAndTellTheDelegate) {
    const SheetCase& c = GetParam();
    Ref<LogVC> root = LogVC::make("root");
    t.window->setRootViewController(root);
    t.window->layoutIfNeeded();
    Ref<LogVC> sheet = LogVC::make("sheet");
    sheet->setModalPresentationStyle(c.style);
    Ref<KZTGestureDelegate> d = KZTGestureDelegate::new_();
    sheet->presentationController()->setDelegate(d);
    if (c.setUp) c.setUp(sheet.get(), d.get());
    root->presentViewController(sheet, true);
    settle();
    CGRect rest = sheet->view()->frame();
    drag(c.from, c.to, c.steps);
    settle();
    EXPECT_EQ(root->presentedViewController() == nullptr, c.dismisses);
    EXPECT_EQ(controller_test::joined(d->calls), c.delegateHears);
    if (!c.dismisses) {
        EXPECT_EQ(sheet->view()->frame(), rest) << "back where it rests";
    } else {
        EXPECT_EQ(sheet->view()->superview(), nullptr);
        EXPECT_TRUE(CGAffineTransformIsIdentity(root->view()->transform())) << "the screen behind grows back";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SheetSwipes, ::testing::ValuesIn(kSheets), test_support::NameFromWhat());

// A sheet whose content scrolls: a drag down scrolls the content back first; at its top the sheet goes.
TEST_F(ControllerGestures, ContentThatScrollsScrollsBeforeTheSheetMoves) {
    Ref<UIViewController> root = UIViewController::new_();
    t.window->setRootViewController(root);
    t.window->layoutIfNeeded();
    Ref<UIViewController> sheet = UIViewController::new_();
    Ref<UIScrollView> list = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 390, 787)));
    list->setContentSize(CGSizeMake(390, 3000));
    list->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    sheet->view()->addSubview(list);
    root->presentViewController(sheet, false);
    settle();
    t.window->layoutIfNeeded();
    list->setContentOffset(CGPointMake(0, 300));
    drag(CGPointMake(195, 300), CGPointMake(195, 500), 20);
    settle();
    EXPECT_EQ(root->presentedViewController(), sheet.get()) << "the content scrolled instead";
    EXPECT_LT(list->contentOffset().y, 300);
    list->setContentOffset(CGPointMake(0, -list->adjustedContentInset().top));
    drag(CGPointMake(195, 300), CGPointMake(195, 800), 30);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "at its top the content leaves the drag to the sheet";
}

namespace {

// A pixel of the window as drawn (points, at scale 1).
CGPixelRGBA pixel(CGImage* image, double x, double y) { return CGImageGetPixelRGBA(image, size_t(x), size_t(y)); }

}  // namespace

// A page sheet is a card: rounded top corners, the presenting screen shrunk behind it, its top at the
// status bar's bottom, dimmed; the window and the presented view keep their frames, and everything
// comes back once the sheet is dismissed. A sheet over a sheet shrinks the first the same way.
TEST_F(ControllerGestures, APageSheetIsACardOverTheShrunkScreen) {
    Ref<UIViewController> root = UIViewController::new_();
    root->view()->setBackgroundColor(UIColor::whiteColor());
    t.window->setRootViewController(root);
    t.window->layoutIfNeeded();
    CGRect windowFrame = t.window->frame();
    Ref<UIViewController> first = UIViewController::new_(), second = UIViewController::new_();
    first->view()->setBackgroundColor(UIColor::redColor());
    second->view()->setBackgroundColor(UIColor::blueColor());
    root->presentViewController(first, false);
    settle();
    t.window->layoutIfNeeded();
    const double scale = (390.0 - 32) / 390;
    CGAffineTransform behind = root->view()->transform();
    EXPECT_NEAR(behind.a, scale, 1e-9);
    EXPECT_NEAR(behind.d, scale, 1e-9);
    EXPECT_NEAR(root->view()->frame().origin.y, 47, 1e-9) << "the card's top at the status bar's bottom";
    EXPECT_NEAR(root->view()->frame().origin.x, 16, 1e-9);
    EXPECT_EQ(root->view()->bounds().size, CGSizeMake(390, 844)) << "the screen keeps its size";
    EXPECT_EQ(t.window->frame(), windowFrame);
    CALayer* sheetLayer = first->view()->layer();
    EXPECT_EQ(objc::send(sheetLayer, CALayer::sel::cornerRadius), 10);
    EXPECT_EQ(objc::send(sheetLayer, CALayer::sel::maskedCorners), CACornerMask(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner));
    EXPECT_TRUE(objc::send(sheetLayer, CALayer::sel::masksToBounds));
    EXPECT_EQ(first->view()->frame(), CGRectMake(0, 57, 390, 787));
    // In pixels: the sheet's corner is cut round, its inside is red; the screen behind is dimmed white
    // inside the card and dark beside it.
    Ref<CGImage> shot = CALayerRenderToImage(t.window->layer(), CGSizeMake(390, 844), 1);
    ASSERT_TRUE(shot);
    CGPixelRGBA corner = pixel(shot.get(), 0, 57), inside = pixel(shot.get(), 20, 80);
    EXPECT_FALSE(corner.r > 200 && corner.g < 60) << "the corner is not the sheet's red";
    EXPECT_TRUE(inside.r > 200 && inside.g < 60 && inside.b < 60);
    CGPixelRGBA card = pixel(shot.get(), 195, 52), beside = pixel(shot.get(), 6, 52);
    EXPECT_GT(card.r, 100) << "the dimmed white card above the sheet";
    EXPECT_LT(beside.r, 60) << "dark beside the shrunk card";
    // A sheet over the sheet shrinks the first one the same way.
    first->presentViewController(second, false);
    settle();
    t.window->layoutIfNeeded();
    EXPECT_NEAR(first->view()->transform().a, scale, 1e-9);
    EXPECT_NEAR(first->view()->frame().origin.y, 47, 1e-9);
    EXPECT_EQ(first->view()->bounds().size, CGSizeMake(390, 787));
    first->dismissViewControllerAnimated(false);
    settle();
    t.window->layoutIfNeeded();
    EXPECT_TRUE(CGAffineTransformIsIdentity(first->view()->transform()));
    EXPECT_EQ(first->view()->frame(), CGRectMake(0, 57, 390, 787));
    root->dismissViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(CGAffineTransformIsIdentity(root->view()->transform()));
    EXPECT_EQ(objc::send(root->view()->layer(), CALayer::sel::cornerRadius), 0);
    EXPECT_FALSE(objc::send(root->view()->layer(), CALayer::sel::masksToBounds));
    EXPECT_EQ(objc::send(sheetLayer, CALayer::sel::cornerRadius), 0);
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 390, 844));
}

// While a finger holds a sheet part way down, a layout keeps it there and the card behind has grown
// part way back; turned on its side the phone shows no card, upright again it does.
TEST_F(ControllerGestures, AHeldSheetAndATurnedPhone) {
    Ref<UIViewController> root = UIViewController::new_();
    t.window->setRootViewController(root);
    t.window->layoutIfNeeded();
    Ref<UIViewController> sheet = UIViewController::new_();
    root->presentViewController(sheet, false);
    settle();
    t.window->layoutIfNeeded();
    Ref<UITouch> touch = t.window->beginTouch(CGPointMake(195, 300));
    t.window->moveTouch(touch.get(), CGPointMake(195, 320));
    t.window->moveTouch(touch.get(), CGPointMake(195, 500));
    t.window->layoutIfNeeded();
    EXPECT_EQ(sheet->view()->frame().origin.y, 57 + 200);
    double scale = root->view()->transform().a;
    EXPECT_GT(scale, (390.0 - 32) / 390);
    EXPECT_LT(scale, 1);
    t.window->endTouch(touch.get(), 0.5);  // held still: no flick, and 200 of 787 points is not half way
    settle();
    t.window->layoutIfNeeded();
    EXPECT_EQ(root->presentedViewController(), sheet.get());
    EXPECT_EQ(sheet->view()->frame().origin.y, 57);
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationLandscapeLeft);
    t.window->layoutIfNeeded();
    EXPECT_TRUE(CGAffineTransformIsIdentity(root->view()->transform())) << "no card in a compact height";
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 844, 390));
    t.scene->setInterfaceOrientationValue(UIInterfaceOrientationPortrait);
    t.window->layoutIfNeeded();
    EXPECT_NEAR(root->view()->transform().a, (390.0 - 32) / 390, 1e-9);
    EXPECT_EQ(root->view()->bounds().size, CGSizeMake(390, 844));
    root->dismissViewControllerAnimated(false);
    settle();
}

// A sheet on a phone on its side (a compact height) fills the screen, as a full-screen presentation
// looks: nothing rounded, nothing of the presenting screen showing; it is still a sheet, which a
// swipe down dismisses, the presenting screen showing behind it as it goes. Upright it is a card
// again, and it changes between the two when the device turns while it is shown.
struct SheetOnItsSideCase {
    const char* what;
    long style;
    bool presentedTurned;  // else presented upright and turned while shown
};

const SheetOnItsSideCase kSheetsOnTheirSide[] = {
    {"APageSheetPresentedOnItsSide", UIModalPresentationPageSheet, true},
    {"APageSheetTurnedWhileShown", UIModalPresentationPageSheet, false},
    {"AFormSheetTurnedWhileShown", UIModalPresentationFormSheet, false},
    {"TheAutomaticStylePresentedOnItsSide", UIModalPresentationAutomatic, true},
};

class SheetsOnTheirSide : public ControllerGestures, public ::testing::WithParamInterface<SheetOnItsSideCase> {
protected:
    Ref<CGImage> shot() {
        CGSize size = t.window->bounds().size;
        return CALayerRenderToImage(t.window->layer(), size, 1);
    }
    static bool red(CGPixelRGBA p) { return p.r > 200 && p.g < 60 && p.b < 60; }
    void turn(long orientation) {
        t.scene->setInterfaceOrientationValue(orientation);
        t.window->layoutIfNeeded();
    }
};

TEST_P(SheetsOnTheirSide, FillTheScreenAndAreSwipedDownAndAreCardsUpright) {
    const SheetOnItsSideCase& c = GetParam();
    Ref<UIViewController> root = UIViewController::new_();
    root->view()->setBackgroundColor(UIColor::whiteColor());
    t.window->setRootViewController(root);
    t.window->layoutIfNeeded();
    if (c.presentedTurned) turn(UIInterfaceOrientationLandscapeLeft);
    Ref<UIViewController> sheet = UIViewController::new_();
    sheet->view()->setBackgroundColor(UIColor::redColor());
    sheet->setModalPresentationStyle(c.style);
    root->presentViewController(sheet, true);
    settle();
    t.window->layoutIfNeeded();
    CALayer* sheetLayer = sheet->view()->layer();
    auto isCard = [&] {
        EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 57, 390, 787));
        EXPECT_EQ(objc::send(sheetLayer, CALayer::sel::cornerRadius), 10);
        EXPECT_NEAR(root->view()->transform().a, (390.0 - 32) / 390, 1e-9) << "the screen behind shrinks";
    };
    if (!c.presentedTurned) {
        isCard();
        turn(UIInterfaceOrientationLandscapeLeft);
    }
    EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 0, 844, 390)) << "the whole screen";
    EXPECT_EQ(objc::send(sheetLayer, CALayer::sel::cornerRadius), 0);
    EXPECT_TRUE(CGAffineTransformIsIdentity(root->view()->transform()));
    EXPECT_EQ(sheet->view()->safeAreaInsets().left, t.window->safeAreaInsets().left) << "the sheet has the screen's safe area";
    Ref<CGImage> full = shot();
    for (CGPoint p : {CGPointMake(1, 1), CGPointMake(422, 4), CGPointMake(842, 1), CGPointMake(422, 388)})
        EXPECT_TRUE(red(pixel(full.get(), p.x, p.y))) << "nothing of the screen behind at " << p.x << "," << p.y;
    // Held part way down, the sheet shows the (dimmed) screen behind above it; let go, it goes back.
    Ref<UITouch> touch = t.window->beginTouch(CGPointMake(422, 100));
    t.window->moveTouch(touch.get(), CGPointMake(422, 120));
    t.window->moveTouch(touch.get(), CGPointMake(422, 250));
    t.window->layoutIfNeeded();
    EXPECT_EQ(sheet->view()->frame().origin.y, 150);
    Ref<CGImage> held = shot();
    CGPixelRGBA above = pixel(held.get(), 422, 60);
    EXPECT_FALSE(red(above)) << "the screen behind shows above the sheet";
    EXPECT_GT(above.g, 100) << "white behind, dimmed";
    t.window->endTouch(touch.get(), 0.5);  // held still: 150 of 390 points is not half way
    settle();
    t.window->layoutIfNeeded();
    ASSERT_EQ(root->presentedViewController(), sheet.get());
    EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 0, 844, 390));
    // Upright it is a card again; on its side it fills the screen again.
    turn(UIInterfaceOrientationPortrait);
    isCard();
    turn(UIInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 0, 844, 390));
    EXPECT_EQ(objc::send(sheetLayer, CALayer::sel::cornerRadius), 0);
    // A swipe down past half its height dismisses it.
    drag(CGPointMake(422, 60), CGPointMake(422, 380), 30);
    settle();
    t.window->layoutIfNeeded();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_TRUE(CGAffineTransformIsIdentity(root->view()->transform()));
    Ref<CGImage> after = shot();
    EXPECT_EQ(pixel(after.get(), 422, 4).g, 255) << "the screen behind is back, undimmed";
    turn(UIInterfaceOrientationPortrait);
}

INSTANTIATE_TEST_SUITE_P(Table, SheetsOnTheirSide, ::testing::ValuesIn(kSheetsOnTheirSide), test_support::NameFromWhat());

}  // namespace
