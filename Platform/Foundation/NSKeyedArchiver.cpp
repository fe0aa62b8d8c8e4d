// NSCoder, NSKeyedArchiver, NSKeyedUnarchiver, and the encodeWithCoder: methods of Foundation's
// value classes.
#include "Foundation/NSKeyedArchiver.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/BinaryPropertyList.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSPropertyListSerialization_internal.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"

// Turns an object graph into a keyed archive, a flat property list whose objects refer to each
// other by UID, and back. The archiver numbers objects by identity while their encodeWithCoder:
// methods fill dictionaries in one shared arena, and finishing writes that arena as binary or XML.
// The unarchiver parses the list, follows UIDs from $top and rebuilds Foundation's collections and
// values itself, while other classes get initWithCoder:. Both sides keep a stack whose last entry
// is the dictionary that keys apply to. Failures are recorded during the walk and turned into an
// NSError at the end.
NSString* const NSKeyedArchiveRootObjectKey = "root"_ns;

namespace {

// Encoding and decoding recurse once per nested object, so this limit bounds the native stack they
// use. It is compared with the size of the container stack, which already holds $top, and it is
// also the nesting limit given to the property-list check before libplist parses anything.
constexpr size_t kMaxDepth = 1000;

// The description is the general sentence for users and the detail is the specific cause, stored
// under the debug key. Both strings are held in locals because the pairs below take raw pointers,
// which need an owner until the dictionary has been built.
Ref<NSError> makeError(long code, std::string_view description, std::string_view detail) {
    Ref<NSString> desc = NSStr(description), dbg = NSStr(detail);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                    NSDictionary::dictionaryWithPairs(
                                        {{NSLocalizedDescriptionKey, desc.get()}, {NSDebugDescriptionErrorKey, dbg.get()}}));
}

// Keys that begin with "$" are written with one more "$", so that they never meet "$class".
std::string escapedKey(NSString* key) {
    // A null key is treated as the empty key. The archiver and the unarchiver both pass their keys
    // through here, so a caller's "$class" is stored and looked up as "$$class" and both sides
    // must change together.
    if (!key) return "";
    const std::string& k = key->utf8();
    return k.starts_with("$") ? "$" + k : k;
}

std::string className(Class c) { return objc::class_getName(c); }

// The class of a class object is its metaclass, so this asks about class methods. Asking cls
// directly would look for an instance method of that name instead.
bool classAnswers(Class cls, SEL sel) { return objc::class_respondsToSelector(objc::object_getClass(cls), sel); }

// The exception's reason, for errors made from exceptions raised while coding.
std::string reasonOf(const std::exception& e) { return e.what(); }

}  // namespace

// NSCoder: the abstract messages ------------------------------------------------------------------

struct NSCoder::Impl {
    // The abstract coder answers these two questions with false instead of raising, unlike the
    // coding messages below. The keyed coders register their own answers.
    static bool allowsKeyedCoding(NSCoder*) { return false; }
    static bool requiresSecureCoding(NSCoder*) { return false; }

    // The body of every coding message of the abstract coder: it raises, naming the message.
    template <class R, class... A>
    static R abstract(id self, SEL cmd, A...) {
        // The message names the receiver's actual class rather than NSCoder, so it points at the
        // subclass that has to supply the method.
        objc::raise("NSInvalidArgumentException",
                    std::string("*** -") + objc::sel_getName(cmd) + " only defined for abstract class. Define -[" +
                        objc::class_getName(objc::object_getClass(self)) + " " + objc::sel_getName(cmd) + "]!");
    }
    // R and A are deduced from the typed selector, so each row gets an instantiation of the
    // raising body with exactly that message's signature. No signature has to be repeated by hand
    // in the tables below.
    template <class R, class... A>
    static objc::MethodSpec abstractRow(const objc::Sel<R(A...)>& s) {
        return objc::method<&Impl::abstract<R, A...>>(s);
    }

    static void registerEncoding(Class cls) {
        objc::methods(cls, {
            abstractRow(sel::encodeObject_forKey),
            abstractRow(sel::encodeConditionalObject_forKey),
            abstractRow(sel::encodeBool_forKey),
            abstractRow(sel::encodeInt_forKey),
            abstractRow(sel::encodeInt32_forKey),
            abstractRow(sel::encodeInt64_forKey),
            abstractRow(sel::encodeInteger_forKey),
            abstractRow(sel::encodeDouble_forKey),
            abstractRow(sel::encodeFloat_forKey),
            abstractRow(sel::encodeBytes_length_forKey),
        });
    }
    static void registerDecoding(Class cls) {
        objc::methods(cls, {
            abstractRow(sel::containsValueForKey),
            abstractRow(sel::decodeObjectForKey),
            abstractRow(sel::decodeBoolForKey),
            abstractRow(sel::decodeIntForKey),
            abstractRow(sel::decodeInt32ForKey),
            abstractRow(sel::decodeInt64ForKey),
            abstractRow(sel::decodeIntegerForKey),
            abstractRow(sel::decodeDoubleForKey),
            abstractRow(sel::decodeFloatForKey),
            abstractRow(sel::decodeBytesForKey_returnedLength),
        });
    }
};

// These rows are what a coder subclass inherits. A concrete coder registers the same selectors on
// its own class for the messages it supports, and those it leaves out keep raising.
OBJC_IMPLEMENTATION(NSCoder) {
    objc::methods(cls, {
        OBJC_METHOD(allowsKeyedCoding),
        OBJC_METHOD(requiresSecureCoding),
    });
    Impl::registerEncoding(cls);
    Impl::registerDecoding(cls);
}

// NSKeyedArchiver ----------------------------------------------------------------------------------

struct NSKeyedArchiver::State {
    using Index = foundation::PropertyListArena::Index;
    // Marks both an object slot that is reserved but not filled and, from inlineValue, a value
    // that needs an object dictionary of its own. It is therefore not usable as a real arena
    // index.
    static constexpr Index kNone = UINT32_MAX;
    bool secure = false;
    bool finished = false;
    // The archive's values, written straight from here (no node made per value).
    foundation::PropertyListArena list;
    // A UID is a position in this vector, so entries may be appended or filled in but not removed
    // or reordered once a reference has been handed out.
    std::vector<Index> objects;                    // index = UID; [0] is "$null"; kNone: not made yet
    // Keys are raw addresses, so sharing follows identity and not equality: two equal strings at
    // different addresses get two entries, while one string used twice gets one. This holds only
    // while keepAlive owns the objects.
    std::unordered_map<id, uint64_t> uids;         // objects already written, by identity
    std::unordered_map<Class, uint64_t> classUIDs;
    std::vector<Index> containers;                 // the dictionary being filled; [0] is $top
    // Coding methods often encode temporaries. encodeValue, for example, releases its type string
    // when it returns, and the next string made could land on the same address; without this list
    // uids would then take it for the earlier one.
    std::vector<Ref<objc_object>> keepAlive;       // so that no address is reused while archiving
    // A conditional reference whose object had no UID when it was encoded. The dictionary is
    // remembered by index because the container stack has moved on by the time finish settles it.
    struct Conditional {
        Index dict;
        std::string key;
        id obj;
    };
    std::vector<Conditional> conditionals;
    std::string failure;

