// TAKE_SNAPSHOT from command to reply: the command view is handed the command as the messenger hands
// it (stitch mode "RESIZE", uploads off, so the reply names the package file), on a screen of 100,
// 500 or 2,000 views in a list taller than the screen. Against it, the floor of the same capture's
// output at the least: rendering its two screenshots (the screen, then the window as tall as its
// content) and PNG-encoding them, writing its documents (the members of the package it made, the view
// hierarchy's documents unpacked) with rapidjson's writer from rapidjson trees of the same documents
// (made before the clock runs; text that is not JSON is copied), and deflating every member as the
// package holds it: the documents, the view hierarchy's archive, the two screenshots just encoded,
// the thumbnail and the fonts. The ratio
// capture / floor tells what the rest of the capture costs; the three sizes tell whether it grows
// linearly with the views. The soak takes 1,000 snapshots in one process, uploaded to a local rendering
// service, and reports what it keeps per capture after a warm-up and what its temporary folder holds
// at the end against after the first capture.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <minizip/unzip.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSRunLoop.h"
#include "Messaging/VantoraMessenger.h"
#include "Messaging/VantoraUploader.h"
#include "Messaging/VantoraView.h"
#include "Packaging/Vantora_iOS_main.h"
#include "Services/RenderingService.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "objc/runtime.h"

#include "CaptureSupport.h"

namespace {

using namespace bench_capture;
namespace svc = vantora::services;

// The uncompressed members of an archive (folders left out).
std::vector<std::pair<std::string, std::string>> members(const std::string& archive) {
    std::vector<std::pair<std::string, std::string>> out;
    unzFile in = unzOpen64(archive.c_str());
    if (!in) return out;
    for (bool ok = unzGoToFirstFile(in) == UNZ_OK; ok; ok = unzGoToNextFile(in) == UNZ_OK) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (std::string(name).back() == '/') continue;
        std::string bytes;
        unzOpenCurrentFile(in);
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        unzCloseCurrentFile(in);
        out.emplace_back(name, std::move(bytes));
    }
    unzClose(in);
    return out;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The documents of a package: its members but the images and fonts, the view hierarchy's archive
// replaced by its own members. The members that are not documents (the archive itself, the thumbnail,
// the fonts; the screenshots are encoded anew) go to `others`.
std::vector<std::string> documentsOf(const std::string& package, const std::string& scratch, std::vector<std::string>& others) {
    std::vector<std::string> documents;
    for (auto& [name, bytes] : members(package)) {
        if (name == "screenshot.png" || name == "screenshot-fullpage.png") continue;
        if (endsWith(name, ".png") || endsWith(name, ".jpg") || name.rfind("fonts/", 0) == 0) {
            others.push_back(std::move(bytes));
            continue;
        }
        if (endsWith(name, ".zip")) {
            std::string inner = scratch + "/inner.zip";
            FILE* f = std::fopen(inner.c_str(), "wb");
            if (!f) continue;
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            for (auto& [innerName, innerBytes] : members(inner)) documents.push_back(std::move(innerBytes));
            others.push_back(std::move(bytes));
            continue;
        }
        documents.push_back(std::move(bytes));
    }
    return documents;
}

size_t deflateBytes(const void* data, size_t length, std::vector<Bytef>& out) {
    uLongf size = compressBound(length);
    out.resize(size);
    compress2(out.data(), &size, static_cast<const Bytef*>(data), length, Z_DEFAULT_COMPRESSION);
    return size;
}

// The window rendered at its size (one point, one pixel, as the capture's screenshots are), PNG-encoded
// and the PNG deflated.
size_t renderEncodeAndDeflate(UIWindow* window) {
    CGRect frame = window->frame();
    UIGraphicsBeginImageContextWithOptions(frame.size, false, 1.0);
    window->drawViewHierarchyInRect(CGRectMake(0, 0, frame.size.width, frame.size.height), true);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<NSData> png = UIImagePNGRepresentation(image.get());
    if (!png) return 0;
    std::vector<Bytef> out;
    return png->length() + deflateBytes(png->bytes(), png->length(), out);
}

size_t deflateAll(const std::vector<std::string>& documents) {
    size_t total = 0;
    std::vector<Bytef> out;
    for (const auto& d : documents) total += deflateBytes(d.data(), d.size(), out);
    return total;
}


// The documents as rapidjson trees; what does not parse as JSON stays text.
struct Documents {
    std::vector<rapidjson::Document> trees;
    std::vector<std::string> texts;
    explicit Documents(std::vector<std::string> documents) {
        for (std::string& d : documents) {
            rapidjson::Document tree;
            if (tree.Parse<rapidjson::kParseFullPrecisionFlag>(d.data(), d.size()).HasParseError()) texts.push_back(std::move(d));
            else trees.push_back(std::move(tree));
        }
    }
    // Each document written anew into its own buffer, as the capture writes each into a file.
    std::vector<std::string> write() const {
        std::vector<std::string> out;
        for (const rapidjson::Document& tree : trees) {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            tree.Accept(writer);
            out.emplace_back(buffer.GetString(), buffer.GetSize());
        }
        for (const std::string& text : texts) out.push_back(text);
        return out;
    }
};

void BM_TakeSnapshot(benchmark::State& state) {
    ready();
    ListScreen screen(state.range(0));
    timeCaptures(state, screen.window.get());
}

void BM_TakeSnapshotFloor(benchmark::State& state) {
    CaptureEnvironment& env = ready();
    ListScreen screen(state.range(0));
    Ref<VantoraView> view = VantoraView::sharedView();
    screen.window->addSubview(view);
    Ref<objc_object> payload = snapshotPayload();
    std::string package = takeSnapshot(view.get(), payload.get());
    view->removeFromSuperview();
    if (package.empty()) return state.SkipWithError("the reply named no package");
    std::vector<std::string> others;
    std::vector<std::string> documents = documentsOf(package, env.dir, others);
    std::error_code removed;
    fs::remove(package, removed);
    size_t documentBytes = 0;
    for (auto& d : documents) documentBytes += d.size();
    Documents trees(std::move(documents));
    CGRect screenFrame = screen.window->frame();
    CGRect pageFrame = screenFrame;
    pageFrame.size.height = kContentHeight;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes += renderEncodeAndDeflate(screen.window.get());
        state.PauseTiming();
        screen.window->setFrame(pageFrame);
        screen.window->layoutIfNeeded();
        state.ResumeTiming();
        bytes += renderEncodeAndDeflate(screen.window.get());
        bytes += deflateAll(trees.write());
        bytes += deflateAll(others);
        state.PauseTiming();
        screen.window->setFrame(screenFrame);
        screen.window->layoutIfNeeded();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["document_bytes"] = static_cast<double>(documentBytes);
}

// What one process keeps as it goes: heap in use (glibc's count of allocated bytes), resident memory,
// threads, open files, and the files of the temporary folder.
struct Footprint {
    double heap = 0, resident = 0, threads = 0, files = 0, tempFiles = 0, tempBytes = 0, log = 0;
    static double countIn(const std::string& dir) {
        std::error_code ec;
        double n = 0;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) n += 1;
        return n;
    }
    static double bytesIn(const std::string& dir) {
        std::error_code ec;
        double n = 0;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sizeError;
            if (it->is_regular_file(sizeError)) n += static_cast<double>(it->file_size(sizeError));
        }
        return n;
    }
    static Footprint now(const std::string& tempDir) {
        Footprint f;
        f.heap = static_cast<double>(mallinfo2().uordblks);
        long pages = 0, residentPages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2) residentPages = 0;
            std::fclose(statm);
        }
        f.resident = static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE));
        f.threads = countIn("/proc/self/task");
        f.files = countIn("/proc/self/fd");
        f.tempFiles = countIn(tempDir);
        f.tempBytes = bytesIn(tempDir);
        for (const auto& line : objc::log::lines()) f.log += static_cast<double>(line.size());
        return f;
    }
};

