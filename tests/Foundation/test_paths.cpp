// Path helpers, percent encoding, character sets and UTF conversions of NSString.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "FoundationTestSupport.h"

namespace {

using foundation_test::s;

// Joins the components with "|" so one string comparison covers the whole array. A nil array
// becomes "<nil>" and an empty one "", which keeps the two apart: the "" row of kPaths expects an
// empty array, not nil. The separator goes in only once something has been written, so ["/",
// "tmp"] gives "/|tmp".
std::string pathsJoined(const Ref<NSArray>& a) {
    if (!a) return "<nil>";
    std::string out;
    for (NSString* c : a->of<NSString>()) out += (out.empty() ? "" : "|") + c->utf8();
    return out;
}

// One input path with the expected result of each of the five path methods the first test calls.
// Rows are positional, so a new field has to be added to every row in the same place.
struct PathCase {
    const char* path;
    const char* last;
    const char* ext;
    const char* deletingLast;
    const char* deletingExt;
    const char* components;  // joined with "|"
};

// The platform's documented edge cases: root stays root, trailing slashes are dropped, a leading
// dot is not an extension, "" stays "".
const PathCase kPaths[] = {
    {"/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp", "/tmp/scratch", "/|tmp|scratch.tiff"},
    {"/tmp/scratch", "scratch", "", "/tmp", "/tmp/scratch", "/|tmp|scratch"},
    {"/tmp/", "tmp", "", "/", "/tmp", "/|tmp|/"},
    {"/tmp", "tmp", "", "/", "/tmp", "/|tmp"},
    {"/", "/", "", "/", "/", "/"},
    {"", "", "", "", "", ""},
    {"scratch///", "scratch", "", "", "scratch", "scratch|/"},
    {"tmp//scratch", "scratch", "", "tmp", "tmp/scratch", "tmp|scratch"},
    {"scratch.tiff", "scratch.tiff", "tiff", "", "scratch", "scratch.tiff"},
    {".scratch.tiff", ".scratch.tiff", "tiff", "", ".scratch", ".scratch.tiff"},
    {"/scratch..tiff", "scratch..tiff", "tiff", "/", "/scratch.", "/|scratch..tiff"},
    {".tiff", ".tiff", "", "", ".tiff", ".tiff"},
    {"/dir.d/file", "file", "", "/dir.d", "/dir.d/file", "/|dir.d|file"},
    {"scratch.bundle/", "scratch.bundle", "bundle", "", "scratch", "scratch.bundle|/"},
    {"name.", "name.", "", "", "name.", "name."},
};

}  // namespace

TEST(NSStringPaths, ComponentsAndExtensionsFollowThePlatformsEdgeCases) {
    for (const auto& c : kPaths) {
        // Five expectations share this loop, so the trace is what tells which path a failure
        // belongs to.
        SCOPED_TRACE(c.path);
        Ref<NSString> p = NSStr(c.path);
        EXPECT_EQ(s(p->lastPathComponent()), c.last);
        EXPECT_EQ(s(p->pathExtension()), c.ext);
        EXPECT_EQ(s(p->stringByDeletingLastPathComponent()), c.deletingLast);
        EXPECT_EQ(s(p->stringByDeletingPathExtension()), c.deletingExt);
        // A trailing slash is dropped by lastPathComponent but stays here as a final "/"
        // component: "/tmp/" has the last component "tmp", yet splits into "/", "tmp", "/".
        EXPECT_EQ(pathsJoined(p->pathComponents()), c.components);
    }
}

TEST(NSStringPaths, AppendingComponentsAndExtensions) {
    // Exactly one slash ends up between base and component, whether the base brings one, the
    // component brings one, or neither does. An empty side adds no slash at all, and the component
    // itself is tidied too: "/tmp" with "/a//b/" gives "/tmp/a/b".
    struct { const char* base; const char* comp; const char* out; } append[] = {
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
        {"/", "scratch.tiff", "/scratch.tiff"},
        {"", "scratch.tiff", "scratch.tiff"},
        {"/tmp", "", "/tmp"},
        {"/tmp", "/a//b/", "/tmp/a/b"},
        {"a", "b", "a/b"},
    };
    for (auto& c : append) EXPECT_EQ(s(NSStr(c.base)->stringByAppendingPathComponent(c.comp)), c.out) << c.base;

    // An extension is added after whatever is there, never in place of an old one, and trailing
    // slashes go first, so "/tmp/" becomes "/tmp.tiff". "/" and "" hold no name to extend, so the
    // result is nil.
    struct { const char* base; const char* ext; const char* out; } exts[] = {
        {"/tmp/scratch.old", "tiff", "/tmp/scratch.old.tiff"},
        {"/tmp/scratch.", "tiff", "/tmp/scratch..tiff"},
        {"/tmp/", "tiff", "/tmp.tiff"},
        {"scratch", "tiff", "scratch.tiff"},
        {"/", "tiff", "<nil>"},
        {"", "tiff", "<nil>"},
    };
    for (auto& c : exts) EXPECT_EQ(s(NSStr(c.base)->stringByAppendingPathExtension(c.ext)), c.out) << c.base;
}