    // Slot 0 is taken by "$null" before anything else, so UID 0 can stand for nil throughout:
    // encode returns 0 for nil, and decodeUID maps 0 back to null. The first container is $top,
    // where keys encoded outside an object go.
    State() {
        objects.push_back(list.string("$null"));
        containers.push_back(list.dictionary());
    }

    Index current() const { return containers.back(); }
    // The check for a finished archive must come before current(), because finish empties the
    // container stack. Values set later are dropped without an error.
    void set(NSString* key, Index value) {
        if (finished) return;
        list.set(current(), escapedKey(key), value);
    }
    // Keeps the first reason only, since later failures are often consequences of it. Encoding
    // goes on after a failure, with references to nil in place of what failed, and finishEncoding
    // then withholds the data.
    void fail(std::string why) {
        if (failure.empty()) failure = std::move(why);
    }

    // Each class is described once per archive, and its instances share that entry's UID. The
    // $classes chain runs from the class up to its root class, which lets a reader that lacks the
    // class settle for the nearest superclass it has.
    uint64_t classUID(Class cls) {
        auto it = classUIDs.find(cls);
        if (it != classUIDs.end()) return it->second;
        Index dict = list.dictionary();
        Index chain = list.array();
        for (Class c = cls; c; c = c->superclass) list.append(chain, list.string(c->name));
        list.set(dict, "$classes", chain);
        list.set(dict, "$classname", list.string(cls->name));
        uint64_t uid = objects.size();
        objects.push_back(dict);
        classUIDs[cls] = uid;
        return uid;
    }

    // Values stored as plain property-list objects instead of object dictionaries.
    Index inlineValue(id obj) {
        if (auto* s = dynamic_cast<NSString*>(obj)) {
            // A mutable string must keep its class name in the archive. Stored as plain text it
            // would be decoded by plainValue as an immutable NSString; the same reasoning applies
            // to mutable data below.
            if (dynamic_cast<NSMutableString*>(obj)) return kNone;
            return list.string(s->UTF8String());
        }
        if (auto* n = dynamic_cast<NSNumber*>(obj)) {
            // Booleans keep a kind of their own, so they come back as boolean numbers and not as 0
            // or 1. Signed values are stored by their 64-bit pattern, and floats are widened to
            // double, so both floating kinds are read back as double numbers.
            switch (n->kind()) {
            case NSNumber::Kind::Bool: return list.boolean(n->boolValue());
            case NSNumber::Kind::Signed: return list.integer(static_cast<uint64_t>(n->longLongValue()));
            case NSNumber::Kind::Unsigned: return list.integer(n->unsignedLongLongValue());
            case NSNumber::Kind::Double:
            case NSNumber::Kind::Float: return list.real(n->doubleValue());
            }
        }
        if (auto* d = dynamic_cast<NSData*>(obj)) {
            if (dynamic_cast<NSMutableData*>(obj)) return kNone;
            return list.data(std::string_view(reinterpret_cast<const char*>(d->bytes()), d->length()));
        }
        return kNone;
    }

    // Returns the object's UID, writing the object first if it has not been met. A return of 0
    // means nil, an archive already finished, or a failure that has been recorded, so callers can
    // store the result as a reference without checking it.
    uint64_t encode(NSKeyedArchiver* coder, id obj) {
        if (!obj || finished) return 0;
        if (auto it = uids.find(obj); it != uids.end()) return it->second;
        // Ownership is taken before the address goes into uids, so that an entry there does not
        // outlive its object while encoding runs.
        keepAlive.emplace_back(obj);
        // Plain values are settled ahead of the depth and secure coding checks, which therefore
        // apply only to objects with a dictionary of their own.
        if (Index value = inlineValue(obj); value != kNone) {
            uint64_t uid = objects.size();
            objects.push_back(value);
            uids[obj] = uid;
            return uid;
        }
        // An object may name another class to be archived as. That substitute provides the $class
        // entry and is the one asked about secure coding, but the object still encodes itself with
        // the method of its actual class.
        Class cls = objc::object_getClass(obj);
        if (objc::class_respondsToSelector(cls, NSCoding::classForKeyedArchiver))
            if (Class c = objc::send(obj, NSCoding::classForKeyedArchiver)) cls = c;
        // The stack holds $top plus every object now being encoded, so the outermost object sees a
        // size of 1. With the limit at 1000, the 1000th nested array is accepted and the 1001st is
        // refused.
        if (containers.size() > kMaxDepth) {
            fail("Object graph nested too deeply to archive");
            return 0;
        }
        if (secure) {
            // The class must both have the class method and answer true to it. Testing for the
            // method first avoids sending a message the class does not implement.
            bool supports = classAnswers(cls, NSCoding::supportsSecureCoding) &&
                            objc::send(static_cast<id>(cls), NSCoding::supportsSecureCoding);
            if (!supports) {
                fail("This coder requires that classes support secure coding, and the class '" + className(cls) +
                     "' does not");
                return 0;
            }
        }
        if (!objc::class_respondsToSelector(objc::object_getClass(obj), NSCoding::encodeWithCoder)) {
            fail("-[" + className(objc::object_getClass(obj)) +
                 " encodeWithCoder:]: the object does not answer encodeWithCoder: and cannot be archived");
            return 0;
        }
        // The UID is reserved and published before the object encodes its contents. A reference
        // back to it from inside, as from a child to its parent, then finds the UID in uids and
        // ends there instead of recursing without end.
        uint64_t uid = objects.size();
        objects.push_back(kNone);
        uids[obj] = uid;
        Index dict = list.dictionary();
        containers.push_back(dict);
        // An exception from a coding method becomes a recorded failure here, so the container
        // stack is popped on this path too and the enclosing object continues with its own
        // dictionary on top.
        try {
            objc::send(obj, NSCoding::encodeWithCoder, static_cast<NSCoder*>(coder));
        } catch (const std::exception& e) {
            fail("Archiving an object of class " + className(objc::object_getClass(obj)) + " raised: " + reasonOf(e));
        }
        containers.pop_back();
        // The class entry is made after the contents, which fixes the order of $objects. For an
        // array holding one string, "$null" is 0, the array 1, the string 2 and the array's class
        // 3, and $top's root refers to 1.
        list.set(dict, "$class", list.reference(classUID(cls)));
        objects[uid] = dict;
        return uid;
    }

