// NSPropertyListSerialization: XML text, binary form, read-back by python's plistlib, round trips
// with number kinds kept, and errors.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSValue.h"
#include "binary_lists.h"
#include "python_reader.h"
#include "support/ChildProcess.h"

namespace {

using testsupport::binaryList;
using testsupport::doublingList;
using testsupport::ListObject;

// Names the entry list's type, so that nested braces can be passed directly. The pairs' order
// matters, since several tests compare the keys or the written text in order.
Ref<NSDictionary> plistDict(std::initializer_list<NSDictionary::Entry> pairs) { return NSDictionary::dictionaryWithPairs(pairs); }

// A dictionary with one entry for each kind of value a list can hold, shared by the writing, round
// trip and error tests. Its keys and values are repeated in kPythonCheck and in the round trip
// test, so a change here has to be made there as well.
Ref<NSDictionary> sample() {
    // The length is given because the literal begins with a NUL byte, where a plain C string would
    // end: three escaped bytes and the five of "plist" make 8.
    Ref<NSData> bytes = NSData::dataWithString(std::string("\x00\x01\xFFplist", 8));
    return plistDict({{"name"_ns, "A & <B>"_ns},
                 {"count"_ns, NSInt(3)},
                 {"negative"_ns, NSInt(-42)},
                 {"ratio"_ns, NSDouble(0.1)},
                 {"whole"_ns, NSDouble(60.0)},
                 {"yes"_ns, NSBool(true)},
                 {"no"_ns, NSBool(false)},
                 {"bytes"_ns, bytes},
                 {"when"_ns, NSDate::dateWithTimeIntervalSince1970(1700000000.0)},
                 {"list"_ns, NSArray::of("x"_ns, NSInt(1), NSArray::array())},
                 {"empty"_ns, NSDictionary::dictionary()}});
}

// Loads the file named by its first argument and prints OK only when every assertion holds, so the
// caller needs to compare nothing but the output. plistlib can return a date without a time zone;
// it is marked as UTC first, or timestamp() would read it as local time.
constexpr const char* kPythonCheck = R"(
import plistlib, sys, datetime
d = plistlib.load(open(sys.argv[1], 'rb'))
assert list(d.keys()) == ['name', 'count', 'negative', 'ratio', 'whole', 'yes', 'no', 'bytes', 'when', 'list', 'empty'], list(d.keys())
assert d['name'] == 'A & <B>'
assert d['count'] == 3 and type(d['count']) is int
assert d['negative'] == -42
assert d['ratio'] == 0.1 and type(d['ratio']) is float
assert d['whole'] == 60.0 and type(d['whole']) is float
assert d['yes'] is True and d['no'] is False
assert d['bytes'] == b'\x00\x01\xffplist'
when = d['when']
if when.tzinfo is None: when = when.replace(tzinfo=datetime.timezone.utc)
assert when.timestamp() == 1700000000, when
assert d['list'] == ['x', 1, []]
assert d['empty'] == {}
print('OK')
)";

