#include "Host/UIApplicationMain.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Foundation/NSBundle.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUUID.h"
#include "Host/ControlServer.h"
#include "Host/DeviceProfileEnvironment.h"
#include "Host/ScreenInspector.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIStoryboard.h"
#include "UIKit/UIWindow.h"

namespace host {

namespace {

using AD = UIApplicationDelegateSels;
using SD = UISceneDelegateSels;

// What the host keeps alive while the app runs.
struct HostState {
    Ref<NSObject> appDelegate;
    std::vector<Ref<NSObject>> sceneDelegates;
    std::vector<Ref<UIWindow>> windows;  // windows the host made
    ControlServer control;
    Ref<NSTimer> frameTimer;
};
HostState& state() {
    static HostState* s = new HostState();  // outlives static destruction: threads may still answer
    return *s;
}

// The signals that end the app. A handler notes the request and writes a byte to a pipe; the signal
// thread reads it and stops the main run loop, which a stop asked for before the loop runs also ends
// (NSRunLoop.h). The handlers are the first thing UIApplicationMain does; before them the images'
// initialisers run with these signals blocked since the app's first code (AppStart.cpp), and before
// that there is only the dynamic loader's work (every image mapped and bound). They are unblocked
// once the handlers are in, so a signal held since the start is taken then, and the threads and
// processes the app starts later inherit no blocked signal of them.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gSignalPipe[2] = {-1, -1};
std::atomic<bool> gEndAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onSignal(int) {
    int saved = errno;
    gEndAsked.store(true);
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &b, 1);  // a full pipe has a byte to wake the thread
    errno = saved;
}

void installSignalHandlers() {
    if (gSignalPipe[0] >= 0) return;
    // Held while the handlers go in, so that none of the three comes between two of them.
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kEndSignals) sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    if (::pipe2(gSignalPipe, O_CLOEXEC) != 0) {
        ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
        return;
    }
    ::fcntl(gSignalPipe[1], F_SETFL, ::fcntl(gSignalPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kEndSignals) {
        // A hang-up the app was started to ignore (nohup) stays ignored.
        struct sigaction was {};
        if (sig == SIGHUP && ::sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    // (A byte written before the thread reads waits in the pipe.)
    std::thread([] {
        char b;
        while (true) {
            ssize_t n = ::read(gSignalPipe[0], &b, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            objc::runloop::stop();
        }
    }).detach();
}

// Whether the app was asked to end (a signal, "terminate", terminateApplication()): the start-up's
// steps that are still to come are left out.
bool endAsked() { return gEndAsked.load(); }

bool responds(id obj, SEL s) { return obj && objc::class_respondsToSelector(objc::object_getClass(obj), s); }

template <class Sig, class... P>
void sendIfAnswered(const Ref<objc_object>& obj, const objc::Sel<Sig>& s, P&&... args) {
    if (responds(obj, s.sel())) objc::send(obj, s, std::forward<P>(args)...);
}

Ref<NSObject> makeObjectOfClass(NSString* className, const char* role) {
    if (!className) return nullptr;
    Class cls = UIClassFromStoryboardName(className->utf8());
    if (!cls) {
        NSException::raise(NSInvalidArgumentException, "Unable to instantiate the %s %@: no class of that name", role,
                           className);
    }
    return ref_cast<NSObject>(objc::send(objc::allocInstance(cls), NSObject::sel::init));
}

std::vector<Ref<UIWindowScene>> connectedScenes() {
    std::vector<Ref<UIWindowScene>> out;
    if (Ref<NSSet> set = UIApplication::sharedApplication()->connectedScenes())
        for (id s : set->items())
            if (auto* ws = objc::dyn<UIWindowScene>(s)) out.emplace_back(ws);
    return out;
}

bool hasSceneDelegates() {
    for (auto& s : connectedScenes())
        if (s->delegate()) return true;
    return false;
}

Ref<UIWindowScene> makeScene() {
    Ref<UISceneSession> session = UISceneSession::sessionWithRole(UIWindowSceneSessionRoleApplication);
    Ref<UIWindowScene> scene = ref_cast<UIWindowScene>(objc::init(
        UIWindowScene::alloc(), UIScene::sel::initWithSession_connectionOptions, session.get(), static_cast<id>(nullptr)));
    UIApplication::sharedApplication()->connectScene(scene);
    return scene;
}

// The configurations of the application role in the manifest (empty without one).
NSArray* manifestConfigurations(NSDictionary* info) {
    auto* manifest = info ? info->get<NSDictionary>("UIApplicationSceneManifest"_ns) : nullptr;
    auto* configs = manifest ? manifest->get<NSDictionary>("UISceneConfigurations"_ns) : nullptr;
    return configs ? configs->get<NSArray>(UIWindowSceneSessionRoleApplication) : nullptr;
}

// The first configuration of the application role in the manifest, or nil.
NSDictionary* sceneConfiguration(NSDictionary* info) {
    NSArray* roles = manifestConfigurations(info);
    return roles && roles->count() ? roles->at<NSDictionary>(0) : nullptr;
}

// What a scene is made with: the manifest's entry that the application delegate's configuration
// names (its delegate class and storyboard taking precedence), else the manifest's first entry.
struct SceneRecipe {
    Ref<NSString> delegateClassName;
    Class delegateClass = nullptr;
    Ref<NSString> storyboardName;
    Ref<UIStoryboard> storyboard;
};

SceneRecipe sceneRecipe(NSObject* appDelegate, UISceneSession* session, NSDictionary* info) {
    NSDictionary* entry = sceneConfiguration(info);
    Ref<UISceneConfiguration> asked;
    if (responds(appDelegate, AD::application_configurationForConnectingSceneSession_options.sel())) {
        Ref<NSObject> answer = objc::send(appDelegate, AD::application_configurationForConnectingSceneSession_options,
                                          static_cast<id>(UIApplication::sharedApplication()), static_cast<id>(session),
                                          static_cast<id>(nullptr));
        asked = objc::dyn<UISceneConfiguration>(answer.get());
        Ref<NSString> name = asked ? asked->name() : nullptr;
        NSArray* roles = manifestConfigurations(info);
        entry = nullptr;
        if (name && roles)
            for (id e : roles->items())
                if (auto* d = objc::dyn<NSDictionary>(e); d && name->isEqual(d->get<NSString>("UISceneConfigurationName"_ns)))
                    entry = d;
        if (name && !entry) NSLog("Host: the scene manifest has no configuration named %@", name.get());
    }
    SceneRecipe r;
    if (asked) {
        r.delegateClass = asked->delegateClass();
        Ref<NSObject> storyboard = asked->storyboard();
        r.storyboard = objc::dyn<UIStoryboard>(storyboard.get());
    }
    if (entry) {
        r.delegateClassName = entry->get<NSString>("UISceneDelegateClassName"_ns);
        r.storyboardName = entry->get<NSString>("UISceneStoryboardFile"_ns);
    } else if (!asked && !sceneConfiguration(info) && info) {
        r.storyboardName = info->get<NSString>("UIMainStoryboardFile"_ns);
    }
    return r;
}

// The storyboard's initial controller as the root of a new window of the scene; nil when the
// storyboard cannot be read or has no initial controller.
Ref<UIWindow> windowFromStoryboard(UIStoryboard* storyboard, NSString* storyboardName, UIWindowScene* scene) {
    Ref<UIStoryboard> loaded = storyboard ? Ref<UIStoryboard>(storyboard)
                                          : UIStoryboard::storyboardWithName(storyboardName, NSBundle::mainBundle());
    if (!loaded) return nullptr;
    Ref<NSObject> controller = loaded->instantiateInitialViewController();
    if (!controller) {
        NSLog("Host: the storyboard %@ has no initial view controller", storyboardName);
        return nullptr;
    }
    Ref<UIWindow> window = UIWindow::alloc()->initWithWindowScene(scene);
    window->setRootViewController(controller.get());
    return window;
}

bool sceneHasWindow(UIWindowScene* scene) {
    Ref<NSArray> windows = scene->windows();
    return windows && windows->count() > 0;
}

// The scene's delegate and main window, as the platform makes them: the window from the storyboard
// first, given to the delegate's "window", then scene:willConnectToSession:options:, then the
// window made key and visible (unless the delegate has shown one of its own).
void connectScene(UIWindowScene* scene, const SceneRecipe& recipe) {
    Ref<NSObject> delegate;
    if (recipe.delegateClass)
        delegate = ref_cast<NSObject>(objc::send(objc::allocInstance(recipe.delegateClass), NSObject::sel::init));
    else
        delegate = makeObjectOfClass(recipe.delegateClassName, "scene delegate");
    Ref<UIWindow> window;
    if ((recipe.storyboard || recipe.storyboardName) && !sceneHasWindow(scene))
        window = windowFromStoryboard(recipe.storyboard.get(), recipe.storyboardName.get(), scene);
    if (window) {
        state().windows.push_back(window);
        if (delegate && responds(delegate, objc::sel_registerName("setWindow:"))) delegate->setValueForKey(window, "window"_ns);
    }
    if (delegate) {
        state().sceneDelegates.push_back(delegate);
        scene->setDelegate(delegate);
        sendIfAnswered(delegate.get(), SD::scene_willConnectToSession_options, static_cast<id>(scene),
                       scene->session(), static_cast<id>(nullptr));
    }
    if (window && !scene->keyWindow()) window->makeKeyAndVisible();
}

void runLaunch(NSString* principalClassName, NSString* delegateClassName) {
    // The application and its delegate.
    Class appClass = principalClassName ? UIClassFromStoryboardName(principalClassName->utf8()) : UIApplication::class_();
    if (!appClass || !objc::class_isSubclassOf(appClass, UIApplication::class_()))
        NSException::raise(NSInvalidArgumentException, "Unable to instantiate the UIApplication subclass instance. No class named %@ is loaded.",
                           principalClassName);
    Ref<UIApplication> app = ref_cast<UIApplication>(objc::send(objc::allocInstance(appClass), NSObject::sel::init));
    UIApplication::setSharedApplication(app);
    app->setInitialApplicationState(UIApplicationStateInactive);

    Ref<NSObject> delegate = makeObjectOfClass(delegateClassName, "application delegate");
    state().appDelegate = delegate;
    if (delegate) app->setDelegate(delegate);

    Ref<NSDictionary> info = NSBundle::mainBundle() ? NSBundle::mainBundle()->infoDictionary() : nullptr;
    NSDictionary* config = sceneConfiguration(info);

    // An app without a manifest has its scene before launching, so that its windows find it.
    Ref<UIWindowScene> scene;
    if (!config) scene = makeScene();

    Ref<NSDictionary> options = NSDictionary::dictionary();
    sendIfAnswered(delegate.get(), AD::application_willFinishLaunchingWithOptions, static_cast<id>(app.get()), options.get());
    sendIfAnswered(delegate.get(), AD::application_didFinishLaunchingWithOptions, static_cast<id>(app.get()), options.get());
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidFinishLaunchingNotification, app);

    if (!scene) scene = makeScene();
    connectScene(scene, sceneRecipe(delegate.get(), scene->sessionValue(), info));
    enterForeground();
    updateScreen();
}

void terminate() {
    UIApplication* app = UIApplication::sharedApplication();
    sendIfAnswered(state().appDelegate.get(), AD::applicationWillTerminate, static_cast<id>(app));
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillTerminateNotification, app);
}

// The process's end, once the app's own end work is done (its delegates told, the control socket
// closed). Workers may still be at work then: an upload hashing its package or sending it on the
// URL-session thread, a dispatch worker drawing or packaging. What exit() would run meanwhile (the
// C library's exit handlers and the images' destructors: the crypto library frees its locks, the
// font and text libraries their caches) would pull that from under them, so the process ends
// without them: the standard streams flushed, the handlers registered with at_quick_exit run (the
// control socket's file among them), then quick_exit. The sanitizer build's leak check, which runs
// among the exit handlers, runs here first, with every thread as it stands (as at exit).
[[noreturn]] void endProcess(int status) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::quick_exit(status);
}

}  // namespace

