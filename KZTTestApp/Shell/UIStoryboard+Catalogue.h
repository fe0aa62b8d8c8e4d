// The catalogue's shared storyboards, each read once from the main bundle on first use and kept for
// the life of the process (nil when the bundle lacks it): "Main", "ScrollViews", "CollectionViews",
// "Layer". Only the menu reads them; other code makes its own storyboard objects.
#pragma once

#include "UIKit/UIStoryboard.h"

struct UIStoryboard_Catalogue {
    struct sel {
        // Class methods of UIStoryboard.
        static inline const objc::Sel<UIStoryboard*()> main{"main"};
        static inline const objc::Sel<UIStoryboard*()> scrollViews{"scrollViews"};
        static inline const objc::Sel<UIStoryboard*()> collectionViews{"collectionViews"};
        static inline const objc::Sel<UIStoryboard*()> layer{"layer"};
    };
    struct Impl;

    // The C++ faces (borrowed: the registry keeps each storyboard).
    static UIStoryboard* main();
    static UIStoryboard* scrollViews();
    static UIStoryboard* collectionViews();
    static UIStoryboard* layer();
};
