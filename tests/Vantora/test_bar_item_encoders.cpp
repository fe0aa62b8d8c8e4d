// The bar item encoders: the initialiser each tab bar item and bar button item was made with, the
// title and badge attributes with their fall-back to the appearance proxies, the tab bar item's own
// values, the bar button item's tables, and the bar-item appearance proxy's own description.
#include <gtest/gtest.h>

#include <functional>

#include "BarEncoderSupport.h"
#include "Encoders/Bars/KZTBarButtonItemEncoder.h"
#include "Encoders/Bars/UIBarButtonItem+KZT.h"
#include "Encoders/Bars/UIBarItem+KZT.h"
#include "Encoders/Bars/UIBarItemProxyAppearanceHook.h"
#include "Encoders/Bars/UITabBarItem+KZT.h"
#include "UIKit/UIAppearance.h"
#include "UIKit/UITabBarItem.h"

namespace {

using bar_test::coloured;
using bar_test::describeValue;
using bar_test::encodedPerState;
using bar_test::namesOf;
using bar_test::statesOf;
using bar_test::valueOf;
using BB = UIBarButtonItem::sel;
using TI = UITabBarItem::sel;

// The tab bar item's name is tried first, then the bar button item's, so one helper serves both
// kinds. The listed flag keeps two outcomes apart: an item that lists the name but has no recorded
// initialiser gives "nil", while an item that lists neither name gives "not listed".
std::string recordedInitialiser(id item) {
    bool listed = false;
    Ref<NSObject> value = valueOf(item, "kztTabBarItemConvenienceInitSelectorString", &listed);
    if (!listed) value = valueOf(item, "kztConvenienceInitSelectorString", &listed);
    return listed ? describeValue(value) : "not listed";
}

// Images kept for the life of the test program.
UIImage* icon() {
    // Made on the first call and shared by the later ones. The static reference owns the image, so
    // callers may keep the raw pointer without retaining it.
    static Ref<UIImage> image = bar_test::solidImage(4, 0, 0, 255);
    return image.get();
}
// The same picture as icon() with another rendering mode. Used as a selected image, it gives a
// mode that differs from the 0 reported for an item without an image.
UIImage* originalIcon() {
    static Ref<UIImage> image = icon()->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal);
    return image.get();
}

// One way of making an item. The item is made by a function rather than stored, so that
// construction happens inside the loop, under the row's own trace. The recorded text is the
// selector expected back, or "nil" where no convenience initialiser is to be recorded.
struct MadeItem {
    const char* what;
    std::function<Ref<NSObject>()> make;
    const char* recorded;
};

