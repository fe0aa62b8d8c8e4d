// WKWebView: the views, the layout and drawing of the page, and the navigation delegate. Loading
// and web archives are in WKWebView+Loading.cpp.
#include "WebKit/WKWebView.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScreen.h"
#include "WebKit/WKWebView_internal.h"

// Turns scrolling, inset and size changes into page layout and drawing. A bounds change of the
// scroll view goes straight to scrollViewDidMove, which places the content view and marks it for
// drawing. Inset and size changes go through layoutSubviews to layoutPage, which lays the document
// out again when its measurements differ or when forced. Drawing returns from the content view's
// drawRect to drawVisiblePage. These steps share page_, whose document may be null, and rely on
// setUp having made the subviews.
NSString* const WKErrorDomain = "WKErrorDomain"_ns;

OBJC_IMPLEMENTATION(WKNavigation) {}

namespace {
using S = WKWebView::sel;
using W = WKWebView;
}  // namespace

// The scroll view of a web view: tells the web view when it scrolls or its insets change.
struct WKScrollView::Impl {
    static void setBounds(WKScrollView* self, CGRect b) {
        // The superclass goes first so that scrollViewDidMove reads the new bounds, whose origin
        // is the scroll offset.
        objc::sendSuper(self, WKScrollView::class_(), UIView::sel::setBounds, b);
        if (Ref<WKWebView> web = self->webView_.lock()) W::Impl::scrollViewDidMove(web.get());
    }
    static void adjustedContentInsetDidChange(WKScrollView* self) {
        objc::sendSuper(self, WKScrollView::class_(), UIScrollView::sel::adjustedContentInsetDidChange);
        // Insets change the viewport height without changing the bounds, so a layout pass is
        // requested to let layoutPage compare heights.
        if (Ref<WKWebView> web = self->webView_.lock()) web->setNeedsLayout();
    }
};

OBJC_IMPLEMENTATION(WKScrollView) {
    using Impl = WKScrollView::Impl;
    objc::methods(cls, {
        objc::method<&Impl::setBounds>(UIView::sel::setBounds),
        objc::method<&Impl::adjustedContentInsetDidChange>(UIScrollView::sel::adjustedContentInsetDidChange),
    });
}

// The content view: the visible part of the page.
struct WKContentView::Impl {
    static void drawRect(WKContentView* self, CGRect) {
        if (Ref<WKWebView> web = self->webView_.lock()) W::Impl::drawVisiblePage(web.get(), self);
    }
};

OBJC_IMPLEMENTATION(WKContentView) {
    using Impl = WKContentView::Impl;
    objc::methods(cls, {objc::method<&Impl::drawRect>(UIView::sel::drawRect)});
}

WKWebView::WKWebView() : page_(std::make_unique<Page>()) {}
WKWebView::~WKWebView() {
    // Members are destroyed after this body, so endSession can still reach page_ and its session.
    if (page_) Impl::endSession(this);
}

void WKWebView::Impl::setUp(W* self, WKWebViewConfiguration* configuration) {
    Ref<NSObject> copy = configuration ? objc::send(configuration, NSObject::sel::copy) : nil;
    self->configuration_ = copy ? objc::ref_cast<WKWebViewConfiguration>(copy) : WKWebViewConfiguration::new_();
    self->setBackgroundColor(UIColor::whiteColor());
    CGRect b = self->bounds();
    Ref<WKScrollView> scroll = objc::ref_cast<WKScrollView>(WKScrollView::alloc()->initWithFrame(b));
    // The back reference is weak: the web view owns this view, and a strong one would form a
    // cycle.
    scroll->webView_ = self;
    scroll->setBackgroundColor(UIColor::whiteColor());
    scroll->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    Ref<WKContentView> content = objc::ref_cast<WKContentView>(WKContentView::alloc()->initWithFrame(b));
    content->webView_ = self;
    // Touches fall through to the scroll view beneath, which needs them for scrolling.
    content->setUserInteractionEnabled(false);
    scroll->addSubview(content.get());
    self->addSubview(scroll.get());
    self->scrollView_ = scroll;
    self->contentView_ = content;
}

Ref<W> WKWebView::Impl::initWithFrame_configuration(W* self, CGRect frame, WKWebViewConfiguration* configuration) {
    Ref<UIView> me = objc::sendSuper(self, W::class_(), UIView::sel::initWithFrame, frame);
    if (!me) return nil;
    setUp(self, configuration);
    return Ref<W>(self);
}

Ref<UIView> WKWebView::Impl::initWithFrame(W* self, CGRect frame) {
    Ref<WKWebViewConfiguration> configuration = WKWebViewConfiguration::new_();
    // Sent as a message rather than called directly, so a subclass that overrides
    // initWithFrame:configuration: is initialized through its own method.
    return objc::send(self, S::initWithFrame_configuration, frame, configuration.get());
}

Ref<UIView> WKWebView::Impl::initWithCoder(W* self, NSCoder* coder) {
    Ref<UIView> me = objc::sendSuper(self, W::class_(), UIView::sel::initWithCoder, coder);
    if (!me) return nil;
    setUp(self, nullptr);
    return me;
}

Ref<WKWebViewConfiguration> WKWebView::Impl::configuration(W* self) {
    Ref<NSObject> copy = objc::send(self->configuration_.get(), NSObject::sel::copy);
    return objc::ref_cast<WKWebViewConfiguration>(copy);
}

