// NSURL parsing, relative resolution, path edits, file URLs; NSURLComponents and query items.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSURL.h"
#include "Foundation/NSValue.h"

namespace {
std::string urlS(const Ref<NSString>& v) { return v ? v->utf8() : std::string("<nil>"); }
std::string str(const Ref<NSURL>& u) { return u ? u->absoluteString()->utf8() : std::string("<nil>"); }
}  // namespace

TEST(NSURLParsing, PartsOfValidURLs) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        long port;  // -1: none
        const char* user;
        const char* password;
        const char* path;
        const char* query;
        const char* fragment;
    } cases[] = {
        {"https://example.com", "https", "example.com", -1, "<nil>", "<nil>", "", "<nil>", "<nil>"},
        {"https://u:p%40ss@example.com:8443/a/b%20c/?q=1&r#frag", "https", "example.com", 8443, "u", "p@ss", "/a/b c",
         "q=1&r", "frag"},
        {"http://[::1]:8080/x", "http", "::1", 8080, "<nil>", "<nil>", "/x", "<nil>", "<nil>"},
        {"file:///tmp/a%20b.txt", "file", "<nil>", -1, "<nil>", "<nil>", "/tmp/a b.txt", "<nil>", "<nil>"},
        {"mailto:someone@example.com", "mailto", "<nil>", -1, "<nil>", "<nil>", "someone@example.com", "<nil>", "<nil>"},
        {"relative/path?x=1", "<nil>", "<nil>", -1, "<nil>", "<nil>", "relative/path", "x=1", "<nil>"},
        {"/absolute/only", "<nil>", "<nil>", -1, "<nil>", "<nil>", "/absolute/only", "<nil>", "<nil>"},
        {"http://host:/p", "http", "host", -1, "<nil>", "<nil>", "/p", "<nil>", "<nil>"},
        {"?q", "<nil>", "<nil>", -1, "<nil>", "<nil>", "", "q", "<nil>"},
        {"s+v.1-x:/p:q", "s+v.1-x", "<nil>", -1, "<nil>", "<nil>", "/p:q", "<nil>", "<nil>"},
        {"a/b:c", "<nil>", "<nil>", -1, "<nil>", "<nil>", "a/b:c", "<nil>", "<nil>"},
        {"http://h/a?b?c:d#e?f/g", "http", "h", -1, "<nil>", "<nil>", "/a", "b?c:d", "e?f/g"},
        {"http://u@h.org/", "http", "h.org", -1, "u", "<nil>", "/", "<nil>", "<nil>"},
        {"https://en.wikipedia.org/wiki/File:Hydrogen_lines_visible.png", "https", "en.wikipedia.org", -1, "<nil>",
         "<nil>", "/wiki/File:Hydrogen_lines_visible.png", "<nil>", "<nil>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Ref<NSURL> u = NSURL::URLWithString(c.text);
        ASSERT_TRUE(u);
        EXPECT_EQ(urlS(u->absoluteString()), c.text);  // kept as written
        EXPECT_EQ(urlS(u->scheme()), c.scheme);
        EXPECT_EQ(urlS(u->host()), c.host);
        if (c.port < 0) {
            EXPECT_FALSE(u->port());
        } else {
            ASSERT_TRUE(u->port());
            EXPECT_EQ(u->port()->longLongValue(), c.port);
        }
        EXPECT_EQ(urlS(u->user()), c.user);
        EXPECT_EQ(urlS(u->password()), c.password);
        EXPECT_EQ(urlS(u->path()), c.path);
        EXPECT_EQ(urlS(u->query()), c.query);
        EXPECT_EQ(urlS(u->fragment()), c.fragment);
    }
}

TEST(NSURLParsing, InvalidTextGivesNil) {
    for (const char* bad : {"", "has space", "http://exa mple.com", "http://host/a b", "http://host/%zz", "http://host/%4",
                            "http://host:80a/", "http://host/<tag>", "http://host/\"q\"", "1http://x", "a#b#c",
                            "http://host/{x}", "http://[::1/x", "http://h/p|q", "http://h/\xC3\xA9", ":x", "1a:b",
                            "http://h/p?[x]", "http://h/#a[", "http://h/p]", "http://h]/", "http://a@b@c/", "http://a:b:c/",
                            "http://[::1]x/", "http://h:99999999999/", "http://h/%", "http://h/%4g"})
        EXPECT_FALSE(NSURL::URLWithString(bad)) << bad;
    EXPECT_FALSE(NSURL::URLWithString(static_cast<NSString*>(nullptr)));
}

