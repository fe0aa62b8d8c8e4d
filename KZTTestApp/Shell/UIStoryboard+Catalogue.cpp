/*
 * Adds four class methods to UIStoryboard, each returning one shared storyboard. A call to a C++
 * face sends the message to the UIStoryboard class, which reaches Impl and then the instance of
 * shared for that name.
 */
#include "Shell/UIStoryboard+Catalogue.h"

#include <mutex>

namespace {

// One storyboard of the registry: made once, under a once-guard, and kept for the process.
template <const char* Name>
UIStoryboard* shared() {
    // Each Name instantiates its own copy of the function, so the four storyboards have separate
    // guards and load independently.
    static std::once_flag once;
    static Ref<UIStoryboard> storyboard;
    // Threads arriving together wait for the first to finish. A null result also counts as done,
    // so a failed lookup is not tried again.
    std::call_once(once, [] {
        Ref<NSString> name = NSStr(Name);
        storyboard = UIStoryboard::storyboardWithName(name, NSBundle::mainBundle());
    });
    return storyboard.get();
}

// Named arrays are needed because a string literal cannot be a template argument.
constexpr char kMain[] = "Main";
constexpr char kScrollViews[] = "ScrollViews";
constexpr char kCollectionViews[] = "CollectionViews";
constexpr char kLayer[] = "Layer";

}  // namespace

struct UIStoryboard_Catalogue::Impl {
    static UIStoryboard* main(id) { return shared<kMain>(); }
    static UIStoryboard* scrollViews(id) { return shared<kScrollViews>(); }
    static UIStoryboard* collectionViews(id) { return shared<kCollectionViews>(); }
    static UIStoryboard* layer(id) { return shared<kLayer>(); }
};

OBJC_CATEGORY(UIStoryboard, Catalogue) {
    using Impl = UIStoryboard_Catalogue::Impl;
    using sel = UIStoryboard_Catalogue::sel;
    objc::methods(cls, {
        OBJC_CLASS_METHOD(main),
        OBJC_CLASS_METHOD(scrollViews),
        OBJC_CLASS_METHOD(collectionViews),
        OBJC_CLASS_METHOD(layer),
    });
}

UIStoryboard* UIStoryboard_Catalogue::main() { return objc::send(static_cast<id>(UIStoryboard::class_()), sel::main); }
UIStoryboard* UIStoryboard_Catalogue::scrollViews() { return objc::send(static_cast<id>(UIStoryboard::class_()), sel::scrollViews); }
UIStoryboard* UIStoryboard_Catalogue::collectionViews() {
    return objc::send(static_cast<id>(UIStoryboard::class_()), sel::collectionViews);
}
UIStoryboard* UIStoryboard_Catalogue::layer() { return objc::send(static_cast<id>(UIStoryboard::class_()), sel::layer); }
