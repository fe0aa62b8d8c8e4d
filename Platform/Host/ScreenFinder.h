// What a UI test finds as a person would: an element by identifier or label that may lie below the
// fold of a list, and what the tree reports of a view for reading it.
//
// findElementScrolling: an element whose accessibility identifier, accessibility label or text (a
// label's text, a button's title, a text field's or text view's text) equals the query's. One in a
// shown window that is on screen wins (of those, one a tap there would reach: not one under another
// view); one that is made but scrolled out of sight is scrolled into
// view through its enclosing scroll views; when there is none, the shown scroll views are paged
// through from their top, front window first, a viewport at a time, until the list makes it (a table
// or collection makes its cells only as they come into view). Bounded: at most `maxPages` pages per
// scroll view and `maxSeconds` of searching; a scroll view that did not hold the element is put back
// where it was. tapElementScrolling taps what it finds, as tapElement does.
#pragma once

#include <optional>
#include <string>

#include "Host/ScreenInspector.h"

namespace host {

struct FindLimits {
    int maxPages = 400;
    double maxSeconds = 10;
};

OBJC_EXPORT Ref<NSObject> findElementScrolling(const ElementQuery& query, FindLimits limits = {});
OBJC_EXPORT TapResult tapElementScrolling(const ElementQuery& query, FindLimits limits = {});

// What a reader of the tree sees of a view: its text (labels, buttons, text fields, text views), its
// background colour ([r, g, b, a]) and, for a controller's view, the controller's class and title.
struct ReadableView {
    std::optional<std::string> text;
    std::optional<std::vector<double>> backgroundColor;
    std::optional<std::string> controllerClass;
    std::optional<std::string> controllerTitle;
};
OBJC_EXPORT ReadableView readableView(UIView* view);

}  // namespace host