    // The arena's value as a libplist node, for the XML writer.
    plist_t toNode(Index node) const {
        using K = foundation::PropertyListArena::Kind;
        switch (list.kind(node)) {
        case K::Bool: return plist_new_bool(list.boolValue(node));
        case K::Integer: return plist_new_uint(list.integerValue(node));
        case K::Real: return plist_new_real(list.realValue(node));
        case K::String:
        case K::Key: return plist_new_string(list.bytes(node).c_str());
        case K::Data: return plist_new_data(list.bytes(node).data(), list.bytes(node).size());
        case K::Reference: return plist_new_uid(list.integerValue(node));
        case K::Array: {
            plist_t a = plist_new_array();
            for (Index item : list.items(node)) plist_array_append_item(a, toNode(item));
            return a;
        }
        case K::Dictionary: {
            plist_t d = plist_new_dict();
            const auto& items = list.items(node);
            // The arena keeps a dictionary's items as alternating keys and values, so entry n has
            // its key at 2n and its value at 2n + 1.
            for (size_t i = 0; i + 1 < items.size(); i += 2) plist_dict_set_item(d, list.bytes(items[i]).c_str(), toNode(items[i + 1]));
            return d;
        }
        }
        return nullptr;
    }

    // Settles the conditional references, assembles the archive's root dictionary and writes it.
    // It leaves out untouched if the XML writer yields no bytes, and finishEncoding treats the
    // missing data as a write error.
    void finish(NSPropertyListFormat format, Ref<NSData>& out) {
        if (finished) return;
        // Runs after all encoding, so an object archived in full after the conditional reference
        // was made still counts. One that did not get a UID is left as a reference to nil.
        for (auto& c : conditionals) {
            auto it = uids.find(c.obj);
            list.set(c.dict, c.key, list.reference(it == uids.end() ? 0 : it->second));
        }
        Index root = list.dictionary();
        list.set(root, "$version", list.integer(100000));
        list.set(root, "$archiver", list.string("NSKeyedArchiver"));
        list.set(root, "$top", containers.front());
        Index all = list.array();
        // An unfilled slot is written as "$null" and not skipped, because skipping it would shift
        // the position of each later object and make their UIDs point one place off.
        for (Index o : objects) list.append(all, o != kNone ? o : list.string("$null"));
        list.set(root, "$objects", all);
        // From here encode and set do nothing, so the object list and the container stack can be
        // emptied. The arena itself must stay, since the writers below still read from it.
        finished = true;
        objects.clear();
        containers.clear();
        keepAlive.clear();
        if (format == NSPropertyListXMLFormat_v1_0) {
            plist_t node = toNode(root);
            char* bytes = nullptr;
            uint32_t len = 0;
            plist_to_xml(node, &bytes, &len);
            plist_free(node);
            // The buffer was allocated by libplist and is copied into the NSData before it is
            // freed.
            if (bytes) {
                out = NSData::dataWithBytes(bytes, len);
                std::free(bytes);
            }
            return;
        }
        std::string bytes = list.writeBinary(root);
        out = NSData::dataWithBytes(bytes.data(), bytes.size());
    }
};

NSKeyedArchiver::NSKeyedArchiver() : state_(std::make_unique<State>()) {}
NSKeyedArchiver::~NSKeyedArchiver() = default;

// Has to come before the first object is encoded, because encode consults the flag as it meets
// each object and does not go back over earlier ones. Returns the receiver, as an init method
// does.
Ref<NSKeyedArchiver> NSKeyedArchiver::initRequiringSecureCoding(bool requiringSecureCoding) {
    state_->secure = requiringSecureCoding;
    return Ref<NSKeyedArchiver>(this);
}

// May be called repeatedly; after the first call it returns at once. Afterwards either data_ holds
// the archive or error_ says why there is none.
void NSKeyedArchiver::finishEncoding() {
    if (state_->finished) return;
    state_->finish(outputFormat_, data_);
    if (!state_->failure.empty()) {
        // A recorded failure wins even though bytes were written: they would contain references to
        // nil where objects failed, so they are discarded rather than returned as an incomplete
        // archive.
        error_ = makeError(NSCoderInvalidValueError, "The data couldn’t be written because it isn’t in the correct format.",
                           state_->failure);
        data_ = nullptr;
    } else if (!data_) {
        error_ = makeError(NSPropertyListWriteStreamError, "The data couldn’t be written.",
                           "Property list writing failed");
    }
}

// Finishes the archive if that has not been done, so asking for the data also ends encoding. Null
// means that error_ is set.
Ref<NSData> NSKeyedArchiver::encodedData() {
    finishEncoding();
    return data_;
}

// Each element is archived first and the array of references is made afterwards. By then nested
// objects have popped their dictionaries, so the array is set on the dictionary that was current
// when the call began. Null elements become references to UID 0.
void NSKeyedArchiver::encodeObjectList(const std::vector<Ref<objc_object>>& objects, NSString* key) {
    std::vector<uint64_t> list;
    list.reserve(objects.size());
    for (auto& o : objects) list.push_back(state_->encode(this, o.get()));
    auto& arena = state_->list;
    State::Index arr = arena.array();
    for (uint64_t uid : list) arena.append(arr, arena.reference(uid));
    state_->set(key, arr);
}

// Puts the text straight into the current dictionary, with no UID and no entry in $objects. The
// reader's textFor accepts this form as well as a reference.
void NSKeyedArchiver::encodeStringValue(std::string_view text, NSString* key) {
    state_->set(key, state_->list.string(text));
}

// A nil root is not an error: it is archived as a reference to UID 0. When the caller passes
// error, it is overwritten on success too, with null.
Ref<NSData> NSKeyedArchiver::archivedDataWithRootObject(id root, bool requiringSecureCoding, Ref<NSError>* error) {
    Ref<NSKeyedArchiver> archiver = NSKeyedArchiver::alloc()->initRequiringSecureCoding(requiringSecureCoding);
    archiver->encodeObject(root, NSKeyedArchiveRootObjectKey);
    Ref<NSData> data = archiver->encodedData();
    if (error) *error = archiver->error_;
    return data;
}

