// SFSafariViewController, its configuration and activity button.
#include "SafariServices/SFSafariViewController.h"

#include <algorithm>

#include "Foundation/NSURLRequest.h"
#include "UIKit/UIBarItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIToolbar.h"
#include "CoreText/CTTextEngine.h"

// Registered on the first call; later calls return the same pointer from the function's static.
objc::Protocol* SFSafariViewControllerDelegateProtocol() {
    static objc::Protocol* p = objc::objc_registerProtocol(
        "SFSafariViewControllerDelegate", {}, {SFSafariViewControllerDelegate::sel::safariViewControllerDidFinish.sel()});
    return p;
}

namespace {

using SF = SFSafariViewController;
using S = SFSafariViewController::sel;

// The bars' metrics, in points.
constexpr CGFloat kTopBarHeight = 44;      // below the safe area's top, expanded
constexpr CGFloat kCollapsedHeight = 20;   // collapsed: the host alone
constexpr CGFloat kToolbarHeight = 44;     // above the safe area's bottom
constexpr CGFloat kSideMargin = 16;

// Any value outside the two named cases reads as "Done"; setDismissButtonStyle clamps the style
// before it gets here.
NSString* dismissTitle(long style) {
    switch (style) {
    case SFSafariViewControllerDismissButtonStyleClose: return "Close"_ns;
    case SFSafariViewControllerDismissButtonStyleCancel: return "Cancel"_ns;
    default: return "Done"_ns;
    }
}

}  // namespace

// The initialiser alone writes the two fields, which is what lets copy return the same object.
// Adding a setter would mean making a real copy.
struct SFSafariViewControllerActivityButton::Impl {
    using B = SFSafariViewControllerActivityButton;
    static Ref<B> initWithTemplateImage_extensionIdentifier(B* self, UIImage* image, NSString* identifier) {
        self->templateImage_ = image;
        self->extensionIdentifier_ = identifier;
        return Ref<B>(self);
    }
    static Ref<UIImage> templateImage(B* self) { return self->templateImage_; }
    static Ref<NSString> extensionIdentifier(B* self) { return self->extensionIdentifier_; }
    static Ref<NSObject> copy(B* self) { return Ref<NSObject>(self); }  // never changes
};

OBJC_IMPLEMENTATION(SFSafariViewControllerActivityButton) {
    objc::methods(cls, {
        OBJC_METHOD(initWithTemplateImage_extensionIdentifier),
        OBJC_METHOD(templateImage),
        OBJC_METHOD(extensionIdentifier),
        OBJC_METHOD(copy),
    });
}

struct SFSafariViewControllerConfiguration::Impl {
    using C = SFSafariViewControllerConfiguration;
    static bool entersReaderIfAvailable(C* self) { return self->entersReaderIfAvailable_; }
    static void setEntersReaderIfAvailable(C* self, bool b) { self->entersReaderIfAvailable_ = b; }
    static bool barCollapsingEnabled(C* self) { return self->barCollapsingEnabled_; }
    static void setBarCollapsingEnabled(C* self, bool b) { self->barCollapsingEnabled_ = b; }
    static Ref<SFSafariViewControllerActivityButton> activityButton(C* self) { return self->activityButton_; }
    static void setActivityButton(C* self, SFSafariViewControllerActivityButton* b) { self->activityButton_ = b; }
    // Copies field by field into a new object, so a new option must be added here too, or it is
    // lost when the controller copies its configuration. The activity button is shared, not
    // copied.
    static Ref<NSObject> copy(C* self) {
        Ref<C> c = C::new_();
        c->entersReaderIfAvailable_ = self->entersReaderIfAvailable_;
        c->barCollapsingEnabled_ = self->barCollapsingEnabled_;
        c->activityButton_ = self->activityButton_;
        return c;
    }
};

OBJC_IMPLEMENTATION(SFSafariViewControllerConfiguration) {
    objc::methods(cls, {
        OBJC_METHOD(entersReaderIfAvailable),
        OBJC_METHOD(setEntersReaderIfAvailable),
        OBJC_METHOD(barCollapsingEnabled),
        OBJC_METHOD(setBarCollapsingEnabled),
        OBJC_METHOD(activityButton),
        OBJC_METHOD(setActivityButton),
        OBJC_METHOD(copy),
    });
}

