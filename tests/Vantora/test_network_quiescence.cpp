// The network wait of a scroll step: which sessions the hooks register, and how long the wait lasts
// against a local server that holds its answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/NSURLSession.h"
#include "Screenshots/NSURLSession+VantoraCommon.h"
#include "Screenshots/UIScrollView+Scrollable.h"
#include "support/HttpServerThread.h"

namespace {

using namespace std::chrono_literals;
using Net = NSURLSession_VantoraCommon;

// A server whose "/held" answers wait until the test lets them go (bounded by ten real seconds);
// "/now" answers at once.
class HoldingServer {
public:
    HoldingServer() : loop_(server_) {
        // The handler captures this and runs on the server's side, so the object must outlive the
        // loop. Each request is counted before it blocks, so a test can tell that the request is
        // in flight rather than merely sent.
        auto held = [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_);
            ++arrived_;
            cv_.notify_all();
            // Waiting gives up m_, which lets arrived() and release() take it meanwhile. The
            // result is ignored: after ten seconds the answer goes out anyway, so a test that
            // fails early cannot block for good. Once released_ is true, a later request passes
            // straight through.
            cv_.wait_for(lock, 10s, [this] { return released_; });
            res.set_content("held", "text/plain");
        };
        server_.Get("/held", held);
        server_.Post("/held", held);
        server_.Get("/now", [](const httplib::Request&, httplib::Response& res) { res.set_content("now", "text/plain"); });
        server_.set_keep_alive_max_count(1);  // no connection outlives its answer
        // The port is chosen here, before the loop starts, so url() can build addresses as soon as
        // the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        started_ = loop_.start();
    }
    ~HoldingServer() {
        // Held handlers are let go first, otherwise stopping could have to sit out their ten
        // seconds. The stop belongs in the destructor's body because the handlers use m_ and cv_,
        // which are destroyed after it.
        release();
        loop_.stop();
    }
    bool started() const { return started_; }
    Ref<NSURL> url(const char* path) const { return NSURL::URLWithString("http://127.0.0.1:" + std::to_string(port_) + path); }
    int arrived() {
        std::lock_guard lock(m_);
        return arrived_;
    }
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    httplib::Server server_;
    // Declared after server_, which it refers to, so it is built later and destroyed earlier.
    test_support::HttpServerThread loop_;
    int port_ = 0;
    bool started_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    int arrived_ = 0;
    bool released_ = false;
};

// Sessions answer on the main queue, so that pumping it runs a wait's whole pass.
Ref<NSURLSession> newSession(const char* description = nullptr) {
    Ref<NSURLSession> session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
                                                                       nullptr, NSOperationQueue::mainQueue());
    // The description is in place before the session makes its first task, because making a task
    // is the moment when the registry decides whether to take the session.
    if (description) {
        Ref<NSString> text = NSStr(description);
        session->setSessionDescription(text);
    }
    return session;
}

// Compares by identity, not equality, so another session with the same configuration does not
// count. A null list means not registered.
bool isRegistered(NSURLSession* session) {
    Ref<NSArray> all = vantora_allSessions();
    return all && all->indexOfObjectIdenticalTo(session) != NSNotFound;
}

// The counter is captured by reference and must outlive the task. The handler ignores its
// arguments, so a failed or cancelled request counts as completed too. It runs on the main queue,
// so the count moves when the test pumps the run loop.
Ref<NSURLSessionDataTask> startTask(NSURLSession* session, const Ref<NSURLRequest>& request, std::atomic<int>& completed) {
    Ref<NSURLSessionDataTask> task =
        session->dataTaskWithRequest(request, [&completed](NSData*, NSURLResponse*, NSError*) { ++completed; });
    task->resume();
    return task;
}

Ref<NSURLRequest> requestFor(const Ref<NSURL>& url, const char* method) {
    Ref<NSMutableURLRequest> request = NSMutableURLRequest::requestWithURL(url);
    request->setHTTPMethod(method);
    return request;
}