// The archiver's answers to NSCoder's messages.
struct NSKeyedArchiver::Impl {
    static bool allowsKeyedCoding(NSKeyedArchiver*) { return true; }
    static bool requiresSecureCoding(NSKeyedArchiver* self) { return self->state_->secure; }
    static void encodeObject_forKey(NSKeyedArchiver* self, id obj, NSString* key) {
        State& st = *self->state_;
        uint64_t uid = st.encode(self, obj);
        st.set(key, st.list.reference(uid));
    }
    // A reference written only if the object is archived anyway (else the null reference).
    static void encodeConditionalObject_forKey(NSKeyedArchiver* self, id obj, NSString* key) {
        // An object that already has a UID can be referenced at once. This includes one still
        // being encoded, so a child that refers conditionally to its parent gets the real
        // reference here and nothing is left for finish.
        State& st = *self->state_;
        if (st.finished) return;
        auto it = obj ? st.uids.find(obj) : st.uids.end();
        if (!obj || it != st.uids.end()) {
            st.set(key, st.list.reference(obj ? it->second : 0));
            return;
        }
        // The object is retained although it may not end up in the archive: finish looks it up by
        // address, and another object at a reused address would otherwise be taken for it.
        st.keepAlive.emplace_back(obj);
        st.conditionals.push_back({st.current(), escapedKey(key), obj});
        // The null reference is there from the start, so the key exists in the dictionary whatever
        // finish finds. finish then sets the same key again with the final answer.
        st.set(key, st.list.reference(0));
    }
    static void encodeBool_forKey(NSKeyedArchiver* self, bool v, NSString* key) {
        self->state_->set(key, self->state_->list.boolean(v));
    }
    // Integers of every width are stored as the property list's integers.
    static void encodeInteger(NSKeyedArchiver* self, long long v, NSString* key) {
        // Negative values are stored as their two's complement pattern: -5 becomes
        // 18446744073709551611. The unarchiver's integerOf casts it back to signed and gets -5.
        self->state_->set(key, self->state_->list.integer(static_cast<uint64_t>(v)));
    }
    static void encodeInt_forKey(NSKeyedArchiver* self, int v, NSString* key) { encodeInteger(self, v, key); }
    static void encodeInt32_forKey(NSKeyedArchiver* self, int v, NSString* key) { encodeInteger(self, v, key); }
    static void encodeInt64_forKey(NSKeyedArchiver* self, long long v, NSString* key) { encodeInteger(self, v, key); }
    static void encodeInteger_forKey(NSKeyedArchiver* self, long v, NSString* key) { encodeInteger(self, v, key); }
    static void encodeDouble_forKey(NSKeyedArchiver* self, double v, NSString* key) {
        self->state_->set(key, self->state_->list.real(v));
    }
    static void encodeFloat_forKey(NSKeyedArchiver* self, float v, NSString* key) {
        // Widening to double is exact, so decodeFloatForKey gets the same float back when it
        // narrows the value, even though the archive shows 0.1f as about 0.10000000149.
        self->state_->set(key, self->state_->list.real(v));
    }
    static void encodeBytes_length_forKey(NSKeyedArchiver* self, const uint8_t* bytes, unsigned long length,
                                          NSString* key) {
        self->state_->set(key, self->state_->list.data(std::string_view(reinterpret_cast<const char*>(bytes), length)));
    }
};

// These rows replace the raising ones that the class inherits from NSCoder. The archiver registers
// encoding messages and the two queries, so a decoding message sent to it still raises.
OBJC_IMPLEMENTATION(NSKeyedArchiver) {
    objc::methods(cls, {
        OBJC_METHOD(allowsKeyedCoding),
        OBJC_METHOD(requiresSecureCoding),
        OBJC_METHOD(encodeObject_forKey),
        OBJC_METHOD(encodeConditionalObject_forKey),
        OBJC_METHOD(encodeBool_forKey),
        OBJC_METHOD(encodeInt_forKey),
        OBJC_METHOD(encodeInt32_forKey),
        OBJC_METHOD(encodeInt64_forKey),
        OBJC_METHOD(encodeInteger_forKey),
        OBJC_METHOD(encodeDouble_forKey),
        OBJC_METHOD(encodeFloat_forKey),
        OBJC_METHOD(encodeBytes_length_forKey),
    });
}

// NSKeyedUnarchiver ----------------------------------------------------------------------------------

struct NSKeyedUnarchiver::State {
    // Owns the parsed tree. The objects pointer and the entries of containers are borrowed from
    // it, so they must not be freed separately or used after it has gone.
    plist_t root = nullptr;
    plist_t objects = nullptr;
    // Results by UID, which restores sharing: two references to one UID give the same object. Null
    // results are kept as well, so an object that failed is not tried again.
    std::unordered_map<uint64_t, Ref<objc_object>> decoded;
    // UIDs of objects being decoded that cannot be referred to yet. Meeting one of them again
    // means a cycle through a collection, which is built only after its elements exist.
    std::unordered_set<uint64_t> inProgress;
    std::vector<plist_t> containers;     // the object dictionary being read
    std::vector<std::string> byteStore;  // bytes handed out by decodeBytesForKey
    std::string failure;

    ~State() {
        if (root) plist_free(root);
    }
    void fail(std::string why) {
        if (failure.empty()) failure = std::move(why);
    }
    // Looks in the object now being decoded, or in $top outside any object. The node is borrowed,
    // and null means the key is absent; a stored nil is different, being a node that refers to UID
    // 0.
    plist_t valueFor(NSString* key) const {
        if (containers.empty()) return nullptr;
        return plist_dict_get_item(containers.back(), escapedKey(key).c_str());
    }

