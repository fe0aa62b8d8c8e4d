// SFSafariViewController: an in-app browser. Its view shows a bar at the top (the dismiss button, in
// the control tint, and the page's host), the page in a web view (WKWebView, loaded with the
// initial address when the view loads) and a toolbar at the bottom (share and bookmarks items).
//
// Colours: the bars' background is preferredBarTintColor (the system background colour without
// one), their buttons preferredControlTintColor (the system blue without one). The dismiss button
// reads "Done", "Close" or "Cancel" after dismissButtonStyle (0, 1, 2).
//
// Bar collapsing: with the configuration's barCollapsingEnabled (the default), scrolling the page
// down more than the top bar's height collapses the bars (the top bar shrinks to the status area and
// shows the host alone, the toolbar goes); scrolling back to the top expands them. With it off, the
// bars stay expanded.
//
// The dismiss button dismisses the controller (not animated) and then sends the delegate
// safariViewControllerDidFinish:. The controller keeps a copy of its configuration; the initial
// address is answered by the private "initialURL".
#pragma once

#include "UIKit/UIImage.h"
#include "UIKit/UIViewController.h"
#include "WebKit/WKWebView.h"

enum SFSafariViewControllerDismissButtonStyle : long {
    SFSafariViewControllerDismissButtonStyleDone = 0,
    SFSafariViewControllerDismissButtonStyleClose = 1,
    SFSafariViewControllerDismissButtonStyleCancel = 2,
};

// A custom activity button of the share sheet (an extension's template image).
class OBJC_EXPORT SFSafariViewControllerActivityButton : public NSObject {
    OBJC_CLASS(SFSafariViewControllerActivityButton, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<SFSafariViewControllerActivityButton>(UIImage*, NSString*)>
            initWithTemplateImage_extensionIdentifier{"initWithTemplateImage:extensionIdentifier:"};
        static inline const objc::Sel<Ref<UIImage>()> templateImage{"templateImage"};
        static inline const objc::Sel<Ref<NSString>()> extensionIdentifier{"extensionIdentifier"};
    };
    static Ref<SFSafariViewControllerActivityButton> button(const Ref<UIImage>& image, const Ref<NSString>& identifier) {
        return objc::send(alloc(), sel::initWithTemplateImage_extensionIdentifier, image, identifier);
    }
    Ref<UIImage> templateImage() { return objc::send(this, sel::templateImage); }

private:
    Ref<UIImage> templateImage_;
    Ref<NSString> extensionIdentifier_;
};

class OBJC_EXPORT SFSafariViewControllerConfiguration : public NSObject {
    OBJC_CLASS(SFSafariViewControllerConfiguration, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool()> entersReaderIfAvailable{"entersReaderIfAvailable"};
        static inline const objc::Sel<void(bool)> setEntersReaderIfAvailable{"setEntersReaderIfAvailable:"};
        static inline const objc::Sel<bool()> barCollapsingEnabled{"barCollapsingEnabled"};
        static inline const objc::Sel<void(bool)> setBarCollapsingEnabled{"setBarCollapsingEnabled:"};
        static inline const objc::Sel<Ref<SFSafariViewControllerActivityButton>()> activityButton{"activityButton"};
        static inline const objc::Sel<void(SFSafariViewControllerActivityButton*)> setActivityButton{"setActivityButton:"};
    };
    bool entersReaderIfAvailable() { return objc::send(this, sel::entersReaderIfAvailable); }
    void setEntersReaderIfAvailable(bool b) { objc::send(this, sel::setEntersReaderIfAvailable, b); }
    bool barCollapsingEnabled() { return objc::send(this, sel::barCollapsingEnabled); }
    void setBarCollapsingEnabled(bool b) { objc::send(this, sel::setBarCollapsingEnabled, b); }
    Ref<SFSafariViewControllerActivityButton> activityButton() { return objc::send(this, sel::activityButton); }
    void setActivityButton(SFSafariViewControllerActivityButton* b) { objc::send(this, sel::setActivityButton, b); }

private:
    bool entersReaderIfAvailable_ = false;
    bool barCollapsingEnabled_ = true;
    Ref<SFSafariViewControllerActivityButton> activityButton_;
};

