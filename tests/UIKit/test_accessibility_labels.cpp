// Default accessibility labels: an element that shows text is labelled by it unless the application
// set a label, so that UI tests find elements by what the screen shows.
#include <gtest/gtest.h>

#include <functional>

#include "UIKit/UIAccessibility.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIToolbar.h"
#include "support/TestNames.h"

namespace {

using AX = UIAccessibilitySels;

// Makes a label of a fixed size. The text may be nil, which the cases use for a label that shows
// nothing.
Ref<UILabel> label(const Ref<NSString>& text) {
    Ref<UILabel> l = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 100, 20)));
    l->setText(text);
    return l;
}

// Makes an item with both a title and a symbol image. The strings and the image are held in local
// references because the initializer is handed raw pointers, which must stay valid during the
// call.
Ref<UIBarButtonItem> titledImageItem(const char* title, const char* symbol) {
    Ref<NSString> text = NSStr(title);
    Ref<NSString> name = NSStr(symbol);
    Ref<UIImage> image = UIImage::systemImageNamed(name.get());
    return objc::send(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithTitle_image_primaryAction_menu, text.get(), image.get(),
                      static_cast<id>(nullptr), static_cast<id>(nullptr));
}

// Unlike titledImageItem, this gives the item no title, so it has no text to be labelled by.
Ref<UIBarButtonItem> imageItem(const char* symbol) {
    Ref<NSString> name = NSStr(symbol);
    Ref<UIImage> image = UIImage::systemImageNamed(name.get());
    return UIBarButtonItem::itemWithImage(image.get(), 0, nil, nullptr);
}

// Makes a cell outside any table; the style decides which built-in labels it can have.
Ref<UITableViewCell> cell(long style) {
    return objc::ref_cast<UITableViewCell>(
        objc::init(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, "row"_ns));
}

// One element and the label it must answer. The element is built by a function, so no toolkit
// object is made while the static table is initialized, and each test gets a fresh one.
struct LabelCase {
    const char* what;
    std::function<Ref<NSObject>()> make;
    const char* label;  // nullptr: none
};

const LabelCase kLabelCases[] = {
    {"a label, by its text", [] { return Ref<NSObject>(label("Total"_ns)); }, "Total"},
    {"a label without text", [] { return Ref<NSObject>(label(nil)); }, nullptr},
    {"a button, by its title",
     [] {
         Ref<UIButton> b = UIButton::buttonWithType(UIButtonTypeSystem);
         b->setTitle("Checkout"_ns, UIControlStateNormal);
         return Ref<NSObject>(b);
     },
     "Checkout"},
    {"a close button, as Close", [] { return Ref<NSObject>(UIButton::buttonWithType(UIButtonTypeClose)); }, "Close"},
    {"a cell, by the texts of its labels",
     [] {
         // The subtitle style has a detail label besides the main one. The expected label joins
         // the two texts in that order with a comma and a space: "Pears, 2 kg".
         Ref<UITableViewCell> c = cell(UITableViewCellStyleSubtitle);
         c->textLabel()->setText("Pears"_ns);
         c->detailTextLabel()->setText("2 kg"_ns);
         return Ref<NSObject>(c);
     },
     "Pears, 2 kg"},
    {"a cell whose own labels sit in its content view",
     [] {
         // The built-in labels are left alone here, so the text can come only from the labels
         // added to the content view.
         Ref<UITableViewCell> c = cell(UITableViewCellStyleDefault);
         Ref<UILabel> own = label("Own"_ns);
         c->contentView()->addSubview(own);
         Ref<UILabel> hidden = label("Hidden"_ns);
         // Hidden text isn't on the screen, so it must stay out of the result: "Own", not "Own,
         // Hidden".
         hidden->setHidden(true);
         c->contentView()->addSubview(hidden);
         return Ref<NSObject>(c);
     },
     "Own"},
    {"a navigation bar, by its top item's title",
     [] {
         Ref<UINavigationBar> bar = objc::ref_cast<UINavigationBar>(
             objc::init(UINavigationBar::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 44)));
         // The last item is the top one, so the bar answers "Basket" and not the title of the item
         // below it.
         bar->setItems(NSArray::of(UINavigationItem::itemWithTitle("Back"_ns), UINavigationItem::itemWithTitle("Basket"_ns)));
         return Ref<NSObject>(bar);
     },
     "Basket"},
    {"a bar item, by its title",
     [] { return Ref<NSObject>(UIBarButtonItem::itemWithTitle("Done"_ns, 0, nil, nullptr)); }, "Done"},
    {"a bar item that shows its image, by its title", [] { return Ref<NSObject>(titledImageItem("Globe", "globe")); }, "Globe"},
    {"a system item that shows an image, by the platform's name",
     [] { return Ref<NSObject>(UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemCamera, nil, nullptr)); }, "Camera"},
    {"an image item without a title",
     [] { return Ref<NSObject>(imageItem("trash.fill")); },
     nullptr},
};

class DefaultAccessibilityLabel : public ::testing::TestWithParam<LabelCase> {};