// Each row makes an item through one initialiser and reads back the selector recorded for it.
// Plain init and initWithCoder: must give "nil" and not "not listed": the property stays in the
// item's list and just has no value.
TEST(BarItemEncoders, EachInitialiserIsRecordedByItsOwnName) {
    Ref<UIView> custom = UIView::new_();
    // Plain objects stand in for the action and the menu, since only the name of the initialiser
    // is compared. These locals are captured by reference in the rows below, so they have to
    // outlive the loop that calls the rows.
    Ref<NSObject> action = NSObject::new_();
    Ref<NSObject> menu = NSObject::new_();
    const MadeItem cases[] = {
        {"tab item made with init", [] { return Ref<NSObject>(UITabBarItem::new_()); }, "nil"},
        {"tab item loaded from an archive",
         [] { return Ref<NSObject>(objc::init(UITabBarItem::alloc(), UIBarItem::sel::initWithCoder, static_cast<NSCoder*>(nullptr))); }, "nil"},
        {"tab item with title, image and tag",
         [] { return Ref<NSObject>(UITabBarItem::itemWithTitle("A"_ns, icon(), 1)); }, "initWithTitle:image:tag:"},
        {"tab item with title, image and selected image",
         [] { return Ref<NSObject>(UITabBarItem::itemWithTitle("A"_ns, icon(), icon())); },
         "initWithTitle:image:selectedImage:"},
        {"tab item of a system item", [] { return Ref<NSObject>(UITabBarItem::itemWithSystemItem(UITabBarSystemItemHistory, 0)); },
         "initWithTabBarSystemItem:tag:"},
        {"bar button item made with init", [] { return Ref<NSObject>(UIBarButtonItem::new_()); }, "nil"},
        {"bar button item loaded from an archive",
         [] { return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), UIBarItem::sel::initWithCoder, static_cast<NSCoder*>(nullptr))); },
         "nil"},
        {"bar button item with a title",
         [] { return Ref<NSObject>(UIBarButtonItem::itemWithTitle("Edit"_ns, UIBarButtonItemStylePlain, nullptr, nullptr)); },
         "initWithTitle:style:target:action:"},
        {"bar button item with an image",
         [] { return Ref<NSObject>(UIBarButtonItem::itemWithImage(icon(), UIBarButtonItemStylePlain, nullptr, nullptr)); },
         "initWithImage:style:target:action:"},
        {"bar button item with a landscape image",
         [] {
             // Initialisers sent by selector get their arguments with explicit types. A bare
             // nullptr would not say whether it is the target object or the action selector.
             return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), BB::initWithImage_landscapeImagePhone_style_target_action,
                                             icon(), icon(), long(UIBarButtonItemStylePlain), id(nullptr), SEL(nullptr)));
         },
         "initWithImage:landscapeImagePhone:style:target:action:"},
        {"bar button item of a system item",
         [] { return Ref<NSObject>(UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAdd, nullptr, nullptr)); },
         "initWithBarButtonSystemItem:target:action:"},
        {"bar button item with a custom view", [&] { return Ref<NSObject>(UIBarButtonItem::itemWithCustomView(custom.get())); },
         "initWithCustomView:"},
        {"bar button item of a system item with an action",
         [&] {
             // This differs from the plain system item row only in the second half of the
             // selector, so the recorded text must tell primaryAction: from target:action:.
             return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), BB::initWithBarButtonSystemItem_primaryAction,
                                             long(UIBarButtonSystemItemDone), id(action.get())));
         },
         "initWithBarButtonSystemItem:primaryAction:"},
        {"bar button item with an action",
         [&] { return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), BB::initWithPrimaryAction, id(action.get()))); },
         "initWithPrimaryAction:"},
        {"bar button item of a system item with a menu",
         [&] {
             // The third initialiser that begins with a system item. The menu variant has to be
             // recorded under its own name too, not under that of a shorter or more general
             // initialiser.
             return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), BB::initWithBarButtonSystemItem_menu,
                                             long(UIBarButtonSystemItemAction), id(menu.get())));
         },
         "initWithBarButtonSystemItem:menu:"},
        {"bar button item with a title and a menu",
         [&] { return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), BB::initWithTitle_menu, "More"_ns, id(menu.get()))); },
         "initWithTitle:menu:"},
        {"bar button item with an image and a menu",
         [&] { return Ref<NSObject>(objc::init(UIBarButtonItem::alloc(), BB::initWithImage_menu, icon(), id(menu.get()))); },
         "initWithImage:menu:"},
    };
    // An item that could not be made ends the whole test at the ASSERT, because reading from it
    // would be pointless. A wrong name only fails its own row, and the rows after it still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference keeps the item alive while recordedInitialiser works on the raw pointer.
        Ref<NSObject> item = c.make();
        ASSERT_TRUE(item);
        EXPECT_EQ(recordedInitialiser(item.get()), c.recorded);
    }
}

