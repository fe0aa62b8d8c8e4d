/*
 * Builds, while the tests run, the Objective-C classes a table test needs, and puts a table on a
 * simulated screen. A bit mask picks the optional methods of a data source subclass; the class is
 * cached by its mask, and its handlers read their answers from fields of the instance, so a test
 * sets those fields before the table asks. The handlers that log append to the instance's log in
 * the order of the calls. The counting cells keep their totals in statics shared by all tests, so
 * a test compares differences or resets them first.
 */
#include "ListsTestSupport.h"

#include <map>

#include "Foundation/NSError.h"
#include "UIKit/UILabel.h"

using T = UITableView::sel;

struct ListsCountingCellImpl {
    // Counts before the superclass initialiser runs, so a cell built directly is counted as well
    // as one the table makes.
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(ListsCountingCell* self, long style, NSString* identifier) {
        ++ListsCountingCell::made;
        return objc::sendSuper(self, ListsCountingCell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
    }
    // The superclass still has to run, since UITableViewCell does its own resetting for reuse
    // there.
    static void prepareForReuse(ListsCountingCell* self) {
        ++ListsCountingCell::reused;
        objc::sendSuper(self, ListsCountingCell::class_(), UITableViewCell::sel::prepareForReuse);
    }
};
OBJC_IMPLEMENTATION(ListsCountingCell) {
    using Impl = ListsCountingCellImpl;
    objc::methods(cls, {
        objc::method<&Impl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier),
        objc::method<&Impl::prepareForReuse>(UITableViewCell::sel::prepareForReuse),
    });
}

struct ListsSizedCellImpl {
    // Lets the superclass build the content view first, then pins the box inside its margins. The
    // height starts at 10, so with margins of 11 and 11 the row asks for 32 points until a test
    // changes the constant of height_.
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(ListsSizedCell* self, long style, NSString* identifier) {
        Ref<UITableViewCell> me = objc::sendSuper(self, ListsSizedCell::class_(), UITableViewCell::sel::initWithStyle_reuseIdentifier, style, identifier);
        Ref<UIView> box = UIView::alloc()->initWithFrame(CGRectZero);
        // Otherwise the zero frame would turn into constraints of its own that conflict with the
        // ones below.
        box->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView* content = self->contentView();
        // The box must be inside the content view before activation: constraints between two views
        // need a common ancestor.
        content->addSubview(box);
        UILayoutGuide* margins = content->layoutMarginsGuide();
        using A = NSLayoutAnchor::sel;
        self->height_ = objc::send(box->heightAnchor(), A::constraintEqualToConstant, CGFloat(10));
        // The bottom gives way (999) when the table imposes another height than the one asked for.
        Ref<NSLayoutConstraint> bottom = objc::send(box->bottomAnchor(), A::constraintEqualToAnchor, margins->bottomAnchor());
        // Set before activation, because UIKit does not let an active constraint go from required
        // (1000) to optional.
        bottom->setPriority(999);
        Ref cs = NSArray::arrayWithVector({
            objc::send(box->topAnchor(), A::constraintEqualToAnchor, margins->topAnchor()),
            bottom,
            objc::send(box->leadingAnchor(), A::constraintEqualToAnchor, margins->leadingAnchor()),
            objc::send(box->trailingAnchor(), A::constraintEqualToAnchor, margins->trailingAnchor()),
            self->height_,
        });
        NSLayoutConstraint::activateConstraints(cs);
        return me;
    }
};
OBJC_IMPLEMENTATION(ListsSizedCell) {
    objc::methods(cls, {objc::method<&ListsSizedCellImpl::initWithStyle_reuseIdentifier>(UITableViewCell::sel::initWithStyle_reuseIdentifier)});
}

namespace {

// Joins section and row, in that order: section 2, row 0 gives "2-0".
std::string text(long a, long b) { return std::to_string(a) + "-" + std::to_string(b); }

struct ListsSourceImpl {
    // A section past the end of rows has no rows, which lets sectionsAnswer claim more sections
    // than rows lists.
    static long rows(ListsSource* self, UITableView*, long section) {
        return section < long(self->rows.size()) ? self->rows[section] : 0;
    }
    // A test's own cell function replaces the default entirely. The default needs "count"
    // registered with the table, as ListsScreen does, and sets the text on each call so that a
    // reused cell does not show its former row.
    static Ref<UITableViewCell> cell(ListsSource* self, UITableView* table, NSIndexPath* path) {
        if (self->cell) return self->cell(table, path);
        Ref<UITableViewCell> c = table->dequeueReusableCell("count"_ns, path);
        c->textLabel()->setText(NSStr("Row " + text(path->sectionValue(), path->rowValue())));
        return c;
    }
};

}  // namespace

