/*
 * Replaces the cells of the sectioned table with ones whose height follows their text. The
 * controller registers the cell class, then for each row looks up the element, hands it to the
 * cell's details view and lays the cell out. Both the cell and the details view create their parts
 * before calling the superclass's initialiser and join them up in setup afterwards. Constraints
 * then link the labels' stack to the details view and that view to its holder.
 */
#include "Tables/SelfSizedCellsTableViewController.h"

#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIFont.h"

namespace {
using SS = SelfSizedCellsTableViewController;
using T = UITableView::sel;
// Flexible width is 2 and flexible height is 16 in UIKit's mask, 18 together. The margins are left
// out, so they stay fixed while the size changes.
constexpr unsigned long kFlexibleWidthAndHeight = 2 | 16;

// Bottom and trailing take the negative inset because constants grow downwards and towards the
// trailing side. With an inset of 10 in a view 320 points wide, the inner view runs from 10 to
// 310.
Ref<NSArray> edges(UIView* view, UIView* to, CGFloat inset) {
    return NSArray::of(view->topAnchor()->constraintEqualToAnchor(to->topAnchor(), inset),
                       view->bottomAnchor()->constraintEqualToAnchor(to->bottomAnchor(), -inset),
                       view->leadingAnchor()->constraintEqualToAnchor(to->leadingAnchor(), inset),
                       view->trailingAnchor()->constraintEqualToAnchor(to->trailingAnchor(), -inset));
}
}  // namespace

struct SelfSizedCellsTableViewController::Impl {
    static void registerReusableViews(SS* self) {
        objc::sendSuper(self, SS::class_(), TableViewController::sel::registerReusableViews);
        Ref<UITableView> table = self->tableView();
        // Lets the constraints decide each row's height; a fixed height would cut off or stretch
        // the wrapped summary.
        table->setRowHeight(UITableViewAutomaticDimension);
        objc::send(table.get(), T::setSeparatorStyle, long(UITableViewCellSeparatorStyleNone));
        kzt::registerCell(table.get(), ElementDetailsTableViewCell::class_(), ElementDetailsTableViewCell::reuseIdentifier());
    }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(SS* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = kzt::dequeueCell(table, ElementDetailsTableViewCell::reuseIdentifier(), path);
        auto* details = objc::dyn<ElementDetailsTableViewCell>(cell.get());
        std::optional<Element> element = self->periodicTable().elementAt(path);
        // Without an element, or with a cell of another class, the cell is returned without being
        // configured.
        if (!details || !element) return cell;
        details->elementDetailsView()->configure(*element);
        // Comes after configure, so the layout is done with the new texts before the table gets
        // the cell.
        cell->layoutIfNeeded();
        return cell;
    }
};

// Only the registration and the cells are overridden. Section and row counts, header titles and
// the data source role are inherited, so the index paths still match the periods.
OBJC_IMPLEMENTATION(SelfSizedCellsTableViewController) {
    objc::methods(cls, {
        objc::method<&Impl::registerReusableViews>(TableViewController::sel::registerReusableViews),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(T::tableView_cellForRowAtIndexPath),
    });
}

// Only creates and styles the parts. It runs before the superclass's initialiser, so it must not
// use this object as a view yet; adding subviews is left to setup.
void ElementDetailsView::makeSubviews() {
    stackView_ = kzt::makeView<UIStackView>();
    stackView_->setAxis(UILayoutConstraintAxisVertical);
    stackView_->setAlignment(UIStackViewAlignmentLeading);
    stackView_->setSpacing(6);
    stackView_->setDistribution(UIStackViewDistributionFill);
    nameLabel_ = kzt::makeView<UILabel>();
    nameLabel_->setFont(UIFont::boldSystemFontOfSize(16));
    summaryLabel_ = kzt::makeView<UILabel>();
    // Zero means no limit on lines. The name label keeps UILabel's default of a single line.
    summaryLabel_->setNumberOfLines(0);
    appearanceLabel_ = kzt::makeView<UILabel>();
    appearanceLabel_->setNumberOfLines(0);
    appearanceLabel_->setFont(UIFont::italicSystemFontOfSize(16));
}

