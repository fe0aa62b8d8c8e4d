/*
 * Uploads captured files and screenshots to addresses taken from the service's render information.
 * An upload asks getRenderingInfo, which answers from a cache or fetches, then uploadResourceWith
 * checks the file and builds the PUT request, and startTransfer sends it, repeating transient
 * failures. A Transfer record follows one resource through its repeats and at most one access
 * token refresh, so parallel uploads keep separate counts. The uploader's State holds the session,
 * the cached render information and the history of the latest upload behind a lock that is not
 * recursive, so completions and accessors are called with it released.
 */
#include "Messaging/VantoraUploader.h"

#include <openssl/evp.h>

#include <cctype>
#include <cmath>
#include <mutex>
#include <string_view>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSURLRequest.h"
#include "Foundation/NSUUID.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "Messaging/VantoraConstants.h"
#include "Messaging/VantoraKeychain.h"
#include "Messaging/VantoraMessenger.h"
#include "Support/UIImage+VantoraCommon.h"

// User info key under which withHistory puts a copy of the attempts made for a resource.
NSString* const KZTResourceUploadDurationHistory = "KZTResourceUploadDurationHistory"_ns;

namespace {


// One domain carries both HTTP statuses, as positive codes, and the uploader's own errors, as -1
// to -3. The token refresh relies on it: code 401 or 403 in this domain is an answer of the
// service, not a transport failure.
NSString* const kDomain = "VantoraUploader"_ns;

// One resource upload: its own attempt history, whether it already fetched a new access token, and
// how many transfers it made (a new token's upload counts among them).
struct Transfer {
    Ref<NSMutableDictionary> history = NSMutableDictionary::dictionary();
    bool refreshed = false;
    long transfers = 0;
};
using TransferRef = std::shared_ptr<Transfer>;

// Builds an error with a fixed debug text and a description looked up in the app's localized
// strings, the description itself being the key. When the lookup gives nil or an empty text, the
// key is used, so the error still has something to show.
Ref<NSError> uploadError(long code, NSString* debugText, NSString* description) {
    Ref<NSString> localized =
        NSBundle::mainBundle()->localizedStringForKey(description, ""_ns, nullptr);
    if (!localized || localized->length() == 0) localized = description;
    return NSError::errorWithDomain(kDomain, code,
                                    NSDictionary::dictionaryWithPairs({{NSDebugDescriptionErrorKey, debugText},
                                                                       {NSLocalizedDescriptionKey, localized.get()}}));
}
Ref<NSError> uploadError(long code, NSString* text) { return uploadError(code, text, text); }

bool containsNumber(NSArray* list, long value) {
    for (unsigned long i = 0; i < list->count(); ++i)
        if (auto* n = list->at<NSNumber>(i); n && n->longLongValue() == value) return true;
    return false;
}

Ref<NSArray> numbers(std::initializer_list<long> values) {
    auto list = NSMutableArray::array();
    for (long v : values) list->addObject(NSNumber::numberWithInteger(v));
    return list;
}

// A variable that is not set equals no value, so the answer is false for it.
bool envEquals(NSDictionary* env, std::string_view key, std::string_view value) {
    auto* text = objc::dyn<NSString>(env->valueForKeyString(key));
    return text && text->isEqualToString(value);
}

// Request headers for an error's user info, with the secrets masked.
Ref<NSDictionary> maskedHeaders(NSURLRequest* request) {
    auto headers = NSMutableDictionary::dictionary();
    for (const auto& [name, value] : request->headers().fields()) {
        bool secret = objc::http::HeaderList::sameName(name, VantoraAPIKeyHeaderField->utf8()) ||
                      objc::http::HeaderList::sameName(name, VantoraAuthTokenHeaderField->utf8());
        headers->setObject(secret ? NSStr("<masked>") : NSStr(value), NSStr(name));
    }
    return headers;
}

// An error cannot be changed once made, so this makes a new one with the same domain and code. The
// history is copied because the live dictionary goes on taking entries while later attempts run.
// Without an error or without entries the argument comes back as it is.
Ref<NSError> withHistory(const Ref<NSError>& error, const Ref<NSDictionary>& history) {
    if (!error || !history || history->count() == 0) return error;
    auto info = NSMutableDictionary::dictionaryWithDictionary(error->userInfo());
    info->setObject(NSDictionary::dictionaryWithDictionary(history), KZTResourceUploadDurationHistory);
    return NSError::errorWithDomain(error->domain(), error->code(), info);
}

// Decides both whether an attempt is repeated and whether an answer is an error. successStatuses
// publishes the same pair separately, so the two have to be changed together.
bool isSuccess(long status) { return status == 200 || status == 201; }

// The API key as a query value: everything but the unreserved characters percent-encoded, so that no
// character of the key changes the query's meaning ("+", "&", "=", "#" ...).
std::string queryEncoded(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would be outside the range isalnum accepts and
    // would index before the start of the digit table.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // The two halves of the byte become two digits: "+" is 0x2B, so 2 and 11 give "%2B".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A text with the value of every "apiKey" query parameter replaced by "<masked>".
std::string maskedAPIKey(std::string text) {
    constexpr std::string_view name = "apiKey=";
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        // The name counts only at the start of the text or right after "?" or "&", so a longer
        // parameter that merely ends in "apiKey" is left alone.
        if (at > 0 && text[at - 1] != '?' && text[at - 1] != '&') continue;
        size_t start = at + name.size();
        // The value ends at the next parameter, the fragment, or a quote, blank or bracket that
        // closes an address inside a sentence. queryEncoded percent-encodes all of these, so a key
        // it wrote is covered to its last character. For example "?apiKey=a%2Bb&x=1" becomes
        // "?apiKey=<masked>&x=1".
        size_t end = text.find_first_of("&#\"' >)", start);
        if (end == std::string::npos) end = text.size();
        text.replace(start, end - start, "<masked>");
    }
    return text;
}

// A value of an error's user info with every API key of an address masked (addresses, texts, and the
// dictionaries of a status error).
Ref<NSObject> maskedValue(id value) {
    if (auto* url = objc::dyn<NSURL>(value)) {
        std::string text = url->absoluteString()->utf8();
        std::string masked = maskedAPIKey(text);
        // An address without a key stays a URL; one that had a key becomes a text, so a reader of
        // the user info must expect either type.
        if (masked == text) return Ref<NSObject>(url);
        return Ref<NSObject>(NSStr(masked));
    }
    if (auto* string = objc::dyn<NSString>(value)) return NSStr(maskedAPIKey(string->utf8()));
    if (auto* dict = objc::dyn<NSDictionary>(value)) {
        auto copy = NSMutableDictionary::dictionary();
        // The recursion is needed because a status error keeps its addresses one level down, under
        // "request" and "response".
        dict->forEach([&](id key, id v) { copy->setObject(maskedValue(v), key); });
        return copy;
    }
    return Ref<NSObject>(static_cast<NSObject*>(value));
}

// Domain and code are kept, so callers that decide by them see no difference; only the user info
// is rebuilt. An error without user info is returned unchanged.
Ref<NSError> withMaskedAPIKey(NSError* error) {
    if (!error) return nullptr;
    NSDictionary* info = error->userInfo();
    if (!info) return Ref<NSError>(error);
    Ref<NSObject> masked = maskedValue(info);
    return NSError::errorWithDomain(error->domain(), error->code(), objc::dyn<NSDictionary>(masked.get()));
}

// Turns the outcome of a request into an error, or nil for 200 and 201. A transport error wins
// over any response and is the only kind that gets the attempt history. A status error has the
// status as its code and describes both sides of the exchange; a response that is not HTTP gives
// code -1 and no details.
Ref<NSError> errorFrom(NSURLResponse* response, NSData* data, NSURLRequest* request, NSError* transport,
                       NSDictionary* history) {
    if (transport) return withHistory(transport, history);
    auto* http = dynamic_cast<NSHTTPURLResponse*>(response);
    long status = http ? http->statusCode() : -1;
    if (isSuccess(status)) return nullptr;
    if (!http) return NSError::errorWithDomain(kDomain, status, nullptr);
    auto requestInfo = NSDictionary::dictionaryWithPairs(
        {{"URL"_ns, request ? NSStr(objc::describe(request->URL())) : Ref<NSString>(""_ns)},
         {"Header"_ns, request ? maskedHeaders(request) : NSDictionary::dictionary()},
         {"method"_ns, request ? request->HTTPMethod() : ""_ns}});
    auto responseInfo = NSMutableDictionary::dictionary();
    responseInfo->setObject(NSStr(objc::describe(http->URL())), "URL"_ns);
    responseInfo->setObject(http->allHeaderFields(), "Header"_ns);
    if (data && data->length() > 0) responseInfo->setObject(NSStr(data->view()), "body"_ns);
    return NSError::errorWithDomain(
        kDomain, status, NSDictionary::dictionaryWithPairs({{"request"_ns, requestInfo.get()}, {"response"_ns, responseInfo.get()}}));
}

// Gets the result text of a finished upload. For a screenshot it is the address the request was
// sent to, and the body is not looked at; for any other type it is the "hash" text of the JSON
// body, which is the service's value and not the digest computed here. outError, when given, is
// set on every path, to nil on success.
Ref<NSString> parseAnswer(NSURLResponse* response, NSURLRequest* request, NSData* data, long type, Ref<NSError>* outError,
                          NSDictionary* history) {
    Ref<NSError> error = errorFrom(response, data, request, nullptr, history);
    if (outError) *outError = error;
    if (error) return nullptr;
    if (type == VantoraResourceTypeScreenshot) return request->URL()->absoluteString();
    Ref<objc_object> body = data ? NSJSONSerialization::JSONObjectWithData(data, 0) : nullptr;
    auto* dict = objc::dyn<NSDictionary>(body.get());
    auto* hash = dict ? dict->get<NSString>("hash"_ns) : nullptr;
    if (!hash) {
        if (outError) *outError = uploadError(-3, "Upload Error - no hash in response"_ns);
        return nullptr;
    }
    return NSString::stringWithString(hash);
}

// Records a failed attempt in the history and tells whether to send again. The entry is written
// before the decision, so the last attempt is listed too; a 200 or 201 leaves no entry. Without an
// HTTP response the status is 0, which is in no list, so the error's code decides alone.
bool shouldRetry(VantoraUploader* self, NSURLResponse* response, NSError* error, long attemptsLeft, NSURLRequest* request,
                 NSDate* startedAt, NSURL* fileURL, NSMutableDictionary* history) {
    auto* http = dynamic_cast<NSHTTPURLResponse*>(response);
    long status = http ? http->statusCode() : 0;
    if (isSuccess(status)) return false;
    // startTransfer takes a new start time for each attempt, so the window limits the length of
    // this attempt and not of the whole upload. Part seconds are dropped: 59.9 s count as 59.
    double elapsed = startedAt ? -startedAt->timeIntervalSinceNow() : 0;
    long duration = static_cast<long>(std::floor(elapsed));
    if (history) {
        // attemptsLeft has already been lowered for the attempt that just ended, so the numbers
        // start at 1: with one attempt used, kAttempts - (kAttempts - 1) gives "Attempt_1".
        history->setObject(
            NSString::stringWithFormat("URL:<%@> fileURL:<%@> Duration:<%@>", request ? request->URL()->absoluteString() : nullptr,
                                       fileURL ? fileURL->absoluteString() : nullptr, NSNumber::numberWithInteger(duration)),
            NSString::stringWithFormat("Attempt_%@", NSNumber::numberWithInteger(VantoraUploader::kAttempts - attemptsLeft)));
    }
    // Both lists are asked of the class by message, so the retry rules are whatever those two
    // class methods return at this moment.
    Ref<NSArray> retryStatuses = objc::send(VantoraUploader::class_(), VantoraUploader::sel::retryStatuses);
    Ref<NSArray> retryCodes = objc::send(VantoraUploader::class_(), VantoraUploader::sel::retryErrorCodes);
    bool transient = containsNumber(retryStatuses, status) || (error && containsNumber(retryCodes, error->code()));
    return transient && attemptsLeft > 0 && duration < VantoraUploader::kRetryWindowSeconds;
}

Ref<NSDictionary> resourceEntry(NSString* hash) {
    return NSDictionary::dictionaryWithPairs({{"hash"_ns, hash ? hash : ""_ns},
                                              {"hashFormat"_ns, "sha256"_ns},
                                              {"contentType"_ns, NSStr(VantoraUploader::kVHSContentType)}});
}

// A screenshot taller than the service's tallest image ("maxImageHeight") is cut to its top part,
// and the cut written over its file, which is what is uploaded (and what stays on disk where the
// upload is not confirmed; the command view removes a confirmed one's file). Heights are
// the bitmap's pixels, as the uploaded PNG has them. A bound that is absent, not a number or not
// above zero cuts nothing; an image exactly as tall as the bound is left whole.
void cutToTallestImage(UIImage* image, NSURL* file, NSDictionary* info) {
    auto* bound = info ? objc::dyn<NSNumber>(info->objectForKey("maxImageHeight"_ns)) : nullptr;
    Ref<CGImage> bitmap = image ? image->CGImage() : nullptr;
    if (!bound || !bitmap || !file) return;
    // Part pixels are dropped first: a bound of 1000.7 cuts a 1500 px image to 1000 px and leaves
    // a 1000 px one whole, while 0.5 becomes 0 and cuts nothing.
    double limit = std::floor(bound->doubleValue());
    double width = static_cast<double>(CGImageGetWidth(bitmap.get()));
    double height = static_cast<double>(CGImageGetHeight(bitmap.get()));
    // Written as negated comparisons so that a bound that is not a number also returns here; every
    // comparison with it is false.
    if (!(limit >= 1) || !(limit < height)) return;
    try {
        Ref<UIImage> top = vantora_cropRect(image, CGRectMake(0, 0, width, limit));
        Ref<NSData> png = top ? UIImagePNGRepresentation(top.get()) : nullptr;
        // The atomic write replaces the file only when the new content is complete. After a failed
        // cut or write the upload still goes on, with the screenshot as it was.
        if (!png || !png->writeToURL(file, NSDataWritingAtomic))
            NSLog("[Vantora] Screenshot not cut to %g px: %@", limit, file);
    } catch (const objc::Exception& e) {
        NSLog("[Vantora] Screenshot crop failed: %s", e.reason);
    }
}

Ref<NSDictionary> metadataEntry() { return NSDictionary::dictionaryWithPairs({{"platformName"_ns, "ios"_ns}}); }

}  // namespace

