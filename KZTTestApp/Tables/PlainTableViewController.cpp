/*
 * Lists the sample elements in one section, below a row that holds only a button. The row count
 * and the cells both come from the same lazily made PeriodicTable, and the row number decides
 * which of three cell classes is dequeued. Their registration has to come before the first
 * dequeue. Both special cells place a PaddingButton through the shared helper pinned, and that
 * button works out its own insets whenever it is laid out.
 */
#include "Tables/PlainTableViewController.h"

#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

namespace {
using PTV = PlainTableViewController;
using T = UITableView::sel;
// The first two place the button of PaddingButtonCell. The skeleton button passes zeros instead,
// but shares the trailing overhang.
constexpr CGFloat kButtonVerticalInset = 5, kButtonLeadingInset = 15, kPastTrailing = 15;
}  // namespace

// The pointer is set once and not replaced, so the returned reference stays good for the life of
// the screen. There is no locking: the callers here are table callbacks on the main thread.
PeriodicTable& PlainTableViewController::periodicTable() {
    if (!periodicTable_) periodicTable_ = std::make_unique<PeriodicTable>();
    return *periodicTable_;
}

struct PlainTableViewController::Impl {
    static void registerReusableViews(PTV* self) {
        // The identifier of TableViewCell, dequeued for the ordinary rows, is not registered here;
        // that is left to the superclass.
        objc::sendSuper(self, PTV::class_(), TableViewController::sel::registerReusableViews);
        Ref<UITableView> table = self->tableView();
        kzt::registerCell(table.get(), PaddingButtonCell::class_(), PaddingButtonCell::reuseIdentifier());
        kzt::registerCell(table.get(), SkeletonCell::class_(), SkeletonCell::reuseIdentifier());
    }
    // The extra row is the button's. With 3 elements there are 4 rows, and rows 1, 2 and 3 show
    // elements 0, 1 and 2.
    static long tableView_numberOfRowsInSection(PTV* self, UITableView*, long) { return long(self->periodicTable().elements.size()) + 1; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(PTV* self, UITableView* table, NSIndexPath* path) {
        long row = path->row();
        if (row == 0) return kzt::dequeueCell(table, PaddingButtonCell::reuseIdentifier(), path);
        const auto& elements = self->periodicTable().elements;
        // Row 1 exists only if there is at least one element, because an empty list gives a count
        // of 1, so elements[0] is in range here.
        if (row == 1) {
            Ref<UITableViewCell> cell = kzt::dequeueCell(table, SkeletonCell::reuseIdentifier(), path);
            if (UILabel* text = cell->textLabel()) text->setText(NSStr(elements[0].symbol));
            // Sent whenever row 1 is configured; a cell that already has its button ignores it.
            objc::send(cell.get(), SkeletonCell::sel::addSkeletonView);
            return cell;
        }
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, TableViewCell::reuseIdentifier(), path);
        // Rows 0 and 1 have returned by now, so the index starts at 1 and ends at the last
        // element, the row count being one more than the number of elements.
        if (UILabel* text = cell->textLabel()) text->setText(NSStr(elements[size_t(row - 1)].symbol));
        return cell;
    }
};

OBJC_IMPLEMENTATION(PlainTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::registerReusableViews>(TableViewController::sel::registerReusableViews),
        objc::method<&Impl::tableView_numberOfRowsInSection>(T::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
    });
    kzt::adoptDataSource(cls);
}

struct PaddingButton::Impl {
    // The insets follow the current frames on every pass (setting the same insets again lays out nothing).
    static void layoutSubviews(PaddingButton* self) {
        // Comes first because it places the image view, whose width is read below.
        objc::sendSuper(self, PaddingButton::class_(), UIView::sel::layoutSubviews);
        // The arguments run top, left, bottom, right. A negative left inset pulls the title 10
        // points to the left.
        objc::send(self, UIButton::sel::setTitleEdgeInsets, UIEdgeInsetsMake(0, -10, 0, 0));
        UIImageView* image = self->imageView();
        CGFloat imageWidth = image ? image->frame().size.width : 0;
        // A button 300 points wide with a 20 point image gets a left inset of 300 - 60 = 240.
        // Without an image view the width counts as 0 and the inset is the whole button width.
        objc::send(self, UIButton::sel::setImageEdgeInsets, UIEdgeInsetsMake(0, self->frame().size.width - 3 * imageWidth, 0, 0));
    }
};

