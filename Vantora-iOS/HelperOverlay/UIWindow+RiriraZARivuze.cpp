/*
 * Lets a window carry a set of unobtrusive views through which a press on a button publishes
 * scroll view and status bar figures as label text. The views are made on first request and stored
 * as associated objects of the window, so setup, teardown and the button's action work on the same
 * instances. A press runs the calculations in turn, writes each result to its label, then copies
 * the collected log lines into the last label and empties the shared log storage. The methods call
 * each other through Objective-C sends, so they depend on the registration at the end.
 */
#include "HelperOverlay/UIWindow+RiriraZARivuze.h"

#include "CoreGraphics/CGGeometry+Functions.h"
#include "HelperOverlay/KZTContentInsetProvider.h"
#include "HelperOverlay/KZTContentOffsetProvider.h"
#include "HelperOverlay/KZTContentSizeProvider.h"
#include "HelperOverlay/KZTHelperLogsStorage.h"
#include "HelperOverlay/KZTScrollableViewProvider.h"
#include "HelperOverlay/KZTStatusBarSizeProvider.h"
#include "HelperOverlay/KZTStatusBarVisibilityProvider.h"
#include "Packaging/Vantora_iOS_main.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"

// A null name counts as no class. objc_getClass gives nil for an unknown name, where
// objc_getRequiredClass would end the process.
bool kzt_classExists(const char* name) { return name && objc::objc_getClass(name) != nullptr; }

namespace {


// The separate helper library whose presence leaves the overlay out.
const char* const kHelperLibraryClassName = "RiriraZARivuze";
// The views are added directly to the window, so these are window coordinates: the button covers x
// 0 to 1 and y 50 to 51, where it can receive a touch.
constexpr CGRect kButtonFrame{{0, 50}, {1, 1}};
// Spans -2 to 0 on both axes, so a label reaches the corner at (0, 0) but covers nothing inside
// the window.
constexpr CGRect kLabelFrame{{-2, -2}, {2, 2}};

// The getter's selector serves as the association key. The runtime compares keys by address, and a
// registered selector has one address per name in the process.
Ref<NSObject> associated(id self, SEL key) { return objc::ref_cast<NSObject>(objc::objc_getAssociatedObject(self, key)); }

// Returns the label stored under the getter's selector, or makes and stores it on the first call.
// The identifier and text are used only at that first call; later values leave the existing label
// unchanged.
Ref<UILabel> label(UIWindow* self, const objc::Sel<Ref<UILabel>()>& getter, NSString* identifier, NSString* text = nullptr) {
    if (Ref<NSObject> made = associated(self, getter.sel())) return objc::ref_cast<UILabel>(std::move(made));
    Ref<UILabel> view = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, kLabelFrame));
    view->setAccessibilityIdentifier(identifier);
    view->setIsAccessibilityElement(true);
    if (text) view->setText(text);
    // The window retains the label, so it outlives its removal from the view hierarchy. The
    // nonatomic policy suits views, which belong to the main thread.
    objc::objc_setAssociatedObject(self, getter.sel(), view.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
    return view;
}

// The %@ format prints a nil string as "(null)", so the label then shows that text instead of
// becoming empty.
void setText(UILabel* label, const Ref<NSString>& text) { label->setText(NSString::stringWithFormat("%@", text)); }

// The overlay's views, button first, in the order they are added and removed.
std::vector<Ref<UIView>> overlayViews(UIWindow* self) {
    std::vector<Ref<UIView>> views;
    // Asking through the getters makes whatever is missing, so the result holds eight views even
    // if this is first reached from a teardown.
    Ref<UIButton> button = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_triggerButton);
    views.emplace_back(button.get());
    // The order of this list becomes the order of the labels among the window's subviews.
    for (auto* getter : {&UIWindow_RiriraZARivuze::sel::kzt_contentSizeLabel, &UIWindow_RiriraZARivuze::sel::kzt_contentOffsetLabel, &UIWindow_RiriraZARivuze::sel::kzt_contentInsetLabel,
                         &UIWindow_RiriraZARivuze::sel::kzt_isStatusBarVisibleLabel, &UIWindow_RiriraZARivuze::sel::kzt_statusBarSizeLabel, &UIWindow_RiriraZARivuze::sel::kzt_libraryVersionLabel,
                         &UIWindow_RiriraZARivuze::sel::kzt_logsLabel}) {
        Ref<UILabel> view = objc::send(self, *getter);
        views.emplace_back(view.get());
    }
    return views;
}

}  // namespace