TEST(PropertyList, XMLText) {
    // Each entry pins one writing rule: markup characters are escaped, the largest unsigned 64-bit
    // value does not turn negative, a whole double stays a <real>, and minus zero is written as 0.
    Ref<NSDictionary> d = plistDict({{"name"_ns, "a<b>&c"_ns},
                                {"count"_ns, NSInt(7)},
                                {"max"_ns, NSUInt(18446744073709551615UL)},
                                {"ratio"_ns, NSDouble(0.1)},
                                {"whole"_ns, NSDouble(60.0)},
                                {"zero"_ns, NSDouble(-0.0)},
                                {"on"_ns, NSBool(true)},
                                {"data"_ns, NSData::dataWithString("hi")},
                                {"list"_ns, NSArray::of("x"_ns, NSArray::array())},
                                {"empty"_ns, NSDictionary::dictionary()}});
    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(d, NSPropertyListXMLFormat_v1_0, 0, &error);
    ASSERT_TRUE(data);
    // Success must leave the error unset, so callers may test either the data or the error.
    EXPECT_FALSE(error);
    // The comparison is byte for byte. The top dictionary is not indented and its entries get one
    // tab, with one more for each array inside. "hi" is aGk= in base64, and an empty array or
    // dictionary becomes a single self-closing tag.
    EXPECT_EQ(data->view(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>name</key>\n"
              "\t<string>a&lt;b&gt;&amp;c</string>\n"
              "\t<key>count</key>\n"
              "\t<integer>7</integer>\n"
              "\t<key>max</key>\n"
              "\t<integer>18446744073709551615</integer>\n"
              "\t<key>ratio</key>\n"
              "\t<real>0.1</real>\n"
              "\t<key>whole</key>\n"
              "\t<real>60</real>\n"
              "\t<key>zero</key>\n"
              "\t<real>0</real>\n"
              "\t<key>on</key>\n"
              "\t<true/>\n"
              "\t<key>data</key>\n"
              "\t<data>\n"
              "\taGk=\n"
              "\t</data>\n"
              "\t<key>list</key>\n"
              "\t<array>\n"
              "\t\t<string>x</string>\n"
              "\t\t<array/>\n"
              "\t</array>\n"
              "\t<key>empty</key>\n"
              "\t<dict/>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyList, PythonReadsBothFormats) {
    for (auto format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
        Ref<NSError> error;
        Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(sample(), format, 0, &error);
        ASSERT_TRUE(data) << format;
        // The bytes are judged by an independent reader, so a mistake shared by this library's own
        // writer and reader would still show here.
        EXPECT_EQ(testsupport::runPython(kPythonCheck, data->view()), "OK\n") << "format " << format;
    }
}

TEST(PropertyList, RoundTripKeepsKindsOrderAndFormat) {
    for (auto format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
        Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(sample(), format, 0, nullptr);
        ASSERT_TRUE(data);
        // Starts at 0, which is neither of the two formats, so the comparison below passes only if
        // the reader fills it in.
        NSPropertyListFormat found = 0;
        Ref<NSError> error;
        Ref<objc_object> back = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, &found, &error);
        // The error's text goes into the failure message, with a null check because a failed read
        // might leave no error.
        ASSERT_TRUE(back) << (error ? error->localizedDescription()->utf8() : "");
        EXPECT_EQ(found, format);
        auto* d = objc::dyn<NSDictionary>(back.get());
        ASSERT_TRUE(d);
        // With the immutable option the dictionary must not be a mutable one. The check is needed
        // because a mutable dictionary would also pass the cast to NSDictionary above.
        EXPECT_FALSE(objc::isKindOf<NSMutableDictionary>(d));
        EXPECT_EQ(d->allKeys()->componentsJoinedByString(",")->utf8(),
                  "name,count,negative,ratio,whole,yes,no,bytes,when,list,empty");
        // The number kinds are checked apart from the values. 60.0 is written as "60" in XML, so
        // only its tag says that it is floating point, and true must not come back as the integer
        // 1.
        EXPECT_EQ(d->get<NSNumber>("count"_ns)->kind(), NSNumber::Kind::Signed);
        EXPECT_EQ(d->get<NSNumber>("negative"_ns)->longLongValue(), -42);
        EXPECT_EQ(d->get<NSNumber>("ratio"_ns)->doubleValue(), 0.1);
        EXPECT_TRUE(d->get<NSNumber>("whole"_ns)->isFloatingPoint());
        EXPECT_TRUE(d->get<NSNumber>("yes"_ns)->isBoolean());
        // The view needs an explicit length for the same reason as in sample(): it would otherwise
        // end at the leading NUL and be empty.
        EXPECT_EQ(d->get<NSData>("bytes"_ns)->view(), std::string_view("\x00\x01\xFFplist", 8));
        ASSERT_TRUE(d->get<NSDate>("when"_ns));
        EXPECT_EQ(d->get<NSDate>("when"_ns)->timeIntervalSince1970(), 1700000000.0);
        EXPECT_EQ(d->get<NSArray>("list"_ns)->count(), 3u);
        Ref list2 = NSArray::of("x"_ns, NSInt(1), NSArray::array());
        // Compares by content and in depth, covering the nested empty array as well.
        EXPECT_TRUE(objc::isEqual(d->get<NSArray>("list"_ns), list2));
    }
}

TEST(PropertyList, MutabilityOptions) {
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(
        plistDict({{"a"_ns, NSArray::of("s"_ns)}}), NSPropertyListBinaryFormat_v1_0, 0, nullptr);
    // Containers only: the dictionary and the array inside it become mutable, while the string in
    // the array stays immutable. The read further down, with leaves included, makes that string
    // mutable too.
    Ref<objc_object> containers = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListMutableContainers);
    auto* d = objc::dyn<NSMutableDictionary>(containers.get());
    ASSERT_TRUE(d);
    EXPECT_TRUE(objc::isKindOf<NSMutableArray>(d->objectForKey("a"_ns)));
    EXPECT_FALSE(objc::isKindOf<NSMutableString>(d->get<NSArray>("a"_ns)->objectAtIndex(0)));
    Ref<objc_object> leaves =
        NSPropertyListSerialization::propertyListWithData(data, NSPropertyListMutableContainersAndLeaves);
    EXPECT_TRUE(objc::isKindOf<NSMutableString>(objc::dyn<NSDictionary>(leaves.get())->get<NSArray>("a"_ns)->objectAtIndex(0)));
}

