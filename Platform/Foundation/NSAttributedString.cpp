// NSAttributedString and NSMutableAttributedString: runs of attributes over UTF-16 ranges.
#include "Foundation/NSAttributedString.h"

#include <algorithm>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"

// The literal, not the constant's name, is the key in attribute dictionaries and so in archives.
// The two can differ: the foreground colour is stored under "NSColor" and the vertical glyph form
// under "CTVerticalForms". Changing a literal would stop attributes in existing archives from
// being found.
NSString* const NSFontAttributeName = "NSFont"_ns;
NSString* const NSParagraphStyleAttributeName = "NSParagraphStyle"_ns;
NSString* const NSForegroundColorAttributeName = "NSColor"_ns;
NSString* const NSBackgroundColorAttributeName = "NSBackgroundColor"_ns;
NSString* const NSLigatureAttributeName = "NSLigature"_ns;
NSString* const NSKernAttributeName = "NSKern"_ns;
NSString* const NSTrackingAttributeName = "NSTracking"_ns;
NSString* const NSStrikethroughStyleAttributeName = "NSStrikethrough"_ns;
NSString* const NSUnderlineStyleAttributeName = "NSUnderline"_ns;
NSString* const NSStrokeColorAttributeName = "NSStrokeColor"_ns;
NSString* const NSStrokeWidthAttributeName = "NSStrokeWidth"_ns;
NSString* const NSShadowAttributeName = "NSShadow"_ns;
NSString* const NSTextEffectAttributeName = "NSTextEffect"_ns;
NSString* const NSAttachmentAttributeName = "NSAttachment"_ns;
NSString* const NSLinkAttributeName = "NSLink"_ns;
NSString* const NSBaselineOffsetAttributeName = "NSBaselineOffset"_ns;
NSString* const NSUnderlineColorAttributeName = "NSUnderlineColor"_ns;
NSString* const NSStrikethroughColorAttributeName = "NSStrikethroughColor"_ns;
NSString* const NSObliquenessAttributeName = "NSObliqueness"_ns;
NSString* const NSExpansionAttributeName = "NSExpansion"_ns;
NSString* const NSWritingDirectionAttributeName = "NSWritingDirection"_ns;
NSString* const NSVerticalGlyphFormAttributeName = "CTVerticalForms"_ns;

namespace objc {
// Counts UTF-16 units, not bytes or characters; null counts as 0.
unsigned long utf16Length(NSString* s) { return s ? s->length() : 0; }
}  // namespace objc