TEST(NSStringPaths, PathWithComponentsInvertsPathComponents) {
    // Only paths already in their plain form come back unchanged. One such as "tmp//scratch" loses
    // its doubled slash when split, so it could not be listed here.
    for (const char* p : {"/tmp/scratch", "tmp/scratch", "/", "a"})
        EXPECT_EQ(s(NSString::pathWithComponents(NSStr(p)->pathComponents())), p);
    // The final "/" that pathComponents yields for a trailing slash is dropped on joining, so
    // "/tmp/" split and joined again ends as "/tmp".
    EXPECT_EQ(s(NSString::pathWithComponents(NSArray::of("/"_ns, "tmp"_ns, "/"_ns))), "/tmp");
    EXPECT_EQ(s(NSString::pathWithComponents(NSArray::array())), "");
}

TEST(NSStringPaths, StandardizingResolvesDotsAndTilde) {
    const char* oldHome = getenv("HOME");
    // The value is copied before HOME is changed, because setenv may invalidate the pointer getenv
    // returned. After this oldHome is only compared with null, which tells an unset HOME from an
    // empty one.
    std::string saved = oldHome ? oldHome : "";
    setenv("HOME", "/home/tester", 1);
    struct { const char* in; const char* out; } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/", "/a/b"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"//a///b", "/a/b"},
        {"a/./b", "a/b"},
        {"../a", "../a"},  // relative paths keep ".."
        {"~/docs/../x", "/home/tester/x"},
        {"", ""},
    };
    // In an absolute path ".." cannot climb above the root: in "/a/../../b" the first ".." removes
    // "a", the second finds nothing left, and "/b" remains. For "~/docs/../x" the tilde is
    // expanded and the ".." then removes "docs".
    for (auto& c : cases) EXPECT_EQ(s(NSStr(c.in)->stringByStandardizingPath()), c.out) << c.in;
    EXPECT_EQ(s(NSStr("~")->stringByExpandingTildeInPath()), "/home/tester");
    EXPECT_EQ(s(NSStr("~/a/")->stringByExpandingTildeInPath()), "/home/tester/a");
    // A tilde counts only at the start of the path. One further in is an ordinary name, and one
    // followed by an unknown user is left as it stands.
    EXPECT_EQ(s(NSStr("/x/~")->stringByExpandingTildeInPath()), "/x/~");
    EXPECT_EQ(s(NSStr("~no_such_user_here/a")->stringByExpandingTildeInPath()), "~no_such_user_here/a");
    // The environment belongs to the whole process, so later tests would see the changed HOME. The
    // checks above are EXPECT rather than ASSERT, which lets a failing run still get here.
    if (oldHome) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}

TEST(NSStringPercentEncoding, URLSetsEncodeWhatTheirPartMayNotHold) {
    // The text mixes characters on which the URL sets differ (/ ? ; @) with some that all four
    // treat alike: the space, # and é are escaped each time, = and & are kept. The é becomes two
    // escapes, one for each of its UTF-8 bytes.
    Ref<NSString> text = NSStr("a b/c?d=e&f#g;h@é");
    // The path set keeps "/" and "@" but escapes "?" and ";". The query set below keeps all four
    // of these.
    EXPECT_EQ(s(text->stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet::URLPathAllowedCharacterSet())),
              "a%20b/c%3Fd=e&f%23g%3Bh@%C3%A9");
    EXPECT_EQ(s(text->stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet::URLQueryAllowedCharacterSet())),
              "a%20b/c?d=e&f%23g;h@%C3%A9");
    // The host and user sets escape "/", "?" and "@", which would end their part of a URL, and
    // keep ";". For this text the two give the same result.
    EXPECT_EQ(s(text->stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet::URLHostAllowedCharacterSet())),
              "a%20b%2Fc%3Fd=e&f%23g;h%40%C3%A9");
    EXPECT_EQ(s(text->stringByAddingPercentEncodingWithAllowedCharacters(NSCharacterSet::URLUserAllowedCharacterSet())),
              "a%20b%2Fc%3Fd=e&f%23g;h%40%C3%A9");
    // Emoji outside the BMP encode as their four UTF-8 bytes.
    EXPECT_EQ(s(NSStr("😀")->stringByAddingPercentEncodingWithAllowedCharacters(
                  NSCharacterSet::URLPathAllowedCharacterSet())),
              "%F0%9F%98%80");
}