// The bar item and tab bar item appearance proxies, cleared of title attributes when done.
struct Proxies {
    // Appearance proxies are shared by the whole program, so whatever one test sets on them is
    // seen by items made in the next. Holding them in an object with a destructor ties the
    // clean-up to the scope.
    Ref<NSObject> barItem = UIAppearance::appearance(UIBarItem::class_());
    Ref<NSObject> tabBarItem = UIAppearance::appearance(UITabBarItem::class_());
    Ref<NSObject> barButtonItem = UIAppearance::appearance(UIBarButtonItem::class_());
    // The proxy is typed as a plain object, so the setter is sent by selector and not called as a
    // method. Null attributes take the setting for that state away, which is how the destructor
    // uses it.
    static void setTitle(NSObject* proxy, unsigned long state, NSDictionary* attributes) {
        objc::send(proxy, UIBarItem::sel::setTitleTextAttributes_forState, attributes, state);
    }
    // Clears five states on three proxies, fifteen calls in all. The list covers the states used
    // by the rows of the title test: 0, 1, 2, 4 and 8. A new row that uses another state, or two
    // states combined, needs that value added here, or its attributes leak into the following
    // rows.
    ~Proxies() {
        for (unsigned long state : {0ul, 1ul, 2ul, 4ul, 8ul})
            for (NSObject* proxy : {barItem.get(), tabBarItem.get(), barButtonItem.get()})
                setTitle(proxy, state, nullptr);
    }
};

// The three vectors hold control states, not attributes: the states for which the item itself, the
// tab item proxy and the bar item proxy get title attributes. An empty vector means that source is
// left unset.
struct TitleCase {
    const char* what;
    bool tabItem;
    std::vector<unsigned long> own, tabProxy, barProxy;
    const char* source;  // whose attributes are reported: "own", "tab proxy", "bar proxy", "none"
};

// The order of the sources is the item's own attributes, then the tab item proxy for tab items
// only, then the bar item proxy, then nothing. The first source that has anything supplies the
// whole answer. In the first row the item has only state 4 and both proxies have state 0, and the
// result must hold state 4 alone, without state 0 merged in.
TEST(BarItemEncoders, TitleAttributesFallBackToTheProxiesWhole) {
    const TitleCase cases[] = {
        {"tab item with its own selected attributes", true, {4}, {0}, {0}, "own"},
        {"tab item without any, tab proxy has some", true, {}, {0, 2}, {0}, "tab proxy"},
        {"tab item without any, only the bar item proxy has some", true, {}, {}, {1}, "bar proxy"},
        {"tab item, nothing anywhere", true, {}, {}, {}, "none"},
        {"bar button item never reads the tab item proxy", false, {}, {0}, {8}, "bar proxy"},
        {"bar button item with its own attributes", false, {0, 8}, {}, {2}, "own"},
        {"bar button item, only the tab proxy has some", false, {}, {0}, {}, "none"},
    };
    // One colour for each source, so the encoded text shows which source it came from even when
    // two sources use the same state.
    Ref<NSDictionary> ownAttributes = coloured(UIColor::redColor());
    Ref<NSDictionary> tabAttributes = coloured(UIColor::greenColor());
    Ref<NSDictionary> barAttributes = coloured(UIColor::blueColor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh for each row. Its destructor clears the proxies at the end of the pass, also
        // when the pass ends early through continue.
        Proxies proxies;
        // Both branches are converted to the base type because a conditional expression needs one
        // common type. Everything after this works on either kind of item.
        Ref<UIBarItem> item = c.tabItem ? Ref<UIBarItem>(UITabBarItem::new_()) : Ref<UIBarItem>(UIBarButtonItem::new_());
        for (unsigned long s : c.own) item->setTitleTextAttributes(ownAttributes, s);
        // The row may set the tab item proxy for a bar button item as well. That is the point of
        // two rows: attributes set only there must not reach a bar button item.
        for (unsigned long s : c.tabProxy) Proxies::setTitle(proxies.tabBarItem, s, tabAttributes);
        for (unsigned long s : c.barProxy) Proxies::setTitle(proxies.barItem, s, barAttributes);
        Ref<NSObject> reported = valueOf(item.get(), "kztBarItemTitleTextAttributesEncodedString");
        // Copied into a string so that the comparisons below compare text and not the addresses of
        // literals.
        std::string source = c.source;
        if (source == "none") {
            // With no source the value must be null, not an encoded empty table.
            EXPECT_FALSE(reported);
            continue;
        }
        // Picks the states and the colour of the source the row names. For "tab item without any,
        // tab proxy has some" this gives states 0 and 2 with the green attributes, and the bar
        // item proxy's blue for state 0 must not appear.
        const auto& states = source == "own" ? c.own : source == "tab proxy" ? c.tabProxy : c.barProxy;
        NSDictionary* attributes = source == "own" ? ownAttributes.get() : source == "tab proxy" ? tabAttributes.get() : barAttributes.get();
        // The expected table has one entry for each state, keyed by the state as a number, and the
        // entries share one attributes object. The second row gives 0 and 2, both green.
        Ref<NSMutableDictionary> map = NSMutableDictionary::dictionary();
        for (unsigned long s : states) map->setObject(Ref<objc_object>(attributes), NSNumber::numberWithUnsignedInteger(s));
        ASSERT_TRUE(reported);
        // The expected text comes from the encoder's own function, so this checks which source was
        // chosen and which states were included, not the format of the encoding.
        EXPECT_TRUE(reported->isEqual(kzt_encodedStringFromTextAttributesForState(map)));
    }
}

