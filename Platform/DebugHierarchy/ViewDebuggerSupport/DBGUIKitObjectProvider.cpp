// The toolkit's provider: finds the live objects through the toolkit's public API and registers
// itself with the service when the support library is opened.
#include <unordered_set>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "ViewDebuggerSupport_internal.h"

namespace dbg::uikit {

namespace {

// One walk over the live objects. found_ keeps them in the order they are met, and seen_ makes
// sure each is recorded once, under the parent through which it was first reached.
class Discovery {
public:
    std::vector<DiscoveredObject> run() {
        UIApplication* app = UIApplication::sharedApplication();
        if (app) add(app, DBGGroupApplication, nil);
        if (UIScreen* screen = UIScreen::mainScreen()) add(screen, DBGGroupScreen, nil);
        if (app) {
            // Scenes are walked before the application's own window list, so a window that belongs
            // to a scene gets the scene as its parent.
            Ref<NSSet> scenes = app->connectedScenes();
            for (auto* scene : scenes->allObjects()->of<UIScene>()) {
                if (!scene) continue;
                add(scene, DBGGroupScene, app);
                if (auto* windowScene = objc::dyn<UIWindowScene>(scene)) {
                    Ref<NSArray> windows = windowScene->windows();
                    for (auto* window : windows->of<UIWindow>()) addWindow(window, scene);
                }
            }
            // This second pass adds only windows that no scene has listed; for the others add()
            // returns false and addWindow stops.
            Ref<NSArray> windows = app->windows();
            for (auto* window : windows->of<UIWindow>()) addWindow(window, app);
        }
        // found_ is a member, so without the move it would be copied. The move empties it, which
        // is why a Discovery serves for a single run.
        return std::move(found_);
    }

private:
    // False means null or already recorded. The recursive callers descend only on true, so an
    // object reachable by two routes is expanded once and a cycle ends.
    bool add(id object, NSString* group, id parent, id layer = nil, unsigned visibility = DBGVisibilityShown) {
        if (!object || !seen_.insert(object).second) return false;
        found_.push_back({Ref<objc_object>(object), group, Ref<objc_object>(parent), Ref<objc_object>(layer), visibility});
        return true;
    }

    void addWindow(UIWindow* window, id parent) {
        if (!window || !add(window, DBGGroupWindow, parent, window->layer(), visibilityOfView(window))) return;
        addViewContents(window);
        // Layers are reached from the window's layer down through sublayers, not view by view; a
        // view's entry merely names its layer.
        addLayerTree(window->layer(), nil);
        Ref<NSObject> root = window->rootViewController();
        addController(objc::dyn<UIViewController>(root.get()), window);
    }

    // The view's constraints and layout guides, then its subviews with theirs.
    void addViewContents(UIView* view) {
        Ref<NSArray> constraints = view->constraints();
        for (auto* c : constraints->of<NSLayoutConstraint>()) add(c, DBGGroupLayoutConstraint, view);
        Ref<NSArray> guides = view->layoutGuides();
        for (auto* g : guides->of<UILayoutGuide>()) add(g, DBGGroupLayoutGuide, view);
        Ref<NSArray> subviews = view->subviews();
        for (auto* sub : subviews->of<UIView>()) {
            if (add(sub, DBGGroupView, view, sub->layer(), visibilityOfView(sub))) addViewContents(sub);
        }
    }

    void addLayerTree(CALayer* layer, CALayer* superlayer) {
        if (!layer || !add(layer, DBGGroupLayer, superlayer, nil, visibilityOfLayer(layer))) return;
        Ref<NSArray> sublayers = layer->sublayers();
        if (!sublayers) return;
        for (auto* sub : sublayers->of<CALayer>()) addLayerTree(sub, layer);
    }

    // A controller belongs under its parent, else under the controller that presents it, else under
    // the window whose root it is.
    void addController(UIViewController* controller, id parent) {
        if (!controller) return;
        // viewIfLoaded does not make the controller load its view, so looking at the process
        // leaves it unchanged.
        Ref<UIView> view = controller->viewIfLoaded();
        // Only membership of a window counts here: a controller whose view is hidden but in a
        // window is still reported as shown.
        unsigned visibility = view && view->window() ? DBGVisibilityShown : DBGVisibilityNotInWindow;
        if (!add(controller, DBGGroupViewController, parent, nil, visibility)) return;
        Ref<NSArray> children = controller->childViewControllers();
        for (auto* child : children->of<UIViewController>()) addController(child, controller);
        UIViewController* presented = controller->presentedViewController();
        // UIKit also answers presentedViewController with a controller that an ancestor presented.
        // Children are walked first, so without this check a child would claim its parent's
        // presented controller.
        if (presented && presented->presentingViewController() == controller) addController(presented, controller);
    }

    std::vector<DiscoveredObject> found_;
    std::unordered_set<id> seen_;
};

class UIKitProvider final : public ObjectProvider {
public:
    std::vector<DiscoveredObject> discoverObjects() override { return discoverLiveObjects(); }

    // Finds only what is catalogued under this exact class name; nothing is inherited from a
    // superclass here. The returned references point into statics, so they stay valid after the
    // call.
    const std::vector<PropertyDefinition>& propertiesDeclaredBy(Class cls) override {
        static const std::vector<PropertyDefinition> none;
        const auto& catalogue = propertyCatalogue();
        auto it = catalogue.find(cls->name);
        return it == catalogue.end() ? none : it->second;
    }
};

}  // namespace

std::vector<DiscoveredObject> discoverLiveObjects() { return Discovery().run(); }

// The first test that applies decides: no window, then hidden, then offscreen. Alphas are tested
// one by one and not multiplied, so a view at 0.1 inside another at 0.1 does not count as hidden.
unsigned visibilityOfView(UIView* view) {
    UIView* window = view->window();
    if (!window) return DBGVisibilityNotInWindow;
    for (UIView* v = view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01) return DBGVisibilityHidden;
    // In a 320 by 480 window with its origin at zero, a view that converts to x = 400 does not
    // intersect and is offscreen. Clipping by the ancestors between is not considered.
    CGRect inWindow = view->convertRectToView(view->bounds(), window);
    if (!CGRectIntersectsRect(inWindow, window->bounds())) return DBGVisibilityOffscreen;
    return DBGVisibilityShown;
}

// Looks at neither window nor position, so a layer is only ever hidden or shown.
unsigned visibilityOfLayer(CALayer* layer) {
    for (CALayer* l = layer; l; l = l->superlayer())
        if (l->isHidden() || l->opacity() <= 0.01f) return DBGVisibilityHidden;
    return DBGVisibilityShown;
}

}  // namespace dbg::uikit

// The service learns the toolkit's objects as soon as the support library is opened.
static const bool gProviderRegistered = [] {
    static dbg::uikit::UIKitProvider provider;
    // The service is given the provider's address, so the provider is a static, which outlives
    // this initializer.
    dbg::registerObjectProvider(&provider);
    return true;
}();
