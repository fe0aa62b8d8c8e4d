/*
 * Runs capture commands that arrive through the messenger and turns their outcome into reply
 * dictionaries. A message enters at the delegate method, is counted as running and gets a reply
 * handler that fires once; dispatch then checks the app's state and picks the snapshot, the
 * screenshot or the immediate way. Files go through the shared uploader when uploads are on. The
 * view publishes a text as its accessibility value, blanked while commands run, so the count and
 * the pending text in Busy must change in step with starts and answers.
 */
#include "VantoraView.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "Foundation/NSLog.h"
#include "Foundation/dispatch.h"
#include "KZTCaptureScreenshotResult.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIApplication.h"
#include "UIWindow+KZT.h"
#include "UIWindow+Vantora.h"
#include "VantoraConstants.h"
#include "VantoraKeychain.h"
#include "VantoraSnapshotInfo.h"
#include "VantoraUploader.h"
#include "Vantora_iOS_main.h"

namespace {

using S = VantoraView::sel;
using W = UIWindow_KZT::sel;
using AX = UIAccessibilitySels;

NSString* const kTakeSnapshot = "TAKE_SNAPSHOT"_ns;
NSString* const kTakeScreenshot = "TAKE_SCREENSHOT"_ns;

// The per-device screenshot capture of the screenshot services, by name.
using ScreenshotResults = std::function<void(NSArray* results)>;
// Declared here by name and optional on the window: screenshotRoad asks respondsToSelector before
// sending it.
const objc::Sel<void(VantoraSnapshotInfo*, NSDictionary*, ScreenshotResults)> kCaptureScreenshot{
    "captureScreenshotWith:renderingInfo:completionHandler:"};

VantoraView* gSharedView = nullptr;  // made once, lives as long as the process

// Dictionaries cannot hold nil, so NSNull keeps the key present in the reply.
id orNull(id value) { return value ? value : static_cast<id>(NSNull::null()); }

// A null error, as when a capture ends with no files and no error, still gives a printable text.
Ref<NSString> debugText(NSError* error) {
    Ref<NSString> text = error ? objc::send(error, NSObject::sel::debugDescription) : nil;
    return text ? text : NSStr("(null)");
}

Ref<NSDictionary> errorReply(const Ref<NSString>& message) {
    return objc::send(VantoraView::class_(), S::errorReplyWithMessage, message);
}

Ref<NSDictionary> resultReply(const Ref<objc_object>& result) {
    return NSDictionary::dictionaryWithPairs({{"result"_ns, result}});
}

// Hands a reply body to the messenger's completion.
void answer(const VantoraReplyHandler& reply, const Ref<NSDictionary>& body) { reply(body.get()); }

// The view shows "" while a command runs; what the messenger publishes meanwhile is shown once the
// last running command has been answered.
struct Busy {
    int running = 0;
    Ref<NSString> pending;
    // Tells a saved null text from nothing saved.
    bool hasPending = false;
};
Busy& busy() {
    // Allocated once and not freed, so blocks still queued at process exit do not meet a destroyed
    // object.
    static Busy* const b = new Busy;
    return *b;
}

void showValue(VantoraView* view, NSString* text) {
    objc::send(view, AX::setAccessibilityValue, text);
    // A null or empty text also hides the view, so blanking the value takes it off screen.
    view->setHidden(!text || text->length() == 0);
}

void commandStarted(VantoraView* view) {
    Busy& b = busy();
    // Only the step from 0 to 1 saves the shown text; a second command would otherwise save the
    // blank. If A and B overlap, the count goes 1, 2, 1, 0 and the text returns when it reaches 0.
    if (b.running++ == 0) {
        Ref<NSString> shown = objc::send(view, AX::accessibilityValue);
        b.pending = shown;
        b.hasPending = true;
        showValue(view, ""_ns);
    }
}

void commandAnswered() {
    dispatch_async(dispatch_get_main_queue(), [] {
        Busy& b = busy();
        // The zero test comes first so the count cannot fall below 0. With another command still
        // running the decrement leaves 1 or more and the block returns.
        if (b.running == 0 || --b.running > 0 || !gSharedView) return;
        if (b.hasPending) showValue(gSharedView, b.pending);
        b.hasPending = false;
        b.pending = nullptr;
    });
}

// One reply per command, whatever path answers it.
VantoraReplyHandler once(VantoraReplyHandler reply) {
    // Copies of the handler share this flag. The exchange returns the old value, so the first
    // caller sees false and goes on while later ones see true, even from different threads.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [reply, answered](id body) {
        if (answered->exchange(true)) return;
        // The command counts as answered even when no completion was given; otherwise the view
        // would stay blank.
        if (reply) reply(body);
        commandAnswered();
    };
}

