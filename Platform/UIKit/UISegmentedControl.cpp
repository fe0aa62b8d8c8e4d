// UISegmentedControl: segments, selection, sizes, appearance storage, drawing and taps.
#include "UIKit/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSError.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIControlDrawing_internal.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"

namespace {

constexpr CGFloat kSegmentedHeight = 32;
constexpr CGFloat kSegmentPadding = 14;
constexpr CGFloat kSegmentedCornerRadius = 9;
constexpr CGFloat kSelectionInset = 2;
constexpr CGFloat kSegmentFontSize = 13;
constexpr CGFloat kDividerInset = 8;

enum Table { BackgroundImages, DividerImages, TextAttributes };

}  // namespace

// What the application set of the control's appearance, read by name.
class _UISegmentedControlAppearanceStorage : public NSObject {
    OBJC_CLASS(_UISegmentedControlAppearanceStorage, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSDictionary>()> _backgroundImages{"_backgroundImages"};
        static inline const objc::Sel<Ref<NSDictionary>()> _dividerImages{"_dividerImages"};
        static inline const objc::Sel<Ref<NSDictionary>()> _textAttributesForState{"_textAttributesForState"};
    };
    NSMutableDictionary* table(Table which, const uikit::Key&) { return tables_[which].get(); }

private:
    Ref<NSMutableDictionary> tables_[3] = {NSMutableDictionary::dictionary(), NSMutableDictionary::dictionary(),
                                           NSMutableDictionary::dictionary()};
};

struct _UISegmentedControlAppearanceStorage::Impl {
    using A = _UISegmentedControlAppearanceStorage;
    static Ref<NSDictionary> copyOf(A* self, Table t) {
        return NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(self->tables_[t].get()));
    }
    static Ref<NSDictionary> _backgroundImages(A* self) { return copyOf(self, BackgroundImages); }
    static Ref<NSDictionary> _dividerImages(A* self) { return copyOf(self, DividerImages); }
    static Ref<NSDictionary> _textAttributesForState(A* self) { return copyOf(self, TextAttributes); }
};

OBJC_IMPLEMENTATION(_UISegmentedControlAppearanceStorage) {
    objc::methods(cls, {
        OBJC_METHOD(_backgroundImages),
        OBJC_METHOD(_dividerImages),
        OBJC_METHOD(_textAttributesForState),
    });
}

namespace {

unsigned long backgroundKey(unsigned long state, long metrics) { return state + (metrics ? (unsigned long)metrics << 16 : 0); }
unsigned long dividerKey(unsigned long left, unsigned long right, long metrics) {
    return left + (right << 8) + (metrics ? (unsigned long)metrics << 16 : 0);
}

}  // namespace

