// Keyed archives: the platform's layout read back by python's plistlib, shared references, objects
// that encode themselves through encodeWithCoder:, failures as errors, and unarchiving.
#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "UIKit/UIGeometry.h"
#include "python_reader.h"

// A class that archives every kind of value, with an unconditional child and a conditional parent.
class ArchiveTestProbe : public NSObject {
    // The name declared here is what the archive holds under '$classname' and '$classes'.
    // ObjectsEncodeThemselvesThroughTheRuntime compares both as text, so renaming the class means
    // changing the Python script there too.
    OBJC_CLASS(ArchiveTestProbe, NSObject)
public:
    bool flag = false;
    int small = 0;
    long count = 0;
    long long wide = 0;
    double ratio = 0;
    float single = 0;
    std::string bytes;
    // Owned, and archived without condition: whatever it refers to becomes part of the archive.
    // Since `parent` is a raw pointer, a probe and its child do not keep each other alive.
    Ref<objc_object> child;
    objc_object* parent = nullptr;  // not owned
};

// Both coding methods are added to the runtime class under their selectors instead of being C++
// overrides. The two bodies have to use the same keys with matching types, because decoding looks
// values up by key.
OBJC_IMPLEMENTATION(ArchiveTestProbe) {
    objc::addMethod(cls, NSCoding::encodeWithCoder, [](ArchiveTestProbe* self, NSCoder* c) {
        c->encodeBool(self->flag, "flag"_ns);
        c->encodeInt(self->small, "small"_ns);
        c->encodeInteger(self->count, "count"_ns);
        c->encodeInt64(self->wide, "wide"_ns);
        c->encodeDouble(self->ratio, "ratio"_ns);
        c->encodeFloat(self->single, "single"_ns);
        c->encodeBytes(self->bytes.data(), self->bytes.size(), "bytes"_ns);
        c->encodeObject(self->child, "child"_ns);
        // Records a link without pulling the parent into the archive by itself. In the test below
        // the kid's parent is the archive's root, so the link becomes the root's UID, while the
        // root's own parent is nil and reads as UID 0.
        c->encodeConditionalObject(self->parent, "parent"_ns);
        // A key that starts with '$' could be confused with the archive's own entries such as
        // '$class'. The archive holds it as '$$key', which the Python script checks, and the
        // decoder still finds it when asked for '$key'.
        c->encodeObject("dollar"_ns, "$key"_ns);
    });
    // Mirrors encodeWithCoder: field by field. The expectations sit inside the method, so
    // unarchiving a probe in any test also checks containsValueForKey: for a key that was written
    // and one that was not.
    objc::addMethod(cls, NSCoding::initWithCoder, [](ArchiveTestProbe* self, NSCoder* c) -> Ref<NSObject> {
        self->flag = c->decodeBoolForKey("flag"_ns);
        self->small = c->decodeIntForKey("small"_ns);
        self->count = c->decodeIntegerForKey("count"_ns);
        self->wide = c->decodeInt64ForKey("wide"_ns);
        self->ratio = c->decodeDoubleForKey("ratio"_ns);
        self->single = c->decodeFloatForKey("single"_ns);
        unsigned long len = 0;
        // The bytes are copied at once with their explicit length. The test's value begins with a
        // zero byte, which would end the text if it were read as a C string.
        const uint8_t* b = c->decodeBytesForKey("bytes"_ns, &len);
        self->bytes.assign(reinterpret_cast<const char*>(b), len);
        self->child = c->decodeObjectForKey("child"_ns);
        // The parent is decoded (or being decoded) already, and kept by the object graph.
        Ref<objc_object> parent = c->decodeObjectForKey("parent"_ns);
        // The local reference ends with this lambda, so the raw pointer is good only while the
        // unarchived graph is alive. The round-trip test holds that graph through `back`.
        self->parent = parent.get();
        EXPECT_TRUE(c->containsValueForKey("$key"_ns));
        EXPECT_FALSE(c->containsValueForKey("missing"_ns));
        return Ref<NSObject>(self);
    });
}

