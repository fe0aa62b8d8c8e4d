// Menu elements: the private designated initialiser, the factories of menus, actions and commands,
// copies, and choosing an action or a command.
#include "UIKit/UIMenu.h"

#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSUUID.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UIResponder.h"

namespace {

using ES = UIMenuElement::sel;

Ref<NSString> copied(NSString* s) { return s ? NSString::stringWithString(s) : nullptr; }

Ref<NSString> dynamicIdentifier(const char* kind) {
    return NSString::stringWithFormat("com.apple.%s.dynamic.%@", kind, NSUUID::UUID()->UUIDString());
}

// Performs an action on a receiver with the sender when the method takes one argument.
void perform(id target, SEL action, id sender) {
    int n = objc::argumentCount(target, action);
    if (n < 0) objc::unrecognizedSelector(target, action);
    if (n == 0) objc::performSelector(target, action, {});
    else objc::performSelector(target, action, {sender});
}

}  // namespace

Ref<UIImage> UIMenuElement::image() { return objc::send(this, sel::image); }

Ref<UIMenuElement> UIMenuElement::makeElement(Class cls, NSString* title, UIImage* image) {
    Ref<objc_object> allocated = objc::allocInstance(cls);
    return objc::ref_cast<UIMenuElement>(
        Ref<objc_object>(objc::send(allocated.get(), sel::initWithTitle_image_imageName, title, image, static_cast<NSString*>(nullptr))));
}

void UIMenuElement::setValues(const Ref<NSString>& title, const Ref<NSString>& subtitle, const Ref<UIImage>& image) {
    title_ = copied(title);
    subtitle_ = copied(subtitle);
    image_ = image;
}

