// The documents of a real capture, byte for byte: a screen of labels, buttons, image views, controls,
// layers with shadows and a list taller than the screen is captured in the "RESIZE" mode, and every
// document of its package (the view-debugging service's answers and metadata, the supplementary and
// implementation documents, the frames document, the per-resolution documents, the synopsis and
// the request) is compared with the reference files in fixtures/Documents. Addresses, identifiers
// and the process number change from run to run; they are numbered in the order they first appear
// before the comparison, so a document whose order or content changed still differs.
//
// After a deliberate change of the documents, VANTORA_UPDATE_DOCUMENTS=1 writes the reference files
// anew from this run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Capture/UIWindow+KZT.h"
#include "Foundation/Clock.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "PackagingTestSupport.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextField.h"
#include "WindowTestSupport.h"
#include "support/ChildProcess.h"

using namespace window_test;

namespace {

using packaging_test::CommandResult;
using packaging_test::runCommand;

const std::string kReferenceFolder = TEST_SOURCE_DIR "/Vantora/fixtures/Documents";

Ref<UIImage> stripes() {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(12, 8), false, 2);
    UIColor::orangeColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 12, 4));
    UIColor::blueColor()->setFill();
    UIRectFill(CGRectMake(0, 4, 12, 4));
    Ref<UIImage> made = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return made;
}

template <class V>
Ref<V> place(UIView* parent, CGRect frame) {
    Ref<V> view = objc::ref_cast<V>(objc::send(objc::allocInstance(V::class_()), UIView::sel::initWithFrame, frame));
    parent->addSubview(view);
    return view;
}

// Rows of a list twice as tall as the screen, each with a different mix of views.
void fillList(UIScrollView* list, const Ref<UIImage>& image) {
    for (int row = 0; row < 8; ++row) {
        Ref<UIView> card = place<UIView>(list, CGRectMake(8, 8 + row * 140, 374, 132));
        card->setBackgroundColor(UIColor::colorWithRed(0.9, 0.92, 0.97 - 0.01 * row, 1));
        card->layer()->setCornerRadius(row % 3 == 0 ? 12 : 0);
        if (row % 4 == 1) {
            card->layer()->setShadowOpacity(0.4f);
            card->layer()->setShadowRadius(6);
            card->layer()->setShadowOffset(CGSizeMake(0, 2));
        }
        if (row % 5 == 2) card->setAlpha(0.5);
        Ref<UILabel> label = place<UILabel>(card, CGRectMake(48, 8, 300, 24));
        label->setText(NSStr("Row " + std::to_string(row) + " \"quoted\" / slashed é"));
        Ref<UIImageView> picture = place<UIImageView>(card, CGRectMake(8, 8, 32, 32));
        picture->setImage(image);
        switch (row % 4) {
            case 0: {
                Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeSystem);
                button->setFrame(CGRectMake(48, 40, 120, 32));
                button->setTitle(NSStr("Open " + std::to_string(row)), UIControlStateNormal);
                card->addSubview(button);
                break;
            }
            case 1: place<UISwitch>(card, CGRectMake(48, 40, 51, 31))->setOn(row % 2 == 1); break;
            case 2: place<UITextField>(card, CGRectMake(48, 40, 200, 32))->setText("typed"_ns); break;
            default: {
                Ref<UISegmentedControl> segments = UISegmentedControl::withItems(NSArray::of("One"_ns, "Two"_ns));
                segments->setFrame(CGRectMake(48, 40, 200, 32));
                segments->setSelectedSegmentIndex(1);
                card->addSubview(segments);
                break;
            }
        }
        place<UIView>(card, CGRectMake(8, 96, 20, 20))->setHidden(row % 2 == 0);
    }
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Numbers addresses ("0x" and at least eight hex digits), UUIDs and the process number in the order
// they first appear; the same value keeps its number across all the documents.
struct Normaliser {
    std::map<std::string, int> addresses, uuids;
    std::string pid = std::to_string(getpid());

    static bool uuidAt(const std::string& s, size_t i) {
        static const int groups[] = {8, 4, 4, 4, 12};
        size_t at = i;
        for (int g = 0; g < 5; ++g) {
            for (int k = 0; k < groups[g]; ++k, ++at)
                if (at >= s.size() || !isHex(s[at])) return false;
            if (g < 4 && (at >= s.size() || s[at++] != '-')) return false;
        }
        return true;
    }

    std::string operator()(const std::string& s) {
        std::string out;
        out.reserve(s.size());
        for (size_t i = 0; i < s.size();) {
            bool boundary = i == 0 || !isHex(s[i - 1]);
            if (boundary && s.compare(i, 2, "0x") == 0) {
                size_t end = i + 2;
                while (end < s.size() && isHex(s[end])) ++end;
                if (end - i - 2 >= 8) {
                    auto [it, added] = addresses.try_emplace(s.substr(i, end - i), static_cast<int>(addresses.size()));
                    out += "0xADDRESS" + std::to_string(it->second);
                    i = end;
                    continue;
                }
            }
            if (boundary && uuidAt(s, i)) {
                auto [it, added] = uuids.try_emplace(s.substr(i, 36), static_cast<int>(uuids.size()));
                out += "UUID" + std::to_string(it->second);
                i += 36;
                continue;
            }
            bool numberStart = i > 0 && (s[i - 1] == ':' || s[i - 1] == '>' || s[i - 1] == '[');
            if (numberStart && s.compare(i, pid.size(), pid) == 0 &&
                (i + pid.size() == s.size() || !std::isdigit(static_cast<unsigned char>(s[i + pid.size()])))) {
                out += "PID";
                i += pid.size();
                continue;
            }
            out += s[i++];
        }
        return out;
    }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below `folder`, by its path relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& folder) {
    CommandResult listed = runCommand("cd '" + folder + "' && find . -type f | sort");
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2) names.push_back(line.substr(2));
    return names;
}

