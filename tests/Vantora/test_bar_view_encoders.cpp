// The encoders of bars and the objects around them: navigation bars, navigation items, tab bars,
// search bars, split view controllers and toolbars, their lists and the values they leave out, with
// the appearances asked only on systems that have them.
#include <gtest/gtest.h>

#include <functional>

#include "BarEncoderSupport.h"
#include "Encoders/Bars/UINavigationBar+KZT.h"
#include "Foundation/NSProcessInfo.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UISplitViewController.h"
#include "UIKit/UITabBar.h"
#include "UIKit/UITabBarItem.h"
#include "UIKit/UIToolbar.h"

namespace {

using bar_test::describeValue;
using bar_test::namesOf;
using bar_test::valueOf;
using NB = UINavigationBar::sel;
using NI = UINavigationItem::sel;

// The names of a list that follow another list (the base's), or "not a suffix".
std::vector<std::string> after(const std::vector<std::string>& all, const std::vector<std::string>& base) {
    // The size is tested first because std::equal reads as many names from the full list as the
    // base list has. If the base does not lead, the result is a single sentence that matches no
    // expected list, so the failure message explains itself. With 20 base names in a list of 24,
    // the last 4 are returned.
    if (all.size() < base.size() || !std::equal(base.begin(), base.end(), all.begin())) return {"the base list does not lead"};
    return {all.begin() + base.size(), all.end()};
}

// The simulated system version, put back when the object goes.
struct SystemVersion {
    // The version belongs to the whole process, so it affects every check made while this object
    // lives. Declare it after the checks that need the normal version.
    explicit SystemVersion(long major) { NSProcessInfo::processInfo()->setOperatingSystemVersion({major, 0, 0}); }
    ~SystemVersion() { NSProcessInfo::processInfo()->resetOperatingSystemVersion(); }
};

// Gives the same text as an encoded identifier, with "nil" for a missing object, so it can be
// compared directly with what describeValue returns.
template <class T>
std::string idOf(const Ref<T>& object) {
    return object ? objc::pointerText(object.get()) : std::string("nil");
}

// An appearance that differs from a new one by its background colour. The difference matters
// because the encoders give no identifier for an unchanged appearance. Each call makes a separate
// object, so two of them never share an identifier.
Ref<UINavigationBarAppearance> tealAppearance() {
    Ref<UINavigationBarAppearance> a = UINavigationBarAppearance::new_();
    a->setBackgroundColor(UIColor::systemTealColor());
    return a;
}

// Checks the bar's own names after those of a plain view, then an empty bar, then a bar with two
// items. Without items the identifier lists must be missing, not empty.
TEST(NavigationBarEncoder, ListsAndIdentifiers) {
    Ref<UIView> plainView = UIView::new_();
    Ref<UINavigationBar> bar = UINavigationBar::new_();
    EXPECT_EQ(after(namesOf(bar), namesOf(plainView)),
              (std::vector<std::string>{"kztLeftBarButtonItemsIDs", "kztRightBarButtonItemsIDs", "kztTopNavigationItemID",
                                        "kztTopNavigationItem", "kztStandardAppearanceItemID", "kztCompactAppearanceItemID",
                                        "kztScrollEdgeAppearanceItemID", "kztCompactScrollEdgeAppearanceItemID",
                                        "kztTitleTextAttributesEncodedString", "kztLargeTitleTextAttributesEncodedString",
                                        "kztBackIndicatorImageRenderingMode", "kztBackIndicatorTransitionMaskImageRenderingMode",
                                        "kztBackNavigationItem", "kztLocked", "kztNavigationItemsIDs"}));

    // A standalone bar with no items.
    for (const char* name : {"kztNavigationItemsIDs", "kztLeftBarButtonItemsIDs", "kztRightBarButtonItemsIDs", "kztTopNavigationItem",
                             "kztTopNavigationItemID", "kztBackNavigationItem", "kztStandardAppearanceItemID", "kztCompactAppearanceItemID"})
        EXPECT_FALSE(valueOf(bar.get(), name)) << name;

    Ref<UINavigationItem> first = objc::init(UINavigationItem::alloc(), NI::initWithTitle, "First"_ns);
    Ref<UINavigationItem> second = objc::init(UINavigationItem::alloc(), NI::initWithTitle, "Second"_ns);
    Ref<UIBarButtonItem> a = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAdd, nullptr, nullptr);
    Ref<UIBarButtonItem> b = UIBarButtonItem::flexibleSpaceItem();
    // The buttons go on the second item because the bar reports those of its top item, which is
    // the last one in its list.
    second->setRightBarButtonItems(NSArray::of(a, b));
    // With these two items, the second is on top and the first is the one to go back to.
    bar->setItems(NSArray::of(first, second));
    std::string firstID = objc::pointerText(first.get()), secondID = objc::pointerText(second.get());

