// The calculated size grid.
#include "Collections/CalculatedSizeCellsSectionedGridViewController.h"

#include <charconv>
#include <cmath>

#include "Collections/CollectionsSupport.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"

namespace {
using FL = UICollectionViewFlowLayout::sel;

// A length the layout can take: negative and non-finite values are zero.
CGFloat length(CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0; }
}  // namespace

// Without a precision argument std::to_chars picks the shortest digits that read back the same,
// whatever the locale, and 64 characters hold any double in that form. It writes 16.0 as "16",
// which has neither a point nor an exponent, so ".0" is added; 5.45 stays as it is. A value
// written with an exponent, an infinity or a NaN gets no suffix.
std::string CalculatedSizeCellsSectionedGridViewController::numberText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Being nested, these static functions can reach the private power_ and bias_. The class
// registration at the end binds them to selectors, and the rest of the code goes through those
// selectors, so an override in a subclass takes effect.
struct CalculatedSizeCellsSectionedGridViewController::Impl {
    static CGFloat power(CalculatedSizeCellsSectionedGridViewController* self) { return self->power_; }
    static void setPower(CalculatedSizeCellsSectionedGridViewController* self, CGFloat v) { self->power_ = v; }
    static CGFloat bias(CalculatedSizeCellsSectionedGridViewController* self) { return self->bias_; }
    static void setBias(CalculatedSizeCellsSectionedGridViewController* self, CGFloat v) { self->bias_ = v; }

