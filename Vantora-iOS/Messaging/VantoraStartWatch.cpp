/*
 * Finds out whether the app's launch leaves the command view without a window and logs the reason.
 * watchLaunch registers one observer; when the launch notification comes, a timer on the main
 * queue asks launchProblem, and a reason it returns goes to willNotStart. willNotStart also serves
 * callers outside this watch, and the first reason given in the process takes the one line.
 */
#include "Messaging/VantoraStartWatch.h"

#include <atomic>
#include <mutex>

#include "Capture/KZTCommandViewSlot.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/dispatch.h"
#include "UIKit/UIApplication.h"

namespace {

// The line has no line breaks: a reader takes it whole.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Why the app's own Info.plist gives it nothing (empty when it is read, or when there is none).
std::string refusedInfoPlist() {
    NSBundle* main = NSBundle::mainBundle();
    if (!main) return {};
    Ref<NSDictionary> info = main->infoDictionary();
    if (info && info->count() > 0) return {};
    Ref<NSString> path = main->bundlePath()->stringByAppendingPathComponent("Info.plist");
    if (!NSFileManager::defaultManager()->fileExistsAtPath(path)) return {};
    // This text stands when the file parses to something other than a dictionary, for instance an
    // array; an unreadable file or a parser's own reason replaces it.
    std::string why = "it is not a dictionary";
    Ref<NSData> data = NSData::dataWithContentsOfFile(path, nullptr);
    Ref<NSError> error;
    if (!data) why = "it cannot be read";
    else if (!NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, &error) && error)
        if (auto* reason = error->userInfo() ? error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey) : nullptr)
            why = reason->utf8();
    return "the app's Info.plist " + path->utf8() + " is refused (" + why + "), so the app names no scene or storyboard";
}

}  // namespace

Ref<NSString> VantoraStartWatch::launchProblem() {
    // The command view is made when the first window of the app takes it.
    if (KZTCommandViewSlot::existing()) return nil;
    std::string reason = "no window of the app became key within " + std::to_string(static_cast<int>(kLaunchBoundSeconds)) +
                         " s of its launch, so the command view that opens the session has no window";
    // The Info.plist only adds a cause to the reason; it is looked at after the command view is
    // found missing, so a refused file alone reports nothing.
    if (std::string plist = refusedInfoPlist(); !plist.empty()) reason += ": " + plist;
    return NSStr(reason);
}

void VantoraStartWatch::willNotStart(NSString* reason) {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    NSLog("%s%s", kLinePrefix, oneLine(reason ? reason->utf8() : std::string("(no reason given)")).c_str());
}

// Must run before the launch notification is posted, because an observer added later is not told
// of it. Further calls do nothing.
void VantoraStartWatch::watchLaunch() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept for the life of the process: the launch ends once.
        static Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
            UIApplicationDidFinishLaunchingNotification, nullptr, nullptr, [](NSNotification*) {
                // The bound counts from the end of the launch: 5 s become 5,000,000,000 ns, which
                // needs the 64-bit type.
                dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(kLaunchBoundSeconds * NSEC_PER_SEC)),
                               dispatch_get_main_queue(), [] {
                                   if (Ref<NSString> problem = launchProblem()) willNotStart(problem.get());
                               });
            });
    });
}
