// The vector-animation package and the capture library's hooks into it: the app's animation files
// rendered at their last frame, the views' file names and progress in the capture's entries, the
// animation files copied into the working directory, and the fingerprints that match a view's model
// to its file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Foundation/JSONObjectCoding.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "Screenshots/KZTVectorAnimation.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "QuartzCore/CALayer.h"
#include "Encoders/Views/UIView+KZT.h"
#include "VectorAnimation/VectorAnimationView.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;

namespace {

// The library's load step dumps the main bundle's animations into the working directory: the app's
// animation folder is the main bundle here, and the temporary folder one of this process's own.
std::string gScratchTmp;
// This runs during static initialization, before main and before a test can start. It stands below
// gScratchTmp because objects of one source file are initialized in order, and the assignment
// needs a constructed string.
const bool kEnvironment = [] {
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char templ[] = "/tmp/vantora-animation-XXXXXX";
    if (const char* made = mkdtemp(templ)) gScratchTmp = made;
    setenv("TMPDIR", gScratchTmp.c_str(), 1);
    setenv("NSBUNDLE_MAIN_PATH", VANTORA_APP_ANIMATIONS_DIR, 1);
    // The handler is registered after gScratchTmp is constructed, so at exit it runs before that
    // string is destroyed and can still read the path.
    std::atexit([] { fs::remove_all(gScratchTmp); });
    return true;
}();

using PS = KZTObjectProtocol::sel;

// A null name gives a view that never had an animation set. A name that cannot be loaded passes on
// the null that named() returned, so callers can test both kinds of empty view.
Ref<VectorAnimationView> viewWith(const char* name, CGRect frame) {
    // initWithFrame is a UIView selector, so the new instance is handed over as a UIView and the
    // result is cast back.
    Ref<VectorAnimationView> v = objc::ref_cast<VectorAnimationView>(
        objc::init(objc::ref_cast<UIView>(VectorAnimationView::alloc()), UIView::sel::initWithFrame, frame));
    if (name) v->setAnimation(VectorAnimation::named(NSStr(name)));
    return v;
}

// Draws the view's layer at scale 1, so a point of the view is the pixel of the same coordinates.
// The result is packed as ARGB. Without an image it is 0, which reads as a fully transparent
// pixel, so a check for "nothing painted" also passes when nothing could be rendered.
template <class V>
uint32_t pixelOf(const Ref<V>& view, double x, double y) {
    // The layer is drawn directly, outside a display pass, so pending layout has to be done first
    // for a frame or content mode set just before to count.
    view->layoutIfNeeded();
    Ref<CGImage> image = CALayerRenderToImage(view->layer(), view->bounds().size, 1);
    return image ? image->pixel(size_t(x), size_t(y)) : 0;
}

// Each colour channel may differ by up to 4, which leaves room for rounding in the renderer, but
// the alpha must be exactly 0xff. For 230, 38, 64 the exact pixel is 0xffe62640; a red of 0xe2
// (226) still passes and 0xe1 (225) does not. A transparent pixel fails whatever its colour.
bool near(uint32_t argb, int r, int g, int b) {
    auto c = [&](int shift, int want) { return std::abs(int((argb >> shift) & 0xff) - want) <= 4; };
    return (argb >> 24) == 0xff && c(16, r) && c(8, g) && c(0, b);
}

// Asks for a property the way a class-level lookup does: the message goes to the class object and
// the view travels as an argument. object_getClass gives the class of the instance at run time, so
// a subclass would answer for itself.
template <class V>
Ref<NSObject> valueOf(const Ref<V>& view, NSString* name) {
    return objc::send(static_cast<id>(objc::object_getClass(view.get())), PS::kzt_valueForPropertyWithName_onObject, name,
                      static_cast<id>(view.get()));
}

// The app's animations at their last frame -------------------------------------------------------

struct LastFrameCase {
    const char* what;
    const char* file;
    double x, y;  // a point that the last frame paints and the first leaves empty
    int r, g, b;
};

// The points are in the animation's own coordinates. They can be used on the view unchanged
// because the test makes each view exactly as large as its animation.
const LastFrameCase kLastFrames[] = {
    {"watermelon flesh fills the slice", "Watermelon", 280, 150, 230, 38, 64},
    {"the boat has sailed to the right", "Boat_Loader", 240, 170, 140, 77, 26},
    {"the badge is orange at the right", "IconTransitions", 400, 128, 242, 153, 26},
    {"the last square is full", "9squares-Quintaro", 266, 266, 222, 128, 79},
};

class LastFrames : public ::testing::TestWithParam<LastFrameCase> {};

TEST_P(LastFrames, ShowAtProgressOne) {
    const LastFrameCase& c = GetParam();
    Ref<VectorAnimation> a = VectorAnimation::named(NSStr(c.file));
    ASSERT_TRUE(a);
    Ref<VectorAnimationView> v = viewWith(c.file, CGRectMake(0, 0, a->size().width, a->size().height));
    // The colour must be absent before progress is set. Without this check a point that is painted
    // in every frame would pass, and the test would say nothing about progress.
    EXPECT_FALSE(near(pixelOf(v, c.x, c.y), c.r, c.g, c.b)) << "the first frame";
    v->setCurrentProgress(1.0);
    uint32_t px = pixelOf(v, c.x, c.y);
    EXPECT_TRUE(near(px, c.r, c.g, c.b)) << std::hex << px;
    EXPECT_EQ(v->intrinsicContentSize(), a->size());
}

INSTANTIATE_TEST_SUITE_P(Table, LastFrames, ::testing::ValuesIn(kLastFrames), test_support::NameFromWhat());

TEST(VectorAnimationPackage, AspectFitAndFillPlaceTheAnimation) {
    // The fit scale is the smaller of 600/300 and 300/300, so 1. The animation keeps its 300
    // points of width and is centred, leaving 150 empty on each side: x = 100 lies in the left
    // band, and the boat's point at 240 moves to 390.
    Ref<VectorAnimationView> fit = viewWith("Boat_Loader", CGRectMake(0, 0, 600, 300));  // 300 x 300 animation
    fit->setContentMode(UIViewContentModeScaleAspectFit);
    fit->setCurrentProgress(1.0);
    EXPECT_EQ(pixelOf(fit, 100, 150) >> 24, 0u) << "empty band at the left";
    EXPECT_TRUE(near(pixelOf(fit, 150 + 240, 170), 140, 77, 26));

    Ref<VectorAnimationBridgeView> fill = VectorAnimationBridgeView::new_();
    // The fill scale is the larger of 300/300 and 150/300, so again 1, and 75 rows are cut off at
    // the top and at the bottom. Row 145 of the view is therefore row 220 of the animation, inside
    // the sea band.
    fill->setFrame(CGRectMake(0, 0, 300, 150));
    fill->setContentMode(UIViewContentModeScaleAspectFill);
    Ref<VectorAnimationBridge> bridge = VectorAnimationBridge::alloc()->initWithName("Boat_Loader"_ns, NSBundle::mainBundle());
    fill->setCompatibleAnimation(bridge);
    fill->setCurrentProgress(1.0);
    // Content mode was set on the outer view before it had an animation and progress after, and
    // both must arrive at the inner view that does the drawing.
    EXPECT_EQ(fill->animationView()->contentMode(), long(UIViewContentModeScaleAspectFill));
    EXPECT_DOUBLE_EQ(fill->animationView()->currentProgress(), 1.0);
    // The intrinsic size is that of the animation, not of the 300 x 150 frame.
    EXPECT_EQ(fill->intrinsicContentSize(), CGSizeMake(300, 300));
    // The sea band (y 190..270 of 300) scaled to 300 x 300 and cropped to the middle 150 rows.
    EXPECT_TRUE(near(pixelOf(fill, 10, 145), 26, 102, 204));
}

TEST(VectorAnimationPackage, AMissingOrBrokenFileGivesNoAnimationAndOneLogLine) {
    fs::path dir = fs::path(gScratchTmp) / "broken";
    fs::create_directories(dir);
    // The text stops inside the layers array, so the file exists and can be read but does not
    // parse. The stream is a temporary and is closed at the end of the statement, before the file
    // is loaded.
    std::ofstream(dir / "Broken.json") << "{\"v\": \"5.7.4\", \"layers\": [";
    // The log is shared by the whole process, so it is emptied first and only the two loads below
    // are counted.
    objc::log::clear();
    EXPECT_FALSE(VectorAnimation::named("NoSuchAnimation"_ns));
    EXPECT_FALSE(VectorAnimation::filepath(NSStr((dir / "Broken.json").string())));
    int lines = 0;
    for (auto& l : objc::log::lines()) lines += l.find("VectorAnimation: cannot load") != std::string::npos;
    EXPECT_EQ(lines, 2);
    // This looks up the missing name once more and may log again, so it has to come after the
    // lines were counted.
    Ref<VectorAnimationView> v = viewWith("NoSuchAnimation", CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(v->intrinsicContentSize(), CGSizeZero);
    EXPECT_EQ(pixelOf(v, 20, 20) >> 24, 0u);
    fs::remove_all(dir);
}

TEST(VectorAnimationPackage, TheModelEncodesTheFileFormatsKeysAndDecodesBack) {
    Ref<VectorAnimation> a = VectorAnimation::named("IconTransitions"_ns);
    ASSERT_TRUE(NSObjectIsCodable(a));
    Ref<NSData> data = JSONObjectEncoder::new_()->encode(a);
    ASSERT_TRUE(data);
    Ref<NSObject> back = JSONObjectDecoder::new_()->decode(VectorAnimation::class_(), data);
    auto* decoded = objc::dyn<VectorAnimation>(back.get());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), CGSizeMake(512, 256));
    EXPECT_DOUBLE_EQ(decoded->endFrame(), 45);
    // The fingerprint is taken from the encoded bytes, not from the bundled file. It can only come
    // out right if the encoder writes the format's short keys and keeps the layers' names and
    // indexes.
    EXPECT_EQ(KZTVectorAnimationGetter::fingerprint(data),
              "v:\"5.7.4\",ddd:0,ip:0,op:45,fr:30,w:512,h:256,layers:[\"Badge\",\"Track\"]");
}

