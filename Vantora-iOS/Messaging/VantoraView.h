// VantoraView: the command view. A 2 x 2 point accessibility element just outside the key window's
// top-left corner (frame (-4, -2, 2, 2), identifier "Vantora_View"), which owns the process's
// messenger and is its delegate. Its accessibility value is the text the messenger publishes (the
// session information, or an error) and a UI-test process reads it there; the view is hidden exactly
// while that value is empty (while a command is being handed over: the next channel is published as
// soon as the hand-over returns, while the command's capture or upload may still go on).
//
// Settings: a copy of the environment in which VANTORA_API_KEY, VANTORA_SERVER_URL and
// VANTORA_PROXY_URL are settled against the keychain (VantoraKeychain::resolveSettings).
//
// Commands (didReceiveMessageNamed:payload:completionHandler:, on the main queue) take turns: one
// command's capture runs at a time, and a command that arrives while a capture runs (an earlier
// command's, or one of the local triggers) waits for it in arrival order, at most
// kCommandQueueWaitSeconds ({"error": {"message": "The running capture did not end within 60 s"}}).
// A command's turn ends with its capture; its upload and reply go on beside the next command.
//   any, view in no window and none found   {"error": {"message": "VantoraView window is null"}}
//   any, application in the background      {"error": {"message": "Application in background"}}
//   "TAKE_SNAPSHOT"    the window's capture; then the packages uploaded ({"result": {"resourceMap",
//                      "metadata"}}, the resources under the packages' own names), or with uploads
//                      off {"result": {"fileUrl", "metadata"}}; a failed capture or upload
//                      {"error": {"message": the error's debug description}}
//   "TAKE_SCREENSHOT"  the render information, then the window's per-device screenshots, each
//                      uploaded unless uploads are off; one entry, or an array of entries. A
//                      screenshot's file goes once its upload is confirmed, as packages do: it stays
//                      when uploads are off, when its upload failed, and in the folder SCREENSHOT_DIR
//                      names
//   any other name     the window prepared for screenshots; {"result": "success"}
// Missing values are null. Every command gets exactly one reply; a command that raises is answered
// with an error that names the exception (both rules are VantoraReply's, Messaging/VantoraReply.h).
#pragma once

#include "Messaging/VantoraMessenger.h"
#include "UIKit/UIView.h"

class OBJC_EXPORT VantoraView : public UIView {
    OBJC_CLASS(VantoraView, UIView)
public:
    static constexpr CGRect kFrame{{-4, -2}, {2, 2}};
    // How long a command waits for the capture before it to end.
    static constexpr double kCommandQueueWaitSeconds = 60;

    struct sel : UIView::sel {
        static inline const objc::Sel<Ref<VantoraMessenger>()> sharedMessenger{"sharedMessenger"};
        static inline const objc::Sel<Ref<VantoraView>()> sharedView{"sharedView"};
        static inline const objc::Sel<Ref<NSString>()> clientID{"clientID"};
        // Class operation: runs the first waiting command once no capture runs.
        static inline const objc::Sel<void()> runNextCommand{"runNextCommand"};
        // The reply bodies (class operations).
        static inline const objc::Sel<Ref<NSDictionary>(NSString*)> errorReplyWithMessage{"errorReplyWithMessage:"};
        static inline const objc::Sel<Ref<NSDictionary>(id)> screenshotEntryForResult{"screenshotEntryForResult:"};
    };

    static Ref<VantoraMessenger> sharedMessenger() { return objc::send(class_(), sel::sharedMessenger); }
    static Ref<VantoraView> sharedView() { return objc::send(class_(), sel::sharedView); }
    // The shared view when it was made already, else nil (makes nothing).
    static VantoraView* existingSharedView();
};
