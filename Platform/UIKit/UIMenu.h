// Menu elements: UIMenuElement (title, subtitle, image), UIMenu (children, identifier, options,
// preferred element size), UIAction (a handler) and UICommand (an action sent up the responder
// chain).
//
// Every element, whatever factory or initialiser makes it (the class factories, init, copy,
// menuByReplacingChildren:), passes through the one private designated initialiser of
// UIMenuElement, "initWithTitle:image:imageName:", sent through the runtime; the subclasses set their
// own values after it. Subclasses do not override it, so replacing UIMenuElement's implementation
// sees every element once.
//
// A menu without an identifier gets a unique one ("com.apple.menu.dynamic.<UUID>"); an action
// without one gets "com.apple.action.dynamic.<UUID>". The element state is mutable.
//
// Choosing an element (performWithSender:target: for actions; a command chosen from a shown menu,
// see UIMenuPresentation.h): an action calls its handler with itself unless it is disabled; a
// command sends its action, with the command as the sender, to the first responder of the chain
// from the presenting view that can perform it (targetForAction:withSender:).
#pragma once

#include <functional>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "UIKit/UIImage.h"
#include "objc/NSObject.h"

class UIAction;
class UIResponder;

enum UIMenuElementAttributes : unsigned long {
    UIMenuElementAttributesDisabled = 1 << 0,
    UIMenuElementAttributesDestructive = 1 << 1,
    UIMenuElementAttributesHidden = 1 << 2,
    UIMenuElementAttributesKeepsMenuPresented = 1 << 3,
};

enum UIMenuElementState : long { UIMenuElementStateOff = 0, UIMenuElementStateOn = 1, UIMenuElementStateMixed = 2 };

enum UIMenuOptions : unsigned long {
    UIMenuOptionsDisplayInline = 1 << 0,
    UIMenuOptionsDestructive = 1 << 1,
    UIMenuOptionsSingleSelection = 1 << 5,
    UIMenuOptionsDisplayAsPalette = 1 << 7,
};

enum UIMenuElementSize : long {
    UIMenuElementSizeSmall = 0,
    UIMenuElementSizeMedium = 1,
    UIMenuElementSizeLarge = 2,
    UIMenuElementSizeAutomatic = -1,
};

using UIActionHandler = std::function<void(UIAction*)>;

class OBJC_EXPORT UIMenuElement : public NSObject {
    OBJC_CLASS(UIMenuElement, NSObject)
public:
    struct sel : NSObject::sel {
        // The private designated initialiser (title, image, image name).
        static inline const objc::Sel<Ref<UIMenuElement>(NSString*, UIImage*, NSString*)> initWithTitle_image_imageName{
            "initWithTitle:image:imageName:"};
        static inline const objc::Sel<Ref<NSString>()> title{"title"};
        static inline const objc::Sel<Ref<NSString>()> subtitle{"subtitle"};
        static inline const objc::Sel<void(NSString*)> setSubtitle{"setSubtitle:"};
        static inline const objc::Sel<Ref<UIImage>()> image{"image"};
        static inline const objc::Sel<Ref<NSString>()> _imageName{"_imageName"};
        // Whether choosing the element does anything (not disabled, not hidden).
        static inline const objc::Sel<bool()> _isEnabled{"_isEnabled"};
        static inline const objc::Sel<unsigned long()> _attributes{"_attributes"};
        static inline const objc::Sel<long()> _state{"_state"};
    };

    Ref<NSString> title() { return objc::send(this, sel::title); }
    Ref<NSString> subtitle() { return objc::send(this, sel::subtitle); }
    void setSubtitle(const Ref<NSString>& s) { objc::send(this, sel::setSubtitle, s); }
    Ref<UIImage> image();

    // Sends the private initialiser to a freshly allocated element of `cls`.
    static Ref<UIMenuElement> makeElement(Class cls, NSString* title, UIImage* image);

protected:
    // Set by the subclasses' factories right after the designated initialiser.
    void setValues(const Ref<NSString>& title, const Ref<NSString>& subtitle, const Ref<UIImage>& image);

private:
    Ref<NSString> title_, subtitle_, imageName_;
    Ref<UIImage> image_;
};

