// URL sessions against real local servers (cpp-httplib on 127.0.0.1, port chosen by the system).
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT  // the packaged library is built with it; the Request layout depends on it
#endif
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSOperationQueue.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLSession.h"
#include "Foundation/NSValue.h"
#include "support/ClosedPort.h"
#include "support/HttpServerThread.h"

using namespace std::chrono_literals;
using test_support::ClosedPort;

namespace {

constexpr auto kWait = 10s;  // upper bound of every wait; a healthy run takes milliseconds

// What one completion handler saw.
struct Completion {
    // The handler writes the fields below under this lock on another thread. Tests read them
    // without it after wait() has returned, because wait() took the same mutex after the handler
    // let it go.
    std::mutex m;
    std::condition_variable cv;
    // A count instead of a flag, so that a second call of the handler shows. wait() is satisfied
    // by the first call; tests that check for exactly one call drain the queue before they
    // compare.
    int calls = 0;
    // The handler receives plain pointers; these references keep the objects alive for the checks
    // that follow the call.
    Ref<NSData> data;
    Ref<NSURLResponse> response;
    Ref<NSError> error;
    std::thread::id thread;
    // Used for comparing identity with the expected queue; it holds no reference to it.
    NSOperationQueue* queue = nullptr;
    // Keeps -1 when the handler found no task to ask, either because the field below was not set
    // or because the task was already gone.
    long stateInHandler = -1;
    // Weak, so that recording a completion does not prolong the life of the task. It has to be set
    // before resume(), as the handler reads it from another thread.
    Weak<NSURLSessionTask> task;

    // The closure holds the plain address of this object, so the Completion must stay in place and
    // alive until the handler has run. Tests ensure this by waiting before the object leaves its
    // scope.
    NSURLSessionCompletionHandler handler() {
        return [this](NSData* d, NSURLResponse* r, NSError* e) {
            std::lock_guard lock(m);
            ++calls;
            data = d;
            response = r;
            error = e;
            thread = std::this_thread::get_id();
            queue = NSOperationQueue::currentQueue();
            // lock() yields a strong reference for the length of the statement, so the task cannot
            // vanish between the check and the reading of its state.
            if (Ref<NSURLSessionTask> t = task.lock()) stateInHandler = t->state();
            // Notified while the lock is held: the waiting thread cannot return from wait() and
            // destroy the condition variable before this call is done with it.
            cv.notify_all();
        };
    }
    // Returns false when the bound runs out. The predicate is also tested before sleeping, so a
    // handler that ran before this call is not missed.
    bool wait() {
        std::unique_lock lock(m);
        return cv.wait_for(lock, kWait, [&] { return calls > 0; });
    }
    // Null both when there is no response and when the response is not an HTTP one, so a caller
    // has to check it before use.
    NSHTTPURLResponse* http() { return dynamic_cast<NSHTTPURLResponse*>(response.get()); }
};

// Runs a task and waits for its completion.
void run(const Ref<NSURLSessionTask>& task, Completion& c) {
    // Must come before resume(): the handler may run at once on another thread, and it reads this
    // field for stateInHandler.
    c.task = task;
    task->resume();
    // A fatal assertion returns from the function it stands in, here run(), and the calling test
    // goes on with its next line.
    ASSERT_TRUE(c.wait()) << "no completion within the bound";
}

// Waits until every operation queued so far on the session's delegate queue has run: a second
// completion queued by the end of a task would have run by then.
void drain(NSURLSession* session) { session->delegateQueue()->waitUntilAllOperationsAreFinished(); }

// Holds copies, because the httplib request ends with its handler while tests look at the record
// later. The target is the text from the request line, which for a proxy request is a whole URL.
struct Recorded {
    std::string method, path, target, body;
    httplib::Headers headers;
};

// A local HTTP server recording every request it receives.
class LocalServer {
public:
    LocalServer() {
        server_.set_keep_alive_max_count(1);  // each answer closes its connection, so stop() never waits for idle ones
        // Binding here rather than in start() makes the port known at once, so url() can be used
        // before the loop runs.
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    // The handler threads use the mutex and the record of this object, so the loop has to end
    // before the members are destroyed.
    ~LocalServer() { stop(); }

    // Returns once the server's loop runs (false when it did not begin within the bound).
    bool start() { return loop_.start(); }
    // Letting held handlers go comes first; otherwise one that sits in hold() could delay the end
    // of the loop by up to kWait. With the fixture this runs twice, from TearDown and again from
    // the destructor.
    void stop() {
        release();
        loop_.stop();
    }
    httplib::Server& server() { return server_; }
    int port() const { return port_; }
    std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
    Ref<NSURL> URL(std::string_view path) const { return NSURL::URLWithString(url(path)); }

    // Handlers run on httplib's worker threads and may overlap, hence the lock. A handler calls
    // this before it holds or answers, so a test can learn of a request that is still unanswered.
    void record(const httplib::Request& req) {
        std::lock_guard lock(m_);
        requests_.push_back({req.method, req.path, req.target, req.body, req.headers});
        cv_.notify_all();
    }
    // Returns a copy made under the lock, so a test can examine it while handlers go on recording.
    // Each call makes a new one, and references into it end with the expression unless an element
    // is copied out.
    std::vector<Recorded> requests() {
        std::lock_guard lock(m_);
        return requests_;
    }
    // Counts from the creation of the server, not from this call: a test that has already made one
    // request waits for 2 to see the next. Returns false when the bound runs out.
    bool waitForRequests(size_t n) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, kWait, [&] { return requests_.size() >= n; });
    }
    // Blocks a handler until release() or the bound runs out.
    void hold() {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, kWait, [&] { return released_; });
    }
    // Lasting: nothing sets the flag back, so a hold() that begins after this returns immediately.
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    httplib::Server server_;
    // Declared after server_, which it refers to, so that it is built later and destroyed earlier.
    test_support::HttpServerThread loop_{server_};
    int port_ = -1;
    std::mutex m_;
    // Shared by waitForRequests() and hold(). Both record() and release() notify all waiters, and
    // each waiter's predicate decides whether the wake-up concerned it.
    std::condition_variable cv_;
    std::vector<Recorded> requests_;
    bool released_ = false;
};

// The marker text sets a missing field apart from one with an empty value, and lets a table of
// expectations state absence as an ordinary string.
std::string headerOf(const Recorded& r, const std::string& name) {
    auto it = r.headers.find(name);  // httplib compares names without case
    return it == r.headers.end() ? std::string("<absent>") : it->second;
}

