/*
 * Picks the one scroll view that the helper overlay should work with and logs the candidates on
 * the way. No view gives nil and a single view is returned as it is. Several are first reduced to
 * one per frame, then the topmost and the tallest are compared, and the topmost one's content size
 * and the screen bounds decide between them.
 */
#include "HelperOverlay/KZTScrollableViewProvider.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Encoders/Views/UIApplication+KZT.h"
#include "HelperOverlay/KZTContentSizeProvider.h"
#include "HelperOverlay/KZTHelperLogsStorage.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

struct KZTScrollableViewProvider::Impl {
    static Ref<UIScrollView> findScrollableView(Class) {
        Ref<KZTHelperLogsStorage> logs = KZTHelperLogsStorage::sharedStorage();
        Ref<NSArray> found = objc::send(UIApplication::sharedApplication(), UIApplication_KZT::sel::kzt_allScrollViews);
        unsigned long count = found ? found->count() : 0;
        logs->addLogWithFormat("%li scroll view(s) found", static_cast<long>(count));
        std::vector<UIScrollView*> views;
        if (found)
            for (auto* view : found->of<UIScrollView>()) {
                if (!view) continue;
                logs->addLogWithFormat("Type: %@, id: %p frame: %@", NSStr(objc::class_getName(objc::object_getClass(view))),
                                       static_cast<void*>(view), NSStringFromCGRect(view->frame()));
                views.push_back(view);
            }
        if (views.empty()) {
            logs->addLog("Any scroll view(s) on this screen"_ns);
            return nil;
        }
        if (views.size() == 1) return Ref<UIScrollView>(views.front());

        // One candidate per frame text, the later view replacing the earlier; in first-seen order.
        std::vector<std::pair<std::string, UIScrollView*>> byFrame;
        for (UIScrollView* view : views) {
            // Views count as duplicates when their frame texts are equal. For frames A, B, A the
            // list keeps two entries in the order A, B, with the third view standing for A.
            std::string key = NSStringFromCGRect(view->frame())->utf8();
            auto it = std::find_if(byFrame.begin(), byFrame.end(), [&](const auto& e) { return e.first == key; });
            if (it == byFrame.end()) byFrame.emplace_back(key, view);
            else it->second = view;
        }
        // Both searches start from the first entry and use strict comparisons, so on a tie the
        // earlier entry stays.
        UIScrollView* top = byFrame.front().second;
        UIScrollView* tallest = byFrame.front().second;
        for (auto& [key, view] : byFrame) {
            if (view->frame().origin.y < top->frame().origin.y) top = view;
            if (view->frame().size.height > tallest->frame().size.height) tallest = view;
        }
        CGRect topFrame = top->frame(), tallFrame = tallest->frame();
        // Equal frames mean one candidate is both topmost and tallest, so there is nothing to
        // decide.
        if (CGRectEqualToRect(topFrame, tallFrame)) return Ref<UIScrollView>(top);
        CGSize content = KZTContentSizeProvider::contentSizeOfScrollableView(top);
        // Places the topmost view's whole content at its frame origin, as if it were laid out
        // without scrolling.
        CGRect contentRect = CGRectMake(CGRectGetMinX(topFrame), CGRectGetMinY(topFrame), content.width, content.height);
        UIScreen* screen = UIScreen::mainScreen();
        // Without a screen the bounds are empty and contain no point, so the topmost view is
        // chosen.
        CGRect screenBounds = screen ? screen->bounds() : CGRectZero;
        // The tallest view wins only if the topmost one's content fits on the screen and the
        // tallest starts on it. On a 390 by 844 screen, a top view at (0, 0) with content 390 by
        // 100 yields to a tallest view at (0, 100); with content 1200 wide it is kept.
        if (CGRectContainsRect(screenBounds, contentRect) && CGRectContainsPoint(screenBounds, tallFrame.origin))
            return Ref<UIScrollView>(tallest);
        return Ref<UIScrollView>(top);
    }
};

OBJC_IMPLEMENTATION(KZTScrollableViewProvider) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(findScrollableView),
    });
}