// What one uploader shares between its callers and the completions of its session. The session,
// address and key are set before the uploader is handed out; the render information, client
// identifier and history change later.
struct VantoraUploader::State {
    std::mutex m;  // the uploader's lock: render information and the latest history
    Ref<NSURLSession> session;
    Ref<NSURL> baseURL;
    Ref<NSString> apiKey;
    Ref<NSDictionary> renderingInfo;
    Ref<NSMutableDictionary> history = NSMutableDictionary::dictionary();
    Ref<NSString> clientID;

    // Copies the reference while the lock is held, so the caller keeps the object alive even if
    // another thread replaces the field right after. The lock cannot be taken twice by one thread,
    // so nothing that holds it may call an accessor built on this.
    template <class T>
    Ref<T> read(const Ref<T>& field) {
        std::lock_guard lock(m);
        return field;
    }
};

VantoraUploader::VantoraUploader() : st_(std::make_unique<State>()) {}
VantoraUploader::~VantoraUploader() = default;

namespace {

// Sends the file once and, from the completion, calls itself for a repeat. attemptsLeft counts the
// transfer about to start, so 3 allows three transfers, and 0 still makes one. The repeat uses the
// same request, so a screenshot goes to the same address again, and it starts at once, without a
// pause.
void startTransfer(VantoraUploader* self, NSURLRequest* request, long attemptsLeft, NSURL* fileURL, long type,
                   VantoraUploadResultHandler completion, TransferRef transfer) {
    attemptsLeft -= 1;
    if (transfer) ++transfer->transfers;
    Ref<NSDate> startedAt = NSDate::date();
    Ref<NSURLSession> session = self->session();
    if (!session || session->isInvalidated()) {
        // A session that is missing or invalidated can run no task, so the caller gets a cancelled
        // error on its own thread, before this function returns.
        Ref<NSError> cancelled = objc::urlerror::make(NSURLErrorCancelled, request->URL());
        if (completion) completion(nullptr, cancelled);
        return;
    }
    Ref<VantoraUploader> strong(self);
    Ref<NSURLRequest> req(request);
    Ref<NSURL> file(fileURL);
    // Each attempt sends the file from disk, so it must stay in place until the completion is
    // called. The captured references keep the uploader, the request and the record alive until
    // then.
    auto task = session->uploadTaskWithRequestFromFile(
        request, fileURL,
        [strong, req, file, type, completion, transfer, attemptsLeft, startedAt](NSData* data, NSURLResponse* response,
                                                                                  NSError* error) {
            if (shouldRetry(strong, response, error, attemptsLeft, req, startedAt, file, transfer->history)) {
                startTransfer(strong, req, attemptsLeft, file, type, completion, transfer);
                return;
            }
            // A transport error is final here and takes the history along; otherwise parseAnswer
            // fills failure or gives the result, so the completion gets one of the two.
            Ref<NSError> failure = error ? withHistory(error, transfer->history) : nullptr;
            Ref<NSString> result;
            if (!failure) result = parseAnswer(response, req, data, type, &failure, transfer->history);
            if (completion) completion(result, failure);
        });
    task->resume();
}

}  // namespace

