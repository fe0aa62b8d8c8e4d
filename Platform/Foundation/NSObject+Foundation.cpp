// The messages Foundation adds to NSObject: description, key-value coding, untyped calls.
#include <cstring>
#include <typeinfo>

#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"

namespace objc {

// The text for an object inside a larger string: a string gives its own characters, any other
// object its description. A nil object and a nil description both read "(null)".
std::string describe(id obj) {
    if (!obj) return "(null)";
    if (auto* s = dynamic_cast<NSString*>(obj)) return s->utf8();
    Ref<NSString> d = send(obj, NSObject::sel::description);
    return d ? d->utf8() : std::string("(null)");
}

namespace {

// The string an object is, or null: the plain string classes by their class, others by their type.
NSString* asString(id obj) {
    // Comparing class pointers settles the two common classes without a dynamic_cast; subclasses
    // still reach the cast below. obj must not be null, since its isa is read at once.
    Class cls = obj->isa;
    if (cls == NSString::class_() || cls == NSMutableString::class_()) return static_cast<NSString*>(obj);
    return dynamic_cast<NSString*>(obj);
}

}  // namespace

// Identity is tried first, so nil equals nil and nothing else. Two strings compare by their UTF-8
// bytes whatever their classes, and a string never equals a non-string. Only when neither is a
// string is a asked through isEqual:, so b's own override is not consulted.
bool isEqual(id a, id b) {
    if (a == b) return true;
    if (!a || !b) return false;
    auto* sa = asString(a);
    auto* sb = asString(b);
    if (sa || sb) return sa && sb && sa->utf8() == sb->utf8();
    return send(a, NSObject::sel::isEqual, b);
}

// Takes the same string shortcut as isEqual, so a string's hash comes from stringHash and not from
// a hash message. Nil hashes to 0.
unsigned long hashOf(id obj) {
    if (!obj) return 0;
    if (auto* s = asString(obj)) return s->stringHash();
    return send(obj, NSObject::sel::hash);
}

namespace {

// Splits a method type encoding into its parts: result, receiver, selector, arguments.
std::vector<std::string> splitEncoding(std::string_view types) {
    // For example "{P=dd}@:^v@?" splits into "{P=dd}", "@", ":", "^v" and "@?". Callers index the
    // result by position, so each type has to stay one part.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < types.size()) {
        size_t start = i;
        if (types[i] == '{') {
            // Counting depth keeps a struct with nested structs whole; stopping at the first
            // closing brace would shift every later part.
            int depth = 0;
            do {
                if (types[i] == '{') ++depth;
                else if (types[i] == '}') --depth;
                ++i;
            } while (i < types.size() && depth > 0);
        } else if (types[i] == '^') {
            i += 2;
        } else if (types[i] == '@' && i + 1 < types.size() && types[i + 1] == '?') {
            // "@?" is the encoding of a block, one argument and not two.
            i += 2;
        } else {
            ++i;
        }
        parts.emplace_back(types.substr(start, i - start));
    }
    return parts;
}

size_t structSize(std::string_view enc) { return NSValue::sizeOfEncoding(enc); }

template <class T>
bool is(const std::type_info* t) { return *t == typeid(T); }

// Storage for one argument of an untyped call.
struct ArgSlot {
    // The callee's argument is built in these bytes and reached by pointer, so they are aligned
    // for any type that fillArg stores.
    alignas(16) unsigned char buf[128];
    // Set when buf holds a live Ref. It is the one stored type with a destructor to run; the
    // others are plain bytes.
    bool isRef = false;
    ~ArgSlot() {
        if (isRef) reinterpret_cast<Ref<objc_object>*>(buf)->~Ref();
    }
};

// Converts one object to the C++ type the method declares, chosen by the type recorded with the
// implementation and not by the object's own class. For a numeric parameter, nil or an object that
// is not an NSNumber becomes zero or false. A type with no conversion here, such as a plain
// pointer, raises.
void fillArg(ArgSlot& slot, const std::type_info* t, const std::string& enc, id value, SEL sel) {
    auto* n = dynamic_cast<NSNumber*>(value);
    auto put = [&](auto v) { std::memcpy(slot.buf, &v, sizeof v); };
    if (is<id>(t)) put(value);
    else if (is<Ref<objc_object>>(t)) { new (slot.buf) Ref<objc_object>(value); slot.isRef = true; }
    else if (is<bool>(t)) put(n ? n->boolValue() : false);
    else if (is<int>(t)) put(n ? n->intValue() : 0);
    else if (is<unsigned>(t)) put(n ? static_cast<unsigned>(n->unsignedIntegerValue()) : 0u);
    else if (is<long>(t)) put(n ? n->integerValue() : 0L);
    else if (is<unsigned long>(t)) put(n ? n->unsignedIntegerValue() : 0UL);
    else if (is<long long>(t)) put(n ? n->longLongValue() : 0LL);
    else if (is<unsigned long long>(t)) put(n ? n->unsignedLongLongValue() : 0ULL);
    else if (is<double>(t)) put(n ? n->doubleValue() : 0.0);
    else if (is<float>(t)) put(n ? n->floatValue() : 0.0f);
    else if (!enc.empty() && enc[0] == '{') {
        auto* v = dynamic_cast<NSValue*>(value);
        size_t size = structSize(enc);
        // Zeroing first means that a missing value, or one whose size differs from the declared
        // struct, is passed as all zeros. An NSValue of 8 bytes given for a 16-byte struct is
        // therefore ignored, not copied in part.
        std::memset(slot.buf, 0, sizeof slot.buf);
        if (v && v->bytes().size() == size && size <= sizeof slot.buf) std::memcpy(slot.buf, v->bytes().data(), size);
    } else {
        raise("NSInvalidArgumentException", std::string("cannot pass an object to an argument of type ") + enc +
                                                " of " + sel_getName(sel));
    }
}

// The reverse of fillArg: wraps the raw result in an object according to its declared type.
// Numbers become NSNumber and structs NSValue. A type with no wrapping, such as a plain pointer,
// gives nil where fillArg would raise.
Ref<objc_object> boxResult(const std::type_info* t, const std::string& enc, void* ret) {
    if (is<Ref<objc_object>>(t)) {
        auto* r = reinterpret_cast<Ref<objc_object>*>(ret);
        // ret is raw storage that no destructor will clean up, so the Ref is moved out and then
        // destroyed by hand.
        Ref<objc_object> out = std::move(*r);
        r->~Ref();
        return out;
    }
    if (is<id>(t)) return Ref<objc_object>(*reinterpret_cast<id*>(ret));
    if (is<bool>(t)) return Ref<objc_object>(NSNumber::numberWithBool(*reinterpret_cast<bool*>(ret)));
    if (is<int>(t)) return NSNumber::numberWithInt(*reinterpret_cast<int*>(ret));
    if (is<unsigned>(t)) return NSNumber::numberWithUnsignedInteger(*reinterpret_cast<unsigned*>(ret));
    if (is<long>(t)) return NSNumber::numberWithInteger(*reinterpret_cast<long*>(ret));
    if (is<unsigned long>(t)) return NSNumber::numberWithUnsignedInteger(*reinterpret_cast<unsigned long*>(ret));
    if (is<long long>(t)) return NSNumber::numberWithLongLong(*reinterpret_cast<long long*>(ret));
    if (is<unsigned long long>(t)) return NSNumber::numberWithUnsignedLongLong(*reinterpret_cast<unsigned long long*>(ret));
    if (is<double>(t)) return NSNumber::numberWithDouble(*reinterpret_cast<double*>(ret));
    if (is<float>(t)) return NSNumber::numberWithFloat(*reinterpret_cast<float*>(ret));
    if (is<char>(t) || is<signed char>(t)) return NSNumber::numberWithInt(*reinterpret_cast<signed char*>(ret));
    if (is<unsigned char>(t)) return NSNumber::numberWithInt(*reinterpret_cast<unsigned char*>(ret));
    if (!enc.empty() && enc[0] == '{') return NSValue::valueWithBytes(ret, structSize(enc), enc);
    return nullptr;
}

}  // namespace

