// The loading thread: one thread drives every network transfer of the process through a curl multi
// handle. Other threads talk to it by posting operations (start, cancel, pause) that it runs between
// two turns of the multi handle; everything about a transfer (its easy handle, buffers, time-outs)
// is touched only on this thread.
#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <thread>

#include "Foundation/Clock.h"
#include "Foundation/NSURLSession_internal.h"
#include "Foundation/NSValue.h"

namespace objc::urlsession {

namespace {

using Duration = objc::clock::Duration;

// Converts to nanosecond ticks: 1.5 becomes 1,500,000,000. An int64_t holds about 9.2e9 seconds
// this way, which is why configure() caps the resource time-out before it calls this.
Duration seconds(double s) { return Duration(static_cast<int64_t>(s * 1e9)); }

// How long a task that waits for connectivity rests between two connection attempts.
constexpr Duration kFirstRetryDelay = std::chrono::milliseconds(100);
// Upper bound of the doubling in done(): the waits run 100, 200, 400, 800 and 1600 ms, then stay
// at 2 s.
constexpr Duration kMaxRetryDelay = std::chrono::seconds(2);

// All state of one network transfer. curl holds its raw address as private pointer and as the user
// argument of every callback, so a Transfer must not be copied or moved once configured; the
// engine passes it around by shared_ptr.
struct Transfer {
    Ref<NSURLSessionTask> task;
    std::shared_ptr<TaskState> st;
    Ref<NSURLRequest> request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string url;
    std::string hostKey;  // session and scheme://host:port, for the per-host connection limit
    long maxPerHost = 6;

    // Answer.
    std::vector<uint8_t> data;
    objc::http::HeaderList headers;
    std::string version;

    // Body.
    Ref<NSData> body;
    // Owned here and closed by the destructor. At most one of file and body is set; with neither,
    // onRead() reports an empty body.
    FILE* file = nullptr;
    long long bodySize = 0;
    // Position of the next byte to upload, between 0 and bodySize. It has to stay in step with the
    // read position of file.
    long long bodyOffset = 0;

    // Time-outs and connectivity.
    Duration lastActivity{};
    Duration idleTimeout{};  // zero: none
    Duration deadline{};
    bool waits = false;
    // True between two connection attempts. The transfer is then out of the multi handle and holds
    // no connection slot; checkTimes() puts it back once retryAt has passed.
    bool waitingRetry = false;
    Duration retryAt{};
    Duration retryDelay = kFirstRetryDelay;
    bool started = false;  // added to the multi handle once
    bool inMulti = false;
    bool paused = false;
    char errorText[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still refers to the header list. It must have left the
    // multi handle by then, which finish() sees to before it drops the transfer.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
        if (file) std::fclose(file);
    }

    void touch() { lastActivity = objc::clock::now(); }