// No encodeWithCoder: until a test adds one.
class ArchiveTestPlain : public NSObject {
    OBJC_CLASS(ArchiveTestPlain, NSObject)
};
// Has to stay empty: FailuresAreErrorsNotCrashes needs a class without encodeWithCoder:.
// AnotherLibraryCanAddEncodeWithCoder adds the method to a subclass made at run time, so this
// class stays without one whatever order the tests run in.
OBJC_IMPLEMENTATION(ArchiveTestPlain) {}

// Raises from inside its own encodeWithCoder:, so the failure test can watch an exception thrown
// in the middle of archiving come back as an error that carries the exception's reason.
class ArchiveTestRaising : public NSObject {
    OBJC_CLASS(ArchiveTestRaising, NSObject)
};
OBJC_IMPLEMENTATION(ArchiveTestRaising) {
    objc::addMethod(cls, NSCoding::encodeWithCoder,
                    [](ArchiveTestRaising*, NSCoder*) { objc::raise("NSInvalidArgumentException", "cannot encode me"); });
}

namespace {

// The order of the pairs shows in the archive: LayoutReadByPython compares 'NS.keys' as an ordered
// list, so moving a pair in NestedSample means moving its key in the script.
Ref<NSDictionary> dict(std::initializer_list<NSDictionary::Entry> pairs) { return NSDictionary::dictionaryWithPairs(pairs); }

// Takes `error` before `secure`, the reverse of the archiver's own order, since tests ask for the
// error more often. With a null `error` a failure shows only as nil data.
Ref<NSData> archive(id root, Ref<NSError>* error = nullptr, bool secure = false) {
    return NSKeyedArchiver::archivedDataWithRootObject(root, secure, error);
}

// One graph that covers text, integer, real, boolean and data values, nested containers, and a
// single string object stored under two keys so that sharing can be observed.
struct NestedSample {
    Ref<NSString> shared = NSStr("shared text");
    Ref<NSMutableArray> items = NSMutableArray::array();
    Ref<NSDictionary> root;
    NestedSample() {
        items->addObject("a"_ns);
        items->addObject(NSInt(2));
        // The explicit length of 2 keeps the leading zero byte; built from the bare literal, the
        // std::string would be empty.
        items->addObject(NSData::dataWithString(std::string("\x00\x01", 2)));
        // A second mutable array gives the archive two instances of one class. The script then
        // checks that both point to the same class dictionary.
        Ref<NSMutableArray> more = NSMutableArray::array();
        more->addObject(NSBool(false));
        root = dict({{"title"_ns, "Hello"_ns},
                     {"count"_ns, NSInt(42)},
                     {"ratio"_ns, NSDouble(1.5)},
                     {"flag"_ns, NSBool(true)},
                     {"items"_ns, items},
                     {"more"_ns, more},
                     {"data"_ns, NSData::dataWithString("bytes")},
                     {"same1"_ns, shared},
                     {"same2"_ns, shared}});
    }
};

// Checks the stored layout itself, with a reader that shares no code with the archiver. Objects
// lie in the flat '$objects' table and refer to each other by index: entry 0 is '$null', so the
// root is expected at UID 1. Keys and values are parallel lists of UIDs, which is why the script
// zips them.
TEST(KeyedArchive, LayoutReadByPython) {
    NestedSample s;
    Ref<NSError> error;
    Ref<NSData> data = archive(s.root, &error);
    ASSERT_TRUE(data) << (error ? error->localizedDescription()->utf8() : "");
    EXPECT_FALSE(error);
    EXPECT_TRUE(data->view().starts_with("bplist00"));
    std::string out = testsupport::runPython(R"(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
assert a['$archiver'] == 'NSKeyedArchiver', a['$archiver']
assert a['$version'] == 100000
objs = a['$objects']
assert objs[0] == '$null'
top = a['$top']
assert list(top.keys()) == ['root']
assert isinstance(top['root'], plistlib.UID) and top['root'].data == 1, top
def get(u):
    assert isinstance(u, plistlib.UID), u
    return objs[u.data]
def classOf(o): return get(o['$class'])
root = get(top['root'])
c = classOf(root)
assert c['$classname'] == 'NSDictionary' and c['$classes'] == ['NSDictionary', 'NSObject'], c
keys = [get(u) for u in root['NS.keys']]
assert keys == ['title', 'count', 'ratio', 'flag', 'items', 'more', 'data', 'same1', 'same2'], keys
d = dict(zip(keys, root['NS.objects']))
assert get(d['title']) == 'Hello'
assert get(d['count']) == 42 and type(get(d['count'])) is int
assert get(d['ratio']) == 1.5
assert get(d['flag']) is True
assert get(d['data']) == b'bytes'
items = get(d['items'])
ic = classOf(items)
assert ic['$classname'] == 'NSMutableArray' and ic['$classes'] == ['NSMutableArray', 'NSArray', 'NSObject'], ic
assert [get(u) for u in items['NS.objects']] == ['a', 2, b'\x00\x01']
assert d['same1'] == d['same2'], 'one object, one UID'
assert get(d['same1']) == 'shared text'
assert items['$class'] == get(d['more'])['$class'], 'one class dictionary per class'
names = [o['$classname'] for o in objs if isinstance(o, dict) and '$classname' in o]
assert sorted(names) == ['NSDictionary', 'NSMutableArray'], names
assert objs.count('shared text') == 1
print('OK')
)",
                                             data->view());
    // 'OK' is printed after the last assert, so a failed assert anywhere in the script makes this
    // comparison fail.
    EXPECT_EQ(out, "OK\n");
}

