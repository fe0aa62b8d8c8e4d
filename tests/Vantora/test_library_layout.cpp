// The library's house. Its files stand in parts, folders that say what they hold; a part's files
// include only headers of their own part and of the parts below it that it uses (the build refuses
// the rest in sources; this checks headers too), always written from the library's root; nothing
// stands at the root but the umbrella header; and no unit (a class's header with its sources)
// includes itself through others: no two units include each other, directly or by way of a third.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Vantora_iOS.h"
#include "support/IncludeLayout.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;
using test_support::Parts;

namespace {

const test_support::HouseRules kLibraryRules{"the library", "part", {"Vantora_iOS.h", "CMakeLists.txt"}, {"Vantora_iOS.h"}};

std::vector<std::string> layoutFaults(const fs::path& root, const Parts& parts) {
    return test_support::layoutFaults(root, parts, kLibraryRules);
}

TEST(LibraryLayout, TheLibraryKeepsItsRules) {
    Parts parts = test_support::readParts(VANTORA_PARTS_FILE);
    ASSERT_FALSE(parts.empty()) << VANTORA_PARTS_FILE;
    EXPECT_EQ(layoutFaults(VANTORA_LIBRARY_DIR, parts), std::vector<std::string>{});
}

// The umbrella header alone declares what a caller outside the library uses.
TEST(LibraryLayout, TheUmbrellaHeaderDeclaresTheLibrarysFaces) {
    EXPECT_EQ(Vantora_iOSVersionNumber, 159.0);
    EXPECT_EQ(kzt_deviceResolutionSize(0).width, KZTDeviceResolutionSize[0].width);
    EXPECT_TRUE(Vantora_iOS_main::versionString());
    EXPECT_TRUE(KZTDrawingRecorder::class_());
    EXPECT_TRUE(KZTPostCaptureNotification);
    EXPECT_TRUE(VANTORA_API_KEY);
}

// Small houses that each break one rule.
struct LayoutCase {
    const char* what;
    std::map<std::string, std::string> files;  // path from the root -> text
    std::vector<std::string> faults;
};

const Parts kFixtureParts = {{"Low", {"Low"}}, {"High", {"High", "Low"}}, {"Side", {"Side"}}};

const LayoutCase kLayoutCases[] = {
    {"a house that keeps the rules",
     {{"Vantora_iOS.h", "#include \"High/B.h\"\n"},
      {"CMakeLists.txt", ""},
      {"Low/A.h", "#include \"Foundation/NSString.h\"\n"},
      {"Low/A.cpp", "#include \"Low/A.h\"\n"},
      {"High/B.h", "#include \"Low/A.h\"\n"},
      {"High/B.cpp", "#include \"High/B.h\"\n#include \"High/B_internal.h\"\n"},
      {"High/B_internal.h", "#include \"High/B.h\"\n"},
      {"High/B+More.cpp", "#include \"High/B_internal.h\"\n#include \"High/C.h\"\n"},
      {"High/C.h", "#include \"Low/A.h\"\n"}},
     {}},
    {"two units that include each other",
     {{"Low/A.h", ""}, {"Low/A.cpp", "#include \"Low/B.h\"\n"}, {"Low/B.h", ""}, {"Low/B.cpp", "#include \"Low/A.h\"\n"}},
     {"a circle of includes: Low/A -> Low/B (Low/A.cpp:1) -> Low/A (Low/B.cpp:1)"}},
    {"a unit's second source that includes back",
     {{"Low/A.h", ""}, {"Low/A+Part.cpp", "#include \"Low/B.h\"\n"}, {"Low/B.h", "#include \"Low/A.h\"\n"}},
     {"a circle of includes: Low/A -> Low/B (Low/A+Part.cpp:1) -> Low/A (Low/B.h:1)"}},
    {"three units in a circle",
     {{"Low/A.h", "#include \"Low/B.h\"\n"},
      {"Low/B.h", "#include \"Low/C.h\"\n"},
      {"Low/C.h", ""},
      {"Low/C.cpp", "#include \"Low/A.h\"\n"}},
     {"a circle of includes: Low/A -> Low/B (Low/A.h:1) -> Low/C (Low/B.h:1) -> Low/A (Low/C.cpp:1)"}},
    {"a header that includes a part above it",
     {{"Low/A.h", "#include \"High/B.h\"\n"}, {"High/B.h", ""}},
     {"Low/A.h:1 High/B.h: High is not below Low"}},
    {"a source that includes a part beside it",
     {{"High/B.cpp", "#include \"Side/C.h\"\n"}, {"Side/C.h", ""}},
     {"High/B.cpp:1 Side/C.h: Side is not below High"}},
    {"an include that reaches past its folder",
     {{"Low/A.cpp", "#include \"../High/B.h\"\n"}, {"High/B.h", ""}},
     {"Low/A.cpp:1 ../High/B.h: reaches past its folder"}},
    {"an include without its part",
     {{"Low/A.h", ""}, {"Low/A.cpp", "#include \"A.h\"\n"}},
     {"Low/A.cpp:1 A.h: not written from the library's root"}},
    {"a file at the root and one in no part",
     {{"Stray.cpp", ""}, {"Loose/D.h", ""}},
     {"Loose/D.h stands in no part", "Stray.cpp stands at the library's root"}},
};

class LibraryLayoutRules : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LibraryLayoutRules, AreFoundWhereTheyAreBroken) {
    const LayoutCase& c = GetParam();
    fs::path root = fs::path(std::getenv("TMPDIR")) / "layout" / c.what;
    fs::remove_all(root);
    for (const auto& [path, text] : c.files) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    std::vector<std::string> found = layoutFaults(root, kFixtureParts);
    std::vector<std::string> expected = c.faults;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Table, LibraryLayoutRules, ::testing::ValuesIn(kLayoutCases), test_support::NameFromWhat());

}  // namespace