// Gives each test its own server on its own port and its own ephemeral session. GoogleTest builds
// a new fixture object per test, so recorded requests are counted from zero. The handlers record
// first and answer afterwards, which lets a test check both ends of one exchange.
class URLSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        // The digits in the path become the status and part of the body: "/status/404" is answered
        // with status 404 and "body-404".
        s.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            int code = std::stoi(req.matches[1]);
            res.status = code;
            res.set_header("X-Custom-Header", "yes");
            res.set_content("body-" + std::to_string(code), "text/plain; charset=utf-8");
        });
        // Despite the name, the answer is the size of the received body, not the body itself;
        // tests compare the content through the recorded request. A PUT gets 201, so its answer
        // differs from that of the other methods.
        auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            res.status = req.method == "PUT" ? 201 : 200;
            res.set_content(std::to_string(req.body.size()), "application/json");
        };
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Get("/echo", echo);
        // Recorded before it is held, so waitForRequests() can return while the answer is still
        // outstanding. That is the moment in which tests cancel or suspend the task.
        s.Get("/hold", [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            server.hold();
            res.set_content("late", "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            server.hold();  // longer than any time-out; released by the fixture at the latest
            res.set_content("too late", "text/plain");
        });
        // The client follows to "/status/200", whose handler records as well, so one load of this
        // path leaves two records.
        s.Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
            server.record(req);
            res.set_redirect("/status/200");
        });
        ASSERT_TRUE(server.start()) << "the local server did not start";
        session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
    }
    void TearDown() override {
        // The order matters: held handlers are let go, then the client's tasks are cancelled, and
        // the server ends last, when the session no longer has work for it.
        server.release();
        // TearDown also runs when an assertion in SetUp failed, and the session is then still
        // null.
        if (session) session->invalidateAndCancel();
        server.stop();
    }

    LocalServer server;
    // Declared after the server, so the session's reference is dropped before the server is
    // destroyed.
    Ref<NSURLSession> session;
};

// Requests and responses ------------------------------------------------------------------------

TEST(URLRequest, DefaultsAndHeaderFieldsMatchedWithoutCase) {
    // The ".invalid" domain is reserved and never resolves. It serves here as text to build
    // requests from; no task is started.
    auto url = NSURL::URLWithString("http://example.invalid/a");
    auto r = NSMutableURLRequest::requestWithURL(url);
    EXPECT_EQ(r->HTTPMethod()->utf8(), "GET");
    EXPECT_EQ(r->timeoutInterval(), 60.0);
    EXPECT_EQ(r->cachePolicy(), NSURLRequestUseProtocolCachePolicy);
    // Without any field the request gives null, not an empty dictionary.
    EXPECT_FALSE(r->allHTTPHeaderFields());

    r->setValueForHTTPHeaderField("application/json", "Content-Type");
    r->setValueForHTTPHeaderField("text/plain", "content-type");  // replaces, keeps the first spelling
    // Adding joins values with a comma and no space, also when the second call spells the name
    // differently: "a" and then "b" read back as "a,b".
    r->addValueForHTTPHeaderField("a", "X-List");
    r->addValueForHTTPHeaderField("b", "x-list");
    EXPECT_EQ(r->valueForHTTPHeaderField("CONTENT-TYPE")->utf8(), "text/plain");
    EXPECT_EQ(r->valueForHTTPHeaderField("X-LIST")->utf8(), "a,b");
    Ref<NSDictionary> all = r->allHTTPHeaderFields();
    ASSERT_TRUE(all);
    // Four calls left two fields, since the names that differ in case alone were merged.
    EXPECT_EQ(all->count(), 2u);
    // The dictionary is searched by the exact key, so this also shows which of the two spellings
    // was kept.
    EXPECT_TRUE(all->objectForKey("Content-Type"_ns));
    // A null value removes the field, again without regard to the spelling of its name.
    r->setValueForHTTPHeaderField(nullptr, "x-list"_ns);
    EXPECT_FALSE(r->valueForHTTPHeaderField("X-List"));

    r->setHTTPMethod("POST");
    // The cast gives the null pointer the type NSString*. A null method brings back the default,
    // GET.
    r->setHTTPMethod(static_cast<NSString*>(nullptr));
    EXPECT_EQ(r->HTTPMethod()->utf8(), "GET");

    auto withPolicy = NSURLRequest::requestWithURL(url, NSURLRequestReloadIgnoringLocalAndRemoteCacheData, 20);
    // Compared with the number instead of the constant, which pins the numeric value of the
    // policy.
    EXPECT_EQ(withPolicy->cachePolicy(), 4u);
    EXPECT_EQ(withPolicy->timeoutInterval(), 20.0);
    // Key-value coding reaches the properties.
    EXPECT_EQ(objc::ref_cast<NSString>(withPolicy->valueForKey("HTTPMethod"_ns))->utf8(), "GET");
}

// Two separations are checked: the request from the mutable data it was given, and the copy from
// the request it was made of. The changes to PUT and X-After come after the copy, so the copy
// still has GET and lacks the field.
TEST(URLRequest, CopiesAreIndependent) {
    auto r = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://example.invalid/"));
    auto body = NSMutableData::data();
    body->appendBytes("abc", 3);
    r->setHTTPBody(body);
    body->appendBytes("def", 3);  // the request kept the bytes it was given
    EXPECT_EQ(r->HTTPBody()->view(), "abc");
    Ref<NSURLRequest> frozen = r->copyRequest();
    r->setHTTPMethod("PUT");
    r->setValueForHTTPHeaderField("1", "X-After");
    EXPECT_EQ(frozen->HTTPMethod()->utf8(), "GET");
    EXPECT_FALSE(frozen->valueForHTTPHeaderField("X-After"));
    EXPECT_EQ(frozen->HTTPBody()->view(), "abc");
}