// Calls a method whose signature is known only at run time: each argument is unboxed into a slot,
// the implementation is invoked with pointers to the slots, and the result is boxed. Missing
// arguments count as nil and surplus ones are ignored. A nil target answers nil, as a message to
// nil does.
Ref<objc_object> performSelector(id target, SEL sel, std::span<const id> args) {
    if (!target) return nullptr;
    Method m = class_getInstanceMethod(object_getClass(target), sel);
    IMP imp = m ? method_getImplementation(m) : nullptr;
    if (!imp) unrecognizedSelector(target, sel);
    auto enc = splitEncoding(method_getTypeEncoding(m));
    size_t nargs = imp->argTypes.size();
    // Sized once and never grown, because ptrs keeps addresses inside the slots.
    std::vector<ArgSlot> slots(nargs);
    std::vector<void*> ptrs(nargs);
    for (size_t i = 0; i < nargs; ++i) {
        // The first three encoding parts are the result, receiver and selector, so argument 0 of
        // "v@:@" is part 3.
        fillArg(slots[i], imp->argTypes[i], i + 3 < enc.size() ? enc[i + 3] : std::string(), i < args.size() ? args[i] : nullptr, sel);
        ptrs[i] = slots[i].buf;
    }
    alignas(16) unsigned char ret[256];
    imp->invoke(target, sel, ret, ptrs.data());
    // A void method leaves ret unwritten, so it must not be boxed.
    if (*imp->retType == typeid(void)) return nullptr;
    return boxResult(imp->retType, enc.empty() ? std::string() : enc[0], ret);
}