OBJC_IMPLEMENTATION(PaddingButton) {
    objc::methods(cls, {
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

namespace {
// The button's edges against a view's: top, bottom, leading, and trailing 15 points past the view's.
Ref<NSArray> pinned(UIView* button, UIView* to, CGFloat vertical, CGFloat leading) {
    // Constants grow downwards and towards the trailing side, so the bottom needs a minus to stay
    // inside while the plus on the trailing edge goes outside. In a view 320 points wide, a
    // leading inset of 15 puts the button from 15 to 335.
    return NSArray::of(button->topAnchor()->constraintEqualToAnchor(to->topAnchor(), vertical),
                       button->bottomAnchor()->constraintEqualToAnchor(to->bottomAnchor(), -vertical),
                       button->leadingAnchor()->constraintEqualToAnchor(to->leadingAnchor(), leading),
                       button->trailingAnchor()->constraintEqualToAnchor(to->trailingAnchor(), kPastTrailing));
}
}  // namespace

struct PaddingButtonCell::Impl {
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(PaddingButtonCell* self, long style, NSString* identifier) {
        Ref<UITableViewCell> me = objc::sendSuper(self, PaddingButtonCell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier,
                                                  style, identifier);
        // The button is made only after the superclass has succeeded, as it needs the content
        // view. It is made once per cell, so reuse adds no second one.
        if (!me) return nullptr;
        Ref<PaddingButton> button = PaddingButton::button();
        button->setTitle("Padding Button"_ns, UIControlStateNormal);
        button->setTitleColor(UIColor::systemBlueColor(), UIControlStateNormal);
        // The insets shift the content from where the alignment puts it, so the offsets in
        // layoutSubviews count on a left-aligned start.
        objc::send(button.get(), UIControl::sel::setContentHorizontalAlignment, long(UIControlContentHorizontalAlignmentLeft));
        button->setImage(UIImage::systemImageNamed("plus"_ns), UIControlStateNormal);
        UIView* content = self->contentView();
        // Has to come before the constraints are activated: both views must share an ancestor by
        // then.
        content->addSubview(button);
        // Otherwise the button's autoresizing mask would become constraints too and clash with the
        // pinned edges.
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate(pinned(button.get(), content, kButtonVerticalInset, kButtonLeadingInset));
        return me;
    }
    // Registered so that unarchiving stops here and cannot yield a cell without its button.
    static Ref<UIView> initWithCoder(PaddingButtonCell*, NSCoder*) { kzt::fatalError("init(coder:) has not been implemented"); }
};

OBJC_IMPLEMENTATION(PaddingButtonCell) {
    objc::methods(cls, {
        objc::method<&Impl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
    });
}

struct SkeletonCell::Impl {
    // One grey "Loading..." button over the cell itself (above the content view and its text): made the
    // first time, kept for later configurations, so a reused cell never piles buttons up.
    static void addSkeletonView(SkeletonCell* self) {
        if (self->skeleton_) return;
        Ref<PaddingButton> button = PaddingButton::button();
        button->setTitle("Loading..."_ns, UIControlStateNormal);
        button->setTitleColor(UIColor::systemGrayColor(), UIControlStateNormal);
        self->addSubview(button);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate(pinned(button.get(), self, 0, 0));
        // The stored reference is also the mark, tested at the top, that the button exists.
        self->skeleton_ = button;
    }
};

OBJC_IMPLEMENTATION(SkeletonCell) {
    objc::methods(cls, {
        OBJC_METHOD(addSkeletonView),
    });
}