// Attributes for the selected state alone must not bring in elements for normal or any other
// state. The states are read back first, which gives a clear message if there are too many, and
// then the whole encoded text is compared.
TEST(BarItemEncoders, SelectedOnlyAttributesEncodeOneElementForState4) {
    Proxies proxies;
    Ref<UIBarButtonItem> item = UIBarButtonItem::new_();
    item->setTitleTextAttributes(coloured(UIColor::redColor()), 4);
    EXPECT_EQ(statesOf(valueOf(item.get(), "kztBarItemTitleTextAttributesEncodedString")), "4");
    EXPECT_TRUE(valueOf(item.get(), "kztBarItemTitleTextAttributesEncodedString")->isEqual(encodedPerState({4}, coloured(UIColor::redColor()))));
}

// Runs in two phases. First the proxy is filled, and an item with nothing of its own is set
// against one that overrides every value. Then the proxy is emptied, and the plain item must
// report what is left without any fall-back.
TEST(BarItemEncoders, TabItemValuesFallBackToTheTabItemProxy) {
    Ref<NSObject> proxy = UIAppearance::appearance(UITabBarItem::class_());
    objc::send(proxy.get(), TI::setTitlePositionAdjustment, UIOffset{4, -1});
    objc::send(proxy.get(), TI::setBadgeColor, UIColor::greenColor());
    objc::send(proxy.get(), TI::setBadgeTextAttributes_forState, coloured(UIColor::blueColor()), 0ul);
    // Title attributes are set beside the badge attributes on purpose, in red against blue. A
    // badge value read from the wrong setting would show up as the wrong colour.
    objc::send(proxy.get(), UIBarItem::sel::setTitleTextAttributes_forState, coloured(UIColor::redColor()), 0ul);

    Ref<UITabBarItem> plain = UITabBarItem::new_();
    // The images are picked for the rendering mode checks below: the selected image has a mode of
    // its own, while the plain item has no image at all.
    Ref<UITabBarItem> own = UITabBarItem::itemWithTitle("Own"_ns, icon(), originalIcon());
    objc::send(own.get(), TI::setTitlePositionAdjustment, UIOffset{0, 3});
    objc::send(own.get(), TI::setBadgeColor, UIColor::orangeColor());
    // The item uses state 2 where the proxy uses state 0. The row below expects state 2 alone, so
    // the item's own badge attributes replace the proxy's and are not merged with them.
    objc::send(own.get(), TI::setBadgeTextAttributes_forState, coloured(UIColor::purpleColor()), 2ul);

    // Turns a boxed offset into short text, so {4, -1} becomes "4,-1" and a value that is not a
    // box becomes "nil". The type string is checked before unboxing, since the bytes are read as
    // two doubles. The casts drop fractions, so the offsets used in this test are whole numbers.
    auto offset = [](const Ref<NSObject>& value) {
        auto* boxed = objc::dyn<NSValue>(value.get());
        if (!boxed) return std::string("nil");
        EXPECT_STREQ(boxed->objCType(), "{UIOffset=dd}");
        UIOffset o = boxed->value<UIOffset>();
        return std::to_string(int(o.horizontal)) + "," + std::to_string(int(o.vertical));
    };
    // The item is a borrowed pointer to one of the two items above, which outlive the rows. The
    // expected badge colour and badge text are held by reference because they are created in the
    // table itself.
    struct Row {
        const char* what;
        UITabBarItem* item;
        std::string position;
        Ref<UIColor> badgeColor;
        Ref<NSString> badgeAttributes;
    };
    const Row rows[] = {
        {"an item with nothing of its own reports the proxy's", plain.get(), "4,-1", UIColor::greenColor(),
         encodedPerState({0}, coloured(UIColor::blueColor()))},
        {"an item's own values win", own.get(), "0,3", UIColor::orangeColor(), encodedPerState({2}, coloured(UIColor::purpleColor()))},
    };
    // The two rows ask for the same three names, so a difference in the answers comes from the
    // item and not from the question.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(offset(valueOf(r.item, "kztTabBarItemTitlePositionAdjustment")), r.position);
        EXPECT_TRUE(valueOf(r.item, "kztTabBarItemBadgeColor")->isEqual(r.badgeColor));
        EXPECT_TRUE(valueOf(r.item, "kztTabBarBadgeTextAttributesEncodedString")->isEqual(r.badgeAttributes));
    }
    // The rendering modes: 0 without an image, else the image's own.
    EXPECT_EQ(describeValue(valueOf(plain.get(), "kztTabBarItemImageRenderingMode")), "0");
    EXPECT_EQ(describeValue(valueOf(plain.get(), "kztTabBarItemSelectedImageRenderingMode")), "0");
    // The mode is that of the selected image, not of the normal one, which was made without an
    // explicit mode.
    EXPECT_EQ(describeValue(valueOf(own.get(), "kztTabBarItemSelectedImageRenderingMode")), std::to_string(UIImageRenderingModeAlwaysOriginal));

    // With the proxy cleared: no title position but zero, no badge colour, no badge attributes; the
    // proxy's title attributes never appear as badge attributes.
    objc::send(proxy.get(), TI::setTitlePositionAdjustment, UIOffset{0, 0});
    // The cast gives the null a type, which tells the send that it stands for a colour object.
    objc::send(proxy.get(), TI::setBadgeColor, static_cast<UIColor*>(nullptr));
    objc::send(proxy.get(), TI::setBadgeTextAttributes_forState, static_cast<NSDictionary*>(nullptr), 0ul);
    // The title position still answers with a boxed zero offset, so the text is "0,0" and not
    // "nil". The badge colour and the badge attributes have no such default and give nothing.
    EXPECT_EQ(offset(valueOf(plain.get(), "kztTabBarItemTitlePositionAdjustment")), "0,0");
    EXPECT_FALSE(valueOf(plain.get(), "kztTabBarItemBadgeColor"));
    EXPECT_FALSE(valueOf(plain.get(), "kztTabBarBadgeTextAttributesEncodedString"));
    // Cleared last, because the badge check just above needs the title attributes still in place
    // to show that they are not used instead.
    objc::send(proxy.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr), 0ul);
}