    // A missing node or one of another type gives the empty string, so callers that must tell the
    // cases apart have to check the node type themselves. libplist allocates the text it returns,
    // hence the free.
    static std::string stringOf(plist_t node) {
        if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
        char* s = nullptr;
        plist_get_string_val(node, &s);
        std::string out = s ? s : "";
        std::free(s);
        return out;
    }
    static std::string bytesOf(plist_t node) {
        if (!node || plist_get_node_type(node) != PLIST_DATA) return {};
        char* b = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &b, &len);
        // Built from pointer and length, so zero bytes inside the data are kept.
        std::string out(b ? b : "", b ? len : 0);
        std::free(b);
        return out;
    }
    // A missing or non-numeric value counts as 0, which is why an absent key decodes as 0 or as
    // false.
    static double numberOf(plist_t node) {
        if (!node) return 0;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return v;
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // Integers are stored as 64-bit patterns, so the signed step is needed before the
            // conversion: a stored -1 would otherwise read as about 1.8e19.
            return static_cast<double>(static_cast<int64_t>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return v;
        }
        default: return 0;
        }
    }
    // Integers are read directly, without passing through numberOf, because a double cannot hold
    // them all: 9007199254740993 would come back as 9007199254740992. Other kinds do go through
    // it, so a real 2.9 gives 2.
    static long long integerOf(plist_t node) {
        if (node && plist_get_node_type(node) == PLIST_UINT) {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return static_cast<long long>(v);
        }
        return static_cast<long long>(numberOf(node));
    }

    // A plain value (an inline string, number or data) as an object.
    static Ref<objc_object> plainValue(plist_t node) {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: return NSStr(stringOf(node));
        case PLIST_BOOLEAN: return NSNumber::numberWithBool(numberOf(node) != 0);
        case PLIST_UINT: return NSNumber::numberWithLongLong(integerOf(node));
        case PLIST_REAL: return NSNumber::numberWithDouble(numberOf(node));
        case PLIST_DATA: {
            std::string b = bytesOf(node);
            return NSData::dataWithBytes(b.data(), b.size());
        }
        default: return nullptr;
        }
    }

    // A missing key or a value that is not an array gives an empty list and records no failure, so
    // an archived array without "NS.objects" decodes as empty. Elements that decode to null are
    // left out, and the result can be shorter than the stored array.
    std::vector<Ref<objc_object>> decodeList(NSKeyedUnarchiver* coder, NSString* key) {
        std::vector<Ref<objc_object>> out;
        plist_t list = valueFor(key);
        if (!list || plist_get_node_type(list) != PLIST_ARRAY) return out;
        uint32_t n = plist_array_get_size(list);
        out.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            Ref<objc_object> o = decodeNode(coder, plist_array_get_item(list, i));
            if (o) out.push_back(std::move(o));
        }
        return out;
    }

    // A string stored under the key, either plainly or as a reference to a string object.
    std::string textFor(NSKeyedUnarchiver* coder, NSString* key) {
        plist_t v = valueFor(key);
        if (v && plist_get_node_type(v) == PLIST_UID) {
            Ref<objc_object> o = decodeNode(coder, v);
            auto* s = dynamic_cast<NSString*>(o.get());
            return s ? s->utf8() : std::string();
        }
        return stringOf(v);
    }

    Ref<objc_object> decodeNode(NSKeyedUnarchiver* coder, plist_t node) {
        if (!node) return nullptr;
        if (plist_get_node_type(node) == PLIST_UID) {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return decodeUID(coder, uid);
        }
        return plainValue(node);
    }

    // Finds the class through the object's $class reference. archivedName stays empty when the
    // class entry itself is missing or malformed, and decodeUID uses that to choose between its
    // two error messages.
    Class classFor(plist_t dict, std::string& archivedName) {
        plist_t ref = plist_dict_get_item(dict, "$class");
        if (!ref || plist_get_node_type(ref) != PLIST_UID) return nullptr;
        uint64_t cuid = 0;
        plist_get_uid_val(ref, &cuid);
        // The UID comes from the data, so it is compared with the size of $objects before it is
        // used as an index.
        plist_t cdict = cuid < plist_array_get_size(objects) ? plist_array_get_item(objects, cuid) : nullptr;
        if (!cdict || plist_get_node_type(cdict) != PLIST_DICT) return nullptr;
        archivedName = stringOf(plist_dict_get_item(cdict, "$classname"));
        if (Class c = objc::objc_getClass(archivedName)) return c;
        // With the exact class unknown, the first known name in the chain is used. The chain runs
        // from the class towards its root, so an unknown subclass of NSArray is decoded as an
        // NSArray.
        plist_t chain = plist_dict_get_item(cdict, "$classes");
        if (chain && plist_get_node_type(chain) == PLIST_ARRAY)
            for (uint32_t i = 0; i < plist_array_get_size(chain); ++i)
                if (Class c = objc::objc_getClass(stringOf(plist_array_get_item(chain, i)))) return c;
        return nullptr;
    }

    // Gives the object for a UID, decoding it on first use. Null stands for nil as well as for
    // failure; the two are told apart by the recorded failure, which is checked once the whole
    // walk is over.
    Ref<objc_object> decodeUID(NSKeyedUnarchiver* coder, uint64_t uid) {
        if (uid == 0) return nullptr;
        // This lookup must precede the cycle check. An object decoding itself through
        // initWithCoder: is already listed in decoded, and references back to it are to be
        // answered from there.
        if (auto it = decoded.find(uid); it != decoded.end()) return it->second;
        if (uid >= plist_array_get_size(objects)) {
            fail("Archive refers to object " + std::to_string(uid) + " beyond $objects");
            return nullptr;
        }
        if (inProgress.count(uid)) {
            fail("Archive holds a reference cycle through collections");
            return nullptr;
        }
        // containers holds $top and each object being decoded, so its size follows the depth of
        // the recursion. The nesting check on the property list cannot see this depth, because a
        // chain of UID references is flat in the file.
        if (containers.size() > kMaxDepth) {
            fail("Archive nested too deeply");
            return nullptr;
        }
        plist_t node = plist_array_get_item(objects, uid);
        if (plist_get_node_type(node) != PLIST_DICT) {
            Ref<objc_object> v = plainValue(node);
            decoded[uid] = v;
            return v;
        }
        std::string name;
        Class cls = classFor(node, name);
        if (!cls) {
            fail(name.empty() ? "Archive object " + std::to_string(uid) + " has no class"
                              : "Cannot decode object of class (" + name + "): the class is unknown");
            return nullptr;
        }
        inProgress.insert(uid);
        // Makes this dictionary the one that valueFor reads, so keys asked for by the decoding
        // code resolve in its own object. The pop below is reached after an exception too, which
        // gives the enclosing object its keys back.
        containers.push_back(node);
        Ref<objc_object> result;
        try {
            result = decodeObject(coder, cls, uid);
        } catch (const std::exception& e) {
            fail("Decoding an object of class " + className(cls) + " raised: " + reasonOf(e));
        }
        containers.pop_back();
        inProgress.erase(uid);
        // Replaces the provisional entry with the final result, since initWithCoder: may return an
        // object other than the one allocated. After an exception the entry becomes null.
        decoded[uid] = result;
        return result;
    }

    // Builds Foundation's classes here from the keys their encode methods below write. The tests
    // accept subclasses, so a custom NSArray subclass comes back as a plain NSArray or
    // NSMutableArray and its initWithCoder: is not sent.
    Ref<objc_object> decodeObject(NSKeyedUnarchiver* coder, Class cls, uint64_t uid) {
        auto is = [&](Class base) { return objc::class_isSubclassOf(cls, base); };
        if (is(NSArray::class_())) {
            Ref<NSArray> a = NSArray::arrayWithVector(decodeList(coder, "NS.objects"_ns));
            if (is(NSMutableArray::class_())) return NSMutableArray::arrayWithArray(a);
            return a;
        }
        if (is(NSDictionary::class_())) {
            auto keys = decodeList(coder, "NS.keys"_ns);
            auto values = decodeList(coder, "NS.objects"_ns);
            // Keys and values are stored as two parallel arrays and paired by index. Unequal
            // counts mean the pairing is lost, so the dictionary is refused.
            if (keys.size() != values.size()) {
                fail("Dictionary in archive has " + std::to_string(keys.size()) + " keys and " +
                     std::to_string(values.size()) + " values");
                return nullptr;
            }
            Ref<NSMutableDictionary> d = NSMutableDictionary::dictionary();
            for (size_t i = 0; i < keys.size(); ++i) d->setObject(values[i], keys[i]);
            if (is(NSMutableDictionary::class_())) return d;
            return NSDictionary::dictionaryWithDictionary(d);
        }
        if (is(NSSet::class_())) {
            Ref<NSMutableSet> s = NSMutableSet::set();
            // Elements are gathered in a mutable set whichever kind is wanted, and the immutable
            // kind is made from its contents afterwards.
            for (auto& o : decodeList(coder, "NS.objects"_ns)) s->addObject(o);
            if (is(NSMutableSet::class_())) return s;
            Ref<NSArray> all = s->allObjects();
            return NSSet::setWithArray(all);
        }
        if (is(NSString::class_())) {
            std::string text = textFor(coder, "NS.string"_ns);
            if (is(NSMutableString::class_())) return NSMutableString::stringWithString(text);
            return NSStr(text);
        }
        if (is(NSData::class_())) {
            plist_t v = valueFor("NS.data"_ns);
            // "NS.data" is the key encodeData writes; "NS.bytes" is tried when it is absent.
            if (!v) v = valueFor("NS.bytes"_ns);
            std::string bytes = bytesOf(v);
            if (is(NSMutableData::class_())) {
                Ref<NSMutableData> m = NSMutableData::data();
                m->appendBytes(bytes.data(), bytes.size());
                return m;
            }
            return NSData::dataWithBytes(bytes.data(), bytes.size());
        }
        if (is(NSNull::class_())) return NSNull::null();
        if (is(NSDate::class_())) return NSDate::dateWithTimeIntervalSinceReferenceDate(numberOf(valueFor("NS.time"_ns)));
        // Has to stand before the NSValue test: NSNumber is a subclass of NSValue and would be
        // caught there, then refused for having no "NS.objctype".
        if (is(NSNumber::class_())) return plainValue(valueFor("NS.number"_ns));
        if (is(NSValue::class_())) {
            std::string type = textFor(coder, "NS.objctype"_ns);
            std::string bytes = bytesOf(valueFor("NS.bytes"_ns));
            // Without the type encoding the raw bytes cannot be interpreted, so this is a failure
            // and not an empty value. The "NS.special" entries are not needed here, as type and
            // bytes describe the box completely.
            if (type.empty()) {
                fail("NSValue in archive without NS.objctype");
                return nullptr;
            }
            return NSValue::valueWithBytes(bytes.data(), bytes.size(), type);
        }
        // Any other class decodes itself: alloc, then initWithCoder:. The allocated object stands for
        // the archived one while it decodes, so that references back to it resolve.
        if (!objc::class_respondsToSelector(cls, NSCoding::initWithCoder)) {
            fail("Cannot decode object of class (" + className(cls) + "): it does not answer initWithCoder:");
            return nullptr;
        }
        Ref<objc_object> obj = objc::allocInstance(cls);
        // Listing the object in decoded is what lets references back to it succeed, so it must
        // happen before initWithCoder: is sent. A child that refers to its parent receives this
        // allocated object while the parent's fields may still be unset.
        decoded[uid] = obj;
        inProgress.erase(uid);
        Ref<NSObject> result = objc::send(obj.get(), NSCoding::initWithCoder, static_cast<NSCoder*>(coder));
        return result;
    }
};