// A null content type or length in a row means that the header is not sent. The type and the
// charset come out in lower case, and quotes around the charset are dropped. A length of "0" stays
// 0, while an absent one and the unreadable "x" both give -1, so an empty body differs from an
// unknown length.
TEST(URLResponse, ContentTypeAndLengthAreRead) {
    struct Case {
        const char* contentType;
        const char* length;
        const char* mime;
        const char* encoding;
        long long expected;
    } cases[] = {
        {"text/plain; charset=UTF-8", "12", "text/plain", "utf-8", 12},
        {"Application/JSON", nullptr, "application/json", nullptr, -1},
        {"text/html;charset=\"iso-8859-1\"", "0", "text/html", "iso-8859-1", 0},
        {nullptr, "x", nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        // A new list for each row, so no header carries over from the row before.
        objc::http::HeaderList h;
        if (c.contentType) h.set("Content-Type", c.contentType);
        if (c.length) h.set("Content-Length", c.length);
        h.set("X-Thing", "v");
        Ref url = NSURL::URLWithString("http://h.invalid/");
        auto r = NSHTTPURLResponse::responseWithURL(url, 200, "HTTP/1.1", h);
        SCOPED_TRACE(c.contentType ? c.contentType : "(none)");
        // Null is turned into "(nil)" on both sides, so a missing value can be compared like any
        // other text and is not dereferenced.
        EXPECT_EQ(r->MIMEType() ? r->MIMEType()->utf8() : "(nil)", c.mime ? c.mime : "(nil)");
        EXPECT_EQ(r->textEncodingName() ? r->textEncodingName()->utf8() : "(nil)", c.encoding ? c.encoding : "(nil)");
        EXPECT_EQ(r->expectedContentLength(), c.expected);
        EXPECT_EQ(r->valueForHTTPHeaderField("x-THING")->utf8(), "v");
    }
}

// Status codes, headers, bodies -----------------------------------------------------------------

TEST_F(URLSessionTest, HTTPStatusesCompleteWithBodyAndHeadersAndNoError) {
    // 404 and 500 are answers like 200 as far as loading goes: the server was reached and replied.
    // The status therefore goes into the response, and the error stays null.
    for (int code : {200, 404, 500}) {
        SCOPED_TRACE(code);
        Completion c;
        auto task = session->dataTaskWithURL(server.URL("/status/" + std::to_string(code)), c.handler());
        run(task, c);
        EXPECT_FALSE(c.error);
        ASSERT_TRUE(c.http());
        EXPECT_EQ(c.http()->statusCode(), code);
        EXPECT_EQ(c.data->view(), "body-" + std::to_string(code));
        EXPECT_EQ(c.http()->valueForHTTPHeaderField("x-custom-header")->utf8(), "yes");
        EXPECT_EQ(c.http()->MIMEType()->utf8(), "text/plain");
        EXPECT_EQ(c.http()->textEncodingName()->utf8(), "utf-8");
        EXPECT_EQ(c.http()->URL()->absoluteString()->utf8(), server.url("/status/" + std::to_string(code)));
        // The dictionary keeps the names as the server wrote them.
        EXPECT_TRUE(c.http()->allHeaderFields()->objectForKey("X-Custom-Header"_ns));
        // Pointers are compared: the task and the handler share one response object.
        EXPECT_EQ(task->response(), c.response.get());
        // Just the body counts, not the header lines: "body-200" makes 8 bytes.
        EXPECT_EQ(task->countOfBytesReceived(), static_cast<long long>(c.data->length()));
    }
}

TEST_F(URLSessionTest, MethodHeadersAndBodyReachTheServer) {
    auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    // X-Session is set by the session alone. X-Both is set here and again by the request as
    // "x-both", so merging the two sources has to ignore case.
    Ref headers = NSDictionary::dictionaryWithPairs( {{"X-Session"_ns, "from-session"_ns}, {"X-Both"_ns, "session"_ns}});
    config->setHTTPAdditionalHeaders(headers);
    auto s = NSURLSession::sessionWithConfiguration(config);
    auto r = NSMutableURLRequest::requestWithURL(server.URL("/echo"));
    r->setHTTPMethod("POST");
    r->setValueForHTTPHeaderField("application/json", "Content-Type");
    r->setValueForHTTPHeaderField("request", "x-both");
    r->setHTTPBody(NSData::dataWithString(R"({"name":"TAKE_SNAPSHOT","payload":[1,2]})"));
    Completion c;
    run(s->dataTaskWithRequest(r, c.handler()), c);
    ASSERT_FALSE(c.error) << c.error->localizedDescription()->utf8();
    ASSERT_EQ(server.requests().size(), 1u);
    // The record is copied out because requests() returns a temporary vector.
    Recorded got = server.requests()[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, R"({"name":"TAKE_SNAPSHOT","payload":[1,2]})");
    EXPECT_EQ(headerOf(got, "Content-Type"), "application/json");
    EXPECT_EQ(headerOf(got, "X-Session"), "from-session");
    EXPECT_EQ(headerOf(got, "X-Both"), "request");  // the request's own field wins
    // An Expect field would ask the server for an interim answer before the body is sent; none may
    // be added to the request.
    EXPECT_EQ(headerOf(got, "Expect"), "<absent>");
    // The fixture ends its own session only, so a session made inside a test is ended there.
    s->finishTasksAndInvalidate();
}

// GET and DELETE without a body carry no Content-Length at all, while POST and PUT state a length
// of 0, which tells the server that the body is empty and not merely unannounced.
TEST_F(URLSessionTest, MethodsWithoutBody) {
    struct Case {
        const char* method;
        const char* contentLength;
    } cases[] = {{"GET", "<absent>"}, {"DELETE", "<absent>"}, {"POST", "0"}, {"PUT", "0"}};
    size_t n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        auto r = NSMutableURLRequest::requestWithURL(server.URL("/echo"));
        r->setHTTPMethod(k.method);
        Completion c;
        run(session->dataTaskWithRequest(r, c.handler()), c);
        ASSERT_FALSE(c.error);
        // Records accumulate over the loop, so the expected count rises by one per row, from 1 to
        // 4, and back() is the request of the current row.
        ASSERT_EQ(server.requests().size(), ++n);
        EXPECT_EQ(server.requests().back().method, k.method);
        EXPECT_EQ(headerOf(server.requests().back(), "Content-Length"), k.contentLength);
    }
}

TEST_F(URLSessionTest, RedirectsAreFollowedAndTheResponseNamesTheTarget) {
    Completion c;
    auto task = session->dataTaskWithURL(server.URL("/redirect"), c.handler());
    run(task, c);
    ASSERT_TRUE(c.http());
    EXPECT_EQ(c.http()->statusCode(), 200);
    EXPECT_EQ(c.http()->URL()->absoluteString()->utf8(), server.url("/status/200"));
    // The current request moves on to the target of the redirect, while the original request keeps
    // the address the task was created with.
    EXPECT_EQ(task->currentRequest()->URL()->absoluteString()->utf8(), server.url("/status/200"));
    EXPECT_EQ(task->originalRequest()->URL()->absoluteString()->utf8(), server.url("/redirect"));
}

// Uploads ---------------------------------------------------------------------------------------

