// Menu: "Navigation Bar Large Title" / "Large Title Examples"
// LargeTitleExamplesTabBarController: a tab bar controller of five navigation controllers, each
// made by a coordinator that prefers large titles and roots it in a table screen asking for one
// display mode: Always (the bare table screen), Automatic (the plain element table, under a 30-point
// thin monospaced purple large title on grey), Abused (the plain element table, always large, with a
// header view of the smallest positive height), Search (LargeTitleAndSearchController from the
// storyboard "LargeTitle") and Never (the bare table screen). Tab items are text only, tags 1 to 5.
//
// The menu makes this screen the window's root. A rightward swipe on its tab bar sends exit (an
// operation of every tab bar controller: UITabBarController(LargeTitleExit)), which makes the "Split"
// scene of the storyboard "Main" the window's root again.
#pragma once

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"

struct LargeTitleCoordinatorSteps;

// Each coordinator: made with init, which builds its navigation controller.
#define KZT_LARGE_TITLE_COORDINATOR(Name)                                                                   \
    class Name : public NSObject {                                                                          \
        OBJC_CLASS(Name, NSObject)                                                                          \
    public:                                                                                                 \
        struct sel : NSObject::sel {                                                                        \
            static inline const objc::Sel<UINavigationController*()> navigationController{"navigationController"}; \
            static inline const objc::Sel<void(UINavigationController*)> setNavigationController{          \
                "setNavigationController:"};                                                                \
        };                                                                                                  \
        UINavigationController* navigationController() { return objc::send(this, sel::navigationController); } \
                                                                                                            \
    private:                                                                                                \
        friend struct LargeTitleCoordinatorSteps;                                                           \
        Ref<UINavigationController> navigationController_;                                                  \
    };

KZT_LARGE_TITLE_COORDINATOR(LargeTitleAlwaysCoordinator)
KZT_LARGE_TITLE_COORDINATOR(LargeTitleAutomaticCoordinator)
KZT_LARGE_TITLE_COORDINATOR(LargeTitleAlwaysAbusedCoordinator)
KZT_LARGE_TITLE_COORDINATOR(LargeTitleAlwaysAndSearchControllerCoordinator)
KZT_LARGE_TITLE_COORDINATOR(LargeTitleNeverCoordinator)
#undef KZT_LARGE_TITLE_COORDINATOR

class LargeTitleExamplesTabBarController : public UITabBarController {
    OBJC_CLASS(LargeTitleExamplesTabBarController, UITabBarController)
private:
    Ref<LargeTitleAlwaysCoordinator> always_;
    Ref<LargeTitleAutomaticCoordinator> automatic_;
    Ref<LargeTitleAlwaysAbusedCoordinator> abused_;
    Ref<LargeTitleAlwaysAndSearchControllerCoordinator> search_;
    Ref<LargeTitleNeverCoordinator> never_;
};

// What every tab bar controller answers: a new rightward swipe recogniser that sends exit, and exit.
struct UITabBarController_LargeTitleExit {
    struct sel {
        static inline const objc::Sel<Ref<UISwipeGestureRecognizer>()> swipeToExit{"swipeToExit"};
        static inline const objc::Sel<void()> exit{"exit"};
    };
    struct Impl;
};