// Pairs a system item that has a badge with a titled item that has none, and also reads values a
// tab item takes from the bar item part of its list.
TEST(BarItemEncoders, TabItemSystemItemAndBadge) {
    // The tag is 7, which is not the number of the system item, so a value taken from the tag by
    // mistake would be noticed.
    Ref<UITabBarItem> system = UITabBarItem::itemWithSystemItem(UITabBarSystemItemFavorites, 7);
    system->setBadgeValue("3"_ns);
    Ref<UITabBarItem> plain = UITabBarItem::itemWithTitle("Inbox"_ns, icon(), 1);
    EXPECT_EQ(describeValue(valueOf(system.get(), "kztTabBarItemSystemItem")), std::to_string(UITabBarSystemItemFavorites));
    EXPECT_EQ(describeValue(valueOf(system.get(), "kztTabBarItemBadgeValue")), "3");
    // An item without a badge gives nothing, not an empty text.
    EXPECT_FALSE(valueOf(plain.get(), "kztTabBarItemBadgeValue"));
    EXPECT_EQ(describeValue(valueOf(plain.get(), "kztBarItemTitle")), "Inbox");
    Ref<NSObject> image = valueOf(plain.get(), "kztBarItemImage");
    EXPECT_TRUE(objc::dyn<UIImage>(image.get()));
    EXPECT_EQ(describeValue(valueOf(plain.get(), "kztBarItemEnabled")), "1");
}