namespace {

// One shared dictionary stands for "no attributes", so runs without any compare equal by pointer
// in sameAttributes.
NSDictionary* emptyAttributes() {
    static NSDictionary* const empty = [] {
        Ref<NSDictionary> d = NSDictionary::dictionary();
        // Callers get a plain pointer and runs take and drop references to it, so the dictionary
        // must outlive them all.
        d->makeImmortal();
        return d.release();
    }();
    return empty;
}

// An immutable copy of an attributes dictionary (the shared empty one for nil or empty).
Ref<NSDictionary> frozen(const Ref<NSDictionary>& attrs) {
    if (!attrs || attrs->count() == 0) return emptyAttributes();
    // The exact class is tested, so a mutable dictionary is copied and the caller's later changes
    // to it do not reach the runs. An immutable one is shared as it is.
    if (objc::object_getClass(attrs) == NSDictionary::class_()) return attrs;
    return NSDictionary::dictionaryWithDictionary(attrs);
}

// The pointer test comes first because runs often share a dictionary, which makes the comparison
// by content unnecessary.
bool sameAttributes(NSDictionary* a, NSDictionary* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqualToDictionary(b);
}

[[noreturn]] void rangeError(const char* method, NSRange r, unsigned long length) {
    NSException::raise(NSRangeException, "NSMutableRLEArray %s: Range or index {%lu, %lu} out of bounds; string length %lu",
                       method, r.location, r.length, length);
}

// Writes seven bits a byte, lowest first, with the top bit set while more follow: 300 gives 0xAC
// 0x02. The loop tests at its end so that 0 still writes one byte.
void putVarint(std::vector<uint8_t>& out, unsigned long v) {
    do {
        uint8_t b = v & 0x7f;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(b);
    } while (v);
}

// Reads what putVarint wrote and moves p past it: 0xAC 0x02 gives 44 + (2 << 7) = 300. Returns
// false when the bytes end inside a number or when ten bytes pass without a last one; p has moved
// by then, so the caller has to give up.
bool getVarint(const uint8_t*& p, const uint8_t* end, unsigned long& v) {
    v = 0;
    int shift = 0;
    while (p < end && shift < 64) {
        uint8_t b = *p++;
        v |= static_cast<unsigned long>(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
        shift += 7;
    }
    return false;
}

}  // namespace

// NSAttributedString --------------------------------------------------------------------------------

Ref<NSAttributedString> NSAttributedString::attributedString(const Ref<NSString>& string,
                                                             const Ref<NSDictionary>& attributes) {
    return alloc()->initWithString(string, attributes);
}

// Replaces everything: the text is copied into a string of its own, and one run covers all of it.
// The edit position, a UTF-16 index and the matching byte offset, goes back to the start, where
// both are 0.
void NSAttributedString::setContents(NSString* text, NSDictionary* attributes) {
    string_ = NSMutableString::stringWithString(text ? std::string_view(text->utf8()) : std::string_view());
    length_ = string_->length();
    editIndex_ = 0;
    editByte_ = 0;
    runs_.clear();
    // Empty text has no run at all, so code that reads runs_[0] must check the length first.
    if (length_) runs_.push_back({length_, frozen(attributes)});
}

void NSAttributedString::copyContents(const NSAttributedString* other) {
    if (!other) {
        setContents(nullptr, nullptr);
        return;
    }
    // The text is copied, since sharing the mutable string would let an edit in one object show in
    // the other. The runs can share their dictionaries because those are replaced, never edited in
    // place.
    string_ = NSMutableString::stringWithString(other->string_->utf8());
    length_ = other->length_;
    runs_ = other->runs_;
    // The bytes are the same, so the index and byte offset still belong together in the copy.
    editIndex_ = other->editIndex_;
    editByte_ = other->editByte_;
}

void NSAttributedString::checkRange(NSRange range, const char* method) const {
    // Testing location first keeps the subtraction from wrapping. With length 10, {4, 6} and {10,
    // 0} pass and {4, 7} raises. After this check location + length cannot overflow, which the
    // callers rely on.
    if (range.location > length_ || range.length > length_ - range.location) rangeError(method, range, length_);
}

// Walks the runs, adding up their lengths, to find the one that holds index. With lengths 3 and 4,
// index 5 gives run 1 and start 3. An index at or past the end gives runs_.size(), which must not
// be used to read a run.
size_t NSAttributedString::runAt(unsigned long index, unsigned long* start) const {
    unsigned long pos = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (index < pos + runs_[i].length) {
            if (start) *start = pos;
            return i;
        }
        pos += runs_[i].length;
    }
    if (start) *start = pos;
    return runs_.size();
}

NSDictionary* NSAttributedString::attributesAtIndex(unsigned long index, NSRange* effectiveRange) const {
    // The end itself is refused, as no run holds it; this is what makes runs_[i] below valid.
    if (index >= length_) rangeError("objectAtIndex:effectiveRange:", NSMakeRange(index, 0), length_);
    unsigned long start = 0;
    size_t i = runAt(index, &start);
    if (effectiveRange) *effectiveRange = NSMakeRange(start, runs_[i].length);
    // The dictionary is borrowed from the run: keep a Ref to it if the string may be edited
    // meanwhile.
    return runs_[i].attributes;
}

NSDictionary* NSAttributedString::attributesAtIndex(unsigned long index, NSRange* longest, NSRange limit) const {
    checkRange(limit, "attributesAtIndex:longestEffectiveRange:inRange:");
    NSRange r;
    NSDictionary* d = attributesAtIndex(index, &r);
    if (longest) {
        // Cuts the run down to limit: a run {3, 4} with limit {5, 5} gives {5, 2}. If index lies
        // outside limit the two may not meet, and the length is then 0 instead of wrapping.
        unsigned long lo = std::max(r.location, limit.location);
        unsigned long hi = std::min(r.location + r.length, limit.location + limit.length);
        *longest = NSMakeRange(lo, hi > lo ? hi - lo : 0);
    }
    return d;
}