    // Clears what a failed attempt left behind, so that the next one neither appends to old data
    // nor uploads from the middle of the body. The file is rewound together with bodyOffset.
    void resetAnswer() {
        data.clear();
        headers = {};
        version.clear();
        bodyOffset = 0;
        if (file) std::fseek(file, 0, SEEK_SET);
    }
};

// Collects the body in memory; the task gets it in one piece when done() runs. curl treats any
// return value other than the offered length as an error and ends the transfer.
size_t onWrite(char* ptr, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    t->data.insert(t->data.end(), ptr, ptr + len);
    t->st->received += static_cast<long long>(len);
    t->touch();
    return len;
}

// Strips blanks and line ends from both sides: " gzip\r\n" becomes "gzip". For a string of blanks
// only, b reaches e, the second loop does not run, and the result is empty.
std::string trimHeader(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// Header lines: a status line starts a new header block (redirects, 100 Continue, proxy answers),
// so the block kept is the last one.
size_t onHeader(char* ptr, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    std::string_view line(ptr, len);
    t->touch();
    if (line.starts_with("HTTP/")) {
        t->headers = {};
        // Keeps the part before the first space: "HTTP/1.1 200 OK" gives "HTTP/1.1". The status
        // number is read from curl later, in done().
        t->version = std::string(line.substr(0, line.find(' ')));
        return len;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        // A folded continuation of the previous field.
        if (!t->headers.empty()) {
            // A copy, not a reference, because set() changes the list this entry comes from.
            auto last = t->headers.fields().back();
            t->headers.set(last.first, last.second + " " + trimHeader(line));
        }
        return len;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return len;  // the empty line that ends the block
    std::string name = trimHeader(line.substr(0, colon));
    std::string value = trimHeader(line.substr(colon + 1));
    // A repeated field is folded into one: the values "a" and "b" are stored as "a, b".
    if (const std::string* existing = t->headers.find(name)) t->headers.set(name, *existing + ", " + value);
    else t->headers.set(name, value);
    if (objc::http::HeaderList::sameName(name, "Content-Length")) {
        char* end = nullptr;
        long long v = std::strtoll(value.c_str(), &end, 10);
        // Without any leading digit strtoll leaves end at the start of the text, and the expected
        // length stays as it was.
        if (end != value.c_str()) t->st->expectedReceive = v;
    }
    return len;
}

// Feeds the upload. A body of 100 bytes read through a 64-byte buffer gives 64, then 36, then 0,
// which tells curl that the body has ended.
size_t onRead(char* buffer, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t want = size * n;
    size_t got = 0;
    if (t->file) {
        got = std::fread(buffer, 1, want, t->file);
        // A short or empty read alone means the end of the file; only ferror tells a failed read
        // apart, and that must abort the transfer instead of passing for a complete body.
        if (got == 0 && std::ferror(t->file)) return CURL_READFUNC_ABORT;
    } else if (t->body) {
        // Cannot wrap below zero: onRead() advances the offset by at most what is left, and
        // onSeek() refuses positions beyond bodySize.
        size_t left = t->body->length() - static_cast<size_t>(t->bodyOffset);
        got = std::min(left, want);
        std::memcpy(buffer, t->body->bytes() + t->bodyOffset, got);
    }
    t->bodyOffset += static_cast<long long>(got);
    t->st->sent += static_cast<long long>(got);
    t->touch();
    return got;
}

// curl calls this when it has to send the body again, for example after a reused connection turned
// out to be dead. Only absolute positions within the body are accepted.
int onSeek(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0 || offset > t->bodySize) return CURL_SEEKFUNC_CANTSEEK;
    if (t->file && std::fseek(t->file, static_cast<long>(offset), SEEK_SET) != 0) return CURL_SEEKFUNC_FAIL;
    // Takes back the bytes that will be sent twice: with 5000 bytes read and a seek to 0, sent
    // drops by 5000, so progress does not count them double.
    t->st->sent -= t->bodyOffset - offset;
    t->bodyOffset = offset;
    return CURL_SEEKFUNC_OK;
}

// Reads a switch from a proxy dictionary, whose values may be numbers or strings. A missing value
// or another type counts as off, since dynamic_cast of null yields null.
bool truthy(id v) {
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->boolValue();
    if (auto* s = dynamic_cast<NSString*>(v)) return s->boolValue();
    return false;
}

// Same tolerance for a port number. 0 stands for "none given", which configure() replaces by 80.
long portValue(id v) {
    if (auto* n = dynamic_cast<NSNumber*>(v)) return n->integerValue();
    if (auto* s = dynamic_cast<NSString*>(v)) return s->integerValue();
    return 0;
}

// The platform's error code for a curl failure.
long errorCodeFor(CURLcode rc) {
    switch (rc) {
        case CURLE_UNSUPPORTED_PROTOCOL: return NSURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return NSURLErrorBadURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return NSURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return NSURLErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_READ_ERROR:
        // An upload whose file cannot be read also ends here, because CURL_READFUNC_ABORT from
        // onRead() comes back as CURLE_ABORTED_BY_CALLBACK.
        case CURLE_ABORTED_BY_CALLBACK: return NSURLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP_RETURNED_ERROR: return NSURLErrorCannotParseResponse;
        case CURLE_BAD_CONTENT_ENCODING: return NSURLErrorCannotDecodeContentData;
        case CURLE_TOO_MANY_REDIRECTS: return NSURLErrorHTTPTooManyRedirects;
        case CURLE_LOGIN_DENIED: return NSURLErrorUserAuthenticationRequired;
        case CURLE_PEER_FAILED_VERIFICATION: return NSURLErrorServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR: return NSURLErrorSecureConnectionFailed;
        default: return NSURLErrorUnknown;
    }
}

// Failures that happen before any connection exists. Nothing of the request has reached the
// server, so done() can repeat it, even a POST, without the server seeing it twice.
bool isConnectFailure(CURLcode rc) {
    return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY;
}

std::string processName() {
    return program_invocation_short_name ? program_invocation_short_name : "app";
}

}  // namespace

// The engine and everything its thread reads live as long as the process: the thread is detached
// and may still be inside a transfer while the process exits, when objects with static storage
// are destroyed. So nothing here is a static with a destructor.
struct Engine::Impl {
    // Guards ops only. The containers below belong to the loading thread and are used without a
    // lock.
    std::mutex m;
    std::vector<std::function<void()>> ops;
    CURLM* multi = nullptr;
    std::list<std::shared_ptr<Transfer>> transfers;  // in start order
    std::map<std::string, long> perHost;             // transfers in the multi handle, by host key
    const std::string userAgent = processName() + "/1 CFNetwork/1 Darwin/1";

