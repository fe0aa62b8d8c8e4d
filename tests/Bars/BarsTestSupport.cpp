/*
 * Two view controllers for tests: one appends its appearance callbacks as text to a vector the
 * caller owns, the other has a white scroll view of a chosen content height as its view.
 * Controllers given the same vector leave their callbacks in it in the order they ran.
 */
#include "BarsTestSupport.h"

namespace {
void note(BarsLogVC* vc, const char* event) {
    // With a null log nothing is recorded; a controller named "A" adds "A:willAppear".
    if (vc->log) vc->log->push_back(vc->name + ":" + event);
}
}  // namespace

Ref<BarsLogVC> BarsLogVC::make(const std::string& name, std::vector<std::string>* log) {
    Ref<BarsLogVC> vc = ref_cast<BarsLogVC>(BarsLogVC::new_());
    vc->name = name;
    // Only the pointer is kept, so the vector must outlive the controller's callbacks.
    vc->log = log;
    return vc;
}

OBJC_IMPLEMENTATION(BarsLogVC) {
    using V = UIViewController;
    objc::addMethod(cls, V::sel::viewWillAppear, [](BarsLogVC* self, bool animated) {
        // Naming BarsLogVC, not the object's own class, keeps a subclass instance from finding
        // this method again and recursing.
        objc::sendSuper(self, BarsLogVC::class_(), V::sel::viewWillAppear, animated);
        note(self, "willAppear");
    });
    objc::addMethod(cls, V::sel::viewDidAppear, [](BarsLogVC* self, bool animated) {
        objc::sendSuper(self, BarsLogVC::class_(), V::sel::viewDidAppear, animated);
        note(self, "didAppear");
    });
    objc::addMethod(cls, V::sel::viewWillDisappear, [](BarsLogVC* self, bool animated) {
        objc::sendSuper(self, BarsLogVC::class_(), V::sel::viewWillDisappear, animated);
        note(self, "willDisappear");
    });
    objc::addMethod(cls, V::sel::viewDidDisappear, [](BarsLogVC* self, bool animated) {
        objc::sendSuper(self, BarsLogVC::class_(), V::sel::viewDidDisappear, animated);
        note(self, "didDisappear");
    });
}

Ref<BarsScrollVC> BarsScrollVC::make(CGFloat contentHeight) {
    Ref<BarsScrollVC> vc = ref_cast<BarsScrollVC>(BarsScrollVC::new_());
    // Read when loadView runs, so it must be set before the view is first asked for.
    vc->contentHeight = contentHeight;
    return vc;
}

OBJC_IMPLEMENTATION(BarsScrollVC) {
    objc::addMethod(cls, UIViewController::sel::loadView, [](BarsScrollVC* self) {
        Ref<UIScrollView> scroll = ref_cast<UIScrollView>(UIScrollView::alloc()->initWithFrame(CGRectMake(0, 0, 390, 844)));
        scroll->setBackgroundColor(UIColor::whiteColor());
        objc::send(scroll.get(), UIScrollView::sel::setContentSize, CGSizeMake(390, self->contentHeight));
        objc::send(self, UIViewController::sel::setView, static_cast<UIView*>(scroll.get()));
    });
}
