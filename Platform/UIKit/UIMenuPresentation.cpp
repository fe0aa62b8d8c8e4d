// Shown menus: the container over the window, the list of rows, choosing a row (see
// UIMenuPresentation_internal.h).
#include "UIKit/UIMenuPresentation_internal.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreText/CTTextEngine.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr CGFloat kMenuWidth = 250;
constexpr CGFloat kRowHeight = 44;
constexpr CGFloat kRowWithSubtitleHeight = 56;
constexpr CGFloat kSeparatorHeight = 8;
constexpr CGFloat kMenuMargin = 8;
constexpr CGFloat kMenuCornerRadius = 13;
constexpr CGFloat kRowInset = 16;
constexpr CGFloat kRowImageSize = 20;
constexpr CGFloat kCheckmarkWidth = 28;
// The header of a menu with a title or subtitle: both centred, in the secondary label colour.
constexpr CGFloat kHeaderPadding = 10;
constexpr CGFloat kHeaderTitleSize = 13;
constexpr CGFloat kHeaderSubtitleSize = 12;
constexpr CGFloat kHeaderTitleHeight = 16;
constexpr CGFloat kHeaderSubtitleHeight = 15;
constexpr CGFloat kHeaderLineSpacing = 2;
// Where a menu that fits on neither side of its source has less room than this on its larger side,
// it covers the source and takes the whole height the safe area gives.
constexpr CGFloat kMenuMinimumSideRoom = 2 * kRowWithSubtitleHeight;

enum RowKind { ElementRow, BackRow, SeparatorRow, HeaderRow };

struct Row {
    RowKind kind = ElementRow;
    Ref<UIMenuElement> element;
    CGFloat height = kRowHeight;
};

bool isMenu(UIMenuElement* e) { return objc::isKindOf(e, UIMenu::class_()); }

bool isInline(UIMenuElement* e) {
    return isMenu(e) && (static_cast<UIMenu*>(e)->options() & UIMenuOptionsDisplayInline);
}

bool isHidden(UIMenuElement* e) {
    unsigned long a = objc::send(e, UIMenuElement::sel::_attributes);
    return a & UIMenuElementAttributesHidden;
}

// The rows of one level: inline menus are flattened between separators.
void collectRows(UIMenu* menu, std::vector<Row>& rows) {
    for (auto* e : menu->children()->of<UIMenuElement>()) {
        if (!e || isHidden(e)) continue;
        if (isInline(e)) {
            if (!rows.empty() && rows.back().kind != SeparatorRow) rows.push_back({SeparatorRow, nullptr, kSeparatorHeight});
            collectRows(static_cast<UIMenu*>(e), rows);
            rows.push_back({SeparatorRow, nullptr, kSeparatorHeight});
            continue;
        }
        Ref<NSString> subtitle = e->subtitle();
        rows.push_back({ElementRow, Ref<UIMenuElement>(e), subtitle && subtitle->length() ? kRowWithSubtitleHeight : kRowHeight});
    }
    while (!rows.empty() && rows.back().kind == SeparatorRow) rows.pop_back();
}

}  // namespace

// One row: a control with the element's title (and subtitle), image, checkmark and chevron.
class _UIContextMenuCell : public UIControl {
    OBJC_CLASS(_UIContextMenuCell, UIControl)
public:
    struct sel : UIControl::sel {
        static inline const objc::Sel<Ref<UIMenuElement>()> element{"element"};
    };

private:
    Ref<UIMenuElement> element_;
    bool back_ = false;
    bool markRoom_ = false;  // the title leaves the checkmark's room (some row of its level has a mark)
    Ref<UILabel> titleLabel_, subtitleLabel_;
    Ref<UIImageView> imageView_, markView_;
    friend struct uikit_menu;
};

// The menu's title and subtitle above its elements; it takes no part in choosing.
class _UIContextMenuHeaderView : public UIView {
    OBJC_CLASS(_UIContextMenuHeaderView, UIView)

private:
    Ref<UILabel> titleLabel_, subtitleLabel_;
    friend struct uikit_menu;
};

