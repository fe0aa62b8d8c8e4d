#include "Messaging/VantoraView.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>

#include "Capture/KZTCaptureState.h"
#include "Capture/KZTCommandViewSlot.h"
#include "Capture/UIWindow+KZT.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/dispatch.h"
#include "Messaging/VantoraConstants.h"
#include "Messaging/VantoraKeychain.h"
#include "Messaging/VantoraReply.h"
#include "Messaging/VantoraStartWatch.h"
#include "Messaging/VantoraUploader.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Requests/KZTCaptureScreenshotResult.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "Screenshots/UIWindow+Vantora.h"
#include "UIKit/UIAccessibility.h"
#include "UIKit/UIApplication.h"

namespace {

using W = UIWindow_KZT::sel;
using AX = UIAccessibilitySels;

NSString* const kTakeSnapshot = "TAKE_SNAPSHOT"_ns;
NSString* const kTakeScreenshot = "TAKE_SCREENSHOT"_ns;

// The per-device screenshot capture of the screenshot services, by name.
using ScreenshotResults = std::function<void(NSArray* results)>;
const objc::Sel<void(VantoraSnapshotInfo*, NSDictionary*, ScreenshotResults)> kCaptureScreenshot{
    "captureScreenshotWith:renderingInfo:completionHandler:"};

VantoraView* gSharedView = nullptr;  // made once, lives as long as the process

id orNull(id value) { return value ? value : static_cast<id>(NSNull::null()); }

Ref<NSString> debugText(NSError* error) {
    Ref<NSString> text = error ? objc::send(error, NSObject::sel::debugDescription) : nil;
    return text ? text : NSStr("(null)");
}

Ref<NSDictionary> errorReply(const Ref<NSString>& message) {
    return objc::send(VantoraView::class_(), VantoraView::sel::errorReplyWithMessage, message);
}

Ref<NSDictionary> resultReply(const Ref<objc_object>& result) {
    return NSDictionary::dictionaryWithPairs({{"result"_ns, result}});
}

// Hands a reply body to the messenger's completion.
void answer(const VantoraReplyHandler& reply, const Ref<NSDictionary>& body) { reply(body.get()); }

// Runner commands take their turns: one runs its capture at a time, and a command that arrives while
// a capture runs (an earlier command's, or a local one) waits for it, in arrival order, for at most
// VantoraView::kCommandQueueWaitSeconds. Main queue only.
struct Command {
    Ref<VantoraView> view;
    Ref<NSString> name;
    Ref<objc_object> payload;
    VantoraReplyHandler reply;
};
struct CommandQueue {
    std::deque<std::shared_ptr<Command>> waiting;
    bool running = false;         // a command's capture is under way
    bool recheckScheduled = false;  // a local capture runs: look again shortly
};
CommandQueue& commands() {
    static CommandQueue* const q = new CommandQueue;
    return *q;
}

// How soon the queue looks again while a capture that no command started runs.
constexpr double kRecheckSeconds = 0.1;

bool captureRunning() { return KZTCaptureState::running(); }

// Called once when a command's capture is over (its packages or screenshots made, or it failed);
// what follows (uploads, the reply) no longer holds the queue.
using TurnDone = std::function<void()>;
TurnDone turnDone() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [done] {
        if (done->exchange(true)) return;
        dispatch_async(dispatch_get_main_queue(), [] {
            commands().running = false;
            objc::send(VantoraView::class_(), VantoraView::sel::runNextCommand);
        });
    };
}

void afterSeconds(double seconds, std::function<void()> block) {
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   std::move(block));
}

