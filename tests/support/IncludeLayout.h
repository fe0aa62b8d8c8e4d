// The rules of a house of parts: a tree whose folders (the library's parts, the app's families) each
// see their own headers and those of the parts below them that the build says they use. The build
// refuses an include that reaches past that in a source; this reads every header and source, so it
// also finds what a header included from elsewhere would bring, and it finds the units (a class's
// header with its sources) that include themselves through others.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// Each part and the parts it sees: itself and every part below it that it uses.
using Parts = std::map<std::string, std::set<std::string>>;

// The build's list: one line "<part>: <seen part> <seen part> ..." per part.
Parts readParts(const std::filesystem::path& file);

struct HouseRules {
    std::string house;                   // "the library", "the app": names the root in the faults
    std::string part;                    // "part", "family": names a part in the faults
    std::set<std::string> rootFiles;     // what may stand at the root
    std::set<std::string> rootHeaders;   // of those, the headers whose includes are read (the umbrella)
    bool partsHoldFolders = false;       // a part's subfolders belong to it (resources, tools)
};

// Every fault of the house rooted at `root`, one text each:
//   "<file> stands at <house>'s root", "<file> stands in no <part>",
//   "<file>:<line> <include>: reaches past its folder", "...: not written from <house>'s root",
//   "...: <its part> is not below <the file's part>",
//   "a circle of includes: A -> B (<where>) -> A (<where>)" for units that include themselves.
// A source without a header of its own belongs to the unit of its folder whose name is the longest
// start of its own ("UIWindow+KZTCapture.cpp" to UIWindow+KZT).
std::vector<std::string> layoutFaults(const std::filesystem::path& root, const Parts& parts, const HouseRules& rules);

}  // namespace test_support