// Reads the same clock that VirtualScope replaces, so in the tests below this measures virtual
// seconds, not the time the test really takes.
double secondsSince(objc::clock::Duration start) {
    return std::chrono::duration<double>(objc::clock::now() - start).count();
}

TEST(SessionRegistry, OnlyTheApplicationsGetAndURLTasksRegisterTheirSession) {
    HoldingServer server;
    ASSERT_TRUE(server.started());
    struct Case {
        const char* what;
        const char* description;
        const char* method;  // nullptr: a task made from the URL
        bool registered;
    };
    // The last two rows would qualify by their request, a GET and a plain URL, so their false
    // result can come from the session's description alone.
    const Case cases[] = {
        {"a GET request", nullptr, "GET", true},
        {"a task made from a URL", nullptr, nullptr, true},
        {"a POST request", nullptr, "POST", false},
        {"the messenger's own session", "VantoraMessenger", "GET", false},
        {"the uploader's own session", "VantoraUploader", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh session for each case, so that a registration made by one row cannot show up in
        // the next.
        Ref<NSURLSession> session = newSession(c.description);
        Ref<NSURLSessionDataTask> task =
            c.method ? session->dataTaskWithRequest(requestFor(server.url("/now"), c.method), [](NSData*, NSURLResponse*, NSError*) {})
                     : session->dataTaskWithURL(server.url("/now"), [](NSData*, NSURLResponse*, NSError*) {});
        // The task has not been resumed: creating it is enough to register the session, and no
        // request needs to reach the server.
        EXPECT_EQ(isRegistered(session.get()), c.registered);
        session->invalidateAndCancel();
    }
}

TEST(SessionRegistry, AReleasedSessionLeavesTheRegistry) {
    Weak<NSURLSession> gone;
    // Kept for comparing after the session is gone and never dereferenced.
    const void* address = nullptr;
    {
        Ref<NSURLSession> session = newSession();
        vantora_trackSession(session.get());
        vantora_trackSession(session.get());
        Ref<NSArray> all = vantora_allSessions();
        ASSERT_NE(all, nullptr);
        unsigned long times = 0;
        // The comparison adds 1 for a match and 0 otherwise, so two entries for the session would
        // give 2.
        for (id s : *all) times += s == session.get();
        EXPECT_EQ(times, 1UL);  // once, however often it registers
        gone = session;
        address = session.get();
        session->invalidateAndCancel();
    }
    // The closing brace dropped this test's own references, including the array's. The loop is
    // pumped because the last release may still depend on work queued there. The registry must not
    // keep the session alive, or this would time out.
    EXPECT_TRUE(objc::runloop::runUntil([&] { return gone.expired(); }, 10));
    Ref<NSArray> all = vantora_allSessions();
    ASSERT_NE(all, nullptr);
    for (id s : *all) EXPECT_NE(static_cast<const void*>(s), address);
}

TEST(NetworkQuiescence, WaitsForARunningGetAndThenOneMoreSecond) {
    objc::clock::VirtualScope virtualTime;
    HoldingServer server;
    ASSERT_TRUE(server.started());
    Ref<NSURLSession> session = newSession();
    std::atomic<int> completed{0};
    Ref<NSURLSessionDataTask> task = startTask(session.get(), requestFor(server.url("/held"), "GET"), completed);
    // The wait must start with the request already at the server; otherwise its first query could
    // run before there is anything to find.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return server.arrived() == 1; }, 10));

    auto begun = objc::clock::now();
    objc::Task<void> wait = Net::waitForAllSessions(200);
    objc::runloop::drain();  // the first pass finds the request running
    EXPECT_FALSE(wait.isDone());
    // The server answers three seconds later.
    objc::clock::advance(3s);
    server.release();
    // With the answer delivered, no transfer holds virtual time back, so pumping can carry the
    // wait through its extra second.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return wait.isDone(); }, 60));
    EXPECT_FALSE(wait.failed());
    EXPECT_EQ(completed.load(), 1);
    // The answer, then max(interval, 1000) ms, then a second query that finds nothing running.
    EXPECT_GE(secondsSince(begun), 4.0);
    // With an interval of 200 the pause is max(200, 1000) = 1000 ms, so 3 s held plus 1 s gives 4
    // s. Staying below 5 s rules out a second full pause.
    EXPECT_LT(secondsSince(begun), 5.0);
    session->invalidateAndCancel();
}

TEST(NetworkQuiescence, PostsAndTheLibrarysOwnSessionsAreNotWaitedFor) {
    objc::clock::VirtualScope virtualTime;
    HoldingServer server;
    ASSERT_TRUE(server.started());
    Ref<NSURLSession> application = newSession();
    Ref<NSURLSession> messenger = newSession("VantoraMessenger");
    std::atomic<int> completed{0};
    Ref<NSURLSessionDataTask> post = startTask(application.get(), requestFor(server.url("/held"), "POST"), completed);
    Ref<NSURLSessionDataTask> poll = startTask(messenger.get(), requestFor(server.url("/held"), "GET"), completed);
    // Both requests are in flight before the wait begins, so a quick finish cannot be due to an
    // idle network.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return server.arrived() == 2; }, 10));
    auto begun = objc::clock::now();
    objc::Task<void> wait = Net::waitForAllSessions(200);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return wait.isDone(); }, 10));
    // Less than a second means that not even the extra pause was spent: the first query found
    // nothing to wait for.
    EXPECT_LT(secondsSince(begun), 1.0);
    EXPECT_EQ(completed.load(), 0);  // both still held
    server.release();
    // Both handlers count into a local variable, so they have to run before this frame ends.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return completed.load() == 2; }, 10));
    application->invalidateAndCancel();
    messenger->invalidateAndCancel();
}