id NSAttributedString::attributeAtIndex(NSString* name, unsigned long index, NSRange* effectiveRange) const {
    if (index >= length_) rangeError("attribute:atIndex:effectiveRange:", NSMakeRange(index, 0), length_);
    unsigned long start = 0;
    size_t i = runAt(index, &start);
    id value = runs_[i].attributes->objectForKey(name);
    if (effectiveRange) {
        // The longest range over which the attribute keeps this value.
        unsigned long lo = start, hi = start + runs_[i].length;
        // Runs are split wherever any attribute changes, so neighbours may still agree on this
        // one. With lengths 2, 3 and 4, the first two in the same font, index 3 starts from {2, 3}
        // and widens to {0, 5}. The test j-- > 0 stops an unsigned j at the first run.
        for (size_t j = i; j-- > 0;) {
            if (!objc::isEqual(runs_[j].attributes->objectForKey(name), value)) break;
            lo -= runs_[j].length;
        }
        for (size_t j = i + 1; j < runs_.size(); ++j) {
            if (!objc::isEqual(runs_[j].attributes->objectForKey(name), value)) break;
            hi += runs_[j].length;
        }
        *effectiveRange = NSMakeRange(lo, hi - lo);
    }
    return value;
}

id NSAttributedString::attributeAtIndex(NSString* name, unsigned long index, NSRange* longest, NSRange limit) const {
    checkRange(limit, "attribute:atIndex:longestEffectiveRange:inRange:");
    NSRange r;
    id v = attributeAtIndex(name, index, &r);
    if (longest) {
        // The widened range is cut to limit in the same way as for whole dictionaries.
        unsigned long lo = std::max(r.location, limit.location);
        unsigned long hi = std::min(r.location + r.length, limit.location + limit.length);
        *longest = NSMakeRange(lo, hi > lo ? hi - lo : 0);
    }
    return v;
}

// Collects the pieces before the first call, each with a reference to its dictionary, so the block
// may edit a mutable receiver. The ranges stay those of the text at the start; a block that
// changes its length does best in reverse, where edits do not move the pieces still to come.
void NSAttributedString::enumerateAttributesInRange(NSRange range, unsigned long options,
                                                    const std::function<void(NSDictionary*, NSRange, bool*)>& block) const {
    checkRange(range, "enumerateAttributesInRange:options:usingBlock:");
    struct Piece {
        Ref<NSDictionary> attrs;
        NSRange range;
    };
    std::vector<Piece> pieces;
    unsigned long pos = 0, end = range.location + range.length;
    for (const Run& run : runs_) {
        // Clips each run to the range. Lengths 3 and 4 with range {2, 3} give {2, 1} and {3, 2};
        // runs outside give lo >= hi and are skipped.
        unsigned long lo = std::max(pos, range.location), hi = std::min(pos + run.length, end);
        if (lo < hi) pieces.push_back({run.attributes, NSMakeRange(lo, hi - lo)});
        pos += run.length;
    }
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (Piece& p : pieces) {
        block(p.attrs, p.range, &stop);
        if (stop) break;
    }
}

// Works like enumerateAttributesInRange but joins neighbouring pieces with equal values, so a
// change in some other attribute does not split the range. Stretches without the attribute are
// reported too, with a null value.
void NSAttributedString::enumerateAttribute(NSString* name, NSRange range, unsigned long options,
                                            const std::function<void(id, NSRange, bool*)>& block) const {
    checkRange(range, "enumerateAttribute:inRange:options:usingBlock:");
    struct Piece {
        Ref<objc_object> value;
        NSRange range;
    };
    std::vector<Piece> pieces;
    unsigned long pos = 0, end = range.location + range.length;
    for (const Run& run : runs_) {
        unsigned long lo = std::max(pos, range.location), hi = std::min(pos + run.length, end);
        if (lo < hi) {
            id v = run.attributes->objectForKey(name);
            if (!pieces.empty() && objc::isEqual(pieces.back().value, v) &&
                pieces.back().range.location + pieces.back().range.length == lo)
                pieces.back().range.length += hi - lo;
            else
                pieces.push_back({Ref<objc_object>(v), NSMakeRange(lo, hi - lo)});
        }
        pos += run.length;
    }
    // Reversed after the joining, which extends the last piece forwards and needs the runs in text
    // order.
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (Piece& p : pieces) {
        block(p.value, p.range, &stop);
        if (stop) break;
    }
}

