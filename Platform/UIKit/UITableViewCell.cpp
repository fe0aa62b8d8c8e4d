// UITableViewCell and UITableViewHeaderFooterView: built-in views per style, accessories, editing
// and reorder controls, selection, the separator, reuse.
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"

namespace {

using HF = UITableViewHeaderFooterView::sel;

constexpr CGFloat kCellSideMargin = 16;      // the built-in views from the content view's sides
constexpr CGFloat kCellVerticalMargin = 11;  // and from its top and bottom
constexpr CGFloat kMinimumRowHeight = 44;    // a built-in cell is never lower
constexpr CGFloat kAccessorySpacing = 8;     // between the content view and the accessory
// This room is used twice, by layoutSubviews to shift the content and by contentWidth to measure
// it, and the two must agree or a row's height is computed for a width its text does not get.
constexpr CGFloat kEditingControlWidth = 38;
constexpr CGFloat kReorderControlWidth = 44;
constexpr CGFloat kValue2LabelWidth = 91;    // the left column of the value2 style
// Points per indentation level, so level 2 moves the content 20 points to the right;
// layoutSubviews and contentWidth both multiply by it.
constexpr CGFloat kIndentationWidth = 10;
constexpr CGFloat kHeaderTextSize = 13;

// The label starts with an empty frame and belongs to no view. The caller adds it to a content
// view, and a later layout pass gives it its place.
Ref<UILabel> makeLabel(CGFloat size, const Ref<UIColor>& color, long alignment) {
    Ref label = objc::ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// A label's size for its text at most `width` wide; zero without text.
CGSize labelSize(UILabel* l, CGFloat width) {
    // A null label counts as an empty one, so callers can pass on a getter's result even when the
    // style has no such label, as sizeThatFits does with the detail label of a default-style cell.
    if (!l) return CGSizeZero;
    Ref<NSString> text = l->text();
    if (!text || text->length() == 0) return CGSizeZero;
    // The height is left unbounded so that the text may wrap to as many lines as the label allows.
    // The width is then capped, because a label may answer with more than it was offered.
    CGSize s = l->sizeThatFits(CGSizeMake(width, uikit::kUnboundedLength));
    return CGSizeMake(std::min(s.width, width), s.height);
}

// The widths at the sides of a row `width` wide that the table's safe area leaves out (the
// platform's insetsContentViewsToSafeArea): a row spans the table (an inset-grouped one's less its
// section inset), and its content keeps clear of the sensor housing and the rounded corners.
struct Sides {
    CGFloat left = 0, right = 0;
};
// The row is taken to start at the section inset and to be `width` wide; the rest of the table is
// the room at its right. With a table 852 wide, safe insets of 59 and a section inset of 20, a row
// of 812 has 20 points on either side, so 39 are left out on each. A row that spans the table
// leaves out the full 59.
Sides tableSafeSides(UIView* table, CGFloat width) {
    if (!table) return {};
    UIEdgeInsets safe = table->safeAreaInsets();
    // Without side insets the answer is zero whatever the section inset is, so the message to the
    // table is spared.
    if (safe.left <= 0 && safe.right <= 0) return {};
    // The view must be a table view although the parameter is a plain UIView, since the selector
    // sent here is the table's own.
    UIEdgeInsets section = objc::send(table, UITableView::sel::_sectionContentInset);
    CGFloat x = section.left, room = std::max<CGFloat>(0, table->bounds().size.width - x - width);
    // Clamped at zero, since a section inset wider than the safe area already keeps the row clear
    // of it and must not widen the content.
    return {std::max<CGFloat>(0, safe.left - x), std::max<CGFloat>(0, safe.right - room)};
}

}  // namespace

// The drawn parts of a cell: the built-in accessories, the editing controls and the reorder control.
class UITableViewCellPart : public UIView {
    OBJC_CLASS(UITableViewCellPart, UIView)
public:
    // The first four values have to equal the accessory type constants, because refreshAccessory
    // passes a cell's accessory type straight to make and compares it with the part's kind. The
    // controls start at 10 to stay apart from them, and 0 is left free to mean no part.
    enum Kind : long {
        Disclosure = 1, DetailDisclosure = 2, Checkmark = 3, DetailButton = 4, Delete = 10, Insert = 11, Reorder = 12,
        SelectionCircle = 13,  // delete and insert together: the circle of a row that editing selects
    };
    struct sel : UIView::sel {
        // The cell keeps its editing control as a plain UIView and asks for its kind by this
        // message to tell whether the control still fits.
        static inline const objc::Sel<long()> kind{"kind"};
    };
    // The part gets its final size here, from its kind. The cell's layout reads that size back
    // from the bounds and only moves the part, so the size must be set before the first layout
    // pass. The clear background lets the cell's own background or selection show around the
    // drawing.
    static Ref<UITableViewCellPart> make(long kind) {
        Ref part = objc::ref_cast<UITableViewCellPart>(UITableViewCellPart::alloc()->initWithFrame(CGRectZero));
        part->kind_ = kind;
        part->setBackgroundColor(UIColor::clearColor());
        part->setFrame(CGRectMake(0, 0, sizeOf(kind).width, sizeOf(kind).height));
        return part;
    }
    // The drawing code relies on these sizes, in places with fixed coordinates, so a size and its
    // drawing have to change together.
    static CGSize sizeOf(long kind) {
        switch (kind) {
            case Disclosure: return {8, 13};
            // Twice the width of the plain detail button: the info circle fills the left 22 points
            // and the chevron stands in the right half, from x 35 to 41.
            case DetailDisclosure: return {44, 22};
            case Checkmark: return {14, 12};
            case DetailButton: return {22, 22};
            case Delete:
            case Insert:
            case SelectionCircle: return {22, 22};
            // This is the reorder control, whose three lines lie at y 2, 7 and 12 within the 14
            // points of height.
            default: return {22, 14};
        }
    }

private:
    friend struct UITableViewCellPartImpl;
    // Set once in make, right after the view is created, and not changed afterwards; a cell that
    // needs another kind replaces the part.
    long kind_ = 0;
};

struct UITableViewCellPartImpl {
    static long kind(UITableViewCellPart* self) { return self->kind_; }
    static void circle(CGContextRef c, CGRect r, UIColor* fill) {
        fill->setFill();
        CGContextFillEllipseInRect(c, r);
    }
    // Strokes in the context's current stroke colour, so the caller sets the colour first. The
    // line width it sets stays in force for later strokes.
    static void line(CGContextRef c, CGPoint a, CGPoint b, CGFloat width) {
        CGContextSetLineWidth(c, width);
        CGContextMoveToPoint(c, a.x, a.y);
        CGContextAddLineToPoint(c, b.x, b.y);
        CGContextStrokePath(c);
    }
    // Draws an "i" in a circle, with a stem from 9 to 16 points below the top of `r` and a dot
    // from 5 to 7. The offsets are fixed and fit a square of 22, which is why the wider detail
    // disclosure part passes its own 22 by 22 rectangle and not its bounds.
    static void info(CGContextRef c, CGRect r) {
        UIColor::systemBlueColor()->setStroke();
        CGContextSetLineWidth(c, 1.5);
        // The inset of 1 keeps the outer half of the 1.5 point stroke, 0.75, inside the rectangle,
        // where it would otherwise be cut off at the view's edge.
        CGContextStrokeEllipseInRect(c, CGRectInset(r, 1, 1));
        CGFloat x = CGRectGetMidX(r);
        line(c, CGPointMake(x, r.origin.y + 9), CGPointMake(x, r.origin.y + 16), 2);
        UIColor::systemBlueColor()->setFill();
        CGContextFillEllipseInRect(c, CGRectMake(x - 1, r.origin.y + 5, 2, 2));
    }
    static void drawRect(UITableViewCellPart* self, CGRect) {
        CGContextRef c = UIGraphicsGetCurrentContext();
        // Without a current graphics context there is nothing to draw into.
        if (!c) return;
        CGRect b = self->bounds();
        switch (self->kind_) {
            case UITableViewCellPart::Disclosure:
                UIColor::systemGray3Color()->setStroke();
                // The chevron runs through (1, 1), (6, 6.5) and (1, 12) in its 8 by 13 bounds.
                CGContextSetLineWidth(c, 2);
                CGContextMoveToPoint(c, 1, 1);
                CGContextAddLineToPoint(c, b.size.width - 2, b.size.height / 2);
                CGContextAddLineToPoint(c, 1, b.size.height - 1);
                CGContextStrokePath(c);
                break;
            case UITableViewCellPart::Checkmark:
                UIColor::systemBlueColor()->setStroke();
                CGContextSetLineWidth(c, 2);
                CGContextMoveToPoint(c, 1, b.size.height / 2);
                CGContextAddLineToPoint(c, b.size.width * 0.4, b.size.height - 1);
                CGContextAddLineToPoint(c, b.size.width - 1, 1);
                CGContextStrokePath(c);
                break;
            case UITableViewCellPart::DetailButton: info(c, b); break;
            case UITableViewCellPart::DetailDisclosure:
                info(c, CGRectMake(0, 0, 22, 22));
                UIColor::systemGray3Color()->setStroke();
                CGContextSetLineWidth(c, 2);
                CGContextMoveToPoint(c, 35, 5);
                CGContextAddLineToPoint(c, 41, 11);
                // The tip lies at y 11, the middle of the 22 points of height, level with the
                // centre of the info circle.
                CGContextAddLineToPoint(c, 35, 17);
                CGContextStrokePath(c);
                break;
            case UITableViewCellPart::Delete:
            case UITableViewCellPart::Insert: {
                bool del = self->kind_ == UITableViewCellPart::Delete;
                // Held in a local reference so that the colour stays alive while circle uses the
                // raw pointer.
                Ref<UIColor> fill = del ? UIColor::systemRedColor() : UIColor::systemGreenColor();
                circle(c, b, fill.get());
                UIColor::whiteColor()->setStroke();
                CGFloat mid = b.size.height / 2;
                // The delete control of a row whose confirmation shows stands upright.
                auto* cell = objc::dyn<UITableViewCell>(self->superview());
                // The state is read from the superview at drawing time, so the control must be a
                // direct subview of its cell, and the cell must mark it for display when the
                // confirmation comes or goes. Under another superview it draws as an ordinary
                // delete control.
                bool upright = del && cell && objc::send(cell, UITableViewCell::sel::showingDeleteConfirmation);
                if (!upright) line(c, CGPointMake(6, mid), CGPointMake(b.size.width - 6, mid), 2);
                // Insert draws both strokes and so gets a plus. Delete draws just the level one, a
                // minus, and with the confirmation showing just the upright one. In 22 points each
                // stroke runs from 6 to 16.
                if (!del || upright) line(c, CGPointMake(b.size.width / 2, 6), CGPointMake(b.size.width / 2, b.size.height - 6), 2);
                break;
            }
            case UITableViewCellPart::SelectionCircle: {
                // Empty while the row is not selected; filled with a white check once it is.
                auto* cell = objc::dyn<UITableViewCell>(self->superview());
                // The selection is pulled from the cell and not stored here; refreshSelection
                // marks the control for display so that the circle follows each change.
                if (cell && cell->isSelected()) {
                    Ref<UIColor> blue = UIColor::systemBlueColor();
                    circle(c, CGRectInset(b, 1, 1), blue.get());
                    UIColor::whiteColor()->setStroke();
                    CGContextSetLineWidth(c, 2);
                    CGContextMoveToPoint(c, 6.5, 11.5);
                    CGContextAddLineToPoint(c, 9.5, 14.5);
                    CGContextAddLineToPoint(c, 15.5, 7.5);
                    CGContextStrokePath(c);
                } else {
                    UIColor::systemGray3Color()->setStroke();
                    CGContextSetLineWidth(c, 1.5);
                    CGContextStrokeEllipseInRect(c, CGRectInset(b, 1, 1));
                }
                break;
            }
            default:
                UIColor::systemGray2Color()->setStroke();
                for (int i = 0; i < 3; ++i) line(c, CGPointMake(0, 2 + i * 5.0), CGPointMake(b.size.width, 2 + i * 5.0), 1.5);
                break;
        }
    }
};

OBJC_IMPLEMENTATION(UITableViewCellPart) {
    using Impl = UITableViewCellPartImpl;
    // drawRect is bound to UIView's selector, as it overrides a method of UIView, while kind is a
    // selector of the part's own.
    objc::methods(cls, {
        objc::method<&Impl::kind>(UITableViewCellPart::sel::kind),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

// UITableViewCell --------------------------------------------------------------------------------

struct UITableViewCell::Impl {
    using Cell = UITableViewCell;
    static void registerCell(Class cls);
    static void registerState(Class cls);

    // Shared by the three initializers and run after the superclass has initialized the view,
    // because it reads the bounds and adds subviews. The content view is added before the
    // separator, so the separator starts out on top. The style is fixed from here on; the label
    // getters choose fonts and colours by it when they make their views.
    static void setUp(Cell* self, long style, NSString* identifier) {
        self->style_ = style;
        self->reuseIdentifier_ = identifier;
        self->setBackgroundColor(UIColor::systemBackgroundColor());
        self->contentView_ = UIView::alloc()->initWithFrame(self->bounds());
        self->contentView_->setLayoutMargins(
            UIEdgeInsetsMake(kCellVerticalMargin, kCellSideMargin, kCellVerticalMargin, kCellSideMargin));
        self->addSubview(self->contentView_);
        self->separator_ = UIView::alloc()->initWithFrame(CGRectZero);
        self->separator_->setBackgroundColor(UIColor::separatorColor());
        self->addSubview(self->separator_);
    }
    static Ref<UITableViewCell> initWithStyle_reuseIdentifier(Cell* self, long style, NSString* identifier) {
        // Sent to the superclass's initWithFrame, past the cell's own, which would otherwise set
        // the cell up in the default style before the wanted style is known. The 320 by 44 frame
        // is just a starting size until the cell is laid out in a table.
        Ref<UIView> me = objc::sendSuper(self, Cell::class_(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, kMinimumRowHeight));
        if (!me) return nullptr;
        setUp(self, style, identifier);
        return objc::ref_cast<UITableViewCell>(me);
    }
    // A cell made with a frame is a default-style cell without a reuse identifier.
    static Ref<UIView> initWithFrame(Cell* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, Cell::class_(), UIView::sel::initWithFrame, frame);
        // An existing content view means setUp has already run; a second run would add another
        // content view and separator and lose the style.
        if (me && !self->contentView_) setUp(self, UITableViewCellStyleDefault, nil);
        return me;
    }
    // A storyboard's or nib's cell: its "cellStyle" and "reuseIdentifier" as the coder gives them.
    static Ref<UIView> initWithCoder(Cell* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, Cell::class_(), UIView::sel::initWithCoder, coder);
        if (me && !self->contentView_) {
            // Without a coder the style falls back to 0 and the identifier to none, so the cell is
            // still fully set up.
            long style = coder ? long(objc::send(coder, NSCoder::sel::decodeIntegerForKey, "cellStyle"_ns)) : 0;
            Ref<NSObject> identifier = coder ? objc::send(coder, NSCoder::sel::decodeObjectForKey, "reuseIdentifier"_ns) : nullptr;
            // A decoded object that is not a string counts as no identifier.
            setUp(self, style, objc::dyn<NSString>(identifier.get()));
        }
        return me;
    }
    static Ref<NSString> reuseIdentifier(Cell* self) { return self->reuseIdentifier_; }
    static UIView* contentView(Cell* self) { return self->contentView_.get(); }

    // Built-in views, made on first use.
    static UILabel* textLabel(Cell* self) {
        if (!self->textLabel_) {
            bool value2 = self->style_ == UITableViewCellStyleValue2;
            Ref<UIColor> color = value2 ? UIColor::systemBlueColor() : UIColor::labelColor();
            self->textLabel_ = makeLabel(value2 ? 15 : uikit::kSystemFontSize, color, value2 ? 2 : 0);
            self->contentView_->addSubview(self->textLabel_);
        }
        return self->textLabel_.get();
    }
    static UILabel* detailTextLabel(Cell* self) {
        // The default style has no detail label, so callers must expect null.
        if (self->style_ == UITableViewCellStyleDefault) return nullptr;
        if (!self->detailTextLabel_) {
            long style = self->style_;
            CGFloat size = style == UITableViewCellStyleSubtitle ? 15 : (style == UITableViewCellStyleValue2 ? 15 : uikit::kSystemFontSize);
            Ref<UIColor> color = style == UITableViewCellStyleValue2 ? UIColor::labelColor() : UIColor::secondaryLabelColor();
            self->detailTextLabel_ = makeLabel(size, color, style == UITableViewCellStyleValue1 ? 2 : 0);
            self->contentView_->addSubview(self->detailTextLabel_);
        }
        return self->detailTextLabel_.get();
    }
    static UIImageView* imageView(Cell* self) {
        // The value2 style has no image view, so callers must expect null here too.
        if (self->style_ == UITableViewCellStyleValue2) return nullptr;
        if (!self->imageView_) {
            self->imageView_ = objc::ref_cast<UIImageView>(UIImageView::alloc()->initWithFrame(CGRectZero));
            self->contentView_->addSubview(self->imageView_);
        }
        return self->imageView_.get();
    }

    // The accessory: the view when set, else a built-in view for the type; in editing mode the
    // editing view and type stand for them, and the other view stays hidden.
    static UIView* ownAccessory(Cell* self) {
        // The mode alone decides: while editing, a cell with an accessory view but no editing
        // accessory view has no view of its own here, and the editing accessory type gets its
        // turn.
        return self->editing_ ? self->editingAccessoryView_.get() : self->accessoryView_.get();
    }
    static UIView* shownAccessory(Cell* self) {
        UIView* own = ownAccessory(self);
        return own ? own : self->builtInAccessory_.get();
    }
    // Brings the built-in part in line with the mode, the type and the cell's own view, and
    // therefore has to run after a change to one of them. Going from a disclosure (1) to a
    // checkmark (3), the old part's kind differs from the type, so it is removed and a new one
    // made. With the same type the part is kept.
    static void refreshAccessory(Cell* self) {
        long type = self->editing_ ? self->editingAccessoryType_ : self->accessoryType_;
        bool wanted = !ownAccessory(self) && type != UITableViewCellAccessoryNone;
        long have = self->builtInAccessory_ ? objc::send(self->builtInAccessory_.get(), UITableViewCellPart::sel::kind) : 0;
        // A part that is no longer wanted, because the cell now has its own view or the type is
        // none, goes the same way as one of the wrong kind. Clearing the field lets the next step
        // make the replacement.
        if (self->builtInAccessory_ && (!wanted || have != type)) {
            self->builtInAccessory_->removeFromSuperview();
            self->builtInAccessory_ = nullptr;
        }
        if (wanted && !self->builtInAccessory_) {
            self->builtInAccessory_ = UITableViewCellPart::make(type);
            self->addSubview(self->builtInAccessory_);
        }
        // Asked for even when the part stays, since the cell's own accessory view may have changed
        // and the content width depends on it.
        self->setNeedsLayout();
    }
    static long accessoryType(Cell* self) { return self->accessoryType_; }
    static void setAccessoryType(Cell* self, long t) {
        self->accessoryType_ = t;
        refreshAccessory(self);
    }
    static long editingAccessoryType(Cell* self) { return self->editingAccessoryType_; }
    static void setEditingAccessoryType(Cell* self, long t) {
        self->editingAccessoryType_ = t;
        refreshAccessory(self);
    }
    // The accessory view or the editing one (`slot`) becomes `v`, a subview of the cell.
    static void placeAccessoryView(Cell* self, Ref<UIView>& slot, UIView* v) {
        if (slot == v) return;
        if (slot) slot->removeFromSuperview();
        slot = v;
        if (v) self->addSubview(v);
        refreshAccessory(self);
    }
    static UIView* accessoryView(Cell* self) { return self->accessoryView_.get(); }
    static void setAccessoryView(Cell* self, UIView* v) { placeAccessoryView(self, self->accessoryView_, v); }
    static UIView* editingAccessoryView(Cell* self) { return self->editingAccessoryView_.get(); }
    static void setEditingAccessoryView(Cell* self, UIView* v) { placeAccessoryView(self, self->editingAccessoryView_, v); }

    static long selectionStyle(Cell* self) { return self->selectionStyle_; }
    static void setSelectionStyle(Cell* self, long s) {
        self->selectionStyle_ = s;
        refreshSelection(self);
    }
    static UIView* backgroundView(Cell* self) { return self->backgroundView_.get(); }
    static void setBackgroundView(Cell* self, UIView* v) {
        if (self->backgroundView_) self->backgroundView_->removeFromSuperview();
        self->backgroundView_ = v;
        // Index 0 puts it beneath the selected background too, which goes in directly below the
        // content view, so a selection covers the background view.
        if (v) self->insertSubviewAtIndex(v, 0);
        self->setNeedsLayout();
    }
    static UIView* selectedBackgroundView(Cell* self) { return self->selectedBackgroundView_.get(); }
    static void setSelectedBackgroundView(Cell* self, UIView* v) {
        // The old view has to be taken out here, because refreshSelection looks just at the view
        // the field holds by then. The new one enters the cell there, and only if the selection
        // shows at the moment.
        if (self->selectedBackgroundView_) self->selectedBackgroundView_->removeFromSuperview();
        self->selectedBackgroundView_ = v;
        refreshSelection(self);
    }
    // The selected background shows behind the content while the cell is selected or highlighted.
    static void refreshSelection(Cell* self) {
        bool show = (self->selected_ || self->highlighted_) && self->selectionStyle_ != UITableViewCellSelectionStyleNone;
        UIView* shown = self->selectedBackgroundView_.get();
        // The grey view is made the first time a selection shows without a view of the cell's own,
        // and then kept for later selections.
        if (!shown && show) {
            if (!self->defaultSelectedBackground_) {
                self->defaultSelectedBackground_ = UIView::alloc()->initWithFrame(CGRectZero);
                self->defaultSelectedBackground_->setBackgroundColor(UIColor::systemGray4Color());
            }
            shown = self->defaultSelectedBackground_.get();
        }
        // Setting an own background while the grey one shows makes the own one `shown`, so the
        // grey one leaves here. A view that has since been moved to another superview is left
        // where it is.
        for (UIView* v : {self->selectedBackgroundView_.get(), self->defaultSelectedBackground_.get()})
            if (v && (v != shown || !show) && v->superview() == self) v->removeFromSuperview();
        // `shown` cannot be null when `show` is true, as the default view has filled in by now.
        // The frame is set at once because no layout pass is requested here; later passes keep it
        // at the bounds.
        if (show && shown->superview() != self) {
            self->insertSubviewBelowSubview(shown, self->contentView_.get());
            shown->setFrame(self->bounds());
        }
        for (UILabel* l : {self->textLabel_.get(), self->detailTextLabel_.get()})
            if (l) objc::send(l, UILabel::sel::setHighlighted, show);
        // The selection circle draws the cell's selected state, so it has to be drawn again when
        // that changes.
        if (self->editingControl_) self->editingControl_->setNeedsDisplay();
    }
    static bool isSelected(Cell* self) { return self->selected_; }
    // Sent as a message and not called directly, so a subclass that overrides the animated setter
    // also sees changes made through the plain one. The highlighted and editing setters do the
    // same.
    static void setSelected(Cell* self, bool s) { objc::send(self, UITableViewCell::sel::setSelected_animated, s, false); }
    static void setSelected_animated(Cell* self, bool s, bool) {
        self->selected_ = s;
        refreshSelection(self);
    }
    static bool isHighlighted(Cell* self) { return self->highlighted_; }
    static void setHighlighted(Cell* self, bool h) { objc::send(self, UITableViewCell::sel::setHighlighted_animated, h, false); }
    static void setHighlighted_animated(Cell* self, bool h, bool) {
        self->highlighted_ = h;
        refreshSelection(self);
    }

    // Editing: the control at the left for the row's editing style, the reorder control when shown.
    static bool isEditing(Cell* self) { return self->editing_; }
    static void setEditing(Cell* self, bool e) { objc::send(self, UITableViewCell::sel::setEditing_animated, e, false); }
    // The table sets the editing state, style and controls of every cell it places: a value a cell
    // already has changes nothing (nor lays the cell out again).
    static void setEditing_animated(Cell* self, bool e, bool) {
        if (self->editing_ == e) return;
        // The new mode must be stored before refreshControls runs, which reads it for the controls
        // and, through refreshAccessory, for the choice of accessory.
        self->editing_ = e;
        refreshControls(self);
    }
    // Derives both controls from the editing flag, the editing style and the reorder flag. Since
    // it starts from the stored values each time, the table may set them in any order and ends up
    // with the same controls.
    static void refreshControls(Cell* self) {
        long want = 0;
        if (self->editing_ && self->editingStyle_ == UITableViewCellEditingStyleDelete) want = UITableViewCellPart::Delete;
        if (self->editing_ && self->editingStyle_ == UITableViewCellEditingStyleInsert) want = UITableViewCellPart::Insert;
        // The two styles are flags, 1 and 2, and a row that has both holds 3. That equals neither
        // one alone, so the tests above do not match and the circle is chosen.
        if (self->editing_ && self->editingStyle_ == (UITableViewCellEditingStyleDelete | UITableViewCellEditingStyleInsert))
            want = UITableViewCellPart::SelectionCircle;
        long have = self->editingControl_ ? objc::send(self->editingControl_.get(), UITableViewCellPart::sel::kind) : 0;
        // A control of the right kind is kept; 0 on either side stands for no control. Leaving
        // editing mode makes `want` 0 and removes it.
        if (have != want) {
            if (self->editingControl_) self->editingControl_->removeFromSuperview();
            self->editingControl_ = want ? Ref<UIView>(UITableViewCellPart::make(want)) : nullptr;
            if (self->editingControl_) self->addSubview(self->editingControl_);
        }
        // The reorder flag may be set long before editing begins; the control itself exists only
        // while both hold.
        bool reorder = self->editing_ && self->showsReorderControl_;
        if (reorder && !self->reorderControl_) {
            self->reorderControl_ = UITableViewCellPart::make(UITableViewCellPart::Reorder);
            // A finger on the control drags the row.
            Ref<UIGestureRecognizer> drag = ref_cast<UIGestureRecognizer>(objc::init(
                UIPanGestureRecognizer::alloc(), UIGestureRecognizer::sel::initWithTarget_action, static_cast<id>(self), UITableViewCell::sel::_handleReorderPan.sel()));
            objc::send(self->reorderControl_.get(), UIView::sel::addGestureRecognizer, static_cast<id>(drag.get()));
            self->addSubview(self->reorderControl_);
        } else if (!reorder && self->reorderControl_) {
            self->reorderControl_->removeFromSuperview();
            self->reorderControl_ = nullptr;
        }
        // The editing flag also decides which accessory shows. This call requests the layout pass
        // that places the controls added above.
        refreshAccessory(self);
    }
    static bool showsReorderControl(Cell* self) { return self->showsReorderControl_; }
    static void setShowsReorderControl(Cell* self, bool s) {
        if (self->showsReorderControl_ == s) return;
        self->showsReorderControl_ = s;
        refreshControls(self);
    }
    static long editingStyle(Cell* self) { return self->editingStyle_; }
    static bool showingDeleteConfirmation(Cell* self) { return self->deleteConfirmation_ != nullptr; }
    // Keeps the view, which layoutSubviews then places, but does not add it to the cell or take it
    // out; that is left to the caller. A non-null view is what showingDeleteConfirmation reports.
    static void _setDeleteConfirmationView(Cell* self, UIView* v) {
        if (self->deleteConfirmation_.get() == v) return;
        self->deleteConfirmation_ = v;
        // The delete control turns its bar upright while a confirmation is there, so it must be
        // redrawn both when one is set and when it is cleared.
        if (self->editingControl_) self->editingControl_->setNeedsDisplay();
        self->setNeedsLayout();
    }
    static void _handleReorderPan(Cell* self, UIGestureRecognizer* g) {
        Ref<UIView> table = self->tableView_.lock();
        // The cell moves nothing itself; the table gets the gesture together with the cell it came
        // from. If the table is already gone, the drag has no effect.
        if (table) objc::send(table.get(), UITableView::sel::_handleReorderGesture_forCell, g, static_cast<UITableViewCell*>(self));
    }
    static void _setEditingStyle(Cell* self, long s) {
        if (self->editingStyle_ == s) return;
        self->editingStyle_ = s;
        refreshControls(self);
    }
    static void _setEditableRow(Cell* self, bool e) {
        if (self->editableRow_ == e) return;
        self->editableRow_ = e;
        // Layout is enough here, as the flag affects the indentation and not which control exists.
        self->setNeedsLayout();
    }
    // Whether the content moves aside for the editing control: in editing mode, on a row the table may
    // edit that indents while editing, whether or not the row's style shows a control.
    static bool indentsForEditing(Cell* self) { return self->editing_ && self->editableRow_ && self->shouldIndentWhileEditing_; }
    static bool shouldIndentWhileEditing(Cell* self) { return self->shouldIndentWhileEditing_; }
    static void setShouldIndentWhileEditing(Cell* self, bool b) {
        if (self->shouldIndentWhileEditing_ == b) return;
        self->shouldIndentWhileEditing_ = b;
        self->setNeedsLayout();
    }
    static long indentationLevel(Cell* self) { return self->indentationLevel_; }
    static void setIndentationLevel(Cell* self, long l) {
        if (self->indentationLevel_ == l) return;
        self->indentationLevel_ = l;
        self->setNeedsLayout();
    }
    static CGFloat indentationWidth(Cell*) { return kIndentationWidth; }
    static UIEdgeInsets separatorInset(Cell* self) { return self->separatorInset_; }
    static void setSeparatorInset(Cell* self, UIEdgeInsets i) {
        if (self->separatorInset_ == i) return;
        self->separatorInset_ = i;
        self->setNeedsLayout();
    }
    static long cellStyle(Cell* self) { return self->style_; }
    static UITableView* tableView(Cell* self) {  // borrowed, as the platform's weak table is
        // The table is held weakly and the strong reference ends on return, so the pointer is good
        // only as long as something else keeps the table alive. The cast holds because
        // _setTableView, which takes a table view, fills the field.
        Ref<UIView> t = self->tableView_.lock();
        return static_cast<UITableView*>(t.get());
    }
    static void _setTableView(Cell* self, UITableView* t) { self->tableView_ = static_cast<UIView*>(t); }
    static void _setDrawsSeparator(Cell* self, bool d) {
        if (self->drawsSeparator_ == d) return;
        self->drawsSeparator_ = d;
        self->setNeedsLayout();
    }

    // Reuse: selection, highlight, editing state and the built-in views' content go.
    static void prepareForReuse(Cell* self) {
        objc::send(self, UITableViewCell::sel::setSelected_animated, false, false);
        objc::send(self, UITableViewCell::sel::setHighlighted_animated, false, false);
        if (self->textLabel_) {
            self->textLabel_->setText(nil);
            self->textLabel_->setAttributedText(nil);
        }
        if (self->detailTextLabel_) {
            self->detailTextLabel_->setText(nil);
            self->detailTextLabel_->setAttributedText(nil);
        }
        if (self->imageView_) objc::send(self->imageView_.get(), UIImageView::sel::setImage, static_cast<UIImage*>(nullptr));
    }

    // Layout: the editing control, the content view, the accessory or reorder control, the separator
    // and the built-in views inside the content view.
    // The width at the trailing edge that the table's section index covers: the content, the
    // accessory and the reorder control keep clear of it, the backgrounds and separator run under it.
    static CGFloat indexOverlap(Cell* self) {
        Ref<UIView> table = self->tableView_.lock();
        if (!table) return 0;
        return std::max<CGFloat>(0, objc::send(table.get(), UITableView::sel::_sectionIndexOverlapForCells));
    }
    // Works inward from both sides: `left` and `right` grow as the parts are placed, and the
    // content view gets what remains. In a plain cell 320 wide and 44 high with a disclosure
    // accessory, the accessory goes to x 296 and y 16, `right` becomes 32 and the content view is
    // 288 wide. contentWidth repeats this sum for measuring, so a change here needs the same
    // change there.
    static void layoutSubviews(Cell* self) {
        objc::sendSuper(self, Cell::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        // Everything but the backgrounds and the separator is laid out as if the cell ended at the index,
        // and within the table's safe area at the sides.
        Ref<UIView> table = self->tableView_.lock();
        Sides safe = tableSafeSides(table, b.size.width);
        // The larger of the two and not their sum, because the index and the safe area are both
        // measured from the same trailing edge and overlap.
        CGFloat width = std::max<CGFloat>(0, b.size.width - std::max(indexOverlap(self), safe.right));
        CGFloat left = safe.left + self->indentationLevel_ * kIndentationWidth, right = 0;
        if (UIView* control = self->editingControl_.get()) {
            CGSize s = control->bounds().size;
            // Placed before `left` grows by the control's room, since it stands in that room. A
            // control of 22 gets (38 - 22) / 2 + 4 = 12 points from the left, and 11 from the top
            // in a row of 44.
            control->setFrame(CGRectMake(left + (kEditingControlWidth - s.width) / 2 + 4, (b.size.height - s.height) / 2, s.width, s.height));
        }
        // A row that does not indent keeps its content in place (a control lies over it); one that
        // does leaves the control's room, empty where its style shows none.
        if (indentsForEditing(self)) left += kEditingControlWidth;
        // Of the cell's two own views, the one not meant for the current mode is hidden here. The
        // shown one becomes visible again further down, in the branch that places it.
        UIView* accessory = shownAccessory(self);
        for (UIView* other : {self->accessoryView_.get(), self->editingAccessoryView_.get()})
            if (other && other != accessory) other->setHidden(true);
        // The trailing end holds one thing at a time: the confirmation before the reorder control,
        // and that before the accessory. Each branch hides the ones it displaces, and the later
        // branches show theirs again once the displacing part is gone.
        if (UIView* confirmation = self->deleteConfirmation_.get()) {
            // The confirmation button stands where the accessory or reorder control would: at the end
            // of what the row shows, left of the section index and inside the safe area.
            CGFloat w = std::min(confirmation->frame().size.width, width);
            confirmation->setFrame(CGRectMake(width - w, 0, w, b.size.height));
            right = w;
            if (accessory) accessory->setHidden(true);
            if (self->reorderControl_) self->reorderControl_->setHidden(true);
        } else if (UIView* reorder = self->reorderControl_.get()) {
            reorder->setHidden(false);
            CGSize s = reorder->bounds().size;
            // Centred in its 44 points: with a width of 320, a control of 22 starts at 287 and
            // ends at 309.
            reorder->setFrame(CGRectMake(width - kReorderControlWidth + (kReorderControlWidth - s.width) / 2,
                                         (b.size.height - s.height) / 2, s.width, s.height));
            right = kReorderControlWidth;
            if (accessory) accessory->setHidden(true);
        } else if (accessory) {
            accessory->setHidden(false);
            CGSize s = accessory->bounds().size;
            // Rounded to a whole point so that thin strokes stay sharp; a height of 13 in a row of
            // 44 gives 15.5, which becomes 16.
            accessory->setFrame(CGRectMake(width - kCellSideMargin - s.width, std::round((b.size.height - s.height) / 2),
                                           s.width, s.height));
            right = kCellSideMargin + s.width + kAccessorySpacing;
        }
        // Clamped, because in a narrow cell the parts at the sides can need more than there is,
        // and a negative width must not reach the frame.
        self->contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, width - left - right), b.size.height));
        if (UIView* bg = self->backgroundView_.get()) bg->setFrame(b);
        for (UIView* v : {self->selectedBackgroundView_.get(), self->defaultSelectedBackground_.get()})
            if (v && v->superview() == self) v->setFrame(b);
        self->separator_->setHidden(!self->drawsSeparator_);
        CGFloat inset = self->separatorInset_.left;
        // Starts with the content, so it moves along with the indentation and the editing control.
        // With `left` at 38 and a left inset of 16 in a cell 320 wide, it starts at 54 and is 266
        // wide.
        self->separator_->setFrame(CGRectMake(left + inset, b.size.height - 0.5,
                                              std::max<CGFloat>(0, b.size.width - left - inset - self->separatorInset_.right), 0.5));
        // Brought to the front only when something went over it: moving a layer marks its superlayer
        // for layout, so a cell that moved its frontmost view again would lay itself out on every pass.
        if (self->subviewsValue().empty() || self->subviewsValue().back().get() != self->separator_.get())
            self->bringSubviewToFront(self->separator_.get());
        // Comes after the content view has its frame, because the built-in views are placed from
        // the content view's bounds.
        layoutBuiltInViews(self);
    }
    // Only the built-in views something asked for are laid out: a view no one asked for is not made
    // here (a row of text alone has no image view, a cell of its own views no labels).
    static void layoutBuiltInViews(Cell* self) {
        // The field says whether the built-in view exists; the message then asks the getter, which
        // a subclass may override to return a view of its own.
        UILabel* text = self->textLabel_ ? objc::send(self, UITableViewCell::sel::textLabel) : nullptr;
        UILabel* detail = self->detailTextLabel_ ? objc::send(self, UITableViewCell::sel::detailTextLabel) : nullptr;
        UIImageView* image = self->imageView_ ? objc::send(self, UITableViewCell::sel::imageView) : nullptr;
        // True just for views this cell made itself. A view that a subclass's getter returns
        // instead is placed by the subclass and must not be moved here.
        auto mine = [&](UIView* v) {
            return v && (v == self->textLabel_.get() || v == self->detailTextLabel_.get() || v == self->imageView_.get());
        };
        CGRect c = self->contentView_->bounds();
        // Text runs from `x` for `w` points, with the side margin at both ends: a content view 288
        // wide leaves 256. An image 40 wide then moves `x` to 72 and cuts `w` to 200.
        CGFloat x = kCellSideMargin, w = c.size.width - 2 * kCellSideMargin;
        if (mine(image)) {
            Ref<UIImage> img = objc::send(image, UIImageView::sel::image);
            CGSize s = img ? img->size() : CGSizeZero;
            image->setFrame(CGRectMake(x, std::round((c.size.height - s.height) / 2), s.width, s.height));
            // An image view without an image has no size and takes no room, so the text stays at
            // the margin.
            if (s.width > 0) {
                x += s.width + kCellSideMargin;
                w -= s.width + kCellSideMargin;
            }
        }
        w = std::max<CGFloat>(0, w);
        CGSize ts = labelSize(text, w), ds = labelSize(detail, w);
        auto midY = [&](CGFloat h) { return std::round((c.size.height - h) / 2); };
        switch (self->style_) {
            case UITableViewCellStyleValue1:
                if (mine(detail)) detail->setFrame(CGRectMake(x + w - ds.width, midY(ds.height), ds.width, ds.height));
                // The detail text has the first claim on the row, and the title gets the rest less
                // a gap of 8. With 256 points and a detail 60 wide, the title may take 188.
                if (mine(text)) text->setFrame(CGRectMake(x, midY(ts.height), std::min(ts.width, std::max<CGFloat>(0, w - ds.width - 8)), ts.height));
                break;
            case UITableViewCellStyleValue2: {
                if (mine(text)) text->setFrame(CGRectMake(x, midY(ts.height), kValue2LabelWidth, ts.height));
                // The value column starts at a fixed place whatever the caption's length, so the
                // values line up from row to row: 16 + 91 + 6 = 113, which leaves 159 of a text
                // width of 256.
                CGFloat dx = x + kValue2LabelWidth + 6;
                if (mine(detail)) detail->setFrame(CGRectMake(dx, midY(ds.height), std::max<CGFloat>(0, x + w - dx), ds.height));
                break;
            }
            case UITableViewCellStyleSubtitle: {
                // The two lines are centred as one block. Heights of 20 and 18 in a content view
                // 60 high put the title at 11 and the detail at 31; without detail text its height
                // is 0 and the title is centred alone.
                CGFloat top = midY(ts.height + ds.height);
                if (mine(text)) text->setFrame(CGRectMake(x, top, w, ts.height));
                if (mine(detail)) detail->setFrame(CGRectMake(x, top + ts.height, w, ds.height));
                break;
            }
            default:
                if (mine(text)) text->setFrame(CGRectMake(x, midY(ts.height), w, ts.height));
                break;
        }
    }
    // The height the cell wants at a width: from the content view's constraints when it has any, else
    // the height of sizeThatFits: (sent, so a subclass's answer sizes its row), which the cell answers
    // from its built-in views (never below the minimum row height), at the width it is given.
    // The content view's width in a cell `width` wide: less the editing control, the accessory or the
    // reorder control and the section index over the cell (as layoutSubviews places them).
    static CGFloat contentWidth(Cell* self, CGFloat width) {
        Ref<UIView> table = self->tableView_.lock();
        Sides safe = tableSafeSides(table, width);
        CGFloat used = std::max(indexOverlap(self), safe.right) + safe.left + self->indentationLevel_ * kIndentationWidth +
                       (indentsForEditing(self) ? kEditingControlWidth : 0);
        UIView* accessory = shownAccessory(self);
        // As in the layout, the reorder control takes the accessory's place, so just one of them
        // is subtracted.
        if (self->reorderControl_) used += kReorderControlWidth;
        else if (accessory) used += kCellSideMargin + accessory->bounds().size.width + kAccessorySpacing;
        return std::max<CGFloat>(0, width - used);
    }
    // The constraint path passes the content view's width, because the fitting is done on that
    // view; the sizeThatFits path passes the full cell width, because the cell takes off the sides
    // itself.
    static CGFloat _heightForWidth(Cell* self, CGFloat width) {
        CGFloat w = contentWidth(self, width);
        UIView* content = self->contentView_.get();
        Ref<NSArray> constraints = content->constraints();
        if (constraints && constraints->count() > 0) {
            // The width is required while the height yields at the fitting priority, so the
            // constraints alone settle the height. The result is not raised to the minimum row
            // height, so constraints may make a row lower than 44.
            CGSize s = content->systemLayoutSizeFittingSize(CGSizeMake(w, 0), UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
            return std::ceil(s.height);
        }
        CGSize fitted = objc::send(static_cast<UIView*>(self), UIView::sel::sizeThatFits, CGSizeMake(width, 0));
        // Rounded up so that a fraction of a point cannot cut off the last line; a negative answer
        // from a subclass counts as 0.
        return std::ceil(std::max<CGFloat>(0, fitted.height));
    }
    // Returns the width it was given and ignores the given height. The labels are asked for by
    // message, so a subclass's own labels are measured too, and built-in ones come into being here
    // if they were not made before.
    static CGSize sizeThatFits(Cell* self, CGSize size) {
        CGFloat textWidth = std::max<CGFloat>(0, contentWidth(self, size.width) - 2 * kCellSideMargin);
        CGSize ts = labelSize(objc::send(self, UITableViewCell::sel::textLabel), textWidth);
        CGSize ds = labelSize(objc::send(self, UITableViewCell::sel::detailTextLabel), textWidth);
        // The subtitle style stacks its two labels, so the heights add up; in the other styles
        // they stand side by side and the taller one counts.
        CGFloat h = self->style_ == UITableViewCellStyleSubtitle ? ts.height + ds.height : std::max(ts.height, ds.height);
        // One line of 21 gives 21 + 22 = 43 and is raised to 44, while two lines of 42 in all give
        // 64.
        return CGSizeMake(size.width, std::max(kMinimumRowHeight, std::ceil(h + 2 * kCellVerticalMargin)));
    }
    static UIEdgeInsets _separatorInset(Cell* self) { return self->separatorInset_; }

    // The accessibility label: the one set, else the texts of the labels the row shows (its content
    // view's, in order), joined by ", ". Labels not made yet are not made for it.
    static Ref<NSString> accessibilityLabel(Cell* self) {
        std::string joined;
        labelTexts(self->contentView_.get(), joined);
        return UIAccessibilityLabelOrShown(self, NSStr(joined));
    }
    // Goes depth first and appends to `joined`, so the order is that of the subviews, not their
    // position on screen. A label reading "Wi-Fi" followed by one reading "On" gives "Wi-Fi, On".
    static void labelTexts(UIView* view, std::string& joined) {
        if (!view) return;
        for (auto& sub : view->subviewsValue()) {
            // Skips the whole branch, so a visible label inside a hidden view is not read out
            // either.
            if (sub->isHidden()) continue;
            if (auto* label = objc::dyn<UILabel>(sub.get())) {
                Ref<NSString> text = objc::send(label, UILabel::sel::text);
                if (!text || text->length() == 0) continue;
                // The separator goes in before a text and only when another precedes it, so empty
                // labels leave no stray commas.
                if (!joined.empty()) joined += ", ";
                joined += text->utf8();
                continue;
            }
            labelTexts(sub.get(), joined);
        }
    }
};

// Overrides of UIView methods are bound to the selectors of UIView or of the accessibility set, so
// that messages sent to the cell as a plain view arrive here. The others use the cell's selector
// of the same name.
void UITableViewCell::Impl::registerCell(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(initWithStyle_reuseIdentifier),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(reuseIdentifier),
        OBJC_METHOD(prepareForReuse),
        OBJC_METHOD(contentView),
        OBJC_METHOD(textLabel),
        OBJC_METHOD(detailTextLabel),
        OBJC_METHOD(imageView),
        OBJC_METHOD(accessoryType),
        OBJC_METHOD(setAccessoryType),
        OBJC_METHOD(editingAccessoryType),
        OBJC_METHOD(setEditingAccessoryType),
        OBJC_METHOD(accessoryView),
        OBJC_METHOD(setAccessoryView),
        OBJC_METHOD(editingAccessoryView),
        OBJC_METHOD(setEditingAccessoryView),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        OBJC_METHOD(_heightForWidth),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::accessibilityLabel>(UIAccessibilitySels::accessibilityLabel),
    });
}