TEST(NetworkQuiescence, ARequestThatNeverEndsHoldsTheWaitOnlyToItsBound) {
    objc::clock::VirtualScope virtualTime;
    HoldingServer server;
    ASSERT_TRUE(server.started());
    Ref<NSURLSession> session = newSession();
    std::atomic<int> completed{0};
    Ref<NSURLSessionDataTask> task = startTask(session.get(), requestFor(server.url("/held"), "GET"), completed);
    ASSERT_TRUE(objc::runloop::runUntil([&] { return server.arrived() == 1; }, 10));
    auto begun = objc::clock::now();
    objc::Task<void> wait = Net::waitForAllSessions(200);
    // A transfer in flight keeps virtual time still; the test moves it a second at a time.
    for (int i = 0; i < 120 && !wait.isDone(); ++i) {
        // One round moves the clock and then lets the wait react. The loop stops after 120 virtual
        // seconds, so a wait without a bound fails the assertion below instead of hanging.
        objc::clock::advance(1s);
        objc::runloop::drain();
    }
    ASSERT_TRUE(wait.isDone());
    // Reaching the bound ends the wait normally, not as an error, although the request is still
    // running.
    EXPECT_FALSE(wait.failed());
    EXPECT_GE(secondsSince(begun), KZTNetworkWaitLimitSeconds);
    // The bound may be noticed late, while a query is still out, hence the allowance above the
    // limit.
    EXPECT_LT(secondsSince(begun), KZTNetworkWaitLimitSeconds + 2 * KZTTaskCompletionTimeoutSeconds);
    EXPECT_EQ(completed.load(), 0);
    server.release();
    // The handler counts into this test's frame: it has run before the test ends.
    ASSERT_TRUE(objc::runloop::runUntil([&] { return completed.load() == 1; }, 10));
    session->invalidateAndCancel();
}