TEST(KeyedArchive, UnarchiveRoundTrip) {
    NestedSample s;
    Ref<NSData> data = archive(s.root);
    ASSERT_TRUE(data);
    Ref<NSError> error;
    Ref<objc_object> back = NSKeyedUnarchiver::unarchiveObjectWithData(data, &error);
    ASSERT_TRUE(back) << (error ? error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey)->utf8() : "");
    // Equality of contents need not tell a mutable container from an immutable one, a boolean from
    // a number, or one shared object from two equal ones, so the lines below check these
    // separately.
    EXPECT_TRUE(objc::isEqual(back, s.root));
    auto* d = objc::dyn<NSDictionary>(back.get());
    EXPECT_FALSE(objc::isKindOf<NSMutableDictionary>(d));
    EXPECT_TRUE(objc::isKindOf<NSMutableArray>(d->objectForKey("items"_ns)));
    EXPECT_EQ(d->get<NSNumber>("count"_ns)->kind(), NSNumber::Kind::Signed);
    EXPECT_TRUE(d->get<NSNumber>("flag"_ns)->isBoolean());
    EXPECT_EQ(d->objectForKey("same1"_ns), d->objectForKey("same2"_ns));  // shared again
}

// Archives each value alone as the root with secure coding on, then compares the class as well as
// the contents: an NSMutableString must not come back as a plain NSString.
TEST(KeyedArchive, FoundationValueTypesRoundTrip) {
    Ref<NSMutableString> ms = NSMutableString::stringWithString("mutable");
    Ref<NSMutableData> md = NSMutableData::data();
    md->appendBytes("\x01\x02", 2);
    Ref<NSMutableDictionary> mdict = NSMutableDictionary::dictionary();
    mdict->setObject(NSInt(1), "k"_ns);
    const Ref<objc_object> values[] = {
        NSValue::valueWith(CGRectMake(1, 2.5, 30, 40)),
        NSValue::valueWith(CGPointMake(-1, 2)),
        NSValue::valueWith(UIEdgeInsetsMake(1, 2, 3, 4)),
        NSValue::valueWithRange(NSMakeRange(5, 1)),
        NSSet::setWithObjects({"x"_ns, NSInt(3)}),
        NSNull::null(),
        NSDate::dateWithTimeIntervalSince1970(1700000000.25),
        ms,
        md,
        mdict,
        "plain"_ns,
        NSDouble(0.1),
        NSUInt(7),
        NSArray::array(),
    };
    for (const auto& v : values) {
        Ref<NSError> error;
        Ref<NSData> data = archive(v, &error, /*secure=*/true);
        ASSERT_TRUE(data) << objc::describe(v);
        Ref<objc_object> back = NSKeyedUnarchiver::unarchiveObjectWithData(data, &error);
        ASSERT_TRUE(back) << objc::describe(v);
        EXPECT_EQ(objc::object_getClass(back.get()), objc::object_getClass(v.get())) << objc::describe(v);
        // Dates are compared by their seconds. 1700000000.25 is held exactly by a double, as the
        // fraction is a quarter, so exact equality can be asked for.
        if (auto* date = objc::dyn<NSDate>(v.get()))
            EXPECT_EQ(objc::dyn<NSDate>(back.get())->timeIntervalSince1970(), date->timeIntervalSince1970());
        else
            EXPECT_TRUE(objc::isEqual(back, v)) << objc::describe(v) << " vs " << objc::describe(back);
    }
    Ref root = NSValue::valueWith(CGRectMake(1, 2.5, 30, 40));
    Ref archive2 = archive(root);
    Ref<objc_object> rectBack =
        NSKeyedUnarchiver::unarchiveObjectWithData(archive2);
    // Taking the CGRect out of the decoded box shows that the struct itself was rebuilt, beyond
    // the box merely comparing equal.
    auto* rect = objc::dyn<NSValue>(rectBack.get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->value<CGRect>(), CGRectMake(1, 2.5, 30, 40));
}

