// Shared by Foundation's readers of property lists (the serialisation and the keyed unarchiver).
#pragma once

#include <cstddef>

namespace foundation {

// Whether the containers of a binary or XML property list nest at most `limit` levels. libplist
// builds, reads and frees its trees recursively, so deeper (or, in a binary list, cyclic) data is
// refused before it is handed over. Counted without recursion; a list whose structure cannot be
// read is let through for libplist to refuse.
bool propertyListNestingWithin(const char* bytes, size_t length, size_t limit);

}  // namespace foundation