    static void viewDidLoad(CalculatedSizeCellsSectionedGridViewController* self) {
        objc::sendSuper(self, CalculatedSizeCellsSectionedGridViewController::class_(), UIViewController::sel::viewDidLoad);
        // The item size and the footer text below are answered in delegate calls, so they run only
        // while this object is the collection view's delegate.
        self->collectionView()->setDelegate(self);
        SEL power = CalculatedSizeCellsSectionedGridViewController::sel::changePower.sel(), bias = CalculatedSizeCellsSectionedGridViewController::sel::changeBias.sel();
        // Both pairs carry the same titles, so the action tells power from bias and the title
        // tells up from down. UIKit places right bar items from the edge inwards, so the power
        // pair is outermost.
        Ref<NSArray> items = NSArray::arrayWithVector({
            UIBarButtonItem::itemWithTitle("+"_ns, UIBarButtonItemStylePlain, self, power),
            UIBarButtonItem::itemWithTitle("-"_ns, UIBarButtonItemStylePlain, self, power),
            UIBarButtonItem::itemWithTitle("+"_ns, UIBarButtonItemStylePlain, self, bias),
            UIBarButtonItem::itemWithTitle("-"_ns, UIBarButtonItemStylePlain, self, bias),
        });
        self->navigationItem()->setRightBarButtonItems(items);
    }
    static void viewDidLayoutSubviews(CalculatedSizeCellsSectionedGridViewController* self) {
        objc::sendSuper(self, CalculatedSizeCellsSectionedGridViewController::class_(), UIViewController::sel::viewDidLayoutSubviews);
        // Item sizes derive from the frame width, which this pass may have changed. Invalidating
        // makes the layout ask for them again without reloading the cells.
        self->collectionView()->collectionViewLayout()->invalidateLayout();
    }
    // +1 for "+", -1 for "-", 0 for any other title.
    static int direction(UIBarButtonItem* sender) {
        // The button's title is the only carrier of the sign, so changing a title in viewDidLoad
        // means changing the comparison here too. A null sender or title gives 0, and both actions
        // then do nothing.
        Ref<NSString> title = sender ? sender->title() : nullptr;
        if (title && title->isEqualToString("+")) return 1;
        if (title && title->isEqualToString("-")) return -1;
        return 0;
    }
    static void changePower(CalculatedSizeCellsSectionedGridViewController* self, UIBarButtonItem* sender) {
        int d = direction(sender);
        if (!d) return;
        // The new value is stored before the reload and the title update, since both read it back
        // through the getter.
        objc::send(self, CalculatedSizeCellsSectionedGridViewController::sel::setPower, self->power() + d * 0.05);
        self->collectionView()->reloadData();
        objc::send(self, CalculatedSizeCellsSectionedGridViewController::sel::updateTitle);
    }
    static void changeBias(CalculatedSizeCellsSectionedGridViewController* self, UIBarButtonItem* sender) {
        int d = direction(sender);
        if (!d) return;
        // The bias has no lower limit here; a height that turns negative because of it is cut to
        // zero when the size is computed.
        objc::send(self, CalculatedSizeCellsSectionedGridViewController::sel::setBias, self->bias() + d * 1.0);
        self->collectionView()->reloadData();
        objc::send(self, CalculatedSizeCellsSectionedGridViewController::sel::updateTitle);
    }
    static void updateTitle(CalculatedSizeCellsSectionedGridViewController* self) {
        Ref<NSString> title = NSStr(numberText(self->bias()) + " - " + numberText(self->power()));
        self->setTitle(title);
    }
    static CGSize collectionView_layout_sizeForItemAtIndexPath(CalculatedSizeCellsSectionedGridViewController* self, UICollectionView* view, UICollectionViewLayout* layout, NSIndexPath*) {
        // The insets and spacing exist only on a flow layout, so any other layout gets a zero
        // size.
        auto* flow = objc::dyn<UICollectionViewFlowLayout>(layout);
        if (!flow) return CGSizeZero;
        UIEdgeInsets inset = objc::send(flow, FL::sectionInset);
        CGFloat spacing = objc::send(flow, FL::minimumInteritemSpacing);
        CGFloat columns = CGFloat(columnsNumber);
        CGFloat available = view->frame().size.width - (inset.left + inset.right);
        // Two columns have one gap between them, so one spacing is taken off before halving. With
        // 724 points available and a spacing of 13 the width is (724 - 13) / 2 = 355.5.
        CGFloat width = (available - spacing * (columns - 1)) / columns;
        // Above 362 points the factor falls below 1 and cells get flatter as the view widens. For
        // 724 points and a power of 5.4 it is 0.5^5.4, about 0.024, so with a bias of 16 the
        // height is about 24.4.
        CGFloat height = self->bias() + width * std::pow(362 / available, self->power());
        // With no available width the division gives infinity, and a negative one under a
        // fractional power gives NaN; length turns both into zero before the layout sees them.
        return CGSizeMake(length(width), length(height));
    }
    static void collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath(CalculatedSizeCellsSectionedGridViewController*, UICollectionView* view, UICollectionReusableView* supplementary,
                                                                                      NSString* kind, NSIndexPath*) {
        CGFloat y = supplementary->frame().origin.y + view->adjustedContentInset().top;
        // The limit is in pixels while frames are in points: at scale 2 it is 4096 points, at
        // scale 3 about 2730.7.
        CGFloat limit = 8192 / UIScreen::mainScreen()->scale();
        auto* footer = objc::dyn<GridFooter>(supplementary);
        // The label is only ever emptied here, so a reused footer depends on being given its text
        // again when it is configured.
        if (y > limit && kind && kind->isEqualToString(UICollectionElementKindSectionFooter) && footer) footer->label()->setText(""_ns);
    }
};

OBJC_IMPLEMENTATION(CalculatedSizeCellsSectionedGridViewController) {
    objc::methods(cls, {
        OBJC_METHOD(power),
        OBJC_METHOD(setPower),
        OBJC_METHOD(bias),
        OBJC_METHOD(setBias),
        OBJC_METHOD(changePower),
        OBJC_METHOD(changeBias),
        OBJC_METHOD(updateTitle),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::viewDidLayoutSubviews>(UIViewController::sel::viewDidLayoutSubviews),
        objc::method<&Impl::collectionView_layout_sizeForItemAtIndexPath>(UICollectionView::sel::collectionView_layout_sizeForItemAtIndexPath),
        objc::method<&Impl::collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath>(UICollectionView::sel::collectionView_willDisplaySupplementaryView_forElementKind_atIndexPath),
    });
    // Declares the conformance for code that checks the protocol; the methods themselves are
    // registered above.
    objc::class_addProtocol(cls, UICollectionViewDelegateFlowLayoutProtocol());
}
