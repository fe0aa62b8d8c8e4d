// UILayoutGuide: a rectangle that takes part in Auto Layout without being a view. A view owns its
// guides: the ones added with addLayoutGuide:, and the system guides it makes on first request (safe
// area, layout margins, readable content). layoutFrame is the solved rectangle in the owning view's
// coordinates (for the system guides, the view's bounds inset by the guide's insets).
#pragma once

#include "Foundation/NSString.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/UIGeometry.h"

class UIView;
namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}

class OBJC_EXPORT UILayoutGuide : public NSObject {
    OBJC_CLASS(UILayoutGuide, NSObject)
public:
    // The kinds of guide.
    enum Kind { Custom, SafeArea, Margins, ReadableContent };

    struct sel : NSObject::sel, NSLayoutAnchorSels {
        static inline const objc::Sel<UIView*()> owningView{"owningView"};
        static inline const objc::Sel<void(UIView*)> setOwningView{"setOwningView:"};
        static inline const objc::Sel<CGRect()> layoutFrame{"layoutFrame"};
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};
        static inline const objc::Sel<void(NSString*)> setIdentifier{"setIdentifier:"};
    };

    UIView* owningView();
    CGRect layoutFrame() { return objc::send(this, sel::layoutFrame); }
    Ref<NSString> identifier() { return objc::send(this, sel::identifier); }
    void setIdentifier(NSString* s) { objc::send(this, sel::setIdentifier, s); }
    Ref<NSLayoutXAxisAnchor> leadingAnchor() { return objc::send(this, sel::leadingAnchor); }
    Ref<NSLayoutXAxisAnchor> trailingAnchor() { return objc::send(this, sel::trailingAnchor); }
    Ref<NSLayoutXAxisAnchor> leftAnchor() { return objc::send(this, sel::leftAnchor); }
    Ref<NSLayoutXAxisAnchor> rightAnchor() { return objc::send(this, sel::rightAnchor); }
    Ref<NSLayoutYAxisAnchor> topAnchor() { return objc::send(this, sel::topAnchor); }
    Ref<NSLayoutYAxisAnchor> bottomAnchor() { return objc::send(this, sel::bottomAnchor); }
    Ref<NSLayoutDimension> widthAnchor() { return objc::send(this, sel::widthAnchor); }
    Ref<NSLayoutDimension> heightAnchor() { return objc::send(this, sel::heightAnchor); }
    Ref<NSLayoutXAxisAnchor> centerXAnchor() { return objc::send(this, sel::centerXAnchor); }
    Ref<NSLayoutYAxisAnchor> centerYAnchor() { return objc::send(this, sel::centerYAnchor); }

    // Direct reads for the toolkit's layout code (no dispatch; nobody replaces these), and the
    // toolkit's door to the guide's owner, kind and solved frame.
    Kind kindValue() const { return kind_; }
    Ref<UIView> ownerValue() const;
    NSString* identifierValue() const { return identifier_.get(); }  // kept by the guide
    void setOwner(UIView* owner, Kind kind, const uikit::Key&);
    void setUpSystemGuide(Kind kind, UIView* owner, NSString* identifier, const uikit::Key&);
    CGRect solvedFrameValue(const uikit::Key&) const { return solvedFrame_; }
    void setSolvedFrame(CGRect frame, const uikit::Key&) { solvedFrame_ = frame; }

private:
    Kind kind_ = Custom;
    Weak<UIView> owner_;
    Ref<NSString> identifier_;
    CGRect solvedFrame_{};  // the last frame the engine gave a custom guide, in the owner's coordinates
};