class OBJC_EXPORT UIMenu : public UIMenuElement {
    OBJC_CLASS(UIMenu, UIMenuElement)
public:
    struct sel : UIMenuElement::sel {
        // Class methods.
        static inline const objc::Sel<Ref<UIMenu>(NSString*, NSArray*)> menuWithTitle_children{"menuWithTitle:children:"};
        static inline const objc::Sel<Ref<UIMenu>(NSArray*)> menuWithChildren{"menuWithChildren:"};
        static inline const objc::Sel<Ref<UIMenu>(NSString*, UIImage*, NSString*, unsigned long, NSArray*)>
            menuWithTitle_image_identifier_options_children{"menuWithTitle:image:identifier:options:children:"};
        static inline const objc::Sel<Ref<UIMenu>(NSString*, NSString*, UIImage*, NSString*, unsigned long, NSArray*)>
            menuWithTitle_subtitle_image_identifier_options_children{
                "menuWithTitle:subtitle:image:identifier:options:children:"};
        // Instance methods.
        static inline const objc::Sel<Ref<NSArray>()> children{"children"};
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};
        static inline const objc::Sel<unsigned long()> options{"options"};
        static inline const objc::Sel<long()> preferredElementSize{"preferredElementSize"};
        static inline const objc::Sel<void(long)> setPreferredElementSize{"setPreferredElementSize:"};
        static inline const objc::Sel<Ref<UIMenu>(NSArray*)> menuByReplacingChildren{"menuByReplacingChildren:"};
        static inline const objc::Sel<Ref<NSArray>()> selectedElements{"selectedElements"};
    };

    static Ref<UIMenu> menu(const Ref<NSString>& title, const Ref<NSArray>& children) {
        return objc::send(class_(), sel::menuWithTitle_children, title, children);
    }
    static Ref<UIMenu> menu(const Ref<NSString>& title, const Ref<NSString>& subtitle, const Ref<UIImage>& image,
                            const Ref<NSString>& identifier, unsigned long options, const Ref<NSArray>& children) {
        return objc::send(class_(), sel::menuWithTitle_subtitle_image_identifier_options_children, title, subtitle,
                          image, identifier, options, children);
    }
    Ref<NSArray> children() { return objc::send(this, sel::children); }
    Ref<NSString> identifier() { return objc::send(this, sel::identifier); }
    unsigned long options() { return objc::send(this, sel::options); }
    long preferredElementSize() { return objc::send(this, sel::preferredElementSize); }

private:
    Ref<NSArray> children_;
    Ref<NSString> identifier_;
    unsigned long options_ = 0;
    long preferredElementSize_ = UIMenuElementSizeLarge;
};

class OBJC_EXPORT UIAction : public UIMenuElement {
    OBJC_CLASS(UIAction, UIMenuElement)
public:
    struct sel : UIMenuElement::sel {
        // Class methods.
        static inline const objc::Sel<Ref<UIAction>(UIActionHandler)> actionWithHandler{"actionWithHandler:"};
        static inline const objc::Sel<Ref<UIAction>(NSString*, UIImage*, NSString*, UIActionHandler)>
            actionWithTitle_image_identifier_handler{"actionWithTitle:image:identifier:handler:"};
        static inline const objc::Sel<Ref<UIAction>(NSString*, NSString*, UIImage*, NSString*, NSString*, unsigned long,
                                                    long, UIActionHandler)>
            actionWithTitle_subtitle_image_identifier_discoverabilityTitle_attributes_state_handler{
                "actionWithTitle:subtitle:image:identifier:discoverabilityTitle:attributes:state:handler:"};
        // Instance methods.
        static inline const objc::Sel<Ref<NSString>()> identifier{"identifier"};
        static inline const objc::Sel<Ref<NSString>()> discoverabilityTitle{"discoverabilityTitle"};
        static inline const objc::Sel<void(NSString*)> setDiscoverabilityTitle{"setDiscoverabilityTitle:"};
        static inline const objc::Sel<unsigned long()> attributes{"attributes"};
        static inline const objc::Sel<void(unsigned long)> setAttributes{"setAttributes:"};
        static inline const objc::Sel<long()> state{"state"};
        static inline const objc::Sel<void(long)> setState{"setState:"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<void(UIImage*)> setImage{"setImage:"};
        static inline const objc::Sel<Ref<NSObject>()> sender{"sender"};
        static inline const objc::Sel<void(id, id)> performWithSender_target{"performWithSender:target:"};
    };