struct UIMenuElement::Impl {
    static Ref<UIMenuElement> initWithTitle_image_imageName(UIMenuElement* self, NSString* title, UIImage* image,
                                                            NSString* imageName) {
        Ref<NSObject> me = objc::sendSuper(self, UIMenuElement::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->title_ = title ? copied(title) : Ref<NSString>(""_ns);
        self->image_ = image;
        self->imageName_ = copied(imageName);
        if (!self->image_ && imageName) self->image_ = UIImage::systemImageNamed(imageName);
        return Ref<UIMenuElement>(self);
    }
    // init reaches the designated initialiser with no values.
    static Ref<NSObject> init(UIMenuElement* self) {
        return objc::send(self, ES::initWithTitle_image_imageName, static_cast<NSString*>(nullptr),
                          static_cast<UIImage*>(nullptr), static_cast<NSString*>(nullptr));
    }
    static Ref<NSString> title(UIMenuElement* self) { return self->title_; }
    static Ref<NSString> subtitle(UIMenuElement* self) { return self->subtitle_; }
    static void setSubtitle(UIMenuElement* self, NSString* s) { self->subtitle_ = copied(s); }
    static Ref<UIImage> image(UIMenuElement* self) { return self->image_; }
    static Ref<NSString> _imageName(UIMenuElement* self) { return self->imageName_; }
    static unsigned long _attributes(UIMenuElement*) { return 0; }
    static long _state(UIMenuElement*) { return UIMenuElementStateOff; }
    static bool _isEnabled(UIMenuElement* self) {
        unsigned long a = objc::send(self, ES::_attributes);
        return !(a & (UIMenuElementAttributesDisabled | UIMenuElementAttributesHidden));
    }
    // A copy is a new element of the same class, made through the designated initialiser.
    static Ref<NSObject> copy(UIMenuElement* self) {
        Ref<UIMenuElement> c = UIMenuElement::makeElement(objc::object_getClass(self), self->title_, self->image_);
        if (c) {
            c->subtitle_ = self->subtitle_;
            c->imageName_ = self->imageName_;
        }
        return c;
    }
};

OBJC_IMPLEMENTATION(UIMenuElement) {
    objc::methods(cls, {
        OBJC_METHOD(initWithTitle_image_imageName),
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(title),
        OBJC_METHOD(subtitle),
        OBJC_METHOD(setSubtitle),
        OBJC_METHOD(image),
        OBJC_METHOD(_imageName),
        OBJC_METHOD(_attributes),
        OBJC_METHOD(_state),
        OBJC_METHOD(_isEnabled),
        objc::method<&Impl::copy>(NSObject::sel::copy),
    });
}

// UIMenu -------------------------------------------------------------------------------------------

struct UIMenu::Impl {
    static Ref<UIMenu> make(Class cls, NSString* title, NSString* subtitle, UIImage* image, NSString* identifier,
                            unsigned long options, NSArray* children) {
        Ref<UIMenu> m = objc::ref_cast<UIMenu>(UIMenuElement::makeElement(cls, title, image));
        if (!m) return nullptr;
        m->setValues(title ? Ref<NSString>(title) : Ref<NSString>(""_ns), subtitle, image);
        m->identifier_ = identifier ? copied(identifier) : dynamicIdentifier("menu");
        m->options_ = options;
        m->children_ = children ? NSArray::arrayWithArray(Ref<NSArray>(children)) : NSArray::array();
        return m;
    }
    static Ref<UIMenu> menuWithTitle_children(id self, NSString* title, NSArray* children) {
        return make(static_cast<Class>(self), title, nullptr, nullptr, nullptr, 0, children);
    }
    static Ref<UIMenu> menuWithChildren(id self, NSArray* children) {
        return make(static_cast<Class>(self), ""_ns, nullptr, nullptr, nullptr, 0, children);
    }
    static Ref<UIMenu> menuWithTitle_image_identifier_options_children(id self, NSString* title, UIImage* image,
                                                                       NSString* identifier, unsigned long options,
                                                                       NSArray* children) {
        return make(static_cast<Class>(self), title, nullptr, image, identifier, options, children);
    }
    static Ref<UIMenu> menuWithTitle_subtitle_image_identifier_options_children(id self, NSString* title,
                                                                                NSString* subtitle, UIImage* image,
                                                                                NSString* identifier,
                                                                                unsigned long options, NSArray* children) {
        return make(static_cast<Class>(self), title, subtitle, image, identifier, options, children);
    }
    static Ref<NSArray> children(UIMenu* self) { return self->children_ ? self->children_ : NSArray::array(); }
    static Ref<NSString> identifier(UIMenu* self) { return self->identifier_; }
    static unsigned long options(UIMenu* self) { return self->options_; }
    static long preferredElementSize(UIMenu* self) { return self->preferredElementSize_; }
    static void setPreferredElementSize(UIMenu* self, long s) { self->preferredElementSize_ = s; }
    static Ref<UIMenu> menuByReplacingChildren(UIMenu* self, NSArray* children) {
        Ref<NSString> title = self->title(), subtitle = self->subtitle();
        Ref<UIImage> image = self->image();
        Ref<UIMenu> m = make(objc::object_getClass(self), title, subtitle, image, self->identifier_, self->options_, children);
        if (m) m->preferredElementSize_ = self->preferredElementSize_;
        return m;
    }
    static Ref<NSArray> selectedElements(UIMenu* self) {
        auto out = NSMutableArray::array();
        for (auto* e : children(self)->of<UIMenuElement>())
            if (e && objc::send(e, ES::_state) == UIMenuElementStateOn) out->addObject(Ref<objc_object>(e));
        return out;
    }
    static Ref<NSObject> copy(UIMenu* self) {
        Ref<NSArray> list = children(self);
        return menuByReplacingChildren(self, list);
    }
};

OBJC_IMPLEMENTATION(UIMenu) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(menuWithTitle_children),
        OBJC_CLASS_METHOD(menuWithChildren),
        OBJC_CLASS_METHOD(menuWithTitle_image_identifier_options_children),
        OBJC_CLASS_METHOD(menuWithTitle_subtitle_image_identifier_options_children),
        OBJC_METHOD(children),
        OBJC_METHOD(identifier),
        OBJC_METHOD(options),
        OBJC_METHOD(preferredElementSize),
        OBJC_METHOD(setPreferredElementSize),
        OBJC_METHOD(menuByReplacingChildren),
        OBJC_METHOD(selectedElements),
        objc::method<&Impl::copy>(NSObject::sel::copy),
    });
}

// UIAction -----------------------------------------------------------------------------------------