    // The multi handle must exist before the thread starts, since loop() uses it at once.
    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        std::thread([this] { loop(); }).detach();
    }

    // Callable from any thread. Operations run in the order they were posted, so a cancel posted
    // after a start finds the transfer that the start added.
    void post(std::function<void()> op) {
        {
            std::lock_guard lock(m);
            ops.push_back(std::move(op));
        }
        // curl_multi_wakeup is one of the few multi calls allowed from another thread. A wakeup
        // sent while no poll is in progress makes the next poll return immediately, so an
        // operation posted just after the swap in loop() does not wait out the poll.
        curl_multi_wakeup(multi);
    }

    // Null once the transfer has finished, which callers treat as nothing left to do. The pointer
    // is not owning and is valid only until finish() runs for it.
    Transfer* find(TaskState* st) {
        for (auto& t : transfers)
            if (t->st.get() == st) return t.get();
        return nullptr;
    }

    // Sets up the easy handle of a new transfer. False when the request cannot be sent.
    bool configure(Transfer& t) {
        TaskState& st = *t.st;
        NSURLRequest* req = t.request;
        NSURL* url = req->URL();
        NSURLSessionConfiguration* config = st.config;
        t.url = url->absoluteString()->utf8();
        // The fragment never goes to the server.
        if (size_t hash = t.url.find('#'); hash != std::string::npos) t.url.resize(hash);
        t.easy = curl_easy_init();
        if (!t.easy) return false;
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        // Lets loop() get from a finished easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // Keeps libcurl from using signals for its time-outs, which do not work well in a process
        // with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // Only a default: a User-Agent field in the request's own headers replaces it.
        curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());

