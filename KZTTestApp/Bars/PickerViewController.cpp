/*
 * Shows four pickers in a column over the same list of verbs, each drawing its rows in a different
 * way: plain strings, attributed strings, labels, and a symbol beside a label. The initialisers
 * make the pickers and their delegates in matching order, and viewDidLoad then sets them up one by
 * one. Each delegate is also its picker's data source, sharing the row count and title lookup of
 * PickerDataSource. The delegates differ just in the row method they add.
 */
#include "Bars/PickerViewController.h"

#include "Bars/BarsSupport.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

namespace {

using V = UIViewController;
using PV = UIPickerView::sel;
using PC = PickerViewController;

// The nature symbols of the compound rows, by row mod 25.
const char* const kNature[] = {
    "flame", "flame.fill", "drop", "drop.fill", "drop.triangle", "drop.triangle.fill", "bolt", "bolt.fill", "bolt.circle",
    "bolt.circle.fill", "bolt.slash", "bolt.slash.fill", "bolt.slash.circle", "bolt.slash.circle.fill", "hare", "hare.fill",
    "tortoise", "tortoise.fill", "ant", "ant.fill", "ant.circle", "ant.circle.fill", "leaf", "leaf.fill",
    "leaf.arrow.triangle.circlepath",
};
// Must equal the number of entries in kNature: a larger value would let the row index read past
// the end.
constexpr long kNatureCount = 25;

// Red, blue and green by row mod 3.
Ref<UIColor> rowColor(long row) {
    switch (row % 3) {
        case 0: return UIColor::redColor();
        case 1: return UIColor::blueColor();
        default: return UIColor::greenColor();
    }
}

// The font of that name, or nil (the label keeps its own).
void setFontNamed(UILabel* label, const char* name, CGFloat size) {
    // A font that is not installed gives null, and the label then keeps its default font.
    Ref<NSString> fontName = NSStr(name);
    if (Ref<UIFont> font = UIFont::fontWithName(fontName, size)) label->setFont(font);
}

Ref<UILabel> emptyLabel() { return ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero)); }


}  // namespace

// Bounds-checked lookup the delegates rely on: missing titles, a negative row or a row past the
// end gives nullopt. The callers return early on that, so their row arithmetic sees valid,
// non-negative rows.
std::optional<std::string> PickerDataSource::titleAt(long row) const {
    if (!titles_ || row < 0 || static_cast<size_t>(row) >= titles_->size()) return std::nullopt;
    return (*titles_)[static_cast<size_t>(row)];
}

// The delegate classes inherit these two answers, which is how one object can serve a picker in
// both roles. Without titles the picker has one component with zero rows.
struct PickerDataSource::Impl {
    static long numberOfComponentsInPickerView(PickerDataSource*, UIPickerView*) { return 1; }
    static long pickerView_numberOfRowsInComponent(PickerDataSource* self, UIPickerView*, long) {
        return self->titles_ ? static_cast<long>(self->titles_->size()) : 0;
    }
};

OBJC_IMPLEMENTATION(PickerDataSource) {
    objc::methods(cls, {
        objc::method<&Impl::numberOfComponentsInPickerView>(PV::numberOfComponentsInPickerView),
        objc::method<&Impl::pickerView_numberOfRowsInComponent>(PV::pickerView_numberOfRowsInComponent),
    });
}

// Gives the picker a plain string and leaves the drawing to it; an invalid row gives null.
struct TitledCellPickerDelegate::Impl {
    static Ref<NSString> titleForRow(TitledCellPickerDelegate* self, UIPickerView*, long row, long) {
        std::optional<std::string> title = self->titleAt(row);
        return title ? NSStr(*title) : nullptr;
    }
};

OBJC_IMPLEMENTATION(TitledCellPickerDelegate) {
    objc::methods(cls, {objc::method<&Impl::titleForRow>(PV::pickerView_titleForRow_forComponent)});
}

struct AttributedTitledPickerDelegate::Impl {
    static Ref<NSAttributedString> attributedTitleForRow(AttributedTitledPickerDelegate* self, UIPickerView*, long row, long) {
        std::optional<std::string> title = self->titleAt(row);
        if (!title) return nullptr;
        // A positive stroke width draws the glyphs as outlines without fill. No stroke colour is
        // given, so the outline takes the row's foreground colour.
        Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs({
            {NSForegroundColorAttributeName, rowColor(row)},
            {NSStrokeWidthAttributeName, NSNumber::numberWithInteger(6)},
            {NSStrikethroughColorAttributeName, UIColor::purpleColor()},
            {NSStrikethroughStyleAttributeName, NSNumber::numberWithInteger(1)},
        });
        return NSAttributedString::attributedString(NSStr(*title), attributes);
    }
};