struct UISegmentedControl::Impl {
    static Ref<UIView> initWithFrame(UISegmentedControl* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, UISegmentedControl::class_(), UIView::sel::initWithFrame, frame);
        if (!me) return nullptr;
        self->setOpaque(false);
        self->setContentModeValue(UIViewContentModeRedraw, uikit::key);
        return me;
    }
    static Ref<UISegmentedControl> initWithItems(UISegmentedControl* self, NSArray* items) {
        Ref<UIView> me = objc::send(static_cast<UIView*>(self), UIView::sel::initWithFrame, CGRectZero);
        if (!me) return nullptr;
        if (items)
            for (id item : items->items()) {
                UISegmentedControl::Segment seg;
                if (auto* t = objc::dyn<NSString>(static_cast<NSObject*>(item))) seg.title = NSString::stringWithString(t);
                else if (auto* i = objc::dyn<UIImage>(static_cast<NSObject*>(item))) seg.image = i;
                else NSException::raise(NSInvalidArgumentException, "segments must be strings or images, not %@", item);
                self->segments_.push_back(seg);
            }
        CGSize s = objc::send(self, UIView::sel::intrinsicContentSize);
        self->setFrame(CGRectMake(0, 0, s.width, s.height));
        return Ref<UISegmentedControl>(self);
    }
    static void changed(UISegmentedControl* self) {
        objc::send(self, UIView::sel::invalidateIntrinsicContentSize);
        self->setNeedsDisplay();
    }
    static UISegmentedControl::Segment* segment(UISegmentedControl* self, unsigned long i) { return i < self->segments_.size() ? &self->segments_[i] : nullptr; }
    static unsigned long numberOfSegments(UISegmentedControl* self) { return self->segments_.size(); }
    static void insert(UISegmentedControl* self, UISegmentedControl::Segment seg, unsigned long index) {
        index = std::min<unsigned long>(index, self->segments_.size());
        self->segments_.insert(self->segments_.begin() + long(index), seg);
        if (self->selected_ >= long(index)) ++self->selected_;
        changed(self);
    }
    static void insertSegmentWithTitle_atIndex_animated(UISegmentedControl* self, NSString* t, unsigned long i, bool) {
        UISegmentedControl::Segment seg;
        seg.title = t ? NSString::stringWithString(t) : Ref<NSString>(""_ns);
        insert(self, seg, i);
    }
    static void insertSegmentWithImage_atIndex_animated(UISegmentedControl* self, UIImage* image, unsigned long i, bool) {
        UISegmentedControl::Segment seg;
        seg.image = image;
        insert(self, seg, i);
    }
    static void removeSegmentAtIndex_animated(UISegmentedControl* self, unsigned long i, bool) {
        if (i >= self->segments_.size()) return;
        self->segments_.erase(self->segments_.begin() + long(i));
        if (self->selected_ == long(i)) self->selected_ = UISegmentedControlNoSegment;
        else if (self->selected_ > long(i)) --self->selected_;
        changed(self);
    }
    static void removeAllSegments(UISegmentedControl* self) {
        self->segments_.clear();
        self->selected_ = UISegmentedControlNoSegment;
        changed(self);
    }
    static void setTitle_forSegmentAtIndex(UISegmentedControl* self, NSString* t, unsigned long i) {
        if (UISegmentedControl::Segment* s = segment(self, i)) {
            s->title = t ? NSString::stringWithString(t) : nullptr;
            s->image = nullptr;
            changed(self);
        }
    }
    static Ref<NSString> titleForSegmentAtIndex(UISegmentedControl* self, unsigned long i) {
        UISegmentedControl::Segment* s = segment(self, i);
        return s ? s->title : nullptr;
    }
    static void setImage_forSegmentAtIndex(UISegmentedControl* self, UIImage* image, unsigned long i) {
        if (UISegmentedControl::Segment* s = segment(self, i)) {
            s->image = image;
            s->title = nullptr;
            changed(self);
        }
    }
    static Ref<UIImage> imageForSegmentAtIndex(UISegmentedControl* self, unsigned long i) {
        UISegmentedControl::Segment* s = segment(self, i);
        return s ? s->image : nullptr;
    }
    static void setWidth_forSegmentAtIndex(UISegmentedControl* self, CGFloat w, unsigned long i) {
        if (UISegmentedControl::Segment* s = segment(self, i)) {
            s->width = std::max<CGFloat>(0, w);
            changed(self);
        }
    }
    static CGFloat widthForSegmentAtIndex(UISegmentedControl* self, unsigned long i) {
        UISegmentedControl::Segment* s = segment(self, i);
        return s ? s->width : 0;
    }
    static void setEnabled_forSegmentAtIndex(UISegmentedControl* self, bool e, unsigned long i) {
        if (UISegmentedControl::Segment* s = segment(self, i)) {
            s->enabled = e;
            self->setNeedsDisplay();
        }
    }
    static bool isEnabledForSegmentAtIndex(UISegmentedControl* self, unsigned long i) {
        UISegmentedControl::Segment* s = segment(self, i);
        return s && s->enabled;
    }
    static long selectedSegmentIndex(UISegmentedControl* self) { return self->selected_; }
    static void setSelectedSegmentIndex(UISegmentedControl* self, long i) {
        if (i < UISegmentedControlNoSegment || i >= long(self->segments_.size()))
            NSException::raise(NSRangeException, "index %ld beyond bounds (%lu segments)", i, (unsigned long)self->segments_.size());
        self->selected_ = i;
        self->setNeedsDisplay();
    }
    static bool isMomentary(UISegmentedControl* self) { return self->momentary_; }
    static void setMomentary(UISegmentedControl* self, bool b) { self->momentary_ = b; }
    static bool apportionsSegmentWidthsByContent(UISegmentedControl* self) { return self->apportions_; }
    static void setApportionsSegmentWidthsByContent(UISegmentedControl* self, bool b) {
        self->apportions_ = b;
        changed(self);
    }
    static Ref<UIColor> selectedSegmentTintColor(UISegmentedControl* self) { return self->selectedTint_; }
    static void setSelectedSegmentTintColor(UISegmentedControl* self, UIColor* c) {
        self->selectedTint_ = c;
        self->setNeedsDisplay();
    }
    static NSMutableDictionary* table(UISegmentedControl* self, Table t) {
        if (!self->storage_) self->storage_ = _UISegmentedControlAppearanceStorage::new_();
        return static_cast<_UISegmentedControlAppearanceStorage*>(self->storage_.get())->table(t, uikit::key);
    }
    static void put(UISegmentedControl* self, Table t, unsigned long key, id value) {
        NSMutableDictionary* d = table(self, t);
        Ref<NSNumber> k = NSUInt(key);
        if (value) d->setObject(Ref<objc_object>(value), k);
        else d->removeObjectForKey(k);
        changed(self);
    }
    static id get(UISegmentedControl* self, Table t, unsigned long key) {
        if (!self->storage_) return nullptr;
        Ref<NSNumber> k = NSUInt(key);
        return static_cast<_UISegmentedControlAppearanceStorage*>(self->storage_.get())->table(t, uikit::key)->objectForKey(k);
    }
    static void setTitleTextAttributes_forState(UISegmentedControl* self, NSDictionary* attrs, unsigned long state) {
        Ref<NSDictionary> copy = attrs ? NSDictionary::dictionaryWithDictionary(Ref<NSDictionary>(attrs)) : nullptr;
        put(self, TextAttributes, state, copy.get());
    }
    static Ref<NSDictionary> titleTextAttributesForState(UISegmentedControl* self, unsigned long state) {
        return Ref<NSDictionary>(objc::dyn<NSDictionary>(static_cast<NSObject*>(get(self, TextAttributes, state))));
    }
    static void setBackgroundImage_forState_barMetrics(UISegmentedControl* self, UIImage* image, unsigned long state, long metrics) {
        put(self, BackgroundImages, backgroundKey(state, metrics), image);
    }
    static Ref<UIImage> backgroundImageForState_barMetrics(UISegmentedControl* self, unsigned long state, long metrics) {
        return Ref<UIImage>(objc::dyn<UIImage>(static_cast<NSObject*>(get(self, BackgroundImages, backgroundKey(state, metrics)))));
    }
    static void setDividerImage_forLeftSegmentState_rightSegmentState_barMetrics(UISegmentedControl* self, UIImage* image, unsigned long left,
                                                                              unsigned long right, long metrics) {
        put(self, DividerImages, dividerKey(left, right, metrics), image);
    }
    static Ref<UIImage> dividerImageForLeftSegmentState_rightSegmentState_barMetrics(UISegmentedControl* self, unsigned long left,
                                                                                  unsigned long right, long metrics) {
        return Ref<UIImage>(objc::dyn<UIImage>(static_cast<NSObject*>(get(self, DividerImages, dividerKey(left, right, metrics)))));
    }
    static Ref<NSObject> _appearanceStorage(UISegmentedControl* self) { return self->storage_; }

    // Geometry.
    static Ref<UIFont> fontFor(UISegmentedControl* self, bool selected) {
        Ref<NSDictionary> attrs = objc::send(self, UISegmentedControl::sel::titleTextAttributesForState,
                                             static_cast<unsigned long>(selected ? UIControlStateSelected : UIControlStateNormal));
        if (attrs)
            if (auto* f = attrs->get<UIFont>(NSFontAttributeName)) return Ref<UIFont>(f);
        return selected ? UIFont::systemFontOfSize(kSegmentFontSize, UIFontWeightSemibold) : UIFont::systemFontOfSize(kSegmentFontSize);
    }
    static CGFloat contentWidth(UISegmentedControl* self, const UISegmentedControl::Segment& s) {
        if (s.image) return s.image->size().width;
        return uikit::textSize(s.title, fontFor(self, true)).width;
    }
    static std::vector<CGFloat> widths(UISegmentedControl* self, CGFloat total) {
        size_t n = self->segments_.size();
        std::vector<CGFloat> w(n, 0);
        if (!n) return w;
        CGFloat fixed = 0, widest = 0;
        size_t automatic = 0;
        for (size_t i = 0; i < n; ++i) {
            const UISegmentedControl::Segment& s = self->segments_[i];
            if (s.width > 0) {
                w[i] = s.width;
                fixed += s.width;
            } else {
                ++automatic;
                w[i] = contentWidth(self, s) + 2 * kSegmentPadding;
                widest = std::max(widest, w[i]);
            }
        }
        if (!automatic) return w;
        if (total <= 0) {  // the natural widths
            for (size_t i = 0; i < n; ++i)
                if (self->segments_[i].width <= 0 && !self->apportions_) w[i] = widest;
            return w;
        }
        CGFloat left = std::max<CGFloat>(0, total - fixed), natural = 0;
        for (size_t i = 0; i < n; ++i)
            if (self->segments_[i].width <= 0) natural += w[i];
        for (size_t i = 0; i < n; ++i)
            if (self->segments_[i].width <= 0) w[i] = self->apportions_ && natural > 0 ? left * w[i] / natural : left / automatic;
        return w;
    }
    static CGSize intrinsicContentSize(UISegmentedControl* self) {
        CGFloat total = 0;
        for (CGFloat w : widths(self, 0)) total += w;
        return CGSizeMake(std::ceil(total), kSegmentedHeight);
    }
    static CGSize sizeThatFits(UISegmentedControl* self, CGSize) { return intrinsicContentSize(self); }
    static long segmentAt(UISegmentedControl* self, CGPoint p) {
        std::vector<CGFloat> w = widths(self, self->bounds().size.width);
        CGFloat x = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            if (p.x >= x && p.x < x + w[i]) return long(i);
            x += w[i];
        }
        return UISegmentedControlNoSegment;
    }
    static void drawRect(UISegmentedControl* self, CGRect) {
        CGRect b = self->bounds();
        bool enabled = objc::send(self, UIControl::sel::isEnabled);
        long selected = self->momentary_ ? self->highlighted_ : self->selected_;
        if (Ref<UIImage> bg = objc::send(self, UISegmentedControl::sel::backgroundImageForState_barMetrics,
                                         static_cast<unsigned long>(UIControlStateNormal), 0L))
            uikit::drawImage(bg, b, nullptr);
        else uikit::fillRoundedRect(b, kSegmentedCornerRadius, UIColor::tertiarySystemFillColor());
        std::vector<CGFloat> w = widths(self, b.size.width);
        CGFloat x = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            CGRect r = CGRectMake(x, 0, w[i], b.size.height);
            const UISegmentedControl::Segment& s = self->segments_[i];
            bool isSelected = long(i) == selected;
            unsigned long state = isSelected ? UIControlStateSelected : UIControlStateNormal;
            if (!enabled || !s.enabled) state |= UIControlStateDisabled;
            if (isSelected) {
                Ref<UIImage> selImage = objc::send(self, UISegmentedControl::sel::backgroundImageForState_barMetrics,
                                                   static_cast<unsigned long>(UIControlStateSelected), 0L);
                CGRect inner = CGRectInset(r, kSelectionInset, kSelectionInset);
                if (selImage) uikit::drawImage(selImage, r, nullptr);
                else {
                    Ref<UIColor> tint = objc::send(self, UISegmentedControl::sel::selectedSegmentTintColor);
                    uikit::fillRoundedRect(inner, kSegmentedCornerRadius - kSelectionInset, tint ? tint : UIColor::whiteColor());
                }
            } else if (i > 0 && long(i) - 1 != selected) {
                Ref<UIImage> d = objc::send(self, UISegmentedControl::sel::dividerImageForLeftSegmentState_rightSegmentState_barMetrics,
                                            static_cast<unsigned long>(UIControlStateNormal),
                                            static_cast<unsigned long>(UIControlStateNormal), 0L);
                CGRect divider = CGRectMake(x - 0.5, kDividerInset, 1, b.size.height - 2 * kDividerInset);
                if (d) uikit::drawImage(d, divider, nullptr);
                else uikit::fillRoundedRect(divider, 0, UIColor::opaqueSeparatorColor());
            }
            Ref<UIColor> color = (state & UIControlStateDisabled) ? UIColor::tertiaryLabelColor() : UIColor::labelColor();
            if (s.image) {
                CGSize is = s.image->size();
                CGRect ir = CGRectMake(r.origin.x + std::round((r.size.width - is.width) / 2),
                                       std::round((r.size.height - is.height) / 2), is.width, is.height);
                uikit::drawImage(s.image, ir, color);
            } else if (s.title) {
                Ref<NSMutableDictionary> attrs = NSMutableDictionary::dictionary();
                attrs->setObject(fontFor(self, isSelected), NSFontAttributeName);
                attrs->setObject(color, NSForegroundColorAttributeName);
                Ref<NSDictionary> custom = objc::send(self, UISegmentedControl::sel::titleTextAttributesForState, state & ~UIControlStateDisabled);
                if (custom) attrs->addEntriesFromDictionary(custom);
                uikit::drawAttributedText(NSAttributedString::attributedString(s.title, attrs), r, 1);
            }
            x += w[i];
        }
    }
    static bool beginTrackingWithTouch_withEvent(UISegmentedControl* self, UITouch* touch, UIEvent*) {
        long i = touch ? segmentAt(self, touch->locationInView(self)) : UISegmentedControlNoSegment;
        if (i >= 0 && self->segments_[size_t(i)].enabled) {
            self->highlighted_ = i;
            self->setNeedsDisplay();
        }
        return YES;
    }
    static void endTrackingWithTouch_withEvent(UISegmentedControl* self, UITouch* touch, UIEvent*) {
        Ref<UISegmentedControl> keep(self);
        long i = touch ? segmentAt(self, touch->locationInView(self)) : UISegmentedControlNoSegment;
        self->highlighted_ = UISegmentedControlNoSegment;
        self->setNeedsDisplay();
        if (i < 0 || !self->segments_[size_t(i)].enabled) return;
        if (self->momentary_) {
            self->sendActionsForControlEvents(UIControlEventValueChanged);
            return;
        }
        if (i == self->selected_) return;
        objc::send(self, UISegmentedControl::sel::setSelectedSegmentIndex, i);
        self->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    static void registerSegments(Class cls);
    static void registerAppearance(Class cls);
};

