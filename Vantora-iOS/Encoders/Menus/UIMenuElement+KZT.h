// UIMenuElement(KZT): registers every menu element for the dump, and the root list of menu
// elements' descriptions.
//
// At load the implementations of the platform's private initialiser "initWithTitle:image:imageName:"
// and of kzt_initWithTitle:image:imageName: are exchanged on the menu element class (both looked up by
// name; nothing happens when either is missing). kzt_initWithTitle:image:imageName: then runs the
// platform's initialiser (the implementation now under its own selector) and registers the element
// it answers (kzt_setUpObservation) after it; registration is once per element.
//
// Root list (a root: it extends nothing): "kztMenuElementClassName", "kztMenuElementTitle",
// "kztMenuElementSubtitle" (from OS 15), "kztMenuElementImage". Names match by identity; an unknown
// name has no value.
#pragma once

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "UIKit/UIMenu.h"

extern OBJC_EXPORT NSString* const KZTMenuElementClassNamePropertyName;  // "kztMenuElementClassName"
extern OBJC_EXPORT NSString* const KZTMenuElementTitlePropertyName;      // "kztMenuElementTitle"
extern OBJC_EXPORT NSString* const KZTMenuElementSubtitlePropertyName;   // "kztMenuElementSubtitle"
extern OBJC_EXPORT NSString* const KZTMenuElementImagePropertyName;      // "kztMenuElementImage"

struct UIMenuElement_KZT {
    struct sel {
        static inline const objc::Sel<Ref<UIMenuElement>(NSString*, UIImage*, NSString*)> kzt_initWithTitle_image_imageName{
            "kzt_initWithTitle:image:imageName:"};
    };
    struct Impl;
};

// Whether the running system is at least this major version (the menu encoders' version gates).
OBJC_EXPORT bool KZTSystemVersionAtLeast(long major);