// The comparison is exact in content, length and order. The tab item list has 9 names of its own
// and the bar button item list 12, and the same 9 bar item names follow in both, for 18 and 21. A
// property added to an encoder has to be added at the same place here.
TEST(BarItemEncoders, DescriptionListsPutTheSubclassEntriesFirst) {
    const std::vector<std::string> barItem = {
        "kztBarItemEnabled", "kztBarItemTitle", "kztBarItemImage", "kztBarItemLandscapeImagePhone",
        "kztBarItemLargeContentSizeImage", "kztBarItemImageInsets", "kztBarItemLandscapeImagePhoneInsets",
        "kztBarItemLargeContentSizeImageInsets", "kztBarItemTitleTextAttributesEncodedString"};
    std::vector<std::string> tabItem = {
        "kztTabBarItemConvenienceInitSelectorString", "kztTabBarItemSelectedImage", "kztTabBarItemImageRenderingMode",
        "kztTabBarItemSelectedImageRenderingMode", "kztTabBarItemSystemItem", "kztTabBarItemBadgeValue",
        "kztTabBarItemTitlePositionAdjustment", "kztTabBarItemBadgeColor", "kztTabBarBadgeTextAttributesEncodedString"};
    std::vector<std::string> buttonItem = {
        "kztConvenienceInitSelectorString", "kztCustomViewID", "kztStyle", "kztSystemItem", "kztTintColor", "kztWidth",
        "kztTitlePositionAdjustments", "kztBackgroundVerticalPositionAdjustments", "kztBackgroundImagesForStateStyleBarMetrics",
        "kztBackButtonBackgroundImagesForStateBarMetrics", "kztBackButtonTitlePositionAdjustments",
        "kztBackButtonBackgroundVerticalPositionAdjustments"};
    // Appending the shared names puts the subclass's own names in front, which is the order being
    // tested.
    tabItem.insert(tabItem.end(), barItem.begin(), barItem.end());
    buttonItem.insert(buttonItem.end(), barItem.begin(), barItem.end());
    Ref<UITabBarItem> madeTabItem = UITabBarItem::new_();
    EXPECT_EQ(namesOf(madeTabItem), tabItem);
    EXPECT_EQ(namesOf(UIBarButtonItem::new_()), buttonItem);
    // A name outside the lists gives nothing.
    Ref<NSObject> none = objc::send(UITabBarItem::class_(), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject,
                                    "kztStyle"_ns, id(madeTabItem.get()));
    // The name asked for belongs to the bar button item's list. The tab item class must therefore
    // turn down a property that exists elsewhere, not just an unknown word.
    EXPECT_FALSE(none);
}

