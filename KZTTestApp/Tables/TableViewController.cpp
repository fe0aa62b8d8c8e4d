/*
 * Builds a table screen in code, along with the header and footer views it registers for reuse. On
 * loading, the table goes into the root view first, then the reusable views are registered, and
 * the data source and delegate come last. These steps fetch the table through the tableView
 * message, so a subclass's override or a table set beforehand is used throughout. The header and
 * footer create their label before the superclass initialiser runs and lay it out afterwards.
 */
#include "Tables/TableViewController.h"

#include "Tables/TablesSupport.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace {
using TVC = TableViewController;
using V = UIViewController::sel;
// Width (2) and height (16) flex, 18 in all, while the margins stay fixed, so the table keeps
// covering the root view when that resizes.
constexpr unsigned long kFlexibleWidthAndHeight = 2 | 16;
constexpr CGFloat kHeaderLabelInset = 10;
}  // namespace

struct TableViewController::Impl {
    // The table is made on first read, from the root view's bounds and the class's style.
    static Ref<UITableView> tableView(TVC* self) {
        if (self->tableView_) return self->tableView_;
        UIView* root = self->view();  // loading the view may have made the table already
        // The second check matters when the first read comes from outside: view() runs
        // viewDidLoad, whose own read makes and installs a table, and another one made here would
        // replace it without being in the hierarchy.
        if (!self->tableView_) self->tableView_ = UITableView::make(root->bounds(), objc::send(self, sel::style));
        return self->tableView_;
    }
    // Swaps the reference only: a table set before viewDidLoad is laid out, registered and wired
    // there, while one set later is not. After a null, the next read makes a new table.
    static void setTableView(TVC* self, UITableView* table) { self->tableView_ = table; }
    static long style(TVC*) { return UITableViewStylePlain; }

    static void viewDidLoad(TVC* self) {
        objc::sendSuper(self, TVC::class_(), V::viewDidLoad);
        configureHierarchy(self);
        // Registration comes before the data source, so the table has nobody to ask for cells
        // until their identifiers are known.
        objc::send(self, sel::registerReusableViews);
        configureDataSource(self);
        configureDelegate(self);
    }
    static void configureHierarchy(TVC* self) {
        Ref<UITableView> table = self->tableView();
        table->setAutoresizingMask(kFlexibleWidthAndHeight);
        self->view()->addSubview(table);
    }
    static void configureDataSource(TVC* self) {
        Ref<UITableView> table = self->tableView();
        bool adopts = self->conformsToProtocol(UITableViewDataSourceProtocol());
        table->setDataSource(adopts ? static_cast<id>(self) : nullptr);
    }
    static void configureDelegate(TVC* self) {
        Ref<UITableView> table = self->tableView();
        bool adopts = self->conformsToProtocol(UITableViewDelegateProtocol());
        objc::send(table.get(), UIScrollView::sel::setDelegate, adopts ? static_cast<id>(self) : nullptr);
    }
    static void registerReusableViews(TVC* self) {
        Ref<UITableView> table = self->tableView();
        kzt::registerCell(table.get(), TableViewCell::class_(), TableViewCell::reuseIdentifier());
        kzt::registerHeaderFooter(table.get(), TableViewHeader::class_(), TableViewHeader::reuseIdentifier());
        kzt::registerHeaderFooter(table.get(), TableViewFooter::class_(), TableViewFooter::reuseIdentifier());
    }
};

OBJC_IMPLEMENTATION(TableViewController) {
    // The three configure steps are called directly and not registered as messages, so a subclass
    // changes the setup through the methods listed here.
    objc::methods(cls, {
        OBJC_METHOD(tableView),
        OBJC_METHOD(setTableView),
        OBJC_METHOD(style),
        objc::method<&Impl::viewDidLoad>(V::viewDidLoad),
        OBJC_METHOD(registerReusableViews),
    });
}

OBJC_IMPLEMENTATION(TableViewCell) {}