TEST_F(URLSessionTest, UploadFromFileSendsTheExactBytes) {
    // 1 << 20 is 1048576 bytes, one mebibyte, so the body is far larger than a single network
    // packet.
    std::vector<uint8_t> bytes(1 << 20);
    // Bytes 0, 1 and 2 become 0, 221 and 187: for i = 1, 7919 >> 3 is 989, whose low eight bits
    // are 221. Zero bytes and values above 127 both occur, so handling the body as text would
    // alter it. The pattern repeats every 2048 bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7919u) >> 3);
    // The process id keeps test processes that run at the same time from using one file.
    std::string path = NSTemporaryDirectory()->utf8() + "/urlsession-upload-" + std::to_string(::getpid()) + ".bin";
    ASSERT_TRUE(NSData::dataWithVector(bytes)->writeToFile(NSStr(path), true));

    auto r = NSMutableURLRequest::requestWithURL(server.URL("/echo"));
    r->setHTTPMethod("PUT");
    r->setValueForHTTPHeaderField("x-vantora-vhs/ios", "Content-Type");
    Completion c;
    Ref fileURL = NSURL::fileURLWithPath(path);
    auto task = session->uploadTaskWithRequestFromFile(r, fileURL, c.handler());
    EXPECT_TRUE(objc::isKindOf<NSURLSessionUploadTask>(task.get()));
    run(task, c);
    // Removed after run(), because the upload reads the file, and before the assertions, because
    // one that fails leaves the test early.
    std::remove(path.c_str());
    ASSERT_FALSE(c.error);
    EXPECT_EQ(c.http()->statusCode(), 201);
    ASSERT_EQ(server.requests().size(), 1u);
    Recorded got = server.requests()[0];
    EXPECT_EQ(got.method, "PUT");
    EXPECT_EQ(headerOf(got, "Content-Length"), std::to_string(bytes.size()));
    EXPECT_EQ(headerOf(got, "Content-Type"), "x-vantora-vhs/ios");
    // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not two bodies of a
    // mebibyte each.
    EXPECT_TRUE(got.body == std::string(bytes.begin(), bytes.end())) << "the server got different bytes";
    // Both counters are in bytes of the body; the request's header lines are not part of them.
    EXPECT_EQ(task->countOfBytesSent(), static_cast<long long>(bytes.size()));
    EXPECT_EQ(task->countOfBytesExpectedToSend(), static_cast<long long>(bytes.size()));
}

// The request carries a body of its own, "ignored", so the record shows which of the two was sent.
TEST_F(URLSessionTest, UploadFromDataUsesTheGivenBodyNotTheRequests) {
    auto r = NSMutableURLRequest::requestWithURL(server.URL("/echo"));
    r->setHTTPMethod("POST");
    Ref body2 = NSData::dataWithString("ignored");
    r->setHTTPBody(body2);
    Completion c;
    Ref body3 = NSData::dataWithString("payload");
    run(session->uploadTaskWithRequestFromData(r, body3, c.handler()), c);
    ASSERT_FALSE(c.error);
    EXPECT_EQ(server.requests().at(0).body, "payload");
}

TEST_F(URLSessionTest, UploadFromMissingFileFailsWithFileDoesNotExist) {
    auto r = NSMutableURLRequest::requestWithURL(server.URL("/echo"));
    r->setHTTPMethod("PUT");
    Completion c;
    Ref fileURL = NSURL::fileURLWithPath("/nonexistent/dir/file.vhs");
    run(session->uploadTaskWithRequestFromFile(r, fileURL, c.handler()), c);
    ASSERT_TRUE(c.error);
    // The missing file is reported in the URL error domain, like a failure of the network, so
    // callers handle a single domain.
    EXPECT_EQ(c.error->domain()->utf8(), "NSURLErrorDomain");
    EXPECT_EQ(c.error->code(), NSURLErrorFileDoesNotExist);
    EXPECT_FALSE(c.response);
    // Nothing was recorded, so the failure came before any request reached the server.
    EXPECT_TRUE(server.requests().empty());
}

// Where and how often completions run -----------------------------------------------------------

TEST_F(URLSessionTest, CompletionRunsOnceOnTheDelegateQueueAfterTheStateCompletes) {
    Ref<NSOperationQueue> queue = NSOperationQueue::new_();
    // One operation at a time, so completions on this queue cannot overlap.
    queue->setMaxConcurrentOperationCount(1);
    auto s = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr,
                                                    queue);
    EXPECT_EQ(s->delegateQueue(), queue.get());
    Completion c;
    run(s->dataTaskWithURL(server.URL("/status/200"), c.handler()), c);
    drain(s);
    EXPECT_EQ(c.calls, 1);
    EXPECT_NE(c.thread, std::this_thread::get_id());
    EXPECT_EQ(c.queue, queue.get());
    // run() stored the task in c.task, which let the handler read its state. The task must already
    // be completed by the time its handler runs.
    EXPECT_EQ(c.stateInHandler, NSURLSessionTaskStateCompleted);

    // Without a queue the session makes its own serial one; completions run there.
    EXPECT_EQ(session->delegateQueue()->maxConcurrentOperationCount(), 1);
    // A second Completion, since the first already has a call counted and wait() on it would
    // return at once.
    Completion d;
    run(session->dataTaskWithURL(server.URL("/status/200"), d.handler()), d);
    EXPECT_EQ(d.queue, session->delegateQueue());
    EXPECT_NE(d.thread, std::this_thread::get_id());
    s->finishTasksAndInvalidate();
}

TEST_F(URLSessionTest, ManyTasksInFlightAllCompleteOnce) {
    constexpr int kTasks = 40;
    // Held by pointer: a Completion contains a mutex and cannot be moved, and its handler keeps
    // its address, so growth of the vector must not affect it.
    std::vector<std::unique_ptr<Completion>> cs;
    for (int i = 0; i < kTasks; ++i) {
        cs.push_back(std::make_unique<Completion>());
        // The returned reference is dropped at the end of the statement, so the session itself has
        // to keep a running task alive until it completes.
        session->dataTaskWithURL(server.URL("/status/200"), cs.back()->handler())->resume();
    }
    // Waiting begins after the last task was started, so the tasks can overlap. The calls are
    // counted after the drain further down, when a repeated completion would have shown.
    for (auto& c : cs) ASSERT_TRUE(c->wait());
    drain(session);
    for (auto& c : cs) {
        EXPECT_EQ(c->calls, 1);
        EXPECT_EQ(c->data->view(), "body-200");
    }
}

// Failures --------------------------------------------------------------------------------------

