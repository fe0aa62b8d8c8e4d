// The .vhs package of a typical capture (a window of 500 views and a screenshot of the screen's
// pixel size, 1170 x 2532 at 3x, with its full-page screenshot, synopsis, frames and one resolution
// document), made by the library's packaging: the view-hierarchy dump through the view-debugging
// service, the supplementary and class-implementation documents, the PNG and JPEG encodings, the
// metadata and the two archives. Against it, the same members zipped with minizip directly (one
// deflate pass over the files as they lie, no documents made): the ratio tells how much of a
// package is the archive and how much the documents.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSFileManager.h"
#include "Packaging/KZTZipArchive.h"
#include "Packaging/Vantora_iOS_main.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace {

namespace fs = std::filesystem;

// A screen-like picture of 390 x 844 points at 3x: a background, cards and stripes standing in for text.
Ref<UIImage> screenPicture() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(390, 844), true, 3);
    UIColor::colorWithRed(0.95, 0.96, 1, 1)->setFill();
    UIRectFill(CGRectMake(0, 0, 390, 844));
    for (int card = 0; card < 12; ++card) {
        CGFloat y = 40 + card * 66;
        UIColor::colorWithRed(1, 1, 1, 1)->setFill();
        UIRectFill(CGRectMake(20, y, 350, 56));
        UIColor::colorWithRed(0.1 + 0.07 * card, 0.4, 0.8 - 0.05 * card, 1)->setFill();
        UIRectFill(CGRectMake(30, y + 8, 40, 40));
        UIColor::colorWithRed(0.2, 0.2, 0.25, 1)->setFill();
        for (int line = 0; line < 3; ++line)
            for (int word = 0; word < 8; ++word)
                UIRectFill(CGRectMake(80 + word * 34 + (line * 7 % 5), y + 10 + line * 14, 14 + (word * 13 + line * 7) % 16, 6));
    }
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A key window whose root view holds `count` views in containers of ten.
struct BenchWindow {
    Ref<UIWindowScene> scene = UIWindowScene::makeConnectedScene();
    Ref<UIWindow> window;
    Ref<UIViewController> controller = UIViewController::new_();
    std::vector<Ref<UIView>> views;
    explicit BenchWindow(long count) {
        window = objc::ref_cast<UIWindow>(
            objc::init(UIWindow::alloc(), UIWindow::sel::initWithWindowScene, static_cast<NSObject*>(scene.get())));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        Ref<UIView> container;
        for (long i = 0; i < count - 1; ++i) {
            Ref<UIView> v = UIView::alloc()->initWithFrame(CGRectMake(i % 40, i % 80, 10, 10));
            if (!container || container->subviews()->count() == 10) {
                controller->view()->addSubview(v);
                container = v;
            } else {
                container->addSubview(v);
            }
            views.push_back(v);
        }
    }
    ~BenchWindow() {
        for (auto it = views.rbegin(); it != views.rend(); ++it) (*it)->removeFromSuperview();
        window->setHidden(true);
        window->setRootViewController(nil);
    }
};