struct VantoraUploader::Impl {
    // One resource, with its own transfer record (reaches the uploader's state).
    static void uploadResourceWith(VantoraUploader* self, NSURL* fileURL, NSDictionary* info, long type,
                                   VantoraUploadResultHandler completion, TransferRef transfer);

    // Class messages ------------------------------------------------------------------------------
    static Ref<VantoraUploader> sharedUploader(Class) {
        static dispatch_once_t once;
        static VantoraUploader* shared = nullptr;
        dispatch_once(&once, [] {
            Ref<NSMutableDictionary> settings = VantoraKeychain::resolveSettings(VantoraKeychain::SettingsClient::Uploader);
            auto* key = settings->get<NSString>(VANTORA_API_KEY);
            auto* server = settings->get<NSString>(VANTORA_SERVER_URL);
            auto* proxy = settings->get<NSString>(VANTORA_PROXY_URL);
            Ref<NSURL> proxyURL = proxy ? NSURL::URLWithString(proxy) : nullptr;
            Ref<VantoraUploader> made = VantoraUploader::uploaderWithAPIKey(key, server, proxyURL);
            shared = made.release();  // lives as long as the process
        });
        return Ref<VantoraUploader>(shared);
    }

    // Fills the fields without the lock, which is sound only because no other thread has the
    // uploader yet. An address that cannot be parsed leaves baseURL nil, and that shows up later
    // as a bad URL error from getRenderingInfo.
    static Ref<VantoraUploader> uploaderWithAPIKey_baseURL_proxyURL(Class, NSString* apiKey, NSString* baseURL,
                                                                    NSURL* proxyURL) {
        auto uploader = VantoraUploader::new_();
        State& st = *uploader->st_;
        st.apiKey = apiKey ? NSString::stringWithString(apiKey) : nullptr;
        st.baseURL = NSURL::URLWithString(baseURL ? std::string_view(baseURL->utf8()) : std::string_view(kDefaultServerURL));
        Ref<NSURLSessionConfiguration> config = VantoraMessenger::configWithProxyURL(proxyURL);
        // Replaces the messenger's limit for a whole request with the uploader's own. It has to
        // come before the session is made, because a session copies its configuration and ignores
        // later changes.
        config->setTimeoutIntervalForResource(kUploadResourceTimeout);
        st.session = NSURLSession::sessionWithConfiguration(config, nullptr, nullptr);
        st.session->setSessionDescription("VantoraUploader"_ns);
        return uploader;
    }