struct UIAction::Impl {
    static Ref<UIAction> make(Class cls, NSString* title, NSString* subtitle, UIImage* image, NSString* identifier,
                              NSString* discoverabilityTitle, unsigned long attributes, long state,
                              UIActionHandler handler) {
        Ref<UIAction> a = objc::ref_cast<UIAction>(UIMenuElement::makeElement(cls, title, image));
        if (!a) return nullptr;
        a->setValues(title ? Ref<NSString>(title) : Ref<NSString>(""_ns), subtitle, image);
        a->identifier_ = identifier ? copied(identifier) : dynamicIdentifier("action");
        a->discoverabilityTitle_ = copied(discoverabilityTitle);
        a->attributes_ = attributes;
        a->state_ = state;
        a->handler_ = std::move(handler);
        return a;
    }
    static Ref<UIAction> actionWithHandler(id self, UIActionHandler handler) {
        return make(static_cast<Class>(self), ""_ns, nullptr, nullptr, nullptr, nullptr, 0, 0, std::move(handler));
    }
    static Ref<UIAction> actionWithTitle_image_identifier_handler(id self, NSString* title, UIImage* image,
                                                                  NSString* identifier, UIActionHandler handler) {
        return make(static_cast<Class>(self), title, nullptr, image, identifier, nullptr, 0, 0, std::move(handler));
    }
    static Ref<UIAction> actionWithTitle_subtitle_image_identifier_discoverabilityTitle_attributes_state_handler(
        id self, NSString* title, NSString* subtitle, UIImage* image, NSString* identifier, NSString* discoverability,
        unsigned long attributes, long state, UIActionHandler handler) {
        return make(static_cast<Class>(self), title, subtitle, image, identifier, discoverability, attributes, state,
                    std::move(handler));
    }
    static Ref<NSString> identifier(UIAction* self) { return self->identifier_; }
    static Ref<NSString> discoverabilityTitle(UIAction* self) { return self->discoverabilityTitle_; }
    static void setDiscoverabilityTitle(UIAction* self, NSString* t) { self->discoverabilityTitle_ = copied(t); }
    static unsigned long attributes(UIAction* self) { return self->attributes_; }
    static void setAttributes(UIAction* self, unsigned long a) { self->attributes_ = a; }
    static long state(UIAction* self) { return self->state_; }
    static void setState(UIAction* self, long s) { self->state_ = s; }
    static void setTitle(UIAction* self, NSString* t) {
        self->setValues(t ? Ref<NSString>(t) : Ref<NSString>(""_ns), self->subtitle(), self->image());
    }
    static void setImage(UIAction* self, UIImage* i) { self->setValues(self->title(), self->subtitle(), i); }
    static Ref<NSObject> sender(UIAction* self) { return self->sender_.lock(); }
    static unsigned long _attributes(UIAction* self) { return objc::send(self, sel::attributes); }
    static long _state(UIAction* self) { return objc::send(self, sel::state); }
    // The handler runs with the action; a disabled action does nothing.
    static void performWithSender_target(UIAction* self, id sender, id) {
        if (!objc::send(self, ES::_isEnabled)) return;
        Ref<UIAction> keep(self);
        self->sender_ = static_cast<NSObject*>(sender);
        if (self->handler_) {
            UIActionHandler h = self->handler_;
            h(self);
        }
        self->sender_ = nullptr;
    }
    static Ref<NSObject> copy(UIAction* self) {
        Ref<NSString> title = self->title(), subtitle = self->subtitle();
        Ref<UIImage> image = self->image();
        return make(objc::object_getClass(self), title, subtitle, image, self->identifier_, self->discoverabilityTitle_,
                    self->attributes_, self->state_, self->handler_);
    }
};

OBJC_IMPLEMENTATION(UIAction) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(actionWithHandler),
        OBJC_CLASS_METHOD(actionWithTitle_image_identifier_handler),
        OBJC_CLASS_METHOD(actionWithTitle_subtitle_image_identifier_discoverabilityTitle_attributes_state_handler),
        OBJC_METHOD(identifier),
        OBJC_METHOD(discoverabilityTitle),
        OBJC_METHOD(setDiscoverabilityTitle),
        OBJC_METHOD(attributes),
        OBJC_METHOD(setAttributes),
        OBJC_METHOD(state),
        OBJC_METHOD(setState),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(setImage),
        OBJC_METHOD(sender),
        objc::method<&Impl::_attributes>(ES::_attributes),
        objc::method<&Impl::_state>(ES::_state),
        OBJC_METHOD(performWithSender_target),
        objc::method<&Impl::copy>(NSObject::sel::copy),
    });
}

// UICommand ----------------------------------------------------------------------------------------