void UITableViewCell::Impl::registerState(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(selectionStyle),
        OBJC_METHOD(setSelectionStyle),
        OBJC_METHOD(backgroundView),
        OBJC_METHOD(setBackgroundView),
        OBJC_METHOD(selectedBackgroundView),
        OBJC_METHOD(setSelectedBackgroundView),
        OBJC_METHOD(isSelected),
        OBJC_METHOD(setSelected),
        OBJC_METHOD(setSelected_animated),
        OBJC_METHOD(isHighlighted),
        OBJC_METHOD(setHighlighted),
        OBJC_METHOD(setHighlighted_animated),
        OBJC_METHOD(isEditing),
        OBJC_METHOD(setEditing),
        OBJC_METHOD(setEditing_animated),
        OBJC_METHOD(showsReorderControl),
        OBJC_METHOD(setShowsReorderControl),
        OBJC_METHOD(editingStyle),
        OBJC_METHOD(_setEditingStyle),
        OBJC_METHOD(_setEditableRow),
        OBJC_METHOD(showingDeleteConfirmation),
        OBJC_METHOD(_setDeleteConfirmationView),
        OBJC_METHOD(_handleReorderPan),
        OBJC_METHOD(shouldIndentWhileEditing),
        OBJC_METHOD(setShouldIndentWhileEditing),
        OBJC_METHOD(indentationLevel),
        OBJC_METHOD(setIndentationLevel),
        OBJC_METHOD(indentationWidth),
        OBJC_METHOD(separatorInset),
        OBJC_METHOD(setSeparatorInset),
        OBJC_METHOD(cellStyle),
        OBJC_METHOD(tableView),
        OBJC_METHOD(_setTableView),
        OBJC_METHOD(_setDrawsSeparator),
        OBJC_METHOD(_separatorInset),
    });
}