    // Joins a list of identifiers with spaces so that order and number are checked in one
    // comparison. A value that is not a list, such as a single identifier or nothing, is described
    // as it is.
    auto texts = [&](const char* name) {
        Ref<NSObject> value = valueOf(bar.get(), name);
        auto* list = objc::dyn<NSArray>(value.get());
        if (!list) return describeValue(value);
        std::string s;
        for (auto* e : list->of<NSString>()) s += (s.empty() ? "" : " ") + e->utf8();
        return s;
    };
    EXPECT_EQ(texts("kztNavigationItemsIDs"), firstID + " " + secondID);
    EXPECT_EQ(texts("kztTopNavigationItemID"), secondID);
    EXPECT_EQ(texts("kztRightBarButtonItemsIDs"), objc::pointerText(a.get()) + " " + objc::pointerText(b.get()));
    // The top item has no left buttons, which again gives nothing instead of an empty list.
    EXPECT_EQ(texts("kztLeftBarButtonItemsIDs"), "nil");
    // These two properties give the navigation items themselves and not their identifiers, so the
    // check is that they are the very same objects.
    Ref<NSObject> backItem = valueOf(bar.get(), "kztBackNavigationItem"), topItem = valueOf(bar.get(), "kztTopNavigationItem");
    EXPECT_EQ(backItem.get(), static_cast<NSObject*>(first.get()));
    EXPECT_EQ(topItem.get(), static_cast<NSObject*>(second.get()));
}

