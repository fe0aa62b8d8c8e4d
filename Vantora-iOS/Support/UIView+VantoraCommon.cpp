/*
 * Answers questions about a view by asking the runtime: optional selectors are tested before they
 * are sent, and classes are found or compared by name. The search for a controller keeps no state
 * and climbs by sending its own message to the next responder.
 */
#include "Support/UIView+VantoraCommon.h"

#include <string_view>

const char* const KZTEngineScrollViewClassName = "EmbeddedEngineSemanticsScrollView";


struct UIView_VantoraCommon::Impl {
    static Ref<NSArray> vantora_allScrollViews(UIView* self) {
        auto answers = [self](SEL s) { return objc::send(self, NSObject::sel::respondsToSelector, s); };
        // The first selector answered settles the result, even when its list is empty; the two
        // lists are never merged.
        if (answers(KZTViewScrollViewsSel::kzt_allScrollViews.sel())) return objc::send(self, KZTViewScrollViewsSel::kzt_allScrollViews);
        if (answers(UIView_VantoraCommon::sel::qum_allScrollViews.sel())) return objc::send(self, UIView_VantoraCommon::sel::qum_allScrollViews);
        return NSArray::array();
    }
    static Ref<NSObject> vantora_findViewController(UIView* self) {
        Ref<UIResponder> next = objc::send(self, UIResponder::sel::nextResponder);
        if (!next) return nil;
        // When the runtime knows no such class this test is skipped, and the climb ends with nil
        // at the first responder that is not a view.
        if (Class vc = objc::objc_getClass("UIViewController"); vc && objc::isKindOf(next.get(), vc)) return next;
        // For a label inside a container whose next responder is a controller, the label asks the
        // container, which returns the controller.
        if (objc::isKindOf(next.get(), UIView::class_())) return objc::send(next.get(), UIView_VantoraCommon::sel::vantora_findViewController);
        return nil;
    }
    static bool vantora_isEngineScrollView(UIView* self) {
        return std::string_view(objc::class_getName(objc::object_getClass(self))) == KZTEngineScrollViewClassName;
    }
};

OBJC_CATEGORY(UIView, VantoraCommon) {
    using Impl = UIView_VantoraCommon::Impl;
    using sel = UIView_VantoraCommon::sel;
    objc::methods(cls, {
        OBJC_METHOD(vantora_allScrollViews),
        OBJC_METHOD(vantora_findViewController),
        OBJC_METHOD(vantora_isEngineScrollView),
    });
}