OBJC_IMPLEMENTATION(_UIContextMenuHeaderView) {}

// The list of one level of a menu: a scroll view, so that a menu taller than the room it is given
// scrolls (its rows are its content; a drag that starts on a row scrolls too).
class _UIContextMenuListView : public UIScrollView {
    OBJC_CLASS(_UIContextMenuListView, UIScrollView)
public:
    struct sel : UIScrollView::sel {
        static inline const objc::Sel<void(id)> _rowTapped{"_rowTapped:"};
        static inline const objc::Sel<Ref<UIMenu>()> _displayedMenu{"_displayedMenu"};
    };

private:
    std::vector<Ref<UIMenu>> stack_;  // the root menu, then each open submenu
    std::vector<Row> rows_;
    std::vector<Ref<_UIContextMenuCell>> cells_;
    std::vector<Ref<UIView>> separators_;  // the gaps between groups and the hairline under the header
    Ref<_UIContextMenuHeaderView> header_;
    friend struct uikit_menu;
};

// The transparent view over the whole window; a tap that reaches it closes the menu.
class _UIContextMenuContainerView : public UIView {
    OBJC_CLASS(_UIContextMenuContainerView, UIView)
public:
    struct sel : UIView::sel {
        static inline const objc::Sel<void()> _close{"_close"};
        static inline const objc::Sel<void(UIMenuElement*)> _choose{"_choose:"};
    };

private:
    Weak<UIView> source_;
    Ref<_UIContextMenuListView> list_;
    std::function<void()> closed_;
    bool isClosed_ = false;
    friend struct uikit_menu;
};

// The toolkit's door between the three classes.
struct uikit_menu {
    static void setUp(_UIContextMenuContainerView* c, UIMenu* menu, UIView* source, std::function<void()> closed);
    static void reload(_UIContextMenuListView* list);
    static void place(_UIContextMenuContainerView* c);
    static void rowTapped(_UIContextMenuListView* list, _UIContextMenuCell* cell);
    static void addSeparator(_UIContextMenuListView* list, CGRect frame, const Ref<UIColor>& color);
    static Ref<_UIContextMenuHeaderView> makeHeader(UIMenu* menu, CGFloat height);
};