NSKeyedUnarchiver::NSKeyedUnarchiver() : state_(std::make_unique<State>()) {}
NSKeyedUnarchiver::~NSKeyedUnarchiver() = default;

std::vector<Ref<objc_object>> NSKeyedUnarchiver::decodeObjectList(NSString* key) {
    return state_->decodeList(this, key);
}

// On return, a null result with a null error means that the archive holds nil as its root; a
// failure sets the error if the caller passed one. The archive tree lives in a local unarchiver
// and is freed when this returns.
Ref<objc_object> NSKeyedUnarchiver::unarchiveObjectWithData(NSData* data, Ref<NSError>* error) {
    if (error) *error = nullptr;
    auto failWith = [&](const std::string& why) -> Ref<objc_object> {
        if (error)
            *error = makeError(NSCoderReadCorruptError, "The data couldn’t be read because it isn’t in the correct format.",
                               why);
        return nullptr;
    };
    if (!data || data->length() == 0) return failWith("No archive data");
    // libplist takes lengths as 32-bit values, so a longer input would be cut by the conversion
    // below.
    if (data->length() > UINT32_MAX) return failWith("Archive data too large");
    Ref<NSKeyedUnarchiver> u = NSKeyedUnarchiver::new_();
    State& st = *u->state_;
    const char* bytes = reinterpret_cast<const char*>(data->bytes());
    uint32_t len = static_cast<uint32_t>(data->length());
    // The archive's own nesting is bounded below; libplist's must be before it builds the tree, and so
    // must the copies it makes of shared objects.
    foundation::ListShape shape = foundation::propertyListShape(bytes, len, kMaxDepth);
    if (shape.problem != foundation::ListProblem::None)
        return failWith("The archive's property list " + foundation::describeListProblem(shape, kMaxDepth));
    // The parser is chosen from the data itself, so callers need not know which of the archiver's
    // output formats was used.
    if (plist_is_binary(bytes, len)) plist_from_bin(bytes, len, &st.root);
    else plist_from_xml(bytes, len, &st.root);
    if (!st.root || plist_get_node_type(st.root) != PLIST_DICT) return failWith("The data is not a property list");
    if (State::stringOf(plist_dict_get_item(st.root, "$archiver")) != "NSKeyedArchiver")
        return failWith("The property list is not a keyed archive ($archiver is missing)");
    st.objects = plist_dict_get_item(st.root, "$objects");
    plist_t top = plist_dict_get_item(st.root, "$top");
    if (!st.objects || plist_get_node_type(st.objects) != PLIST_ARRAY || !top || plist_get_node_type(top) != PLIST_DICT)
        return failWith("The keyed archive has no $objects or $top");
    // $top acts as the outermost container, as in the archiver, so the depth count starts at 1 and
    // keys resolve in it while the root is decoded.
    st.containers.push_back(top);
    Ref<objc_object> root = st.decodeNode(u.get(), plist_dict_get_item(top, "root"));
    st.containers.pop_back();
    // Any failure recorded in the walk rejects the whole result, even if a root object was made,
    // because parts of it may have been replaced by null.
    if (!st.failure.empty()) return failWith(st.failure);
    return root;
}