// A temporary directory of the benchmark's own (TMPDIR) while it lives.
struct BenchTemp {
    std::string path;
    std::string previous;
    BenchTemp() {
        char templ[] = "/tmp/vantora-bench-package-XXXXXX";
        path = mkdtemp(templ) ? templ : "/tmp";
        if (const char* t = std::getenv("TMPDIR")) previous = t;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~BenchTemp() {
        if (previous.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", previous.c_str(), 1);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Makes one package; its path ("" when it failed).
std::string makePackage(Vantora_iOS_main* root, UIImage* screenshot) {
    std::string made;
    Ref<NSDictionary> frames = NSDictionary::dictionaryWithPairs({{"frame"_ns, "{{0, 0}, {390, 844}}"_ns}});
    Ref<NSDictionary> resolutions = NSDictionary::dictionaryWithPairs({{"375x667"_ns, NSData::dataWithString(std::string(20000, ' '))}});
    Ref<UITraitCollection> traits = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::new_();
    Vantora_iOS_main::ResizeResolutions provider = [resolutions] { return resolutions; };
    Vantora_iOS_main::PackageCompletion completion = [&made](NSURL* url, NSString*, NSDictionary*) {
        if (url) made = url->path()->utf8();
    };
    objc::send(root, Vantora_iOS_main::sel::dumpIncludingScreenshot, screenshot, screenshot, "<UIWindow> synopsis"_ns,
               "Bench"_ns, frames.get(), 1L, traits.get(), info.get(), provider, completion);
    return made;
}

// Extracts an archive into a folder (minizip's reader).
bool extract(const std::string& archive, const std::string& folder) {
    unzFile in = unzOpen64(archive.c_str());
    if (!in) return false;
    bool ok = unzGoToFirstFile(in) == UNZ_OK;
    while (ok) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        fs::path target = fs::path(folder) / name;
        if (std::string(name).back() == '/') {
            fs::create_directories(target);
        } else {
            fs::create_directories(target.parent_path());
            std::ofstream out(target, std::ios::binary);
            unzOpenCurrentFile(in);
            char buf[65536];
            int n;
            while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) out.write(buf, n);
            unzCloseCurrentFile(in);
        }
        ok = unzGoToNextFile(in) == UNZ_OK;
    }
    unzClose(in);
    return true;
}

// Zips every file below the folder: minizip directly, deflate at the default level.
void zipDirectly(const std::string& folder, const std::string& archive) {
    zipFile out = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    std::vector<char> buf(256 * 1024);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string name = fs::relative(entry.path(), folder).string();
        zip_fileinfo info{};
        zipOpenNewFileInZip64(out, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
            zipWriteInFileInZip(out, buf.data(), static_cast<unsigned>(in.gcount()));
        zipCloseFileInZip(out);
    }
    zipClose(out, nullptr);
}

void BM_Package500Views(benchmark::State& state) {
    objc::loadImages();
    ZvViewHierarchyDumper::sharedDumper();
    BenchTemp temp;
    BenchWindow window(500);
    Ref<UIImage> screenshot = screenPicture();
    Ref<Vantora_iOS_main> root = Vantora_iOS_main::allocInit(NSObject::sel::init);
    objc::send(root, Vantora_iOS_main::sel::createDumpDirectory);
    std::string package;
    for (auto _ : state) {
        package = makePackage(root, screenshot);
        if (package.empty()) state.SkipWithError("the package was not made");
        std::error_code ec;
        fs::remove(package, ec);
    }
}
BENCHMARK(BM_Package500Views)->Unit(benchmark::kMillisecond)->Iterations(5);

// The members of one package, extracted into <temp>/members; false when there is no package.
bool packageMembers(const std::string& members) {
    BenchWindow window(500);
    Ref<UIImage> screenshot = screenPicture();
    Ref<Vantora_iOS_main> root = Vantora_iOS_main::allocInit(NSObject::sel::init);
    objc::send(root, Vantora_iOS_main::sel::createDumpDirectory);
    std::string package = makePackage(root, screenshot);
    return !package.empty() && extract(package, members);
}

void zipSameMembers(benchmark::State& state, bool withTheLibrary) {
    objc::loadImages();
    ZvViewHierarchyDumper::sharedDumper();
    BenchTemp temp;
    std::string members = temp.path + "/members";
    if (!packageMembers(members)) {
        state.SkipWithError("no package to take the members from");
        return;
    }
    std::string archive = temp.path + "/direct.zip";
    Ref<NSString> folder = NSStr(members), path = NSStr(archive);
    for (auto _ : state) {
        if (withTheLibrary) KZTZipArchive::zipDirectory(folder, path, false);
        else zipDirectly(members, archive);
    }
    std::error_code ec;
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(archive, ec));
}

// minizip directly, and the library's archive operation (listing, times, permissions, UTF-8 flags).
void BM_ZipSameMembersDirectly(benchmark::State& state) { zipSameMembers(state, false); }
void BM_ZipSameMembersWithTheLibrary(benchmark::State& state) { zipSameMembers(state, true); }
BENCHMARK(BM_ZipSameMembersDirectly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ZipSameMembersWithTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