void snapshotRoad(UIWindow* window, NSString* name, VantoraSnapshotInfo* info, VantoraReplyHandler reply) {
    // Retained because the capture may finish after this function has returned.
    Ref<NSString> command(name);
    objc::send(window, W::kzt_captureWithSnapshotInfo_completionHandler, info,
               KZTCaptureCompletion([command, reply](NSArray* urls, NSArray*, NSDictionary* metadata, NSError* error) {
                   // A missing or empty file list is answered as an error as well.
                   if (error || !urls || urls->count() == 0) return answer(reply, errorReply(debugText(error)));
                   Ref<NSArray> files(urls);
                   Ref<NSDictionary> meta(metadata);
                   Ref<VantoraUploader> uploader = VantoraUploader::sharedUploader();
                   // Without uploads the reply carries the address of the first file together with
                   // the metadata.
                   if (!uploader->shouldUploadMessage(command)) {
                       Ref<NSURL> first = objc::dyn<NSURL>(Ref<objc_object>(files->objectAtIndex(0)));
                       Ref<NSString> address = first ? first->absoluteString() : nil;
                       return answer(reply, resultReply(NSDictionary::dictionaryWithPairs(
                           {{"fileUrl"_ns, orNull(address.get())}, {"metadata"_ns, orNull(meta.get())}})));
                   }
                   auto names = NSMutableArray::array();
                   // A null entry gets an empty name so that names and files keep the same
                   // indexes.
                   for (auto* url : files->of<NSURL>()) names->addObject(url ? url->lastPathComponent() : NSStr(""));
                   uploader->uploadVHSFiles(files, names, [reply, meta](NSDictionary* map, NSError* failure) {
                       if (failure) return answer(reply, errorReply(debugText(failure)));
                       answer(reply, resultReply(NSDictionary::dictionaryWithPairs(
                           {{"resourceMap"_ns, orNull(map)}, {"metadata"_ns, orNull(meta.get())}})));
                   });
               }));
}

// The screenshot results, uploaded unless uploads are off; then the entries, on the high-priority
// global queue.
void answerScreenshots(NSArray* results, VantoraReplyHandler reply) {
    Ref<NSArray> list = results ? Ref<NSArray>(results) : NSArray::array();
    Ref<VantoraUploader> uploader = VantoraUploader::sharedUploader();
    dispatch_group_t group = dispatch_group_create();
    if (uploader->shouldUploadMessage(kTakeScreenshot)) {
        for (auto* result : list->of<KZTCaptureScreenshotResult>()) {
            // Failed results are not uploaded and keep their error, which later becomes their
            // entry.
            if (!result || result->error()) continue;
            Ref<KZTCaptureScreenshotResult> kept(result);
            // Entered before the upload starts and left in its callback; a missing leave would
            // hold the reply back for good.
            dispatch_group_enter(group);
            Ref<UIImage> image = result->screenshot();
            Ref<NSURL> file = result->screenshotURL();
            uploader->uploadScreenshot(image.get(), file.get(), [kept, group](NSString* address, NSError* error) {
                // The outcome is written into the result itself, because the entries are built
                // from the results once the group is empty. A failed upload thus turns a good
                // result into an error entry.
                if (error) kept->setError(error);
                else kept->setScreenshotURL(address ? NSURL::URLWithString(address) : nullptr);
                dispatch_group_leave(group);
            });
        }
    }
    // With nothing entered the group is already empty and the block is queued at once, which
    // covers uploads being off and an empty list.
    dispatch_group_notify(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [list, reply] {
        auto entries = NSMutableArray::array();
        for (id result : *list) entries->addObject(objc::send(VantoraView::class_(), S::screenshotEntryForResult, result));
        // A lone result without device info is answered as a bare entry. One with device info
        // gives an array of one, and no results give an empty array; testing the count first keeps
        // objectAtIndex off an empty list.
        bool single = list->count() == 1 && !objc::send(static_cast<KZTCaptureScreenshotResult*>(list->objectAtIndex(0)),
                                                        KZTCaptureScreenshotResult::sel::deviceInfo);
        if (single) reply(entries->objectAtIndex(0));
        else reply(entries.get());
    });
}

