// Default accessibility labels: an element that shows text is labelled by it unless the application
// set a label, so that UI tests find elements by what the screen shows.
#include <gtest/gtest.h>

#include <functional>

#include "UIKit/UIAccessibility.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableViewCell.h"
#include "support/TestNames.h"

namespace {

using AX = UIAccessibilitySels;

Ref<UILabel> label(const Ref<NSString>& text) {
    Ref<UILabel> l = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 100, 20)));
    l->setText(text);
    return l;
}

Ref<UITableViewCell> cell(long style) {
    return objc::ref_cast<UITableViewCell>(
        objc::init(UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, "row"_ns));
}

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
    {"a cell, by the texts of its labels",
     [] {
         Ref<UITableViewCell> c = cell(UITableViewCellStyleSubtitle);
         c->textLabel()->setText("Pears"_ns);
         c->detailTextLabel()->setText("2 kg"_ns);
         return Ref<NSObject>(c);
     },
     "Pears, 2 kg"},
    {"a cell whose own labels sit in its content view",
     [] {
         Ref<UITableViewCell> c = cell(UITableViewCellStyleDefault);
         Ref<UILabel> own = label("Own"_ns);
         c->contentView()->addSubview(own);
         Ref<UILabel> hidden = label("Hidden"_ns);
         hidden->setHidden(true);
         c->contentView()->addSubview(hidden);
         return Ref<NSObject>(c);
     },
     "Own"},
    {"a navigation bar, by its top item's title",
     [] {
         Ref<UINavigationBar> bar = objc::ref_cast<UINavigationBar>(
             objc::init(UINavigationBar::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 44)));
         bar->setItems(NSArray::of(UINavigationItem::itemWithTitle("Back"_ns), UINavigationItem::itemWithTitle("Basket"_ns)));
         return Ref<NSObject>(bar);
     },
     "Basket"},
    {"a bar item, by its title",
     [] { return Ref<NSObject>(UIBarButtonItem::itemWithTitle("Done"_ns, 0, nil, nullptr)); }, "Done"},
};

class DefaultAccessibilityLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(DefaultAccessibilityLabel, IsWhatTheElementShowsUnlessOneIsSet) {
    const LabelCase& c = GetParam();
    Ref<NSObject> element = c.make();
    Ref<NSString> shown = objc::send(element.get(), AX::accessibilityLabel);
    if (c.label) {
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->utf8(), c.label);
    } else {
        EXPECT_FALSE(shown);
    }
    objc::send(element.get(), AX::setAccessibilityLabel, "Set by the app"_ns);
    Ref<NSString> set = objc::send(element.get(), AX::accessibilityLabel);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->utf8(), "Set by the app");
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultAccessibilityLabel, ::testing::ValuesIn(kLabelCases), test_support::NameFromWhat());

// Asking a cell for its label makes none of the built-in labels it has not made yet.
TEST(DefaultAccessibilityLabelOfACell, MakesNoLabel) {
    Ref<UITableViewCell> c = cell(UITableViewCellStyleSubtitle);
    size_t before = c->contentView()->subviews()->count();
    EXPECT_FALSE(objc::send(c.get(), AX::accessibilityLabel));
    EXPECT_EQ(c->contentView()->subviews()->count(), before);
}

}  // namespace