    // Builds the PUT request for one resource, or returns nil when the render information lacks
    // the address for its type or gives one without a host; uploadResourceWith reports that as
    // wrong render information. A missing access token is no failure here: the header is simply
    // left out.
    static Ref<NSMutableURLRequest> resourceRequestFrom_resourceType_info_clientID(Class self, NSData* bytes, long type,
                                                                                   NSDictionary* info,
                                                                                   NSString* clientID) {
        if (!info) return nullptr;
        auto* token = info->get<NSString>("accessToken"_ns);
        Ref<NSURL> url;
        if (type == VantoraResourceTypeVHS) {
            auto* service = info->get<NSString>("serviceUrl"_ns);
            if (!service) return nullptr;
            // The resource is addressed by its content, so the same bytes go to the same path
            // under the service address.
            Ref<NSString> digest = objc::send(self, sel::sha256HashStringFromData, bytes);
            url = NSURL::URLWithString(NSString::stringWithFormat("%@/resources/sha256/%@?render-id=NONE", service, digest));
        } else {
            auto* results = info->get<NSString>("resultsUrl"_ns);
            if (!results) return nullptr;
            // One new identifier is drawn per request, so screenshots do not overwrite each other.
            // With the file "a b.png", "r/__random__/__filename__" becomes
            // "r/<identifier>/a%20b.png". A request rebuilt after a token refresh gets a new
            // identifier, and so a new address.
            Ref<NSString> address = results->stringByReplacingOccurrencesOfString(
                "__random__", NSUUID::UUID()->UUIDString()->utf8());
            if (auto* fileName = info->get<NSString>("fileName"_ns)) {
                Ref<NSString> encoded =
                    fileName->stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet::URLPathAllowedCharacterSet());
                if (encoded) address = address->stringByReplacingOccurrencesOfString("__filename__", encoded->utf8());
            }
            url = NSURL::URLWithString(address);
        }
        if (!url || !url->host()) return nullptr;
        auto request = NSMutableURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, kUploadTimeout);
        request->setHTTPMethod("PUT"_ns);
        if (token) request->setValueForHTTPHeaderField(token, VantoraAuthTokenHeaderField);
        request->setValueForHTTPHeaderField("application/json"_ns, "Accept"_ns);
        request->setValueForHTTPHeaderField(type == VantoraResourceTypeVHS ? NSStr(kVHSContentType) : NSStr("image/png"),
                                            "Content-Type"_ns);
        if (clientID) request->setValueForHTTPHeaderField(clientID, VantoraClientIDHeaderField);
        Ref<NSString> scheme = url->scheme();
        if (scheme && scheme->isEqualToString("https")) {
            request->setValueForHTTPHeaderField("Upgrade"_ns, "Connection"_ns);
            request->setValueForHTTPHeaderField("h2"_ns, "Upgrade"_ns);
        }
        // Azure Blob Storage requires this header on a PUT that creates a blob; the VHS service
        // address does not get it.
        if (type != VantoraResourceTypeVHS) request->setValueForHTTPHeaderField("BlockBlob"_ns, "x-ms-blob-type"_ns);
        return request;
    }

    // Gives the digest as 64 lowercase hex characters, two for each of the 32 bytes, keeping
    // leading zeros: the byte 0x0A is "0a". Nil bytes are hashed as empty data, and nil is
    // returned when the digest cannot be computed.
    static Ref<NSString> sha256HashStringFromData(Class, NSData* bytes) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        const void* data = bytes ? static_cast<const void*>(bytes->bytes()) : static_cast<const void*>("");
        size_t size = bytes ? bytes->length() : 0;
        if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1) return nullptr;
        static const char hex[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text += hex[digest[i] >> 4];
            text += hex[digest[i] & 15];
        }
        return NSStr(text);
    }

    static Ref<NSArray> successStatuses(Class) { return numbers({200, 201}); }
    // Statuses worth another transfer of the same request. A status outside this list ends the
    // transfers of that request; 401 and 403 are then handled by the token refresh in
    // uploadResourceWith.
    static Ref<NSArray> retryStatuses(Class) { return numbers({404, 500, 502, 504}); }
    static Ref<NSArray> retryErrorCodes(Class) {
        return numbers({NSURLErrorCannotParseResponse, NSURLErrorNetworkConnectionLost});
    }

    // Properties ----------------------------------------------------------------------------------
    static Ref<NSURLSession> session(VantoraUploader* self) { return self->st_->read(self->st_->session); }
    static Ref<NSURL> baseURL(VantoraUploader* self) { return self->st_->read(self->st_->baseURL); }
    static Ref<NSString> apiKey(VantoraUploader* self) { return self->st_->read(self->st_->apiKey); }
    static Ref<NSDictionary> renderingInfo(VantoraUploader* self) { return self->st_->read(self->st_->renderingInfo); }
    static void setRenderingInfo(VantoraUploader* self, NSDictionary* info) {
        std::lock_guard lock(self->st_->m);
        self->st_->renderingInfo = info;
    }
    // Gives the live dictionary of the upload that started last, not a copy, so it can gain
    // entries while the caller holds it.
    static Ref<NSMutableDictionary> uploadDurationHistory(VantoraUploader* self) {
        return self->st_->read(self->st_->history);
    }
    static Ref<NSString> clientID(VantoraUploader* self) { return self->st_->read(self->st_->clientID); }
    static void setClientID(VantoraUploader* self, NSString* clientID) {
        std::lock_guard lock(self->st_->m);
        self->st_->clientID = clientID ? NSString::stringWithString(clientID) : nullptr;
    }

    // Decisions -----------------------------------------------------------------------------------
    static bool shouldUploadMessage(VantoraUploader*, NSString* name) {
        Ref<NSDictionary> env = NSProcessInfo::processInfo()->environment();
        if (envEquals(env, "KZT_SKIP_UPLOAD", "YES")) return false;
        if (name && name->isEqualToString("TAKE_SCREENSHOT")) return env->valueForKeyString("SCREENSHOT_DIR") == nullptr;
        if (env->valueForKeyString("MARQUEE_DIR") && envEquals(env, "KZT_SCREENSHOT_ONLY", "YES")) return false;
        return true;
    }

    // Render information --------------------------------------------------------------------------
    static void getRenderingInfo(VantoraUploader* self, VantoraRenderInfoHandler completion) {
        // A cached answer goes to the caller at once, outside the lock.
        if (Ref<NSDictionary> cached = self->renderingInfo()) {
            if (completion) completion(cached, nullptr);
            return;
        }
        Ref<NSURL> base = self->baseURL();
        Ref<NSURLComponents> components = base ? NSURLComponents::componentsWithURL(base) : nullptr;
        Ref<NSURL> url;
        if (components) {
            // Replaces the whole path of the base address, so a path given in the settings plays
            // no part here. The query of the base address is replaced or removed in the same way
            // below.
            components->setPath("/api/sessions/renderinfo"_ns);
            // The rendering service reads the key from the "apiKey" query parameter.
            Ref<NSString> key = self->apiKey();
            Ref<NSString> query = key && key->length() > 0 ? NSStr("apiKey=" + queryEncoded(key->utf8())) : nil;
            // The query is already encoded, so it goes in through the percent-encoded setter; the
            // plain one would encode the "%" again and turn "%2B" into "%252B".
            if (query) components->setPercentEncodedQuery(query);
            else components->setQuery(nullptr);
            url = components->URL();
        }
        Ref<NSURLSession> session = self->session();
        if (!url || !session || session->isInvalidated()) {
            Ref<NSError> badURL = objc::urlerror::make(NSURLErrorBadURL, url);
            if (completion) completion(nullptr, badURL);
            return;
        }
        auto request = NSMutableURLRequest::requestWithURL(url);
        request->setHTTPMethod("GET"_ns);
        request->setValueForHTTPHeaderField("application/json"_ns, "Content-Type"_ns);
        request->setValueForHTTPHeaderField("application/json"_ns, "Accept"_ns);
        if (Ref<NSString> clientID = self->clientID()) request->setValueForHTTPHeaderField(clientID, VantoraClientIDHeaderField);
        Ref<VantoraUploader> strong(self);
        Ref<NSURLRequest> req(request.get());
        auto task = session->dataTaskWithRequest(request, [strong, req, completion](NSData* data, NSURLResponse* response,
                                                                                    NSError* transport) {
            Ref<NSError> error = objc::send(strong.get(), sel::errorFromResponse_data_request_NSURLError, response, data,
                                            req.get(), transport);
            if (!error) {
                Ref<NSError> parseError;
                // Missing data is parsed as empty data, so the parser supplies an error. JSON that
                // is valid but no dictionary gives no parse error, and the fixed text below is
                // used instead.
                Ref<objc_object> body =
                    NSJSONSerialization::JSONObjectWithData(data ? Ref<NSData>(data) : NSData::data(), 0, &parseError);
                if (auto* info = objc::dyn<NSDictionary>(body.get())) {
                    // The lock ends with this block, before renderingInfo() below takes it again;
                    // holding it longer would block this thread for good.
                    std::lock_guard lock(strong->st_->m);
                    strong->st_->renderingInfo = info;
                } else {
                    error = parseError ? parseError : uploadError(-2, "Upload Error - render info is wrong"_ns);
                }
            }
            // Read back from the cache instead of from this answer: if this request failed but
            // another one filled the cache meanwhile, the caller gets that information and no
            // error.
            Ref<NSDictionary> info = strong->renderingInfo();
            // The request's address holds the API key: no error leaves with it.
            Ref<NSError> masked = info ? nullptr : withMaskedAPIKey(error);
            if (completion) completion(info, masked);
        });
        task->resume();
    }

    // Answers -------------------------------------------------------------------------------------
    static Ref<NSError> errorFromResponse_data_request_NSURLError(VantoraUploader* self, NSURLResponse* response,
                                                                  NSData* data, NSURLRequest* request,
                                                                  NSError* transport) {
        if (transport) {
            Ref<NSError> error(transport);
            objc::send(self, sel::extendErrorIfNeeded, &error);
            return error;
        }
        return errorFrom(response, data, request, nullptr, nullptr);
    }

    // Replaces the error in the caller's variable; a nil pointer or an empty variable is left
    // alone.
    static void extendErrorIfNeeded(VantoraUploader* self, Ref<NSError>* error) {
        if (error && *error) *error = withHistory(*error, self->uploadDurationHistory());
    }

    // Message form of parseAnswer, working with the latest upload's history. startTransfer calls
    // the function directly with the history of its own record, so changing this method does not
    // change how running uploads are judged.
    static Ref<NSString> parseResourceUploadResponse_request_data_resourceType_error(VantoraUploader* self,
                                                                                     NSURLResponse* response,
                                                                                     NSURLRequest* request,
                                                                                     NSData* data, long type,
                                                                                     Ref<NSError>* outError) {
        Ref history = self->uploadDurationHistory();
        return parseAnswer(response, request, data, type, outError, history);
    }

    // Message form of shouldRetry. It also writes the attempt into the latest upload's history, so
    // asking is not free of effects.
    static bool shouldRetryResourceUploadWithResponse_error_attemptsLeft_request_uploadStartedAt_fileURL(VantoraUploader* self,
                                                                                                         NSURLResponse* response,
                                                                                                         NSError* error,
                                                                                                         long attemptsLeft,
                                                                                                         NSURLRequest* request,
                                                                                                         NSDate* startedAt,
                                                                                                         NSURL* fileURL) {
        Ref history = self->uploadDurationHistory();
        return shouldRetry(self, response, error, attemptsLeft, request, startedAt, fileURL, history);
    }

    // Uploads -------------------------------------------------------------------------------------
    static void startUploadTaskWithRequest_attemptsLeft_fromFileURL_resourceType_completionHandler(VantoraUploader* self,
                                                                                                   NSURLRequest* request,
                                                                                                   long attemptsLeft,
                                                                                                   NSURL* fileURL,
                                                                                                   long type,
                                                                                                   VantoraUploadResultHandler completion) {
        auto transfer = std::make_shared<Transfer>();
        {
            std::lock_guard lock(self->st_->m);
            transfer->history = self->st_->history;
        }
        startTransfer(self, request, attemptsLeft, fileURL, type, std::move(completion), transfer);
    }

    // Uploads with the render information the caller passes, without asking the cache first; a
    // refused token can still lead to a fetch.
    static void uploadResource_renderInfo_resourceType_completionHandler(VantoraUploader* self, NSURL* fileURL,
                                                                         NSDictionary* info, long type,
                                                                         VantoraUploadResultHandler completion) {
        uploadResourceWith(self, fileURL, info, type, std::move(completion), std::make_shared<Transfer>());
    }

    // Uploads the files in parallel and answers once, on the main queue, when all have ended. The
    // first file becomes "vhs" and the others go into "resources" by name. With files a, b, c and
    // names "x", "y", a is the "vhs", b is stored as "y", and c under its own file name; "x" is
    // not used. One failed file fails the whole answer, but the others still run to their end.
    static void uploadVHSFiles_names_completionHandler(VantoraUploader* self, NSArray* files, NSArray* names,
                                                       VantoraResourceMapHandler completion) {
        auto deliver = [completion](Ref<NSDictionary> map, Ref<NSError> error) {
            dispatch_async(dispatch_get_main_queue(), [completion, map, error] {
                if (completion) completion(map, error);
            });
        };
        Ref<NSArray> fileList(files);
        Ref<NSArray> nameList(names);
        Ref<VantoraUploader> strong(self);
        self->getRenderingInfo([strong, fileList, nameList, deliver](NSDictionary* info, NSError* error) {
            if (!info) return deliver(nullptr, error);
            if (!fileList || fileList->count() == 0) return deliver(nullptr, uploadError(-2, "Upload Error - no VHS to upload"_ns));
            // Collects the results of files that finish on different threads, hence its own lock.
            // If several fail, the error recorded last is the one reported.
            struct Batch {
                std::mutex m;
                Ref<NSError> error;
                Ref<NSString> vhs;
                Ref<NSMutableDictionary> resources = NSMutableDictionary::dictionary();
            };
            auto batch = std::make_shared<Batch>();
            dispatch_group_t group = dispatch_group_create();
            for (unsigned long i = 0; i < fileList->count(); ++i) {
                auto* file = fileList->at<NSURL>(i);
                // A missing name falls back to the file's own name.
                Ref<NSString> name = nameList && i < nameList->count() ? objc::dyn<NSString>(nameList->objectAtIndex(i)) : nullptr;
                if (!name && file) name = file->lastPathComponent();
                // Must come before the upload starts: a missing or empty file calls its completion
                // at once, and a leave without an earlier enter is a crash in dispatch groups. The
                // completion has to run once per file, or the group never finishes.
                dispatch_group_enter(group);
                uploadResourceWith(strong, file, info, VantoraResourceTypeVHS,
                                   [batch, group, i, name](NSString* result, NSError* error) {
                                       {
                                           std::lock_guard lock(batch->m);
                                           if (error) batch->error = error;
                                           else if (i == 0) batch->vhs = result;
                                           else if (name) batch->resources->setObject(resourceEntry(result), name);
                                       }
                                       dispatch_group_leave(group);
                                   },
                                   std::make_shared<Transfer>());
            }
            dispatch_group_notify(group, dispatch_get_main_queue(), [batch, deliver] {
                // No lock is needed here, because this block runs after every file has left the
                // group and nothing writes to the batch any more.
                if (batch->error) return deliver(nullptr, batch->error);
                deliver(NSDictionary::dictionaryWithPairs({{"vhs"_ns, resourceEntry(batch->vhs)},
                                                           {"resources"_ns, batch->resources.get()},
                                                           {"metadata"_ns, metadataEntry()}}),
                        nullptr);
            });
        });
    }

    // Uploads a single file. "resources" is an empty array here, whereas uploadVHSFiles gives a
    // dictionary. The completion is not moved to the main queue; it runs wherever the upload
    // ended, which is the calling thread if the render information is cached and the file cannot
    // be read.
    static void uploadVHS_completionHandler(VantoraUploader* self, NSURL* file, VantoraResourceMapHandler completion) {
        Ref<VantoraUploader> strong(self);
        Ref<NSURL> fileURL(file);
        self->getRenderingInfo([strong, fileURL, completion](NSDictionary* info, NSError* error) {
            if (!info) {
                if (completion) completion(nullptr, error);
                return;
            }
            uploadResourceWith(strong, fileURL, info, VantoraResourceTypeVHS,
                               [completion](NSString* result, NSError* error) {
                                   if (!completion) return;
                                   if (error) return completion(nullptr, error);
                                   Ref answer = NSDictionary::dictionaryWithPairs({{"vhs"_ns, resourceEntry(result)},
                                                                                   {"resources"_ns, NSArray::array()},
                                                                                   {"metadata"_ns, metadataEntry()}});
                                   completion(answer, nullptr);
                               },
                               std::make_shared<Transfer>());
        });
    }

    static void uploadScreenshot_fromScreenshotURL_completionHandler(VantoraUploader* self, id image, NSURL* file,
                                                                     VantoraUploadResultHandler completion) {
        Ref<VantoraUploader> strong(self);
        Ref<NSURL> fileURL(file);
        Ref<objc_object> picture(image);
        self->getRenderingInfo([strong, fileURL, picture, completion](NSDictionary* info, NSError* error) {
            if (!info) {
                if (completion) completion(nullptr, error);
                return;
            }
            // The tallest height is part of the render information, so the cut waits for it, and
            // it must be done before the upload reads the file. An image that is not a UIImage is
            // not cut.
            cutToTallestImage(objc::dyn<UIImage>(picture.get()), fileURL, info);
            uploadResourceWith(strong, fileURL, info, VantoraResourceTypeScreenshot, completion, std::make_shared<Transfer>());
        });
    }
};