// The steps run in order on one bar, and each builds on the state left by those before it: the
// second step, for example, changes the standard appearance that the first one set. Reordering or
// removing a step changes what the later ones test.
TEST(NavigationBarEncoder, AppearancesAndBackIndicators) {
    Ref<UINavigationBar> bar = UINavigationBar::new_();
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* name;
        // A function and not a text, because the expected identifier can only be read after the
        // step's change has been made.
        std::function<std::string()> expected;
    };
    // Asks the bar for its appearance at the time of the check, so the test does not depend on
    // whether the bar keeps the object it was given. The getter is captured by reference, so it
    // must be a selector that outlives the steps and not a temporary.
    auto held = [&](const objc::Sel<Ref<UINavigationBarAppearance>()>& getter) {
        return [&bar, &getter] {
            Ref<UINavigationBarAppearance> a = objc::send(bar.get(), getter);
            return a ? objc::pointerText(a.get()) : std::string("nil");
        };
    };
    auto nil = [] { return std::string("nil"); };
    Ref<UIImage> chevron = bar_test::solidImage(6, 10, 10, 10);
    Ref<UINavigationBarAppearance> compact = tealAppearance(), compactScrollEdge = tealAppearance();
    const Step steps[] = {
        {"a new, unchanged standard appearance", [&] { bar->setStandardAppearance(UINavigationBarAppearance::new_()); },
         "kztStandardAppearanceItemID", nil},
        {"its background changed", [&] { bar->standardAppearance()->setBackgroundColor(UIColor::redColor()); }, "kztStandardAppearanceItemID",
         held(NB::standardAppearance)},
        {"no compact appearance", [] {}, "kztCompactAppearanceItemID", nil},
        {"a customised compact appearance", [&] { objc::send(bar.get(), NB::setCompactAppearance, compact.get()); },
         "kztCompactAppearanceItemID", held(NB::compactAppearance)},
        {"a customised compact scroll-edge appearance",
         [&] { objc::send(bar.get(), NB::setCompactScrollEdgeAppearance, compactScrollEdge.get()); }, "kztCompactScrollEdgeAppearanceItemID",
         held(NB::compactScrollEdgeAppearance)},
        {"a back indicator image alone", [&] { objc::send(bar.get(), NB::setBackIndicatorImage, chevron.get()); },
         "kztBackIndicatorImageRenderingMode", [] { return std::string("0"); }},
        {"no mask image, no mask rendering mode", [] {}, "kztBackIndicatorTransitionMaskImageRenderingMode", nil},
    };
    // The change comes before both the encoded value and the expected one are read, so the two
    // describe the same state of the bar.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(describeValue(valueOf(bar.get(), s.name)), s.expected());
    }
    // Before iOS 15 the compact scroll-edge appearance is never asked for.
    SystemVersion older(14);
    // The appearance set in the steps above is still on the bar, so the missing value comes from
    // the system version alone. The version is restored when the test ends.
    EXPECT_FALSE(valueOf(bar.get(), "kztCompactScrollEdgeAppearanceItemID"));
}

// Walks one item through cumulative steps. A standard appearance gives no identifier when it is
// absent and none when it is new and unchanged; only the customised one is named.
TEST(NavigationItemEncoder, ValuesAndAppearances) {
    Ref<UINavigationItem> item = objc::init(UINavigationItem::alloc(), NI::initWithTitle, "Inbox"_ns);
    EXPECT_EQ(namesOf(item), (std::vector<std::string>{"kztHidesSearchBarWhenScrolling", "kztLargeTitleDisplayMode",
                                                        "kztStandardAppearanceItemID", "kztCompactAppearanceItemID",
                                                        "kztScrollEdgeAppearanceItemID", "kztCompactScrollEdgeAppearanceItemID",
                                                        "kztTitle", "kztTitleViewItemID", "kztPrompt", "kztBackBarButtonItem",
                                                        "kztBackButtonTitle", "kztHidesBackButton", "kztBackButtonDisplayMode",
                                                        "kztSearchController"}));
    // The title view and the back item are held here because the steps compare against them after
    // handing them to the item.
    Ref<UIView> titleView = UIView::new_();
    Ref<UIBarButtonItem> back = UIBarButtonItem::itemWithTitle("Mail"_ns, UIBarButtonItemStylePlain, nullptr, nullptr);
    Ref<UINavigationBarAppearance> compactScrollEdge = tealAppearance();
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* name;
        std::function<std::string()> expected;
    };
    // Wraps a fixed text as a function, to match the steps whose answer has to be worked out late.
    // It keeps only the pointer, which is fine for the string literals passed to it.
    auto text = [](const char* t) { return [t] { return std::string(t); }; };
    const Step steps[] = {
        {"title", [] {}, "kztTitle", text("Inbox")},
        {"no standard appearance", [] {}, "kztStandardAppearanceItemID", text("nil")},
        {"a pristine standard appearance", [&] { item->setStandardAppearance(UINavigationBarAppearance::new_()); },
         "kztStandardAppearanceItemID", text("nil")},
        {"a customised standard appearance", [&] { item->setStandardAppearance(tealAppearance()); }, "kztStandardAppearanceItemID",
         [&] { return idOf(objc::send(item.get(), NI::standardAppearance)); }},
        {"a customised compact scroll-edge appearance",
         [&] { objc::send(item.get(), NI::setCompactScrollEdgeAppearance, compactScrollEdge.get()); }, "kztCompactScrollEdgeAppearanceItemID",
         [&] { return idOf(objc::send(item.get(), NI::compactScrollEdgeAppearance)); }},
        {"no title view", [] {}, "kztTitleViewItemID", text("nil")},
        {"a title view", [&] { objc::send(item.get(), NI::setTitleView, titleView.get()); }, "kztTitleViewItemID",
         [&] { return objc::pointerText(titleView.get()); }},
        {"the back item read by its private key", [&] { objc::send(item.get(), NI::setBackBarButtonItem, back.get()); },
         "kztBackBarButtonItem", [&] { return describeValue(static_cast<NSObject*>(back.get())); }},
        {"hides the back button", [&] { objc::send(item.get(), NI::setHidesBackButton, true); }, "kztHidesBackButton", text("1")},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(describeValue(valueOf(item.get(), s.name)), s.expected());
    }
    Ref<NSObject> outside = objc::send(UINavigationItem::class_(), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject,
                                       "kztBarItemTitle"_ns, id(item.get()));
    // A bar item's title is not one of the navigation item's names, although the navigation item
    // has a title property under another name.
    EXPECT_FALSE(outside);
    SystemVersion older(14);
    EXPECT_FALSE(valueOf(item.get(), "kztCompactScrollEdgeAppearanceItemID"));
}