struct _UIContextMenuCell::Impl {
    static Ref<UIMenuElement> element(_UIContextMenuCell* self) { return self->element_; }
    static void setHighlighted(_UIContextMenuCell* self, bool h) {
        objc::sendSuper(self, _UIContextMenuCell::class_(), UIControl::sel::setHighlighted, h);
        self->setBackgroundColor(h ? UIColor::systemGray5Color() : nullptr);
    }
    static void layoutSubviews(_UIContextMenuCell* self) {
        objc::sendSuper(self, _UIContextMenuCell::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        CGFloat leading = kRowInset + (self->markRoom_ ? kCheckmarkWidth : 0);
        CGFloat trailing = kRowInset + (self->imageView_ && !self->imageView_->isHidden() ? kRowImageSize + 8 : 0);
        CGFloat width = std::max<CGFloat>(0, b.size.width - leading - trailing);
        bool hasSubtitle = self->subtitleLabel_ && !self->subtitleLabel_->isHidden();
        if (self->titleLabel_) {
            CGFloat h = 22;
            CGFloat y = hasSubtitle ? 8 : std::round((b.size.height - h) / 2);
            self->titleLabel_->setFrame(CGRectMake(leading, y, width, h));
        }
        if (hasSubtitle) self->subtitleLabel_->setFrame(CGRectMake(leading, 30, width, 18));
        if (self->markView_)
            self->markView_->setFrame(CGRectMake(kRowInset - 4, std::round((b.size.height - 20) / 2), 20, 20));
        if (self->imageView_)
            self->imageView_->setFrame(CGRectMake(b.size.width - kRowInset - kRowImageSize,
                                                  std::round((b.size.height - kRowImageSize) / 2), kRowImageSize, kRowImageSize));
    }
};

OBJC_IMPLEMENTATION(_UIContextMenuCell) {
    objc::methods(cls, {
        OBJC_METHOD(element),
        objc::method<&Impl::setHighlighted>(UIControl::sel::setHighlighted),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

struct _UIContextMenuListView::Impl {
    static Ref<UIMenu> _displayedMenu(_UIContextMenuListView* self) {
        return self->stack_.empty() ? nullptr : self->stack_.back();
    }
    static void _rowTapped(_UIContextMenuListView* self, id sender) {
        if (auto* cell = objc::dyn<_UIContextMenuCell>(static_cast<NSObject*>(sender))) uikit_menu::rowTapped(self, cell);
    }
    // A tap on the header or a separator does nothing (it does not close the menu).
    static void touchesEnded_withEvent(_UIContextMenuListView*, NSSet*, UIEvent*) {}
    // The rows are controls, but a drag that begins on one scrolls the list (and the row lets go).
    static bool touchesShouldCancelInContentView(_UIContextMenuListView*, UIView*) { return YES; }
};

OBJC_IMPLEMENTATION(_UIContextMenuListView) {
    objc::methods(cls, {
        OBJC_METHOD(_displayedMenu),
        OBJC_METHOD(_rowTapped),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        objc::method<&Impl::touchesShouldCancelInContentView>(UIScrollView::sel::touchesShouldCancelInContentView),
    });
}

void uikit_menu::rowTapped(_UIContextMenuListView* list, _UIContextMenuCell* cell) {
    Ref<_UIContextMenuListView> keep(list);
    if (cell->back_) {
        if (list->stack_.size() > 1) list->stack_.pop_back();
        reload(list);
        return;
    }
    Ref<UIMenuElement> e = cell->element_;
    if (!e || !objc::send(e.get(), UIMenuElement::sel::_isEnabled)) return;
    if (isMenu(e)) {
        list->stack_.push_back(objc::ref_cast<UIMenu>(e));
        reload(list);
        return;
    }
    if (auto* container = objc::dyn<_UIContextMenuContainerView>(list->superviewValue()))
        objc::send(container, _UIContextMenuContainerView::sel::_choose, e.get());
}

// Separators are views of the list's content, so that they scroll with the rows.
void uikit_menu::addSeparator(_UIContextMenuListView* list, CGRect frame, const Ref<UIColor>& color) {
    Ref<UIView> v = UIView::alloc()->initWithFrame(frame);
    v->setBackgroundColor(color);
    v->setUserInteractionEnabled(false);
    list->addSubview(v);
    list->separators_.push_back(v);
}

// The header of a menu: its title, then its subtitle, each on one line.
Ref<_UIContextMenuHeaderView> uikit_menu::makeHeader(UIMenu* menu, CGFloat height) {
    Ref<_UIContextMenuHeaderView> header =
        ref_cast<_UIContextMenuHeaderView>(_UIContextMenuHeaderView::alloc()->initWithFrame(CGRectMake(0, 0, kMenuWidth, height)));
    CGFloat y = kHeaderPadding, width = kMenuWidth - 2 * kRowInset;
    auto line = [&](NSString* text, CGFloat size, CGFloat lineHeight) {
        Ref<UILabel> label = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectMake(kRowInset, y, width, lineHeight)));
        label->setText(text);
        label->setFont(UIFont::systemFontOfSize(size));
        label->setTextColor(UIColor::secondaryLabelColor());
        label->setTextAlignment(NSTextAlignmentCenter);
        header->addSubview(label);
        y += lineHeight + kHeaderLineSpacing;
        return label;
    };
    Ref<NSString> title = menu->title(), subtitle = menu->subtitle();
    if (title && title->length()) header->titleLabel_ = line(title, kHeaderTitleSize, kHeaderTitleHeight);
    if (subtitle && subtitle->length()) header->subtitleLabel_ = line(subtitle, kHeaderSubtitleSize, kHeaderSubtitleHeight);
    return header;
}

void uikit_menu::reload(_UIContextMenuListView* list) {
    for (auto& c : list->cells_) c->removeFromSuperview();
    list->cells_.clear();
    for (auto& v : list->separators_) v->removeFromSuperview();
    list->separators_.clear();
    list->rows_.clear();
    if (list->header_) list->header_->removeFromSuperview();
    list->header_ = nullptr;
    if (list->stack_.empty()) return;
    // The menu's title and subtitle head its own list; an open submenu's title is on its back row.
    UIMenu* shown = list->stack_.back().get();
    if (list->stack_.size() > 1) {
        list->rows_.push_back({BackRow, list->stack_.back(), kRowHeight});
    } else {
        Ref<NSString> title = shown->title(), subtitle = shown->subtitle();
        bool hasTitle = title && title->length(), hasSubtitle = subtitle && subtitle->length();
        if (hasTitle || hasSubtitle) {
            CGFloat height = 2 * kHeaderPadding + (hasTitle ? kHeaderTitleHeight : 0) + (hasSubtitle ? kHeaderSubtitleHeight : 0) +
                             (hasTitle && hasSubtitle ? kHeaderLineSpacing : 0);
            list->rows_.push_back({HeaderRow, nullptr, height});
        }
    }
    collectRows(shown, list->rows_);
    // Where one row of the level shows a mark, every row's title leaves its room, so that they line up.
    bool anyMark = std::ranges::any_of(list->rows_, [](const Row& row) {
        return row.kind == ElementRow && long(objc::send(row.element.get(), UIMenuElement::sel::_state)) != UIMenuElementStateOff;
    });
    CGFloat y = 0;
    for (auto& row : list->rows_) {
        if (row.kind == SeparatorRow) {
            addSeparator(list, CGRectMake(0, y, kMenuWidth, row.height), UIColor::systemGray5Color());
            y += row.height;
            continue;
        }
        if (row.kind == HeaderRow) {
            // Added after the rows, so that a row of the same title is found first.
            list->header_ = makeHeader(shown, row.height);
            y += row.height;
            addSeparator(list, CGRectMake(0, y - 0.5, kMenuWidth, 0.5), UIColor::separatorColor());
            continue;
        }
        Ref<_UIContextMenuCell> cell = objc::ref_cast<_UIContextMenuCell>(
            objc::init(_UIContextMenuCell::alloc(), UIView::sel::initWithFrame, CGRectZero));
        UIMenuElement* e = row.element.get();
        cell->element_ = row.element;
        cell->back_ = row.kind == BackRow;
        cell->markRoom_ = anyMark && !cell->back_;
        unsigned long attributes = objc::send(e, UIMenuElement::sel::_attributes);
        bool enabled = objc::send(e, UIMenuElement::sel::_isEnabled);
        Ref<UIColor> color = !enabled ? UIColor::tertiaryLabelColor()
                                      : (attributes & UIMenuElementAttributesDestructive) ? UIColor::systemRedColor()
                                                                                            : UIColor::labelColor();
        cell->titleLabel_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
        cell->titleLabel_->setText(e->title());
        cell->titleLabel_->setTextColor(color);
        cell->titleLabel_->setFont(cell->back_ ? UIFont::boldSystemFontOfSize(uikit::kSystemFontSize)
                                               : UIFont::systemFontOfSize(uikit::kSystemFontSize));
        cell->addSubview(cell->titleLabel_);
        Ref<NSString> subtitle = e->subtitle();
        if (!cell->back_ && subtitle && subtitle->length()) {
            cell->subtitleLabel_ = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
            cell->subtitleLabel_->setText(subtitle);
            cell->subtitleLabel_->setFont(UIFont::systemFontOfSize(13));
            cell->subtitleLabel_->setTextColor(UIColor::secondaryLabelColor());
            cell->addSubview(cell->subtitleLabel_);
        }
        Ref<UIImage> image = cell->back_ ? UIImage::systemImageNamed("chevron.left"_ns)
                             : isMenu(e) ? UIImage::systemImageNamed("chevron.right"_ns)
                                         : e->image();
        if (image) {
            cell->imageView_ = UIImageView::alloc()->initWithImage(image);
            cell->imageView_->setTintColor(color);
            cell->addSubview(cell->imageView_);
        }
        long state = objc::send(e, UIMenuElement::sel::_state);
        if (!cell->back_ && state != UIMenuElementStateOff) {
            Ref<UIImage> mark = UIImage::systemImageNamed(state == UIMenuElementStateOn ? "checkmark"_ns : "minus"_ns);
            cell->markView_ = UIImageView::alloc()->initWithImage(mark);
            cell->markView_->setTintColor(color);
            cell->addSubview(cell->markView_);
        }
        cell->setEnabled(enabled || cell->back_);
        cell->setIsAccessibilityElement(true);
        Ref<NSString> title = e->title();
        cell->setAccessibilityLabel(title);
        cell->setFrame(CGRectMake(0, y, kMenuWidth, row.height));
        cell->addTarget(list, _UIContextMenuListView::sel::_rowTapped.sel(), UIControlEventTouchUpInside);
        list->addSubview(cell);
        list->cells_.push_back(cell);
        y += row.height;
    }
    if (list->header_) list->addSubview(list->header_);
    // A new level shows from its top; the container gives the list its height.
    list->setContentSize(CGSizeMake(kMenuWidth, y));
    list->setContentOffset(CGPointZero);
    CGRect f = list->frame();
    list->setFrame(CGRectMake(f.origin.x, f.origin.y, kMenuWidth, y));
    if (auto* container = objc::dyn<_UIContextMenuContainerView>(list->superviewValue())) uikit_menu::place(container);
}

// Within the container's safe area, less the menu margin: below the source when the whole list fits
// there, else above it when it fits there; a list that fits on neither side takes the side with more
// room and scrolls, or, where that side is too small to be of use, the whole height of the area over
// the source.
void uikit_menu::place(_UIContextMenuContainerView* c) {
    Ref<UIView> source = c->source_.lock();
    if (!source || !c->list_) return;
    CGRect safe = UIEdgeInsetsInsetRect(c->bounds(), c->safeAreaInsets());
    CGRect area = CGRectMake(safe.origin.x + kMenuMargin, safe.origin.y + kMenuMargin,
                             std::max<CGFloat>(0, safe.size.width - 2 * kMenuMargin),
                             std::max<CGFloat>(0, safe.size.height - 2 * kMenuMargin));
    CGRect s = source->convertRectToView(source->bounds(), c);
    CGFloat content = c->list_->contentSize().height, width = kMenuWidth;
    CGFloat x = std::clamp(s.origin.x, area.origin.x, std::max(area.origin.x, CGRectGetMaxX(area) - width));
    CGFloat below = CGRectGetMaxY(s) + kMenuMargin;
    CGFloat roomBelow = CGRectGetMaxY(area) - below, roomAbove = s.origin.y - kMenuMargin - area.origin.y;
    CGFloat y, height;
    if (content <= roomBelow) {
        y = below, height = content;
    } else if (content <= roomAbove) {
        y = s.origin.y - kMenuMargin - content, height = content;
    } else if (std::max(roomBelow, roomAbove) >= std::min(kMenuMinimumSideRoom, area.size.height)) {
        height = std::max(roomBelow, roomAbove);
        y = roomBelow >= roomAbove ? below : area.origin.y;
    } else {
        y = area.origin.y, height = std::min(content, area.size.height);
    }
    y = std::max(area.origin.y, y);
    height = std::max<CGFloat>(0, std::min(height, CGRectGetMaxY(area) - y));
    c->list_->setFrame(CGRectMake(x, y, width, height));
    // A list grown taller (the device turned) keeps its offset within its content.
    CGPoint offset = c->list_->contentOffset();
    CGFloat last = std::max<CGFloat>(0, content - height);
    if (offset.y > last) c->list_->setContentOffset(CGPointMake(offset.x, last));
}

void uikit_menu::setUp(_UIContextMenuContainerView* c, UIMenu* menu, UIView* source, std::function<void()> closed) {
    c->source_ = source;
    c->closed_ = std::move(closed);
    c->list_ = ref_cast<_UIContextMenuListView>(_UIContextMenuListView::alloc()->initWithFrame(CGRectZero));
    c->list_->setBackgroundColor(UIColor::secondarySystemBackgroundColor());
    // The list stands inside the safe area already: its insets are its own.
    c->list_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
    objc::send(c->list_.get(), UIScrollView::sel::setShowsHorizontalScrollIndicator, false);
    CALayer* layer = c->list_->layer();
    layer->setCornerRadius(kMenuCornerRadius);
    layer->setMasksToBounds(true);
    c->list_->stack_.push_back(Ref<UIMenu>(menu));
    c->addSubview(c->list_);
    reload(c->list_);
}

struct _UIContextMenuContainerView::Impl {
    static void _close(_UIContextMenuContainerView* self) {
        if (self->isClosed_) return;
        self->isClosed_ = true;
        Ref<_UIContextMenuContainerView> keep(self);
        self->removeFromSuperview();
        if (self->closed_) {
            std::function<void()> f = std::move(self->closed_);
            self->closed_ = nullptr;
            f();
        }
    }
    static void _choose(_UIContextMenuContainerView* self, UIMenuElement* e) {
        Ref<_UIContextMenuContainerView> keep(self);
        Ref<UIMenuElement> element(e);
        Ref<UIView> source = self->source_.lock();
        unsigned long attributes = objc::send(e, UIMenuElement::sel::_attributes);
        if (!(attributes & UIMenuElementAttributesKeepsMenuPresented)) objc::send(self, sel::_close);
        if (auto* action = objc::dyn<UIAction>(e)) {
            action->performWithSender(source.get(), nullptr);
            if (attributes & UIMenuElementAttributesKeepsMenuPresented) uikit_menu::reload(self->list_);
        } else if (objc::isKindOf(e, UICommand::class_())) {
            objc::send(static_cast<UICommand*>(e), UICommand::sel::_performFromResponder, static_cast<UIResponder*>(source.get()));
        }
    }
    // A tap that reaches the container itself (outside the list) closes the menu.
    static void touchesEnded_withEvent(_UIContextMenuContainerView* self, NSSet*, UIEvent*) {
        objc::send(self, sel::_close);
    }
    static void layoutSubviews(_UIContextMenuContainerView* self) {
        objc::sendSuper(self, _UIContextMenuContainerView::class_(), UIView::sel::layoutSubviews);
        uikit_menu::place(self);
    }
};

OBJC_IMPLEMENTATION(_UIContextMenuContainerView) {
    objc::methods(cls, {
        OBJC_METHOD(_close),
        OBJC_METHOD(_choose),
        objc::method<&Impl::touchesEnded_withEvent>(UIResponder::sel::touchesEnded_withEvent),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
}

namespace uikit {

Ref<UIView> presentMenu(UIMenu* menu, UIView* source, std::function<void()> closed) {
    UIWindow* window = source ? source->windowValue() : nullptr;
    if (!menu || !window) return nullptr;
    Ref<_UIContextMenuContainerView> c =
        ref_cast<_UIContextMenuContainerView>(_UIContextMenuContainerView::alloc()->initWithFrame(window->bounds()));
    c->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window->addSubview(c);
    uikit_menu::setUp(c, menu, source, std::move(closed));
    return c;
}

void closeMenu(UIView* container) {
    if (auto* c = objc::dyn<_UIContextMenuContainerView>(container)) objc::send(c, _UIContextMenuContainerView::sel::_close);
}

}  // namespace uikit