TEST(PropertyList, ReadsWhatPythonWrites) {
    for (const char* fmt : {"FMT_XML", "FMT_BINARY"}) {
        // The script writes through sys.stdout.buffer because a binary list is not text and could
        // not pass through Python's text output. The fmt name is pasted in as an attribute of
        // plistlib.
        std::string script = std::string("import plistlib, sys\nsys.stdout.buffer.write(plistlib.dumps(") +
                             "{'b': [1, 2.5, True], 'a': 'x', 'n': -7}, fmt=plistlib." + fmt + "))\n";
        std::string bytes = testsupport::runPython(script, "");
        Ref<objc_object> back =
            NSPropertyListSerialization::propertyListWithData(NSData::dataWithString(bytes), 0, nullptr, nullptr);
        ASSERT_TRUE(back) << fmt;
        auto* d = objc::dyn<NSDictionary>(back.get());
        EXPECT_EQ(d->get<NSString>("a"_ns)->utf8(), "x");
        EXPECT_EQ(d->get<NSNumber>("n"_ns)->longLongValue(), -7);
        // The list is [1, 2.5, True], so index 1 is the double and index 2 the boolean, which has
        // to arrive as a boolean and not as a number.
        EXPECT_EQ(d->get<NSArray>("b"_ns)->at<NSNumber>(1)->doubleValue(), 2.5);
        EXPECT_TRUE(d->get<NSArray>("b"_ns)->at<NSNumber>(2)->isBoolean());
    }
}

TEST(PropertyList, WriteErrors) {
    Ref<NSObject> plain = NSObject::new_();
    // Four ways to be unwritable: an object of a class that lists cannot hold, a key that is not a
    // string, a null buried in an array inside a dictionary, and no object at all. The third shows
    // that the check goes down into nested containers.
    const Ref<objc_object> invalid[] = {
        NSArray::of(plain),
        plistDict({{NSInt(1), "v"_ns}}),
        plistDict({{"k"_ns, NSArray::of(NSNull::null())}}),
        nullptr,
    };
    for (auto& obj : invalid) {
        for (auto format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
            Ref<NSError> error;
            EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(obj, format, 0, &error));
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->domain()->isEqualToString(NSCocoaErrorDomain));
            EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
            // The validity check has to agree with the writer, so every object refused above must
            // be reported as invalid for the same format.
            EXPECT_FALSE(NSPropertyListSerialization::propertyListIsValidForFormat(obj, format));
        }
    }
    Ref<NSError> error;
    // The sample itself is valid, so the refusal comes from the format alone: the OpenStep form is
    // not written.
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(sample(), NSPropertyListOpenStepFormat, 0, &error));
    EXPECT_TRUE(error);
    Ref plist = sample();
    EXPECT_TRUE(NSPropertyListSerialization::propertyListIsValidForFormat(plist, NSPropertyListBinaryFormat_v1_0));
}