        // Method and body.
        std::string method = req->HTTPMethod() ? req->HTTPMethod()->utf8() : "GET";
        bool hasBody = false;
        // The task's own upload source, file or data, wins over the body in the request. A data
        // task with null data still counts as having a body, of length 0.
        if (st.bodyKind == BodyKind::File) {
            t.file = std::fopen(st.bodyPath.c_str(), "rb");
            if (!t.file) return false;
            std::fseek(t.file, 0, SEEK_END);
            t.bodySize = std::ftell(t.file);
            std::fseek(t.file, 0, SEEK_SET);
            hasBody = true;
        } else if (st.bodyKind == BodyKind::Data) {
            t.body = st.bodyData;
            t.bodySize = t.body ? static_cast<long long>(t.body->length()) : 0;
            hasBody = true;
        } else if (req->HTTPBody()) {
            t.body = req->HTTPBody();
            t.bodySize = static_cast<long long>(t.body->length());
            hasBody = true;
        }
        bool bodyMethod = method == "POST" || method == "PUT" || method == "PATCH";
        if (hasBody || bodyMethod) {
            // Every body (also an empty one of a POST) goes with its Content-Length.
            curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.bodySize));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &onRead);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &onSeek);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
            // CURLOPT_UPLOAD on its own would send PUT; this puts the request's real method on the
            // request line. A GET that has a body therefore still goes out as GET.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        // Redirects are followed for requests without a body (curl would keep a custom method).
        if (!hasBody && !bodyMethod) {
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            // The 17th redirect fails with CURLE_TOO_MANY_REDIRECTS, which errorCodeFor()
            // translates. Where redirects are not followed, the 3xx answer itself is delivered as
            // the response.
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
        }

        // Header fields, as the request spells them.
        bool hasExpect = false;
        for (auto& [name, value] : req->headers().fields()) {
            if (objc::http::HeaderList::sameName(name, "Content-Length")) continue;  // curl writes it
            if (objc::http::HeaderList::sameName(name, "Expect")) hasExpect = true;
            // curl reads "Name:" without a value as an order to leave the field out; "Name;" is
            // its notation for sending the field with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headerList = curl_slist_append(t.headerList, line.c_str());
        }
        // Removes the "Expect: 100-continue" that curl may add to uploads, which would hold the
        // body back while it waits for an interim answer. A request that sets Expect itself keeps
        // it.
        if ((hasBody || bodyMethod) && !hasExpect) t.headerList = curl_slist_append(t.headerList, "Expect:");
        if (t.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

        // Proxy: only the configuration's dictionary counts (never the environment).
        std::string scheme = url->scheme() ? url->scheme()->lowercaseString()->utf8() : "";
        NSDictionary* proxy = config->connectionProxyDictionary();
        std::string proxyURL;
        if (proxy) {
            bool https = scheme == "https";
            // The scheme of the requested URL picks the set of keys. The proxy itself is addressed
            // over plain HTTP in both cases.
            id enable = proxy->objectForKey(https ? kCFNetworkProxiesHTTPSEnable : kCFNetworkProxiesHTTPEnable);
            auto* host = dynamic_cast<NSString*>(
                proxy->objectForKey(https ? kCFNetworkProxiesHTTPSProxy : kCFNetworkProxiesHTTPProxy));
            long port = portValue(proxy->objectForKey(https ? kCFNetworkProxiesHTTPSPort : kCFNetworkProxiesHTTPPort));
            if (truthy(enable) && host && host->length() > 0) {
                std::string h = host->utf8();
                // Brackets keep the colons of the address apart from the port: "::1" with port
                // 8080 becomes "[::1]:8080". A host that is already bracketed is left alone.
                if (h.find(':') != std::string::npos && h.front() != '[') h = "[" + h + "]";  // IPv6
                proxyURL = "http://" + h + ":" + std::to_string(port > 0 ? port : 80);
            }
        }
        curl_easy_setopt(e, CURLOPT_PROXY, proxyURL.c_str());  // "" switches the environment's proxy off
        if (!proxyURL.empty()) {
            auto* user = dynamic_cast<NSString*>(proxy->objectForKey(kCFProxyUsernameKey));
            auto* password = dynamic_cast<NSString*>(proxy->objectForKey(kCFProxyPasswordKey));
            if (user) {
                // Sent with the first request (basic authentication); the password is never logged.
                curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, user->UTF8String());
                curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, password ? password->UTF8String() : "");
                curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            }
        }

        // Time-outs: the request's own when it sets one, else the configuration's.
        double idle = req->timeoutInterval();
        // The default interval is a marker, not a duration, so it has to be replaced before the
        // test for a positive value.
        if (idle == NSURLRequestDefaultTimeoutInterval) idle = config->timeoutIntervalForRequest();
        t.idleTimeout = idle > 0 ? seconds(idle) : Duration::zero();
        double resource = config->timeoutIntervalForResource();
        Duration now = objc::clock::now();
        // The cap of 1e9 seconds, over 31 years, is 1e18 ticks and leaves room to add the current
        // time without overflow. The deadline counts from here, so time spent queued for a slot or
        // between retries is included.
        t.deadline = resource > 0 ? now + seconds(std::min(resource, 1e9)) : Duration::max();
        t.waits = config->waitsForConnectivity();
        t.touch();

        Ref<NSNumber> port = url->port();
        std::string host = url->host() ? url->host()->utf8() : "";
        char sessionKey[32];
        Ref<NSURLSession> session = st.sessionWeak.lock();
        // The session's address is part of the key, so two sessions that talk to the same host do
        // not share a connection limit.
        std::snprintf(sessionKey, sizeof sessionKey, "%p ", static_cast<const void*>(session.get()));
        // The default port is written out, so an https URL with an explicit 443 and one without a
        // port get the same key.
        t.hostKey = std::string(sessionKey) + scheme + "://" + host + ":" +
                    std::to_string(port ? port->integerValue() : (scheme == "https" ? 443 : 80));
        // At least 1: with a limit of 0 the test in admit() would never let the transfer start.
        t.maxPerHost = std::max(1L, config->HTTPMaximumConnectionsPerHost());
        return true;
    }

    // Used for the first attempt and for each retry; the caller has checked that the host has a
    // free slot. The touch() starts the idle clock now, so time spent waiting is not held against
    // the transfer.
    void addToMulti(Transfer& t) {
        t.waitingRetry = false;
        t.inMulti = true;
        t.touch();
        ++perHost[t.hostKey];
        curl_multi_add_handle(multi, t.easy);
        // A pause requested while the transfer was outside the multi handle was only recorded in
        // the flag, and takes effect here.
        if (t.paused) curl_easy_pause(t.easy, CURLPAUSE_ALL);
    }

    // May be called twice, as when done() is followed by finish(): the inMulti test makes the
    // second call do nothing, so the slot is given back once.
    void removeFromMulti(Transfer& t) {
        if (!t.inMulti) return;
        curl_multi_remove_handle(multi, t.easy);
        t.inMulti = false;
        if (--perHost[t.hostKey] <= 0) perHost.erase(t.hostKey);
    }

    // Ends a transfer: hands the outcome to the task and forgets the transfer.
    void finish(Transfer* t, Ref<NSData> data, Ref<NSURLResponse> response, Ref<NSError> error) {
        removeFromMulti(*t);
        // Taken before the transfer leaves the list, because the removal can destroy it and the
        // task is still needed below.
        Ref<NSURLSessionTask> task = t->task;
        {
            std::lock_guard lock(t->st->m);
            t->st->inEngine = false;
        }
        transfers.remove_if([&](const std::shared_ptr<Transfer>& p) { return p.get() == t; });
        finishTask(task, std::move(data), std::move(response), std::move(error));
    }

    void finishWithError(Transfer* t, long code) {
        finish(t, nullptr, nullptr, objc::urlerror::make(code, t->request->URL()));
    }

    // Handles the result of one attempt: schedule a retry, report an error or deliver the answer.
    // Removing the handle first frees the host's slot and is needed before the handle can be added
    // again.
    void done(Transfer* t, CURLcode rc) {
        removeFromMulti(*t);
        if (rc != CURLE_OK && isConnectFailure(rc) && t->waits && objc::clock::now() < t->deadline) {
            // Waiting for connectivity: try again a little later, until the resource time-out.
            t->waitingRetry = true;
            // This may lie beyond the deadline; checkTimes() tests the deadline first and then
            // ends the transfer without another attempt.
            t->retryAt = objc::clock::now() + t->retryDelay;
            t->retryDelay = std::min(t->retryDelay * 2, kMaxRetryDelay);
            t->resetAnswer();
            return;
        }
        if (rc != CURLE_OK) return finishWithError(t, errorCodeFor(rc));
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        // curl succeeded but saw no HTTP status. Any real status counts as success here: a 404
        // reaches the task as a response with a null error.
        if (status <= 0) return finishWithError(t, NSURLErrorCannotParseResponse);
        char* effective = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
        Ref<NSURL> responseURL = effective ? NSURL::URLWithString(std::string_view(effective)) : nullptr;
        if (!responseURL) responseURL = t->request->URL();
        if (effective && t->url != effective) {
            // Followed a redirect: the current request names where the answer came from.
            std::lock_guard lock(t->st->m);
            // The stored request is replaced by a changed copy under the lock, the same one under
            // which start() reads it. The transfer's own request keeps the URL it started with.
            auto current = t->st->current->mutableCopyRequest();
            current->setURL(responseURL);
            t->st->current = current->copyRequest();
        }
        auto response = NSHTTPURLResponse::responseWithURL(responseURL, status, t->version.empty() ? "HTTP/1.1" : t->version,
                                                           std::move(t->headers));
        // Data and header fields are moved out, which is fine only because finish() drops the
        // transfer right after.
        auto data = NSData::dataWithVector(std::move(t->data));
        finish(t, data, response, nullptr);
    }

    // Runs once per turn of the loop and applies three clocks in order: the overall deadline, the
    // retry time, and the idle time-out.
    void checkTimes() {
        Duration now = objc::clock::now();
        // Expired transfers are gathered first, because finishing one erases it from the list that
        // the loop below is walking.
        std::vector<std::pair<Transfer*, long>> expired;
        for (auto& p : transfers) {
            Transfer& t = *p;
            // Applies in every state, also to transfers that are paused, queued for a slot or
            // waiting for a retry.
            if (now >= t.deadline) {
                expired.emplace_back(&t, NSURLErrorTimedOut);
                continue;
            }
            if (t.waitingRetry) {
                // A retry competes for a slot like a new transfer. If the host is full, it stays
                // waiting and is tested again on the next turn.
                if (now >= t.retryAt && perHost[t.hostKey] < t.maxPerHost) addToMulti(t);
                continue;
            }
            if (!t.inMulti || t.paused || t.idleTimeout == Duration::zero()) continue;
            if (now - t.lastActivity < t.idleTimeout) continue;
            curl_off_t connectTime = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            // A connect time of 0 means that curl has not completed a connection for this attempt.
            if (t.waits && connectTime == 0) {
                // Still no connection: counts as no connectivity, not as an idle time-out.
                removeFromMulti(t);
                t.waitingRetry = true;
                t.retryAt = now + t.retryDelay;
                t.resetAnswer();
                continue;
            }
            // With an idle time-out of 60 s, this is reached once 60 s have passed without a
            // header line, received data or body bytes read for upload.
            expired.emplace_back(&t, NSURLErrorTimedOut);
        }
        for (auto& [t, code] : expired) finishWithError(t, code);
    }

    // Starts the transfers that wait for a free connection slot of their host.
    void admit() {
        for (auto& p : transfers) {
            Transfer& t = *p;
            // With a limit of 6, the seventh transfer to a host is skipped until one of the others
            // leaves the multi handle. Transfers to other hosts further down the list still start.
            // Retries never pass here, since started stays true.
            if (t.started || perHost[t.hostKey] >= t.maxPerHost) continue;
            t.started = true;
            addToMulti(t);
        }
    }

    void loop() {
        for (;;) {
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard lock(m);
                // Swapping keeps the lock short and lets the operations run without it, so one
                // that itself calls post() does not deadlock.
                batch.swap(ops);
            }
            for (auto& op : batch) op();
            // Releases the captured tasks and transfers now instead of after the poll at the end
            // of the turn.
            batch.clear();
            admit();
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
                // Copied before done() runs, because the message does not outlive the removal of
                // its handle from the multi handle.
                CURLcode rc = msg->data.result;
                if (t) done(t, rc);
            }
            checkTimes();
            // Deadlines, retries and idle time-outs raise no event of their own, so while
            // transfers exist the loop wakes at least every 20 ms to test them. With none, it can
            // sleep a second, as post() cuts the wait short.
            int wait = transfers.empty() ? 1000 : 20;
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
    }
};

