/*
 * Shows an engine's content as an app bar drawn over a scrolling list. The controller makes the
 * surface as its view and attaches itself to the engine when it is about to appear; the surface
 * asks the controller for the engine at each layout and each drawing. A clear scroll view lies
 * over the list and supplies only the scroll offset, while the surface draws the rows itself,
 * shifted by that offset. Layout sizes the scroll view from the content and ends by asking for a
 * redraw, so a request for layout refreshes both.
 */
#include "EmbeddedEngine/EmbeddedEngineViewController.h"

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSDictionary.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"

// The surface ---------------------------------------------------------------------------------------

struct EmbeddedEngineView::Impl {
    // The reference is weak because the controller owns this view; a strong one would keep both
    // alive in a cycle.
    static void setController(EmbeddedEngineView* self, EmbeddedEngineViewController* vc) { self->controller_ = Weak<EmbeddedEngineViewController>(vc); }

    // Makes the scroll view on first use, since layout and drawing both come here for it. Its
    // background is clear so that the rows drawn by the surface beneath show through.
    static UIScrollView* list(EmbeddedEngineView* self) {
        if (!self->list_) {
            Ref<UIScrollView> s = objc::ref_cast<UIScrollView>(
                objc::init(objc::ref_cast<UIView>(EmbeddedEngineSemanticsScrollView::alloc()), UIView::sel::initWithFrame, CGRectZero));
            s->setBackgroundColor(UIColor::clearColor());
            self->list_ = s;
            self->addSubview(s);
        }
        return self->list_.get();
    }

    // What the surface shows: the content of the engine its controller is attached to, or nothing.
    static const EmbeddedEngineContent* shown(EmbeddedEngineView* self) {
        Ref<EmbeddedEngineViewController> vc = self->controller_.lock();
        Ref<EmbeddedEngine> engine = vc ? vc->engine() : nullptr;
        // Several controllers can hold the same engine, but only the attached one passes the last
        // test, so a surface that was replaced shows nothing.
        if (!engine || !engine->isRunning() || engine->viewController() != vc.get()) return nullptr;
        // The pointer leads into the engine and does not keep it alive. Use it within one layout
        // or drawing and do not store it.
        return &engine->content();
    }

    // The bottom of the app bar: the engine pads its content by the view's safe area, as the
    // platform reports it, and its app bar reaches up under the status bar and any bar over its top.
    static double appBarBottom(EmbeddedEngineView* self) { return self->safeAreaInsets().top + kAppBarHeight; }

    static void layoutSubviews(EmbeddedEngineView* self) {
        objc::sendSuper(self, EmbeddedEngineView::class_(), UIView::sel::layoutSubviews);
        CGRect b = self->bounds();
        UIScrollView* s = list(self);
        const EmbeddedEngineContent* content = shown(self);
        double top = appBarBottom(self);
        // The list lies under the app bar, and its last rows scroll clear of the bottom of the safe area.
        s->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentNever);
        // The automatic adjustment is off because the safe area is already counted, at the top by
        // the frame and at the bottom by this inset; with it on, the area could be counted twice.
        s->setContentInset(UIEdgeInsetsMake(0, 0, self->safeAreaInsets().bottom, 0));
        // With a height of 300 and a top of 100 the list gets 200. A view shorter than its app bar
        // gets a height of 0, not a negative one.
        s->setFrame(CGRectMake(0, top, b.size.width, std::max(0.0, b.size.height - top)));
        s->setContentSize(CGSizeMake(b.size.width, content ? double(content->rows) * content->rowHeight : 0));
        // Without content the scroll view is hidden too, so a detached surface does not take
        // scroll touches.
        s->setHidden(!content);
        // Attaching or detaching a controller asks only for layout, so this request is what makes
        // the rows appear or vanish.
        self->setNeedsDisplay();
    }

    static void drawRect(EmbeddedEngineView* self, CGRect) {
        const EmbeddedEngineContent* content = shown(self);
        if (!content) return;
        CGContextRef ctx = UIGraphicsGetCurrentContext();
        CGRect b = self->bounds();
        UIEdgeInsets safe = self->safeAreaInsets();
        double top = appBarBottom(self);
        double offset = list(self)->contentOffset().y;
        // The list under the app bar, scrolled as its semantics scroll view is.
        CGContextSaveGState(ctx);
        // The clip cuts off the part of a half-scrolled row that would reach above the list.
        CGContextClipToRect(ctx, CGRectMake(0, top, b.size.width, std::max(0.0, b.size.height - top)));
        Ref<UIFont> font = UIFont::systemFontOfSize(16);
        for (long i = 0; i < content->rows; ++i) {
            // With a top of 100, rows of 48 and an offset of 60, row 0 lies at 40 and ends at 88,
            // above the list, so it is skipped. Row 1 lies at 88 and ends at 136, so it is drawn
            // and the clip hides its first 12 points.
            double y = top + double(i) * content->rowHeight - offset;
            if (y + content->rowHeight < top || y > b.size.height) continue;
            // The colour follows the row's index, not its place on screen, so a row keeps its
            // colour while it scrolls.
            Ref<UIColor> fill = i % 2 ? UIColor::colorWithRed(0.93, 0.95, 1.0, 1) : UIColor::whiteColor();
            fill->setFill();
            UIRectFill(CGRectMake(0, y, b.size.width, content->rowHeight));
            Ref<NSDictionary> attributes = NSDictionary::dictionaryWithPairs(
                {{NSFontAttributeName, font}, {NSForegroundColorAttributeName, UIColor::darkTextColor()}});
            Ref<NSString> label = NSString::stringWithFormat("Item %ld", i + 1);
            objc::send(label.get(), UIStringDrawing::sel::drawAtPoint_withAttributes,
                       CGPointMake(safe.left + 16, y + (content->rowHeight - 20) / 2),
                       attributes.get());
        }
        // The clip has to go before the app bar is drawn, because the bar lies wholly outside it
        // and would not show.
        CGContextRestoreGState(ctx);
        // The app bar, its title below the top of the safe area.
        Ref<UIColor> bar = UIColor::colorWithRed(0.13, 0.59, 0.95, 1);
        bar->setFill();
        UIRectFill(CGRectMake(0, 0, b.size.width, top));
        Ref<NSDictionary> titleAttributes = NSDictionary::dictionaryWithPairs(
            {{NSFontAttributeName, UIFont::boldSystemFontOfSize(20)}, {NSForegroundColorAttributeName, UIColor::whiteColor()}});
        objc::send(NSStr(content->title), UIStringDrawing::sel::drawAtPoint_withAttributes, CGPointMake(safe.left + 16, safe.top + 16), titleAttributes.get());
    }
};