// Covers the identifiers of the items, which must follow the order of the bar, and the scroll-edge
// appearance, which depends on the system version.
TEST(TabBarEncoder, ItemsAndAppearances) {
    Ref<UIView> plainView = UIView::new_();
    Ref<UITabBar> bar = UITabBar::new_();
    EXPECT_EQ(after(namesOf(bar), namesOf(plainView)),
              (std::vector<std::string>{"kztUnselectedItemTintColor", "kztTabBarItemsIDs", "kztStandardAppearanceItemID",
                                        "kztScrollEdgeAppearanceItemID"}));
    EXPECT_FALSE(valueOf(bar.get(), "kztTabBarItemsIDs"));  // nothing, not an empty list
    EXPECT_FALSE(valueOf(bar.get(), "kztStandardAppearanceItemID"));
    std::vector<Ref<UITabBarItem>> items = {UITabBarItem::itemWithSystemItem(UITabBarSystemItemHistory, 0),
                                            UITabBarItem::itemWithSystemItem(UITabBarSystemItemSearch, 1),
                                            UITabBarItem::itemWithSystemItem(UITabBarSystemItemMore, 2)};
    bar->setItems(NSArray::of(items[0], items[1], items[2]));
    Ref<NSObject> ids = valueOf(bar.get(), "kztTabBarItemsIDs");
    auto* list = objc::dyn<NSArray>(ids.get());
    ASSERT_TRUE(list);
    // Both texts are built with a space after each identifier, so they match only if the
    // identifiers, their order and their number agree.
    std::string listed, expected;
    for (auto* e : list->of<NSString>()) listed += e->utf8() + " ";
    for (auto& item : items) expected += objc::pointerText(item.get()) + " ";
    EXPECT_EQ(listed, expected);

    Ref<UITabBarAppearance> custom = UITabBarAppearance::new_();
    custom->setShadowColor(UIColor::redColor());
    objc::send(bar.get(), UITabBar::sel::setScrollEdgeAppearance, custom.get());
    // Read back from the bar, because the identifier to expect is that of the object the bar now
    // holds.
    Ref<UITabBarAppearance> held = objc::send(bar.get(), UITabBar::sel::scrollEdgeAppearance);
    EXPECT_EQ(describeValue(valueOf(bar.get(), "kztScrollEdgeAppearanceItemID")), objc::pointerText(held.get()));
    // The customised appearance stays set, so going back to version 14 is the only thing that can
    // make the value disappear.
    SystemVersion older(14);
    EXPECT_FALSE(valueOf(bar.get(), "kztScrollEdgeAppearanceItemID"));
}