OBJC_IMPLEMENTATION(ListsSource) {
    objc::methods(cls, {
        objc::method<&ListsSourceImpl::rows>(T::tableView_numberOfRowsInSection),
        objc::method<&ListsSourceImpl::cell>(T::tableView_cellForRowAtIndexPath),
    });
}

// Returns the same class for the same mask, since a class name can be registered once. The new
// class inherits the two required methods from ListsSource and gets the optional ones chosen by
// the bits.
Class listsSourceClass(unsigned optional) {
    static std::map<unsigned, Class> made;
    if (auto it = made.find(optional); it != made.end()) return it->second;
    // The mask is part of the name: kSections | kHeight gives "ListsSource_3".
    Class cls = objc::objc_allocateClassPair(ListsSource::class_(), "ListsSource_" + std::to_string(optional));
    // Captures nothing, and the handlers copy it, because they outlive this call.
    auto note = [](ListsSource* s, const std::string& what) { s->log.push_back(what); };
    if (optional & kSections)
        objc::addMethod(cls, T::numberOfSectionsInTableView, [](ListsSource* self, UITableView*) {
            // The sentinel is LONG_MIN rather than -1, so a test can still answer a small negative
            // count.
            return self->sectionsAnswer != ListsSource::kRowsSize ? self->sectionsAnswer : long(self->rows.size());
        });
    // The question is logged before height is called; height must be set, as an empty
    // std::function throws.
    if (optional & kHeight)
        objc::addMethod(cls, T::tableView_heightForRowAtIndexPath, [note](ListsSource* self, UITableView*, NSIndexPath* p) {
            note(self, "height " + text(p->sectionValue(), p->rowValue()));
            return self->height(p);
        });
    if (optional & kEstimate)
        objc::addMethod(cls, T::tableView_estimatedHeightForRowAtIndexPath,
                        [](ListsSource* self, UITableView*, NSIndexPath* p) { return self->estimate(p); });
    // One bit adds both header and footer titles. A list shorter than the section count is fine:
    // with titles {"A", ""}, sections 1 and 2 both answer nil.
    if (optional & kTitles) {
        objc::addMethod(cls, T::tableView_titleForHeaderInSection, [](ListsSource* self, UITableView*, long s) -> Ref<NSString> {
            if (s >= long(self->headerTitles.size()) || self->headerTitles[s].empty()) return nullptr;
            return NSStr(self->headerTitles[s]);
        });
        objc::addMethod(cls, T::tableView_titleForFooterInSection, [](ListsSource* self, UITableView*, long s) -> Ref<NSString> {
            if (s >= long(self->footerTitles.size()) || self->footerTitles[s].empty()) return nullptr;
            return NSStr(self->footerTitles[s]);
        });
    }
    if (optional & kHeaderView)
        objc::addMethod(cls, T::tableView_viewForHeaderInSection,
                        [](ListsSource* self, UITableView*, long s) { return self->headerView(s); });
    if (optional & kHeaderHeight)
        objc::addMethod(cls, T::tableView_heightForHeaderInSection,
                        [](ListsSource* self, UITableView*, long s) { return self->headerHeight(s); });
    if (optional & kIndex) {
        objc::addMethod(cls, T::sectionIndexTitlesForTableView, [](ListsSource* self, UITableView*) {
            auto out = NSMutableArray::array();
            for (auto& t : self->indexTitles) out->addObject(NSStr(t));
            return Ref<NSArray>(out);
        });
        objc::addMethod(cls, T::tableView_sectionForSectionIndexTitle_atIndex,
                        [note](ListsSource* self, UITableView*, NSString* title, long i) {
                            note(self, "index " + title->utf8());
                            // With three sections, index 0 gives section 2 and index 2 gives
                            // section 0, so a table that used the index itself as the section
                            // would be noticed.
                            return long(self->rows.size()) - 1 - i;  // the titles name the sections from the end
                        });
    }
    if (optional & kEditing) {
        // Row 0 of a section cannot be edited; the others can.
        objc::addMethod(cls, T::tableView_canEditRowAtIndexPath, [](ListsSource*, UITableView*, NSIndexPath* p) { return p->rowValue() != 0; });
        objc::addMethod(cls, T::tableView_commitEditingStyle_forRowAtIndexPath,
                        [note](ListsSource* self, UITableView* t, long style, NSIndexPath* p) {
                            note(self, "commit " + std::to_string(style) + " " + text(p->sectionValue(), p->rowValue()));
                            if (style == UITableViewCellEditingStyleDelete) {
                                // The count drops before the table is told, because the table
                                // compares the new count with the deletion. Other styles are
                                // logged and change nothing.
                                self->rows[p->sectionValue()]--;
                                Ref paths = NSArray::arrayWithVector({Ref<NSObject>(p)});
                                objc::send(t, T::deleteRowsAtIndexPaths_withRowAnimation, paths.get(), long(UITableViewRowAnimationAutomatic));
                            }
                        });
    }
    if (optional & kMove)
        objc::addMethod(cls, T::tableView_moveRowAtIndexPath_toIndexPath,
                        [note](ListsSource* self, UITableView*, NSIndexPath* a, NSIndexPath* b) {
                            note(self, "move " + text(a->sectionValue(), a->rowValue()) + " to " + text(b->sectionValue(), b->rowValue()));
                            // A move within one section leaves its count as it was: one less, then
                            // one more.
                            self->rows[a->sectionValue()]--;
                            self->rows[b->sectionValue()]++;
                        });
    if (optional & kEditingStyle)
        objc::addMethod(cls, T::tableView_editingStyleForRowAtIndexPath,
                        [](ListsSource* self, UITableView*, NSIndexPath* p) { return self->editingStyle(p); });
    if (optional & kIndent)
        objc::addMethod(cls, T::tableView_shouldIndentWhileEditingRowAtIndexPath,
                        [](ListsSource* self, UITableView*, NSIndexPath* p) { return !self->indent || self->indent(p); });
    if (optional & kRetarget)
        objc::addMethod(cls, T::tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath,
                        [](ListsSource* self, UITableView*, NSIndexPath* from, NSIndexPath* proposed) {
                            return self->retarget(from, proposed);
                        });
    if (optional & kDeleteTitle)
        objc::addMethod(cls, T::tableView_titleForDeleteConfirmationButtonForRowAtIndexPath,
                        [](ListsSource* self, UITableView*, NSIndexPath*) { return NSStr(self->deleteTitle); });
    if (optional & kSelect)
        objc::addMethod(cls, T::tableView_didSelectRowAtIndexPath, [note](ListsSource* self, UITableView*, NSIndexPath* p) {
            note(self, "select " + text(p->sectionValue(), p->rowValue()));
        });
    // Registered after the methods are in place and before an instance can be made.
    objc::objc_registerClassPair(cls);
    made[optional] = cls;
    return cls;
}

