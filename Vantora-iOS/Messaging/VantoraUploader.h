// VantoraUploader: moves capture results to the rendering service.
//
// It fetches and caches the service's render information (where packages and images go, the access
// token, the tallest image), uploads ".vhs" packages by their SHA-256 digest
// (PUT <serviceUrl>/resources/sha256/<digest>?render-id=NONE), uploads screenshots as blobs (PUT to
// the "resultsUrl" template), retries a transient failure once, and turns every failure into an
// NSError of domain "VantoraUploader":
//   -2  the file cannot be read, is empty or missing; the render information cannot form a request;
//       a package batch without a file
//   -3  a package upload answered without "hash"
//   the HTTP status (-1 for an answer that is not HTTP) for any status other than 200 and 201
// Transport errors pass through as the URL session gives them, with the upload's attempt history
// added under KZTResourceUploadDurationHistory.
//
// Safety beyond the bare protocol:
//   - the API key goes to the render-info request as the "apiKey" query parameter, which is where the
//     rendering service reads it, percent-encoded (every character but the unreserved ones); no error
//     that leaves the uploader holds it: addresses in its user info read "apiKey=<masked>", and
//     request headers copied into it have their secrets ("X-Lumen-Api-Key", "X-Auth-Token") masked;
//   - every request ends within a bounded time, waiting for connectivity included
//     (kUploadResourceTimeout, the upload time-out): one resource takes at most two transfers, the
//     second only when the first failed within kRetryWindowSeconds, so at most
//     kRetryWindowSeconds + kUploadResourceTimeout in all, which the runner's default time-out outlasts;
//   - a screenshot taller (in pixels) than the render information's "maxImageHeight" is cut to its
//     top part of that height and written over its file before the upload; a bound that is absent,
//     not a number or not above zero cuts nothing (a bound of 0 would leave no image);
//   - a cached render information is handed to the caller after the lock is released;
//   - each resource upload keeps its own attempt history (uploadDurationHistory shows the latest);
//   - an upload refused with 401 or 403 drops the cached render information, fetches it again and,
//     when the access token changed, uploads with the new one as the resource's second transfer
//     (when the first was not its last).
#pragma once

#include <functional>
#include <memory>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURLSession.h"

class NSDate;
class NSMutableURLRequest;

enum VantoraResourceType : long {
    VantoraResourceTypeVHS = 0,         // a package, "x-vantora-vhs/ios"
    VantoraResourceTypeScreenshot = 1,  // a PNG screenshot, "image/png"
};

// The user-info key of a transport error's attempt history.
extern NSString* const KZTResourceUploadDurationHistory;

using VantoraRenderInfoHandler = std::function<void(NSDictionary* renderingInfo, NSError* error)>;
using VantoraUploadResultHandler = std::function<void(NSString* result, NSError* error)>;
using VantoraResourceMapHandler = std::function<void(NSDictionary* resourceMap, NSError* error)>;

class VantoraUploader : public NSObject {
    OBJC_CLASS(VantoraUploader, NSObject)
public:
    static constexpr const char* kDefaultServerURL = "https://render.vantora.io/";
    static constexpr const char* kVHSContentType = "x-vantora-vhs/ios";
    static constexpr double kUploadTimeout = 180.0;
    static constexpr double kRetryWindowSeconds = 90.0;
    static constexpr long kAttempts = 2;
    // The longest any one request of the uploader takes, waiting for connectivity included.
    static constexpr double kUploadResourceTimeout = kUploadTimeout;

    struct sel : NSObject::sel {
        // Class messages.
        static inline const objc::Sel<Ref<VantoraUploader>()> sharedUploader{"sharedUploader"};
        static inline const objc::Sel<Ref<VantoraUploader>(NSString*, NSString*, NSURL*)> uploaderWithAPIKey_baseURL_proxyURL{
            "uploaderWithAPIKey:baseURL:proxyURL:"};
        static inline const objc::Sel<Ref<NSMutableURLRequest>(NSData*, long, NSDictionary*, NSString*)>
            resourceRequestFrom_resourceType_info_clientID{"resourceRequestFrom:resourceType:info:clientID:"};
        static inline const objc::Sel<Ref<NSString>(NSData*)> sha256HashStringFromData{"sha256HashStringFromData:"};
        static inline const objc::Sel<Ref<NSArray>()> successStatuses{"successStatuses"};
        static inline const objc::Sel<Ref<NSArray>()> retryStatuses{"retryStatuses"};
        static inline const objc::Sel<Ref<NSArray>()> retryErrorCodes{"retryErrorCodes"};

        // Properties.
        static inline const objc::Sel<Ref<NSURLSession>()> session{"session"};
        static inline const objc::Sel<Ref<NSURL>()> baseURL{"baseURL"};
        static inline const objc::Sel<Ref<NSString>()> apiKey{"apiKey"};
        static inline const objc::Sel<Ref<NSDictionary>()> renderingInfo{"renderingInfo"};
        static inline const objc::Sel<void(NSDictionary*)> setRenderingInfo{"setRenderingInfo:"};
        static inline const objc::Sel<Ref<NSMutableDictionary>()> uploadDurationHistory{"uploadDurationHistory"};
        static inline const objc::Sel<Ref<NSString>()> clientID{"clientID"};
        static inline const objc::Sel<void(NSString*)> setClientID{"setClientID:"};