// One resource, with its own transfer record.
void VantoraUploader::Impl::uploadResourceWith(VantoraUploader* self, NSURL* fileURL, NSDictionary* info, long type,
                                                  VantoraUploadResultHandler completion, TransferRef transfer) {
    auto fail = [&](Ref<NSError> error) {
        if (completion) completion(nullptr, error);
    };
    Ref<NSData> bytes = fileURL ? NSData::dataWithContentsOfURL(fileURL) : nullptr;
    Ref<NSString> path = fileURL ? fileURL->path() : nullptr;
    if (!bytes) {
        if (path && !NSFileManager::defaultManager()->fileExistsAtPath(path))
            return fail(uploadError(-2, "Upload Error - file doesn't exist at specified path"_ns));
        return fail(uploadError(-2, "Upload Error - no resource found"_ns));
    }
    if (bytes->length() == 0)
        return fail(uploadError(-2, "Upload Error - resource data is empty"_ns, "Upload Error - resource data length is 0"_ns));
    // Having the bytes is not enough: they serve for the checks and the digest, while the transfer
    // itself sends the file at this path.
    if (!path || !NSFileManager::defaultManager()->fileExistsAtPath(path))
        return fail(uploadError(-2, "Upload Error - file doesn't exist at specified path"_ns));
    // The file name goes into a copy, since the render information may be the cached dictionary
    // that other uploads are using.
    auto withName = NSMutableDictionary::dictionaryWithDictionary(info ? Ref<NSDictionary>(info) : NSDictionary::dictionary());
    withName->setObject(fileURL->lastPathComponent(), "fileName"_ns);
    Ref<NSString> clientID = self->clientID();
    Ref<NSMutableURLRequest> request = VantoraUploader::resourceRequestFrom(bytes, type, withName, clientID);
    if (!request) return fail(uploadError(-2, "Upload Error - render info is wrong"_ns));
    {
        std::lock_guard lock(self->st_->m);
        // From here on uploadDurationHistory shows this upload. One that failed an earlier check
        // leaves the previous history in place.
        self->st_->history = transfer->history;
    }
    // A refused access token: fetch the render information again and, with a new token, try once more.
    Ref<VantoraUploader> strong(self);
    Ref<NSURL> file(fileURL);
    Ref<NSDictionary> usedInfo(info);
    VantoraUploadResultHandler finish = [strong, file, usedInfo, type, completion, transfer](NSString* result, NSError* error) {
        bool refused = error && error->domain()->isEqualToString(kDomain) && (error->code() == 401 || error->code() == 403);
        // refreshed limits the renewal to one, so a service that refuses each new token cannot
        // keep this going. The second bound is needed because a renewed upload must have at least
        // one transfer left of kAttempts.
        if (!refused || transfer->refreshed || transfer->transfers >= VantoraUploader::kAttempts) {
            if (completion) completion(result, error);
            return;
        }
        transfer->refreshed = true;
        {
            std::lock_guard lock(strong->st_->m);
            // Drops the cached information only if it is still the one this upload used. When two
            // files are refused together, the first may already have fetched a new token; the
            // second then finds a different dictionary, keeps it, and gets the new token without
            // another request.
            if (strong->st_->renderingInfo.get() == usedInfo.get()) strong->st_->renderingInfo = nullptr;
        }
        Ref<NSError> original(error);
        strong->getRenderingInfo([strong, file, usedInfo, type, completion, transfer, original](NSDictionary* info, NSError*) {
            NSString* oldToken = usedInfo ? usedInfo->get<NSString>("accessToken"_ns) : nullptr;
            NSString* newToken = info ? info->get<NSString>("accessToken"_ns) : nullptr;
            // Having no old token counts as a change once there is a new one. With the same token,
            // or none, another upload would be refused again, so the caller gets the original
            // refusal and not the error of the fetch.
            bool changed = newToken && !(oldToken && oldToken->isEqualToString(newToken));
            if (!changed) {
                if (completion) completion(nullptr, original);
                return;
            }
            NSLog("[Vantora] Access token refused; uploading again with a new one");
            // The attempts with the old token are left out of any later error. The transfer count
            // is kept, so the numbering goes on: after one refused transfer the next entry is
            // "Attempt_2".
            transfer->history = NSMutableDictionary::dictionary();
            uploadResourceWith(strong, file, info, type, completion, transfer);
        });
    };
    // Transfers already made with an earlier token are taken off, so a resource gets at most
    // kAttempts in all: after one refused transfer, kAttempts - 1 remain.
    startTransfer(self, request, VantoraUploader::kAttempts - transfer->transfers, fileURL, type, std::move(finish), transfer);
}