TEST(NSStringPercentEncoding, RemovingIsNilForMalformedEscapes) {
    // Decoding can fail in two ways. "%", "%2" and "a%zz" lack two hex digits, while "%FF" and
    // "%C3" are well-formed escapes whose bytes are not complete UTF-8. Hex digits are read in
    // either case.
    struct { const char* in; const char* out; } cases[] = {
        {"a%20b", "a b"}, {"%C3%A9", "é"}, {"%c3%a9", "é"}, {"plain", "plain"}, {"", ""},
        {"%", "<nil>"}, {"%2", "<nil>"}, {"a%zz", "<nil>"}, {"%FF", "<nil>"} /* not UTF-8 */, {"%C3", "<nil>"},
    };
    for (auto& c : cases) EXPECT_EQ(s(NSStr(c.in)->stringByRemovingPercentEncoding()), c.out) << c.in;
}

TEST(NSCharacterSet, WhitespaceIsSpaceSeparatorsAndTabOnly) {
    NSCharacterSet* ws = NSCharacterSet::whitespaceCharacterSet();
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u2003', U'\u3000', U'\u202F'}) EXPECT_TRUE(ws->characterIsMember(c)) << int(c);
    // U+2028 is a line separator and belongs with the newlines. U+200B, the zero width space, is a
    // format character despite its name, so neither is a member.
    for (char32_t c : {U'\n', U'\r', U'a', U'\u2028', U'\u200B'}) EXPECT_FALSE(ws->characterIsMember(c)) << int(c);
    NSCharacterSet* wsn = NSCharacterSet::whitespaceAndNewlineCharacterSet();
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\u0085', U'\u2028'}) EXPECT_TRUE(wsn->characterIsMember(c)) << int(c);
    EXPECT_FALSE(wsn->characterIsMember(U'x'));
}

TEST(NSCharacterSet, DigitsAlphanumericsCustomAndInverted) {
    NSCharacterSet* d = NSCharacterSet::decimalDigitCharacterSet();
    EXPECT_TRUE(d->characterIsMember(U'7'));
    EXPECT_TRUE(d->characterIsMember(U'\u0663'));  // Arabic-Indic three
    EXPECT_FALSE(d->characterIsMember(U'a'));
    EXPECT_FALSE(d->characterIsMember(U'\u00BD'));  // a fraction is not a decimal digit
    NSCharacterSet* an = NSCharacterSet::alphanumericCharacterSet();
    // U+0301 is a combining accent: marks count as alphanumeric, so a letter written as base plus
    // accent is accepted whole.
    for (char32_t c : {U'a', U'Z', U'5', U'é', U'ж', U'\u0301'}) EXPECT_TRUE(an->characterIsMember(c)) << int(c);
    for (char32_t c : {U' ', U'-', U'!', U'\u2003'}) EXPECT_FALSE(an->characterIsMember(c)) << int(c);

    // The emoji needs two UTF-16 units, so this shows that the set is built from whole code points
    // and not from single units.
    Ref<NSCharacterSet> custom = NSCharacterSet::characterSetWithCharactersInString("ab😀");
    EXPECT_TRUE(custom->characterIsMember(U'b'));
    EXPECT_TRUE(custom->characterIsMember(U'😀'));
    EXPECT_FALSE(custom->characterIsMember(U'c'));
    Ref<NSCharacterSet> inv = custom->invertedSet();
    EXPECT_FALSE(inv->characterIsMember(U'a'));
    EXPECT_TRUE(inv->characterIsMember(U'c'));
}

TEST(UTFHelpers, RoundTripsAndRejectsInvalidUTF8) {
    std::string text = "aé€😀";
    std::u16string u = objc::utf::toUTF16(text);
    // a, é and € take one unit each and the emoji two, 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(u.size(), 5u);  // the emoji is a surrogate pair
    EXPECT_EQ(objc::utf::fromUTF16(u), text);
    EXPECT_EQ(objc::utf::toScalars(text), (std::vector<char32_t>{U'a', U'é', U'€', U'😀'}));
    std::string out;
    for (char32_t c : objc::utf::toScalars(text)) objc::utf::appendScalar(out, c);
    EXPECT_EQ(out, text);
    EXPECT_EQ(objc::utf::fromUTF16(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // lone surrogate -> U+FFFD

    EXPECT_TRUE(objc::utf::isValidUTF8(text));
    EXPECT_TRUE(objc::utf::isValidUTF8(""));
    // The two uncommented cases are a lead byte with no continuation byte after it and a
    // continuation byte with no lead byte before it.
    for (std::string bad : {std::string("\xC3"), std::string("\xC0\xAF") /* overlong */,
                            std::string("\xED\xA0\x80") /* surrogate */, std::string("\xF4\x90\x80\x80") /* > 10FFFF */,
                            std::string("\x80")})
        EXPECT_FALSE(objc::utf::isValidUTF8(bad));
}