// Subclasses of cls are accepted, so an NSMutableArray passes for NSArray. A null cls turns the
// test off. A null root is returned as it is, with the error as unarchiveObjectWithData left it.
Ref<objc_object> NSKeyedUnarchiver::unarchivedObjectOfClass(Class cls, NSData* data, Ref<NSError>* error) {
    Ref<objc_object> root = unarchiveObjectWithData(data, error);
    if (root && cls && !objc::isKindOf(root.get(), cls)) {
        if (error)
            *error = makeError(NSCoderReadCorruptError, "The data couldn’t be read because it isn’t in the correct format.",
                               "value for key 'root' was of unexpected class '" +
                                   className(objc::object_getClass(root.get())) + "' (expected '" + className(cls) + "')");
        return nullptr;
    }
    return root;
}

// The unarchiver's answers to NSCoder's messages.
struct NSKeyedUnarchiver::Impl {
    static bool allowsKeyedCoding(NSKeyedUnarchiver*) { return true; }
    static bool requiresSecureCoding(NSKeyedUnarchiver*) { return false; }
    static bool containsValueForKey(NSKeyedUnarchiver* self, NSString* key) {
        // True also for a key whose stored value is nil, because the reference to UID 0 is itself
        // a node.
        return self->state_->valueFor(key) != nullptr;
    }
    static Ref<NSObject> decodeObjectForKey(NSKeyedUnarchiver* self, NSString* key) {
        State& st = *self->state_;
        Ref<objc_object> o = st.decodeNode(self, st.valueFor(key));
        return objc::ref_cast<NSObject>(std::move(o));
    }
    static bool decodeBoolForKey(NSKeyedUnarchiver* self, NSString* key) {
        return State::numberOf(self->state_->valueFor(key)) != 0;
    }
    static int decodeIntForKey(NSKeyedUnarchiver* self, NSString* key) {
        return static_cast<int>(State::integerOf(self->state_->valueFor(key)));
    }
    static int decodeInt32ForKey(NSKeyedUnarchiver* self, NSString* key) {
        return static_cast<int>(State::integerOf(self->state_->valueFor(key)));
    }
    static long long decodeInt64ForKey(NSKeyedUnarchiver* self, NSString* key) {
        return State::integerOf(self->state_->valueFor(key));
    }
    static long decodeIntegerForKey(NSKeyedUnarchiver* self, NSString* key) {
        return static_cast<long>(State::integerOf(self->state_->valueFor(key)));
    }
    static double decodeDoubleForKey(NSKeyedUnarchiver* self, NSString* key) {
        return State::numberOf(self->state_->valueFor(key));
    }
    static float decodeFloatForKey(NSKeyedUnarchiver* self, NSString* key) {
        return static_cast<float>(State::numberOf(self->state_->valueFor(key)));
    }
    // The bytes are kept by the unarchiver, so they stay valid while it lives.
    static const uint8_t* decodeBytesForKey_returnedLength(NSKeyedUnarchiver* self, NSString* key,
                                                           unsigned long* length) {
        State& st = *self->state_;
        plist_t v = st.valueFor(key);
        if (!v || plist_get_node_type(v) != PLIST_DATA) {
            // The length is set to 0 along with the null pointer, so a caller that looks only at
            // the length sees no bytes.
            if (length) *length = 0;
            return nullptr;
        }
        st.byteStore.push_back(State::bytesOf(v));
        if (length) *length = st.byteStore.back().size();
        return reinterpret_cast<const uint8_t*>(st.byteStore.back().data());
    }
};

OBJC_IMPLEMENTATION(NSKeyedUnarchiver) {
    objc::methods(cls, {
        OBJC_METHOD(allowsKeyedCoding),
        OBJC_METHOD(requiresSecureCoding),
        OBJC_METHOD(containsValueForKey),
        OBJC_METHOD(decodeObjectForKey),
        OBJC_METHOD(decodeBoolForKey),
        OBJC_METHOD(decodeIntForKey),
        OBJC_METHOD(decodeInt32ForKey),
        OBJC_METHOD(decodeInt64ForKey),
        OBJC_METHOD(decodeIntegerForKey),
        OBJC_METHOD(decodeDoubleForKey),
        OBJC_METHOD(decodeFloatForKey),
        OBJC_METHOD(decodeBytesForKey_returnedLength),
    });
}

// encodeWithCoder: of Foundation's classes ------------------------------------------------------------

namespace {

// Writes a list of objects: through the keyed archiver as one array of references, through any
// other coder as "<key>.count" and "<key>.<index>".
void encodeList(NSCoder* coder, const std::vector<Ref<objc_object>>& items, NSString* key) {
    // Only the keyed archiver can take a list as one value. For another coder, two items under
    // "NS.objects" become "NS.objects.count" = 2, "NS.objects.0" and "NS.objects.1".
    if (auto* ka = dynamic_cast<NSKeyedArchiver*>(coder)) {
        ka->encodeObjectList(items, key);
        return;
    }
    Ref countKey = NSStr(key->utf8() + ".count");
    coder->encodeInteger(static_cast<long>(items.size()), countKey);
    for (size_t i = 0; i < items.size(); ++i)
        coder->encodeObject(items[i].get(), NSStr(key->utf8() + "." + std::to_string(i)));
}


// The geometry boxes the archive marks as such, known by their type encodings.
constexpr std::string_view kPointEncoding = "{CGPoint=dd}";
constexpr std::string_view kSizeEncoding = "{CGSize=dd}";
constexpr std::string_view kRectEncoding = "{CGRect={CGPoint=dd}{CGSize=dd}}";

}  // namespace