struct UIWindow_RiriraZARivuze::Impl {
    static void kzt_setUpHelperSubviews(UIWindow* self) {
        // The class is looked up afresh at each call, not remembered, so setup and teardown follow
        // what is loaded at that moment.
        if (kzt_classExists(kHelperLibraryClassName)) return;
        std::vector<Ref<UIView>> views = overlayViews(self);
        // Adding a view that the window already holds only moves it to the front, so a repeated
        // setup makes no duplicates.
        self->addSubview(views.front());
        self->bringSubviewToFront(views.front());
        // The labels end up above the button, but their frames stop at (0, 0) and do not cover it.
        for (size_t i = 1; i < views.size(); ++i) self->addSubview(views[i]);
    }
    static void kzt_tearDownHelperSubviews(UIWindow* self) {
        if (kzt_classExists(kHelperLibraryClassName)) return;
        // Only the view hierarchy lets go of the views. The associations keep them, so the next
        // setup shows the same labels with their last texts.
        for (auto& view : overlayViews(self)) view->removeFromSuperview();
    }

    static Ref<UIButton> kzt_triggerButton(UIWindow* self) {
        SEL key = UIWindow_RiriraZARivuze::sel::kzt_triggerButton.sel();
        if (Ref<NSObject> made = associated(self, key)) return objc::ref_cast<UIButton>(std::move(made));
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(kButtonFrame);
        // A clear background still takes touches, whereas UIKit's hit testing passes over views
        // that are hidden or have an alpha below 0.01.
        button->setBackgroundColor(UIColor::clearColor());
        button->setAccessibilityIdentifier("vantora_grab_scrollable_data_button"_ns);
        button->setIsAccessibilityElement(true);
        // A control does not retain its targets, so the window can own the button through the
        // association without a retain cycle.
        button->addTarget(self, UIWindow_RiriraZARivuze::sel::kzt_grabScrollableDataButtonPressed.sel(), UIControlEventTouchUpInside);
        objc::objc_setAssociatedObject(self, key, button.get(), objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        return button;
    }
    // Each label getter must pass its own selector. If two passed the same one, they would share a
    // single label, carrying the identifier of whichever ran first.
    static Ref<UILabel> kzt_contentSizeLabel(UIWindow* self) {
        return label(self, UIWindow_RiriraZARivuze::sel::kzt_contentSizeLabel, "vantora_content_size_label"_ns);
    }
    static Ref<UILabel> kzt_contentOffsetLabel(UIWindow* self) {
        return label(self, UIWindow_RiriraZARivuze::sel::kzt_contentOffsetLabel, "vantora_content_offset_label"_ns);
    }
    static Ref<UILabel> kzt_contentInsetLabel(UIWindow* self) {
        return label(self, UIWindow_RiriraZARivuze::sel::kzt_contentInsetLabel, "vantora_content_inset_label"_ns);
    }
    static Ref<UILabel> kzt_isStatusBarVisibleLabel(UIWindow* self) {
        return label(self, UIWindow_RiriraZARivuze::sel::kzt_isStatusBarVisibleLabel, "vantora_status_bar_isvisible_label"_ns);
    }
    // Despite the word height in the identifier, the label receives the whole size: a 390 by 47
    // point bar reads {390, 47}.
    static Ref<UILabel> kzt_statusBarSizeLabel(UIWindow* self) {
        return label(self, UIWindow_RiriraZARivuze::sel::kzt_statusBarSizeLabel, "vantora_status_bar_height_label"_ns);
    }
    // The library's own version (the helper library's bundle, which the overlay's presence rules out,
    // has none to give).
    static Ref<UILabel> kzt_libraryVersionLabel(UIWindow* self) {
        // Fetched at each call, but it reaches the label only when the label is first made.
        Ref<NSString> version = Vantora_iOS_main::versionString();
        return label(self, UIWindow_RiriraZARivuze::sel::kzt_libraryVersionLabel, "vantora_helper_library_version_label"_ns, version);
    }
    static Ref<UILabel> kzt_logsLabel(UIWindow* self) { return label(self, UIWindow_RiriraZARivuze::sel::kzt_logsLabel, "vantora_logs_label"_ns); }

    // The size, offset and inset calculations each look for the scroll view again, so one press
    // makes three searches.
    static void kzt_grabScrollableDataButtonPressed(UIWindow* self) {
        Ref<UILabel> size = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_contentSizeLabel);
        // Content of 320 by 1200 points reads {320, 1200}. Without a scroll view the text is {0,
        // 0}, the same as for empty content.
        setText(size, NSStringFromCGSize(objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_calculateContentSize)));
        Ref<UILabel> offset = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_contentOffsetLabel);
        setText(offset, NSStringFromCGPoint(objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_calculateContentOffset)));
        Ref<UILabel> inset = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_contentInsetLabel);
        setText(inset, NSStringFromUIEdgeInsets(objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_calculateContentInset)));
        Ref<UILabel> visible = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_isStatusBarVisibleLabel);
        setText(visible, objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_calculateIsStatusBarVisible) ? "true"_ns : "false"_ns);
        Ref<UILabel> bar = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_statusBarSizeLabel);
        setText(bar, NSStringFromCGSize(objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_calculateStatusBarSize)));
        Ref<KZTHelperLogsStorage> logs = KZTHelperLogsStorage::sharedStorage();
        Ref<UILabel> logsLabel = objc::send(self, UIWindow_RiriraZARivuze::sel::kzt_logsLabel);
        // Read after the calculations, because they append their lines to this storage; reading
        // earlier would lose them.
        setText(logsLabel, logs->allLogsString());
        // Emptied once the text is in the label, so the next press reports only lines added since
        // this one.
        logs->resetData();
    }

    // Of the three scroll view calculations, this one also logs the chosen view and its result, so
    // this function writes those details once per press.
    static CGSize kzt_calculateContentSize(UIWindow*) {
        Ref<KZTHelperLogsStorage> logs = KZTHelperLogsStorage::sharedStorage();
        logs->addLog("Start retrieving content size..."_ns);
        Ref<UIScrollView> view = KZTScrollableViewProvider::findScrollableView();
        if (!view) return CGSize{};
        // object_getClass gives the runtime class, so a subclass such as UITableView appears under
        // its own name. The pointer tells apart views with equal class and frame.
        logs->addLogWithFormat("Targer scrollable view is %@, id: %p, frame: %@",
                               NSStr(objc::class_getName(objc::object_getClass(view.get()))), static_cast<void*>(view.get()),
                               NSStringFromCGRect(view->frame()));
        CGSize size = KZTContentSizeProvider::contentSizeOfScrollableView(view);
        logs->addLogWithFormat("Content size: %@", NSStringFromCGSize(size));
        return size;
    }
    static CGPoint kzt_calculateContentOffset(UIWindow*) {
        KZTHelperLogsStorage::sharedStorage()->addLog("Start retrieving content offset..."_ns);
        Ref<UIScrollView> view = KZTScrollableViewProvider::findScrollableView();
        return view ? KZTContentOffsetProvider::contentOffsetOfScrollableView(view) : CGPoint{};
    }
    static UIEdgeInsets kzt_calculateContentInset(UIWindow*) {
        KZTHelperLogsStorage::sharedStorage()->addLog("Start retrieving content inset..."_ns);
        Ref<UIScrollView> view = KZTScrollableViewProvider::findScrollableView();
        // Unlike the size and offset calculations, this passes a null view on, so the inset
        // without a scroll view is KZTContentInsetProvider's decision.
        return KZTContentInsetProvider::contentInsetOfScrollableView(view);
    }
    static bool kzt_calculateIsStatusBarVisible(UIWindow*) { return KZTStatusBarVisibilityProvider::isStatusBarVisible(); }
    static CGSize kzt_calculateStatusBarSize(UIWindow*) { return KZTStatusBarSizeProvider::statusBarSize(); }
};