TEST(PropertyList, ReadErrors) {
    Ref<NSData> good = NSPropertyListSerialization::dataWithPropertyList(sample(), NSPropertyListBinaryFormat_v1_0, 0, nullptr);
    // A binary list keeps its trailer, which says where everything else is, in its last 32 bytes.
    // Half the file therefore still has a correct header but no usable trailer.
    std::string truncated(good->view().substr(0, good->length() / 2));
    std::string corrupt(good->view());
    corrupt[corrupt.size() - 10] = '\x7F';  // the offset table points nowhere
    // Nothing at all, plain text, XML with a key that has no value and a dictionary left open, a
    // bare binary header, and the cut list. All have to end in the same error code.
    const std::string cases[] = {
        "", "garbage", "<?xml version=\"1.0\"?><plist><dict><key>a</key></plist>", "bplist00", truncated,
    };
    for (const auto& bytes : cases) {
        Ref<NSError> error;
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(NSData::dataWithString(bytes), 0, nullptr, &error))
            << bytes.size();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
    }
    // Damaged binary data must not crash; it may or may not still parse.
    NSPropertyListSerialization::propertyListWithData(NSData::dataWithString(corrupt), 0, nullptr, nullptr);
    Ref<NSError> error;
    // Null data is refused with an error like any other unreadable input.
    EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(nullptr, 0, nullptr, &error));
    EXPECT_TRUE(error);
}

// A binary list of `depth` arrays, each holding the next, the last holding the number 7 (or, when
// `cyclic`, the first array again).
std::string binaryChain(uint32_t depth, bool cyclic = false) {
    // The arrays take the indexes 0 to depth - 1 and the number takes index depth.
    const uint32_t objects = depth + 1;
    // Appends the low `size` bytes of v with the most significant first, the byte order of binary
    // lists: be(out, 258, 4) adds 00 00 01 02.
    auto be = [](std::string& out, uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (uint32_t i = 0; i < depth; ++i) {
        // Offsets are recorded before each object is written. An array takes five bytes, its
        // marker and one 4-byte reference, so array i starts at 8 + 5 * i, just past the 8-byte
        // header.
        offsets.push_back(out.size());
        out += '\xA1';
        // Array i refers to object i + 1, which for the last array is the number. When cyclic the
        // last one refers to 0 instead: three arrays then hold the references 1, 2, 0, and nothing
        // refers to the number.
        be(out, cyclic && i + 1 == depth ? 0 : i + 1, 4);
    }
    offsets.push_back(out.size());
    out += "\x10\x07";
    // The offset table starts right after the last object. For a depth of 512 that is 8 + 512 * 5
    // + 2 = 2570.
    uint64_t table = out.size();
    for (uint64_t o : offsets) be(out, o, 4);
    // Begins the 32-byte trailer: six unused bytes, the two sizes, then three 8-byte fields with
    // the object count, the index of the top object and the table's offset. References take four
    // bytes because 100,001 objects cannot be numbered in two.
    out += std::string(6, '\0');
    out += '\x04';  // offset size
    out += '\x04';  // reference size
    be(out, objects, 8);
    be(out, 0, 8);
    be(out, table, 8);
    return out;
}

// The XML counterpart of binaryChain: `depth` arrays around the number 7. The number adds no
// level, so xmlChain(512) sits exactly on the limit.
std::string xmlChain(size_t depth) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (size_t i = 0; i < depth; ++i) out += "<array>";
    out += "<integer>7</integer>";
    for (size_t i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>\n";
}

// libplist builds, reads and frees its trees recursively: lists nested deeper than the reader takes
// are refused before they reach it, whatever their form.
TEST(PropertyList, DeepOrCyclicListsAreRefusedWithAnError) {
    const char* const deep = "is nested deeper than 512 levels";
    struct Case {
        const char* what;
        std::string bytes;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"binary, 512 levels", binaryChain(512), nullptr},
        {"binary, 513 levels", binaryChain(513), deep},
        {"binary, 100,000 levels", binaryChain(100000), deep},
        {"binary, an array holding itself", binaryChain(3, true), "has a container that holds itself"},
        {"XML, 512 levels", xmlChain(512), nullptr},
        {"XML, 513 levels", xmlChain(513), deep},
        {"XML, 1,000,000 levels", xmlChain(1000000), deep},
        {"XML, markup inside comments does not count", "<plist><!-- " + std::string(2000, '<') + "a> --><array/></plist>", nullptr},
    };
    for (const auto& c : cases) {
        Ref<NSError> error;
        Ref<objc_object> read = NSPropertyListSerialization::propertyListWithData(NSData::dataWithString(c.bytes), 0, nullptr, &error);
        // One check covers both kinds of row: a list is returned exactly when no refusal is
        // expected.
        EXPECT_EQ(read != nullptr, c.refusal == nullptr) << c.what;
        if (c.refusal) {
            ASSERT_TRUE(error) << c.what;
            EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.what;
            // The message is searched for a fragment because the error code is the same for every
            // unreadable list; only the text shows that the intended check refused it.
            EXPECT_NE(error->description()->utf8().find(c.refusal), std::string::npos) << error->description()->utf8();
        }
    }
}