// Ties each message to its function in Impl; a new message needs an entry here to be answered.
// uploadResourceWith has none because it is called directly, with a C++ record as argument.
OBJC_IMPLEMENTATION(VantoraUploader) {
    objc::methods(cls, {
        // Class messages ------------------------------------------------------------------------------
        OBJC_CLASS_METHOD(sharedUploader),
        OBJC_CLASS_METHOD(uploaderWithAPIKey_baseURL_proxyURL),
        OBJC_CLASS_METHOD(resourceRequestFrom_resourceType_info_clientID),
        OBJC_CLASS_METHOD(sha256HashStringFromData),
        OBJC_CLASS_METHOD(successStatuses),
        OBJC_CLASS_METHOD(retryStatuses),
        OBJC_CLASS_METHOD(retryErrorCodes),

        // Properties ----------------------------------------------------------------------------------
        OBJC_METHOD(session),
        OBJC_METHOD(baseURL),
        OBJC_METHOD(apiKey),
        OBJC_METHOD(renderingInfo),
        OBJC_METHOD(setRenderingInfo),
        OBJC_METHOD(uploadDurationHistory),
        OBJC_METHOD(clientID),
        OBJC_METHOD(setClientID),

        // Decisions -----------------------------------------------------------------------------------
        OBJC_METHOD(shouldUploadMessage),

        // Render information --------------------------------------------------------------------------
        OBJC_METHOD(getRenderingInfo),

        // Answers -------------------------------------------------------------------------------------
        OBJC_METHOD(errorFromResponse_data_request_NSURLError),
        OBJC_METHOD(extendErrorIfNeeded),
        OBJC_METHOD(parseResourceUploadResponse_request_data_resourceType_error),
        OBJC_METHOD(shouldRetryResourceUploadWithResponse_error_attemptsLeft_request_uploadStartedAt_fileURL),

        // Uploads -------------------------------------------------------------------------------------
        OBJC_METHOD(startUploadTaskWithRequest_attemptsLeft_fromFileURL_resourceType_completionHandler),
        OBJC_METHOD(uploadResource_renderInfo_resourceType_completionHandler),
        OBJC_METHOD(uploadVHSFiles_names_completionHandler),
        OBJC_METHOD(uploadVHS_completionHandler),
        OBJC_METHOD(uploadScreenshot_fromScreenshotURL_completionHandler),
    });
}