OBJC_IMPLEMENTATION(AttributedTitledPickerDelegate) {
    objc::methods(cls, {objc::method<&Impl::attributedTitleForRow>(PV::pickerView_attributedTitleForRow_forComponent)});
}

// Builds a new label on each request and ignores the view offered for reuse. An invalid row gets
// an empty label, not null.
struct WrapperCellPickerDelegate::Impl {
    static Ref<UIView> viewForRow(WrapperCellPickerDelegate* self, UIPickerView*, long row, long, UIView*) {
        Ref<UILabel> label = emptyLabel();
        std::optional<std::string> title = self->titleAt(row);
        if (!title) return label;
        label->setText(NSStr(*title));
        setFontNamed(label.get(), "Zapfino", 10);
        label->setTextColor(rowColor(row));
        static Ref<UIColor> (*const shadows[])() = {&UIColor::cyanColor, &UIColor::purpleColor, &UIColor::magentaColor};
        // Steps through the shadows in another order than the text colours: rows 0, 1 and 2 give
        // 0, 5 % 3 = 2 and 10 % 3 = 1, so red text gets cyan, blue gets magenta and green gets
        // purple.
        objc::send(label.get(), UILabel::sel::setShadowColor, shadows[(row * 5) % 3]());
        label->setTextAlignment(NSTextAlignmentRight);
        return label;
    }
};

OBJC_IMPLEMENTATION(WrapperCellPickerDelegate) {
    objc::methods(cls, {objc::method<&Impl::viewForRow>(PV::pickerView_viewForRow_forComponent_reusingView)});
}

// Builds a new container for each request, with a symbol on the left and the title to its right.
// An invalid row returns the bare empty label before any symbol is looked up.
struct ComplexWrapperCellPickerDelegate::Impl {
    static Ref<UIView> viewForRow(ComplexWrapperCellPickerDelegate* self, UIPickerView*, long row, long, UIView*) {
        Ref<UILabel> label = emptyLabel();
        std::optional<std::string> title = self->titleAt(row);
        if (!title) return label;
        label->setText(NSStr(*title));
        setFontNamed(label.get(), "Noto Sans Kannada SemiBold", 11);
        label->setTextColor(rowColor(row));
        Ref<UIImageView> image = ref_cast<UIImageView>(UIImageView::alloc()->initWithFrame(CGRectZero));
        // Wraps round after the last symbol: row 25 shows "flame" again and row 26 "flame.fill".
        Ref<NSString> symbol = NSStr(kNature[row % kNatureCount]);
        objc::send(image.get(), UIImageView::sel::setImage, UIImage::systemImageNamed(symbol));
        image->setContentMode(UIViewContentModeScaleAspectFit);
        Ref<UIView> container = UIView::alloc()->initWithFrame(CGRectZero);
        container->addSubview(label.get());
        container->addSubview(image.get());
        // Both subviews start with a zero frame, which would otherwise become constraints that
        // conflict with the ones below.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        image->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The symbol takes 30% of the container's width and the title starts at its right edge. In
        // a container 300 wide, the symbol spans 2 to 92 and the title begins at 92. The label has
        // no trailing or bottom constraint, so its text decides its size.
        kzt::activate({
            label->leadingAnchor()->constraintEqualToAnchor(image->trailingAnchor()),
            label->topAnchor()->constraintEqualToAnchor(container->topAnchor(), 2),
            image->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor(), 2),
            image->widthAnchor()->constraintEqualToAnchor(container->widthAnchor(), 0.3, 0),
            image->topAnchor()->constraintEqualToAnchor(container->topAnchor(), 2),
            image->bottomAnchor()->constraintEqualToAnchor(container->bottomAnchor(), -2),
        });
        return container;
    }
};

OBJC_IMPLEMENTATION(ComplexWrapperCellPickerDelegate) {
    objc::methods(cls, {objc::method<&Impl::viewForRow>(PV::pickerView_viewForRow_forComponent_reusingView)});
}

// Built on the first call and kept for the rest of the run. It holds 52 titles; setup derives the
// starting rows from that count, so adding or removing entries moves them.
const std::vector<std::string>& PickerViewController::pickerTitles() {
    static const std::vector<std::string> titles{
        "Act",   "Answer", "Approve", "Arrange", "Break",   "Build", "Buy",     "Coach",  "Color", "Cough", "Create",
        "Complete", "Cry", "Dance",   "Describe", "Draw",   "Drink", "Eat",     "Edit",   "Enter", "Exit",  "Imitate",
        "Invent", "Jump",  "Laugh",   "Lie",     "Listen",  "Paint", "Plan",    "Play",   "Read",  "Replace", "Run",
        "Scream", "See",   "Shop",    "Shout",   "Sing",    "Skip",  "Sleep",   "Sneeze", "Solve", "Study", "Teach",
        "Touch", "Turn",   "Walk",    "Win",     "Write",   "Whistle", "Yank",  "Zip",
    };
    return titles;
}

