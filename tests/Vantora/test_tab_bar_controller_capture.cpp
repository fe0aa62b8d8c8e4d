// UITabBarController(KZT) around a capture: during it the unselected tabs are placeholders carrying
// the same tab bar items; afterwards, and after a capture that fails half-way, the real tabs are back.
#include <gtest/gtest.h>

#include "BarEncoderSupport.h"
#include "Encoders/Bars/UITabBarController+KZT.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSNotification.h"
#include "Support/KZTNotifications.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UITabBarItem.h"

// A tab bar controller whose next `failures` list settings raise (a capture that fails half-way).
class KZTFailingTabBarController : public UITabBarController {
    // Registers the class with the runtime as a subclass of UITabBarController, so that the setter
    // below can replace the inherited one and still reach it through super.
    OBJC_CLASS(KZTFailingTabBarController, UITabBarController)
public:
    // At 0 the setter behaves as the superclass's does, so a test sets its tabs up first and
    // raises this number just before the capture.
    int failures = 0;
};

OBJC_IMPLEMENTATION(KZTFailingTabBarController) {
    objc::addMethod(cls, UITabBarController::sel::setViewControllers_animated,
                    [](KZTFailingTabBarController* self, NSArray* list, bool animated) {
                        if (self->failures > 0) {
                            // The count goes down before the raise, so a second setting made while
                            // the first exception is handled sees the lower number: 1 refuses one
                            // setting and lets the next through, 2 refuses both.
                            --self->failures;
                            NSException::raise("KZTTestFailure"_ns, "the list setter failed");
                        }
                        // The class is named so that the lookup starts above it. A plain send to
                        // self would come back into this lambda without end.
                        objc::sendSuper(self, KZTFailingTabBarController::class_(), UITabBarController::sel::setViewControllers_animated,
                                        list, animated);
                    });
}

// A coder that holds only a list of view controllers under "UIViewControllers" (a storyboard's tab bar
// controller, as far as the controller reads it).
class KZTTabListCoder : public NSCoder {
    OBJC_CLASS(KZTTabListCoder, NSCoder)
public:
    Ref<NSArray> list;
};

OBJC_IMPLEMENTATION(KZTTabListCoder) {
    using C = NSCoder::sel;
    // A null key is answered before utf8() is called on it. The lambda is copied into the methods
    // below, because they run after this local is gone.
    auto isList = [](NSString* key) { return key && key->utf8() == "UIViewControllers"; };
    objc::addMethod(cls, C::allowsKeyedCoding, [](KZTTabListCoder*) { return true; });
    objc::addMethod(cls, C::containsValueForKey, [isList](KZTTabListCoder*, NSString* key) { return isList(key); });
    // Both arms are written as Ref<NSObject> because the conditional needs one type. A key other
    // than the list's gives an empty reference.
    objc::addMethod(cls, C::decodeObjectForKey,
                    [isList](KZTTabListCoder* self, NSString* key) { return isList(key) ? Ref<NSObject>(self->list.get()) : Ref<NSObject>(); });
    objc::addMethod(cls, C::decodeBoolForKey, [](KZTTabListCoder*, NSString*) { return false; });
    // The literal decides the lambda's return type: 0l makes it long here, where the plain 0 of
    // the next method makes it int.
    objc::addMethod(cls, C::decodeIntegerForKey, [](KZTTabListCoder*, NSString*) { return 0l; });
    objc::addMethod(cls, C::decodeIntForKey, [](KZTTabListCoder*, NSString*) { return 0; });
    objc::addMethod(cls, C::decodeDoubleForKey, [](KZTTabListCoder*, NSString*) { return 0.0; });
}

