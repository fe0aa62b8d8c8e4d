/*
 * Records the callbacks of test controllers as text in one list for the whole process, so that a
 * test can compare a sequence with a single string. Each method added to LogVC runs the superclass
 * first and then appends its entry through note(). The list outlives a test, so the fixture clears
 * it before and after each one.
 */
#include "test_controller_support.h"

namespace controller_test {

std::vector<std::string>& log() {
    static std::vector<std::string> lines;
    return lines;
}

// Puts one space between entries and none at the ends; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += (s.empty() ? "" : " ") + l;
    return s;
}

}  // namespace controller_test

namespace {
using V = UIViewController::sel;
void note(UIViewController* vc, const std::string& what) {
    auto* l = dynamic_cast<LogVC*>(vc);
    controller_test::log().push_back((l ? l->name : std::string("?")) + ":" + what);
}
// A null parent becomes "nil", so leaving a parent reads as willMove(nil).
std::string nameOf(UIViewController* vc) {
    if (!vc) return "nil";
    if (auto* l = dynamic_cast<LogVC*>(vc)) return l->name;
    return objc::class_getName(objc::object_getClass(vc));
}
}  // namespace

Ref<LogVC> LogVC::make(const std::string& name) {
    Ref<LogVC> vc = ref_cast<LogVC>(LogVC::alloc()->init());
    vc->name = name;
    return vc;
}

OBJC_IMPLEMENTATION(LogVC) {
    objc::addMethod(cls, V::viewDidLoad, [](LogVC* self) {
        // The superclass goes first, so entries its work causes in other controllers come before
        // this one.
        objc::sendSuper(self, LogVC::class_(), V::viewDidLoad);
        note(self, "load");
    });
    objc::addMethod(cls, V::viewWillAppear, [](LogVC* self, bool a) {
        objc::sendSuper(self, LogVC::class_(), V::viewWillAppear, a);
        note(self, "willAppear");
    });
    objc::addMethod(cls, V::viewDidAppear, [](LogVC* self, bool a) {
        objc::sendSuper(self, LogVC::class_(), V::viewDidAppear, a);
        note(self, "didAppear");
    });
    objc::addMethod(cls, V::viewWillDisappear, [](LogVC* self, bool a) {
        objc::sendSuper(self, LogVC::class_(), V::viewWillDisappear, a);
        note(self, "willDisappear");
    });
    objc::addMethod(cls, V::viewDidDisappear, [](LogVC* self, bool a) {
        objc::sendSuper(self, LogVC::class_(), V::viewDidDisappear, a);
        note(self, "didDisappear");
    });
    objc::addMethod(cls, V::willMoveToParentViewController, [](LogVC* self, UIViewController* p) {
        objc::sendSuper(self, LogVC::class_(), V::willMoveToParentViewController, p);
        note(self, "willMove(" + nameOf(p) + ")");
    });
    objc::addMethod(cls, V::didMoveToParentViewController, [](LogVC* self, UIViewController* p) {
        objc::sendSuper(self, LogVC::class_(), V::didMoveToParentViewController, p);
        note(self, "didMove(" + nameOf(p) + ")");
    });
}
