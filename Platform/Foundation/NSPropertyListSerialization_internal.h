// Shared by Foundation's readers of property lists (the serialisation and the keyed unarchiver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation {

// What keeps a property list from being read safely.
enum class ListProblem {
    None,
    TooDeep,         // containers nest deeper than the limit
    Cyclic,          // a binary list's container refers (through others) to itself
    TooManyObjects,  // a binary list stands for more objects than it may make
};

struct ListShape {
    ListProblem problem = ListProblem::None;
    // Binary lists: the objects the list stands for, each shared object counted once per reference
    // (saturated), and the most it may stand for.
    uint64_t objects = 0;
    uint64_t mostObjects = 0;
};

// A binary list may stand for as many objects as it has references (a list without shared containers
// stands for exactly that many), or for this many, whichever is more.
inline constexpr uint64_t kMostSharedListObjects = 1u << 16;

// The shape of a binary or XML property list, measured without recursion and without making its
// objects. XML: every element opened and not closed at once counts a level. Binary ("bplist00"):
// the objects form a graph through their references; each object is visited once, its depth and the
// count of objects it stands for found from its children's. A list whose structure cannot be read is
// let through (None) for the reader to refuse.
ListShape propertyListShape(const char* bytes, size_t length, size_t depthLimit);

// The problem in words, after "Property list " in an error's debug description ("is nested deeper
// than 512 levels", ...).
std::string describeListProblem(const ListShape& shape, size_t depthLimit);

}  // namespace foundation