// A boxed rectangle is stored as a kind number, 3 for CGRect, plus a reference to a separate text
// object with the origin first and the size second. Whole numbers carry no fraction in that text:
// 1 stays '1' beside '2.5'.
TEST(KeyedArchive, ValueBoxCarriesPlatformKeys) {
    Ref root2 = NSValue::valueWith(CGRectMake(1, 2.5, 30, 40));
    Ref<NSData> data = archive(root2);
    ASSERT_TRUE(data);
    std::string out = testsupport::runPython(R"(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
objs = a['$objects']
v = objs[a['$top']['root'].data]
assert v['NS.special'] == 3, v
assert objs[v['NS.rectval'].data] == '{{1, 2.5}, {30, 40}}', objs[v['NS.rectval'].data]
assert objs[v['$class'].data]['$classname'] == 'NSValue'
print('OK')
)",
                                             data->view());
    EXPECT_EQ(out, "OK\n");
}

// Archives two probes that point at each other, the root owning the kid and the kid linking back,
// then checks the raw archive in Python before decoding it.
TEST(KeyedArchive, ObjectsEncodeThemselvesThroughTheRuntime) {
    Ref<ArchiveTestProbe> probe = ArchiveTestProbe::new_();
    Ref<ArchiveTestProbe> kid = ArchiveTestProbe::new_();
    probe->flag = true;
    probe->small = -3;
    probe->count = 1234567;
    // -(2^40) does not fit in 32 bits, so a value cut to int while encoding or decoding would
    // show. The real values below, 0.25 and 1.5, are exact in binary and can be compared with
    // EXPECT_EQ.
    probe->wide = -(1LL << 40);
    probe->ratio = 0.25;
    probe->single = 1.5f;
    probe->bytes = std::string("\x00\xFFz", 3);
    probe->child = kid.get();
    kid->parent = probe.get();  // conditional: written because probe is archived anyway
    kid->child = NSArray::of("leaf"_ns);
    Ref<ArchiveTestPlain> orphanParent = ArchiveTestPlain::new_();

    Ref<NSError> error;
    Ref<NSData> data = archive(probe, &error);
    ASSERT_TRUE(data) << (error ? error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey)->utf8() : "");

    std::string out = testsupport::runPython(R"(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
objs = a['$objects']
p = objs[a['$top']['root'].data]
assert objs[p['$class'].data] == {'$classname': 'ArchiveTestProbe', '$classes': ['ArchiveTestProbe', 'NSObject']}
assert p['flag'] is True and p['small'] == -3 and p['count'] == 1234567 and p['wide'] == -(1 << 40)
assert p['ratio'] == 0.25 and p['single'] == 1.5 and p['bytes'] == b'\x00\xffz'
assert p['parent'].data == 0
assert objs[p['$$key'].data] == 'dollar'
kid = objs[p['child'].data]
assert kid['parent'] == a['$top']['root']
print('OK')
)",
                                             data->view());
    EXPECT_EQ(out, "OK\n");

    Ref<objc_object> back = NSKeyedUnarchiver::unarchivedObjectOfClass(ArchiveTestProbe::class_(), data, &error);
    auto* p = objc::dyn<ArchiveTestProbe>(back.get());
    ASSERT_TRUE(p) << (error ? error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey)->utf8() : "");
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->small, -3);
    EXPECT_EQ(p->count, 1234567);
    EXPECT_EQ(p->wide, -(1LL << 40));
    EXPECT_EQ(p->ratio, 0.25);
    EXPECT_EQ(p->single, 1.5f);
    EXPECT_EQ(p->bytes, std::string("\x00\xFFz", 3));
    // The root was archived with a nil parent, written as UID 0, and that entry has to decode to
    // nil again.
    EXPECT_EQ(p->parent, nullptr);
    auto* k = objc::dyn<ArchiveTestProbe>(p->child.get());
    ASSERT_TRUE(k);
    EXPECT_EQ(k->parent, p);  // the back reference resolves to the object being decoded
    Ref list2 = NSArray::of("leaf"_ns);
    EXPECT_TRUE(objc::isEqual(k->child, list2));

    // Asking for another class fails cleanly.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedObjectOfClass(NSArray::class_(), data, &error));
    EXPECT_TRUE(error);
    // The kid is kept alive by p->child, so its back pointer is cleared first. After the next line
    // `k` must not be used, as the kid may be gone.
    k->parent = nullptr;
    p->child = nullptr;
    (void)orphanParent;
}