// The files of a capture once the service confirmed their upload: nothing needs them any more when
// the library chose their folder (the process's temporary folder), so they go, and the temporary
// folder does not grow with every capture. A folder the user named (MARQUEE_DIR for packages,
// SCREENSHOT_DIR for screenshots) keeps them, as does every file outside the folder.
void removeUploadedFiles(NSArray* uploaded, NSString* namedFolder, NSURL* folderURL, const char* what) {
    if (namedFolder || !folderURL) return;
    Ref<NSString> folder = folderURL->path()->stringByStandardizingPath();
    NSFileManager* files = NSFileManager::defaultManager();
    for (auto* url : uploaded->of<NSURL>()) {
        if (!url || !url->isFileURL()) continue;
        Ref<NSString> path = url->path();
        if (!path->stringByDeletingLastPathComponent()->stringByStandardizingPath()->isEqualToString(folder)) continue;
        if (files->fileExistsAtPath(path) && !files->removeItemAtPath(path, nullptr))
            NSLog("[Vantora] The uploaded %s %@ could not be removed", what, path);
    }
}

void removeUploadedPackages(NSArray* packages) {
    Vantora_iOS_main* root = Vantora_iOS_main::sharedKZT();
    Ref<NSString> marquee = objc::send(root, Vantora_iOS_main::sel::marqueeDirectory);
    Ref<NSURL> folder = root->snapshotDirectoryURL();
    removeUploadedFiles(packages, marquee.get(), folder.get(), "package");
}

void removeUploadedScreenshot(NSURL* screenshot) {
    if (!screenshot) return;
    Vantora_iOS_main* root = Vantora_iOS_main::sharedKZT();
    Ref<NSString> named = objc::send(root, Vantora_iOS_main::sel::screenshotDirectory);
    Ref<NSURL> folder = root->screenshotDirectoryURL();
    Ref<NSArray> files = NSArray::of(Ref<NSURL>(screenshot));
    removeUploadedFiles(files.get(), named.get(), folder.get(), "screenshot");
}