// Each value is turned into text, so numbers, identifiers and missing values fit in one table.
// "nil" means no value was reported, which is kept apart from "0": a width of 0 is reported, while
// tables that were not set give nothing instead of an empty table.
TEST(BarButtonItemEncoder, OwnValues) {
    Ref<UIView> custom = UIView::new_();
    Ref<UIBarButtonItem> withView = UIBarButtonItem::itemWithCustomView(custom.get());
    Ref<UIBarButtonItem> add = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAdd, nullptr, nullptr);
    Ref<UIBarButtonItem> done = UIBarButtonItem::itemWithTitle("Done"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
    // Only this item gets a tint, so the other one can show the case without a colour.
    done->setTintColor(UIColor::redColor());
    struct Row {
        const char* what;
        UIBarButtonItem* item;
        const char* name;
        std::string value;
    };
    const Row rows[] = {
        {"custom view by identifier", withView.get(), "kztCustomViewID", objc::pointerText(custom.get())},
        {"no custom view", add.get(), "kztCustomViewID", "nil"},
        {"system item as its number", add.get(), "kztSystemItem", std::to_string(UIBarButtonSystemItemAdd)},
        {"no system item", done.get(), "kztSystemItem", "nil"},
        {"done style", done.get(), "kztStyle", "2"},
        {"plain style", add.get(), "kztStyle", "0"},
        {"a width of 0 is still reported", done.get(), "kztWidth", "0"},
        {"no tint colour", add.get(), "kztTintColor", "nil"},
        {"no tables set", done.get(), "kztTitlePositionAdjustments", "nil"},
        {"no background images", done.get(), "kztBackgroundImagesForStateStyleBarMetrics", "nil"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(describeValue(valueOf(r.item, r.name)), r.value);
    }
    // Colours are compared as objects, since the text form of a colour is not what matters here.
    EXPECT_TRUE(valueOf(done.get(), "kztTintColor")->isEqual(UIColor::redColor()));
}

// Sets one entry in each table and checks that the entry comes back under the right key and that
// no other entry does. The background images come back as a list of elements that carry their own
// keys, the two adjustments as dictionaries keyed by the bar metrics written as text.
TEST(BarButtonItemEncoder, TablesByStateStyleAndMetrics) {
    Ref<UIBarButtonItem> item = UIBarButtonItem::itemWithTitle("Go"_ns, UIBarButtonItemStyleDone, nullptr, nullptr);
    item->setBackgroundImage(Ref<UIImage>(icon()), 1 /*highlighted*/, UIBarButtonItemStyleDone, 1 /*compact*/);
    // The metrics are passed as a long, 101, and come back below as the text key "101".
    objc::send(item.get(), BB::setBackgroundVerticalPositionAdjustment_forBarMetrics, CGFloat(2), 101l);
    item->setTitlePositionAdjustment(UIOffset{5, 5}, 0);
    item->setTitlePositionAdjustment(UIOffset{0, 0}, 1);

    // The reference has to stay in scope, because the cast on the next line only borrows the array
    // from it. The same pairing of a held value and a borrowed pointer is used for the other two
    // tables.
    Ref<NSObject> imagesValue = valueOf(item.get(), "kztBackgroundImagesForStateStyleBarMetrics");
    auto* images = objc::dyn<NSArray>(imagesValue.get());
    ASSERT_TRUE(images);
    // One image was set for one combination of state, style and metrics, so exactly one element is
    // expected. Combinations that were not set must not produce elements.
    ASSERT_EQ(images->count(), 1u);
    auto* element = objc::dyn<NSDictionary>(images->objectAtIndex(0));
    ASSERT_TRUE(element);
    EXPECT_EQ(describeValue((NSObject*)element->objectForKey("state"_ns)), "1");
    EXPECT_EQ(describeValue((NSObject*)element->objectForKey("barMetrics"_ns)), "1");
    EXPECT_EQ(describeValue((NSObject*)element->objectForKey("barButtonItemStyle"_ns)), "2");

    Ref<NSObject> verticalValue = valueOf(item.get(), "kztBackgroundVerticalPositionAdjustments");
    auto* vertical = objc::dyn<NSDictionary>(verticalValue.get());
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->count(), 1u);
    EXPECT_EQ(describeValue((NSObject*)vertical->objectForKey("101"_ns)), "2");

    Ref<NSObject> titlesValue = valueOf(item.get(), "kztTitlePositionAdjustments");
    auto* titles = objc::dyn<NSDictionary>(titlesValue.get());
    ASSERT_TRUE(titles);
    EXPECT_EQ(titles->count(), 1u);  // the zero offset of compact metrics is left out
    EXPECT_EQ(describeValue((NSObject*)titles->objectForKey("0"_ns)), "{5, 5}");
}