// Reads bytes without asking for the format found. The error pointer may be left out when the
// caller checks only the result.
Ref<objc_object> readList(const std::string& bytes, NSPropertyListReadOptions options, Ref<NSError>* error = nullptr) {
    return NSPropertyListSerialization::propertyListWithData(NSData::dataWithString(bytes), options, nullptr, error);
}

// A binary list is a graph: an object referred to from several places is decoded once, and a list
// that would stand for more objects than it may make (its references, or 65,536 when that is more)
// is refused before anything is made.
TEST(PropertyList, SharedObjectsAreDecodedOnceAndTheirExpansionIsBounded) {
    const char* const tooMany = "stands for more objects through shared references than it may make";
    // Object 0 is an array with 100,000 references, all to object 1, the text. That is more than
    // 65,536, but the list's own reference count raises the bound, so it is read.
    std::vector<ListObject> oneTextManyTimes{{ListObject::Array, std::vector<uint32_t>(100000, 1)}, {ListObject::Text, {}}};
    struct Case {
        const char* what;
        std::string bytes;
        const char* refusal;  // nullptr: read
    } cases[] = {
        {"arrays each holding the next twice, 100 levels", doublingList(100), tooMany},
        {"arrays each holding the next twice, 16 levels (131,071 objects)", doublingList(16), tooMany},
        {"arrays each holding the next twice, 14 levels (32,767 objects)", doublingList(14), nullptr},
        {"one text referred to 100,000 times", binaryList(oneTextManyTimes), nullptr},
    };
    for (const auto& c : cases) {
        // Both options are tried because they build differently: immutable objects can be shared,
        // whereas a mutable read makes a separate copy for each reference. The bound has to give
        // the same answer for both.
        for (auto options : {NSPropertyListImmutable, NSPropertyListMutableContainersAndLeaves}) {
            Ref<NSError> error;
            Ref<objc_object> read = readList(c.bytes, options, &error);
            EXPECT_EQ(read != nullptr, c.refusal == nullptr) << c.what << ", options " << options;
            if (c.refusal) {
                ASSERT_TRUE(error) << c.what;
                EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.what;
                EXPECT_NE(error->description()->utf8().find(c.refusal), std::string::npos) << error->description()->utf8();
            }
        }
    }

    // [A, A] with A = [7, 7]: immutable objects are shared; mutable containers are each their own.
    std::string twice = binaryList({{ListObject::Array, {1, 1}}, {ListObject::Array, {2, 2}}, {ListObject::Seven, {}}});
    Ref<objc_object> shared = readList(twice, NSPropertyListImmutable);
    auto* outer = objc::dyn<NSArray>(shared.get());
    ASSERT_TRUE(outer);
    ASSERT_EQ(outer->count(), 2u);
    // Compares addresses, not contents: both places must hold the very same array.
    EXPECT_EQ(outer->objectAtIndex(0), outer->objectAtIndex(1));
    EXPECT_EQ(objc::dyn<NSArray>(outer->objectAtIndex(0))->at<NSNumber>(1)->longLongValue(), 7);
    Ref<objc_object> mutableRead = readList(twice, NSPropertyListMutableContainers);
    auto* mutableOuter = objc::dyn<NSMutableArray>(mutableRead.get());
    ASSERT_TRUE(mutableOuter);
    EXPECT_NE(mutableOuter->objectAtIndex(0), mutableOuter->objectAtIndex(1));
    EXPECT_TRUE(objc::isEqual(mutableOuter->objectAtIndex(0), mutableOuter->objectAtIndex(1)));
    // Shows why mutable containers are not shared: adding 8 to the first array must leave the
    // second with its two items.
    objc::dyn<NSMutableArray>(mutableOuter->objectAtIndex(0))->addObject(NSInt(8));
    EXPECT_EQ(objc::dyn<NSArray>(mutableOuter->objectAtIndex(1))->count(), 2u);
}