namespace {

using Item = UIViewController_UITabBarControllerItem;
using S = UITabBarController_KZT::sel;

// A notification center calls its observers before the post returns, so the tabs are already
// swapped on the next line of a test. An exception raised in an observer comes out of this call
// too, which the failure test relies on.
void preCapture() { NSNotificationCenter::defaultCenter()->postNotificationName(KZTPreCaptureNotification, nullptr); }
void postCapture() { NSNotificationCenter::defaultCenter()->postNotificationName(KZTPostCaptureNotification, nullptr); }

Ref<UIViewController> tab(const char* title) {
    Ref<UIViewController> vc = UIViewController::new_();
    Ref<NSString> name = NSStr(title);
    // Each tab gets an item object of its own; shape() tells by that object which tab a
    // placeholder stands for.
    Ref<UITabBarItem> item = UITabBarItem::itemWithTitle(name, static_cast<UIImage*>(nullptr), 0l);
    objc::send(vc.get(), Item::sel::setTabBarItem, item.get());
    return vc;
}

// The controller's tabs: "=" for one of `originals` (by position), "p" for a placeholder carrying the
// item of the original at that position, "?" for anything else.
std::string shape(UITabBarController* tabs, const std::vector<Ref<UIViewController>>& originals) {
    // The list is used without a null check, so the controller must have one. A list that is too
    // short or too long shows as a string of the wrong length.
    Ref<NSArray> list = tabs->viewControllers();
    std::string s;
    size_t i = 0;
    for (auto* vc : list->of<UIViewController>()) {
        char c = '?';
        // Identity is tested first because the tabs here are plain UIViewControllers carrying
        // their own items: an original would also pass the placeholder test below. The bound on i
        // lets surplus controllers fall through to '?' instead of reading past the vector.
        if (i < originals.size() && vc == originals[i].get()) c = '=';
        else if (i < originals.size() && objc::object_getClass(vc) == UIViewController::class_()) {
            Ref<UITabBarItem> carried = objc::send(vc, Item::sel::tabBarItem);
            Ref<UITabBarItem> original = objc::send(originals[i].get(), Item::sel::tabBarItem);
            // The null check keeps two missing items from comparing equal and passing as a
            // placeholder.
            if (carried && carried == original) c = 'p';
        }
        s += c;
        ++i;
    }
    return s;
}

struct SwapCase {
    const char* what;
    long selected;  // index selected before the capture; -1: a controller outside the recorded list
    // The expected shape() while the capture runs, one letter a tab: with index 1 of three
    // selected, the outer two are swapped, "p=p".
    const char* during;
};

TEST(TabBarControllerCapture, UnselectedTabsArePlaceholdersWithTheSameItems) {
    const SwapCase cases[] = {
        {"second of three selected", 1, "p=p"},
        {"first of three selected", 0, "=pp"},
        {"last of three selected", 2, "pp="},
        {"selected controller not in the recorded list", -1, "ppp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<UIViewController>> originals = {tab("One"), tab("Two"), tab("Three")};
        Ref<UITabBarController> tabs = UITabBarController::new_();
        tabs->setViewControllers(NSArray::of(originals[0], originals[1], originals[2]));
        if (c.selected >= 0) {
            tabs->setSelectedIndex(c.selected);
        } else {
            // The recorded list no longer holds the controller shown.
            Ref<NSArray> recorded = NSArray::of(originals[0], originals[1], originals[2]);
            Ref<UIViewController> other = tab("Four");
            tabs->setViewControllers(NSArray::of(other));
            // This has to come after setting the list with "Four", so that the record and the list
            // differ. The controller then shows "Four" while the record names the other three;
            // none of those is the selected one, so all three become placeholders, "ppp".
            objc::send(tabs.get(), S::setKzt_arrangedViewControllers, recorded.get());
        }
        preCapture();
        EXPECT_EQ(shape(tabs, originals), c.during);
        postCapture();
        // In the last case this also shows which list is put back: the recorded three tabs, not
        // the single "Four" that was set before the capture.
        EXPECT_EQ(shape(tabs, originals), "===");
        // The saved list is dropped once it has been put back, which leaves the second
        // post-capture nothing to restore.
        EXPECT_FALSE(objc::send(tabs.get(), S::kzt_originalViewControllers));
        postCapture();  // a second post-capture changes nothing
        EXPECT_EQ(shape(tabs, originals), "===");
    }
}

TEST(TabBarControllerCapture, TheRealTabsComeBackAfterACaptureThatFailed) {
    std::vector<Ref<UIViewController>> originals = {tab("One"), tab("Two"), tab("Three")};
    Ref<KZTFailingTabBarController> tabs = ref_cast<KZTFailingTabBarController>(KZTFailingTabBarController::new_());
    tabs->setViewControllers(NSArray::of(originals[0], originals[1], originals[2]));
    tabs->setSelectedIndex(2);

    // A capture that never sent its post-capture notification, then the next one: the list saved first
    // is the one put back.
    preCapture();
    // The controller already holds "pp=" here. If this call saved that list over the first one,
    // the post-capture would bring back two placeholders and "===" would fail.
    preCapture();
    EXPECT_EQ(shape(tabs, originals), "pp=");
    postCapture();
    EXPECT_EQ(shape(tabs, originals), "===");

    // A swap that raises half-way: the real tabs are put back at once; when even that fails, the saved
    // list stays for the post-capture notification, which every capture sends, made or failed.
    struct Failure {
        const char* what;
        int failures;
        // Whether the saved list is still held after the raise, that is, whether the real tabs
        // still wait to be put back.
        bool savedAfterTheFailure;
    };
    // With 1, the swap is refused, the count reaches 0, and putting the real tabs back succeeds,
    // so nothing stays saved. With 2, the putting back is refused as well and the saved list is
    // all that still leads to the real tabs.
    const Failure failures[] = {
        {"the swapped list is refused", 1, false},
        {"the swapped list and the real one are refused", 2, true},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        tabs->failures = f.failures;
        EXPECT_ANY_THROW(preCapture());
        EXPECT_EQ(bool(objc::send(tabs.get(), S::kzt_originalViewControllers)), f.savedAfterTheFailure);
        // Both refusals are used up by now, so the setter works again. In the first case the tabs
        // are already back and this must leave them alone; in the second it restores them.
        postCapture();
        EXPECT_EQ(shape(tabs, originals), "===");
        EXPECT_FALSE(objc::send(tabs.get(), S::kzt_originalViewControllers));
    }
}

TEST(TabBarControllerCapture, DirectChildrenStayChildrenOnTop) {
    std::vector<Ref<UIViewController>> originals = {tab("One"), tab("Two")};
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(originals[0], originals[1]));
    Ref<UIViewController> overlay = UIViewController::new_();
    // The usual UIKit order for a contained controller: add the child, then its view, then tell it
    // that the move is done.
    tabs->addChildViewController(overlay);
    tabs->view()->addSubview(overlay->view());
    overlay->didMoveToParentViewController(tabs);

    // Holds when the overlay is still a child and its view is the last subview, the one drawn in
    // front. It is asked during and after the capture, since the tab list changes both times.
    auto overlayOnTop = [&] {
        Ref<NSArray> children = tabs->childViewControllers();
        Ref<NSArray> subviews = tabs->view()->subviews();
        return children->indexOfObjectIdenticalTo(overlay.get()) != NSNotFound && subviews->lastObject() == overlay->view();
    };
    preCapture();
    // No index was set, so this counts on the first tab being selected by default.
    EXPECT_EQ(shape(tabs, originals), "=p");
    EXPECT_TRUE(overlayOnTop());
    postCapture();
    EXPECT_EQ(shape(tabs, originals), "==");
    EXPECT_TRUE(overlayOnTop());
}

TEST(TabBarControllerCapture, ArrangedIdentifiers) {
    Ref<UITabBarController> empty = UITabBarController::new_();
    Ref<NSObject> none = bar_test::valueOf(empty.get(), "kztArrangedViewControllersIds");
    auto* emptyList = objc::dyn<NSArray>(none.get());
    ASSERT_TRUE(emptyList);  // an empty list, not nothing
    EXPECT_EQ(emptyList->count(), 0u);
    preCapture();
    // A controller without tabs may answer with no list or with an empty one; both count as 0.
    EXPECT_EQ(empty->viewControllers() ? empty->viewControllers()->count() : 0u, 0u);
    postCapture();
    EXPECT_EQ(empty->viewControllers() ? empty->viewControllers()->count() : 0u, 0u);

    std::vector<Ref<UIViewController>> originals = {tab("One"), tab("Two")};
    Ref<UITabBarController> tabs = UITabBarController::new_();
    tabs->setViewControllers(NSArray::of(originals[0], originals[1]));
    // Joins the identifiers with single spaces, in list order, so that they compare directly with
    // the text pointers() builds. A value that is not a list gives no text and fails the
    // comparison.
    auto identifiers = [&] {
        Ref<NSObject> ids = bar_test::valueOf(tabs.get(), "kztArrangedViewControllersIds");
        auto* list = objc::dyn<NSArray>(ids.get());
        std::string s;
        if (list)
            for (auto* id : list->of<NSString>()) s += (s.empty() ? "" : " ") + id->utf8();
        return s;
    };
    auto pointers = [&](const Ref<NSArray>& list) {
        std::string s;
        for (auto* vc : list->of<UIViewController>()) s += (s.empty() ? "" : " ") + objc::pointerText(vc);
        return s;
    };
    std::string real = pointers(tabs->viewControllers());
    EXPECT_EQ(identifiers(), real);
    preCapture();
    // During the capture the document names what the capture holds: the selected tab and placeholders.
    EXPECT_EQ(identifiers(), pointers(tabs->viewControllers()));
    // `originals` keeps the real tabs alive, so a placeholder cannot take over one of their
    // addresses and the two texts must differ.
    EXPECT_NE(identifiers(), real);
    postCapture();
    EXPECT_EQ(identifiers(), real);
}

}  // namespace