UIScrollView* WKWebView::Impl::scrollView(W* self) { return self->scrollView_.get(); }

Ref<NSObject> WKWebView::Impl::navigationDelegate(W* self) { return self->navigationDelegate_.lock(); }
void WKWebView::Impl::setNavigationDelegate(W* self, id delegate) { self->navigationDelegate_ = static_cast<NSObject*>(delegate); }

// Layout: the scroll view fills the web view; the page is laid out for the unobscured viewport.
void WKWebView::Impl::layoutSubviews(W* self) {
    objc::sendSuper(self, W::class_(), UIView::sel::layoutSubviews);
    CGRect b = self->bounds();
    UIScrollView* scroll = self->scrollView_.get();
    // This comes before layoutPage, which measures the page by the scroll view's bounds.
    if (!CGRectEqualToRect(scroll->frame(), CGRectMake(0, 0, b.size.width, b.size.height)))
        scroll->setFrame(CGRectMake(0, 0, b.size.width, b.size.height));
    layoutPage(self, false);
}

// The origin is relative to the visible area and leaves out the scroll offset. Bounds of 400 by
// 800 with insets of 50 at the top and 30 at the bottom give (0, 50, 400, 720). Insets larger than
// the bounds give a size of zero, not a negative one.
CGRect WKWebView::Impl::unobscuredViewport(W* self) {
    UIScrollView* scroll = self->scrollView_.get();
    CGRect b = scroll->bounds();
    UIEdgeInsets a = scroll->adjustedContentInset();
    return CGRectMake(a.left, a.top, std::max<CGFloat>(0, b.size.width - a.left - a.right),
                      std::max<CGFloat>(0, b.size.height - a.top - a.bottom));
}

// Pass force when the document changed but the view's size did not, since the size test alone
// would then skip the layout.
void WKWebView::Impl::layoutPage(W* self, bool force) {
    Page& page = *self->page_;
    UIScrollView* scroll = self->scrollView_.get();
    CGSize size = scroll->bounds().size;
    if (!page.document) {
        scroll->setContentSize(CGSizeZero);
        scrollViewDidMove(self);
        return;
    }
    CGRect viewport = unobscuredViewport(self);
    // Width is the full scroll view width, height the unobscured one, so a change of only the left
    // or right inset does not lay out again. Both stored values start at -1, which makes the first
    // layout of a page run.
    if (force || size.width != page.laidOutWidth || viewport.size.height != page.laidOutHeight) {
        page.laidOutWidth = size.width;
        page.laidOutHeight = viewport.size.height;
        CGSize screen = UIScreen::mainScreen() ? UIScreen::mainScreen()->bounds().size : CGSizeZero;
        page.document->layout(size.width, viewport.size.height, screen);
        scroll->setContentSize(page.document->contentSize());
    }
    scrollViewDidMove(self);
}

// The content view follows the visible part of the scroll view and draws it again.
void WKWebView::Impl::scrollViewDidMove(W* self) {
    // The frame equals the scroll view's bounds, in its own coordinates: scrolled to 1000, the
    // content view sits at y 1000 and so stays still on screen. It is redrawn even when the frame
    // is unchanged, because the document or the insets may have changed.
    if (!self->contentView_ || !self->scrollView_) return;
    CGRect visible = self->scrollView_->bounds();
    if (!CGRectEqualToRect(self->contentView_->frame(), visible)) self->contentView_->setFrame(visible);
    self->contentView_->setNeedsDisplay();
}

void WKWebView::Impl::drawVisiblePage(W* self, UIView* content) {
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    if (!ctx) return;
    // The frame is used, not the bounds, because its origin tells the document how far the page is
    // scrolled.
    CGRect visible = content->frame();
    Page& page = *self->page_;
    if (!page.document) {
        CGContextSetRGBFillColor(ctx, 1, 1, 1, 1);
        CGContextFillRect(ctx, CGRectMake(0, 0, visible.size.width, visible.size.height));
        return;
    }
    page.document->draw(ctx, visible, unobscuredViewport(self));
}

// A null error means success. The locked reference keeps the delegate alive through the call, and
// respondsToSelector is asked first because both messages are optional.
void WKWebView::Impl::tellDelegate(W* self, WKNavigation* navigation, NSError* error) {
    Ref<NSObject> delegate = self->navigationDelegate_.lock();
    if (!delegate) return;
    using D = WKNavigationDelegate::sel;
    if (!error) {
        if (objc::send(delegate.get(), NSObject::sel::respondsToSelector, D::webView_didFinishNavigation.sel()))
            objc::send(delegate.get(), D::webView_didFinishNavigation, self, navigation);
    } else if (objc::send(delegate.get(), NSObject::sel::respondsToSelector,
                          D::webView_didFailProvisionalNavigation_withError.sel())) {
        objc::send(delegate.get(), D::webView_didFailProvisionalNavigation_withError, self, navigation, error);
    }
}

OBJC_IMPLEMENTATION(WKWebView) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        OBJC_METHOD(initWithFrame_configuration),
        OBJC_METHOD(configuration),
        OBJC_METHOD(scrollView),
        OBJC_METHOD(navigationDelegate),
        OBJC_METHOD(setNavigationDelegate),
        objc::method<&Impl::layoutSubviews>(UIView::sel::layoutSubviews),
    });
    Impl::registerLoading(cls);
}