TEST_F(URLSessionTest, IdleRequestTimesOut) {
    // The server holds its answer for up to 10 s while the request allows 0.3 s, so the time-out
    // comes first. The connection itself succeeds; what is missing is the answer.
    auto r = NSMutableURLRequest::requestWithURL(server.URL("/slow"), NSURLRequestReloadIgnoringLocalCacheData, 0.3);
    Completion c;
    auto task = session->dataTaskWithRequest(r, c.handler());
    run(task, c);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->domain()->utf8(), "NSURLErrorDomain");
    EXPECT_EQ(c.error->code(), NSURLErrorTimedOut);
    EXPECT_EQ(c.error->localizedDescription()->utf8(), "The request timed out.");
    // The cast gives null when the entry is missing or is not a string; the assertion after it
    // covers both.
    auto* failing = dynamic_cast<NSString*>(c.error->userInfo()->objectForKey(NSURLErrorFailingURLStringErrorKey));
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->utf8(), server.url("/slow"));
    EXPECT_TRUE(dynamic_cast<NSURL*>(c.error->userInfo()->objectForKey(NSURLErrorFailingURLErrorKey)));
    EXPECT_FALSE(c.data);
    // Pointers are compared: the task keeps the same error object that the handler received.
    EXPECT_EQ(task->error(), c.error.get());
}

TEST(URLSessionFailures, ClosedPortFailsAtOnceWithoutWaitingForConnectivity) {
    auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    // Set explicitly, because the outcome depends on it: with false a refused connection is
    // reported, with true the task goes on waiting.
    config->setWaitsForConnectivity(false);
    auto s = NSURLSession::sessionWithConfiguration(config);
    ClosedPort closed;
    auto url = NSURL::URLWithString(closed.url("/x"));
    Completion c;
    run(s->dataTaskWithURL(url, c.handler()), c);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->code(), NSURLErrorCannotConnectToHost);
    EXPECT_EQ(c.error->localizedDescription()->utf8(), "Could not connect to the server.");
    EXPECT_FALSE(c.response);
}

TEST(URLSessionFailures, WaitingForConnectivityEndsWithTheResourceTimeOut) {
    auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    config->setWaitsForConnectivity(true);
    // Nothing begins to listen on the port, so this limit of half a second is what ends the task.
    // The error is therefore a time-out and not a failure to connect.
    config->setTimeoutIntervalForResource(0.5);
    auto s = NSURLSession::sessionWithConfiguration(config);
    ClosedPort closed;
    Completion c;
    run(s->dataTaskWithURL(NSURL::URLWithString(closed.url("/")), c.handler()), c);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->code(), NSURLErrorTimedOut);
}

TEST(URLSessionFailures, WaitingForConnectivityReachesAServerThatComesUpLater) {
    ClosedPort closed;
    int port = closed.port();
    auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    config->setWaitsForConnectivity(true);
    // Below the 10 s of kWait, so a task that cannot connect ends with its own error before wait()
    // gives up, and the test can report the code.
    config->setTimeoutIntervalForResource(8);
    auto s = NSURLSession::sessionWithConfiguration(config);
    Completion c;
    auto task = s->dataTaskWithURL(NSURL::URLWithString("http://127.0.0.1:" + std::to_string(port) + "/up"), c.handler());
    // run() is not used here, since it would wait at once, and the server the task needs is
    // started only after resume().
    c.task = task;
    task->resume();
    // The first attempts find nothing listening; then the server starts on that port.
    std::this_thread::sleep_for(300ms);
    // Declared before the loop that refers to it, so it is destroyed after that loop.
    httplib::Server late;
    late.set_keep_alive_max_count(1);
    late.Get("/up", [](const httplib::Request&, httplib::Response& res) { res.set_content("up", "text/plain"); });
    // The port is given up here so that the server can bind the very number the waiting task keeps
    // trying.
    closed.release();
    ASSERT_TRUE(late.bind_to_port("127.0.0.1", port));
    test_support::HttpServerThread loop(late);
    ASSERT_TRUE(loop.start());
    // The result is kept and the loop stopped before the assertions, so a failed one does not
    // leave the test with the server still running.
    bool done = c.wait();
    loop.stop();
    ASSERT_TRUE(done);
    ASSERT_FALSE(c.error) << c.error->code();
    EXPECT_EQ(c.data->view(), "up");
}

TEST(URLSessionFailures, UnsupportedSchemesAndFileURLs) {
    auto s = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration());
    {
        // Each load has its own scope and its own Completion, so no result of the previous load
        // can satisfy the next check.
        Completion c;
        run(s->dataTaskWithURL(NSURL::URLWithString("gopher://example.invalid/"), c.handler()), c);
        ASSERT_TRUE(c.error);
        EXPECT_EQ(c.error->code(), NSURLErrorUnsupportedURL);
    }
    std::string path = NSTemporaryDirectory()->utf8() + "/urlsession-file-" + std::to_string(::getpid()) + ".txt";
    ASSERT_TRUE(NSData::dataWithString("hello file")->writeToFile(NSStr(path), true));
    {
        Completion c;
        run(s->dataTaskWithURL(NSURL::fileURLWithPath(path), c.handler()), c);
        ASSERT_FALSE(c.error);
        ASSERT_TRUE(c.response);
        EXPECT_FALSE(c.http()) << "a file answer is not an HTTP response";
        EXPECT_EQ(c.data->view(), "hello file");
        EXPECT_EQ(c.response->MIMEType()->utf8(), "text/plain");
        // "hello file" is 10 bytes long, so the size of the file serves as the expected length.
        EXPECT_EQ(c.response->expectedContentLength(), 10);
    }
    // Removing the file here sets up the last part, which loads the same path again and must now
    // fail.
    std::remove(path.c_str());
    {
        Completion c;
        run(s->dataTaskWithURL(NSURL::fileURLWithPath(path), c.handler()), c);
        ASSERT_TRUE(c.error);
        EXPECT_EQ(c.error->code(), NSURLErrorFileDoesNotExist);
    }
}

// Cancelling and states -------------------------------------------------------------------------

TEST_F(URLSessionTest, CancelCompletesOnceWithCancelled) {
    std::vector<long> states;
    // Separate from the mutex of the Completion: the observer may be called on a different thread
    // from the one that reads the list.
    std::mutex sm;
    Completion c;
    auto task = session->dataTaskWithURL(server.URL("/hold"), c.handler());
    // Added before resume(), so that the change to running is in the list as well.
    task->addStateObserver([&](NSURLSessionTask*, NSURLSessionTaskState s) {
        std::lock_guard lock(sm);
        states.push_back(s);
    });
    c.task = task;
    task->resume();
    ASSERT_TRUE(server.waitForRequests(1));  // the request is on the wire
    task->cancel();
    // The repeated call must have no effect: the handler still runs once, and Canceling stands
    // once in the list of states.
    task->cancel();
    ASSERT_TRUE(c.wait());
    drain(session);
    EXPECT_EQ(c.calls, 1);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->domain()->utf8(), "NSURLErrorDomain");
    EXPECT_EQ(c.error->code(), NSURLErrorCancelled);
    EXPECT_EQ(c.error->localizedDescription()->utf8(), "cancelled");
    EXPECT_TRUE(task->isCancelled());
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
    std::lock_guard lock(sm);
    EXPECT_EQ(states, (std::vector<long>{NSURLSessionTaskStateRunning, NSURLSessionTaskStateCanceling,
                                         NSURLSessionTaskStateCompleted}));
}