Ref<objc_object> performSelector(id target, SEL sel, std::initializer_list<id> args) {
    return performSelector(target, sel, std::span<const id>(args.begin(), args.size()));
}

// Answers -1 for a nil target or a selector it does not implement, which keeps those apart from a
// method taking 0 arguments. Unlike performSelector it does not raise.
int argumentCount(id target, SEL sel) {
    if (!target) return -1;
    IMP imp = lookUpImp(object_getClass(target), sel);
    return imp ? static_cast<int>(imp->argTypes.size()) : -1;
}

}  // namespace objc

// Key-value coding ------------------------------------------------------------------------------

namespace {

std::string capitalized(std::string_view key) {
    std::string k(key);
    // The cast matters because toupper is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    if (!k.empty()) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
    return k;
}

// For "name" this tries name, isName and _name, in that order. A candidate must take no arguments
// and return something, so a void action that happens to share the key's name is passed over and
// not run by a mere read.
SEL getterFor(Class cls, std::string_view key) {
    for (std::string name : {std::string(key), "is" + capitalized(key), "_" + std::string(key)}) {
        SEL s = objc::sel_registerName(name);
        if (objc::IMP imp = objc::lookUpImp(cls, s); imp && imp->argTypes.empty() && *imp->retType != typeid(void)) return s;
    }
    return nullptr;
}

Ref<NSObject> asObject(Ref<objc_object> o) { return objc::ref_cast<NSObject>(std::move(o)); }

}  // namespace

// The bodies of the messages Foundation adds to every object. Class objects answer them too (the
// root metaclass inherits from the root class), so the receiver is an id.
struct NSObject_Foundation {
    struct Impl;
};

struct NSObject_Foundation::Impl {
    using S = NSObject::sel;

    // "<ClassName: 0x...>".
    static Ref<NSString> description(id self) {
        return NSStr("<" + std::string(objc::class_getName(objc::object_getClass(self))) + ": " +
                     objc::pointerText(self) + ">");
    }
    // Sent as a message, so a class that overrides description changes its debug text too.
    static Ref<NSString> debugDescription(id self) { return objc::send(self, S::description); }
    [[noreturn]] static void doesNotRecognizeSelector(id self, SEL s) {
        // A class object's own class is a metaclass; the receiver is then itself the class to
        // name, giving "+[Foo bar]" where an instance gives "-[Foo bar]".
        bool isClass = objc::object_getClass(self)->isMeta;
        Class c = isClass ? static_cast<Class>(self) : objc::object_getClass(self);
        NSException::raise(NSInvalidArgumentException, "%s[%s %s]: unrecognized selector sent to %s %p",
                           isClass ? "+" : "-", objc::class_getName(c), objc::sel_getName(s),
                           isClass ? "class" : "instance", static_cast<const void*>(self));
    }