// The proxy of bar button items answers for its own settings. The proxies of other bar item
// classes share the same class and therefore the same list, but must give no values.
TEST(BarItemProxyAppearance, TheBarButtonItemProxyDescribesItsOwnSettings) {
    ASSERT_TRUE(objc::objc_getClass("_UIBarItemAppearance"));
    Ref<NSObject> buttons = UIAppearance::appearance(UIBarButtonItem::class_());
    Ref<NSObject> tabs = UIAppearance::appearance(UITabBarItem::class_());
    // The class is read from the object itself, which shows that the proxy really is an instance
    // of the class being described.
    EXPECT_STREQ(objc::class_getName(objc::object_getClass(buttons.get())), "_UIBarItemAppearance");
    objc::send(buttons.get(), UIBarItem::sel::setTitleTextAttributes_forState, coloured(UIColor::redColor()), 0ul);
    objc::send(buttons.get(), BB::setTitlePositionAdjustment_forBarMetrics, UIOffset{1, 2}, 0l);
    // The tab item proxy gets the same title attributes. Its missing answers below then mean that
    // it is not described here, not that it had nothing to report.
    objc::send(tabs.get(), UIBarItem::sel::setTitleTextAttributes_forState, coloured(UIColor::redColor()), 0ul);

    const std::vector<std::string> seven = {
        "kztTitleTextAttributesEncodedString", "kztBackgroundImagesForStateStyleBarMetrics", "kztBackgroundVerticalPositionAdjustments",
        "kztTitlePositionAdjustments", "kztBackButtonBackgroundImagesForStateBarMetrics",
        "kztBackButtonTitlePositionAdjustments", "kztBackButtonBackgroundVerticalPositionAdjustments"};
    EXPECT_EQ(namesOf(buttons.get()), seven);
    EXPECT_EQ(namesOf(tabs.get()), seven);
    EXPECT_TRUE(valueOf(buttons.get(), "kztTitleTextAttributesEncodedString")
                    ->isEqual(encodedPerState({0}, coloured(UIColor::redColor()))));
    Ref<NSObject> titlesValue = valueOf(buttons.get(), "kztTitlePositionAdjustments");
    auto* titles = objc::dyn<NSDictionary>(titlesValue.get());
    ASSERT_TRUE(titles);
    EXPECT_EQ(describeValue((NSObject*)titles->objectForKey("0"_ns)), "{1, 2}");
    // Another class's proxy lists the same names and answers none of them.
    for (const auto& name : seven) EXPECT_FALSE(valueOf(tabs.get(), name.c_str())) << name;
    // A name outside the seven gives nothing, even for the bar button item proxy.
    Ref<NSObject> outside = objc::send(objc::object_getClass(buttons.get()), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject,
                                       "kztBarItemTitle"_ns, id(buttons.get()));
    EXPECT_FALSE(outside);
    // Proxy settings outlast the test, so they are undone by hand. A zero offset is enough to
    // remove the adjustment, since the tables leave zero offsets out.
    objc::send(buttons.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr), 0ul);
    objc::send(buttons.get(), BB::setTitlePositionAdjustment_forBarMetrics, UIOffset{0, 0}, 0l);
    objc::send(tabs.get(), UIBarItem::sel::setTitleTextAttributes_forState, static_cast<NSDictionary*>(nullptr), 0ul);
}

}  // namespace