namespace {

TEST(TabBarControllerCapture, ADecodedControllerHasItsDecodedTabsRecorded) {
    std::vector<Ref<UIViewController>> originals = {tab("One"), tab("Two")};
    Ref<KZTTabListCoder> coder = ref_cast<KZTTabListCoder>(KZTTabListCoder::new_());
    coder->list = NSArray::of(originals[0], originals[1]);
    // The test never calls setViewControllers here, so the identifiers checked below can come only
    // from the decoding. The coder needs its list before this line, since the initializer reads
    // it.
    Ref<UITabBarController> tabs = ref_cast<UITabBarController>(
        objc::init(UITabBarController::alloc(), UIViewController::sel::initWithCoder, static_cast<NSCoder*>(coder.get())));
    ASSERT_TRUE(tabs);
    Ref<NSObject> ids = bar_test::valueOf(tabs.get(), "kztArrangedViewControllersIds");
    auto* list = objc::dyn<NSArray>(ids.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(bar_test::describeValue(static_cast<NSObject*>(list->objectAtIndex(0))), objc::pointerText(originals[0].get()));
    EXPECT_EQ(bar_test::describeValue(static_cast<NSObject*>(list->objectAtIndex(1))), objc::pointerText(originals[1].get()));
    preCapture();
    EXPECT_EQ(shape(tabs, originals), "=p");
    postCapture();
    EXPECT_EQ(shape(tabs, originals), "==");
}

}  // namespace