namespace {
Ref<UILabel> newLabel() { return kzt::makeView<UILabel>(); }
}  // namespace

struct TableViewHeader::Impl {
    static Ref<UITableViewHeaderFooterView> initWithReuseIdentifier(TableViewHeader* self, NSString* identifier) {
        self->label_ = newLabel();
        Ref<UITableViewHeaderFooterView> me =
            objc::sendSuper(self, TableViewHeader::class_(), UITableViewHeaderFooterView::sel::initWithReuseIdentifier, identifier);
        // configure uses label_ without a null check, which is why the label is made first;
        // nothing is laid out when the superclass answers nil.
        if (me) objc::send(self, sel::configure);
        return me;
    }
    static Ref<UIView> initWithCoder(TableViewHeader* self, NSCoder*) {
        self->label_ = newLabel();
        kzt::fatalError("init(coder:) has not been implemented");
    }
    // The label 10 points inside the header view's own edges (not its content view's).
    static void configure(TableViewHeader* self) {
        UILabel* label = self->label_.get();
        label->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleTitle3));
        objc::send(label, UILabel::sel::setAdjustsFontForContentSizeCategory, true);
        self->contentView()->addSubview(label);
        // Left on, the autoresizing mask would add constraints of its own that clash with the four
        // below.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Trailing and bottom offsets are negative because constants grow towards the trailing
        // edge and downwards: in a header 320 points wide the label runs from 10 to 310, so it is
        // 300 wide.
        kzt::activate(
            NSArray::of(label->leadingAnchor()->constraintEqualToAnchor(self->leadingAnchor(), kHeaderLabelInset),
                        label->trailingAnchor()->constraintEqualToAnchor(self->trailingAnchor(), -kHeaderLabelInset),
                        label->topAnchor()->constraintEqualToAnchor(self->topAnchor(), kHeaderLabelInset),
                        label->bottomAnchor()->constraintEqualToAnchor(self->bottomAnchor(), -kHeaderLabelInset)));
    }
};

OBJC_IMPLEMENTATION(TableViewHeader) {
    objc::methods(cls, {
        objc::method<&Impl::initWithReuseIdentifier>(UITableViewHeaderFooterView::sel::initWithReuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(configure),
    });
}

struct TableViewFooter::Impl {
    static Ref<UITableViewHeaderFooterView> initWithReuseIdentifier(TableViewFooter* self, NSString* identifier) {
        self->label_ = newLabel();
        Ref<UITableViewHeaderFooterView> me =
            objc::sendSuper(self, TableViewFooter::class_(), UITableViewHeaderFooterView::sel::initWithReuseIdentifier, identifier);
        if (me) objc::send(self, sel::configure);
        return me;
    }
    static Ref<UIView> initWithCoder(TableViewFooter* self, NSCoder*) {
        self->label_ = newLabel();
        kzt::fatalError("init(coder:) has not been implemented");
    }
    // The label centred on the footer view itself, over a white content view.
    static void configure(TableViewFooter* self) {
        UILabel* label = self->label_.get();
        label->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyleFootnote));
        objc::send(label, UILabel::sel::setAdjustsFontForContentSizeCategory, true);
        self->contentView()->addSubview(label);
        self->contentView()->setBackgroundColor(UIColor::whiteColor());
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Only the centre is fixed and the size comes from the label's text: a label 100 points
        // wide in a 320-point footer spans 110 to 210.
        kzt::activate(NSArray::of(label->centerXAnchor()->constraintEqualToAnchor(self->centerXAnchor()),
                                  label->centerYAnchor()->constraintEqualToAnchor(self->centerYAnchor())));
    }
};

OBJC_IMPLEMENTATION(TableViewFooter) {
    objc::methods(cls, {
        objc::method<&Impl::initWithReuseIdentifier>(UITableViewHeaderFooterView::sel::initWithReuseIdentifier),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(configure),
    });
}