struct PickerViewController::Impl {
    // The pickers and their delegates are made with the screen, in the pickers' order.
    static void makeParts(PC* self) {
        // The order here decides which style each picker gets, because setup pairs picker and
        // delegate by the same index.
        Class delegateClasses[] = {TitledCellPickerDelegate::class_(), AttributedTitledPickerDelegate::class_(),
                                   WrapperCellPickerDelegate::class_(), ComplexWrapperCellPickerDelegate::class_()};
        for (auto& picker : self->pickers_) picker = ref_cast<UIPickerView>(UIPickerView::alloc()->initWithFrame(CGRectZero));
        for (size_t i = 0; i < 4; ++i) self->delegates_[i] = ref_cast<PickerDataSource>(objc::newInstance(delegateClasses[i]));
    }
    static Ref<V> initWithNibName_bundle(PC* self, NSString* nib, NSBundle* bundle) {
        // Done in both initialisers, so the pickers and delegates exist however the screen is
        // made; viewDidLoad uses them unchecked.
        makeParts(self);
        return objc::sendSuper(self, PC::class_(), V::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<V> initWithCoder(PC* self, NSCoder* coder) {
        makeParts(self);
        return objc::sendSuper(self, PC::class_(), V::sel::initWithCoder, coder);
    }
    static void viewDidLoad(PC* self) {
        objc::sendSuper(self, PC::class_(), V::sel::viewDidLoad);
        self->view()->setBackgroundColor(UIColor::whiteColor());
        // Keep these in index order: each picker after the first is pinned to the bottom of the
        // one before it, which must already be in the view when the constraint is activated.
        objc::send(self, sel::setupTitledPicker);
        objc::send(self, sel::setupAttributedTitledPicker);
        objc::send(self, sel::setupWrapperCellPicker);
        objc::send(self, sel::setupComplexWrapperCellPicker);
    }
    // Wires picker `index` to its delegate, selects the row, and places it below the one before it
    // (the first 40 points below the view's top).
    static void setup(PC* self, size_t index, long divisor) {
        UIPickerView* picker = self->pickers_[index].get();
        PickerDataSource* delegate = self->delegates_[index].get();
        // Titles come first, since the row count is read from them once the picker has its data
        // source, and selectRow needs that row to exist.
        delegate->setTitles(pickerTitles());
        // UIKit pickers hold their delegate and data source weakly, so the delegates_ array is
        // what keeps these objects alive.
        picker->setDelegate(delegate);
        picker->setDataSource(delegate);
        // Integer division picks the starting row: 52 / 5 = 10 is "Create", 52 / 3 = 17 is "Eat"
        // and 52 / 2 = 26 is "Listen".
        picker->selectRow(static_cast<long>(pickerTitles().size()) / divisor, 0, false);
        UIView* view = self->view();
        view->addSubview(picker);
        picker->setTranslatesAutoresizingMaskIntoConstraints(false);
        Ref<NSLayoutConstraint> top = index == 0 ? picker->topAnchor()->constraintEqualToAnchor(view->topAnchor(), 40)
                                                 : picker->topAnchor()->constraintEqualToAnchor(self->pickers_[index - 1]->bottomAnchor());
        // Each picker is a fifth of the view's height. In a view 800 high they are 160 each, with
        // tops at 40, 200, 360 and 520, and the last one ends at 680.
        kzt::activate({
            picker->leadingAnchor()->constraintEqualToAnchor(view->leadingAnchor(), 20),
            picker->trailingAnchor()->constraintEqualToAnchor(view->trailingAnchor(), -20),
            top,
            picker->heightAnchor()->constraintEqualToAnchor(view->heightAnchor(), 0.2, 0),
        });
    }
    // The second argument is the picker's index and the third the divisor for its starting row;
    // the last two pickers share a divisor and so open on the same title.
    static void setupTitledPicker(PC* self) { setup(self, 0, 5); }
    static void setupAttributedTitledPicker(PC* self) { setup(self, 1, 3); }
    static void setupWrapperCellPicker(PC* self) { setup(self, 2, 2); }
    static void setupComplexWrapperCellPicker(PC* self) { setup(self, 3, 2); }
};

OBJC_IMPLEMENTATION(PickerViewController) {
    objc::methods(cls, {
        objc::method<&Impl::initWithNibName_bundle>(V::sel::initWithNibName_bundle),
        objc::method<&Impl::initWithCoder>(V::sel::initWithCoder),
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        OBJC_METHOD(setupTitledPicker),
        OBJC_METHOD(setupAttributedTitledPicker),
        OBJC_METHOD(setupWrapperCellPicker),
        OBJC_METHOD(setupComplexWrapperCellPicker),
    });
}