TEST_F(URLSessionTest, CancelBeforeResumeStillCompletesOnce) {
    Completion c;
    auto task = session->dataTaskWithURL(server.URL("/status/200"), c.handler());
    c.task = task;
    task->cancel();
    task->resume();  // too late: nothing starts
    // A task that was never started still owes its handler a call, and cancelling delivers it with
    // the error checked below.
    ASSERT_TRUE(c.wait());
    drain(session);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.error->code(), NSURLErrorCancelled);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(URLSessionTest, StatesMoveFromSuspendedToRunningToCompleted) {
    std::vector<long> states;
    std::mutex sm;
    Completion c;
    auto task = session->dataTaskWithURL(server.URL("/status/200"), c.handler());
    // A new task starts out suspended, and nothing is loaded until resume() is called.
    EXPECT_EQ(task->state(), NSURLSessionTaskStateSuspended);
    EXPECT_GT(task->taskIdentifier(), 0u);
    long token = task->addStateObserver([&](NSURLSessionTask* t, NSURLSessionTaskState s) {
        EXPECT_EQ(t, task.get());
        std::lock_guard lock(sm);
        states.push_back(s);
    });
    run(task, c);
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
    // The state is also readable by key-value coding, as observers of "state" read it.
    Ref<NSNumber> kvc = objc::dyn<NSNumber>(task->valueForKey("state"_ns));
    ASSERT_TRUE(kvc);
    EXPECT_EQ(kvc->integerValue(), NSURLSessionTaskStateCompleted);
    // The token returned by addStateObserver() names the observer to remove. It goes before the
    // late calls below, so the list holds what happened during the run.
    task->removeStateObserver(token);
    // Resuming a completed task must not load again; the call count after the drain shows that it
    // did not.
    task->resume();
    task->cancel();  // no effect once completed
    drain(session);
    EXPECT_EQ(c.calls, 1);
    std::lock_guard lock(sm);
    EXPECT_EQ(states, (std::vector<long>{NSURLSessionTaskStateRunning, NSURLSessionTaskStateCompleted}));
}

TEST_F(URLSessionTest, SuspendAndResumeARunningTask) {
    std::vector<long> states;
    std::mutex sm;
    Completion c;
    auto task = session->dataTaskWithURL(server.URL("/hold"), c.handler());
    task->addStateObserver([&](NSURLSessionTask*, NSURLSessionTaskState s) {
        std::lock_guard lock(sm);
        states.push_back(s);
    });
    c.task = task;
    task->resume();
    ASSERT_TRUE(server.waitForRequests(1));
    // The server is still holding the answer, so the task cannot complete between the change of
    // state and the check that follows.
    task->suspend();
    EXPECT_EQ(task->state(), NSURLSessionTaskStateSuspended);
    task->resume();
    EXPECT_EQ(task->state(), NSURLSessionTaskStateRunning);
    // Released only after the state is running again, which keeps the completion last in the list
    // of states.
    server.release();
    ASSERT_TRUE(c.wait());
    ASSERT_FALSE(c.error);
    EXPECT_EQ(c.data->view(), "late");
    std::lock_guard lock(sm);
    EXPECT_EQ(states, (std::vector<long>{NSURLSessionTaskStateRunning, NSURLSessionTaskStateSuspended,
                                         NSURLSessionTaskStateRunning, NSURLSessionTaskStateCompleted}));
}

