// The bar appearance encoders: what a navigation bar, toolbar or tab bar appearance and its item
// appearances report against the pristine appearances of the catalogue, how a background was
// configured, the default catalogue with its state lookups and bar metrics, and the state-appearance
// predicates.
#include <gtest/gtest.h>

#include <functional>

#include "BarEncoderSupport.h"
#include "Encoders/Bars/KZTDefaultAppearanceCatalog.h"
#include "Encoders/Bars/UIBarAppearance+KZT.h"
#include "Encoders/Bars/UIBarButtonItemAppearance+KZT.h"
#include "Encoders/Bars/UIBarButtonItemStateAppearance+KZT.h"
#include "Encoders/Bars/UINavigationBarAppearance+KZT.h"
#include "Encoders/Bars/UITabBarAppearance+KZT.h"
#include "Encoders/Bars/UITabBarItemAppearance+KZT.h"
#include "Encoders/Bars/UITabBarItemStateAppearance+KZT.h"
#include "Encoders/Bars/UIToolbarAppearance+KZT.h"
#include "Foundation/NSLog.h"
#include "UIKit/UIBarAppearance.h"
#include "UIKit/UIBarItemAppearance.h"

namespace {

using bar_test::coloured;
using bar_test::describeValue;
using bar_test::namesOf;
using bar_test::valueOf;
using Catalog = KZTDefaultAppearanceCatalog;
using NA = UINavigationBarAppearance::sel;
using TA = UITabBarAppearance::sel;

// The names among `names` that have a value, space-separated.
std::string reported(id object, const std::vector<std::string>& names) {
    // A name the object does not list and a listed name without a value both come back null from
    // valueOf, so both are left out here. A misspelt name in an expected set would therefore pass
    // as "not reported"; the namesOf comparisons further down are what pin the spelling.
    std::string s;
    // The result follows the order of `names`, not the order in which anything was changed, so
    // each expected text has to be written in that order.
    for (const auto& name : names)
        if (valueOf(object, name.c_str())) s += (s.empty() ? "" : " ") + name;
    return s.empty() ? "none" : s;
}

// The static reference keeps the image alive for the whole run, which is what makes returning a
// bare pointer possible. Every call gives the same object, so tests that need equal bytes in a
// different object build their own with solidImage.
UIImage* chevron() {
    static Ref<UIImage> image = bar_test::solidImage(6, 10, 10, 10);
    return image.get();
}

// The order counts twice: reported() joins the names in it, and ValuesAndIdentifiers compares it
// element by element with the list the encoder gives.
const std::vector<std::string> navigationOwn = {
    "kztTitleTextAttributesEncodedString", "kztTitlePositionAdjustment", "kztLargeTitleTextAttributesEncodedString",
    "kztBackIndicatorImage", "kztBackIndicatorTransitionMaskImage", "kztButtonAppearanceId", "kztDoneButtonAppearanceId",
    "kztBackButtonAppearanceId"};
// These names close the lists of navigation bar, toolbar and tab bar appearances alike, after each
// kind's own names, so the list tests append them last.
const std::vector<std::string> barCommon = {"kztBackgroundColor", "kztBackgroundImage", "kztBackgroundImageContentMode",
                                            "kztShadowColor", "kztShadowImage", "kztBarAppearanceConfigureWithType"};

// One row: `change` is applied to a new appearance, then `reported` is the joined text expected
// from reported() over navigationOwn, and `isDefault` the expected answer of kzt_isDefault.
struct NavigationCase {
    const char* what;
    std::function<void(UINavigationBarAppearance*)> change;
    const char* reported;
    bool isDefault;
};

TEST(NavigationBarAppearanceEncoder, ReportsOnlyWhatDiffersFromThePristineAppearance) {
    // The row that sets the title position to zero calls the setter and still expects "none": what
    // counts is the value compared with the pristine one, not whether a setter ran. The back
    // indicator row sets two images in one call and so expects two names, in the order of
    // navigationOwn.
    const NavigationCase cases[] = {
        {"unchanged", [](UINavigationBarAppearance*) {}, "none", true},
        {"large title attributes only",
         [](UINavigationBarAppearance* a) { a->setLargeTitleTextAttributes(coloured(UIColor::redColor())); },
         "kztLargeTitleTextAttributesEncodedString", false},
        {"title position (0, -2)", [](UINavigationBarAppearance* a) { objc::send(a, NA::setTitlePositionAdjustment, UIOffset{0, -2}); },
         "kztTitlePositionAdjustment", false},
        {"title position set back to zero", [](UINavigationBarAppearance* a) { objc::send(a, NA::setTitlePositionAdjustment, UIOffset{0, 0}); },
         "none", true},
        {"back indicator with its mask",
         [](UINavigationBarAppearance* a) { objc::send(a, NA::setBackIndicatorImage_transitionMaskImage, chevron(), chevron()); },
         "kztBackIndicatorImage kztBackIndicatorTransitionMaskImage", false},
        {"a changed button appearance",
         [](UINavigationBarAppearance* a) { a->buttonAppearance()->normal()->setTitleTextAttributes(coloured(UIColor::greenColor())); },
         "kztButtonAppearanceId", false},
        {"a changed done button appearance",
         [](UINavigationBarAppearance* a) { a->doneButtonAppearance()->highlighted()->setTitlePositionAdjustment(UIOffset{1, 1}); },
         "kztDoneButtonAppearanceId", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new appearance for each row keeps one row's change from showing up in the next.
        Ref<UINavigationBarAppearance> appearance = UINavigationBarAppearance::new_();
        c.change(appearance.get());
        // Only the navigation bar's own names are asked. The common ones include
        // kztBarAppearanceConfigureWithType, which has the value 0 even on an untouched
        // appearance, so with them "none" could not come out.
        EXPECT_EQ(reported(appearance.get(), navigationOwn), c.reported);
        // The predicate has to agree with the names: in the table it is true exactly where "none"
        // is expected.
        EXPECT_EQ(bool(objc::send(appearance.get(), UINavigationBarAppearance_KZT::sel::kzt_isDefault)), c.isDefault);
    }
}

TEST(NavigationBarAppearanceEncoder, ValuesAndIdentifiers) {
    Ref<UINavigationBarAppearance> appearance = UINavigationBarAppearance::new_();
    appearance->setLargeTitleTextAttributes(coloured(UIColor::redColor()));
    objc::send(appearance.get(), NA::setTitlePositionAdjustment, UIOffset{0, -2});
    // This pointer is kept to compare identities below: the appearance has to go on holding this
    // very object for the reported identifier to match.
    UIBarButtonItemAppearance* buttons = appearance->buttonAppearance();
    buttons->normal()->setTitleTextAttributes(coloured(UIColor::greenColor()));

    // One attribute dictionary, with no states.
    Ref<NSDictionary> large = coloured(UIColor::redColor());
    // The expected text is encoded from a dictionary built separately, so the match rests on the
    // encoded content and not on sharing the dictionary that was set.
    EXPECT_TRUE(valueOf(appearance.get(), "kztLargeTitleTextAttributesEncodedString")->isEqual(kzt_encodedStringFromTextAttributes(large)));
    Ref<NSObject> position = valueOf(appearance.get(), "kztTitlePositionAdjustment");
    auto* boxed = objc::dyn<NSValue>(position.get());
    // A fatal check, because the lines after it dereference `boxed`; it is null when the value is
    // missing or is not an NSValue.
    ASSERT_TRUE(boxed);
    // The type text says a UIOffset structure of two doubles. It is checked before the value is
    // unboxed as a UIOffset, so a value boxed as another type shows up here by name.
    EXPECT_STREQ(boxed->objCType(), "{UIOffset=dd}");
    EXPECT_EQ(boxed->value<UIOffset>(), (UIOffset{0, -2}));
    // A nested appearance is reported by the pointer text of the object itself, so an encoder that
    // answered with the identifier of a copy would fail here.
    EXPECT_EQ(describeValue(valueOf(appearance.get(), "kztButtonAppearanceId")), objc::pointerText(buttons));

    // `navigation` starts as a copy of the navigation bar's own names, while `toolbar` has just
    // the two button appearances. With the six common names appended they come to 14 and 8 names.
    std::vector<std::string> navigation = navigationOwn, toolbar = {"kztButtonAppearanceId", "kztDoneButtonAppearanceId"};
    navigation.insert(navigation.end(), barCommon.begin(), barCommon.end());
    toolbar.insert(toolbar.end(), barCommon.begin(), barCommon.end());
    // Vectors are compared, so a missing, extra or reordered name fails, unlike with reported(),
    // which says nothing about names it was not asked for.
    EXPECT_EQ(namesOf(appearance), navigation);
    Ref<UIToolbarAppearance> toolbarAppearance = UIToolbarAppearance::new_();
    EXPECT_EQ(namesOf(toolbarAppearance), toolbar);
}

// `make` returns a reference to the base class so that navigation bar, toolbar and tab bar
// appearances fit in one table; `type` is the number expected under
// kztBarAppearanceConfigureWithType.
struct ConfigureCase {
    const char* what;
    std::function<Ref<UIBarAppearance>()> make;
    long type;
};

TEST(BarAppearanceEncoder, RecordsHowTheBackgroundWasConfigured) {
    // The rows fix the numbers: 0 for never configured, 1 for the default background, 2 for
    // opaque, 3 for transparent. The last configure call decides, so transparent followed by
    // opaque gives 2.
    const ConfigureCase cases[] = {
        {"made and left alone", [] { return Ref<UIBarAppearance>(UINavigationBarAppearance::new_()); }, 0},
        {"default background",
         [] {
             Ref<UIBarAppearance> a = UIToolbarAppearance::new_();
             a->configureWithDefaultBackground();
             return a;
         },
         1},
        {"transparent, then opaque",
         [] {
             Ref<UIBarAppearance> a = UITabBarAppearance::new_();
             a->configureWithTransparentBackground();
             a->configureWithOpaqueBackground();
             return a;
         },
         2},
        {"transparent", [] {
             Ref<UIBarAppearance> a = UINavigationBarAppearance::new_();
             a->configureWithTransparentBackground();
             return a;
         },
         3},
        // A copy has the background of its source, so it reports the source's configuration (a bar
        // holds a copy of every appearance it is given).
        {"a copy of a transparent appearance", [] {
             Ref<UIBarAppearance> a = UINavigationBarAppearance::new_();
             a->configureWithTransparentBackground();
             // Nothing is configured on the copy itself, so the 3 it reports can only have come
             // over from its source during initWithBarAppearance.
             return Ref<UIBarAppearance>(objc::init(UINavigationBarAppearance::alloc(), UIBarAppearance::sel::initWithBarAppearance, a.get()));
         },
         3},
        {"a copy, configured again", [] {
             Ref<UIBarAppearance> a = UINavigationBarAppearance::new_();
             a->configureWithTransparentBackground();
             Ref<UIBarAppearance> copy = objc::init(UINavigationBarAppearance::alloc(), UIBarAppearance::sel::initWithBarAppearance, a.get());
             // The copy has taken over the transparent setting (3) by now; configuring it
             // afterwards has to replace that with 2 rather than keep what was inherited.
             copy->configureWithOpaqueBackground();
             return copy;
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIBarAppearance> appearance = c.make();
        // The number is compared as text, so a missing value appears as "nil" in the failure
        // message instead of being dereferenced.
        EXPECT_EQ(describeValue(valueOf(appearance.get(), "kztBarAppearanceConfigureWithType")), std::to_string(c.type));
    }
}

// `style` is used twice: to make the appearance and as the number expected back under
// kztBarButtonItemStyle.
struct ButtonCase {
    const char* what;
    long style;
    std::function<void(UIBarButtonItemAppearance*)> change;
    const char* reported;
    bool isDefault;
};

TEST(BarButtonItemAppearanceEncoder, ReportsTheStatesThatDifferFromTheDefaults) {
    // Four attributes for each of normal, highlighted, disabled and focused, 16 names in all. The
    // style's name is left out on purpose: it has a value on an unchanged appearance too and would
    // keep "none" from ever being the answer.
    const std::vector<std::string> states = {
        "kztNormalStateTitleTextAttributesEncodedString", "kztNormalStateTitlePositionAdjustment", "kztNormalStateBackgroundImage",
        "kztNormalStateBackgroundImagePositionAdjustment", "kztHighlightedStateTitleTextAttributesEncodedString",
        "kztHighlightedStateTitlePositionAdjustment", "kztHighlightedStateBackgroundImage",
        "kztHighlightedStateBackgroundImagePositionAdjustment", "kztDisabledStateTitleTextAttributesEncodedString",
        "kztDisabledStateTitlePositionAdjustment", "kztDisabledStateBackgroundImage", "kztDisabledStateBackgroundImagePositionAdjustment",
        "kztFocusedStateTitleTextAttributesEncodedString", "kztFocusedStateTitlePositionAdjustment", "kztFocusedStateBackgroundImage",
        "kztFocusedStateBackgroundImagePositionAdjustment"};
    // Each changing row touches one attribute of one state and expects exactly that name, so a
    // change that leaked into another state or attribute would add a second name and fail. Both
    // styles also appear unchanged.
    const ButtonCase cases[] = {
        {"plain, unchanged", UIBarButtonItemStylePlain, [](UIBarButtonItemAppearance*) {}, "none", true},
        {"done, unchanged", UIBarButtonItemStyleDone, [](UIBarButtonItemAppearance*) {}, "none", true},
        {"normal title colour", UIBarButtonItemStylePlain,
         [](UIBarButtonItemAppearance* a) { a->normal()->setTitleTextAttributes(coloured(UIColor::redColor())); },
         "kztNormalStateTitleTextAttributesEncodedString", false},
        {"background image of the disabled state", UIBarButtonItemStyleDone,
         [](UIBarButtonItemAppearance* a) { a->disabled()->setBackgroundImage(Ref<UIImage>(chevron())); }, "kztDisabledStateBackgroundImage",
         false},
        {"background position of the focused state", UIBarButtonItemStylePlain,
         [](UIBarButtonItemAppearance* a) { a->focused()->setBackgroundImagePositionAdjustment(UIOffset{0, 2}); },
         "kztFocusedStateBackgroundImagePositionAdjustment", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<UIBarButtonItemAppearance> appearance = UIBarButtonItemAppearance::appearanceWithStyle(c.style);
        c.change(appearance.get());
        EXPECT_EQ(reported(appearance.get(), states), c.reported);
        // The style is reported for every row, including the unchanged ones: unlike the state
        // attributes it is not held back when the appearance is default.
        EXPECT_EQ(describeValue(valueOf(appearance.get(), "kztBarButtonItemStyle")), std::to_string(c.style));
        EXPECT_EQ(bool(objc::send(appearance.get(), UIBarButtonItemAppearance_KZT::sel::kzt_isDefault)), c.isDefault);
    }
}

TEST(BarButtonItemAppearanceEncoder, AStateWithoutAnAppearanceLogsAndGivesNothing) {
    // Both appearances have to outlive the table, since the lambdas in its rows capture them by
    // reference and run only in the loop.
    Ref<UIBarButtonItemAppearance> appearance = UIBarButtonItemAppearance::appearanceWithStyle(UIBarButtonItemStylePlain);
    Ref<UITabBarItemAppearance> tabAppearance = UITabBarItemAppearance::appearanceWithStyle(0);
    // The lookup is wrapped in a function so that it runs after the log has been cleared; calling
    // it while the table is built would put its lines into the log too early.
    struct Row {
        const char* what;
        std::function<bool()> lookupGivesSomething;
        const char* line;
    };
    const Row rows[] = {
        {"bar button item, selected",
         [&] {
             // State 4 is selected, which tab bar items have and bar button items do not.
             return objc::send(UIBarButtonItemAppearance::class_(),
                               UIBarButtonItemAppearance_KZT::sel::kzt_stateAppearanceForBarButtonItemAppearance_state, appearance.get(),
                               4ul) != nullptr;
         },
         "Unknown state for UIBarButtonItemStateAppearance"},
        {"bar button item, state 9",
         [&] {
             // As bits, 9 is 1 plus 8, highlighted and focused together. Both exist for bar button
             // items on their own, yet the combination gives nothing: a state has to match
             // exactly.
             return objc::send(UIBarButtonItemAppearance::class_(),
                               UIBarButtonItemAppearance_KZT::sel::kzt_stateAppearanceForBarButtonItemAppearance_state, appearance.get(),
                               9ul) != nullptr;
         },
         "Unknown state for UIBarButtonItemStateAppearance"},
        {"tab bar item, highlighted",
         [&] {
             // The reverse of the first row: highlighted (1) exists for bar button items but not
             // for tab bar items.
             return objc::send(UITabBarItemAppearance::class_(),
                               UITabBarItemAppearance_KZT::sel::kzt_stateAppearanceForTabBarItemAppearance_state, tabAppearance.get(),
                               1ul) != nullptr;
         },
         "Unknown state for UITabBarItemStateAppearance"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Clearing first ties the log checks to this row; two rows expect the same line, so the
        // second would otherwise pass on what the first had left.
        objc::log::clear();
        EXPECT_FALSE(r.lookupGivesSomething());
        EXPECT_TRUE(objc::log::contains("Error. Method kzt_"));
        // The class name in the line tells which of the two lookups complained; the check before
        // it matches the opening words they share.
        EXPECT_TRUE(objc::log::contains(r.line));
    }
}

TEST(DefaultAppearanceCatalog, PristineAppearancesAndStateLookups) {
    // The catalogue has to answer with the same object each time. The identity checks below rely
    // on it, and it also means that a change made to a pristine appearance is seen by every later
    // comparison in the process.
    EXPECT_EQ(Catalog::defaultNavigationBarAppearance(), Catalog::defaultNavigationBarAppearance());
    EXPECT_EQ(Catalog::defaultTabBarAppearance(), Catalog::defaultTabBarAppearance());
    EXPECT_EQ(Catalog::defaultToolbarAppearance(), Catalog::defaultToolbarAppearance());

    UINavigationBarAppearance* navigation = Catalog::defaultNavigationBarAppearance();
    UITabBarAppearance* tabs = Catalog::defaultTabBarAppearance();
    // Plain void pointers let bar button states, tab bar item states and null share one table.
    // They also make the comparison one of identity, so an equal copy would not do.
    struct Row {
        const char* what;
        void* answered;
        void* expected;
    };
    // The arguments are style, then state. For bar button items style 2 reads the done appearance
    // and the other styles tried (-1, 0, 1, 3) the plain one. For tab bar items 0 is stacked, 1
    // inline, and 2 and 5 both read compact inline. A state the item kind lacks gives null,
    // whatever the style falls back to.
    const Row rows[] = {
        {"done style, normal", Catalog::defaultBarButtonItemStateAppearance(2, 0), navigation->doneButtonAppearance()->normal()},
        {"plain style, highlighted", Catalog::defaultBarButtonItemStateAppearance(0, 1), navigation->buttonAppearance()->highlighted()},
        {"style 1 reads the plain one", Catalog::defaultBarButtonItemStateAppearance(1, 2), navigation->buttonAppearance()->disabled()},
        {"style 3 reads the plain one", Catalog::defaultBarButtonItemStateAppearance(3, 8), navigation->buttonAppearance()->focused()},
        {"style -1 reads the plain one", Catalog::defaultBarButtonItemStateAppearance(-1, 0), navigation->buttonAppearance()->normal()},
        {"bar button item, selected", Catalog::defaultBarButtonItemStateAppearance(0, 4), nullptr},
        {"bar button item, state 9", Catalog::defaultBarButtonItemStateAppearance(2, 9), nullptr},
        {"tab item stacked, selected", Catalog::defaultTabBarItemStateAppearance(0, 4), tabs->stackedLayoutAppearance()->selected()},
        {"tab item inline, disabled", Catalog::defaultTabBarItemStateAppearance(1, 2), tabs->inlineLayoutAppearance()->disabled()},
        {"tab item style 2 reads compact inline", Catalog::defaultTabBarItemStateAppearance(2, 0),
         tabs->compactInlineLayoutAppearance()->normal()},
        {"tab item style 5 reads compact inline", Catalog::defaultTabBarItemStateAppearance(5, 8),
         tabs->compactInlineLayoutAppearance()->focused()},
        {"tab item, highlighted", Catalog::defaultTabBarItemStateAppearance(0, 1), nullptr},
        {"tab item, state 9", Catalog::defaultTabBarItemStateAppearance(0, 9), nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.answered, r.expected);
    }
    Ref<NSArray> metrics = KZTBarMetrics::allExistingBarMetrics();
    std::string listed;
    for (auto* n : metrics->of<NSNumber>()) listed += (listed.empty() ? "" : " ") + n->stringValue()->utf8();
    // Joining the numbers into one text checks values, count and order at once.
    EXPECT_EQ(listed, "0 1 101 102");
}

TEST(StateAppearancePredicates, BarButtonItemStates) {
    using P = UIBarButtonItemStateAppearance_KZT::sel;
    auto fresh = [] { return UIBarButtonItemAppearance::appearanceWithStyle(0); };
    // Two separate appearances, so that equality below cannot come from comparing an object with
    // itself.
    Ref<UIBarButtonItemAppearance> a = fresh(), b = fresh();
    UIBarButtonItemStateAppearance* left = a->normal();
    UIBarButtonItemStateAppearance* right = b->normal();
    // Equality: images compared by their PNG bytes.
    struct Row {
        const char* what;
        std::function<void()> change;
        bool equal;
    };
    // Made with the same arguments as chevron() but a different object, so a comparison by pointer
    // would call the two unequal.
    Ref<UIImage> sameBytes = bar_test::solidImage(6, 10, 10, 10);
    Ref<UIImage> otherBytes = bar_test::solidImage(6, 200, 10, 10);
    // The rows build on each other and must stay in this order. Left gets its image in the second
    // row and keeps it; right gets a matching one in the third, a different one in the fourth and
    // the matching one again in the fifth, so that there only the title position (0, 1) against
    // (0, 0) is left to differ.
    const Row rows[] = {
        {"both without images", [] {}, true},
        {"only one has an image", [&] { left->setBackgroundImage(Ref<UIImage>(chevron())); }, false},
        {"two images of the same bytes", [&] { right->setBackgroundImage(sameBytes); }, true},
        {"images of different bytes", [&] { right->setBackgroundImage(otherBytes); }, false},
        {"equal again, then another title position", [&] {
             right->setBackgroundImage(sameBytes);
             left->setTitlePositionAdjustment(UIOffset{0, 1});
         },
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        r.change();
        EXPECT_EQ(bool(objc::send(left, P::kzt_isEqualToAppearance, right)), r.equal);
    }
    // Default for style 0, state 0 until the title position differs from the default's.
    Ref<UIBarButtonItemAppearance> c = fresh();
    EXPECT_TRUE(objc::send(c->normal(), P::kzt_isDefaultForStyle_state, 0l, 0ul));
    c->normal()->setTitlePositionAdjustment(UIOffset{3, 0});
    // One differing attribute is enough to make the whole state not default. The two checks after
    // this one ask attribute by attribute: the title position is the cause, and the background
    // image still counts as default.
    EXPECT_FALSE(objc::send(c->normal(), P::kzt_isDefaultForStyle_state, 0l, 0ul));
    EXPECT_FALSE(objc::send(c->normal(), P::kzt_isDefaultTitlePositionAdjustmentForStyle_state, 0l, 0ul));
    EXPECT_TRUE(objc::send(c->normal(), P::kzt_isDefaultBackgroundImageForStyle_state, 0l, 0ul));
    // A state without a default is never default.
    EXPECT_FALSE(objc::send(fresh()->normal(), P::kzt_isDefaultForStyle_state, 0l, 4ul));
}

TEST(StateAppearancePredicates, TabBarItemStates) {
    using P = UITabBarItemStateAppearance_KZT::sel;
    Ref<UITabBarItemAppearance> a = UITabBarItemAppearance::appearanceWithStyle(0);
    EXPECT_TRUE(objc::send(a->selected(), P::kzt_isDefaultIconColorForStyle_state, 0l, 4ul));  // both absent
    a->selected()->setIconColor(UIColor::redColor());
    EXPECT_FALSE(objc::send(a->selected(), P::kzt_isDefaultIconColorForStyle_state, 0l, 4ul));
    // The icon colour alone makes the selected state not default, while the check of the normal
    // state after it shows that the change stays within its own state.
    EXPECT_FALSE(objc::send(a->selected(), P::kzt_isDefaultForStyle_state, 0l, 4ul));
    EXPECT_TRUE(objc::send(a->normal(), P::kzt_isDefaultForStyle_state, 0l, 0ul));
}

// Built once, on the first call, and handed out by reference afterwards.
const std::vector<std::string>& tabItemStates() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        // State is the outer loop and attribute the inner one, giving 4 x 7 = 28 names that start
        // with kztNormalStateTitleTextAttributesEncodedString. The encoder's list is compared with
        // this order. Highlighted is absent because tab bar items have no such state.
        for (const char* state : {"Normal", "Selected", "Disabled", "Focused"})
            for (const char* attribute : {"TitleTextAttributesEncodedString", "TitlePositionAdjustment", "IconColor", "BadgePositionAdjustment",
                                          "BadgeBackgroundColor", "BadgeTextAttributesEncodedString", "BadgeTitlePositionAdjustment"})
                list.push_back(std::string("kzt") + state + "State" + attribute);
        return list;
    }();
    return names;
}

TEST(TabBarItemAppearanceEncoder, ReportsTheStatesThatDifferFromTheDefaultsOfItsStyle) {
    Ref<UITabBarItemAppearance> unchanged = UITabBarItemAppearance::appearanceWithStyle(0);
    EXPECT_EQ(reported(unchanged.get(), tabItemStates()), "none");
    EXPECT_EQ(describeValue(valueOf(unchanged.get(), "kztTabBarItemAppearanceStyle")), "0");
    EXPECT_TRUE(objc::send(unchanged.get(), UITabBarItemAppearance_KZT::sel::kzt_isDefault));
    // The style comes first in the encoder's list, followed by the 28 state names.
    std::vector<std::string> all = {"kztTabBarItemAppearanceStyle"};
    all.insert(all.end(), tabItemStates().begin(), tabItemStates().end());
    EXPECT_EQ(namesOf(unchanged), all);
    // The bar button item's name for its style is not in a tab bar item's list, so valueOf finds
    // no match and gives null.
    EXPECT_FALSE(valueOf(unchanged.get(), "kztBarButtonItemStyle"));

    Ref<UITabBarItemAppearance> selected = UITabBarItemAppearance::appearanceWithStyle(0);
    selected->selected()->setIconColor(UIColor::systemPinkColor());
    EXPECT_EQ(reported(selected.get(), tabItemStates()), "kztSelectedStateIconColor");
    // Compared with isEqual against a newly asked colour, so the value has to be an equal colour,
    // not a text or an identifier.
    EXPECT_TRUE(valueOf(selected.get(), "kztSelectedStateIconColor")->isEqual(UIColor::systemPinkColor()));
    EXPECT_FALSE(objc::send(selected.get(), UITabBarItemAppearance_KZT::sel::kzt_isDefault));

    Ref<UITabBarItemAppearance> moved = UITabBarItemAppearance::appearanceWithStyle(0);
    moved->normal()->setTitlePositionAdjustment(UIOffset{0, -4});
    EXPECT_EQ(reported(moved.get(), tabItemStates()), "kztNormalStateTitlePositionAdjustment");
    Ref<NSObject> position = valueOf(moved.get(), "kztNormalStateTitlePositionAdjustment");
    auto* boxed = objc::dyn<NSValue>(position.get());
    ASSERT_TRUE(boxed);
    EXPECT_STREQ(boxed->objCType(), "{UIOffset=dd}");
}

TEST(TabBarItemAppearanceEncoder, ComparesWithTheDefaultsOfItsOwnStyle) {
    // Give the pristine inline layout a badge colour: an inline appearance with that colour is then
    // default, a stacked one with it is not.
    UITabBarItemAppearance* pristineInline = Catalog::defaultTabBarAppearance()->inlineLayoutAppearance();
    // This changes the shared catalogue object, not a copy, so it affects every comparison with
    // the inline default until it is undone at the end of the test.
    pristineInline->normal()->setBadgeBackgroundColor(UIColor::orangeColor());
    struct Row {
        const char* what;
        long style;
        const char* reported;
    };
    // Both rows get the same orange badge; only the style differs. Were every style compared with
    // the stacked default, the inline row would report the colour as well.
    const Row rows[] = {{"inline, like the inline default", 1, "none"}, {"stacked, unlike the stacked default", 0, "kztNormalStateBadgeBackgroundColor"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Ref<UITabBarItemAppearance> a = UITabBarItemAppearance::appearanceWithStyle(r.style);
        a->normal()->setBadgeBackgroundColor(UIColor::orangeColor());
        EXPECT_EQ(reported(a.get(), tabItemStates()), r.reported);
    }
    // Without this a new tab bar appearance would differ from the pristine one in its inline
    // layout, and tests run later in the same process would report kztInlineLayoutAppearanceId.
    // The checks in the loop are non-fatal, so a failing row does not skip this line.
    pristineInline->normal()->setBadgeBackgroundColor(nullptr);
}

TEST(TabBarAppearanceEncoder, ReportsLayoutsAndValuesThatDifferFromThePristineOne) {
    const std::vector<std::string> own = {"kztStackedLayoutAppearanceId", "kztInlineLayoutAppearanceId", "kztCompactInlineLayoutAppearanceId",
                                          "kztSelectionIndicatorTintColor", "kztSelectionIndicatorImage", "kztStackedItemPositioning",
                                          "kztStackedItemWidth", "kztStackedItemSpacing"};
    // The pristine appearance compared with itself has to be default.
    EXPECT_TRUE(objc::send(Catalog::defaultTabBarAppearance(), UITabBarAppearance_KZT::sel::kzt_isDefault));
    Ref<UITabBarAppearance> appearance = UITabBarAppearance::new_();
    std::vector<std::string> all = own;
    all.insert(all.end(), barCommon.begin(), barCommon.end());
    EXPECT_EQ(namesOf(appearance), all);
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* reported;
    };
    // The steps share one appearance and run in order, so the stacked layout changed in the second
    // step stays in every later expectation. The width is put back by reading the catalogue's
    // value rather than a literal, which keeps the step independent of what that width is.
    const Step steps[] = {
        {"pristine", [] {}, "none"},
        {"stacked layout with a selected icon colour",
         [&] { appearance->stackedLayoutAppearance()->selected()->setIconColor(UIColor::redColor()); }, "kztStackedLayoutAppearanceId"},
        {"stacked item width 80", [&] { objc::send(appearance.get(), TA::setStackedItemWidth, CGFloat(80)); },
         "kztStackedLayoutAppearanceId kztStackedItemWidth"},
        {"stacked item width back to the pristine one",
         [&] { objc::send(appearance.get(), TA::setStackedItemWidth, CGFloat(objc::send(Catalog::defaultTabBarAppearance(), TA::stackedItemWidth))); },
         "kztStackedLayoutAppearanceId"},
        {"selection indicator tint", [&] { objc::send(appearance.get(), TA::setSelectionIndicatorTintColor, UIColor::blueColor()); },
         "kztStackedLayoutAppearanceId kztSelectionIndicatorTintColor"},
        {"selection indicator tint cleared", [&] { objc::send(appearance.get(), TA::setSelectionIndicatorTintColor, static_cast<UIColor*>(nullptr)); },
         "kztStackedLayoutAppearanceId"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(reported(appearance.get(), own), s.reported);
    }
    EXPECT_EQ(describeValue(valueOf(appearance.get(), "kztStackedLayoutAppearanceId")),
              objc::pointerText(appearance->stackedLayoutAppearance()));
    // Set again because an earlier step put the width back to the pristine value, and a width
    // equal to that is not reported at all.
    objc::send(appearance.get(), TA::setStackedItemWidth, CGFloat(80));
    // The number's own text is compared, so a whole width reads "80", without decimals.
    EXPECT_EQ(describeValue(valueOf(appearance.get(), "kztStackedItemWidth")), "80");
}

}  // namespace