// Fingerprints -----------------------------------------------------------------------------------

struct FingerprintCase {
    const char* what;
    const char* json;
    const char* fingerprint;  // "" for none
};

const FingerprintCase kFingerprints[] = {
    {"the example file", R"({"v":"5.7.4","ddd":0,"ip":0,"op":60,"fr":30,"w":512,"h":512,"layers":[{"nm":"Bg","ind":2},{"nm":"Logo","ind":1}]})",
     R"(v:"5.7.4",ddd:0,ip:0,op:60,fr:30,w:512,h:512,layers:["Logo","Bg"])"},
    {"whole numbers written with a fraction", R"({"v":"5.7.4","ddd":0,"ip":0.0,"op":60.0,"fr":30.0,"w":512,"h":512,"layers":[]})",
     R"(v:"5.7.4",ddd:0,ip:0,op:60,fr:30,w:512,h:512,layers:[])"},
    {"fractional rates are kept", R"({"v":"5.7.4","fr":29.97,"op":59.5,"layers":[]})",
     R"(v:"5.7.4",ddd:0,ip:0,op:59.5,fr:29.97,w:0,h:0,layers:[])"},
    {"no version or a numeric one", R"({"v":5,"layers":[{"nm":"A"}]})", R"(v:"",ddd:0,ip:0,op:0,fr:0,w:0,h:0,layers:["A"])"},
    {"a string of digits is no number", R"({"v":"1","w":"512","layers":[]})", R"(v:"1",ddd:0,ip:0,op:0,fr:0,w:0,h:0,layers:[])"},
    {"one layer that is no object empties the list", R"({"v":"1","layers":[{"nm":"A","ind":1},7]})",
     R"(v:"1",ddd:0,ip:0,op:0,fr:0,w:0,h:0,layers:[])"},
    {"a layer without a name or index", R"({"v":"1","layers":[{"ind":3,"nm":"C"},{}]})", R"(v:"1",ddd:0,ip:0,op:0,fr:0,w:0,h:0,layers:["","C"])"},
    {"equal indexes keep the file's order", R"({"v":"1","layers":[{"ind":1,"nm":"B"},{"ind":1,"nm":"A"}]})",
     R"(v:"1",ddd:0,ip:0,op:0,fr:0,w:0,h:0,layers:["B","A"])"},
    {"a name with a comma is quoted", R"({"v":"1","layers":[{"ind":1,"nm":"A,B"}]})", R"(v:"1",ddd:0,ip:0,op:0,fr:0,w:0,h:0,layers:["A,B"])"},
    {"an array at the top", R"([{"v":"1"}])", ""},
    {"not JSON", "v: 1", ""},
};