void screenshotRoad(UIWindow* window, VantoraSnapshotInfo* info, VantoraReplyHandler reply) {
    Ref<UIWindow> kept(window);
    Ref<VantoraSnapshotInfo> request(info);
    VantoraUploader::sharedUploader()->getRenderingInfo([kept, request, reply](NSDictionary* renderInfo, NSError* error) {
        if (!renderInfo) return answer(reply, errorReply(debugText(error)));
        Ref<NSDictionary> rendering(renderInfo);
        // The window must be used on the main thread, which the uploader's callback need not be
        // on.
        dispatch_async(dispatch_get_main_queue(), [kept, request, rendering, reply] {
            ScreenshotResults done = [reply](NSArray* results) { answerScreenshots(results, reply); };
            if (kept->respondsToSelector(kCaptureScreenshot)) {
                objc::send(kept.get(), kCaptureScreenshot, request.get(), rendering.get(), std::move(done));
                return;
            }
            // Without the per-device capture every device answers with the reason.
            Ref<NSError> missing = NSError::errorWithDescription(
                "VantoraView"_ns, -1, "The per-device screenshot capture is not available in this build");
            Ref<NSArray> results = NSArray::of(KZTCaptureScreenshotResult::resultWithError(missing));
            done(results);
        });
    });
}

}  // namespace

// Does not create the view, so it gives null until sharedView has made it.
VantoraView* VantoraView::existingSharedView() { return gSharedView; }

struct VantoraView::Impl {
    static Ref<VantoraMessenger> sharedMessenger(Class) {
        static dispatch_once_t once;
        static VantoraMessenger* shared = nullptr;
        dispatch_once(&once, [] {
            // Settings are resolved once, on the first request. The release below hands the
            // messenger to the static pointer, which holds it for the life of the process.
            Ref<NSMutableDictionary> settings = VantoraKeychain::resolveSettings(VantoraKeychain::SettingsClient::Messenger);
            shared = VantoraMessenger::messengerWithSettings(settings).release();
        });
        return Ref<VantoraMessenger>(shared);
    }

    static Ref<VantoraView> sharedView(Class) {
        static dispatch_once_t once;
        dispatch_once(&once, [] {
            // gSharedView is set after init has returned. Code that init reaches must not ask for
            // sharedView, since entering the same dispatch_once again on that thread deadlocks.
            Ref<VantoraView> view = objc::ref_cast<VantoraView>(objc::init(VantoraView::alloc(), NSObject::sel::init));
            gSharedView = view.release();
        });
        return Ref<VantoraView>(gSharedView);
    }

    static Ref<NSObject> init(VantoraView* self) {
        Ref<UIView> made = objc::sendSuper(self, VantoraView::class_(), UIView::sel::initWithFrame, kFrame);
        if (!made) return nil;
        self->setAccessibilityIdentifier("Vantora_View"_ns);
        self->setIsAccessibilityElement(true);
        // Starts hidden because there is no text yet, the same state showValue gives for an empty
        // one.
        self->setHidden(true);
        Ref<VantoraMessenger> messenger = objc::send(VantoraView::class_(), sel::sharedMessenger);
        messenger->setDelegate(self);
        Ref<NSString> clientID = objc::send(self, sel::clientID);
        messenger->setClientID(clientID);
        VantoraUploader::sharedUploader()->setClientID(clientID);
        return Ref<NSObject>(made.get());
    }

    static Ref<NSString> clientID(VantoraView*) {
        return NSString::stringWithFormat("vantora-ios/%@", Vantora_iOS_main::versionString());
    }

    static void advertiseSessionInfo(VantoraView* self, NSString* text) {
        Busy& b = busy();
        if (b.running > 0) {
            // Replaces the text saved by commandStarted; the latest one wins and appears after the
            // last answer.
            b.pending = text;
            b.hasPending = true;
            return;
        }
        showValue(self, text);
    }

    static void didReceiveMessageNamed_payload_completionHandler(VantoraView* self, NSString* name, id payload,
                                                                 VantoraReplyHandler completion) {
        // Counted before any path can answer, since an answer takes one off the count.
        commandStarted(self);
        VantoraReplyHandler reply = once(std::move(completion));
        // Turns a standard exception from the synchronous part into an error reply; if the command
        // was already answered, the once handler drops it. Exceptions in later callbacks do not
        // pass through here.
        try {
            dispatch(self, name, payload, reply);
        } catch (const std::exception& e) {
            NSLog("[Vantora] Command %@ raised: %s", name, e.what());
            Ref<NSString> message = NSString::stringWithFormat("%@ failed: %s", name, e.what());
            answer(reply, errorReply(message));
        }
    }