struct UICommand::Impl {
    static Ref<UICommand> make(Class cls, NSString* title, UIImage* image, SEL action, id propertyList,
                               NSArray* alternates) {
        Ref<UICommand> c = objc::ref_cast<UICommand>(UIMenuElement::makeElement(cls, title, image));
        if (!c) return nullptr;
        c->setValues(title ? Ref<NSString>(title) : Ref<NSString>(""_ns), nullptr, image);
        c->action_ = action;
        c->propertyList_ = static_cast<NSObject*>(propertyList);
        c->alternates_ = alternates ? NSArray::arrayWithArray(Ref<NSArray>(alternates)) : NSArray::array();
        return c;
    }
    static Ref<UICommand> commandWithTitle_image_action_propertyList(id self, NSString* title, UIImage* image, SEL action,
                                                                    id propertyList) {
        return make(static_cast<Class>(self), title, image, action, propertyList, nullptr);
    }
    static Ref<UICommand> commandWithTitle_image_action_propertyList_alternates(id self, NSString* title, UIImage* image,
                                                                               SEL action, id propertyList,
                                                                               NSArray* alternates) {
        return make(static_cast<Class>(self), title, image, action, propertyList, alternates);
    }
    static SEL action(UICommand* self) { return self->action_; }
    static Ref<NSObject> propertyList(UICommand* self) { return self->propertyList_; }
    static Ref<NSArray> alternates(UICommand* self) { return self->alternates_; }
    static Ref<NSString> discoverabilityTitle(UICommand* self) { return self->discoverabilityTitle_; }
    static void setDiscoverabilityTitle(UICommand* self, NSString* t) { self->discoverabilityTitle_ = copied(t); }
    static unsigned long attributes(UICommand* self) { return self->attributes_; }
    static void setAttributes(UICommand* self, unsigned long a) { self->attributes_ = a; }
    static long state(UICommand* self) { return self->state_; }
    static void setState(UICommand* self, long s) { self->state_ = s; }
    static void setTitle(UICommand* self, NSString* t) {
        self->setValues(t ? Ref<NSString>(t) : Ref<NSString>(""_ns), self->subtitle(), self->image());
    }
    static Ref<NSObject> sender(UICommand* self) { return self->sender_.lock(); }
    static unsigned long _attributes(UICommand* self) { return objc::send(self, sel::attributes); }
    static long _state(UICommand* self) { return objc::send(self, sel::state); }
    static bool _performFromResponder(UICommand* self, UIResponder* start) {
        SEL action = objc::send(self, sel::action);
        if (!action || !start || !objc::send(self, ES::_isEnabled)) return NO;
        Ref<UICommand> keep(self);
        Ref<NSObject> target = objc::send(start, UIResponder::sel::targetForAction_withSender, action, static_cast<id>(self));
        if (!target) return NO;
        self->sender_ = static_cast<NSObject*>(start);
        perform(target.get(), action, self);
        self->sender_ = nullptr;
        return YES;
    }
    static Ref<NSObject> copy(UICommand* self) {
        Ref<NSString> title = self->title();
        Ref<UIImage> image = self->image();
        Ref<UICommand> c = make(objc::object_getClass(self), title, image, self->action_, self->propertyList_, self->alternates_);
        if (c) {
            c->discoverabilityTitle_ = self->discoverabilityTitle_;
            c->attributes_ = self->attributes_;
            c->state_ = self->state_;
        }
        return c;
    }
};

OBJC_IMPLEMENTATION(UICommand) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(commandWithTitle_image_action_propertyList),
        OBJC_CLASS_METHOD(commandWithTitle_image_action_propertyList_alternates),
        OBJC_METHOD(action),
        OBJC_METHOD(propertyList),
        OBJC_METHOD(alternates),
        OBJC_METHOD(discoverabilityTitle),
        OBJC_METHOD(setDiscoverabilityTitle),
        OBJC_METHOD(attributes),
        OBJC_METHOD(setAttributes),
        OBJC_METHOD(state),
        OBJC_METHOD(setState),
        OBJC_METHOD(setTitle),
        OBJC_METHOD(sender),
        objc::method<&Impl::_attributes>(ES::_attributes),
        objc::method<&Impl::_state>(ES::_state),
        OBJC_METHOD(_performFromResponder),
        objc::method<&Impl::copy>(NSObject::sel::copy),
    });
}