TEST_F(URLSessionTest, GetAllTasksListsTheUnfinishedOnes) {
    // Never resumed, so it stays suspended and counts as unfinished. Its handler captures nothing,
    // so a call caused by the cancelling in TearDown cannot touch locals that are gone.
    auto waiting = session->dataTaskWithURL(server.URL("/status/200"), [](NSData*, NSURLResponse*, NSError*) {});
    Completion c;
    // This one has completed by the time of the listing and so must be missing from it.
    run(session->dataTaskWithURL(server.URL("/status/200"), c.handler()), c);
    std::mutex m;
    std::condition_variable cv;
    Ref<NSArray> listed;
    // The handler refers to locals of the test, which is why the test waits for it below.
    session->getAllTasksWithCompletionHandler([&](NSArray* tasks) {
        std::lock_guard lock(m);
        listed = tasks;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    // A null reference means that the handler has not run yet; an array without entries would
    // still end the wait.
    ASSERT_TRUE(cv.wait_for(lock, kWait, [&] { return bool(listed); }));
    ASSERT_EQ(listed->count(), 1u);
    EXPECT_EQ(listed->objectAtIndex(0), static_cast<id>(waiting.get()));
}

// Sessions ----------------------------------------------------------------------------------------

TEST(URLSessionConfiguration, DefaultsAndCopies) {
    auto d = NSURLSessionConfiguration::defaultSessionConfiguration();
    EXPECT_FALSE(d->isEphemeral());
    EXPECT_FALSE(d->waitsForConnectivity());
    EXPECT_EQ(d->timeoutIntervalForRequest(), 60.0);
    // 7 * 24 * 3600 is 604800 seconds, seven days.
    EXPECT_EQ(d->timeoutIntervalForResource(), 7 * 24 * 3600.0);
    EXPECT_EQ(d->requestCachePolicy(), NSURLRequestUseProtocolCachePolicy);
    auto e = NSURLSessionConfiguration::ephemeralSessionConfiguration();
    EXPECT_TRUE(e->isEphemeral());
    e->setWaitsForConnectivity(true);
    e->setRequestCachePolicy(NSURLRequestReloadIgnoringLocalAndRemoteCacheData);
    auto s = NSURLSession::sessionWithConfiguration(e);
    e->setWaitsForConnectivity(false);  // the session keeps the configuration it was given
    EXPECT_TRUE(s->configuration()->waitsForConnectivity());
    EXPECT_EQ(s->configuration()->requestCachePolicy(), NSURLRequestReloadIgnoringLocalAndRemoteCacheData);

    EXPECT_FALSE(s->sessionDescription());
    s->setSessionDescription("VantoraMessenger"_ns);
    EXPECT_EQ(s->sessionDescription()->utf8(), "VantoraMessenger");
    EXPECT_EQ(objc::ref_cast<NSString>(s->valueForKey("sessionDescription"_ns))->utf8(), "VantoraMessenger");

    // The texts of the keys are pinned because the dictionary is looked up by them. The first six
    // drop the prefix of the constant's name, while the two for credentials are equal to their
    // whole name.
    struct Key {
        NSString* key;
        const char* text;
    } keys[] = {{kCFNetworkProxiesHTTPEnable, "HTTPEnable"},   {kCFNetworkProxiesHTTPProxy, "HTTPProxy"},
                {kCFNetworkProxiesHTTPPort, "HTTPPort"},       {kCFNetworkProxiesHTTPSEnable, "HTTPSEnable"},
                {kCFNetworkProxiesHTTPSProxy, "HTTPSProxy"},   {kCFNetworkProxiesHTTPSPort, "HTTPSPort"},
                {kCFProxyUsernameKey, "kCFProxyUsernameKey"}, {kCFProxyPasswordKey, "kCFProxyPasswordKey"}};
    for (auto& k : keys) EXPECT_EQ(k.key->utf8(), k.text);
}

TEST(URLSessionConfiguration, CachePolicyThatNeverLoadsFailsForWantOfACache) {
    auto s = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
    // The policy forbids loading, so the session must fail without trying the address. An attempt
    // to connect would end with a different code from the one expected.
    auto r = NSURLRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:1/"), NSURLRequestReturnCacheDataDontLoad, 5);
    Completion c;
    run(s->dataTaskWithRequest(r, c.handler()), c);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(c.error->code(), NSURLErrorResourceUnavailable);
}

// A proxy that records what the client sends it (it answers absolute-URI requests itself).
TEST(URLSessionProxy, ProxyDictionaryWithCredentialsReachesTheProxy) {
    struct Case {
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {"runner", "p@ss:word", nullptr},  // expected computed below
        {nullptr, nullptr, "<absent>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.user ? k.user : "(no credentials)");
        // A new proxy for each row, so the count of one request and the recorded header belong to
        // that row alone.
        LocalServer proxy;
        // The pattern accepts any path, so this server answers for whatever host the client names.
        proxy.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
            proxy.record(req);
            res.set_content("via proxy", "text/plain");
        });
        ASSERT_TRUE(proxy.start());
        auto dict = NSMutableDictionary::dictionary();
        dict->setObject(NSNumber::numberWithBool(true), kCFNetworkProxiesHTTPEnable);
        dict->setObject("127.0.0.1"_ns, kCFNetworkProxiesHTTPProxy);
        dict->setObject(NSNumber::numberWithInt(proxy.port()), kCFNetworkProxiesHTTPPort);
        dict->setObject(NSNumber::numberWithBool(true), kCFNetworkProxiesHTTPSEnable);
        dict->setObject("127.0.0.1"_ns, kCFNetworkProxiesHTTPSProxy);
        dict->setObject(NSNumber::numberWithInt(proxy.port()), kCFNetworkProxiesHTTPSPort);
        // Without a user neither key is set, and the client must then send no Proxy-Authorization
        // at all.
        if (k.user) {
            dict->setObject(NSStr(k.user), kCFProxyUsernameKey);
            dict->setObject(NSStr(k.password), kCFProxyPasswordKey);
        }
        auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
        config->setConnectionProxyDictionary(dict);
        auto s = NSURLSession::sessionWithConfiguration(config);
        Completion c;
        // The host cannot be resolved, so the load succeeds only if the client leaves the name to
        // the proxy.
        run(s->dataTaskWithURL(NSURL::URLWithString("http://service.invalid/api/messages?x=1"), c.handler()), c);
        proxy.stop();
        ASSERT_FALSE(c.error) << c.error->code();
        EXPECT_EQ(c.data->view(), "via proxy");
        ASSERT_EQ(proxy.requests().size(), 1u);
        Recorded got = proxy.requests()[0];
        // A proxy gets the whole URL in the request line, query included, where an ordinary server
        // would get "/api/messages?x=1".
        EXPECT_EQ(got.target, "http://service.invalid/api/messages?x=1");
        // The Basic scheme joins user and password with a colon and encodes the result in Base64.
        // The password has a colon of its own, which is allowed because the user name ends at the
        // first one.
        std::string expected = k.expected ? k.expected
                                          : "Basic " + NSData::dataWithString(std::string(k.user) + ":" + k.password)
                                                           ->base64EncodedString()
                                                           ->utf8();
        EXPECT_EQ(headerOf(got, "Proxy-Authorization"), expected);
    }
}

// Runtime hooks -----------------------------------------------------------------------------------

TEST_F(URLSessionTest, TaskCreationAndDeallocAreRuntimeMethods) {
    using S = NSURLSession::sel;
    // The methods are looked up in the runtime's table of the class. Replacing an entry there must
    // also affect calls made through the ordinary C++ functions, which is what this test shows.
    objc::Method create = objc::class_getInstanceMethod(NSURLSession::class_(), S::dataTaskWithRequest_completionHandler);
    objc::Method dealloc = objc::class_getInstanceMethod(NSURLSession::class_(), S::dealloc);
    ASSERT_TRUE(create);
    ASSERT_TRUE(dealloc);
    ASSERT_TRUE(objc::class_getInstanceMethod(NSURLSession::class_(), S::dataTaskWithURL_completionHandler));
    // Both originals are kept for two purposes: the replacements pass each call on to them, and
    // they are put back at the end.
    objc::IMP originalCreate = objc::method_getImplementation(create);
    objc::IMP originalDealloc = objc::method_getImplementation(dealloc);
    // Atomic because the last reference to a session, and with it dealloc, may go on another
    // thread than the test's.
    std::atomic<int> created{0}, deallocated{0};
    objc::method_setImplementation(
        create, objc::imp_implementationWithBlock(
                    S::dataTaskWithRequest_completionHandler,
                    [&](NSURLSession* self, NSURLRequest* r, NSURLSessionCompletionHandler h) {
                        ++created;
                        // An IMP carries no type, so it is converted to the signature of the
                        // selector before it is called with the receiver, the selector and the
                        // arguments.
                        return objc::Imp<decltype(S::dataTaskWithRequest_completionHandler)::Signature>(originalCreate)(
                            self, S::dataTaskWithRequest_completionHandler, r, std::move(h));
                    }));
    // Counts and then passes the call on, since the original still has to do the actual release of
    // the session.
    objc::method_setImplementation(dealloc, objc::imp_implementationWithBlock(S::dealloc, [&](NSURLSession* self) {
                                       ++deallocated;
                                       objc::Imp<void()>{originalDealloc}(self, S::dealloc);
                                   }));
    {
        // The scope ends the test's own reference to this session. The fixture's session stays
        // alive throughout and does not add to the count.
        auto s = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration());
        Completion c;
        run(s->dataTaskWithRequest(NSURLRequest::requestWithURL(server.URL("/status/200")), c.handler()), c);
        EXPECT_EQ(created.load(), 1);
        drain(s);
    }
    objc::method_setImplementation(create, originalCreate);
    // The last reference may go on the loading thread once the task is forgotten there.
    for (int i = 0; i < 1000 && deallocated.load() == 0; ++i) std::this_thread::sleep_for(5ms);
    // Put back only after the wait, or the call would be missed, but before the test returns,
    // because the replacement refers to its local counters.
    objc::method_setImplementation(dealloc, originalDealloc);
    EXPECT_EQ(deallocated.load(), 1);
}

}  // namespace