Ref<NSAttributedString> NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    checkRange(range, "attributedSubstringFromRange:");
    Ref substring = string_->substringWithRange(range);
    Ref<NSAttributedString> out = NSAttributedString::alloc()->initWithString(substring);
    // initWithString made one run without attributes; it has to go before the clipped runs are
    // added, or the lengths would count the text twice. An empty range adds none, as empty text
    // requires.
    out->runs_.clear();
    enumerateAttributesInRange(range, 0, [&](NSDictionary* attrs, NSRange r, bool*) {
        out->runs_.push_back({r.length, Ref<NSDictionary>(attrs)});
    });
    return out;
}

bool NSAttributedString::isEqualToAttributedString(NSAttributedString* other) const {
    if (!other) return false;
    if (other == this) return true;
    // Runs are compared one by one, so the count must match before the loop indexes both lists.
    if (!string_->isEqualToString(other->string_) || runs_.size() != other->runs_.size()) return false;
    for (size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i].length != other->runs_[i].length ||
            !sameAttributes(runs_[i].attributes, other->runs_[i].attributes))
            return false;
    return true;
}

struct NSAttributedString::Impl {
    // Gives even an empty object its text, which other methods use without a null check.
    static Ref<NSObject> init(NSAttributedString* self) {
        self->setContents(nullptr, nullptr);
        return self;
    }
    static Ref<NSAttributedString> initWithString(NSAttributedString* self, NSString* s) {
        if (!s) NSException::raise(NSInvalidArgumentException, "NSConcreteAttributedString initWithString:: nil value");
        self->setContents(s, nullptr);
        return self;
    }
    static Ref<NSAttributedString> initWithString_attributes(NSAttributedString* self, NSString* s,
                                                             NSDictionary* attrs) {
        if (!s) NSException::raise(NSInvalidArgumentException, "NSConcreteAttributedString initWithString:: nil value");
        self->setContents(s, attrs);
        return self;
    }
    static Ref<NSAttributedString> initWithAttributedString(NSAttributedString* self, NSAttributedString* other) {
        self->copyContents(other);
        return self;
    }
    static bool isEqual(NSAttributedString* self, id other) {
        auto* o = dynamic_cast<NSAttributedString*>(other);
        return o && self->isEqualToAttributedString(o);
    }
    // Equal attributed strings have equal text, so hashing the text alone is enough; those that
    // differ in attributes share a hash.
    static unsigned long hash(NSAttributedString* self) { return self->string_->stringHash(); }
    // An immutable attributed string is its own copy.
    static Ref<NSObject> copy(NSAttributedString* self) {
        // A subclass may be mutable, so anything but the exact class gets a new object with
        // contents of its own.
        if (objc::object_getClass(self) == NSAttributedString::class_()) return Ref<NSObject>(self);
        Ref<NSAttributedString> c = NSAttributedString::alloc()->initWithString(""_ns);
        c->copyContents(self);
        return c;
    }
    static Ref<NSObject> mutableCopy(NSAttributedString* self) {
        // Allocates the mutable class but fills it through the initializer of the base class, so
        // text and runs are copied by copyContents.
        Ref<NSAttributedString> c = NSMutableAttributedString::alloc()->initWithAttributedString(self);
        return c;
    }
    // Each run's text followed by its attributes in braces.
    static Ref<NSString> description(NSAttributedString* self) {
        std::string out;
        unsigned long pos = 0;
        for (const Run& run : self->runs_) {
            out += self->string_->substringWithRange(NSMakeRange(pos, run.length))->utf8();
            out += "{\n";
            run.attributes->forEach([&](id key, id value) {
                out += "    " + objc::describe(key) + " = " + objc::describe(value) + ";\n";
            });
            out += "}";
            pos += run.length;
        }
        return NSStr(out);
    }

