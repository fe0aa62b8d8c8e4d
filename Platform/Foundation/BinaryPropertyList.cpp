/*
 * Builds a property list as nodes in an arena and serializes it in the binary "bplist00" format.
 * Callers create nodes, get back indexes, link them with append and set, and hand the root to
 * writeBinary. Indexes are used throughout because growing the arena can move the nodes. Writing
 * takes two passes: the first numbers the objects reachable from the root and shares equal scalar
 * values, the second encodes them and notes their offsets. The offset table and a fixed trailer
 * then let a reader find each object.
 */
#include "Foundation/BinaryPropertyList.h"

#include <bit>
#include <cstring>
#include <unordered_map>

namespace foundation {

namespace {

// Strings and keys end at their first NUL, so "ab\0cd" is stored as "ab". Data does not pass
// through here and keeps its zero bytes.
std::string_view untilNul(std::string_view text) {
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Bytes for an unsigned value: 1, 2, 3, 4 or 8.
unsigned neededBytes(uint64_t value) {
    // 70000 needs three bytes. That width is fine for references and offsets, but integer and UID
    // objects widen it to four.
    if (value < (1ULL << 8)) return 1;
    if (value < (1ULL << 16)) return 2;
    if (value < (1ULL << 24)) return 3;
    if (value < (1ULL << 32)) return 4;
    return 8;
}

void appendBigEndian(std::string& out, uint64_t value, unsigned size) {
    for (unsigned i = size; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

unsigned log2Of(unsigned size) { return size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3; }

// The low four bits of the marker hold the exponent of the size: 300 is written as 11 01 2C. The
// format has no three-byte integer, so 70000 becomes 12 00 01 11 70.
void writeInteger(std::string& out, uint64_t value) {
    unsigned size = neededBytes(value);
    if (size == 3) size = 4;
    out += static_cast<char>(0x10 | log2Of(size));
    appendBigEndian(out, value, size);
}

// Counts up to 14 fit in the marker; 15 itself signals that an integer object follows. A text of
// 14 ASCII characters starts with 5E, one of 15 with 5F 10 0F.
void writeMarkerAndCount(std::string& out, uint8_t marker, uint64_t count) {
    out += static_cast<char>(marker | (count < 15 ? count : 0xF));
    if (count >= 15) writeInteger(out, count);
}

bool isASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// UTF-8 to UTF-16 code units (a malformed sequence stands for U+FFFD).
std::u16string utf16Of(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // These defaults stay when a byte starts no sequence or its sequence would run past the
        // end: one U+FFFD is emitted and reading resumes at the next byte. A text ending in E2 82
        // thus gives two of them.
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            length = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            length = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            cp = ((c & 0x07) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3F) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3F);
            length = 4;
        }
        i += length;
        if (cp >= 0x10000) {
            // Beyond the 16-bit range a surrogate pair is needed: U+1F600 leaves F600, which
            // splits into D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

void writeText(std::string& out, std::string_view text) {
    if (isASCII(text)) {
        writeMarkerAndCount(out, 0x50, text.size());
        out.append(text);
        return;
    }
    std::u16string units = utf16Of(text);
    // The count is in UTF-16 units, not bytes: "é" takes two bytes in UTF-8 but is written as 61
    // 00 E9.
    writeMarkerAndCount(out, 0x60, units.size());
    for (char16_t u : units) appendBigEndian(out, u, 2);
}

void writeReal(std::string& out, double value) {
    // The short form is used only if the value survives the round trip: 0.5 takes four bytes after
    // its marker, 0.1 takes eight. NaN equals nothing, itself included, so it takes eight.
    if (static_cast<double>(static_cast<float>(value)) == value) {
        out += static_cast<char>(0x22);
        appendBigEndian(out, std::bit_cast<uint32_t>(static_cast<float>(value)), 4);
    } else {
        out += static_cast<char>(0x23);
        appendBigEndian(out, std::bit_cast<uint64_t>(value), 8);
    }
}

}  // namespace

// The reference n is good only until the next add, which may reallocate nodes_; the returned index
// stays valid.
PropertyListArena::Index PropertyListArena::add(Kind kind, uint64_t number) {
    Node& n = nodes_.emplace_back();
    n.kind = kind;
    n.number = number;
    return static_cast<Index>(nodes_.size() - 1);
}

PropertyListArena::Index PropertyListArena::boolean(bool value) { return add(Kind::Bool, value ? 1 : 0); }
PropertyListArena::Index PropertyListArena::integer(uint64_t value) { return add(Kind::Integer, value); }
PropertyListArena::Index PropertyListArena::reference(uint64_t uid) { return add(Kind::Reference, uid); }
PropertyListArena::Index PropertyListArena::real(double value) {
    Index i = add(Kind::Real);
    nodes_[i].real = value;
    return i;
}
PropertyListArena::Index PropertyListArena::string(std::string_view text) {
    Index i = add(Kind::String);
    nodes_[i].bytes = untilNul(text);
    return i;
}
PropertyListArena::Index PropertyListArena::data(std::string_view bytes) {
    Index i = add(Kind::Data);
    nodes_[i].bytes = bytes;
    return i;
}
PropertyListArena::Index PropertyListArena::array() { return add(Kind::Array); }
PropertyListArena::Index PropertyListArena::dictionary() { return add(Kind::Dictionary); }

void PropertyListArena::append(Index array, Index item) { nodes_[array].items.push_back(item); }

// A dictionary's items alternate key and value. Setting an existing key replaces its value in
// place and keeps its position. The search is linear, so filling a large dictionary takes
// quadratic time.
void PropertyListArena::set(Index dictionary, std::string_view key, Index value) {
    key = untilNul(key);
    std::vector<Index>& items = nodes_[dictionary].items;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        if (nodes_[items[i]].bytes == key) {
            items[i + 1] = value;
            return;
        }
    }
    Index keyNode = add(Kind::Key);
    nodes_[keyNode].bytes = key;
    // `items` may have moved with the arena
    nodes_[dictionary].items.push_back(keyNode);
    nodes_[dictionary].items.push_back(value);
}

std::string PropertyListArena::writeBinary(Index root) const {
    // The objects in their order: depth first, each container new, each other value once.
    struct ValueHash {
        const std::vector<Node>* nodes;
        size_t operator()(Index i) const {
            const Node& n = (*nodes)[i];
            size_t h = static_cast<size_t>(n.kind) * 0x9E3779B97F4A7C15ULL;
            switch (n.kind) {
            // Reals are hashed and compared by their bits, so 0.0 and -0.0 stay separate and a NaN
            // matches itself.
            case Kind::Real: return h ^ std::hash<uint64_t>()(std::bit_cast<uint64_t>(n.real));
            case Kind::String:
            case Kind::Key:
            case Kind::Data: return h ^ std::hash<std::string_view>()(n.bytes);
            default: return h ^ std::hash<uint64_t>()(n.number);
            }
        }
    };
    struct ValueEqual {
        const std::vector<Node>* nodes;
        bool operator()(Index a, Index b) const {
            const Node& x = (*nodes)[a];
            const Node& y = (*nodes)[b];
            // Comparing kinds first keeps true apart from the integer 1, and a key apart from a
            // string with the same text.
            if (x.kind != y.kind) return false;
            switch (x.kind) {
            case Kind::Real: return std::bit_cast<uint64_t>(x.real) == std::bit_cast<uint64_t>(y.real);
            case Kind::String:
            case Kind::Key:
            case Kind::Data: return x.bytes == y.bytes;
            default: return x.number == y.number;
            }
        }
    };
    std::unordered_map<Index, uint64_t, ValueHash, ValueEqual> values(64, ValueHash{&nodes_}, ValueEqual{&nodes_});
    std::vector<Index> objects;
    std::vector<uint64_t> objectOf(nodes_.size(), UINT64_MAX);  // node -> object number
    auto number = [&](auto& self, Index node) -> void {
        const Node& n = nodes_[node];
        // Data is numbered by node, like the containers: two data nodes with equal bytes are
        // written as two objects.
        if (n.kind == Kind::Array || n.kind == Kind::Dictionary || n.kind == Kind::Data) {
            if (objectOf[node] != UINT64_MAX) return;  // the same node twice: written once
            // The number is given before the children are visited, so the root is always object 0.
            objectOf[node] = objects.size();
            objects.push_back(node);
            for (Index item : n.items) self(self, item);
            return;
        }
        // If an equal value is already there, emplace leaves it in place and at->second is its
        // number, which this node then shares.
        auto [at, added] = values.emplace(node, objects.size());
        objectOf[node] = at->second;
        if (added) objects.push_back(node);
    };
    number(number, root);

    const uint64_t count = objects.size();
    const unsigned refSize = neededBytes(count);
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    offsets.reserve(objects.size());
    for (Index node : objects) {
        // Offsets count from the start of the output, so the first object lies at 8, just after
        // the header.
        offsets.push_back(out.size());
        const Node& n = nodes_[node];
        switch (n.kind) {
        case Kind::Bool: out += static_cast<char>(n.number ? 0x09 : 0x08); break;
        case Kind::Integer: writeInteger(out, n.number); break;
        case Kind::Real: writeReal(out, n.real); break;
        case Kind::String:
        case Kind::Key: writeText(out, n.bytes); break;
        case Kind::Data:
            writeMarkerAndCount(out, 0x40, n.bytes.size());
            out += n.bytes;
            break;
        case Kind::Reference: {
            uint64_t uid = static_cast<uint32_t>(n.number);
            unsigned size = neededBytes(uid);
            if (size == 3) size = 4;
            // Unlike an integer's marker, this one stores the size minus one: UID 300 becomes 81
            // 01 2C.
            out += static_cast<char>(0x80 | (size - 1));
            appendBigEndian(out, uid, size);
            break;
        }
        case Kind::Array:
            writeMarkerAndCount(out, 0xA0, n.items.size());
            for (Index item : n.items) appendBigEndian(out, objectOf[item], refSize);
            break;
        case Kind::Dictionary:
            writeMarkerAndCount(out, 0xD0, n.items.size() / 2);
            // All key references come first, then all values: items k1 v1 k2 v2 are written as k1
            // k2 v1 v2.
            for (size_t i = 0; i < n.items.size(); i += 2) appendBigEndian(out, objectOf[n.items[i]], refSize);
            for (size_t i = 1; i < n.items.size(); i += 2) appendBigEndian(out, objectOf[n.items[i]], refSize);
            break;
        }
    }
    const uint64_t tableOffset = out.size();
    // The table lies after every object, so a width that holds its offset holds all the others
    // too.
    const unsigned offsetSize = neededBytes(tableOffset);
    for (uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize);
    // The trailer is always 32 bytes: six zeros, the two widths, then the object count, the root's
    // number 0 and the table's offset in eight bytes each. Readers locate it from the end, so
    // nothing may follow it.
    out.append(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(refSize);
    appendBigEndian(out, count, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

}  // namespace foundation