class SFSafariViewController;

// The delegate's message (optional).
struct SFSafariViewControllerDelegate {
    struct sel {
        static inline const objc::Sel<void(SFSafariViewController*)> safariViewControllerDidFinish{
            "safariViewControllerDidFinish:"};
    };
};
// The delegate protocol ("SFSafariViewControllerDelegate", every message optional), for classes
// that declare their conformance (class_addProtocol).
OBJC_EXPORT objc::Protocol* SFSafariViewControllerDelegateProtocol();

class OBJC_EXPORT SFSafariViewController : public UIViewController {
    OBJC_CLASS(SFSafariViewController, UIViewController)
public:
    struct sel : UIViewController::sel {
        static inline const objc::Sel<Ref<SFSafariViewController>(NSURL*, SFSafariViewControllerConfiguration*)>
            initWithURL_configuration{"initWithURL:configuration:"};
        static inline const objc::Sel<Ref<SFSafariViewController>(NSURL*)> initWithURL{"initWithURL:"};
        static inline const objc::Sel<Ref<SFSafariViewControllerConfiguration>()> configuration{"configuration"};
        static inline const objc::Sel<Ref<NSObject>()> delegate{"delegate"};
        static inline const objc::Sel<void(id)> setDelegate{"setDelegate:"};
        static inline const objc::Sel<Ref<UIColor>()> preferredBarTintColor{"preferredBarTintColor"};
        static inline const objc::Sel<void(UIColor*)> setPreferredBarTintColor{"setPreferredBarTintColor:"};
        static inline const objc::Sel<Ref<UIColor>()> preferredControlTintColor{"preferredControlTintColor"};
        static inline const objc::Sel<void(UIColor*)> setPreferredControlTintColor{"setPreferredControlTintColor:"};
        static inline const objc::Sel<long()> dismissButtonStyle{"dismissButtonStyle"};
        static inline const objc::Sel<void(long)> setDismissButtonStyle{"setDismissButtonStyle:"};
        // Private: the address the controller was made with; the views; the dismiss button's action.
        static inline const objc::Sel<Ref<NSURL>()> initialURL{"initialURL"};
        static inline const objc::Sel<WKWebView*()> _webView{"_webView"};
        static inline const objc::Sel<UIView*()> _topBar{"_topBar"};
        static inline const objc::Sel<UIView*()> _toolbar{"_toolbar"};
        static inline const objc::Sel<UIView*()> _dismissButton{"_dismissButton"};
        static inline const objc::Sel<bool()> _barsCollapsed{"_barsCollapsed"};
        static inline const objc::Sel<void(id)> _dismissButtonTapped{"_dismissButtonTapped:"};
    };

    static Ref<SFSafariViewController> controller(const Ref<NSURL>& url, const Ref<SFSafariViewControllerConfiguration>& configuration) {
        return objc::send(alloc(), sel::initWithURL_configuration, url, configuration);
    }
    Ref<SFSafariViewControllerConfiguration> configuration() { return objc::send(this, sel::configuration); }
    void setDelegate(id d) { objc::send(this, sel::setDelegate, d); }
    void setPreferredBarTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setPreferredBarTintColor, c); }
    void setPreferredControlTintColor(const Ref<UIColor>& c) { objc::send(this, sel::setPreferredControlTintColor, c); }
    void setDismissButtonStyle(long s) { objc::send(this, sel::setDismissButtonStyle, s); }

private:
    Ref<NSURL> initialURL_;
    Ref<SFSafariViewControllerConfiguration> configuration_;
    Weak<NSObject> delegate_;
    Ref<UIColor> barTint_, controlTint_;
    long dismissButtonStyle_ = SFSafariViewControllerDismissButtonStyleDone;
    Ref<WKWebView> webView_;
    Ref<UIView> topBar_, toolbar_, hostLabel_, dismissButton_;
    bool collapsed_ = false;
};