// The initialiser stores the URL and the configuration, loadView builds the views, viewDidLoad
// starts the page and viewDidLayoutSubviews places everything. The view fields are empty until
// loadView has run, so setters that may be called earlier store their value, and loadView applies
// it afterwards. Scrolling changes just collapsed_ and asks for a new layout.
struct SFSafariViewController::Impl {
    static Ref<SF> initWithURL_configuration(SF* self, NSURL* url, SFSafariViewControllerConfiguration* configuration) {
        // Later steps rely on a URL: loadView reads its host without a check and viewDidLoad
        // builds the request from it.
        if (!url) objc::raise("NSInvalidArgumentException", "SFSafariViewController: the URL is nil");
        Ref<UIViewController> me = objc::sendSuper(self, SF::class_(), UIViewController::sel::initWithNibName_bundle,
                                                   static_cast<NSString*>(nullptr), static_cast<NSBundle*>(nullptr));
        if (!me) return nil;
        self->initialURL_ = url;
        // A private copy, so changes the caller makes to its configuration afterwards do not reach
        // this controller. Without one, a new configuration supplies the defaults, and
        // configuration_ is set in either case.
        Ref<NSObject> copy = configuration ? objc::send(configuration, NSObject::sel::copy) : nil;
        self->configuration_ =
            copy ? objc::ref_cast<SFSafariViewControllerConfiguration>(copy) : SFSafariViewControllerConfiguration::new_();
        return Ref<SF>(self);
    }
    static Ref<SF> initWithURL(SF* self, NSURL* url) {
        // Sent as a message rather than called directly, so a subclass that overrides
        // initWithURL_configuration is reached from here as well.
        return objc::send(self, S::initWithURL_configuration, url, static_cast<SFSafariViewControllerConfiguration*>(nullptr));
    }
    // Hands out a fresh copy: turning off bar collapsing on the returned object leaves the
    // controller as it was.
    static Ref<SFSafariViewControllerConfiguration> configuration(SF* self) {
        Ref<NSObject> copy = objc::send(self->configuration_.get(), NSObject::sel::copy);
        return objc::ref_cast<SFSafariViewControllerConfiguration>(copy);
    }
    static Ref<NSURL> initialURL(SF* self) { return self->initialURL_; }
    // The delegate is held weakly, so this gives nil once it has gone; whoever sets it must keep
    // it alive.
    static Ref<NSObject> delegate(SF* self) { return self->delegate_.lock(); }
    static void setDelegate(SF* self, id d) { self->delegate_ = static_cast<NSObject*>(d); }
    static Ref<UIColor> preferredBarTintColor(SF* self) { return self->barTint_; }
    // May come before the view exists; applyColors then returns at once, and loadView calls it
    // again with the stored colour.
    static void setPreferredBarTintColor(SF* self, UIColor* c) {
        self->barTint_ = c;
        applyColors(self);
    }
    static Ref<UIColor> preferredControlTintColor(SF* self) { return self->controlTint_; }
    static void setPreferredControlTintColor(SF* self, UIColor* c) {
        self->controlTint_ = c;
        applyColors(self);
    }
    static long dismissButtonStyle(SF* self) { return self->dismissButtonStyle_; }
    static void setDismissButtonStyle(SF* self, long style) {
        // Out-of-range styles are pulled to the nearest end: 7 becomes 2 and -1 becomes 0.
        self->dismissButtonStyle_ = std::clamp<long>(style, 0, 2);
        // There is no button before loadView, which sends this message again with the stored style
        // once it has made one. Title and accessibility label are set together so that they stay
        // the same word.
        if (auto* button = objc::dyn<UIButton>(self->dismissButton_.get())) {
            button->setTitle(Ref<NSString>(dismissTitle(self->dismissButtonStyle_)), UIControlStateNormal);
            button->setAccessibilityLabel(dismissTitle(self->dismissButtonStyle_));
        }
    }
    // This and the accessors below lend pointers the controller still owns. They do not load the
    // view, so before loadView the view ones return null.
    static WKWebView* _webView(SF* self) { return self->webView_.get(); }
    static UIView* _topBar(SF* self) { return self->topBar_.get(); }
    static UIView* _toolbar(SF* self) { return self->toolbar_.get(); }
    static UIView* _dismissButton(SF* self) { return self->dismissButton_.get(); }
    static bool _barsCollapsed(SF* self) { return self->collapsed_; }

    static void applyColors(SF* self) {
        // topBar_ stands for all the views: loadView fills the fields together, so the button and
        // the toolbar are used below without checks of their own.
        if (!self->topBar_) return;
        // A nil tint means the system colour, so setting a preferred colour back to nil restores
        // the default look.
        Ref<UIColor> bar = self->barTint_ ? self->barTint_ : UIColor::systemBackgroundColor();
        Ref<UIColor> control = self->controlTint_ ? self->controlTint_ : UIColor::systemBlueColor();
        self->topBar_->setBackgroundColor(bar);
        self->dismissButton_->setTintColor(control);
        if (auto* button = objc::dyn<UIButton>(self->dismissButton_.get())) button->setTitleColor(control, UIControlStateNormal);
        objc::send(self->toolbar_.get(), UIToolbar::sel::setBarTintColor, bar.get());
        self->toolbar_->setTintColor(control);
    }