TEST(KeyedArchive, FailuresAreErrorsNotCrashes) {
    Ref<ArchiveTestPlain> plain = ArchiveTestPlain::new_();
    Ref<ArchiveTestRaising> raising = ArchiveTestRaising::new_();
    Ref<ArchiveTestProbe> probe = ArchiveTestProbe::new_();
    struct Case {
        Ref<objc_object> root;
        bool secure;
        const char* detail;
    };
    // In the first three cases the offending object sits inside a container, so the failure has to
    // travel out of a nested encode. In the fourth the root itself is refused: a probe archives
    // well in the test above, and it is the demand for secure coding that makes it fail here.
    const Case cases[] = {
        {NSArray::of(plain), false, "encodeWithCoder:"},
        {dict({{"k"_ns, NSObject::new_()}}), false, "NSObject"},
        {NSArray::of(raising), false, "cannot encode me"},
        {probe, true, "secure coding"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so an error left by an earlier case cannot satisfy the checks
        // of a later one.
        Ref<NSError> error;
        EXPECT_FALSE(archive(c.root, &error, c.secure)) << c.detail;
        ASSERT_TRUE(error) << c.detail;
        EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
        EXPECT_EQ(error->code(), NSCoderInvalidValueError);
        auto* debug = error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey);
        ASSERT_TRUE(debug);
        EXPECT_TRUE(debug->containsString(c.detail)) << debug->utf8();
    }
    // The abstract coder raises rather than silently dropping values.
    Ref<NSCoder> abstract = NSCoder::new_();
    EXPECT_THROW(abstract->encodeObject("x"_ns, "k"_ns), objc::Exception);
}

TEST(KeyedArchive, AnotherLibraryCanAddEncodeWithCoder) {
    // The class is made once per process (a repeated run finds it).
    Class cls = objc::objc_getClass("ArchiveTestPlainWithCoding");
    // The name can be registered once, hence the lookup before the pair is allocated. Adding the
    // method below runs on every pass, also when the class was found.
    if (!cls) {
        cls = objc::objc_allocateClassPair(ArchiveTestPlain::class_(), "ArchiveTestPlainWithCoding");
        objc::objc_registerClassPair(cls);
    }
    // Added after the class is registered, so the archiver has to find the method through the
    // runtime when it archives. The script then expects '$classes' to list the chain from the new
    // class up to NSObject.
    objc::addMethod(cls, NSCoding::encodeWithCoder,
                    [](id, NSCoder* c) { c->encodeObject("added"_ns, "kztPatternImage"_ns); });
    Ref<objc_object> obj = objc::newInstance(cls);
    Ref<NSError> error;
    Ref<NSData> data = archive(obj, &error);
    ASSERT_TRUE(data);
    std::string out = testsupport::runPython(R"(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
objs = a['$objects']
o = objs[a['$top']['root'].data]
assert objs[o['kztPatternImage'].data] == 'added'
assert objs[o['$class'].data]['$classes'] == ['ArchiveTestPlainWithCoding', 'ArchiveTestPlain', 'NSObject']
print('OK')
)",
                                             data->view());
    EXPECT_EQ(out, "OK\n");
}