// The bodies of Foundation's classes' coding methods.
struct NSCoding_Foundation {
    struct Impl;
};

// The keys written here form a contract with decodeObject in the unarchiver, which reads the same
// names without calling back into these classes. Renaming a key on one side alone would lose the
// value.
struct NSCoding_Foundation::Impl {
    static bool supportsSecureCoding(Class) { return true; }

    static void encodeArray(NSArray* self, NSCoder* coder) { encodeList(coder, self->items(), "NS.objects"_ns); }
    static void encodeDictionary(NSDictionary* self, NSCoder* coder) {
        std::vector<Ref<objc_object>> keys, values;
        keys.reserve(self->count());
        values.reserve(self->count());
        // One pass fills both vectors, so a key and its value have the same index. The unarchiver
        // depends on that when it pairs them again.
        self->forEach([&](id k, id v) {
            keys.emplace_back(k);
            values.emplace_back(v);
        });
        encodeList(coder, keys, "NS.keys"_ns);
        encodeList(coder, values, "NS.objects"_ns);
    }
    static void encodeSet(NSSet* self, NSCoder* coder) { encodeList(coder, self->items(), "NS.objects"_ns); }
    // Immutable strings are stored inline by the keyed archiver; this reaches mutable strings and
    // other coders.
    static void encodeString(NSString* self, NSCoder* coder) {
        if (auto* ka = dynamic_cast<NSKeyedArchiver*>(coder)) {
            ka->encodeStringValue(self->utf8(), "NS.string"_ns);
            return;
        }
        // An immutable copy is encoded, because handing self to the coder could bring the same
        // object straight back to this method.
        Ref<NSString> copy = NSStr(self->utf8());
        coder->encodeObject(copy.get(), "NS.string"_ns);
    }
    static void encodeData(NSData* self, NSCoder* coder) {
        coder->encodeBytes(self->bytes(), self->length(), "NS.data"_ns);
    }
    // Numbers are stored inline by the keyed archiver; other coders get the value under "NS.number".
    static void encodeNumber(NSNumber* self, NSCoder* coder) {
        switch (self->kind()) {
        case NSNumber::Kind::Bool: coder->encodeBool(self->boolValue(), "NS.number"_ns); break;
        case NSNumber::Kind::Signed: coder->encodeInt64(self->longLongValue(), "NS.number"_ns); break;
        case NSNumber::Kind::Unsigned:
            // The cast keeps the bit pattern, so a value above the signed range is passed as a
            // negative number: 18446744073709551615 goes out as -1.
            coder->encodeInt64(static_cast<long long>(self->unsignedLongLongValue()), "NS.number"_ns);
            break;
        case NSNumber::Kind::Double:
        case NSNumber::Kind::Float: coder->encodeDouble(self->doubleValue(), "NS.number"_ns); break;
        }
    }
    // Every box carries its type encoding and raw bytes ("NS.objctype", "NS.bytes"); the geometry
    // boxes also carry the platform's "NS.special" kind and readable text of the value.
    static void encodeValue(NSValue* self, NSCoder* coder) {
        Ref<NSString> type = NSStr(self->objCType());
        coder->encodeObject(type.get(), "NS.objctype"_ns);
        coder->encodeBytes(self->bytes().data(), self->bytes().size(), "NS.bytes"_ns);
        auto text = [&](const std::string& t, NSString* key) {
            Ref<NSString> s = NSStr(t);
            coder->encodeObject(s.get(), key);
        };
        // Their text is the box's fields ("{x, y}", "{w, h}", "{{x, y}, {w, h}}").
        std::string_view kind = self->objCType();
        // The whole encoding has to match, struct name included, so another struct of two doubles
        // is not marked as a point. A box that matches none of these cases is stored with its type
        // and bytes alone.
        if (kind == kPointEncoding) {
            coder->encodeInteger(1, "NS.special"_ns);
            text(self->fieldsText(), "NS.pointval"_ns);
        } else if (kind == kSizeEncoding) {
            coder->encodeInteger(2, "NS.special"_ns);
            text(self->fieldsText(), "NS.sizeval"_ns);
        } else if (kind == kRectEncoding) {
            coder->encodeInteger(3, "NS.special"_ns);
            text(self->fieldsText(), "NS.rectval"_ns);
        } else if (self->holds<NSRange>()) {
            NSRange r = self->rangeValue();
            coder->encodeInteger(4, "NS.special"_ns);
            coder->encodeInt64(static_cast<long long>(r.location), "NS.rangeval.location"_ns);
            coder->encodeInt64(static_cast<long long>(r.length), "NS.rangeval.length"_ns);
        }
    }
    // Nothing to store: the class name in the archive is enough, and the unarchiver answers it
    // with NSNull::null().
    static void encodeNull(NSNull*, NSCoder*) {}
    static void encodeDate(NSDate* self, NSCoder* coder) {
        coder->encodeDouble(self->timeIntervalSinceReferenceDate(), "NS.time"_ns);
    }

    // A class's rows: it supports secure coding and encodes itself with F.
    template <auto F>
    static void adopt(Class cls) {
        objc::methods(cls, {
            objc::classMethod<&Impl::supportsSecureCoding>(NSCoding::supportsSecureCoding),
            objc::method<F>(NSCoding::encodeWithCoder),
        });
    }
};

using FoundationCoding = NSCoding_Foundation::Impl;

// Each line adds the coding rows to a base class, and mutable subclasses inherit them. An
// NSMutableArray is thus encoded by encodeArray but archived under its own class name, which is
// how the unarchiver knows to return a mutable one.
OBJC_CATEGORY(NSArray, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeArray>(cls); }
OBJC_CATEGORY(NSDictionary, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeDictionary>(cls); }
OBJC_CATEGORY(NSSet, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeSet>(cls); }
OBJC_CATEGORY(NSString, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeString>(cls); }
OBJC_CATEGORY(NSData, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeData>(cls); }
// NSNumber needs its own row although it is a kind of NSValue. With the inherited one, its value
// would go out as type and bytes and not under "NS.number".
OBJC_CATEGORY(NSNumber, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeNumber>(cls); }
OBJC_CATEGORY(NSValue, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeValue>(cls); }
OBJC_CATEGORY(NSNull, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeNull>(cls); }
OBJC_CATEGORY(NSDate, NSCoding) { FoundationCoding::adopt<&FoundationCoding::encodeDate>(cls); }