std::vector<std::string> insertLibraries(const char* list) {
    std::vector<std::string> failed;
    if (!list) list = std::getenv("DYLD_INSERT_LIBRARIES");
    if (!list || !*list) return failed;
    std::string_view rest(list);
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string path(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (path.empty()) continue;
        if (!::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            const char* why = ::dlerror();
            NSLog("Host: could not load inserted library %s: %s", path, why ? why : "unknown error");
            failed.push_back(path);
        }
    }
    return failed;
}

void enterBackground() {
    UIApplication* app = UIApplication::sharedApplication();
    if (app->applicationState() == UIApplicationStateBackground) return;
    bool scenes = hasSceneDelegates();
    if (app->applicationState() == UIApplicationStateActive) {
        for (auto& s : connectedScenes()) sendIfAnswered(s->delegate(), SD::sceneWillResignActive, static_cast<id>(s.get()));
        if (!scenes) sendIfAnswered(app->delegate(), AD::applicationWillResignActive, static_cast<id>(app));
        app->setApplicationStateValue(UIApplicationStateInactive);
    }
    for (auto& s : connectedScenes()) sendIfAnswered(s->delegate(), SD::sceneDidEnterBackground, static_cast<id>(s.get()));
    if (!scenes) sendIfAnswered(app->delegate(), AD::applicationDidEnterBackground, static_cast<id>(app));
    app->setApplicationStateValue(UIApplicationStateBackground);
}