TEST(NSURLParsing, RelativeReferencesResolveAgainstTheBase) {
    Ref<NSURL> base = NSURL::URLWithString("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    // Examples of RFC 3986 section 5.4.
    struct { const char* ref; const char* out; } cases[] = {
        {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},    {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},          {"//g", "http://g"},          {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},   {"#s", "http://a/b/c/d;p?q#s"}, {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},      {"../../g", "http://a/g"},    {"../../../g", "http://a/g"},
        {"g;x=1/../y", "http://a/b/c/y"}, {"https://other/x", "https://other/x"},
    };
    for (auto& c : cases) {
        Ref<NSURL> u = NSURL::URLWithString(c.ref, base);
        ASSERT_TRUE(u) << c.ref;
        EXPECT_EQ(str(u), c.out) << c.ref;
        EXPECT_EQ(urlS(u->relativeString()), c.ref);
    }
    Ref<NSURL> rel = NSURL::URLWithString("g?y", base);
    EXPECT_EQ(rel->baseURL(), base.get());
    EXPECT_EQ(urlS(rel->description()), "g?y -- http://a/b/c/d;p?q");
    EXPECT_EQ(urlS(rel->path()), "/b/c/g");
    EXPECT_EQ(urlS(rel->relativePath()), "g");
}

TEST(NSURLPaths, EditsOfWebURLs) {
    Ref<NSURL> u = NSURL::URLWithString("https://h.com/a/b.json?x=1");
    EXPECT_EQ(str(u->URLByAppendingPathComponent("c d")), "https://h.com/a/b.json/c%20d?x=1");
    EXPECT_EQ(str(u->URLByAppendingPathComponent("dir/")), "https://h.com/a/b.json/dir/?x=1");
    EXPECT_EQ(str(u->URLByDeletingPathExtension()), "https://h.com/a/b?x=1");
    EXPECT_EQ(str(u->URLByDeletingPathExtension()->URLByAppendingPathExtension("txt")), "https://h.com/a/b.txt?x=1");
    EXPECT_EQ(str(u->URLByDeletingLastPathComponent()), "https://h.com/a/?x=1");
    EXPECT_EQ(urlS(u->lastPathComponent()), "b.json");
    EXPECT_EQ(urlS(u->pathExtension()), "json");
    EXPECT_EQ(u->pathComponents()->count(), 3u);  // "/", "a", "b.json"
    EXPECT_EQ(str(NSURL::URLWithString("https://h.com")->URLByAppendingPathComponent("x")), "https://h.com/x");
    EXPECT_EQ(str(NSURL::URLWithString("https://h.com/")->URLByDeletingLastPathComponent()), "https://h.com/../");
    EXPECT_EQ(str(NSURL::URLWithString("https://h.com/a/")->URLByDeletingLastPathComponent()), "https://h.com/");
    EXPECT_EQ(str(NSURL::URLWithString("a")->URLByDeletingLastPathComponent()), "./");
    EXPECT_EQ(str(NSURL::URLWithString("https://h.com/a/./b/../c")->URLByStandardizingPath()), "https://h.com/a/c");
    EXPECT_EQ(str(NSURL::URLWithString("https://h.com/../../x")->URLByStandardizingPath()), "https://h.com/x");
}

TEST(NSURLFiles, FileURLsEncodeAndDecodeTheirPaths) {
    Ref<NSURL> f = NSURL::fileURLWithPath("/tmp/dir name/a#b.txt", false);
    EXPECT_EQ(str(f), "file:///tmp/dir%20name/a%23b.txt");
    EXPECT_TRUE(f->isFileURL());
    EXPECT_EQ(urlS(f->path()), "/tmp/dir name/a#b.txt");
    EXPECT_EQ(urlS(f->lastPathComponent()), "a#b.txt");
    EXPECT_EQ(str(NSURL::fileURLWithPath("/tmp/x", true)), "file:///tmp/x/");
    EXPECT_EQ(urlS(NSURL::fileURLWithPath("/tmp/x", true)->path()), "/tmp/x");
    // An existing folder gets its trailing slash without being told.
    EXPECT_EQ(str(NSURL::fileURLWithPath("/")), "file:///");
    Ref<NSURL> dir = NSURL::fileURLWithPath("/tmp/x/", true);
    EXPECT_EQ(str(dir->URLByAppendingPathComponent("y.txt", false)), "file:///tmp/x/y.txt");
    EXPECT_EQ(str(dir->URLByAppendingPathComponent("y.txt", false)->URLByDeletingLastPathComponent()), "file:///tmp/x/");
    EXPECT_EQ(str(NSURL::fileURLWithPath("/a/b/../c/./d", false)->URLByStandardizingPath()), "file:///a/c/d");
    EXPECT_FALSE(NSURL::URLWithString("https://h/")->isFileURL());
    // Relative paths are taken from the current folder.
    Ref<NSURL> relative = NSURL::fileURLWithPath("some-file.txt", false);
    EXPECT_TRUE(relative->path()->isAbsolutePath());
    EXPECT_TRUE(relative->path()->hasSuffix("/some-file.txt"));
}

TEST(NSURLIdentity, EqualityHashAndDescriptionAreRuntimeMethods) {
    Ref<NSURL> a = NSURL::URLWithString("https://h/x");
    Ref<NSURL> b = NSURL::URLWithString("https://h/x");
    Ref<NSURL> c = NSURL::URLWithString("https://h/y");
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    EXPECT_FALSE(a->isEqual("https://h/x"_ns));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(urlS(a->description()), "https://h/x");
    // Equal by absolute text, also when one is built relative to a base.
    Ref<NSURL> rel = NSURL::URLWithString("x", NSURL::URLWithString("https://h/"));
    EXPECT_TRUE(rel->isEqual(a));
}

TEST(NSURLComponents, ReadsAndReplacesParts) {
    Ref<NSURLComponents> c = NSURLComponents::componentsWithString("https://user@h.com:8080/a%20b?x=1&y#top");
    ASSERT_TRUE(c);
    EXPECT_EQ(urlS(c->scheme()), "https");
    EXPECT_EQ(urlS(c->user()), "user");
    EXPECT_EQ(urlS(c->host()), "h.com");
    EXPECT_EQ(c->port()->intValue(), 8080);
    EXPECT_EQ(urlS(c->path()), "/a b");
    EXPECT_EQ(urlS(c->percentEncodedPath()), "/a%20b");
    EXPECT_EQ(urlS(c->query()), "x=1&y");
    EXPECT_EQ(urlS(c->fragment()), "top");

    c->setPath("/new path/ü"_ns);
    c->setQuery("k=v w"_ns);
    c->setPort(nullptr);
    c->setFragment(nullptr);
    EXPECT_EQ(str(c->URL()), "https://user@h.com/new%20path/%C3%BC?k=v%20w");

    c->setPercentEncodedPath("/already%20done"_ns);
    EXPECT_EQ(urlS(c->path()), "/already done");
    EXPECT_THROW(c->setPercentEncodedPath("/bad path"_ns), objc::Exception);

    // A host needs an absolute path.
    c->setPath("relative"_ns);
    EXPECT_FALSE(c->URL());

    Ref<NSURLComponents> blank = NSURLComponents::components();
    blank->setScheme("http"_ns);
    blank->setHost("example.org"_ns);
    blank->setPath("/p"_ns);
    EXPECT_EQ(str(blank->URL()), "http://example.org/p");
    EXPECT_THROW(blank->setScheme("1bad"_ns), objc::Exception);

    EXPECT_FALSE(NSURLComponents::componentsWithString("bad url"));
}

TEST(NSURLComponents, QueryItemsRoundTrip) {
    Ref url2 = NSURL::URLWithString("https://h/p?a=1&b&c=x%20y&d=");
    Ref<NSURLComponents> c = NSURLComponents::componentsWithURL(url2);
    Ref<NSArray> items = c->queryItems();
    ASSERT_EQ(items->count(), 4u);
    auto* a = items->at<NSURLQueryItem>(0);
    EXPECT_EQ(urlS(a->name()), "a");
    EXPECT_EQ(urlS(a->value()), "1");
    EXPECT_EQ(items->at<NSURLQueryItem>(1)->value(), nullptr);
    EXPECT_EQ(urlS(items->at<NSURLQueryItem>(2)->value()), "x y");
    EXPECT_EQ(urlS(items->at<NSURLQueryItem>(3)->value()), "");

    Ref list2 = NSArray::of(NSURLQueryItem::queryItemWithName("q"_ns, "a&b=c d+e"_ns), NSURLQueryItem::queryItemWithName("k=1"_ns, nullptr));
    c->setQueryItems(list2);
    EXPECT_EQ(urlS(c->percentEncodedQuery()), "q=a%26b=c%20d+e&k%3D1");
    EXPECT_EQ(str(c->URL()), "https://h/p?q=a%26b=c%20d+e&k%3D1");
    EXPECT_TRUE(c->queryItems()->at<NSURLQueryItem>(0)->isEqual(
        NSURLQueryItem::queryItemWithName("q"_ns, "a&b=c d+e"_ns)));
    c->setQueryItems(nullptr);
    EXPECT_EQ(str(c->URL()), "https://h/p");
    EXPECT_FALSE(c->queryItems());
}

namespace {

// Everything a URL answers about its parts, in one line.
std::string answers(NSURL* u) {
    if (!u) return "<nil>";
    const objc::URLParts& p = u->parts();
    std::string port = u->port() ? std::to_string(u->port()->longLongValue()) : "-";
    return urlS(u->absoluteString()) + " | " + urlS(u->relativeString()) + " | " + urlS(u->scheme()) + " | " + urlS(u->user()) + " | " +
           urlS(u->password()) + " | " + urlS(u->host()) + " | " + port + " | " + urlS(u->path()) + " | " + urlS(u->query()) + " | " +
           urlS(u->fragment()) + " | " + urlS(u->description()) + " | " + p.text() + (p.emptyPort ? " emptyPort" : "") +
           (u->hasDirectoryPath() ? " dir" : "") + (u->isFileURL() ? " file" : "");
}

// Parts field by field.
std::string partsText(const objc::URLParts& p) {
    return p.scheme + "|" + (p.hasAuthority ? "//" : "") + (p.hasUser ? "u:" + p.user : "") + (p.hasPassword ? "p:" + p.password : "") +
           "|" + p.host + "|" + (p.port ? std::to_string(*p.port) : "-") + (p.emptyPort ? ":" : "") + "|" + p.path + "|" +
           (p.hasQuery ? "?" + p.query : "") + "|" + (p.hasFragment ? "#" + p.fragment : "");
}

// The parts the parser gives for the text (nil for invalid text).
std::string partsOf(std::string_view text) {
    objc::URLParts p;
    return objc::URLParts::parse(text, p) ? partsText(p) : "<nil>";
}

// Valid texts of every kind of part, and invalid ones.
const char* const kTexts[] = {
    "https://u:p%40ss@example.com:8443/a/b%20c/?q=1&r#frag",
    "g",
    "http://[::1]:8080/x?y#z",
    "/absolute/only",
    "http://host:/p",
    "?q",
    "#f",
    "mailto:someone@example.com",
    "https://en.wikipedia.org/wiki/File:Hydrogen_spectrum_visible.png",
    "has space",
    "http://h/%zz",
    "",
    "file:///tmp/a%20b.txt",
    "s+v.1-x:/p:q",
    "//other.host/x",
    "../../g",
    "http://u@h.org/",
    "a/b:c",
    "http://h:99999999999/",
    "http://[::1]x/",
    "http://a@b@c/",
    "http://a:b:c/",
    "http://h/p]",
    "http://h]/",
    "a#b#c",
    "1a:b",
    ":x",
    "http://h/%4g",
    "http://h/#a[",
    "http://h/p?[x]",
    "http://[v1.x]:/p",
    "http://h:0080/x",
};

}  // namespace

// A URL made of text keeps the text and reads its parts when first asked: it is nil exactly when the
// parser takes no parts from the text, and answers as the parser's parts say, the same whichever URL
// was made before it on the thread or asked about before it.
TEST(NSURLParsing, URLsAnswerAsTheirTextParsedAnew) {
    Ref<NSURL> base = NSURL::URLWithString("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    for (bool withBase : {false, true}) {
        for (const char* text : kTexts) {
            SCOPED_TRACE(std::string(text) + (withBase ? " against a base" : ""));
            Ref<NSURL> here = withBase ? NSURL::URLWithString(text, base) : NSURL::URLWithString(text);
            if (!withBase) {
                EXPECT_EQ(here ? partsText(here->parts()) : "<nil>", partsOf(text));
            }
            std::string fresh;
            std::thread([&] {
                Ref<NSURL> u = withBase ? NSURL::URLWithString(text, base) : NSURL::URLWithString(text);
                fresh = answers(u.get());
            }).join();
            EXPECT_EQ(answers(here.get()), fresh);
            if (here) {
                Ref<NSURLComponents> fromURL = NSURLComponents::componentsWithURL(here);
                Ref<NSURLComponents> fromText = NSURLComponents::componentsWithString(urlS(here->absoluteString()));
                ASSERT_TRUE(fromText);
                EXPECT_EQ(urlS(fromURL->string()), urlS(fromText->string()));
            }
        }
    }
}

// Threads that ask a new URL about its parts at once all get them.
TEST(NSURLParsing, ThreadsAskingANewURLAtOnceGetItsParts) {
    for (int round = 0; round < 20; ++round) {
        Ref<NSURL> u = NSURL::URLWithString("https://user@en.wikipedia.org:8080/wiki/Round_" + std::to_string(round) + "?a=1#b");
        ASSERT_TRUE(u);
        std::vector<std::string> seen(4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = urlS(u->host()) + " " + urlS(u->path()) + " " + urlS(u->query()); });
        for (std::thread& t : threads) t.join();
        for (const std::string& s : seen) EXPECT_EQ(s, "en.wikipedia.org /wiki/Round_" + std::to_string(round) + " a=1");
    }
}
