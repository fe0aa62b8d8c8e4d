// A property list made value by value in one arena and written as a binary property list
// ("bplist00") straight from it: no node allocated per value, no tree library between. The bytes are
// those libplist's writer makes of the same list: objects numbered depth first from the root (a
// dictionary's keys and values in their order), equal strings, keys, numbers and references written
// once (a key and a string of the same text stay two objects; containers and data are never shared),
// integers and references in the fewest bytes (three widened to four), a real that a float holds
// exactly in four bytes, text that is not ASCII in UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class PropertyListArena {
public:
    using Index = uint32_t;
    enum class Kind : uint8_t { Bool, Integer, Real, String, Key, Data, Array, Dictionary, Reference };

    Index boolean(bool value);
    Index integer(uint64_t value);  // signed values as their two's complement
    Index real(double value);
    // Text ends at its first NUL, as a C string would.
    Index string(std::string_view text);
    Index data(std::string_view bytes);
    Index reference(uint64_t uid);
    Index array();
    Index dictionary();

    void append(Index array, Index item);
    // The value under `key` (ending at its first NUL): a key set before keeps its place and takes the
    // new value.
    void set(Index dictionary, std::string_view key, Index value);

    Kind kind(Index node) const { return nodes_[node].kind; }
    bool boolValue(Index node) const { return nodes_[node].number != 0; }
    uint64_t integerValue(Index node) const { return nodes_[node].number; }
    double realValue(Index node) const { return nodes_[node].real; }
    const std::string& bytes(Index node) const { return nodes_[node].bytes; }
    // Array: its items; dictionary: key, value, key, value, ...
    const std::vector<Index>& items(Index node) const { return nodes_[node].items; }

    // The binary property list whose top object is `root`.
    std::string writeBinary(Index root) const;

private:
    struct Node {
        Kind kind = Kind::Bool;
        uint64_t number = 0;  // Bool, Integer, Reference
        double real = 0;
        std::string bytes;          // String, Key, Data
        std::vector<Index> items;   // Array, Dictionary
    };
    Index add(Kind kind, uint64_t number = 0);
    std::vector<Node> nodes_;
};

}  // namespace foundation