    // Key-value coding: the getter named by the key (key, isKey or _key), else valueForUndefinedKey:.
    static Ref<NSObject> valueForKey(id self, NSString* key) {
        if (!key) NSException::raise(NSInvalidArgumentException, "valueForKey: key cannot be nil");
        // performSelector boxes the result, so a getter returning int answers an NSNumber.
        if (SEL g = getterFor(objc::object_getClass(self), key->utf8()))
            return asObject(objc::performSelector(self, g, {}));
        // Sent as a message so that a class can override it to supply a value for keys without a
        // getter.
        return objc::send(self, S::valueForUndefinedKey, key);
    }
    // Walks the path one key at a time: "owner.name" asks the receiver for owner and that result
    // for name. Each step is a valueForKey: message, so overrides apply. A nil along the way ends
    // the walk with nil.
    static Ref<NSObject> valueForKeyPath(id self, NSString* path) {
        Ref<NSObject> cur(static_cast<NSObject*>(self));
        for (auto* part : path->componentsSeparatedByString(".")->of<NSString>()) {
            if (!cur) return nullptr;
            cur = objc::send(cur.get(), S::valueForKey, part);
        }
        return cur;
    }
    // The setter named by the key (setKey: or _setKey:), else setValue:forUndefinedKey:. nil for a
    // scalar raises, as setNilValueForKey: does on the platform.
    static void setValue_forKey(id self, id value, NSString* key) {
        std::string name = "set" + capitalized(key->utf8()) + ":";
        // For "name" the candidates are setName: and then _setName:. Only one taking exactly one
        // argument is accepted.
        for (const std::string& n : {name, "_" + name}) {
            SEL s = objc::sel_registerName(n);
            if (objc::IMP imp = objc::lookUpImp(objc::object_getClass(self), s); imp && imp->argTypes.size() == 1) {
                const auto* t = imp->argTypes[0];
                // Any parameter that is not an object counts as a scalar, structs included. The
                // nil check has to come before performSelector, which would quietly pass zero
                // instead.
                bool scalar = *t != typeid(id) && *t != typeid(Ref<objc_object>);
                if (scalar && !value)
                    NSException::raise(NSInvalidArgumentException,
                                       "[<%s %p> setNilValueForKey]: could not set nil as the value for the key %@.",
                                       objc::class_getName(objc::object_getClass(self)), static_cast<const void*>(self),
                                       key);
                // Unboxes the value to the parameter's type, so an NSNumber of 5 reaches an int
                // setter as 5.
                objc::performSelector(self, s, {value});
                return;
            }
        }
        objc::send(self, S::setValue_forUndefinedKey, value, key);
    }
    [[noreturn]] static Ref<NSObject> valueForUndefinedKey(id self, NSString* key) {
        NSException::raise(NSUnknownKeyException,
                           "[<%s %p> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %@.",
                           objc::class_getName(objc::object_getClass(self)), static_cast<const void*>(self), key);
    }
    [[noreturn]] static void setValue_forUndefinedKey(id self, id, NSString* key) {
        NSException::raise(
            NSUnknownKeyException,
            "[<%s %p> setValue:forUndefinedKey:]: this class is not key value coding-compliant for the key %@.",
            objc::class_getName(objc::object_getClass(self)), static_cast<const void*>(self), key);
    }

    // An array answers valueForKey: with the values of its elements (NSNull where one has none).
    static Ref<NSObject> arrayValueForKey(NSArray* self, NSString* key) {
        // The result lines up with the receiver index for index: elements whose names are "x" and
        // nil give "x" and NSNull. Dropping the nil would shift the elements after it.
        auto out = NSMutableArray::array();
        for (auto& o : self->items()) {
            Ref<NSObject> v = objc::send(o.get(), S::valueForKey, key);
            out->addObject(v ? static_cast<id>(v.get()) : NSNull::null());
        }
        return out;
    }
};

OBJC_CATEGORY(NSObject, Foundation) {
    using Impl = NSObject_Foundation::Impl;
    using sel = NSObject::sel;
    objc::methods(cls, {
        OBJC_METHOD(description),
        OBJC_METHOD(debugDescription),
        OBJC_METHOD(doesNotRecognizeSelector),
        OBJC_METHOD(valueForKey),
        OBJC_METHOD(valueForKeyPath),
        OBJC_METHOD(setValue_forKey),
        OBJC_METHOD(valueForUndefinedKey),
        OBJC_METHOD(setValue_forUndefinedKey),
    });
}

// Takes precedence over NSObject's valueForKey: for arrays, so the key "count" asks each element
// and not the array. valueForKeyPath: is inherited and sends valueForKey: at each step, so
// "staff.name" collects the name of every member of a staff array.
OBJC_CATEGORY(NSArray, KeyValueCoding) {
    objc::methods(cls, {
        objc::method<&NSObject_Foundation::Impl::arrayValueForKey>(NSObject::sel::valueForKey),
    });
}

// The C++ faces of NSObject's Foundation messages.
Ref<NSString> NSObject::description() { return objc::send(this, sel::description); }
// These wrappers send the message and do not call a body directly, so a subclass's or category's
// method is the one that runs.
Ref<NSObject> NSObject::copy() { return objc::send(this, sel::copy); }
Ref<NSObject> NSObject::mutableCopy() { return objc::send(this, sel::mutableCopy); }
Ref<NSObject> NSObject::valueForKey(const Ref<NSString>& key) { return objc::send(this, sel::valueForKey, key); }
Ref<NSObject> NSObject::valueForKeyPath(const Ref<NSString>& keyPath) { return objc::send(this, sel::valueForKeyPath,
                                        keyPath); }
void NSObject::setValueForKey(const Ref<objc_object>& value, const Ref<NSString>& key) { objc::send(this,
                              sel::setValue_forKey, value, key); }