// The process's uploader sent to a local rendering service while it lives (the shared one is made once
// per process, from whatever settings came first); each package the service stores is dropped from
// its store once answered, so that a long soak keeps the store small.
struct LocalUploads {
    fs::path store;
    std::unique_ptr<svc::RenderingService> service;
    Ref<VantoraUploader> uploader;
    Method shared = nullptr;
    IMP previous = nullptr;
    explicit LocalUploads(const std::string& dir) : store(fs::path(dir).parent_path() / (fs::path(dir).filename().string() + "-store")) {
        svc::RenderingServiceOptions options;
        options.apiKey = "bench-soak-key";
        options.storeDir = store.string();
        options.log = svc::silentLog();
        service = std::make_unique<svc::RenderingService>(options);
        if (!service->start()) return;
        Ref<NSString> key = NSStr(options.apiKey);
        Ref<NSString> address = NSStr(service->serverURL());
        uploader = VantoraUploader::uploaderWithAPIKey(key, address, nullptr);
        shared = objc::class_getInstanceMethod(objc::object_getClass(VantoraUploader::class_()), VantoraUploader::sel::sharedUploader);
        VantoraUploader* mine = uploader.get();
        previous = objc::method_setImplementation(
            shared, objc::imp_implementationWithBlock(VantoraUploader::sel::sharedUploader, [mine](id) { return Ref<VantoraUploader>(mine); }));
    }
    ~LocalUploads() {
        if (shared) objc::method_setImplementation(shared, previous);
        if (uploader) uploader->session()->invalidateAndCancel();
        if (service) service->stop();
        std::error_code ec;
        fs::remove_all(store, ec);
    }
    bool ready() const { return uploader != nullptr; }
    void drop(const std::string& hash) {
        std::error_code ec;
        fs::remove(service->resourcePath(hash), ec);
    }
};