// Writes all three labels each time, so nothing of the former element survives reuse. Iron with
// symbol Fe gives "Iron (Fe)"; a missing appearance sets null, which empties that label.
void ElementDetailsView::configure(const Element& element) {
    nameLabel_->setText(NSStr(element.name + " (" + element.symbol + ")"));
    appearanceLabel_->setText(element.appearance ? NSStr(*element.appearance) : nullptr);
    summaryLabel_->setText(NSStr(element.summary));
}

struct ElementDetailsView::Impl {
    static Ref<UIView> initWithFrame(ElementDetailsView* self, CGRect frame) {
        // The labels and the stack have to exist before setup, which adds them without checking
        // for null.
        self->makeSubviews();
        Ref<UIView> me = objc::sendSuper(self, ElementDetailsView::class_(), UIView::sel::initWithFrame, frame);
        // Skipped if the superclass returned null. Both initialisers end in setup, so a view from
        // an archive is built like one made in code.
        if (me) objc::send(self, sel::setup);
        return me;
    }
    static Ref<UIView> initWithCoder(ElementDetailsView* self, NSCoder* coder) {
        self->makeSubviews();
        Ref<UIView> me = objc::sendSuper(self, ElementDetailsView::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, sel::setup);
        return me;
    }
    static void setup(ElementDetailsView* self) {
        UIStackView* stack = self->stackView_.get();
        self->addSubview(stack);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate(edges(stack, self, 0));
        // The order of these calls is the order on screen, top to bottom: the appearance goes
        // between the name and the summary.
        stack->addArrangedSubview(self->nameLabel_.get());
        stack->addArrangedSubview(self->appearanceLabel_.get());
        stack->addArrangedSubview(self->summaryLabel_.get());
    }
};

OBJC_IMPLEMENTATION(ElementDetailsView) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(setup),
    });
}

struct ElementDetailsTableViewCell::Impl {
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(ElementDetailsTableViewCell* self, long style, NSString* identifier) {
        // Made first because setup, sent below, places this view in the cell. The archive path
        // does the same.
        self->elementDetailsView_ = kzt::makeView<ElementDetailsView>();
        Ref<UITableViewCell> me = objc::sendSuper(self, ElementDetailsTableViewCell::class_(),
                                                  UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        if (me) objc::send(self, sel::setup);
        return me;
    }
    static Ref<UIView> initWithCoder(ElementDetailsTableViewCell* self, NSCoder* coder) {
        self->elementDetailsView_ = kzt::makeView<ElementDetailsView>();
        Ref<UIView> me = objc::sendSuper(self, ElementDetailsTableViewCell::class_(), UIView::sel::initWithCoder, coder);
        if (me) objc::send(self, sel::setup);
        return me;
    }
    static CGFloat inset(ElementDetailsTableViewCell* self) { return self->inset_; }
    // Only stores the number and does not touch constraints already made by setup.
    static void setInset(ElementDetailsTableViewCell* self, CGFloat inset) { self->inset_ = inset; }
    // A container pinned to the content view, a holder inside it that follows it by its autoresizing
    // mask, and the details view inside the holder, `inset` from its edges.
    static void setup(ElementDetailsTableViewCell* self) {
        UIView* content = self->contentView();
        Ref<UIView> container = kzt::makeView<UIView>();
        content->addSubview(container);
        container->setTranslatesAutoresizingMaskIntoConstraints(false);
        kzt::activate(edges(container.get(), content, 0));
        Ref<UIView> holder = kzt::makeView<UIView>();
        holder->setAutoresizingMask(kFlexibleWidthAndHeight);
        // The mask keeps the margins the holder starts with. Starting at exactly the container's
        // bounds makes them zero, so when the container grows from 0 x 0 to 320 x 100 the holder
        // does too.
        holder->setFrame(container->bounds());
        // The holder, unlike the container and the details view, keeps translating its mask into
        // constraints, since the mask is what sizes it.
        container->addSubview(holder);
        UIView* details = self->elementDetailsView_.get();
        holder->addSubview(details);
        details->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Read through the selector and not from the field, so a subclass that overrides inset
        // decides the margin.
        CGFloat inset = objc::send(self, sel::inset);
        kzt::activate(edges(details, holder.get(), inset));
    }
};

OBJC_IMPLEMENTATION(ElementDetailsTableViewCell) {
    objc::methods(cls, {
        objc::method<&Impl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(inset),
        OBJC_METHOD(setInset),
        OBJC_METHOD(setup),
    });
}