OBJC_CATEGORY(UIWindow, RiriraZARivuze) {
    using Impl = UIWindow_RiriraZARivuze::Impl;
    using sel = UIWindow_RiriraZARivuze::sel;
    // A method left out of this list would compile but fail at its first send as an unrecognized
    // selector.
    objc::methods(cls, {
        OBJC_METHOD(kzt_setUpHelperSubviews),
        OBJC_METHOD(kzt_tearDownHelperSubviews),
        OBJC_METHOD(kzt_triggerButton),
        OBJC_METHOD(kzt_contentSizeLabel),
        OBJC_METHOD(kzt_contentOffsetLabel),
        OBJC_METHOD(kzt_contentInsetLabel),
        OBJC_METHOD(kzt_isStatusBarVisibleLabel),
        OBJC_METHOD(kzt_statusBarSizeLabel),
        OBJC_METHOD(kzt_libraryVersionLabel),
        OBJC_METHOD(kzt_logsLabel),
        OBJC_METHOD(kzt_grabScrollableDataButtonPressed),
        OBJC_METHOD(kzt_calculateContentSize),
        OBJC_METHOD(kzt_calculateContentOffset),
        OBJC_METHOD(kzt_calculateContentInset),
        OBJC_METHOD(kzt_calculateIsStatusBarVisible),
        OBJC_METHOD(kzt_calculateStatusBarSize),
    });
}