// Hands TAKE_SNAPSHOT to the command view with uploads on and turns the main run loop until the reply;
// the uploaded package's digest, or "" when the reply holds none.
std::string takeUploadedSnapshot(VantoraView* view, objc_object* payload) {
    Ref<NSObject> reply;
    auto* result = takeSnapshotResult(view, payload, 300, reply);
    auto* map = result ? objc::dyn<NSDictionary>(result->objectForKey("resourceMap"_ns)) : nullptr;
    auto* vhs = map ? objc::dyn<NSDictionary>(map->objectForKey("vhs"_ns)) : nullptr;
    auto* hash = vhs ? objc::dyn<NSString>(vhs->objectForKey("hash"_ns)) : nullptr;
    return hash ? hash->utf8() : "";
}

// A long-running app: TAKE_SNAPSHOT after TAKE_SNAPSHOT in one process, each uploaded to a local
// rendering service as a runner's would be, so that the library itself removes what it no longer
// needs. After `warmUp` captures the caches are full; what the process still gains per capture over
// the rest is what it keeps per capture. (What it kept: the log lines of each capture in the process
// log; a class the documents name but the process lacks is now logged once, not at every capture.)
// The temporary folder the library writes into (packages and its working directory) is measured
// after the first capture and at the end: it must not grow with the number of captures.
void BM_TakeSnapshotSoak(benchmark::State& state) {
    const long warmUp = 100, total = state.range(0);
    CaptureEnvironment& env = ready();
    LocalUploads uploads(env.dir);
    if (!uploads.ready()) return state.SkipWithError("the local rendering service did not start");
    const char* skip = std::getenv("KZT_SKIP_UPLOAD");
    std::string skipped = skip ? skip : "";
    unsetenv("KZT_SKIP_UPLOAD");
    ListScreen screen(100);
    Ref<VantoraView> view = VantoraView::sharedView();
    screen.window->addSubview(view);
    Ref<objc_object> payload = snapshotPayload();
    std::string temporary = Vantora_iOS_main::sharedKZT()->snapshotDirectoryURL()->path()->utf8();
    auto capture = [&] {
        std::string hash = takeUploadedSnapshot(view.get(), payload.get());
        if (!hash.empty()) uploads.drop(hash);
        return !hash.empty();
    };
    for (auto _ : state) {
        if (!capture()) return state.SkipWithError("the reply named no uploaded package");
        Footprint first = Footprint::now(temporary);
        for (long i = 1; i < warmUp; ++i)
            if (!capture()) return state.SkipWithError("the reply named no uploaded package");
        malloc_trim(0);
        Footprint before = Footprint::now(temporary);
        for (long i = warmUp; i < total; ++i)
            if (!capture()) return state.SkipWithError("the reply named no uploaded package");
        malloc_trim(0);
        Footprint after = Footprint::now(temporary);
        double n = static_cast<double>(total - warmUp);
        state.counters["heap_bytes_per_capture"] = (after.heap - before.heap) / n;
        state.counters["resident_bytes_per_capture"] = (after.resident - before.resident) / n;
        state.counters["heap_bytes_after_warm_up"] = before.heap;
        // The process log (a ring of the latest 10,000 lines, the system log's stand-in) is part of the
        // heap's growth until it is full: its text per capture, for comparison.
        state.counters["log_text_bytes_per_capture"] = (after.log - before.log) / n;
        state.counters["threads_gained"] = after.threads - before.threads;
        state.counters["open_files_gained"] = after.files - before.files;
        state.counters["temp_files_gained"] = after.tempFiles - before.tempFiles;
        // The temporary folder at the end against after the first capture (files and bytes).
        state.counters["temp_files_after_first"] = first.tempFiles;
        state.counters["temp_bytes_after_first"] = first.tempBytes;
        state.counters["temp_files_at_end_over_first"] = first.tempFiles > 0 ? after.tempFiles / first.tempFiles : 0;
        state.counters["temp_bytes_at_end_over_first"] = first.tempBytes > 0 ? after.tempBytes / first.tempBytes : 0;
    }
    view->removeFromSuperview();
    if (skip) setenv("KZT_SKIP_UPLOAD", skipped.c_str(), 1);
}

BENCHMARK(BM_TakeSnapshot)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
// 1,000 captures: about ten minutes.
BENCHMARK(BM_TakeSnapshotSoak)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TakeSnapshotFloor)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
