/*
 * Checks the quoted includes of a source tree against a list of which folders may see which.
 * layoutFaults walks the files in sorted order, words each misplaced file or bad include as a
 * text, and on the way collects an edge between units for includes that resolve inside the tree.
 * Only when all files are read does circles search those edges for cycles. partOf turns a folder
 * into its part and unitOf a file into its unit, both as slash-separated names relative to the
 * root.
 */
#include "support/IncludeLayout.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace test_support {

// A file that cannot be opened gives an empty map, and layoutFaults then finds every file below
// the root in no part.
Parts readParts(const fs::path& file) {
    Parts parts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream seen(line.substr(colon + 1));
        // The entry is made even when nothing follows the colon, so "core:" is a known part that
        // sees nothing, not even itself. Two lines for one part add up.
        std::set<std::string>& sees = parts[line.substr(0, colon)];
        for (std::string part; seen >> part;) sees.insert(part);
    }
    return parts;
}

namespace {

std::string stem(const fs::path& file) {
    std::string s = file.stem().string();
    // "_internal" has 9 characters: "Foo_internal" becomes "Foo", while a file named just
    // "_internal" keeps its name.
    if (s.size() > 9 && s.ends_with("_internal")) s.resize(s.size() - 9);
    return s;
}

// The unit of a file: its own name without the extension (and "_internal"); a source without a header
// of its own belongs to the unit of its folder whose name is the longest start of its own.
std::string unitOf(const fs::path& root, const fs::path& file) {
    fs::path folder = file.parent_path();
    std::string own = stem(file);
    std::string unit = own;
    if (file.extension() == ".cpp" && !fs::exists(folder / (own + ".h"))) {
        size_t best = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".h") continue;
            std::string other = stem(entry.path());
            // Two different starts of one name differ in length, so the order in which the folder
            // is listed cannot change the result. With A.h and A+B.h present, A+BC.cpp goes to
            // A+B.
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
                    // `start` gets its entry only here, when the walk closes; for other units,
                    // having an entry also marks them as visited.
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
        // The walk back yields the ring in reverse: for A -> B -> C -> A it gathers A, C, B, and
        // turning all but the first gives A, B, C.
        std::reverse(ring.begin() + 1, ring.end());
        std::set<std::string> members(ring.begin(), ring.end());
        if (*members.begin() != start) continue;  // reported from its least unit
        std::string text = start;
        for (size_t i = 0; i < ring.size(); ++i) {
            // The remainder leads the last unit back to the first. Each step is an edge the walk
            // followed, so the lookups below cannot throw.
            const std::string& to = ring[(i + 1) % ring.size()];
            text += " -> " + to + " (" + uses.at(ring[i]).at(to) + ")";
        }
        if (reported.insert(text).second) found.push_back(text);
    }
    return found;
}

// The part a folder (relative to the root) stands in; empty when none.
std::string partOf(std::string folder, const Parts& parts, bool partsHoldFolders) {
    if (parts.count(folder)) return folder;
    if (!partsHoldFolders) return "";
    // Drops one trailing folder at a time, so the nearest part wins: "a/b/c" tries "a/b", then
    // "a".
    for (size_t slash = folder.rfind('/'); slash != std::string::npos; slash = folder.rfind('/')) {
        folder.resize(slash);
        if (parts.count(folder)) return folder;
    }
    return "";
}

}  // namespace

std::vector<std::string> layoutFaults(const fs::path& root, const Parts& parts, const HouseRules& rules) {
    std::vector<std::string> faults;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of the faults, and the site kept for
    // each edge, the same from run to run.
    std::sort(files.begin(), files.end());
    std::set<std::string> names;
    for (const fs::path& file : files) names.insert(file.filename().string());

    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    Uses uses;
    for (const fs::path& file : files) {
        std::string where = fs::relative(file, root).generic_string();
        std::string folder = fs::relative(file.parent_path(), root).generic_string();
        bool atRoot = folder == ".";
        std::string part;
        if (atRoot) {
            if (!rules.rootFiles.count(where)) faults.push_back(where + " stands at " + rules.house + "'s root");
            if (!rules.rootHeaders.count(where)) continue;
        } else if (part = partOf(folder, parts, rules.partsHoldFolders); part.empty()) {
            faults.push_back(where + " stands in no " + rules.part);
            // Going on with an empty part would make parts.at(part) below throw.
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
                // A bare name that no file of the tree bears is taken for a header from elsewhere
                // and passes.
                if (names.count(target)) faults.push_back(site + " " + target + ": not written from " + rules.house + "'s root");
                continue;
            }
            if (!fs::exists(root / target)) continue;  // a platform header
            // A root header has no part to check against, so only the form of its includes is
            // judged, and it adds no edges.
            if (atRoot) continue;
            std::string targetFolder = fs::path(target).parent_path().generic_string();
            std::string targetPart = partOf(targetFolder, parts, rules.partsHoldFolders);
            if (targetPart.empty()) targetPart = targetFolder;
            // A part must stand in its own list, or includes of its own headers are faults too.
            if (!parts.at(part).count(targetPart)) faults.push_back(site + " " + target + ": " + targetPart + " is not below " + part);
            std::string from = unitOf(root, file), to = unitOf(root, root / target);
            // A source including its own unit's header is no edge. emplace keeps the first site
            // when a unit includes another several times.
            if (from != to) uses[from].emplace(to, site);
        }
    }
    for (std::string& circle : circles(uses)) faults.push_back("a circle of includes: " + circle);
    return faults;
}

}  // namespace test_support