TEST(NetworkQuiescence, AScrollStepWaitsForWhatTheApplicationLoadsLazily) {
    objc::clock::VirtualScope virtualTime;
    HoldingServer server;
    ASSERT_TRUE(server.started());
    Ref<NSURLSession> session = newSession();
    std::atomic<int> completed{0};
    Ref<UIScrollView> view = objc::ref_cast<UIScrollView>(
        objc::init(UIScrollView::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 390, 800)));
    view->setContentSize(CGSizeMake(390, 2000));
    std::vector<double> seen;
    // Declared outside the step block so that the task stays referenced after the block returns.
    Ref<NSURLSessionDataTask> load;
    bool done = false;
    auto begun = objc::clock::now();
    objc::send(view.get(), UIScrollView_Scrollable::sel::scrollContentWithAxis, 2UL, 0.0, 100UL, false,
               KZTScrollStep([&](UIScrollView* v, KZTScrollStepReply reply) {
                   seen.push_back(v->contentOffset().y);
                   // The first screen asks for the rows below it.
                   if (seen.size() == 1) load = startTask(session.get(), requestFor(server.url("/held"), "GET"), completed);
                   reply(true);
               }),
               KZTScrollCompletion([&](NSError*) { done = true; }));
    ASSERT_TRUE(objc::runloop::runUntil([&] { return server.arrived() == 1; }, 10));
    // The step has moved and its pause is over, but no call comes until the rows have.
    objc::clock::advance(200ms);
    // Several rounds give work that queues further work the chance to run, so a second step call
    // made too early would show in seen.
    for (int i = 0; i < 20; ++i) objc::runloop::drain();
    EXPECT_EQ(view->contentOffset().y, 800);
    EXPECT_EQ(seen.size(), 1u);
    objc::clock::advance(3s);
    server.release();
    ASSERT_TRUE(objc::runloop::runUntil([&] { return done; }, 60));
    // The view is 800 high and its content 2000, so the last offset is 2000 - 800 = 1200. The
    // third step is therefore cut from 1600 to 1200.
    EXPECT_EQ(seen, (std::vector<double>{0, 800, 1200}));
    EXPECT_EQ(completed.load(), 1);
    // 0.2 s advanced for the pause, 3 s until the answer and 1 s of quiet make 4.2 s.
    EXPECT_GE(secondsSince(begun), 4.2);  // the pause, the answer, a second more, then nothing running
    session->invalidateAndCancel();
}

TEST(NetworkQuiescence, LazyLoadingOffInstallsNoHooks) {
    // The threadsafe style runs the test binary afresh for the child. A plain fork would inherit
    // the hooks this process has already installed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set before the child starts, since it takes its environment from this process.
    setenv("VANTORA_LAZY_LOADING", "NO", 1);
    // A new process loads the library with the switch set: its GET tasks register nothing.
    EXPECT_EXIT(
        {
            Ref<NSURLSession> session = newSession();
            Ref<NSURLSessionDataTask> task =
                session->dataTaskWithURL(NSURL::URLWithString("http://127.0.0.1:9/"), [](NSData*, NSURLResponse*, NSError*) {});
            std::exit(isRegistered(session.get()) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // Removed again so that later tests and their child processes do not inherit the switch.
    unsetenv("VANTORA_LAZY_LOADING");
    for (const char* other : {"no", "0"}) {
        SCOPED_TRACE(other);
        setenv("VANTORA_LAZY_LOADING", other, 1);
        // The exit codes are swapped here: 0 now means registered. Lowercase "no" and "0" do not
        // turn the hooks off, unlike "NO". The task is never resumed, so nothing needs to listen
        // at that address.
        EXPECT_EXIT(
            {
                Ref<NSURLSession> session = newSession();
                Ref<NSURLSessionDataTask> task = session->dataTaskWithURL(NSURL::URLWithString("http://127.0.0.1:9/"),
                                                                          [](NSData*, NSURLResponse*, NSError*) {});
                std::exit(isRegistered(session.get()) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        unsetenv("VANTORA_LAZY_LOADING");
    }
}

}  // namespace