Engine::Engine() : impl_(new Impl) {}

Engine& Engine::shared() {
    static Engine* const engine = new Engine();  // lives as long as the process
    return *engine;
}

// Runs on the caller's thread: it records the state at once and leaves all curl work to the
// loading thread.
void Engine::start(NSURLSessionTask* task) {
    auto t = std::make_unique<Transfer>();
    t->task = task;
    t->st = NSURLSessionTask::Impl::record(task);
    {
        std::lock_guard lock(t->st->m);
        // The transfer keeps the request that is current at this moment.
        t->request = t->st->current;
        t->st->inEngine = true;
        if (!t->st->work) t->st->work = std::make_unique<objc::dispatch::OutstandingWork>();
    }
    Impl* impl = impl_;
    // The closure needs a shared_ptr because std::function requires a copyable target, which a
    // captured unique_ptr would prevent.
    impl->post([impl, t = std::shared_ptr<Transfer>(std::move(t))] {
        // Must come before configure(): if that fails, finish() takes the transfer out of the list
        // again, and a later insertion would leave a finished one behind.
        impl->transfers.push_back(t);
        if (!impl->configure(*t))
            impl->finishWithError(t.get(), t->st->bodyKind == BodyKind::File ? NSURLErrorFileDoesNotExist
                                                                              : NSURLErrorUnknown);
    });
}