// The method table is split over two functions, and both have to run for the class to answer its
// full set of selectors.
OBJC_IMPLEMENTATION(UITableViewCell) {
    Impl::registerCell(cls);
    Impl::registerState(cls);
}

// UITableViewHeaderFooterView --------------------------------------------------------------------

struct UITableViewHeaderFooterView::Impl {
    using HFV = UITableViewHeaderFooterView;
    // Run once per view, after the superclass's initializer, since it needs the bounds. A header
    // or footer has no separator, and its top and bottom margins are 6, less than a cell's 11.
    static void setUp(HFV* self, NSString* identifier) {
        self->reuseIdentifier_ = identifier;
        self->contentView_ = UIView::alloc()->initWithFrame(self->bounds());
        self->contentView_->setLayoutMargins(UIEdgeInsetsMake(6, kCellSideMargin, 6, kCellSideMargin));
        self->addSubview(self->contentView_);
    }
    static Ref<UITableViewHeaderFooterView> initWithReuseIdentifier(HFV* self, NSString* identifier) {
        // As in the cell, this goes past the class's own initWithFrame, which would set the view
        // up without the identifier.
        Ref<UIView> me = objc::sendSuper(self, HFV::class_(), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 28));
        if (!me) return nullptr;
        setUp(self, identifier);
        return objc::ref_cast<UITableViewHeaderFooterView>(me);
    }
    static Ref<UIView> initWithFrame(HFV* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, HFV::class_(), UIView::sel::initWithFrame, frame);
        if (me && !self->contentView_) setUp(self, nil);
        return me;
    }
    static Ref<UIView> initWithCoder(HFV* self, NSCoder* coder) {
        Ref<UIView> me = objc::sendSuper(self, HFV::class_(), UIView::sel::initWithCoder, coder);
        // Just the content view is made here, without an identifier; one that already exists is
        // kept.
        if (me && !self->contentView_) setUp(self, nil);
        return me;
    }
    static Ref<NSString> reuseIdentifier(HFV* self) { return self->reuseIdentifier_; }
    static void prepareForReuse(HFV* self) {
        // Tested by field, so that emptying a view for reuse does not create labels in it.
        if (self->textLabel_) self->textLabel_->setText(nil);
        if (self->detailTextLabel_) self->detailTextLabel_->setText(nil);
    }
    static UIView* contentView(HFV* self) { return self->contentView_.get(); }
    // Made on first use and then kept, like the cell's labels, so reading the property adds a
    // label to the content view.
    static UILabel* textLabel(HFV* self) {
        if (!self->textLabel_) {
            self->textLabel_ = makeLabel(kHeaderTextSize, UIColor::secondaryLabelColor(), 0);
            self->contentView_->addSubview(self->textLabel_);
        }
        return self->textLabel_.get();
    }
    static UILabel* detailTextLabel(HFV* self) {
        if (!self->detailTextLabel_) {
            self->detailTextLabel_ = makeLabel(kHeaderTextSize, UIColor::secondaryLabelColor(), 0);
            self->contentView_->addSubview(self->detailTextLabel_);
        }
        return self->detailTextLabel_.get();
    }
    static UIView* backgroundView(HFV* self) { return self->backgroundView_.get(); }
    static void setBackgroundView(HFV* self, UIView* v) {
        if (self->backgroundView_) self->backgroundView_->removeFromSuperview();
        self->backgroundView_ = v;
        if (v) self->insertSubviewAtIndex(v, 0);
        self->setNeedsLayout();
    }
    static void layoutSubviews(HFV* self) {
        objc::sendSuper(self, HFV::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        // The content keeps within the table's safe area at the sides; the background spans the view.
        Ref<UIView> table = self->table_.lock();
        Sides safe = tableSafeSides(table, b.size.width);
        self->contentView_->setFrame(CGRectMake(safe.left, 0, std::max<CGFloat>(0, b.size.width - safe.left - safe.right), b.size.height));
        // From here on `b` is the content view's own coordinate space, starting at 0, because the
        // title is a subview of it; the safe area at the left is already part of the content
        // view's frame.
        b = self->contentView_->bounds();
        if (self->backgroundView_) self->backgroundView_->setFrame(b);
        if (UILabel* l = self->textLabel_.get()) {
            CGFloat w = std::max<CGFloat>(0, b.size.width - 2 * kCellSideMargin);
            CGSize s = labelSize(l, w);
            // The title sits on the bottom margin, as the platform's grouped titles do.
            l->setFrame(CGRectMake(kCellSideMargin, std::max<CGFloat>(0, b.size.height - 6 - s.height), w, s.height));
        }
    }
    static UITableView* table(HFV* self) {  // borrowed, as the platform's weak table is
        // Borrowed in the same way as the cell's table: the pointer does not keep the table alive
        // and is null once the table is gone.
        Ref<UIView> t = self->table_.lock();
        return static_cast<UITableView*>(t.get());
    }
    // Has three answers: null until the table has placed the view, then true for a header and
    // false for a footer. Callers must not take null for a footer.
    static Ref<NSObject> sectionHeader(HFV* self) {
        if (!self->placed_) return nullptr;
        return NSBool((self->flags_ & 1) != 0);
    }
    static unsigned short _headerFooterFlags(HFV* self) { return self->flags_; }
    // Called by the table to tell the view its role. A view reused from header to footer gets its
    // role rewritten here.
    static void _setTable_isHeader_section(HFV* self, UITableView* table, bool header, long) {
        self->table_ = static_cast<UIView*>(table);
        self->placed_ = true;
        // Only bit 0 holds the role and the others are kept: flags of 4 become 5 for a header and
        // go back to 4 for a footer. The cast is needed because the bit operations work in int.
        self->flags_ = static_cast<unsigned short>(header ? (self->flags_ | 1) : (self->flags_ & ~1));
    }
};

OBJC_IMPLEMENTATION(UITableViewHeaderFooterView) {
    objc::methods(cls, {
        OBJC_METHOD(initWithReuseIdentifier),
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(reuseIdentifier),
        OBJC_METHOD(prepareForReuse),
        OBJC_METHOD(contentView),
        OBJC_METHOD(textLabel),
        OBJC_METHOD(detailTextLabel),
        OBJC_METHOD(backgroundView),
        OBJC_METHOD(setBackgroundView),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
        OBJC_METHOD(table),
        OBJC_METHOD(sectionHeader),
        OBJC_METHOD(_headerFooterFlags),
        OBJC_METHOD(_setTable_isHeader_section),
    });
}