// Reads the default first and then sets a label, since the default can't be observed once one is
// set.
TEST_P(DefaultAccessibilityLabel, IsWhatTheElementShowsUnlessOneIsSet) {
    const LabelCase& c = GetParam();
    Ref<NSObject> element = c.make();
    Ref<NSString> shown = objc::send(element.get(), AX::accessibilityLabel);
    if (c.label) {
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->utf8(), c.label);
    } else {
        // No label means a null answer; an empty string would fail here.
        EXPECT_FALSE(shown);
    }
    // The label that was set must win in every case, including those that had no default.
    objc::send(element.get(), AX::setAccessibilityLabel, "Set by the app"_ns);
    Ref<NSString> set = objc::send(element.get(), AX::accessibilityLabel);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->utf8(), "Set by the app");
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultAccessibilityLabel, ::testing::ValuesIn(kLabelCases), test_support::NameFromWhat());

// Asking a cell for its label makes none of the built-in labels it has not made yet.
TEST(DefaultAccessibilityLabelOfACell, MakesNoLabel) {
    Ref<UITableViewCell> c = cell(UITableViewCellStyleSubtitle);
    // Counts the subviews instead of asking for textLabel, because that call could itself make the
    // label whose absence is being checked.
    size_t before = c->contentView()->subviews()->count();
    EXPECT_FALSE(objc::send(c.get(), AX::accessibilityLabel));
    EXPECT_EQ(c->contentView()->subviews()->count(), before);
}

// The buttons a bar shows for its items are found by what the items show, as a finger finds them: the
// title also of an item that shows its image, the platform's name of a system item.
struct BarButtonCase {
    // Separates the cases in the output; the text reaches the test's name through NameFromWhat.
    const char* what;
    std::function<Ref<UIBarButtonItem>()> item;
    const char* label;  // nullptr: none
};

const BarButtonCase kBarButtonCases[] = {
    {"a title", [] { return UIBarButtonItem::itemWithTitle("Sun"_ns, 0, nil, nullptr); }, "Sun"},
    {"a title shown as an image", [] { return titledImageItem("Globe", "globe"); }, "Globe"},
    {"a system item with text", [] { return UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, nil, nullptr); }, "Done"},
    {"a system item with an image",
     [] { return UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemCompose, nil, nullptr); }, "Compose"},
    {"a label the application set",
     [] {
         // The label is set on the item, not on its view, so the view has to take it over and
         // prefer it to the title "Globe".
         Ref<UIBarButtonItem> item = titledImageItem("Globe", "globe");
         objc::send(item.get(), AX::setAccessibilityLabel, "World"_ns);
         return item;
     },
     "World"},
    {"an image alone", [] { return imageItem("trash.fill"); }, nullptr},
};

class BarButtonLabel : public ::testing::TestWithParam<BarButtonCase> {};

// The first table asks the items themselves. Here the item is put into a toolbar and the question
// goes to the view that stands for it, which has to pass on the item's answer.
TEST_P(BarButtonLabel, IsWhatItsItemShows) {
    const BarButtonCase& c = GetParam();
    Ref<UIToolbar> bar = objc::ref_cast<UIToolbar>(objc::init(UIToolbar::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 44)));
    Ref<UIBarButtonItem> item = c.item();
    bar->setItems(NSArray::of(item.get()));
    // Lays out before the item views are read, so that they reflect the item just set.
    bar->layoutIfNeeded();
    Ref<NSArray> views = objc::send(bar.get(), UIToolbar::sel::_itemViews);
    ASSERT_TRUE(views);
    // One item must give exactly one view, which makes index 0 the view of the item under test.
    ASSERT_EQ(views->count(), 1u);
    Ref<NSString> shown = objc::send(views->objectAtIndex(0), AX::accessibilityLabel);
    if (c.label) {
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->utf8(), c.label);
    } else {
        EXPECT_FALSE(shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BarButtonLabel, ::testing::ValuesIn(kBarButtonCases), test_support::NameFromWhat());

// The navigation bar's back button: the title it shows, or "Back" when it shows none.
TEST(BackButtonLabel, IsItsTitleOrBack) {
    // A display mode of the top item and the label its back button must then have.
    struct Case {
        long mode;
        const char* label;
    };
    // The default mode shows the previous item's title, "Basket". The generic mode shows the word
    // "Back", and the minimal mode shows no text but is still labelled "Back".
    for (Case c : {Case{UINavigationItemBackButtonDisplayModeDefault, "Basket"}, Case{UINavigationItemBackButtonDisplayModeGeneric, "Back"},
                   Case{UINavigationItemBackButtonDisplayModeMinimal, "Back"}}) {
        Ref<UINavigationBar> bar = objc::ref_cast<UINavigationBar>(
            objc::init(UINavigationBar::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 44)));
        // The mode is set on the top item, while the title comes from the item under it. "Pears"
        // must therefore not appear in any of the answers.
        Ref<UINavigationItem> top = UINavigationItem::itemWithTitle("Pears"_ns);
        objc::send(top.get(), UINavigationItem::sel::setBackButtonDisplayMode, c.mode);
        bar->setItems(NSArray::of(UINavigationItem::itemWithTitle("Basket"_ns), top.get()));
        bar->layoutIfNeeded();
        UIButton* back = objc::send(bar.get(), UINavigationBar::sel::_backButton);
        // A failed assertion ends the whole test, including the modes still to come, so the
        // message names the mode that was being tried.
        ASSERT_TRUE(back) << c.mode;
        Ref<NSString> label = objc::send(back, AX::accessibilityLabel);
        ASSERT_TRUE(label) << c.mode;
        EXPECT_EQ(label->utf8(), c.label) << c.mode;
    }
}

}  // namespace