    static void dispatch(VantoraView* self, NSString* name, id payload, const VantoraReplyHandler& reply) {
        // Checked first, so a refused command leaves the view hierarchy untouched.
        if (objc::send(UIWindow::class_(), W::kzt_isCaptureRunning)) return answer(reply, errorReply("A capture is already running"_ns));
        // The capture acts on the window this view sits in, so a detached view is first added to
        // the visible key window.
        if (!self->window()) {
            Ref<UIWindow> window = KZTMostLikelyVisibleKeyWindow();
            if (!window) return answer(reply, errorReply("VantoraView window is null"_ns));
            window->addSubview(self);
        }
        if (UIApplication::sharedApplication()->applicationState() == UIApplicationStateBackground)
            return answer(reply, errorReply("Application in background"_ns));
        Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload);
        // Read from the view again, because it may have been attached just above.
        UIWindow* window = objc::dyn<UIWindow>(self->window());
        if (!window) return answer(reply, errorReply("VantoraView window is null"_ns));
        if (name && name->isEqualToString(kTakeSnapshot)) return snapshotRoad(window, name, info, reply);
        if (name && name->isEqualToString(kTakeScreenshot)) return screenshotRoad(window, info, reply);
        // Any other name, null included, lands here and is answered right after the call, without
        // a result from it.
        objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_preCaptureScreenshotWithSnapshotInfo, info.get());
        answer(reply, resultReply("success"_ns));
    }

    // The reply is an error object holding a message object. A null message becomes an empty text,
    // so the key still has a value.
    static Ref<NSDictionary> errorReplyWithMessage(Class, NSString* message) {
        return NSDictionary::dictionaryWithPairs(
            {{"error"_ns, NSDictionary::dictionaryWithPairs({{"message"_ns, message ? message : ""_ns}})}});
    }

    static Ref<NSDictionary> screenshotEntryForResult(Class, id object) {
        auto* result = objc::dyn<KZTCaptureScreenshotResult>(object);
        auto entry = NSMutableDictionary::dictionary();
        if (!result) {
            // The inner object of an error reply is reused, so both kinds of error entry have one
            // shape.
            entry->setObject(errorReplyWithMessage(nullptr, "No screenshot result"_ns)->objectForKey("error"_ns), "error"_ns);
        } else if (Ref<NSError> error = result->error()) {
            // An error takes precedence over a screenshot address the result may also hold.
            entry->setObject(NSDictionary::dictionaryWithPairs({{"message"_ns, debugText(error)}}), "error"_ns);
        } else {
            Ref<NSURL> url = result->screenshotURL();
            Ref<NSString> address = url ? url->absoluteString() : nil;
            Ref<NSArray> regions = result->selectorRegions();
            entry->setObject(NSDictionary::dictionaryWithPairs({{"screenshotUrl"_ns, orNull(address.get())},
                                                                {"selectorRegions"_ns, orNull(regions.get())}}),
                             "result"_ns);
        }
        entry->setObject(Vantora_iOS_main::versionString(), "zrbVersion"_ns);
        // Device keys are written last and flat into the entry, so one named like an earlier key
        // replaces it.
        if (result)
            if (Ref<VantoraDeviceInfo> device = result->deviceInfo())
                if (Ref<NSDictionary> keyInfo = objc::send(device.get(), VantoraDeviceInfo::sel::keyInfo))
                    keyInfo->forEach([&](id key, id value) { entry->setObject(value, key); });
        return entry;
    }
};

OBJC_IMPLEMENTATION(VantoraView) {
    // Adopting the protocol at run time makes conformsToProtocol answer yes for the view.
    objc::class_addProtocol(cls, VantoraMessengerDelegateProtocol());
    // The body for init is bound to NSObject's selector, which is how the message sent in
    // sharedView reaches it.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedMessenger),
        OBJC_CLASS_METHOD(sharedView),
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(clientID),
        objc::method<&Impl::advertiseSessionInfo>(VantoraMessengerDelegateSel::advertiseSessionInfo),
        objc::method<&Impl::didReceiveMessageNamed_payload_completionHandler>(
            VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler),
        OBJC_CLASS_METHOD(errorReplyWithMessage),
        OBJC_CLASS_METHOD(screenshotEntryForResult),
    });
}