void Engine::cancel(NSURLSessionTask* task) {
    Impl* impl = impl_;
    std::shared_ptr<TaskState> st = NSURLSessionTask::Impl::record(task);
    // Holding the shared_ptr keeps the state's address from being reused before the operation
    // runs, so find() cannot match another task. If the transfer has already finished, the cancel
    // has no effect.
    impl->post([impl, st] {
        if (Transfer* t = impl->find(st.get())) impl->finishWithError(t, NSURLErrorCancelled);
    });
}

void Engine::setPaused(NSURLSessionTask* task, bool paused) {
    Impl* impl = impl_;
    std::shared_ptr<TaskState> st = NSURLSessionTask::Impl::record(task);
    impl->post([impl, st, paused] {
        Transfer* t = impl->find(st.get());
        if (!t || t->paused == paused) return;
        // Recorded even outside the multi handle, where there is nothing to pause yet;
        // addToMulti() applies it later.
        t->paused = paused;
        if (t->inMulti) curl_easy_pause(t->easy, paused ? CURLPAUSE_ALL : CURLPAUSE_CONT);
        // checkTimes() skips paused transfers, so the idle clock must restart here; otherwise a
        // pause longer than the idle time-out would end the transfer as soon as it resumes.
        if (!paused) t->touch();
    });
}

}  // namespace objc::urlsession
