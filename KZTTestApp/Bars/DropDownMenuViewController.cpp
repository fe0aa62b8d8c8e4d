/*
 * Builds a table of three rows whose buttons carry menus, all made by the same two builders: one
 * turns an Entries description into actions or commands, the other wraps them in a menu.
 * Configuring a row reads its section, titles the cell's button and hands it to setupMenu.
 * Choosing an action runs printTapped, while a command sends a foo selector that the screen
 * answers. The modal row runs its cell's stored closure on a tap instead of opening a menu.
 */
#include "Bars/DropDownMenuViewController.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "Bars/BarsSupport.h"
#include "Foundation/NSLog.h"
#include "UIKit/UIImage.h"

namespace {

using DD = DropDownMenuViewController;
using V = UIViewController;
using Cell = DropDownMenuCell;

// The rows, in table order.
enum class Section { actions, commands, modal };
// Indexed by the value of Section, so the order must match the enum, and kSectionCount must equal
// the number of titles.
const char* const kSectionTitles[] = {"With Actions", "With Commands", "In Modal View"};
constexpr long kSectionCount = 3;

// Rows 0 to 2 map to a section; -1 or 3 gives no value, which keeps the cast from producing one
// that the enum doesn't name.
std::optional<Section> sectionFor(long row) {
    if (row < 0 || row >= kSectionCount) return std::nullopt;
    return static_cast<Section>(row);
}

// "menu_" and the section's title lowercased, blanks as "_".
std::string accessibilityIdentifierFor(const std::string& title) {
    std::string id = "menu_";
    // std::tolower is undefined for negative values other than EOF, so a char that may be signed
    // goes through unsigned char first.
    for (char c : title) id += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

Ref<NSString> numbered(const char* prefix, long i) { return NSString::stringWithFormat("%s%ld", prefix, i); }

// Prints the chosen action's title and " Tapped".
void printTapped(UIAction* action) {
    Ref<NSString> title = objc::send(action, UIMenuElement::sel::title);
    std::printf("%s Tapped\n", title ? title->utf8().c_str() : "");
    // Flushed at once so that the line shows even when stdout is a pipe and buffered in blocks.
    std::fflush(stdout);
}

Ref<UIMenuElement> makeCommand(long i, const DD::Entries& e, const Ref<UIImage>& image) {
    // Index 3 gives the selector foo3. The screen registers foo0 to foo9, so ten commands are the
    // most that it can answer.
    SEL action = objc::sel_registerName(("foo" + std::to_string(i)).c_str());
    Ref<UICommand> command = objc::send(UICommand::class_(), UICommand::sel::commandWithTitle_image_action_propertyList_alternates,
                                        numbered("Menu Command ", i), image.get(), action, static_cast<id>(nullptr),
                                        static_cast<NSArray*>(nullptr));
    if (e.includeSubtitle) objc::send(command.get(), UIMenuElement::sel::setSubtitle, "Command subtitle"_ns);
    command->setDiscoverabilityTitle(numbered("Command discoverability title ", i));
    command->setAttributes(e.attributes);
    command->setState(UIMenuElementStateOff);
    return command;
}

// The state starts as off here; createMenuEntries sets it afterwards when selection is enabled.
Ref<UIMenuElement> makeAction(long i, const DD::Entries& e, const Ref<UIImage>& image) {
    Ref<NSString> subtitle = e.includeSubtitle ? Ref<NSString>("Action subtitle"_ns) : nullptr;
    return UIAction::action(numbered("Menu Action ", i), subtitle, image, nullptr, numbered("Action discoverability title ", i),
                            e.attributes, UIMenuElementStateOff, &printTapped);
}

}  // namespace

// Makes number elements with indices from 0, so every call restarts the titles; a number of zero
// or less gives an empty array.
Ref<NSArray> DropDownMenuViewController::createMenuEntries(const Entries& e) {
    NSArray::Items elements;
    for (long i = 0; i < e.number; ++i) {
        // A custom image wins over the numbered symbol, and with neither the image stays null.
        Ref<UIImage> image = e.customImage;
        if (!image && e.includeImage) {
            Ref<NSString> symbol = NSString::stringWithFormat("%ld.circle", i);
            image = UIImage::systemImageNamed(symbol);
        }
        elements.emplace_back(e.commandsInsteadOfActions ? makeCommand(i, e, image) : makeAction(i, e, image));
    }
    // Done in a second pass over the finished elements: even indices are switched on, so three
    // entries read on, off, on.
    if (e.selectionEnabled)
        for (size_t i = 0; i < elements.size(); ++i) {
            long state = i % 2 == 0 ? UIMenuElementStateOn : UIMenuElementStateOff;
            // The elements are stored under their common base type, so the cast finds out which
            // class's setState to call.
            if (auto* action = objc::dyn<UIAction>(elements[i].get())) action->setState(state);
            else if (auto* command = objc::dyn<UICommand>(elements[i].get())) command->setState(state);
        }
    return NSArray::arrayWithVector(std::move(elements));
}

Ref<UIMenu> DropDownMenuViewController::createMenu(const Ref<NSArray>& entries, NSString* menuIdentifier, bool includeImage,
                                                   NSString* title, bool includeSubTitle) {
    Ref<NSString> menuTitle = title ? Ref<NSString>(title) : Ref<NSString>("Menu Title"_ns);
    Ref<NSString> subtitle = includeSubTitle ? Ref<NSString>("Menu SubTitle"_ns) : nullptr;
    Ref<UIImage> image = includeImage ? UIImage::systemImageNamed("text.aligncenter"_ns) : nullptr;
    return UIMenu::menu(menuTitle, subtitle, image, Ref<NSString>(menuIdentifier), 0, entries);
}

struct DropDownMenuViewController::Impl {
    static void viewDidLoad(DD* self) {
        objc::sendSuper(self, DD::class_(), V::sel::viewDidLoad);
        // The class must be registered before the first dequeue under this identifier.
        self->tableView()->registerClassForCellReuseIdentifier(Cell::class_(), "cell"_ns);
    }
    static long tableView_numberOfRowsInSection(DD*, UITableView*, long) { return kSectionCount; }
    static Ref<UITableViewCell> tableView_cellForRowAtIndexPath(DD* self, UITableView* table, NSIndexPath* path) {
        Ref<UITableViewCell> dequeued = table->dequeueReusableCell("cell"_ns, Ref<NSIndexPath>(path));
        auto* cell = objc::dyn<Cell>(dequeued.get());
        std::optional<Section> section = sectionFor(path->row());
        // A cell of another class or a row without a section ends in a plain default cell, so the
        // code below may dereference both.
        if (!cell || !section) {
            NSLog("KZTTestApp: Unknown section");
            return UITableViewCell::alloc()->initWithStyle(UITableViewCellStyleDefault, nullptr);
        }
        UIButton* button = cell->button();
        Ref<NSString> title = NSStr(kSectionTitles[static_cast<int>(*section)]);
        button->setTitle(title, UIControlStateNormal);
        if (*section == Section::modal) {
            // The cell keeps this closure and the screen's table keeps the cell, so a strong
            // capture would close a reference cycle.
            Weak<DD> weakSelf(self);
            cell->setButtonAction([weakSelf] {
                Ref<DD> screen = weakSelf.lock();
                if (!screen) return;
                Ref<DD> copy = DD::new_();
                screen->presentViewController(copy.get(), true);
            });
        }
        setupMenu(*section, button);
        objc::send(static_cast<UITableViewCell*>(cell), UITableViewCell::sel::setSelectionStyle, long(UITableViewCellSelectionStyleNone));
        return dequeued;
    }
    static void setupMenu(Section section, UIButton* button) {
        Ref<UIMenu> menu;
        if (section == Section::actions) {
            Ref<UIMenu> submenu = createMenu(createMenuEntries({.number = 3}));
            NSArray::Items elements;
            // Each part numbers from 0, so five of the seven titles are "Menu Action 0"; the parts
            // differ in image, state or attributes.
            auto append = [&elements](const Ref<NSArray>& part) { elements.insert(elements.end(), part->items().begin(), part->items().end()); };
            append(createMenuEntries({.number = 1, .customImage = UIImage::imageNamed("velmora"_ns)}));
            append(createMenuEntries({.number = 1, .includeImage = true}));
            append(createMenuEntries({.number = 3, .selectionEnabled = true}));
            append(createMenuEntries({.number = 1, .attributes = UIMenuElementAttributesDestructive}));
            append(createMenuEntries({.number = 1, .attributes = UIMenuElementAttributesDisabled}));
            elements.emplace_back(submenu);
            menu = createMenu(NSArray::arrayWithVector(std::move(elements)));
        } else if (section == Section::commands) {
            menu = createMenu(createMenuEntries({.number = 6, .commandsInsteadOfActions = true}));
        } else {
            menu = createMenu(NSArray::array());
        }
        objc::send(button, UIButton::sel::setMenu, static_cast<id>(menu.get()));
        // When this is false a plain tap is delivered as touch-up, which the modal row needs to
        // run its closure.
        objc::send(button, UIControl::sel::setShowsMenuAsPrimaryAction, section != Section::modal);
        Ref<NSString> identifier = NSStr(accessibilityIdentifierFor(kSectionTitles[static_cast<int>(section)]));
        button->setAccessibilityIdentifier(identifier);
    }
    // One empty body serves all ten selectors, so that the commands find a responder.
    static void foo(DD*) {}
};

OBJC_IMPLEMENTATION(DropDownMenuViewController) {
    objc::methods(cls, {
        objc::method<&Impl::viewDidLoad>(V::sel::viewDidLoad),
        objc::method<&Impl::tableView_numberOfRowsInSection>(UITableView::sel::tableView_numberOfRowsInSection),
        objc::method<&Impl::tableView_cellForRowAtIndexPath>(UITableView::sel::tableView_cellForRowAtIndexPath),
        objc::method<&Impl::foo>(sel::foo0),
        objc::method<&Impl::foo>(sel::foo1),
        objc::method<&Impl::foo>(sel::foo2),
        objc::method<&Impl::foo>(sel::foo3),
        objc::method<&Impl::foo>(sel::foo4),
        objc::method<&Impl::foo>(sel::foo5),
        objc::method<&Impl::foo>(sel::foo6),
        objc::method<&Impl::foo>(sel::foo7),
        objc::method<&Impl::foo>(sel::foo8),
        objc::method<&Impl::foo>(sel::foo9),
    });
}

struct DropDownMenuCell::Impl {
    static UIButton* button(Cell* self) {
        // The first read builds the button and adds it to the content view; reused cells return
        // the same one with its target still attached.
        if (self->button_) return self->button_.get();
        Ref<UIButton> button = UIButton::new_();
        button->addTarget(self, sel::buttonAction.sel(), UIControlEventTouchUpInside);
        button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView* content = self->contentView();
        content->addSubview(button.get());
        kzt::activate({
            button->centerXAnchor()->constraintEqualToAnchor(content->centerXAnchor()),
            button->centerYAnchor()->constraintEqualToAnchor(content->centerYAnchor()),
        });
        self->button_ = button;
        return button.get();
    }
    static void buttonAction(Cell* self, UIButton*) {
        // The closure is empty until setButtonAction is called, and calling an empty std::function
        // throws.
        if (self->buttonAction_) self->buttonAction_();
    }
};

OBJC_IMPLEMENTATION(DropDownMenuCell) {
    objc::methods(cls, {
        OBJC_METHOD(button),
        OBJC_METHOD(buttonAction),
    });
}