    // The archive form described in the header.
    static void encodeWithCoder(NSAttributedString* self, NSCoder* coder) {
        // Encodes a new string made from the text instead of the mutable string_ itself.
        coder->encodeObject(NSStr(self->string_->utf8()), "NSString"_ns);
        if (self->runs_.empty()) return;
        // A single run covers the whole text, so its dictionary is stored directly, without run
        // lengths.
        if (self->runs_.size() == 1) {
            coder->encodeObject(self->runs_[0].attributes, "NSAttributes"_ns);
            return;
        }
        // Several runs become a list of distinct dictionaries and a byte stream with a length and
        // a list index for each run. Runs of 5 with A, 300 with B and 2 with A give the list A, B
        // and the bytes 05 00 AC 02 01 02 00.
        Ref<NSMutableArray> distinct = NSMutableArray::array();
        std::vector<uint8_t> info;
        for (const Run& run : self->runs_) {
            // The count stands for "not found" and is also the index the dictionary gets when
            // added, so it needs no second assignment.
            unsigned long index = distinct->count();
            for (unsigned long i = 0; i < distinct->count(); ++i)
                if (sameAttributes(static_cast<NSDictionary*>(distinct->objectAtIndex(i)), run.attributes)) {
                    index = i;
                    break;
                }
            if (index == distinct->count()) distinct->addObject(run.attributes);
            putVarint(info, run.length);
            putVarint(info, index);
        }
        coder->encodeObject(NSArray::arrayWithArray(distinct), "NSAttributes"_ns);
        coder->encodeObject(NSData::dataWithVector(std::move(info)), "NSAttributeInfo"_ns);
    }
    // Starts with the text and no attributes, then adds what the archive holds. Each early return
    // keeps that state, so a missing or malformed attribute part still gives a usable string.
    static Ref<NSObject> initWithCoder(NSAttributedString* self, NSCoder* coder) {
        Ref<NSObject> text = coder->decodeObjectForKey("NSString"_ns);
        auto* s = dynamic_cast<NSString*>(text.get());
        self->setContents(s, nullptr);
        Ref<NSObject> attrs = coder->decodeObjectForKey("NSAttributes"_ns);
        if (auto* d = dynamic_cast<NSDictionary*>(attrs.get())) {
            // Empty text has no run to take the dictionary.
            if (self->length_) self->runs_[0].attributes = frozen(d);
            return self;
        }
        auto* list = dynamic_cast<NSArray*>(attrs.get());
        Ref<NSObject> infoObj = coder->decodeObjectForKey("NSAttributeInfo"_ns);
        auto* info = dynamic_cast<NSData*>(infoObj.get());
        if (!list || !info) return self;
        // The runs are built aside and put in place once everything has been read, so a failure
        // halfway leaves none of them behind.
        std::vector<Run> runs;
        unsigned long total = 0;
        const uint8_t* p = info->bytes();
        const uint8_t* end = p + info->length();
        while (p < end) {
            unsigned long len = 0, index = 0;
            // An index past the list would raise in objectAtIndex; checking it here keeps the text
            // instead.
            if (!getVarint(p, end, len) || !getVarint(p, end, index) || index >= list->count()) return self;
            // An entry that is not a dictionary casts to null, which frozen turns into the shared
            // empty one.
            runs.push_back({len, frozen(dynamic_cast<NSDictionary*>(list->objectAtIndex(index)))});
            total += len;
        }
        if (total != self->length_) return self;  // inconsistent archive: keep the text alone
        self->runs_ = std::move(runs);
        return self;
    }
};

