// Helpers of the library-root and packaging tests: environment variables for a scope, a library root
// of its own in a fresh temporary directory, an application bundle with a font, shell commands, and
// python's zipfile as the independent reader of the archives.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "DumpTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSRunLoop.h"
#include "Packaging/Vantora_iOS_main.h"

namespace packaging_test {

using dump_test::ScratchFolder;

// An environment variable set (or unset, for nullptr) for the life of the scope.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> previous;
    ScopedEnv(const char* n, const char* value) : name(n) {
        if (const char* old = std::getenv(n)) previous = old;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ScopedEnv(const char* n, const std::string& value) : ScopedEnv(n, value.c_str()) {}
    ~ScopedEnv() {
        if (previous) setenv(name.c_str(), previous->c_str(), 1);
        else unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

// The settings a root reads when it is made; nullptr leaves a variable unset.
struct RootSettings {
    const char* marqueeDirectory = nullptr;
    const char* screenshotDirectory = nullptr;
    const char* screenshotOnly = nullptr;
};

// A library root made as sharedKZT makes its one (init, the working directory, the fonts), with the
// temporary directory (TMPDIR) a fresh folder while the scope lives.
struct RootScope {
    ScratchFolder temp;
    ScopedEnv tmpdir{"TMPDIR", temp.path};
    ScopedEnv marquee;
    ScopedEnv screenshots;
    ScopedEnv only;
    Ref<Vantora_iOS_main> root;

    explicit RootScope(const RootSettings& s = {})
        : marquee("MARQUEE_DIR", s.marqueeDirectory),
          screenshots("SCREENSHOT_DIR", s.screenshotDirectory),
          only("KZT_SCREENSHOT_ONLY", s.screenshotOnly) {
        root = Vantora_iOS_main::allocInit(NSObject::sel::init);
        objc::send(root, Vantora_iOS_main::sel::createDumpDirectory);
        objc::send(root, Vantora_iOS_main::sel::dumpFonts);
    }
    std::string workingDirectory() const { return temp / "Vantora-iOS"; }
};

// An application bundle folder holding Info.plist and a font, the main bundle while it lives.
struct FontAppBundle {
    ScratchFolder folder;
    FontAppBundle() {
        NSFileManager* files = NSFileManager::defaultManager();
        Ref<NSString> info = NSStr(TEST_SOURCE_DIR "/Vantora/fixtures/AppBundle/Info.plist");
        files->copyItemAtPath(info, NSStr(folder / "Info.plist"));
        files->createDirectoryAtPath(NSStr(folder / "Fonts"), true, nil);
        files->createFileAtPath(NSStr(folder / "Fonts/Test.ttf"), NSData::dataWithString("font bytes"));
        NSBundle::setMainBundlePath(NSStr(folder.path));
    }
    ~FontAppBundle() { NSBundle::setMainBundlePath(nil); }
};

// Runs a shell command; its standard output and error, and its exit status.
struct CommandResult {
    std::string output;
    int status = -1;
};
inline CommandResult runCommand(const std::string& command) {
    CommandResult r;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        r.status = pclose(p);
    }
    return r;
}

// The entry names `unzip -l` lists, one a line, in the archive's order ("<error>" when it fails).
inline std::string unzipListing(const std::string& archive) {
    CommandResult r = runCommand("unzip -l '" + archive + "'");
    if (r.status != 0) return "<error> " + r.output;
    // Entry lines sit between the two dashed lines; the name is the fourth column on.
    std::string names;
    bool inside = false;
    size_t start = 0;
    while (start < r.output.size()) {
        size_t end = r.output.find('\n', start);
        if (end == std::string::npos) end = r.output.size();
        std::string line = r.output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("---------", 0) == 0) {
            if (inside) break;
            inside = true;
            continue;
        }
        if (!inside) continue;
        size_t pos = 0;
        for (int column = 0; column < 3; ++column) {
            pos = line.find_first_not_of(' ', pos);
            pos = line.find(' ', pos);
        }
        names += line.substr(line.find_first_not_of(' ', pos)) + "\n";
    }
    return names;
}

// The entry names python's zipfile reads, one a line, after it has checked every entry's data.
inline std::string zipfileListing(const std::string& archive) {
    return dump_test::pythonOnFile(archive, R"PY(
import zipfile
z = zipfile.ZipFile(FILE)
bad = z.testzip()
if bad: print('corrupt', bad)
for n in z.namelist(): print(n)
)PY");
}

// Makes one package of what the windows show (no screenshots, no per-resolution documents), named
// `name`, and waits (bounded) for it; the package's path, or "" when none came.
inline std::string makeOnePackage(Vantora_iOS_main* root, const Ref<NSString>& name) {
    auto url = std::make_shared<Ref<NSURL>>();
    auto done = std::make_shared<bool>(false);
    Vantora_iOS_main::ResizeResolutions provider = [] { return NSDictionary::dictionary(); };
    Vantora_iOS_main::PackageCompletion completion = [url, done](NSURL* made, NSString*, NSDictionary*) {
        *url = made;
        *done = true;
    };
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::new_();
    Ref<UITraitCollection> traits = UITraitCollection::traitCollectionWithUserInterfaceStyle(UIUserInterfaceStyleLight);
    objc::send(root, Vantora_iOS_main::sel::dumpIncludingScreenshot, static_cast<UIImage*>(nullptr),
               static_cast<UIImage*>(nullptr), static_cast<NSString*>(nullptr), name.get(), static_cast<id>(nullptr), 1L,
               traits.get(), info.get(), provider, completion);
    objc::runloop::runUntil([done] { return *done; }, 120);
    return *url ? (*url)->path()->utf8() : "";
}

}  // namespace packaging_test