void UISegmentedControl::Impl::registerSegments(Class cls) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        OBJC_METHOD(initWithItems),
        OBJC_METHOD(numberOfSegments),
        OBJC_METHOD(insertSegmentWithTitle_atIndex_animated),
        OBJC_METHOD(insertSegmentWithImage_atIndex_animated),
        OBJC_METHOD(removeSegmentAtIndex_animated),
        OBJC_METHOD(removeAllSegments),
        OBJC_METHOD(setTitle_forSegmentAtIndex),
        OBJC_METHOD(titleForSegmentAtIndex),
        OBJC_METHOD(setImage_forSegmentAtIndex),
        OBJC_METHOD(imageForSegmentAtIndex),
        OBJC_METHOD(setWidth_forSegmentAtIndex),
        OBJC_METHOD(widthForSegmentAtIndex),
        OBJC_METHOD(setEnabled_forSegmentAtIndex),
        OBJC_METHOD(isEnabledForSegmentAtIndex),
        OBJC_METHOD(selectedSegmentIndex),
        OBJC_METHOD(setSelectedSegmentIndex),
        OBJC_METHOD(isMomentary),
        OBJC_METHOD(setMomentary),
        OBJC_METHOD(apportionsSegmentWidthsByContent),
        OBJC_METHOD(setApportionsSegmentWidthsByContent),
        objc::method<&Impl::intrinsicContentSize>(UIView::sel::intrinsicContentSize),
        objc::method<&Impl::sizeThatFits>(UIView::sel::sizeThatFits),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
        objc::method<&Impl::beginTrackingWithTouch_withEvent>(UIControl::sel::beginTrackingWithTouch_withEvent),
        objc::method<&Impl::endTrackingWithTouch_withEvent>(UIControl::sel::endTrackingWithTouch_withEvent),
    });
}

void UISegmentedControl::Impl::registerAppearance(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(selectedSegmentTintColor),
        OBJC_METHOD(setSelectedSegmentTintColor),
        OBJC_METHOD(setTitleTextAttributes_forState),
        OBJC_METHOD(titleTextAttributesForState),
        OBJC_METHOD(setBackgroundImage_forState_barMetrics),
        OBJC_METHOD(backgroundImageForState_barMetrics),
        OBJC_METHOD(setDividerImage_forLeftSegmentState_rightSegmentState_barMetrics),
        OBJC_METHOD(dividerImageForLeftSegmentState_rightSegmentState_barMetrics),
        OBJC_METHOD(_appearanceStorage),
    });
}

OBJC_IMPLEMENTATION(UISegmentedControl) {
    Impl::registerSegments(cls);
    Impl::registerAppearance(cls);
}