// Only the normal state, 0, and the disabled state, 2, are reported. Images set for highlighted
// and selected alone give no value at all. The last case sets 2 before 0 and expects "0 2", so the
// result follows the encoder's order and not the order of the calls.
TEST(SearchBarEncoder, SearchFieldImagesOfTheNormalAndDisabledStates) {
    Ref<UIImage> image = bar_test::solidImage(4, 1, 2, 3);
    struct Case {
        const char* what;
        std::vector<unsigned long> states;
        const char* listed;
    };
    const Case cases[] = {
        {"none", {}, "nil"},
        {"disabled only", {2}, "2"},
        {"highlighted and selected only", {1, 4}, "nil"},
        {"normal and disabled", {2, 0}, "0 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bar for each case, so images from one case cannot appear in the next.
        Ref<UISearchBar> bar = UISearchBar::new_();
        for (unsigned long s : c.states) objc::send(bar.get(), UISearchBar::sel::setSearchFieldBackgroundImage_forState, image.get(), s);
        Ref<NSObject> value = valueOf(bar.get(), "kztSearchFieldBackgroundImagesForState");
        auto* list = objc::dyn<NSArray>(value.get());
        // Starting from "nil" only when there is no list keeps a missing value apart from an empty
        // list, which would leave the text empty and fail the "nil" cases.
        std::string listed = list ? "" : "nil";
        if (list)
            for (auto* e : list->of<NSDictionary>()) {
                auto* state = objc::dyn<NSNumber>(static_cast<NSObject*>(e->objectForKey("state"_ns)));
                listed += (listed.empty() ? "" : " ") + (state ? state->stringValue()->utf8() : std::string("not a number"));
                EXPECT_GT(e->count(), 1u);  // the image's own entries come with the state
            }
        EXPECT_EQ(listed, c.listed);
    }
}

// The style is the one name added after those of a plain view controller. It is set through the
// initialiser and comes back as its number.
TEST(SplitViewControllerEncoder, StyleAfterTheControllerList) {
    Ref<UIViewController> plain = UIViewController::new_();
    Ref<UISplitViewController> split = objc::init(UISplitViewController::alloc(), UISplitViewController::sel::initWithStyle, 2l);
    EXPECT_EQ(after(namesOf(split), namesOf(plain)), (std::vector<std::string>{"kztSplitViewControllerStyle"}));
    EXPECT_EQ(describeValue(valueOf(split.get(), "kztSplitViewControllerStyle")), "2");
}

// A new toolbar already hands out a standard appearance, yet no identifier is reported for it
// until something in it is changed.
TEST(ToolbarEncoder, ItemsAndAppearances) {
    Ref<UIView> plainView = UIView::new_();
    Ref<UIToolbar> toolbar = UIToolbar::new_();
    EXPECT_EQ(after(namesOf(toolbar), namesOf(plainView)),
              (std::vector<std::string>{"kztItemsIDs", "kztBarPosition", "kztStandardAppearanceItemID", "kztCompactAppearanceItemID",
                                        "kztScrollEdgeAppearanceItemID", "kztCompactScrollEdgeAppearanceItemID"}));
    EXPECT_FALSE(valueOf(toolbar.get(), "kztItemsIDs"));
    EXPECT_FALSE(valueOf(toolbar.get(), "kztStandardAppearanceItemID"));
    EXPECT_FALSE(valueOf(toolbar.get(), "kztCompactAppearanceItemID"));
    // Changes the appearance in place, through the object the toolbar returns, without setting it
    // again. The identifier expected below is read from the toolbar after this change.
    toolbar->standardAppearance()->setBackgroundColor(UIColor::greenColor());
    Ref<UIToolbarAppearance> held = toolbar->standardAppearance();
    EXPECT_EQ(describeValue(valueOf(toolbar.get(), "kztStandardAppearanceItemID")), objc::pointerText(held.get()));
}

}  // namespace