void snapshotRoad(UIWindow* window, NSString* name, VantoraSnapshotInfo* info, VantoraReplyHandler reply, TurnDone done) {
    Ref<NSString> command(name);
    objc::send(window, W::kzt_captureWithSnapshotInfo_completionHandler, info,
               KZTCaptureCompletion([command, reply, done](NSArray* urls, NSArray* fileNames, NSDictionary* metadata, NSError* error) {
                   done();
                   if (error || !urls || urls->count() == 0) return answer(reply, errorReply(debugText(error)));
                   Ref<NSArray> files(urls);
                   Ref<NSDictionary> meta(metadata);
                   Ref<VantoraUploader> uploader = VantoraUploader::sharedUploader();
                   if (!uploader->shouldUploadMessage(command)) {
                       Ref<NSURL> first = objc::dyn<NSURL>(Ref<objc_object>(files->objectAtIndex(0)));
                       Ref<NSString> address = first ? first->absoluteString() : nil;
                       return answer(reply, resultReply(NSDictionary::dictionaryWithPairs(
                           {{"fileUrl"_ns, orNull(address.get())}, {"metadata"_ns, orNull(meta.get())}})));
                   }
                   // The resources are listed under the names the capture gave its packages (each
                   // package's "FileName").
                   Ref<NSArray> names = fileNames ? Ref<NSArray>(fileNames) : NSArray::array();
                   uploader->uploadVHSFiles(files, names, [reply, meta, files](NSDictionary* map, NSError* failure) {
                       if (failure) {
                           // Not confirmed: the packages stay where they were made.
                           NSLog("[Vantora] The upload failed; the packages stay: %@", files->firstObject());
                           return answer(reply, errorReply(debugText(failure)));
                       }
                       removeUploadedPackages(files);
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
            if (!result || result->error()) continue;
            Ref<KZTCaptureScreenshotResult> kept(result);
            dispatch_group_enter(group);
            Ref<UIImage> image = result->screenshot();
            Ref<NSURL> file = result->screenshotURL();
            uploader->uploadScreenshot(image.get(), file.get(), [kept, file, group](NSString* address, NSError* error) {
                if (error) {
                    // Not confirmed: the file stays where it was written.
                    kept->setError(error);
                } else {
                    kept->setScreenshotURL(address ? NSURL::URLWithString(address) : nullptr);
                    removeUploadedScreenshot(file.get());
                }
                dispatch_group_leave(group);
            });
        }
    }
    dispatch_group_notify(group, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [list, reply] {
        auto entries = NSMutableArray::array();
        for (id result : *list) entries->addObject(objc::send(VantoraView::class_(), VantoraView::sel::screenshotEntryForResult, result));
        bool single = list->count() == 1 && !objc::send(static_cast<KZTCaptureScreenshotResult*>(list->objectAtIndex(0)),
                                                        KZTCaptureScreenshotResult::sel::deviceInfo);
        if (single) reply(entries->objectAtIndex(0));
        else reply(entries.get());
    });
}

void screenshotRoad(UIWindow* window, VantoraSnapshotInfo* info, VantoraReplyHandler reply, TurnDone turn) {
    Ref<UIWindow> kept(window);
    Ref<VantoraSnapshotInfo> request(info);
    VantoraUploader::sharedUploader()->getRenderingInfo([kept, request, reply, turn](NSDictionary* renderInfo, NSError* error) {
        if (!renderInfo) {
            turn();
            return answer(reply, errorReply(debugText(error)));
        }
        Ref<NSDictionary> rendering(renderInfo);
        dispatch_async(dispatch_get_main_queue(), [kept, request, rendering, reply, turn] {
            ScreenshotResults done = [reply, turn](NSArray* results) {
                turn();
                answerScreenshots(results, reply);
            };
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

VantoraView* VantoraView::existingSharedView() { return gSharedView; }

struct VantoraView::Impl {
    static Ref<VantoraMessenger> sharedMessenger(Class) {
        static dispatch_once_t once;
        static VantoraMessenger* shared = nullptr;
        dispatch_once(&once, [] {
            Ref<NSMutableDictionary> settings = VantoraKeychain::resolveSettings(VantoraKeychain::SettingsClient::Messenger);
            shared = VantoraMessenger::messengerWithSettings(settings).release();
        });
        return Ref<VantoraMessenger>(shared);
    }

    static Ref<VantoraView> sharedView(Class) {
        static dispatch_once_t once;
        dispatch_once(&once, [] {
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

    // Shown as it comes: "" while a command is handed over, the next channel as soon as the hand-over
    // returns, also while the command's capture or upload goes on.
    static void advertiseSessionInfo(VantoraView* self, NSString* text) {
        objc::send(self, AX::setAccessibilityValue, text);
        self->setHidden(!text || text->length() == 0);
    }

    static void didReceiveMessageNamed_payload_completionHandler(VantoraView* self, NSString* name, id payload,
                                                                 VantoraReplyHandler completion) {
        auto command = std::make_shared<Command>();
        command->view = Ref<VantoraView>(self);
        command->name = name;
        command->payload = payload;
        // One reply per command, whatever path answers it: the messenger's handler already passes the
        // first reply only; a caller's plain handler is made to.
        command->reply = VantoraReply::once(std::move(completion), name);
        CommandQueue& q = commands();
        q.waiting.push_back(command);
        if (q.waiting.size() > 1 || q.running || captureRunning()) {
            NSLog("[Vantora] Command %@ waits for the running capture", name);
            std::weak_ptr<Command> queued = command;
            afterSeconds(kCommandQueueWaitSeconds, [queued] {
                std::shared_ptr<Command> late = queued.lock();
                auto& waiting = commands().waiting;
                auto at = std::find(waiting.begin(), waiting.end(), late);
                if (!late || at == waiting.end()) return;
                waiting.erase(at);
                NSLog("[Vantora] Command %@ waited too long for the running capture", late->name);
                answer(late->reply, errorReply(NSString::stringWithFormat(
                                        "The running capture did not end within %d s", static_cast<int>(kCommandQueueWaitSeconds))));
            });
        }
        runNextCommand(VantoraView::class_());
    }

    // The command at the head of the queue, once no capture runs.
    static void runNextCommand(Class) {
        CommandQueue& q = commands();
        if (q.running || q.waiting.empty()) return;
        if (captureRunning()) {
            if (q.recheckScheduled) return;
            q.recheckScheduled = true;
            afterSeconds(kRecheckSeconds, [] {
                commands().recheckScheduled = false;
                objc::send(VantoraView::class_(), sel::runNextCommand);
            });
            return;
        }
        std::shared_ptr<Command> command = q.waiting.front();
        q.waiting.pop_front();
        q.running = true;
        TurnDone turn = turnDone();
        // A command answered before its capture ended (refused, failed, raised) ends its turn too.
        VantoraReplyHandler reply = [turn, inner = command->reply](id body) {
            turn();
            inner(body);
        };
        // A queued command runs long after the messenger handed it over: it is guarded here, the same way.
        VantoraReply::guard(command->name, reply,
                            [&] { dispatch(command->view.get(), command->name, command->payload.get(), reply, turn); });
    }

    static void dispatch(VantoraView* self, NSString* name, id payload, const VantoraReplyHandler& reply, const TurnDone& turn) {
        if (!self->window()) {
            Ref<UIWindow> window = KZTMostLikelyVisibleKeyWindow();
            if (!window) return answer(reply, errorReply("VantoraView window is null"_ns));
            window->addSubview(self);
        }
        if (UIApplication::sharedApplication()->applicationState() == UIApplicationStateBackground)
            return answer(reply, errorReply("Application in background"_ns));
        Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(payload);
        UIWindow* window = objc::dyn<UIWindow>(self->window());
        if (!window) return answer(reply, errorReply("VantoraView window is null"_ns));
        if (name && name->isEqualToString(kTakeSnapshot)) return snapshotRoad(window, name, info, reply, turn);
        if (name && name->isEqualToString(kTakeScreenshot)) return screenshotRoad(window, info, reply, turn);
        objc::send(window, UIWindow_SDKClassicFlow::sel::kzt_preCaptureScreenshotWithSnapshotInfo, info.get());
        answer(reply, resultReply("success"_ns));
    }

    static Ref<NSDictionary> errorReplyWithMessage(Class, NSString* message) { return VantoraReply::error(message); }

    static Ref<NSDictionary> screenshotEntryForResult(Class, id object) {
        auto* result = objc::dyn<KZTCaptureScreenshotResult>(object);
        auto entry = NSMutableDictionary::dictionary();
        if (!result) {
            entry->setObject(errorReplyWithMessage(nullptr, "No screenshot result"_ns)->objectForKey("error"_ns), "error"_ns);
        } else if (Ref<NSError> error = result->error()) {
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
        if (result)
            if (Ref<VantoraDeviceInfo> device = result->deviceInfo())
                if (Ref<NSDictionary> keyInfo = objc::send(device.get(), VantoraDeviceInfo::sel::keyInfo))
                    keyInfo->forEach([&](id key, id value) { entry->setObject(value, key); });
        return entry;
    }
};

OBJC_IMPLEMENTATION(VantoraView) {
    // The window hooks and the capture reach the command view through its slot.
    KZTCommandViewSlot::setProvider({[] { return Ref<UIView>(VantoraView::sharedView()); },
                                     [] { return static_cast<UIView*>(VantoraView::existingSharedView()); }});
    // An app whose windows never take the command view is told of in its log.
    VantoraStartWatch::watchLaunch();
    objc::class_addProtocol(cls, VantoraMessengerDelegateProtocol());
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedMessenger),
        OBJC_CLASS_METHOD(sharedView),
        objc::method<&Impl::init>(NSObject::sel::init),
        OBJC_METHOD(clientID),
        objc::method<&Impl::advertiseSessionInfo>(VantoraMessengerDelegateSel::advertiseSessionInfo),
        objc::method<&Impl::didReceiveMessageNamed_payload_completionHandler>(
            VantoraMessengerDelegateSel::didReceiveMessageNamed_payload_completionHandler),
        OBJC_CLASS_METHOD(runNextCommand),
        OBJC_CLASS_METHOD(errorReplyWithMessage),
        OBJC_CLASS_METHOD(screenshotEntryForResult),
    });
}
