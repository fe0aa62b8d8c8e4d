// The library's house. Its files stand in parts, folders that say what they hold; a part's files
// include only headers of their own part and of the parts below it that it uses (the build refuses
// the rest in sources; this checks headers too), always written from the library's root; nothing
// stands at the root but the umbrella header; and no unit (a class's header with its sources)
// includes itself through others: no two units include each other, directly or by way of a third.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "Vantora_iOS.h"
#include "support/TestNames.h"

namespace fs = std::filesystem;

namespace {

// Each part and the parts it sees: itself and every part below it that it uses.
using Parts = std::map<std::string, std::set<std::string>>;

// The build's list: one line "<part>: <seen part> <seen part> ..." per part.
Parts readParts(const fs::path& file) {
    Parts parts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream seen(line.substr(colon + 1));
        std::set<std::string>& sees = parts[line.substr(0, colon)];
        for (std::string part; seen >> part;) sees.insert(part);
    }
    return parts;
}

std::string stem(const fs::path& file) {
    std::string s = file.stem().string();
    if (s.size() > 9 && s.ends_with("_internal")) s.resize(s.size() - 9);
    return s;
}

// The unit of a file: its own name without the extension (and "_internal"); a source without a header
// of its own belongs to the unit of its folder whose name is the longest start of its own
// ("UIWindow+KZTCapture.cpp" to UIWindow+KZT, "Vantora_iOS_main+Packaging.cpp" to Vantora_iOS_main).
std::string unitOf(const fs::path& root, const fs::path& file) {
    fs::path folder = file.parent_path();
    std::string own = stem(file);
    std::string unit = own;
    if (file.extension() == ".cpp" && !fs::exists(folder / (own + ".h"))) {
        size_t best = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".h") continue;
            std::string other = stem(entry.path());
            if (other.size() > best && other.size() < own.size() && own.starts_with(other)) best = other.size(), unit = other;
        }
    }
    return fs::relative(folder, root).generic_string() + "/" + unit;
}

using Uses = std::map<std::string, std::map<std::string, std::string>>;  // unit -> unit it includes -> where

// The units that include themselves through others, each circle once, from its least unit:
// "A -> B (where) -> A (where)".
std::vector<std::string> circles(const Uses& uses) {
    std::vector<std::string> found;
    std::set<std::string> reported;
    for (const auto& [start, _] : uses) {
        // The shortest way back to `start`, by a breadth-first walk from it.
        std::map<std::string, std::string> cameFrom;
        std::vector<std::string> queue{start};
        bool back = false;
        for (size_t i = 0; i < queue.size() && !back; ++i) {
            auto at = uses.find(queue[i]);
            if (at == uses.end()) continue;
            for (const auto& [next, where] : at->second) {
                if (next == start) {
                    cameFrom[start] = queue[i];
                    back = true;
                    break;
                }
                if (!cameFrom.count(next)) cameFrom[next] = queue[i], queue.push_back(next);
            }
        }
        if (!back) continue;
        std::vector<std::string> ring{start};
        for (std::string u = cameFrom.at(start); u != start; u = cameFrom.at(u)) ring.push_back(u);
        std::reverse(ring.begin() + 1, ring.end());
        std::set<std::string> members(ring.begin(), ring.end());
        if (*members.begin() != start) continue;  // reported from its least unit
        std::string text = start;
        for (size_t i = 0; i < ring.size(); ++i) {
            const std::string& to = ring[(i + 1) % ring.size()];
            text += " -> " + to + " (" + uses.at(ring[i]).at(to) + ")";
        }
        if (reported.insert(text).second) found.push_back(text);
    }
    return found;
}

// Every fault of the layout of the library rooted at `root`.
std::vector<std::string> layoutFaults(const fs::path& root, const Parts& parts) {
    std::vector<std::string> faults;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::set<std::string> names;
    for (const fs::path& file : files) names.insert(file.filename().string());

    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    Uses uses;
    for (const fs::path& file : files) {
        std::string where = fs::relative(file, root).generic_string();
        std::string part = fs::relative(file.parent_path(), root).generic_string();
        bool atRoot = part == ".";
        if (atRoot) {
            if (where != "Vantora_iOS.h" && where != "CMakeLists.txt") faults.push_back(where + " stands at the library's root");
            if (where != "Vantora_iOS.h") continue;
        } else if (!parts.count(part)) {
            faults.push_back(where + " stands in no part");
            continue;
        }
        if (file.extension() != ".h" && file.extension() != ".cpp") continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            std::string target = m[1];
            std::string site = where + ":" + std::to_string(number);
            if (target.find("..") != std::string::npos) {
                faults.push_back(site + " " + target + ": reaches past its folder");
                continue;
            }
            if (target.find('/') == std::string::npos) {
                if (names.count(target)) faults.push_back(site + " " + target + ": not written from the library's root");
                continue;
            }
            if (!fs::exists(root / target)) continue;  // a platform header
            if (atRoot) continue;
            std::string targetPart = fs::path(target).parent_path().generic_string();
            if (!parts.at(part).count(targetPart)) faults.push_back(site + " " + target + ": " + targetPart + " is not below " + part);
            std::string from = unitOf(root, file), to = unitOf(root, root / target);
            if (from != to) uses[from].emplace(to, site);
        }
    }
    for (std::string& circle : circles(uses)) faults.push_back("a circle of includes: " + circle);
    return faults;
}

TEST(LibraryLayout, TheLibraryKeepsItsRules) {
    Parts parts = readParts(VANTORA_PARTS_FILE);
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