TEST(KeyedArchive, UnarchiveErrors) {
    Ref<NSMutableArray> loop = NSMutableArray::array();
    loop->addObject(loop);
    Ref<NSData> cyclic = archive(loop);
    // The array owns itself through its only element. Emptying it breaks that cycle, which would
    // otherwise keep it alive after the test; the archive was already made on the line before.
    loop->removeAllObjects();
    ASSERT_TRUE(cyclic);  // archiving a cycle terminates: the array refers to its own UID

    // A well-formed archive whose class name the runtime does not know. Python serves as the
    // writer here, and the list's bytes come back as its printed output.
    std::string unknownClass = testsupport::runPython(R"(
import plistlib, sys
objs = ['$null', {'$class': plistlib.UID(2)}, {'$classname': 'NoSuchClassAnywhere', '$classes': ['NoSuchClassAnywhere']}]
sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
    '$top': {'root': plistlib.UID(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY))
)",
                                                      "");
    // The root refers to entry 9 of an '$objects' table that has one entry.
    std::string badUID = testsupport::runPython(R"(
import plistlib, sys
sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
    '$top': {'root': plistlib.UID(9)}, '$objects': ['$null']}, fmt=plistlib.FMT_BINARY))
)",
                                                "");
    // A valid property list that has none of the archive's own keys, so parsing succeeds and the
    // refusal has to come from the archive checks.
    Ref<NSData> notArchive = NSData::dataWithString(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>");
    const Ref<NSData> cases[] = {
        cyclic, NSData::dataWithString(unknownClass), NSData::dataWithString(badUID), notArchive,
        NSData::dataWithString("garbage"), NSData::data(),
    };
    // The six inputs fail for different reasons but must answer alike: nil, with
    // NSCoderReadCorruptError. The self-containing array is among them, although a back reference
    // made by initWithCoder: does resolve.
    for (const auto& data : cases) {
        Ref<NSError> error;
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(data, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSCoderReadCorruptError);
    }
    Ref<NSError> error;
    Ref data2 = NSData::dataWithString(unknownClass);
    // Decodes the unknown class again to check that the debug text names it, which the loop does
    // not look at.
    NSKeyedUnarchiver::unarchiveObjectWithData(data2, &error);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey)->containsString("NoSuchClassAnywhere"));
}

// Decodes an archive that the archiver here did not write. The root, UID 1, pairs keys 2 and 3
// ('name', 'list') with values 4 and 5. Entry 4 is 'value' and entry 5 an array naming entry 6,
// the number 12, twice; entries 7 and 8 are the class dictionaries.
TEST(KeyedArchive, ReadsAnArchiveWrittenByPython) {
    std::string bytes = testsupport::runPython(R"(
import plistlib, sys
U = plistlib.UID
objs = ['$null',
        {'NS.keys': [U(2), U(3)], 'NS.objects': [U(4), U(5)], '$class': U(7)},
        'name', 'list', 'value',
        {'NS.objects': [U(6), U(6)], '$class': U(8)},
        12,
        {'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']},
        {'$classname': 'NSArray', '$classes': ['NSArray', 'NSObject']}]
sys.stdout.buffer.write(plistlib.dumps({'$archiver': 'NSKeyedArchiver', '$version': 100000,
    '$top': {'root': U(1)}, '$objects': objs}, fmt=plistlib.FMT_BINARY))
)",
                                               "");
    Ref<NSError> error;
    Ref data = NSData::dataWithString(bytes);
    Ref<objc_object> back = NSKeyedUnarchiver::unarchiveObjectWithData(data, &error);
    ASSERT_TRUE(back);
    Ref<NSDictionary> expected = dict({{"name"_ns, "value"_ns}, {"list"_ns, NSArray::of(NSInt(12), NSInt(12))}});
    EXPECT_TRUE(objc::isEqual(back, expected));
}

}  // namespace