void enterForeground() {
    UIApplication* app = UIApplication::sharedApplication();
    if (app->applicationState() == UIApplicationStateActive) return;
    bool scenes = hasSceneDelegates();
    if (app->applicationState() == UIApplicationStateBackground) {
        for (auto& s : connectedScenes()) sendIfAnswered(s->delegate(), SD::sceneWillEnterForeground, static_cast<id>(s.get()));
        if (!scenes) sendIfAnswered(app->delegate(), AD::applicationWillEnterForeground, static_cast<id>(app));
        app->setApplicationStateValue(UIApplicationStateInactive);
    } else {
        // Launch: the scene comes to the foreground for the first time.
        for (auto& s : connectedScenes()) sendIfAnswered(s->delegate(), SD::sceneWillEnterForeground, static_cast<id>(s.get()));
    }
    for (auto& s : connectedScenes()) sendIfAnswered(s->delegate(), SD::sceneDidBecomeActive, static_cast<id>(s.get()));
    if (!scenes) sendIfAnswered(app->delegate(), AD::applicationDidBecomeActive, static_cast<id>(app));
    app->setApplicationStateValue(UIApplicationStateActive);
}

void terminateApplication() {
    gEndAsked = true;
    objc::runloop::stop();
}

}  // namespace host

int UIApplicationMain(int argc, char** argv, NSString* principalClassName, NSString* delegateClassName) {
    using namespace host;
    installSignalHandlers();
    objc::thread::setMainThreadToCurrent();
    auto args = NSMutableArray::array();
    for (int i = 0; i < argc; ++i) args->addObject(NSStr(argv[i] ? argv[i] : ""));
    NSProcessInfo::processInfo()->setArguments(args);
    try {
        DeviceProfile profile = deviceProfileFromEnvironment();
        UIScreen::configureMainScreen(profile);
        // A signal during the start-up ends the app before its next step: what was not started
        // needs no ending.
        if (!endAsked()) {
            insertLibraries();
            objc::loadImages();
        }
        if (!endAsked()) UIFontRegisterApplicationFonts();
        if (const char* socket = std::getenv(kControlSocketVariable); socket && *socket && !endAsked()) {
            std::string error;
            if (!state().control.start(socket, &error)) NSLog("Host: the UI-test control socket did not start: %s", error);
        }
        if (!endAsked()) {
            runLaunch(principalClassName, delegateClassName);
            state().frameTimer = NSTimer::scheduledTimerWithTimeInterval(0.05, true, [](NSTimer*) { updateScreen(); });
            objc::runloop::runMainLoopForever();
            state().frameTimer->invalidate();
            terminate();
        }
    } catch (const objc::Exception& e) {
        NSLog("*** Terminating app due to uncaught exception '%s', reason: '%s'", e.name, e.reason);
        state().control.stop();
        endProcess(1);
    }
    state().control.stop();
    endProcess(0);
}
