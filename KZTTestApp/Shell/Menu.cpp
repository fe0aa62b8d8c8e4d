#include "Shell/Menu.h"

#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Shell/NotBuiltViewController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITableViewController.h"

namespace catalogue {

namespace {

// The bare type name of a class name ("KZTTestApp.Foo" -> "Foo").
std::string bareName(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

Class viewControllerClass(const std::string& name) {
    Class cls = UIClassFromStoryboardName(name);
    return cls && objc::class_isSubclassOf(cls, UIViewController::class_()) ? cls : nullptr;
}

bool storyboardHasScene(UIStoryboard* storyboard, const std::string& identifier) {
    if (!storyboard) return false;
    Ref<NSArray> scenes = storyboard->sceneIdentifiers();
    for (NSString* s : scenes->of<NSString>())
        if (s->utf8() == identifier) return true;
    return false;
}

Ref<UIViewController> notBuilt(const Item& item, const std::string& missing) {
    Ref<NSString> title = NSStr(item.title), what = NSStr(missing);
    return NotBuiltViewController::screen(title, what);
}

InitType makeInitType(InitKind kind, std::string className) {
    InitType t;
    t.kind = kind;
    t.className = std::move(className);
    return t;
}

}  // namespace

Item Item::viewController(std::string title, std::string className) {
    return {std::move(title), makeInitType(InitKind::plain, std::move(className))};
}

Item Item::viewController(std::string title, std::string className, StoryboardAccessor storyboard) {
    InitType t = makeInitType(InitKind::storyboard, className);
    t.storyboard = storyboard;
    t.identifier = bareName(className);
    return {std::move(title), std::move(t)};
}

Item Item::tableViewController(std::string title, std::string className, long style) {
    InitType t = makeInitType(InitKind::table, std::move(className));
    t.tableStyle = style;
    return {std::move(title), std::move(t)};
}

Item Item::viewControllerIdentifier(std::string title, std::string identifier, StoryboardAccessor storyboard, std::string className) {
    InitType t = makeInitType(InitKind::storyboard, std::move(className));
    t.storyboard = storyboard;
    t.identifier = std::move(identifier);
    return {std::move(title), std::move(t)};
}

Item Item::pageViewController(std::string title, std::string className, long transitionStyle, long orientation) {
    InitType t = makeInitType(InitKind::page, std::move(className));
    t.transitionStyle = transitionStyle;
    t.navigationOrientation = orientation;
    return {std::move(title), std::move(t)};
}

bool Item::isBuilt() const {
    if (initType.kind != InitKind::storyboard) return viewControllerClass(initType.className) != nullptr;
    UIStoryboard* storyboard = initType.storyboard ? initType.storyboard() : nullptr;
    return storyboardHasScene(storyboard, initType.identifier) && viewControllerClass(initType.className);
}

Ref<UIViewController> Item::instantiateViewController() const {
    const InitType& t = initType;
    Ref<UIViewController> screen;
    if (t.kind == InitKind::storyboard) {
        UIStoryboard* storyboard = t.storyboard ? t.storyboard() : nullptr;
        if (!storyboardHasScene(storyboard, t.identifier) || !viewControllerClass(t.className))
            return notBuilt(*this, "scene " + t.identifier + " of " + t.className);
        try {
            Ref<NSString> identifier = NSStr(t.identifier);
            Ref<NSObject> made = storyboard->instantiateViewControllerWithIdentifier(identifier);
            screen = objc::dyn<UIViewController>(made.get());
        } catch (const objc::Exception& e) {
            NSLog("KZTTestApp: the scene %s could not be made: %@", t.identifier, NSException::from(e)->reason());
        }
        if (!screen) return notBuilt(*this, "scene " + t.identifier);
    } else {
        Class cls = viewControllerClass(t.className);
        if (!cls) return notBuilt(*this, t.className);
        Ref<objc_object> raw = objc::allocInstance(cls);
        Ref<NSObject> made;
        if (t.kind == InitKind::table)
            made = objc::send(raw.get(), UITableViewController::sel::initWithStyle, t.tableStyle);
        else if (t.kind == InitKind::page)
            made = objc::send(raw.get(), UIPageViewController::sel::initWithTransitionStyle_navigationOrientation_options,
                              t.transitionStyle, t.navigationOrientation, static_cast<NSDictionary*>(nullptr));
        else
            made = objc::send(raw.get(), NSObject::sel::init);
        screen = objc::dyn<UIViewController>(made.get());
        if (!screen) return notBuilt(*this, t.className);
    }
    Ref<NSString> navigationTitle = NSStr(title);
    screen->navigationItem()->setTitle(navigationTitle);
    return screen;
}

const Item& Menu::item(NSIndexPath* indexPath) const {
    return sections.at(static_cast<size_t>(indexPath->section())).items.at(static_cast<size_t>(indexPath->row()));
}

size_t Menu::itemCount() const {
    size_t n = 0;
    for (const Section& s : sections) n += s.items.size();
    return n;
}

}  // namespace catalogue
