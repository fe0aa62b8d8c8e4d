// Uploading a 50 MB package to the local rendering service: the library's uploader (which reads the
// file for its SHA-256 digest, then streams it with the URL session) against a plain libcurl PUT of
// the same file to the same address.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/NSData.h"
#include "Messaging/VantoraUploader.h"
#include "Services/RenderingService.h"

namespace {

namespace fs = std::filesystem;
namespace svc = vantora::services;

// The writer below emits whole 1 MiB blocks, so this must stay a multiple of 1 MiB: 52,428,800
// bytes make exactly 50 blocks. The curl upload announces this constant as the file's length and
// both reports derive their throughput from it, so a mismatch with the real file would break the
// transfer or skew the figures.
constexpr size_t kPackageSize = 50u * 1024 * 1024;
constexpr const char* kAPIKey = "bench-render-key";

// One rendering service and one package for the whole run.
struct Setup {
    fs::path dir;
    std::unique_ptr<svc::RenderingService> service;
    fs::path package;
    Ref<VantoraUploader> uploader;
    Ref<NSDictionary> info;
    std::string digest;

    // Runs the preparation in dependency order: package file, service, uploader, rendering info,
    // digest. A failed start returns early with `info` still null, which is what ready() tests.
    Setup() {
        dir = fs::temp_directory_path() / ("vantora-bench-upload-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        package = dir / "package.vhs";
        {
            std::ofstream out(package, std::ios::binary);
            std::string block(1 << 20, '\0');
            // Multiplying and shifting varies the bytes within a block without a random source, so
            // each run gets the same contents and the same digest.
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
            for (size_t written = 0; written < kPackageSize; written += block.size()) out << block;
        }
        svc::RenderingServiceOptions options;
        options.apiKey = kAPIKey;
        options.storeDir = (dir / "store").string();
        options.log = svc::silentLog();
        service = std::make_unique<svc::RenderingService>(options);
        if (!service->start()) return;
        Ref apiKey = NSStr(kAPIKey);
        Ref baseURL = NSStr(service->serverURL());
        uploader = VantoraUploader::uploaderWithAPIKey(apiKey, baseURL, nullptr);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        // The answer comes through a callback, so the constructor blocks on the condition variable
        // until `done` is set or ten seconds pass.
        uploader->getRenderingInfo([&](NSDictionary* i, NSError*) {
            std::lock_guard lock(m);
            info = i;
            done = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
        Ref bytes = NSData::dataWithContentsOfFile(NSStr(package.string()));
        // Computed once here, so the plain PUT can name its resource without paying for hashing
        // inside the timed loop.
        digest = VantoraUploader::sha256HashStringFromData(bytes)->utf8();
    }
    ~Setup() {
        // The session is cancelled before its server stops, and the directory goes last because
        // the service's store lies inside it. The null checks cover a constructor that returned
        // early.
        if (uploader) uploader->session()->invalidateAndCancel();
        if (service) service->stop();
        fs::remove_all(dir);
    }
    bool ready() const { return info != nullptr; }
    std::string serviceURL() const { return info ? objc::describe(info->objectForKey("serviceUrl"_ns)) : ""; }
    std::string token() const { return info ? objc::describe(info->objectForKey("accessToken"_ns)) : ""; }
};

// Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
// loops, so writing the package and starting the service are not measured.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_UploaderPackage(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ready()) return state.SkipWithError("the rendering service did not start");
    Ref<NSURL> file = NSURL::fileURLWithPath(s.package.string());
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        Ref<NSError> failure;
        // The completion hands over its result under the mutex and notifies while still holding
        // it, so the waiting iteration cannot go on to destroy these locals before the
        // notification is made.
        s.uploader->uploadResource(file, s.info, VantoraResourceTypeVHS, [&](NSString*, NSError* error) {
            std::lock_guard lock(m);
            failure = error;
            done = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
        if (failure) return state.SkipWithError(objc::describe(failure).c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize));
}
// The benchmark thread sleeps while the upload runs, so its CPU time would leave out most of the
// transfer; wall time is measured instead.
BENCHMARK(BM_UploaderPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Claims the whole block as consumed, since libcurl aborts a transfer when the write callback
// returns a different count.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A PUT of the file with libcurl's own reader; `withDigest` also reads the file for its digest first,
// as the uploader does.
void curlPut(benchmark::State& state, bool withDigest) {
    Setup& s = setup();
    if (!s.ready()) return state.SkipWithError("the rendering service did not start");
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("X-Auth-Token: " + s.token()).c_str());
    headers = curl_slist_append(headers, "Content-Type: x-vantora-vhs/ios");
    headers = curl_slist_append(headers, "Accept: application/json");
    // An empty value removes the header, so libcurl does not ask for a 100-continue and wait for
    // it before sending the body.
    headers = curl_slist_append(headers, "Expect:");
    for (auto _ : state) {
        std::string digest = s.digest;
        if (withDigest) {
            Ref<NSData> package = NSData::dataWithContentsOfFile(NSStr(s.package.string()));
            // The result equals the stored digest, so both variants send to the same URL and
            // differ only in the extra reading and hashing.
            digest = VantoraUploader::sha256HashStringFromData(package)->utf8();
        }
        std::string url = s.serviceURL() + "/resources/sha256/" + digest + "?render-id=NONE";
        FILE* in = std::fopen(s.package.c_str(), "rb");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READDATA, in);
        // A known size lets libcurl send a Content-Length. The cast matters because the option is
        // read from variable arguments as a curl_off_t.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kPackageSize));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        CURLcode rc = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        std::fclose(in);
        // By default libcurl reports CURLE_OK even for an HTTP error status, so the response code
        // is checked separately. Leaving by `break` still reaches the cleanup below.
        if (rc != CURLE_OK || (status != 200 && status != 201)) {
            state.SkipWithError("the PUT failed");
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageSize));
}

void BM_CurlPut(benchmark::State& state) { curlPut(state, false); }
void BM_CurlPutWithDigest(benchmark::State& state) { curlPut(state, true); }
BENCHMARK(BM_CurlPut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlPutWithDigest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