// The documents of the package, unpacked (the view hierarchy's zip too), under reference names: the
// package's own name, which carries the process and a counter, is taken out.
std::map<std::string, std::string> documentsOf(const std::string& package, const std::string& scratch) {
    std::string unpacked = scratch + "/package";
    CommandResult r = runCommand("unzip -q -o '" + package + "' -d '" + unpacked + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, std::string> documents;
    for (const std::string& name : filesBelow(unpacked)) {
        std::string path = unpacked + "/" + name;
        if (name.ends_with(".viewhierarchy.zip")) {
            std::string inner = scratch + "/hierarchy";
            runCommand("unzip -q -o '" + path + "' -d '" + inner + "'");
            for (const std::string& member : filesBelow(inner))
                documents["viewhierarchy/" + member.substr(member.find('/') + 1)] = readFile(inner + "/" + member);
            continue;
        }
        // Images, fonts and the metadata property list (the moment, the device) are not documents.
        if (name.ends_with(".png") || name.ends_with(".jpg") || name == "Info.plist" || name.starts_with("fonts/") ||
            name.starts_with("animation/"))
            continue;
        documents[name] = readFile(path);
    }
    return documents;
}

class DocumentBytes : public ::testing::Test {
protected:
    objc::clock::VirtualScope virtualTime;
    ScopedEnv stitch{"STITCH_MODE", nullptr};
    ScopedEnv marquee{"MARQUEE_DIR", nullptr};
    ScopedEnv only{"KZT_SCREENSHOT_ONLY", nullptr};
    ScopedEnv layers{"KZT_REQUEST_ENCODED_LAYERS", nullptr};
    dump_test::ScratchFolder scratch;
    Screen screen;
};

// The documents hold every object of the process that takes part in a capture, in the order the
// objects were made: the appearance proxies, the command view and whatever other tests of this
// program made for good come first and change them. So the capture runs in a process of its own:
// this program again, for this test alone, marked by kAlone.
constexpr const char* kAlone = "VANTORA_DOCUMENT_BYTES_ALONE";

bool isTestFrameworkSetting(std::string_view name) { return name.starts_with("GTEST_"); }

void runInAProcessOfItsOwn(const std::string& scratch) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string log = scratch + "/alone.log";
    test_support::ChildProcess alone({std::filesystem::read_symlink("/proc/self/exe").string(), filter},
                                     test_support::environmentWith({{kAlone, "1"}}, isTestFrameworkSetting), log);
    test_support::ProcessEnding ending = alone.wait(std::chrono::seconds(120));
    if (!ending.clean()) ADD_FAILURE() << "the capture's own process " << ending.describe() << ":\n" << readFile(log);
}

TEST_F(DocumentBytes, ACaptureWritesTheReferenceDocuments) {
    if (!std::getenv(kAlone)) return runInAProcessOfItsOwn(scratch.path);
    Ref<UIScrollView> list = scrollView(CGRectMake(0, 0, 390, 844), CGSizeMake(390, 1200));
    list->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    screen.root()->addSubview(list);
    fillList(list, stripes());
    screen.window()->layoutIfNeeded();

    Ref<NSData> payload = NSData::dataWithString(R"({"name": "Documents", "stitchMode": "RESIZE"})");
    Ref<objc_object> request = NSJSONSerialization::JSONObjectWithData(payload, 0);
    Ref<VantoraSnapshotInfo> info = VantoraSnapshotInfo::infoWithPayload(request.get());
    std::vector<std::string> packages;
    bool done = false;
    objc::send(screen.window(), UIWindow_KZT::sel::kzt_captureWithSnapshotInfo_completionHandler, info.get(),
               KZTCaptureCompletion([&](NSArray* urls, NSArray*, NSDictionary*, NSError*) {
                   if (urls)
                       for (auto* url : urls->of<NSURL>()) packages.push_back(url->path()->utf8());
                   done = true;
               }));
    objc::runloop::runUntil([&] { return done; }, 60);
    ASSERT_EQ(packages.size(), 1u);
    std::map<std::string, std::string> documents = documentsOf(packages[0], scratch.path);
    std::remove(packages[0].c_str());

    Normaliser normalise;
    bool update = std::getenv("VANTORA_UPDATE_DOCUMENTS") != nullptr;
    if (update) runCommand("rm -rf '" + kReferenceFolder + "' && mkdir -p '" + kReferenceFolder + "'");
    std::vector<std::string> names;
    for (auto& [name, bytes] : documents) {
        names.push_back(name);
        std::string reference = kReferenceFolder + "/" + name;
        std::string normalised = normalise(bytes);
        if (update) {
            runCommand("mkdir -p \"$(dirname '" + reference + "')\"");
            std::ofstream(reference, std::ios::binary) << normalised;
            continue;
        }
        std::string expected = readFile(reference);
        EXPECT_EQ(normalised.size(), expected.size()) << name;
        if (normalised != expected) {
            size_t at = 0;
            while (at < normalised.size() && at < expected.size() && normalised[at] == expected[at]) ++at;
            size_t from = at > 80 ? at - 80 : 0;
            ADD_FAILURE() << name << " differs at byte " << at << "\n  made:      " << normalised.substr(from, 200)
                          << "\n  reference: " << expected.substr(from, 200);
        }
    }
    if (!update) {
        EXPECT_EQ(names, filesBelow(kReferenceFolder)) << "the package's documents are not the reference ones";
    }
}

}  // namespace