    static Ref<UIAction> action(const Ref<NSString>& title, const Ref<UIImage>& image, const Ref<NSString>& identifier,
                                UIActionHandler handler) {
        return objc::send(class_(), sel::actionWithTitle_image_identifier_handler, title, image, identifier,
                          std::move(handler));
    }
    static Ref<UIAction> action(const Ref<NSString>& title, const Ref<NSString>& subtitle, const Ref<UIImage>& image,
                                const Ref<NSString>& identifier, const Ref<NSString>& discoverabilityTitle,
                                unsigned long attributes, long state, UIActionHandler handler) {
        return objc::send(class_(), sel::actionWithTitle_subtitle_image_identifier_discoverabilityTitle_attributes_state_handler,
                          title, subtitle, image, identifier, discoverabilityTitle, attributes, state, std::move(handler));
    }
    Ref<NSString> identifier() { return objc::send(this, sel::identifier); }
    unsigned long attributes() { return objc::send(this, sel::attributes); }
    long state() { return objc::send(this, sel::state); }
    void setState(long s) { objc::send(this, sel::setState, s); }
    void performWithSender(id sender, id target) { objc::send(this, sel::performWithSender_target, sender, target); }

private:
    Ref<NSString> identifier_, discoverabilityTitle_;
    unsigned long attributes_ = 0;
    long state_ = UIMenuElementStateOff;
    UIActionHandler handler_;
    Weak<NSObject> sender_;
};

class OBJC_EXPORT UICommand : public UIMenuElement {
    OBJC_CLASS(UICommand, UIMenuElement)
public:
    struct sel : UIMenuElement::sel {
        // Class methods.
        static inline const objc::Sel<Ref<UICommand>(NSString*, UIImage*, SEL, id)> commandWithTitle_image_action_propertyList{
            "commandWithTitle:image:action:propertyList:"};
        static inline const objc::Sel<Ref<UICommand>(NSString*, UIImage*, SEL, id, NSArray*)>
            commandWithTitle_image_action_propertyList_alternates{"commandWithTitle:image:action:propertyList:alternates:"};
        // Instance methods.
        static inline const objc::Sel<SEL()> action{"action"};
        static inline const objc::Sel<Ref<NSObject>()> propertyList{"propertyList"};
        static inline const objc::Sel<Ref<NSArray>()> alternates{"alternates"};
        static inline const objc::Sel<Ref<NSString>()> discoverabilityTitle{"discoverabilityTitle"};
        static inline const objc::Sel<void(NSString*)> setDiscoverabilityTitle{"setDiscoverabilityTitle:"};
        static inline const objc::Sel<unsigned long()> attributes{"attributes"};
        static inline const objc::Sel<void(unsigned long)> setAttributes{"setAttributes:"};
        static inline const objc::Sel<long()> state{"state"};
        static inline const objc::Sel<void(long)> setState{"setState:"};
        static inline const objc::Sel<void(NSString*)> setTitle{"setTitle:"};
        static inline const objc::Sel<Ref<NSObject>()> sender{"sender"};
        // Private: sends the action up the responder chain from `start` (the command as the sender);
        // answers whether a responder performed it.
        static inline const objc::Sel<bool(UIResponder*)> _performFromResponder{"_performFromResponder:"};
    };

    static Ref<UICommand> command(const Ref<NSString>& title, const Ref<UIImage>& image, SEL action, id propertyList) {
        return objc::send(class_(), sel::commandWithTitle_image_action_propertyList, title, image, action, propertyList);
    }
    SEL action() { return objc::send(this, sel::action); }
    unsigned long attributes() { return objc::send(this, sel::attributes); }
    long state() { return objc::send(this, sel::state); }
    void setState(long s) { objc::send(this, sel::setState, s); }
    void setAttributes(unsigned long a) { objc::send(this, sel::setAttributes, a); }
    void setDiscoverabilityTitle(const Ref<NSString>& t) { objc::send(this, sel::setDiscoverabilityTitle, t); }

private:
    SEL action_ = nullptr;
    Ref<NSObject> propertyList_;
    Ref<NSArray> alternates_;
    Ref<NSString> discoverabilityTitle_;
    unsigned long attributes_ = 0;
    long state_ = UIMenuElementStateOff;
    Weak<NSObject> sender_;
};