        // Operations.
        static inline const objc::Sel<bool(NSString*)> shouldUploadMessage{"shouldUploadMessage:"};
        static inline const objc::Sel<void(VantoraRenderInfoHandler)> getRenderingInfo{"getRenderingInfo:"};
        static inline const objc::Sel<void(NSURL*, NSDictionary*, long, VantoraUploadResultHandler)>
            uploadResource_renderInfo_resourceType_completionHandler{"uploadResource:renderInfo:resourceType:completionHandler:"};
        static inline const objc::Sel<void(NSArray*, NSArray*, VantoraResourceMapHandler)> uploadVHSFiles_names_completionHandler{
            "uploadVHSFiles:names:completionHandler:"};
        static inline const objc::Sel<void(NSURL*, VantoraResourceMapHandler)> uploadVHS_completionHandler{
            "uploadVHS:completionHandler:"};
        static inline const objc::Sel<void(id, NSURL*, VantoraUploadResultHandler)> uploadScreenshot_fromScreenshotURL_completionHandler{
            "uploadScreenshot:fromScreenshotURL:completionHandler:"};
        static inline const objc::Sel<void(NSURLRequest*, long, NSURL*, long, VantoraUploadResultHandler)>
            startUploadTaskWithRequest_attemptsLeft_fromFileURL_resourceType_completionHandler{
                "startUploadTaskWithRequest:attemptsLeft:fromFileURL:resourceType:completionHandler:"};
        static inline const objc::Sel<bool(NSURLResponse*, NSError*, long, NSURLRequest*, NSDate*, NSURL*)>
            shouldRetryResourceUploadWithResponse_error_attemptsLeft_request_uploadStartedAt_fileURL{
                "shouldRetryResourceUploadWithResponse:error:attemptsLeft:request:uploadStartedAt:fileURL:"};
        static inline const objc::Sel<Ref<NSError>(NSURLResponse*, NSData*, NSURLRequest*, NSError*)>
            errorFromResponse_data_request_NSURLError{"errorFromResponse:data:request:NSURLError:"};
        static inline const objc::Sel<void(Ref<NSError>*)> extendErrorIfNeeded{"extendErrorIfNeeded:"};
        static inline const objc::Sel<Ref<NSString>(NSURLResponse*, NSURLRequest*, NSData*, long, Ref<NSError>*)>
            parseResourceUploadResponse_request_data_resourceType_error{
                "parseResourceUploadResponse:request:data:resourceType:error:"};
    };

    // C++ faces of the messages.
    static Ref<VantoraUploader> sharedUploader() { return objc::send(class_(), sel::sharedUploader); }
    static Ref<VantoraUploader> uploaderWithAPIKey(NSString* apiKey, NSString* baseURL, NSURL* proxyURL) {
        return objc::send(class_(), sel::uploaderWithAPIKey_baseURL_proxyURL, apiKey, baseURL, proxyURL);
    }
    static Ref<NSMutableURLRequest> resourceRequestFrom(NSData* bytes, long type, NSDictionary* info, NSString* clientID) {
        return objc::send(class_(), sel::resourceRequestFrom_resourceType_info_clientID, bytes, type, info, clientID);
    }
    static Ref<NSString> sha256HashStringFromData(NSData* bytes) {
        return objc::send(class_(), sel::sha256HashStringFromData, bytes);
    }
    Ref<NSURLSession> session() { return objc::send(this, sel::session); }
    Ref<NSURL> baseURL() { return objc::send(this, sel::baseURL); }
    Ref<NSString> apiKey() { return objc::send(this, sel::apiKey); }
    Ref<NSDictionary> renderingInfo() { return objc::send(this, sel::renderingInfo); }
    Ref<NSMutableDictionary> uploadDurationHistory() { return objc::send(this, sel::uploadDurationHistory); }
    Ref<NSString> clientID() { return objc::send(this, sel::clientID); }
    void setClientID(NSString* clientID) { objc::send(this, sel::setClientID, clientID); }
    bool shouldUploadMessage(NSString* name) { return objc::send(this, sel::shouldUploadMessage, name); }
    void getRenderingInfo(VantoraRenderInfoHandler completion) {
        objc::send(this, sel::getRenderingInfo, std::move(completion));
    }
    void uploadResource(NSURL* fileURL, NSDictionary* info, long type, VantoraUploadResultHandler completion) {
        objc::send(this, sel::uploadResource_renderInfo_resourceType_completionHandler, fileURL, info, type,
                   std::move(completion));
    }
    void uploadVHSFiles(NSArray* files, NSArray* names, VantoraResourceMapHandler completion) {
        objc::send(this, sel::uploadVHSFiles_names_completionHandler, files, names, std::move(completion));
    }
    void uploadVHS(NSURL* file, VantoraResourceMapHandler completion) {
        objc::send(this, sel::uploadVHS_completionHandler, file, std::move(completion));
    }
    void uploadScreenshot(id image, NSURL* file, VantoraUploadResultHandler completion) {
        objc::send(this, sel::uploadScreenshot_fromScreenshotURL_completionHandler, image, file, std::move(completion));
    }

    VantoraUploader();
    ~VantoraUploader() override;

private:
    struct State;  // the properties and the lock
    const std::unique_ptr<State> st_;
};