// The keyed unarchiver reads through libplist, which copies a shared object for each reference: the
// same bound keeps it from expanding a small archive into more objects than memory holds.
TEST(PropertyList, TheKeyedUnarchiverRefusesAnExpandingList) {
    Ref<NSError> error;
    Ref<NSData> archive = NSData::dataWithString(doublingList(100));
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(archive, &error));
    ASSERT_TRUE(error);
    // The unarchiver reports its own error code, not the property list reader's, while the message
    // still tells the cause.
    EXPECT_EQ(error->code(), NSCoderReadCorruptError);
    EXPECT_NE(error->description()->utf8().find("stands for more objects"), std::string::npos)
        << error->description()->utf8();
}

// The expanding list is refused within a bounded amount of memory: the read runs in this program
// again, for this test alone, with its address space held to 256 MB more than it uses at the start
// (a reader that expanded the references would run out and crash there).
constexpr const char* kBoundedMemory = "VANTORA_PLIST_BOUNDED_MEMORY";

// Matches the variables through which GoogleTest takes its settings, such as GTEST_FILTER. It is
// handed to environmentWith when the second process is started.
bool isTestFrameworkSetting(std::string_view name) { return name.starts_with("GTEST_"); }

TEST(PropertyList, AnExpandingListIsRefusedWithinBoundedMemory) {
    // The variable tells the two runs apart. Without it this is the ordinary run, which starts the
    // program again with the variable set and returns; with it this is the second run, which does
    // the reading below.
    if (!std::getenv(kBoundedMemory)) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Limits the second run to this one test, so nothing else runs under the memory cap.
        std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        std::string log = NSTemporaryDirectory()->utf8() + "bounded-memory.log";
        // /proc/self/exe is a link to the running program, which starts the same test binary
        // whatever name or directory it was launched from.
        test_support::ChildProcess alone({std::filesystem::read_symlink("/proc/self/exe").string(), filter},
                                         test_support::environmentWith({{kBoundedMemory, "1"}}, isTestFrameworkSetting), log);
        // The cap is never set in this process. It would last for every later test, since an
        // unprivileged process cannot raise a hard limit again.
        test_support::expectCleanEnding(alone.wait(std::chrono::seconds(120)), log, "the bounded read");
        return;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // Left out under AddressSanitizer, which reserves a huge range of addresses for its own
    // records and cannot work within such a cap.
    std::ifstream status("/proc/self/status");
    std::string line;
    rlim_t used = 0;
    // The line looks like "VmSize:   12345 kB". Seven characters are skipped, stoull passes over
    // the spaces and stops at the unit, and the factor 1024 turns the figure into bytes.
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
    // Zero would mean the line was not found, and the cap would then ignore what the process
    // already uses.
    ASSERT_GT(used, 0u);
    // 256u << 20 is 268,435,456 bytes. The limit is on address space, so what is already mapped
    // has to be added, or the next allocation could fail before the read begins.
    rlimit cap{used + (256u << 20), used + (256u << 20)};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
#endif
    for (auto options : {NSPropertyListImmutable, NSPropertyListMutableContainersAndLeaves}) {
        Ref<NSError> error;
        EXPECT_FALSE(readList(doublingList(100), options, &error));
        EXPECT_TRUE(error);
    }
}

}  // namespace
