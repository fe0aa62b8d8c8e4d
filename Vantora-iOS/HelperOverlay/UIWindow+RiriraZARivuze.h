// UIWindow(RiriraZARivuze): the helper overlay. Each window that becomes key gets an invisible 1 x 1
// point button ("vantora_grab_scrollable_data_button", at (0, 50)) and seven 2 x 2 point labels at
// (-2, -2): "vantora_content_size_label", "vantora_content_offset_label",
// "vantora_content_inset_label", "vantora_status_bar_isvisible_label",
// "vantora_status_bar_height_label", "vantora_helper_library_version_label" and "vantora_logs_label".
// A UI-test process taps the button and reads the labels: the content size, offset and inset of the
// screen's main scroll view (KZTScrollableViewProvider), whether the status bar shows and its size,
// the library's version and the lines the calculations logged. A window that resigns key loses the
// overlay. When a class named "RiriraZARivuze" (the separate helper library) is in the process, the
// overlay is neither installed nor removed.
#pragma once

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"

struct UIWindow_RiriraZARivuze {
    struct sel {
        static inline const objc::Sel<void()> kzt_setUpHelperSubviews{"kzt_setUpHelperSubviews"};
        static inline const objc::Sel<void()> kzt_tearDownHelperSubviews{"kzt_tearDownHelperSubviews"};
        static inline const objc::Sel<Ref<UIButton>()> kzt_triggerButton{"kzt_triggerButton"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_contentSizeLabel{"kzt_contentSizeLabel"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_contentOffsetLabel{"kzt_contentOffsetLabel"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_contentInsetLabel{"kzt_contentInsetLabel"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_isStatusBarVisibleLabel{"kzt_isStatusBarVisibleLabel"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_statusBarSizeLabel{"kzt_statusBarSizeLabel"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_libraryVersionLabel{"kzt_libraryVersionLabel"};
        static inline const objc::Sel<Ref<UILabel>()> kzt_logsLabel{"kzt_logsLabel"};
        static inline const objc::Sel<void()> kzt_grabScrollableDataButtonPressed{"kzt_grabScrollableDataButtonPressed"};
        static inline const objc::Sel<CGSize()> kzt_calculateContentSize{"kzt_calculateContentSize"};
        static inline const objc::Sel<CGPoint()> kzt_calculateContentOffset{"kzt_calculateContentOffset"};
        static inline const objc::Sel<UIEdgeInsets()> kzt_calculateContentInset{"kzt_calculateContentInset"};
        static inline const objc::Sel<bool()> kzt_calculateIsStatusBarVisible{"kzt_calculateIsStatusBarVisible"};
        static inline const objc::Sel<CGSize()> kzt_calculateStatusBarSize{"kzt_calculateStatusBarSize"};
    };
    struct Impl;  // the bodies (in the .cpp)
};

// Whether the runtime knows a class of that name.
OBJC_EXPORT bool kzt_classExists(const char* name);