// Goes through newInstance because the class is known only at run time. With kSections, rows {3,
// 0, 2} make three sections, the middle one empty.
Ref<ListsSource> makeListsSource(unsigned optional, std::vector<long> rows) {
    Ref<ListsSource> s = objc::ref_cast<ListsSource>(objc::newInstance(listsSourceClass(optional)));
    s->rows = std::move(rows);
    return s;
}

// An exception without a reason gives "(raised)", so an empty result can mean just one thing.
// Exceptions of other types pass through to the test.
std::string raisedReason(const std::function<void()>& f) {
    try {
        f();
    } catch (const objc::Exception& e) {
        return e.reason.empty() ? std::string("(raised)") : e.reason;
    }
    return "";
}

// A custom table keeps its own frame and style, and the style argument is then ignored. The cell
// class is registered before the table is shown, so the identifier is known by the first layout.
ListsScreen::ListsScreen(long style, UITableView* custom) {
    table = custom ? Ref<UITableView>(custom) : UITableView::make(CGRectMake(0, 0, 375, 667), style);
    table->registerClassForCellReuseIdentifier(ListsCountingCell::class_(), "count"_ns);
    screen.showView(table, true);
}

// Lays out at once, so the cells for the new offset can be examined on return.
void ListsScreen::scrollTo(CGFloat y) {
    table->setContentOffset(CGPointMake(0, y));
    screen.layout();
}