class Fingerprints : public ::testing::TestWithParam<FingerprintCase> {};

TEST_P(Fingerprints, AreCanonicalTexts) {
    Ref<NSData> data = NSData::dataWithBytes(GetParam().json, std::strlen(GetParam().json));
    // Input that gives no fingerprint yields an empty text, so the same comparison covers the
    // failing rows.
    EXPECT_EQ(KZTVectorAnimationGetter::fingerprint(data), GetParam().fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Table, Fingerprints, ::testing::ValuesIn(kFingerprints), test_support::NameFromWhat());

TEST(Fingerprints, NamesAAndBDifferFromOneNameAB) {
    auto fp = [](const char* json) { return KZTVectorAnimationGetter::fingerprint(NSData::dataWithBytes(json, std::strlen(json))); };
    // Quotes around each name keep these apart: ["A","B"] against ["A,B"]. Joined without them,
    // both lists would read A,B.
    EXPECT_NE(fp(R"({"layers":[{"ind":1,"nm":"A"},{"ind":2,"nm":"B"}]})"), fp(R"({"layers":[{"ind":1,"nm":"A,B"}]})"));
    // Both rates would become 29 if the fraction were cut off.
    EXPECT_NE(fp(R"({"fr":29.97,"layers":[]})"), fp(R"({"fr":29.5,"layers":[]})"));
}

// The dump and the animation-file test ------------------------------------------------------------

class AnimationDump : public ::testing::Test {
protected:
    // The seed stays the same from one test to the next, so the tests of this fixture share one
    // path. That works because they run one after another and TearDown removes the folder. The two
    // paths below are built from this member, so it has to be declared first.
    fs::path root_ = fs::path(gScratchTmp) / ("dump-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::path bundle_ = root_ / "App.app";
    fs::path work_ = root_ / "work";
    // Only the bundle folder is made here. The working folder is left out, so a test that does not
    // create it also shows that the dump can.
    void SetUp() override { fs::create_directories(bundle_); }
    void TearDown() override {
        // The main bundle path is state of the whole process, and other tests load the app's
        // animations by name, so the path set by dump() must not outlive the test.
        NSBundle::setMainBundlePath(nullptr);
        fs::remove_all(root_);
    }
    // Writes a file into the pretend bundle, making the folders named in the relative path. The
    // temporary stream closes at the end of its statement, so the content is on disk when the
    // method returns.
    void write(const std::string& rel, const std::string& content) {
        fs::create_directories((bundle_ / rel).parent_path());
        std::ofstream(bundle_ / rel) << content;
    }
    // The dump takes its files from the main bundle, so that is pointed at the test's own bundle
    // first. The URL that comes back is the "animation" folder below the working folder.
    Ref<NSURL> dump() {
        NSBundle::setMainBundlePath(NSStr(bundle_.string()));
        return KZTVectorAnimation::dumpToURL(NSURL::fileURLWithPath(work_.string(), true));
    }
    // Lists the copied names in sorted order, since a directory iterator promises none. A missing
    // folder and an empty one both give an empty list, so a test that cares about the difference
    // must also check that the folder exists.
    std::vector<std::string> copied() {
        std::vector<std::string> names;
        if (fs::exists(work_ / "animation"))
            for (auto& e : fs::directory_iterator(work_ / "animation")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AnimationDump, CopiesAnimationFilesFlatAndKeepsEveryNamesOwnFile) {
    const std::string a = R"({"v":"1","assets":[],"layers":[{"ind":1,"nm":"A"}]})";
    const std::string b = R"({"v":"1","assets":[],"layers":[{"ind":1,"nm":"B"}]})";
    write("Top.json", a);
    write("Nested/Deeper/Spinner.json", b);
    write("Other/Top.json", b);          // the same name, another animation
    write("Again/Top.json", a);          // the same name and content
    // Null values are enough here: the file is copied although neither key holds a list, whereas
    // Data.json, which has neither key, is not.
    write("Nulls.json", R"({"assets":null,"layers":null})");
    // The content is a good animation, so only the upper-case extension can keep this file out.
    write("Caps.JSON", a);
    write("List.json", "[1, 2]");
    write("Data.json", R"({"elements":[]})");
    write("Broken.json", "{");
    std::ofstream(work_.string() + "-marker");  // nothing else in the folder's parent is touched
    fs::create_directories(work_ / "animation");
    // A leftover of an earlier dump. It must be gone afterwards, which shows that the folder is
    // rebuilt and not added to.
    std::ofstream(work_ / "animation" / "Stale.json") << a;

    Ref<NSURL> folder = dump();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path()->utf8(), (work_ / "animation").string());
    // Three files are called Top.json but hold only two contents, so two copies remain, the second
    // numbered. Spinner.json has the same bytes as one of them and is still copied, because
    // content is compared only under a shared name. The list holds whichever Top.json the dump
    // meets first.
    EXPECT_EQ(copied(), (std::vector<std::string>{"Nulls.json", "Spinner.json", "Top 2.json", "Top.json"}));
    auto named = [](const std::string& json) {
        return KZTVectorAnimationGetter::fingerprint(NSData::dataWithBytes(json.data(), json.size()));
    };
    EXPECT_FALSE(named(a).empty());
    fs::remove(work_.string() + "-marker");
}

// Files of one name in three folders, the second and third equal: the second is copied as "Wave 2",
// and the third, found equal to "Wave 2", registers under that name, so a view playing it names the
// file the package holds; a fourth equal to the first names "Wave".
TEST_F(AnimationDump, AFileEqualToARenamedCopyRegistersUnderThatCopysName) {
    const std::string first = R"({"v":"wave-1","assets":[],"layers":[{"ind":1,"nm":"Crest"}]})";
    const std::string second = R"({"v":"wave-2","assets":[],"layers":[{"ind":1,"nm":"Trough"}]})";
    write("A/Wave.json", first);
    write("B/Wave.json", second);
    write("C/Wave.json", second);
    write("D/Wave.json", first);
    ASSERT_TRUE(dump());
    EXPECT_EQ(copied(), (std::vector<std::string>{"Wave 2.json", "Wave.json"}));
    // The second text is one byte longer than the first ("Trough" against "Crest"), so the size
    // tells which of the two was given the numbered name.
    EXPECT_EQ(fs::file_size(work_ / "animation" / "Wave 2.json"), second.size());
    struct Played {
        const std::string* json;
        const char* name;
    };
    for (Played p : {Played{&second, "Wave 2"}, Played{&first, "Wave"}}) {
        Ref<VectorAnimationView> v = viewWith(nullptr, CGRectMake(0, 0, 10, 10));
        // Both animations are given the name "Wave", so an answer of "Wave 2" cannot come from the
        // animation's own name. It has to be found through the fingerprint recorded by the dump.
        v->setAnimation(VectorAnimation::animationWithData(NSData::dataWithBytes(p.json->data(), p.json->size()), "Wave"_ns));
        Ref<NSObject> name = valueOf(v, KZTAnimationFileNamePropertyName);
        ASSERT_TRUE(objc::dyn<NSString>(name.get())) << p.name;
        EXPECT_EQ(objc::dyn<NSString>(name.get())->utf8(), p.name);
    }
}

TEST_F(AnimationDump, ABundleWithoutJSONLeavesNoFolderAndNilGivesNil) {
    write("readme.txt", "no animations");
    // The folder is made beforehand so that its absence afterwards shows a removal and not merely
    // that nothing was created.
    fs::create_directories(work_ / "animation");
    Ref<NSURL> folder = dump();
    // The URL is returned even though the folder it names no longer exists, so a caller cannot
    // take it as a sign that animations were found.
    ASSERT_TRUE(folder);
    EXPECT_FALSE(fs::exists(work_ / "animation"));
    EXPECT_FALSE(KZTVectorAnimation::dumpToURL(nullptr));
    write("Data.json", R"({"elements":[]})");
    dump();
    EXPECT_TRUE(fs::exists(work_ / "animation"));
    EXPECT_TRUE(copied().empty()) << "JSON files but no animation: an empty folder";
}

// The views in the capture ------------------------------------------------------------------------

TEST(AnimationHooks, NewViewsRegisterAndReportTheirFileAndProgress) {
    Ref<VectorAnimationView> v = viewWith("Watermelon", CGRectMake(0, 0, 40, 30));
    // The observer is stored as an associated object with the selector as its key. It is checked
    // before any property is read, so the registration cannot be a side effect of a lookup.
    EXPECT_TRUE(objc::objc_getAssociatedObject(v, NSObject_KZT::sel::kzt_dumpObserver.sel())) << "registered at init";
    v->setCurrentProgress(0.25);
    Ref<NSObject> name = valueOf(v, KZTAnimationFileNamePropertyName);
    EXPECT_EQ(objc::dyn<NSString>(name.get())->utf8(), "Watermelon");
    Ref<NSObject> progress = valueOf(v, KZTAnimationProgressPropertyName);
    EXPECT_FLOAT_EQ(objc::dyn<NSNumber>(progress.get())->floatValue(), 0.25f) << "the view's own progress";
    EXPECT_FALSE(valueOf(v, KZTLayersTreePropertyName));

    Ref<VectorAnimationView> empty = viewWith(nullptr, CGRectMake(0, 0, 10, 10));
    Ref<NSObject> none = valueOf(empty, KZTAnimationFileNamePropertyName);
    EXPECT_EQ(objc::dyn<NSString>(none.get())->utf8(), "") << "no animation: the empty text, never nil";
    Ref<NSData> unknown = NSData::dataWithBytes("{\"v\":\"9\",\"assets\":[],\"layers\":[]}", 32);
    empty->setAnimation(VectorAnimation::animationWithData(unknown, "Unknown"_ns));
    Ref<NSObject> unregistered = valueOf(empty, KZTAnimationFileNamePropertyName);
    EXPECT_EQ(objc::dyn<NSString>(unregistered.get())->utf8(), "");

    // A subclass only inherits the stored property: its own class declares none, so no name is found.
    Class sub = objc::objc_getClass("KZTTestAnimationSubview");
    // A runtime class stays registered for the life of the process and its name can be taken only
    // once, so a repeated run of the test has to reuse it.
    if (!sub) {
        sub = objc::objc_allocateClassPair(VectorAnimationView::class_(), "KZTTestAnimationSubview");
        objc::objc_registerClassPair(sub);
    }
    Ref<VectorAnimationView> derived = objc::ref_cast<VectorAnimationView>(
        objc::init(objc::ref_cast<UIView>(objc::allocInstance(sub)), UIView::sel::initWithFrame, CGRectMake(0, 0, 10, 10)));
    derived->setAnimation(VectorAnimation::named("Watermelon"_ns));
    // The result here is null, unlike the empty text that a plain view without an animation
    // reports.
    EXPECT_FALSE(KZTVectorAnimationGetter::getAnimationFileName(derived.get()));

    Ref<VectorAnimationBridgeView> bridge = VectorAnimationBridgeView::new_();
    // With a null bundle the name is still found among the app's animations, as it is with the
    // main bundle passed explicitly.
    bridge->setCompatibleAnimation(VectorAnimationBridge::alloc()->initWithName("Boat_Loader"_ns, nullptr));
    // The question goes to the inner view, since that is the object that holds the animation.
    Ref<NSObject> inner = valueOf(bridge->animationView(), KZTAnimationFileNamePropertyName);
    EXPECT_EQ(objc::dyn<NSString>(inner.get())->utf8(), "Boat_Loader") << "the bridging view's own animation view";
}

TEST(AnimationHooks, ClassicViewsReportTheirSceneModelsKeyAndProgress) {
    Ref<VectorAnimationClassicView> v = VectorAnimationClassicView::animationNamed("9squares-Quintaro"_ns);
    EXPECT_TRUE(objc::objc_getAssociatedObject(v, NSObject_KZT::sel::kzt_dumpObserver.sel()));
    v->setAnimationProgress(0.5);
    Ref<NSObject> name = valueOf(v, KZTAnimationFileNamePropertyName);
    EXPECT_EQ(objc::dyn<NSString>(name.get())->utf8(), "9squares-Quintaro");
    Ref<NSObject> progress = valueOf(v, KZTAnimationProgressPropertyName);
    EXPECT_FLOAT_EQ(objc::dyn<NSNumber>(progress.get())->floatValue(), 0.5f);

    // Made by frame alone, this view has no scene model. It reports no value at all, where the
    // other view class answers with an empty text.
    Ref<VectorAnimationClassicView> bare = objc::ref_cast<VectorAnimationClassicView>(
        objc::init(objc::ref_cast<UIView>(VectorAnimationClassicView::alloc()), UIView::sel::initWithFrame, CGRectZero));
    EXPECT_FALSE(valueOf(bare, KZTAnimationFileNamePropertyName)) << "no scene model: no value";
    EXPECT_FALSE(valueOf(bare, KZTLayersTreePropertyName));
}

TEST(AnimationHooks, BothClassesListTheViewEntriesThenTheAnimationEntries) {
    for (Class cls : {VectorAnimationView::class_(), VectorAnimationClassicView::class_()}) {
        // The list is asked of the class itself, so no view has to be made.
        Ref<NSArray> list = objc::send(static_cast<id>(cls), PS::kzt_propertyDescriptions);
        Ref<NSArray> viewList = objc::send(static_cast<id>(UIView::class_()), PS::kzt_propertyDescriptions);
        // Asserted and not merely expected, because the lookups below count back from the end of
        // the list. The two extra entries must follow the inherited ones.
        ASSERT_EQ(list->count(), viewList->count() + 2);
        auto nameAt = [&](size_t i) {
            return objc::dyn<NSDictionary>(list->objectAtIndex(i))->get<NSString>(KZTPropertyNameKey)->utf8();
        };
        EXPECT_EQ(nameAt(list->count() - 2), "kztAnimationProgress");
        EXPECT_EQ(nameAt(list->count() - 1), "kztAnimationFileName");
    }
}

TEST(AnimationHooks, TheLoadStepCopiedTheAppsAnimations) {
    // The process's temporary folder as the library saw it at load (the test runner makes one below ours).
    fs::path folder = fs::path(std::getenv("TMPDIR")) / "Vantora-iOS" / "animation";
    // Nothing in this test starts a dump, so the files can only be there from loading the library.
    // The dump tests above write to working folders of their own and do not touch this one.
    for (const char* name : {"Watermelon.json", "Boat_Loader.json", "IconTransitions.json", "9squares-Quintaro.json"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

}  // namespace
