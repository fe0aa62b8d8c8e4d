// NSURLResponse (the metadata of any URL load: address, MIME type, length, text encoding) and
// NSHTTPURLResponse (status code and header fields of an HTTP answer).
#pragma once

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURLRequest.h"

constexpr long long NSURLResponseUnknownLength = -1;

class NSURLResponse : public NSObject {
    OBJC_CLASS(NSURLResponse, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<NSURLResponse>(NSURL*, NSString*, long, NSString*)>
            initWithURL_MIMEType_expectedContentLength_textEncodingName{
                "initWithURL:MIMEType:expectedContentLength:textEncodingName:"};
        static inline const objc::Sel<Ref<NSURL>()> URL{"URL"};
        static inline const objc::Sel<Ref<NSString>()> MIMEType{"MIMEType"};
        static inline const objc::Sel<long long()> expectedContentLength{"expectedContentLength"};
        static inline const objc::Sel<Ref<NSString>()> textEncodingName{"textEncodingName"};
        static inline const objc::Sel<Ref<NSString>()> suggestedFilename{"suggestedFilename"};
    };

    Ref<NSURLResponse> initWithURL(NSURL* url, NSString* mimeType, long length, NSString* textEncodingName);

    NSURL* URL() const { return url_; }
    NSString* MIMEType() const { return mime_; }                  // nil when unknown
    long long expectedContentLength() const { return length_; }  // NSURLResponseUnknownLength when unknown
    NSString* textEncodingName() const { return encoding_; }      // nil when the answer names none
    Ref<NSString> suggestedFilename() const;                      // last path component, else "Unknown"

protected:
    Ref<NSURL> url_;
    Ref<NSString> mime_, encoding_;
    long long length_ = NSURLResponseUnknownLength;
};

class NSHTTPURLResponse : public NSURLResponse {
    OBJC_CLASS(NSHTTPURLResponse, NSURLResponse)
public:
    struct sel : NSURLResponse::sel {
        static inline const objc::Sel<Ref<NSHTTPURLResponse>(NSURL*, long, NSString*, NSDictionary*)>
            initWithURL_statusCode_HTTPVersion_headerFields{"initWithURL:statusCode:HTTPVersion:headerFields:"};
        static inline const objc::Sel<long()> statusCode{"statusCode"};
        static inline const objc::Sel<Ref<NSDictionary>()> allHeaderFields{"allHeaderFields"};
        static inline const objc::Sel<Ref<NSString>(NSString*)> valueForHTTPHeaderField{"valueForHTTPHeaderField:"};
    };

    // MIME type, text encoding and expected length are read from Content-Type and Content-Length.
    Ref<NSHTTPURLResponse> initWithURL(NSURL* url, long statusCode, NSString* httpVersion, NSDictionary* headerFields);
    // The same from an ordered header list (fields named twice already joined).
    static Ref<NSHTTPURLResponse> responseWithURL(NSURL* url, long statusCode, std::string httpVersion,
                                                  objc::http::HeaderList headers);

    long statusCode() const { return status_; }
    // The header fields with their names as the server sent them.
    Ref<NSDictionary> allHeaderFields() const { return headers_.dictionary(); }
    // Case-insensitive lookup; nil when absent.
    Ref<NSString> valueForHTTPHeaderField(NSString* field) const;
    Ref<NSString> valueForHTTPHeaderField(std::string_view field) const;
    const objc::http::HeaderList& headers() const { return headers_; }
    const std::string& HTTPVersion() const { return version_; }

    // "not found" for 404, "internal server error" for 500, ...
    static Ref<NSString> localizedStringForStatusCode(long statusCode);

private:
    void takeHeaders(objc::http::HeaderList headers);

    long status_ = 0;
    std::string version_;
    objc::http::HeaderList headers_;
};