OBJC_IMPLEMENTATION(NSAttributedString) {
    objc::methods(cls, {
        OBJC_METHOD(init),
        OBJC_METHOD(initWithString),
        OBJC_METHOD(initWithString_attributes),
        OBJC_METHOD(initWithAttributedString),
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        OBJC_METHOD(mutableCopy),
        OBJC_METHOD(description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
        objc::method<&Impl::initWithCoder>(NSCoding::initWithCoder),
    });
}

// NSMutableAttributedString ---------------------------------------------------------------------

Ref<NSMutableAttributedString> NSMutableAttributedString::attributedString(const Ref<NSString>& string,
                                                                           const Ref<NSDictionary>& attributes) {
    // The initializer returns the base type, though alloc made a mutable object, so the result is
    // cast back.
    return objc::ref_cast<NSMutableAttributedString>(alloc()->initWithString(string, attributes));
}

// Cuts the runs so that range starts and ends on run borders, and returns the first run inside and
// the one after the last. One run of 10 with range {3, 4} becomes 3, 4, 3 and gives {1, 2}; an
// empty range gives two equal positions. The text is unaffected, and callers finish with mergeRuns
// to undo needless cuts.
std::pair<size_t, size_t> NSMutableAttributedString::splitRuns(NSRange range) {
    auto splitAt = [&](unsigned long index) -> size_t {
        unsigned long pos = 0;
        for (size_t i = 0; i < runs_.size(); ++i) {
            // A border already there is not cut again, which would make a run of length 0.
            if (index == pos) return i;
            if (index < pos + runs_[i].length) {
                // The tail is copied out before the insertion, which may move the whole vector.
                Run tail{pos + runs_[i].length - index, runs_[i].attributes};
                runs_[i].length = index - pos;
                runs_.insert(runs_.begin() + static_cast<long>(i) + 1, tail);
                return i + 1;
            }
            pos += runs_[i].length;
        }
        return runs_.size();
    };
    // The start is cut first: that cut can add a run and shift later positions, so the end has to
    // be looked up afterwards.
    size_t first = splitAt(range.location);
    size_t last = splitAt(range.location + range.length);
    return {first, last};
}

// Drops empty runs and joins neighbours with equal attributes: 3 A, 4 A, 3 B becomes 7 A, 3 B.
// isEqualToAttributedString compares run by run, so an edit that left equal neighbours apart would
// make equal strings differ.
void NSMutableAttributedString::mergeRuns() {
    std::vector<Run> merged;
    for (Run& r : runs_) {
        if (r.length == 0) continue;
        if (!merged.empty() && sameAttributes(merged.back().attributes, r.attributes))
            merged.back().length += r.length;
        else
            merged.push_back(std::move(r));
    }
    runs_ = std::move(merged);
}

// The common path for attribute changes: cut, replace the dictionary of each run inside, join
// again. Callers check the range first. edit gets the old dictionary and must return another one
// instead of changing it, as other runs and strings may share it; frozen makes a mutable result
// immutable.
void NSMutableAttributedString::editAttributes(NSRange range, const std::function<Ref<NSDictionary>(NSDictionary*)>& edit) {
    if (range.length == 0) return;
    auto [first, last] = splitRuns(range);
    for (size_t i = first; i < last; ++i) runs_[i].attributes = frozen(edit(runs_[i].attributes));
    mergeRuns();
}

void NSMutableAttributedString::setAttributes(const Ref<NSDictionary>& attributes, NSRange range) {
    checkRange(range, "setAttributes:range:");
    // Frozen once, so all runs in the range share one dictionary and mergeRuns joins them by the
    // pointer test.
    Ref<NSDictionary> value = frozen(attributes);
    editAttributes(range, [&](NSDictionary*) { return value; });
}

void NSMutableAttributedString::addAttribute(NSString* name, id value, NSRange range) {
    if (!value) NSException::raise(NSInvalidArgumentException, "NSConcreteMutableAttributedString addAttribute:value:range:: nil value");
    if (!name) NSException::raise(NSInvalidArgumentException, "NSConcreteMutableAttributedString addAttribute:value:range:: nil key");
    checkRange(range, "addAttribute:value:range:");
    // Each run keeps its other attributes, so every one gets a changed copy of its own dictionary;
    // runs that differed elsewhere stay apart.
    editAttributes(range, [&](NSDictionary* old) -> Ref<NSDictionary> {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithDictionary(old);
        d->setObject(value, name);
        return d;
    });
}

void NSMutableAttributedString::addAttributes(const Ref<NSDictionary>& attributes, NSRange range) {
    // The range is checked before the early return, so a bad one raises even when there is nothing
    // to add.
    checkRange(range, "addAttributes:range:");
    if (!attributes || attributes->count() == 0) return;
    editAttributes(range, [&](NSDictionary* old) -> Ref<NSDictionary> {
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithDictionary(old);
        d->addEntriesFromDictionary(attributes);
        return d;
    });
}

void NSMutableAttributedString::removeAttribute(NSString* name, NSRange range) {
    checkRange(range, "removeAttribute:range:");
    editAttributes(range, [&](NSDictionary* old) -> Ref<NSDictionary> {
        // Without the attribute the old dictionary is kept, which saves a copy and keeps it
        // shared.
        if (!old->objectForKey(name)) return old;
        Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithDictionary(old);
        d->removeObjectForKey(name);
        return d;
    });
}

// New text takes the attributes of the first replaced character, or of the character at the
// insertion point. At the end of the text it takes those of the last character: inserting at 3 in
// "abc" reads index 2. Empty text gives none, and a null string deletes the range.
void NSMutableAttributedString::replaceCharactersInRange(NSRange range, NSString* string) {
    checkRange(range, "replaceCharactersInRange:withString:");
    Ref<NSDictionary> attrs;
    if (range.location < length_)
        attrs = attributesAtIndex(range.location);
    else if (range.location > 0)
        attrs = attributesAtIndex(range.location - 1);
    Ref<NSAttributedString> piece = NSAttributedString::attributedString(string ? string : ""_ns, attrs);
    replaceCharactersInRange(range, piece.get());
}

// The edit that the other text changes go through. Runs and text are changed separately and must
// agree at the end: the run lengths add up to length_. A null piece deletes the range.
void NSMutableAttributedString::replaceCharactersInRange(NSRange range, NSAttributedString* piece) {
    checkRange(range, "replaceCharactersInRange:withAttributedString:");
    // Copy first: piece may be the receiver itself.
    std::string text = piece ? piece->string()->utf8() : std::string();
    std::vector<Run> inserted = piece ? piece->runs() : std::vector<Run>{};
    unsigned long insertedLength = piece ? piece->length() : 0;

    auto [first, last] = splitRuns(range);
    // Erasing from first leaves first as the right place for the inserted runs.
    runs_.erase(runs_.begin() + static_cast<long>(first), runs_.begin() + static_cast<long>(last));
    runs_.insert(runs_.begin() + static_cast<long>(first), inserted.begin(), inserted.end());
    // The bytes of the range, counted from the last edit's end, the text's end or its start.
    std::string_view bytes = string_->utf8();
    // Turns a UTF-16 index into a byte offset by counting from a known pair, or from the start
    // when index lies before it. The end needs no counting, so appending does not scan the text.
    // It reads the old length_ and bytes, so it has to run before either changes.
    auto byteAt = [&](unsigned long index, size_t fromByte, unsigned long fromIndex) {
        if (index == length_) return bytes.size();
        if (index >= fromIndex) return objc::utf::byteOffset(bytes, index, fromByte, fromIndex);
        return objc::utf::byteOffset(bytes, index);
    };
    bool known = editByte_ <= bytes.size() && editIndex_ <= length_;
    size_t b = known ? byteAt(range.location, editByte_, editIndex_) : byteAt(range.location, 0, 0);
    // Counts on from b, so just the replaced range is scanned. bytes is a view of the old text and
    // must not be used after the replacement below.
    size_t e = byteAt(range.location + range.length, b, range.location);
    string_->replaceBytesInRange(b, e - b, text);
    length_ = length_ - range.length + insertedLength;
    // Remembers the end of the inserted text, so typing on from there needs no count from the
    // start. Inserting "x" at 1 in "éa" gives b = 2, as é takes two bytes, and leaves index 2 with
    // byte 3.
    editIndex_ = range.location + insertedLength;
    editByte_ = b + text.size();
    // Joins inserted runs with equal neighbours and heals the cut that an empty insertion leaves.
    mergeRuns();
}

void NSMutableAttributedString::insertAttributedString(NSAttributedString* string, unsigned long index) {
    // Checked here as well so that the message names this method and the index.
    if (index > length_) rangeError("insertAttributedString:atIndex:", NSMakeRange(index, 0), length_);
    replaceCharactersInRange(NSMakeRange(index, 0), string);
}

void NSMutableAttributedString::appendAttributedString(const Ref<NSAttributedString>& string) {
    replaceCharactersInRange(NSMakeRange(length_, 0), string);
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range) {
    // The cast picks the overload; a bare nullptr would fit both the NSString and the
    // NSAttributedString version.
    replaceCharactersInRange(range, static_cast<NSAttributedString*>(nullptr));
}

void NSMutableAttributedString::setAttributedString(NSAttributedString* string) {
    // Null empties the string, and passing the receiver itself works because the replacement
    // copies the piece first.
    replaceCharactersInRange(NSMakeRange(0, length_), string);
}

struct NSMutableAttributedString::Impl {
    // The copy of a mutable attributed string is an immutable one.
    static Ref<NSObject> copy(NSMutableAttributedString* self) {
        // Copies the text, so later edits to the receiver do not show in the result, while the
        // frozen dictionaries are shared.
        Ref<NSAttributedString> c = NSAttributedString::alloc()->initWithAttributedString(self);
        return c;
    }
};

OBJC_IMPLEMENTATION(NSMutableAttributedString) {
    objc::methods(cls, {
        OBJC_METHOD(copy),
    });
}
