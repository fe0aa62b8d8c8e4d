// Binary property lists written by hand, object by object, for the readers' tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A binary list written object by object: an array holds references (indexes) to other objects.
struct ListObject {
    enum Kind { Array, Seven, Text } kind;
    std::vector<uint32_t> refs;
};

inline std::string binaryList(const std::vector<ListObject>& objects) {
    auto be = [](std::string& out, uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        if (o.kind == ListObject::Seven) {
            out += "\x10\x07";
        } else if (o.kind == ListObject::Text) {
            out += "\x51x";
        } else {
            if (o.refs.size() < 15) {
                out += static_cast<char>(0xA0 | o.refs.size());
            } else {
                out += "\xAF\x12";
                be(out, o.refs.size(), 4);
            }
            for (uint32_t r : o.refs) be(out, r, 4);
        }
    }
    uint64_t table = out.size();
    for (uint64_t o : offsets) be(out, o, 4);
    out += std::string(6, '\0');
    out += '\x04';  // offset size
    out += '\x04';  // reference size
    be(out, objects.size(), 8);
    be(out, 0, 8);  // the top object
    be(out, table, 8);
    return out;
}

// `levels` arrays, each holding the next one twice, the last holding the number 7 twice: a list of
// a few hundred bytes that stands for 2^(levels + 1) - 1 objects when each reference is expanded.
inline std::string doublingList(uint32_t levels) {
    std::vector<ListObject> objects;
    for (uint32_t i = 0; i < levels; ++i) objects.push_back({ListObject::Array, {i + 1, i + 1}});
    objects.push_back({ListObject::Seven, {}});
    return binaryList(objects);
}

}  // namespace testsupport
