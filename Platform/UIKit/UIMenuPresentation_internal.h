// Shown menus (the toolkit's files only): a control's menu presented over its window.
//
// presentMenu puts a _UIContextMenuContainerView over the whole window of `source` (its topmost
// subview) holding a _UIContextMenuListView of the menu's elements, inside the window's safe area
// less an 8-point margin: below the source's frame when the whole list fits there, else above it
// when it fits there. A list that fits on neither side is cut to the room of the larger side (or,
// when that side holds less than two rows, to the whole height of the area, over the source) and
// scrolls: the list is a scroll view, and a drag that starts on a row scrolls it. It is placed
// again when the window's size or safe area changes (the device turns). A submenu opened shows from
// its top. A menu with a title or subtitle shows them first, in a _UIContextMenuHeaderView (two
// centred lines in the secondary label colour, a hairline under them); a tap there does nothing.
// Hidden elements are left out; the children of an inline menu follow in place, after a separator; a
// submenu is a row that opens its children (with a row that goes back). Each row is a
// _UIContextMenuCell, a control whose accessibility label is the element's title. An element whose
// state is on or mixed shows a checkmark or a dash before its title; where one row of a level shows
// one, every element row's title leaves its room, so that the titles line up.
//
// Choosing a row: a disabled element does nothing; a submenu opens; an action closes the menu
// (unless it keeps the menu presented) and is performed with the source as its sender
// (performWithSender:target:); a command closes the menu and sends its action up the responder chain
// from the source (_performFromResponder:). A tap outside the list closes the menu. Closing calls
// `closed` once.
#pragma once

#include <functional>

#include "UIKit/UIMenu.h"
#include "UIKit/UIView.h"

namespace uikit {

// Presents the menu over the source's window (nil when the source is in no window).
Ref<UIView> presentMenu(UIMenu* menu, UIView* source, std::function<void()> closed);
// Closes a menu that presentMenu showed (nothing when it is already closed).
void closeMenu(UIView* container);

}  // namespace uikit