OBJC_IMPLEMENTATION(EmbeddedEngineView) {
    objc::methods(cls, {OBJC_METHOD(layoutSubviews), OBJC_METHOD(drawRect)});
}

// The engine's scroll view: moving it redraws the surface under it.
struct EmbeddedEngineSemanticsScrollView::Impl {
    static void setContentOffset(EmbeddedEngineSemanticsScrollView* self, CGPoint offset) {
        // The superclass stores the offset first; the surface reads it back from the scroll view
        // when it draws.
        objc::sendSuper(self, EmbeddedEngineSemanticsScrollView::class_(), UIScrollView::sel::setContentOffset, offset);
        // There is no superview while the scroll view is still being set up, and then there is
        // nothing to redraw.
        if (UIView* surface = self->superview()) surface->setNeedsDisplay();
    }
};

OBJC_IMPLEMENTATION(EmbeddedEngineSemanticsScrollView) {
    objc::methods(cls, {OBJC_METHOD(setContentOffset)});
}

// The controller ------------------------------------------------------------------------------------

EmbeddedEngineViewController::~EmbeddedEngineViewController() = default;

struct EmbeddedEngineViewController::Impl {
    static Ref<EmbeddedEngineViewController> initWithEngine_nibName_bundle(EmbeddedEngineViewController* self, EmbeddedEngine* engine,
                                                                    NSString* nib, NSBundle* bundle) {
        Ref<EmbeddedEngineViewController> me = objc::ref_cast<EmbeddedEngineViewController>(
            objc::sendSuper(self, EmbeddedEngineViewController::class_(), UIViewController::sel::initWithNibName_bundle, nib, bundle));
        // The engine goes to the object the superclass returned, which need not be self. The
        // controller is not attached yet, so making one does not disturb the controller now
        // showing the engine.
        if (me) me->engine_ = engine;
        return me;
    }
    static Ref<EmbeddedEngine> engine(EmbeddedEngineViewController* self) { return self->engine_; }
    // Turns false as soon as another controller attaches to the same engine, though this one still
    // holds it.
    static bool isAttached(EmbeddedEngineViewController* self) { return self->engine_ && self->engine_->viewController() == self; }
    static void loadView(EmbeddedEngineViewController* self) {
        Ref<EmbeddedEngineView> surface = objc::ref_cast<EmbeddedEngineView>(
            objc::init(objc::ref_cast<UIView>(EmbeddedEngineView::alloc()), UIView::sel::initWithFrame, CGRectMake(0, 0, 320, 480)));
        surface->setBackgroundColor(UIColor::whiteColor());
        // The surface learns its controller before it becomes the view, so its first layout can
        // already find the engine.
        EmbeddedEngineView::Impl::setController(surface.get(), self);
        self->setView(surface);
    }
    // About to appear: this controller shows the engine from now on.
    static void viewWillAppear(EmbeddedEngineViewController* self, bool animated) {
        objc::sendSuper(self, EmbeddedEngineViewController::class_(), UIViewController::sel::viewWillAppear, animated);
        if (self->engine_) self->engine_->setViewController(self);
        // The engine returns early when this controller is already attached, so layout is asked
        // for here as well.
        if (self->isViewLoaded()) self->view()->setNeedsLayout();
    }
};

OBJC_IMPLEMENTATION(EmbeddedEngineViewController) {
    objc::methods(cls, {
        OBJC_METHOD(initWithEngine_nibName_bundle),
        OBJC_METHOD(engine),
        OBJC_METHOD(isAttached),
        OBJC_METHOD(loadView),
        OBJC_METHOD(viewWillAppear),
    });
}