// A delegate that records invalidation and handler-less completions.
class URLSessionTestDelegate : public NSObject {
    OBJC_CLASS(URLSessionTestDelegate, NSObject)
public:
    // Guards the members below. They are public because both the runtime methods and the waiting
    // test work on them directly.
    std::mutex m;
    std::condition_variable cv;
    int invalidated = 0;
    int completed = 0;
    std::string body;
    // Zero stands for success and is also the initial value, so it means something only once
    // completed has been counted up.
    long errorCode = 0;
};

// The methods are registered under the selectors of the delegate protocol, and the session reaches
// them through those. They run on the session's delegate queue while the test waits, hence the
// lock in each.
OBJC_IMPLEMENTATION(URLSessionTestDelegate) {
    objc::addMethod(cls, NSURLSessionDelegateSel::didBecomeInvalidWithError,
                    [](URLSessionTestDelegate* self, NSURLSession*, NSError*) {
                        std::lock_guard lock(self->m);
                        ++self->invalidated;
                        self->cv.notify_all();
                    });
    objc::addMethod(cls, NSURLSessionDelegateSel::dataTask_didReceiveData,
                    [](URLSessionTestDelegate* self, NSURLSession*, NSURLSessionDataTask*, NSData* data) {
                        std::lock_guard lock(self->m);
                        // Appended, because a body may arrive in several pieces. No waiter is
                        // woken here: the test waits for the completion, which follows the last
                        // piece.
                        self->body += data->view();
                    });
    objc::addMethod(cls, NSURLSessionDelegateSel::task_didCompleteWithError,
                    [](URLSessionTestDelegate* self, NSURLSession*, NSURLSessionTask*, NSError* error) {
                        std::lock_guard lock(self->m);
                        ++self->completed;
                        // A null error marks success and is stored as 0.
                        self->errorCode = error ? error->code() : 0;
                        self->cv.notify_all();
                    });
}

namespace {

TEST_F(URLSessionTest, DelegateHearsOfHandlerlessTasksAndOfInvalidation) {
    auto delegate = URLSessionTestDelegate::new_();
    auto s = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::ephemeralSessionConfiguration(),
                                                    delegate, nullptr);
    EXPECT_EQ(s->delegate(), static_cast<NSObject*>(delegate.get()));
    // No handler is given, so the data and the end of the task go to the delegate instead.
    s->dataTaskWithURL(server.URL("/status/200"))->resume();
    {
        // The scope matters: the delegate's methods need this lock, so it has to be free again
        // before the next task runs.
        std::unique_lock lock(delegate->m);
        ASSERT_TRUE(delegate->cv.wait_for(lock, kWait, [&] { return delegate->completed == 1; }));
        EXPECT_EQ(delegate->body, "body-200");
        EXPECT_EQ(delegate->errorCode, 0);
    }
    // Invalidating cancels what runs, then tells the delegate and lets it go.
    Completion c;
    auto held = s->dataTaskWithURL(server.URL("/hold"), c.handler());
    c.task = held;
    held->resume();
    // Two, because the load of "/status/200" above is already in the record.
    ASSERT_TRUE(server.waitForRequests(2));  // the held request is on the wire
    s->invalidateAndCancel();
    // Waited for before the test can end, as the handler writes to the local c.
    ASSERT_TRUE(c.wait());
    EXPECT_EQ(c.error->code(), NSURLErrorCancelled);
    {
        std::unique_lock lock(delegate->m);
        ASSERT_TRUE(delegate->cv.wait_for(lock, kWait, [&] { return delegate->invalidated == 1; }));
    }
    EXPECT_FALSE(s->delegate());
    // An invalidated session refuses new tasks with an exception and does not return null.
    EXPECT_THROW(s->dataTaskWithURL(server.URL("/status/200")), objc::Exception);
}

}  // namespace

// An app may exit while its own threads still start transfers. The loading thread is still at work
// during the exit, so nothing it reads may be destroyed by the exit (in a sanitized build such a
// read fails the child; in any build a crash on the way out does).
TEST(URLSessionExit, TheProcessEndsCleanlyWhileTransfersStart) {
    // In this style the child process starts the test program anew and runs this test up to the
    // statement, instead of merely forking a process that may have threads left from earlier
    // tests. The lines before the statement therefore run in the child too, which gets a closed
    // port of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ClosedPort closed;
    const std::string address = closed.url("/");
    // The statement runs in the child and must end it with code 0. The child exits with 2 if 50
    // transfers were not started within 2000 sleeps of 1 ms, which keeps a start that was too slow
    // apart from a crash during the exit.
    EXPECT_EXIT(
        {
            auto config = NSURLSessionConfiguration::ephemeralSessionConfiguration();
            config->setWaitsForConnectivity(false);
            Ref<NSURLSession> session = NSURLSession::sessionWithConfiguration(config);
            Ref<NSURL> url = NSURL::URLWithString(address);
            static std::atomic<int> started{0};
            std::thread([session, url] {
                // The loop has no end of its own, and the thread is detached, so transfers are
                // still being started while the process exits. The thread owns its references to
                // the session and the URL and does not depend on the block's locals.
                for (;;) {
                    Ref<NSURLSessionDataTask> task = session->dataTaskWithURL(url, [](NSData*, NSURLResponse*, NSError*) {});
                    task->resume();
                    // Counted after resume(), so reaching 50 means that 50 tasks were really
                    // started.
                    ++started;
                }
            }).detach();
            for (int i = 0; i < 2000 && started < 50; ++i) std::this_thread::sleep_for(1ms);
            std::exit(started >= 50 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