    // The view: the top bar, the page and the toolbar, placed by viewDidLayoutSubviews.
    static void loadView(SF* self) {
        Ref<UIView> root = UIView::new_();
        root->setBackgroundColor(UIColor::systemBackgroundColor());

        Ref<WKWebView> web = WKWebView::new_();
        Ref<UIScrollView> scroll(web->scrollView());
        // viewDidLayoutSubviews already starts the page below the safe area's top, so the scroll
        // view must add no insets itself. It also keeps contentOffset.y at 0 at the top of the
        // page, the origin that scrollViewDidScroll's threshold counts from.
        scroll->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
        // Makes the page's scrolling arrive in this class's scrollViewDidScroll, without which the
        // bars would not collapse.
        scroll->setDelegate(self);
        // Added first, so the top bar and the toolbar lie above it.
        root->addSubview(web.get());

        Ref<UIView> top = UIView::new_();
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->addTarget(self, S::_dismissButtonTapped.sel(), UIControlEventTouchUpInside);
        top->addSubview(button.get());
        Ref<UILabel> host = UILabel::new_();
        // Some URLs, such as file or data ones, may have no host; the full URL string is shown
        // then, so the label is not left blank.
        host->setText(self->initialURL_->host() ? self->initialURL_->host() : self->initialURL_->absoluteString());
        host->setTextAlignment(NSTextAlignmentCenter);
        host->setFont(UIFont::systemFontOfSize(15));
        top->addSubview(host.get());
        root->addSubview(top.get());

        Ref<UIToolbar> toolbar = UIToolbar::new_();
        auto item = [&](long system) {
            return objc::send(UIBarButtonItem::alloc(), UIBarButtonItem::sel::initWithBarButtonSystemItem_target_action, system,
                              static_cast<id>(nullptr), SEL{});
        };
        Ref<UIBarButtonItem> share = item(UIBarButtonSystemItemAction), space = item(UIBarButtonSystemItemFlexibleSpace),
                             bookmarks = item(UIBarButtonSystemItemBookmarks);
        // The flexible space takes up the spare width and pushes the two items to opposite ends.
        toolbar->setItems(NSArray::arrayWithVector({share, space, bookmarks}));
        root->addSubview(toolbar.get());

        // These fields must be set before the next two calls, which read them to apply the style
        // and the colours chosen before the view existed.
        self->webView_ = web;
        self->topBar_ = top;
        self->dismissButton_ = button;
        self->hostLabel_ = host;
        self->toolbar_ = toolbar;
        objc::send(self, S::setDismissButtonStyle, self->dismissButtonStyle_);
        applyColors(self);
        self->setView(root.get());
    }

    static void viewDidLoad(SF* self) {
        objc::sendSuper(self, SF::class_(), UIViewController::sel::viewDidLoad);
        Ref<NSURLRequest> request = NSURLRequest::requestWithURL(self->initialURL_);
        // webView_ comes from loadView, which UIKit runs before viewDidLoad. A subclass that
        // replaces loadView has to send it to super, or this pointer is null.
        self->webView_->loadRequest(request);
    }

    static void viewDidLayoutSubviews(SF* self) {
        objc::sendSuper(self, SF::class_(), UIViewController::sel::viewDidLayoutSubviews);
        Ref<UIView> root = self->view();
        // A layout without the built views has nothing to place.
        if (!root || !self->topBar_) return;
        CGRect b = root->bounds();
        UIEdgeInsets safe = root->safeAreaInsets();
        bool collapsed = self->collapsed_;
        // For a 390 by 844 view with safe insets of 47 at the top and 34 at the bottom, the
        // expanded bars take 91 and 78 and leave the page 675. Collapsed, the top takes 67, the
        // bottom 0 and the page gets 777, down to the screen's lower edge.
        CGFloat topHeight = safe.top + (collapsed ? kCollapsedHeight : kTopBarHeight);
        CGFloat bottomHeight = collapsed ? 0 : safe.bottom + kToolbarHeight;
        self->topBar_->setFrame(CGRectMake(0, 0, b.size.width, topHeight));
        CGFloat contentTop = safe.top;
        CGFloat barHeight = topHeight - safe.top;
        self->dismissButton_->setHidden(collapsed);
        // Measured even while the button is hidden, because its width sets the host label's inset;
        // the host therefore keeps its horizontal place when the bars collapse.
        CGSize buttonSize = objc::send(self->dismissButton_.get(), UIView::sel::sizeThatFits, CGSizeMake(b.size.width, barHeight));
        self->dismissButton_->setFrame(CGRectMake(safe.left + kSideMargin, contentTop, buttonSize.width, barHeight));
        // The same inset is taken off both sides, which centres the host in the view and not in
        // the space beside the button. A button 50 wide with no left safe inset gives 82, so 226
        // of 390 remain; in a view 150 wide the result would be negative and becomes 0.
        CGFloat hostInset = safe.left + kSideMargin * 2 + buttonSize.width;
        self->hostLabel_->setFrame(CGRectMake(hostInset, contentTop, std::max<CGFloat>(0, b.size.width - 2 * hostInset), barHeight));
        self->toolbar_->setHidden(collapsed);
        self->toolbar_->setFrame(CGRectMake(0, b.size.height - bottomHeight, b.size.width, collapsed ? 0 : bottomHeight));
        self->webView_->setFrame(
            CGRectMake(0, topHeight, b.size.width, std::max<CGFloat>(0, b.size.height - topHeight - bottomHeight)));
    }

