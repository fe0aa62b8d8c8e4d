// The modal-presentation catalogue and its cell.
#include "Presentation/ModalsViewController.h"

#include "Presentation/CustomPresentation.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Presentation/ModalViewControllers.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"

namespace {
using MV = ModalsViewController;
using TV = UITableView::sel;
NSString* const kCellIdentifier = "Cell"_ns;
}  // namespace

struct BigCell::Impl {
    // Keeps the width the superclass works out and replaces only the height. Because viewDidLoad
    // asks for automatic row heights, the table takes the height from the cell, and kHeight
    // becomes the row height.
    static CGSize sizeThatFits(BigCell* self, CGSize size) {
        CGSize fitted = objc::sendSuper(self, BigCell::class_(), UIView::sel::sizeThatFits, size);
        return CGSizeMake(fitted.width, kHeight);
    }
};

OBJC_IMPLEMENTATION(BigCell) {
    objc::methods(cls, {objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits)});
}

struct ModalsViewController::Impl {
    // Each initialiser calls this before its superclass, so the rows are in place before the table
    // can ask for them. It assigns the list and does not append, so a second call still leaves
    // four entries. The order here is the order of the rows.
    static void fillItems(MV* self) {
        self->items_ = {{"Default", NonAdaptiveViewController::class_()},
                        {"Adaptive", AdaptivePresentationViewController::class_()},
                        {"Custom", CustomPresentationViewController::class_()},
                        {"Bogus", BogusModalViewController::class_()}};
    }
    static Ref<UITableViewController> initWithStyle(MV* self, long style) {
        fillItems(self);
        return objc::sendSuper(self, MV::class_(), UITableViewController::sel::initWithStyle, style);
    }
    static Ref<UIViewController> initWithNibName_bundle(MV* self, NSString* nib, NSBundle* bundle) {
        fillItems(self);
        return objc::sendSuper(self, MV::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle);
    }
    static Ref<UIViewController> initWithCoder(MV* self, NSCoder* coder) {
        fillItems(self);
        return objc::sendSuper(self, MV::class_(), UIViewController::sel::initWithCoder, coder);
    }
    static void viewDidLoad(MV* self) {
        objc::sendSuper(self, MV::class_(), UIViewController::sel::viewDidLoad);
        self->setTitle("Modal Presentation"_ns);
        Ref<UITableView> table = self->tableView();
        // Must happen before the first cell is requested, because dequeuing with an index path
        // raises an exception for an unregistered identifier.
        objc::send(table.get(), TV::registerClass_forCellReuseIdentifier, BigCell::class_(), kCellIdentifier);
        // An empty footer view stops a plain table from drawing separator lines for blank rows
        // below the last one.
        Ref<UIView> footer = UIView::new_();
        objc::send(table.get(), TV::setTableFooterView, footer.get());
        objc::send(table.get(), TV::setRowHeight, UITableViewAutomaticDimension);
    }
    static long numberOfSectionsInTableView(MV*, UITableView*) { return 2; }
    // The section is ignored, so both sections list every item: 2 times 4 gives 8 rows.
    static long tableView_numberOfRowsInSection(MV* self, UITableView*, long) { return long(self->items_.size()); }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(MV* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> cell = objc::send(table, TV::dequeueReusableCellWithIdentifier_forIndexPath, kCellIdentifier, path);
        long row = path->row();
        // The label and the row are checked before the list is indexed; if either check fails, the
        // cell is returned with its text untouched.
        if (UILabel* label = cell->textLabel(); label && row >= 0 && row < long(self->items_.size())) {
            const std::string& title = self->items_[size_t(row)].title;
            // The section count is asked of the table, so this test follows
            // numberOfSectionsInTableView. With two sections, the third row reads "<<Custom>>" in
            // section 0 and "Custom" in section 1.
            bool last = path->section() == objc::send(table, TV::numberOfSections) - 1;
            std::string text = last ? title : "<<" + title + ">>";
            label->setText(NSString::stringWithUTF8String(text.c_str()));
        }
        return cell;
    }
    static void tableView_didSelectRowAtIndexPath(MV* self, UITableView*, NSIndexPath* path) {
        long row = path->row();
        // An out-of-range row is ignored, which keeps the index below valid.
        if (row < 0 || row >= long(self->items_.size())) return;
        // Makes a new screen for each selection by allocating the stored class and sending it
        // init, so the class's own init does the set-up. The section plays no part: "<<Custom>>"
        // and "Custom" open the same kind of screen.
        Ref<UIViewController> screen =
            objc::ref_cast<UIViewController>(objc::send(objc::allocInstance(self->items_[size_t(row)].viewController), NSObject::sel::init));
        self->presentViewController(screen.get(), false);
    }
};

// The table sends its data source and delegate messages by selector, so a new callback needs an
// entry here as well as a function in Impl.
OBJC_IMPLEMENTATION(ModalsViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithStyle),
        OBJC_METHOD(initWithNibName_bundle),
        OBJC_METHOD(initWithCoder),
        OBJC_METHOD(viewDidLoad),
        objc::method<&Impl::numberOfSectionsInTableView>(TV::numberOfSectionsInTableView),
        objc::method<&Impl::tableView_numberOfRowsInSection>(TV::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(TV::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::tableView_didSelectRowAtIndexPath>(TV::tableView_didSelectRowAtIndexPath),
    });
}
