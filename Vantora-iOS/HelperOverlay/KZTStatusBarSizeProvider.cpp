/*
 * Answers one class-method query by reading the frame of the manager that
 * KZTFirstWindowStatusBarManager finds, so both status bar providers look at the same window.
 */
#include "HelperOverlay/KZTStatusBarSizeProvider.h"

#include "UIKit/UIStatusBarManager.h"

struct KZTStatusBarSizeProvider::Impl {
    static CGSize statusBarSize(Class) {
        UIStatusBarManager* manager = KZTFirstWindowStatusBarManager();
        return manager ? manager->statusBarFrame().size : CGSize{};
    }
};

OBJC_IMPLEMENTATION(KZTStatusBarSizeProvider) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(statusBarSize),
    });
}