    // The web view's scroll view: collapses the bars when the page scrolls down past the top bar,
    // and expands them back at the top.
    static void scrollViewDidScroll(SF* self, UIScrollView* scroll) {
        // Asks the controller's own copy, so the answer is the one given at creation.
        if (!self->configuration_->barCollapsingEnabled()) return;
        // One threshold serves both ways: an offset of 45 collapses the bars and 44 already brings
        // them back, before the page is fully at its top.
        bool collapse = scroll->contentOffset().y > kTopBarHeight;
        // Scroll messages come in a stream; layout is requested just when the state flips.
        if (collapse == self->collapsed_) return;
        self->collapsed_ = collapse;
        // This marks the view for a later layout pass, which reads collapsed_, so the flag is set
        // first.
        if (Ref<UIView> root = self->view()) root->setNeedsLayout();
    }

    // Presented in the automatic style, the browser covers the whole screen, its bar under the status
    // bar; a sheet is used only when one is asked for by name.
    static long _automaticModalPresentationStyle(SF*) { return UIModalPresentationFullScreen; }

    static void _dismissButtonTapped(SF* self, id) {
        // Dismissal can drop the last outside reference to the controller. The completion captures
        // this one, so the controller is still alive when the delegate receives it as the
        // argument.
        Ref<SF> keep(self);
        objc::send(self, UIViewController::sel::dismissViewControllerAnimated_completion, false,
                   UIViewController::Completion([keep] {
                       // Locked when the completion runs and not at the tap, so a delegate
                       // released in the meantime is skipped. Once locked, it stays alive through
                       // the call.
                       Ref<NSObject> delegate = keep->delegate_.lock();
                       const auto& finish = SFSafariViewControllerDelegate::sel::safariViewControllerDidFinish;
                       // The delegate need not implement the method, so it is asked first.
                       if (delegate && objc::send(delegate.get(), NSObject::sel::respondsToSelector, finish.sel()))
                           objc::send(delegate.get(), finish, keep.get());
                   }));
    }
};

// Messages reach a body in Impl through its row here; applyColors has none because it is called
// directly. The last five rows name a selector declared by another class, so that the bodies
// override the view controller's own methods or answer the scroll view's delegate message.
OBJC_IMPLEMENTATION(SFSafariViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithURL_configuration),
        OBJC_METHOD(initWithURL),
        OBJC_METHOD(configuration),
        OBJC_METHOD(initialURL),
        OBJC_METHOD(delegate),
        OBJC_METHOD(setDelegate),
        OBJC_METHOD(preferredBarTintColor),
        OBJC_METHOD(setPreferredBarTintColor),
        OBJC_METHOD(preferredControlTintColor),
        OBJC_METHOD(setPreferredControlTintColor),
        OBJC_METHOD(dismissButtonStyle),
        OBJC_METHOD(setDismissButtonStyle),
        OBJC_METHOD(_webView),
        OBJC_METHOD(_topBar),
        OBJC_METHOD(_toolbar),
        OBJC_METHOD(_dismissButton),
        OBJC_METHOD(_barsCollapsed),
        OBJC_METHOD(_dismissButtonTapped),
        objc::method<&Impl::loadView>(UIViewController::sel::loadView),
        objc::method<&Impl::viewDidLoad>(UIViewController::sel::viewDidLoad),
        objc::method<&Impl::viewDidLayoutSubviews>(UIViewController::sel::viewDidLayoutSubviews),
        objc::method<&Impl::_automaticModalPresentationStyle>(UIViewController::sel::_automaticModalPresentationStyle),
        objc::method<&Impl::scrollViewDidScroll>(UIScrollView::sel::scrollViewDidScroll),
    });
}
