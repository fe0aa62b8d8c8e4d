// Attributed strings: runs, UTF-16 ranges, edits, enumeration, archives read back independently.
#include "UIKitFixture.h"

#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "support/TestNames.h"

namespace {

using uikit_test::runPython;

// A braced list of key and value pairs converts straight to the parameter, so a test can write
// attributes inline as attrs({{key, value}}).
Ref<NSDictionary> attrs(std::initializer_list<NSDictionary::Entry> pairs) { return NSDictionary::dictionaryWithPairs(pairs); }

// The runs as "length:value-of-key" pieces, for compact comparisons.
std::string runsOf(NSAttributedString* s, NSString* key) {
    std::string out;
    // One piece is printed per run, not per value: two neighbouring runs that differ only in some
    // other key show up as two pieces with the same value here.
    for (auto& r : s->runs()) {
        // A null value means the run lacks the key, and it prints as "-". Each piece ends in a
        // space, so the expected strings end in one too.
        id v = r.attributes->objectForKey(key);
        out += std::to_string(r.length) + ":" + (v ? objc::describe(v) : "-") + " ";
    }
    return out;
}

TEST(AttributedString, PlainStringHasOneRunOverUTF16Length) {
    // "é" is one UTF-16 unit, the emoji two.
    auto s = NSAttributedString::attributedString(NSStr("h\xC3\xA9\xF0\x9F\x98\x80!"), attrs({{"k"_ns, NSInt(1)}}));
    // 1 unit for h, 1 for é, 2 for the emoji and 1 for the exclamation mark make 5, although the
    // UTF-8 text is 1 + 2 + 4 + 1 = 8 bytes long.
    EXPECT_EQ(s->length(), 5u);
    NSRange r;
    // Index 4 is the last valid one. The range that comes back is the whole run around the index,
    // not the single unit asked for.
    NSDictionary* d = s->attributesAtIndex(4, &r);
    EXPECT_EQ(r, NSMakeRange(0, 5));
    Ref objectForKey2 = d->objectForKey("k"_ns);
    Ref number = NSInt(1);
    EXPECT_TRUE(objc::isEqual(objectForKey2, number));
    // An index equal to the length is already out of range and raises.
    EXPECT_THROW(s->attributesAtIndex(5, nullptr), objc::Exception);
}

TEST(AttributedString, EditsSplitAndMergeRuns) {
    auto s = NSMutableAttributedString::attributedString(NSStr("abcdefgh"));
    Ref number = NSInt(1);
    // Ranges are location and length, so (2, 3) covers units 2 to 4 and leaves 2 bare units before
    // it and 3 after.
    s->addAttribute("c"_ns, number, NSMakeRange(2, 3));
    EXPECT_EQ(runsOf(s, "c"_ns), "2:- 3:1 3:- ");
    Ref number2 = NSInt(1);
    s->addAttribute("c"_ns, number2, NSMakeRange(5, 3));  // equal neighbours merge
    EXPECT_EQ(runsOf(s, "c"_ns), "2:- 6:1 ");
    // The range also takes in units 0 and 1, which never had the key; that is allowed. Afterwards
    // the whole text is alike again and falls back to a single run.
    s->removeAttribute("c"_ns, NSMakeRange(0, 8));
    EXPECT_EQ(s->runs().size(), 1u);
    // Only unit 1 changes, so the single run splits into 1 + 1 + 6 units.
    s->setAttributes(attrs({{"d"_ns, NSInt(2)}}), NSMakeRange(1, 1));
    EXPECT_EQ(runsOf(s, "d"_ns), "1:- 1:2 6:- ");
    // The range crosses a run boundary, so "e" is added to each run's own dictionary: unit 0 ends
    // with "e" alone, unit 1 with "d" and "e". That gives the count of 2 below and keeps the run
    // at index 1 one unit long.
    s->addAttributes(attrs({{"e"_ns, NSInt(3)}}), NSMakeRange(0, 2));
    NSRange r;
    NSDictionary* d = s->attributesAtIndex(1, &r);
    EXPECT_EQ(r, NSMakeRange(1, 1));
    EXPECT_EQ(d->count(), 2u);
    Ref number3 = NSInt(1);
    // 7 + 2 = 9 runs past the 8 units of text, so the edit is refused instead of being cut to fit.
    EXPECT_THROW(s->addAttribute("c"_ns, number3, NSMakeRange(7, 2)), objc::Exception);
    // A null value raises; it is not taken as a request to remove the key.
    EXPECT_THROW(s->addAttribute("c"_ns, nullptr, NSMakeRange(0, 1)), objc::Exception);
}

TEST(AttributedString, TextEditsKeepAttributesInPlace) {
    auto s = NSMutableAttributedString::attributedString(NSStr("Hello World"));
    Ref number = NSInt(1);
    // "World" starts at unit 6, after the five letters and the space of "Hello ".
    s->addAttribute("w"_ns, number, NSMakeRange(6, 5));
    // A plain replacement takes the attributes of the first replaced character.
    Ref text = NSStr("Wörld!");
    // The new text has 6 UTF-16 units against the 5 it replaces, so the marked run must grow to 6
    // and the total to 12.
    s->replaceCharactersInRange(NSMakeRange(6, 5), text);
    EXPECT_EQ(s->string()->utf8(), "Hello Wörld!");
    EXPECT_EQ(runsOf(s, "w"_ns), "6:- 6:1 ");
    // Insertion at the start takes no attributes; appending an attributed string keeps its own.
    Ref attributedString2 = NSAttributedString::attributedString(NSStr(">> "));
    s->insertAttributedString(attributedString2, 0);
    // The appended "?" carries "q" but not "w", so it shows as a bare unit at the end. The 9 in
    // front are the 3 inserted units plus the 6 of "Hello ".
    s->appendAttributedString(NSAttributedString::attributedString(NSStr("?"), attrs({{"q"_ns, NSInt(9)}})));
    EXPECT_EQ(s->string()->utf8(), ">> Hello Wörld!?");
    EXPECT_EQ(runsOf(s, "w"_ns), "9:- 6:1 1:- ");
    s->deleteCharactersInRange(NSMakeRange(0, 3));
    // 3 + 12 + 1 = 16 units before the deletion, 13 after it.
    EXPECT_EQ(s->length(), 13u);
    NSRange r;
    Ref number2 = NSInt(1);
    // With the first 3 units gone, the marked run is back at units 6 to 11. Index 7 lies inside
    // it, and the range must still start at 6.
    EXPECT_TRUE(objc::isEqual(s->attributeAtIndex("w"_ns, 7, &r), number2));
    EXPECT_EQ(r, NSMakeRange(6, 6));
    // Appending the string to itself reads the source before changing it.
    s->appendAttributedString(s);
    EXPECT_EQ(s->length(), 26u);
}

// Text edits find their bytes from where the last edit ended (or the text's end): a sequence of edits
// leaves the text, its length and its runs as the same edits of UTF-16 text do, whatever the
// characters' sizes and wherever each edit falls against the last one.
struct EditStep {
    // Both count UTF-16 units of the text as the earlier steps have left it, not of the start
    // text. A length of 0 makes the step an insertion.
    unsigned long location, length;
    // UTF-8, unlike the two numbers above. An empty string makes the step a plain deletion.
    std::string with;
};
struct EditSequence {
    const char* what;
    std::string start;
    std::vector<EditStep> steps;
};

// Locations must follow the growth in units: in the first row "ab" grows from 2 to 3, 5, 6 (é is
// one unit) and 8 (the emoji is two), which are the places of the next insertions. The edit ranges
// never cut a surrogate pair in half. In the fourth row the second step removes "γ--", which
// reaches back before the first insertion and ends where that insertion ended.
const EditSequence kEditSequences[] = {
    {"typing goes on at the end", "ab", {{2, 0, "c"}, {3, 0, "d\n"}, {5, 0, "\xC3\xA9"}, {6, 0, "\xF0\x9F\x98\x80"}, {8, 0, "z"}}},
    {"typing goes on in the middle after four-byte characters",
     "\xF0\x9F\x98\x80\xF0\x9F\x98\x80tail",
     {{2, 0, "x"}, {3, 0, "\xE2\x82\xAC"}, {4, 0, "y"}, {5, 0, "\xF0\x9F\x8C\x8D"}, {7, 0, "!"}}},
    {"an edit before the last one's end", "h\xC3\xA9llo w\xC3\xB6rld", {{6, 0, "big "}, {1, 1, "e"}, {0, 0, "\xE2\x80\x9C"}, {14, 0, "\xE2\x80\x9D"}}},
    {"deletions across the last edit's end", "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5", {{3, 0, "--"}, {2, 3, ""}, {0, 1, ""}, {1, 2, "\xF0\x9F\x98\x80"}, {3, 0, "."}}},
    {"replacing the whole text and typing again", "old text", {{8, 0, "!"}, {0, 9, "\xC3\xA9"}, {1, 0, "t\xC3\xA9"}, {0, 0, "<"}, {4, 0, ">"}}},
};

class AttributedStringEdits : public ::testing::TestWithParam<EditSequence> {};

// Each step is applied to the attributed string and to a simple model, a UTF-16 string with one
// mark per unit. Text, lengths and attributes are compared after every step, so a failure points
// at the edit that caused it and not just at the final state.
TEST_P(AttributedStringEdits, MatchTheSameEditsOfUTF16Text) {
    const EditSequence& c = GetParam();
    auto s = NSMutableAttributedString::attributedString(NSStr(c.start));
    Ref<NSNumber> marked = NSInt(7);
    s->addAttribute("m"_ns, marked, NSMakeRange(0, 1));  // two runs, so the runs move with the edits
    std::u16string expected = objc::utf::toUTF16(c.start);
    std::vector<bool> marks(expected.size(), false);  // which UTF-16 units carry "m"
    // The start texts are not empty, so unit 0 exists. Where the text opens with an emoji this
    // marks only the first half of its surrogate pair, since attribute ranges count units and not
    // characters.
    marks[0] = true;
    for (const EditStep& step : c.steps) {
        SCOPED_TRACE("edit at " + std::to_string(step.location) + " of " + std::to_string(step.length));
        Ref<NSString> replacement = NSStr(step.with);
        s->replaceCharactersInRange(NSMakeRange(step.location, step.length), replacement);
        std::u16string with = objc::utf::toUTF16(step.with);
        // New characters take the attributes of the character at the range's start, or of the last
        // one when the range is at the end.
        bool mark = step.location < expected.size() ? bool(marks[step.location]) : step.location > 0 && marks[step.location - 1];
        // The mark must be worked out before this line, while the model still holds the text from
        // before the edit; afterwards the location would point at the new characters.
        expected.replace(step.location, step.length, with);
        marks.erase(marks.begin() + long(step.location), marks.begin() + long(step.location + step.length));
        marks.insert(marks.begin() + long(step.location), with.size(), mark);
        EXPECT_EQ(s->string()->utf8(), objc::utf::fromUTF16(expected));
        EXPECT_EQ(s->length(), expected.size());
        // The underlying string reports its own length, which has to move along with that of the
        // attributed string.
        EXPECT_EQ(s->string()->length(), expected.size());
        std::string shownMarks, expectedMarks;
        // Comparing unit by unit ignores how the runs are divided, and the two strings of "m" and
        // "." let a failure show where the marks differ.
        for (unsigned long i = 0; i < expected.size(); ++i) {
            shownMarks += s->attributeAtIndex("m"_ns, i) ? 'm' : '.';
            expectedMarks += marks[i] ? 'm' : '.';
        }
        EXPECT_EQ(shownMarks, expectedMarks);
    }
    // A copy goes on from where the original's last edit ended.
    Ref<NSMutableAttributedString> copy = NSMutableAttributedString::attributedString(""_ns);
    copy->setAttributedString(s);
    copy->replaceCharactersInRange(NSMakeRange(copy->length(), 0), "+"_ns);
    s->replaceCharactersInRange(NSMakeRange(s->length(), 0), "+"_ns);
    EXPECT_TRUE(copy->isEqualToAttributedString(s));
}

INSTANTIATE_TEST_SUITE_P(Table, AttributedStringEdits, ::testing::ValuesIn(kEditSequences), test_support::NameFromWhat());

TEST(AttributedString, EnumerationClipsRangesAndCanReverseAndStop) {
    auto s = NSMutableAttributedString::attributedString(NSStr("0123456789"));
    Ref number = NSInt(1);
    s->addAttribute("a"_ns, number, NSMakeRange(0, 4));
    Ref number2 = NSInt(2);
    s->addAttribute("b"_ns, number2, NSMakeRange(2, 4));  // runs: [0,2) [2,4) [4,6) [6,10)
    std::vector<NSRange> seen;
    // Units 1 to 8 are asked for: the first run is cut to 1 unit and the last, which reaches to
    // unit 9, to 3, giving 1 + 2 + 2 + 3 = 8.
    s->enumerateAttributesInRange(NSMakeRange(1, 8), 0, [&](NSDictionary*, NSRange r, bool*) { seen.push_back(r); });
    EXPECT_EQ(seen, (std::vector<NSRange>{{1, 1}, {2, 2}, {4, 2}, {6, 3}}));

    // By one attribute: runs with the same value join.
    std::vector<std::pair<bool, NSRange>> byA;
    // "a" is the same over [0,2) and [2,4), which only "b" tells apart, so they join to {0, 4};
    // the bare [4,6) and [6,10) join to {4, 6}. Reverse order gives the later stretch first.
    // Stretches without the key are reported too, with a null value.
    s->enumerateAttribute("a"_ns, NSMakeRange(0, 10), NSAttributedStringEnumerationReverse,
                          [&](id v, NSRange r, bool*) { byA.push_back({v != nullptr, r}); });
    ASSERT_EQ(byA.size(), 2u);
    EXPECT_EQ(byA[0], (std::pair<bool, NSRange>{false, {4, 6}}));
    EXPECT_EQ(byA[1], (std::pair<bool, NSRange>{true, {0, 4}}));

    int calls = 0;
    // Setting stop ends the walk after the current run, so one of the four runs is visited.
    s->enumerateAttributesInRange(NSMakeRange(0, 10), 0, [&](NSDictionary*, NSRange, bool* stop) {
        ++calls;
        *stop = true;
    });
    EXPECT_EQ(calls, 1);
    // 5 + 6 = 11 is past the 10 units of text.
    EXPECT_THROW(s->enumerateAttribute("a"_ns, NSMakeRange(5, 6), 0, [](id, NSRange, bool*) {}), objc::Exception);
}

TEST(AttributedString, SubstringEqualityAndCopies) {
    auto s = NSMutableAttributedString::attributedString(NSStr("abcdef"));
    Ref number = NSInt(1);
    s->addAttribute("x"_ns, number, NSMakeRange(1, 2));
    // Units 2 to 4 are taken. "x" lies on units 1 and 2, so only its second unit falls inside, and
    // it becomes unit 0 of the substring.
    Ref<NSAttributedString> sub = s->attributedSubstringFromRange(NSMakeRange(2, 3));
    EXPECT_EQ(sub->string()->utf8(), "cde");
    EXPECT_EQ(runsOf(sub, "x"_ns), "1:1 2:- ");

    // copy gives the immutable class even from a mutable receiver, and mutableCopy the mutable
    // one. Equality looks past that difference, as the checks below require.
    Ref<NSObject> copy = s->copy();
    Ref<NSObject> mcopy = s->mutableCopy();
    EXPECT_EQ(objc::object_getClass(copy), NSAttributedString::class_());
    EXPECT_EQ(objc::object_getClass(mcopy), NSMutableAttributedString::class_());
    EXPECT_TRUE(s->isEqual(copy));
    EXPECT_TRUE(objc::isEqual(copy, mcopy));
    // Copies are independent of later edits.
    Ref number2 = NSInt(2);
    // The text stays "abcdef", so the two can only differ through their attributes here.
    s->addAttribute("x"_ns, number2, NSMakeRange(0, 1));
    EXPECT_FALSE(s->isEqual(copy));
    // The cast relies on the class check above.
    auto* m = static_cast<NSMutableAttributedString*>(mcopy.get());
    Ref text = NSStr("A");
    m->replaceCharactersInRange(NSMakeRange(0, 1), text);
    EXPECT_EQ(static_cast<NSAttributedString*>(copy.get())->string()->utf8(), "abcdef");
}

TEST(AttributedString, DescriptionListsRuns) {
    auto s = NSMutableAttributedString::attributedString(NSStr("ab"));
    Ref number = NSInt(7);
    s->addAttribute("k"_ns, number, NSMakeRange(1, 1));
    // Each run prints its text and then its dictionary in braces, one indented "key = value;" line
    // per entry. A run without attributes still prints its empty braces.
    EXPECT_EQ(s->description()->utf8(), "a{\n}b{\n    k = 7;\n}");
}

TEST(AttributedString, KeyedArchiveHasThePlatformFormReadableByPlistlib) {
    // The literal is split before "cd" because c and d are hex digits and would otherwise be read
    // as part of the \x80 escape.
    auto s = NSMutableAttributedString::attributedString(NSStr("ab\xF0\x9F\x98\x80" "cd"));  // length 6
    Ref number = NSInt(1);
    s->addAttribute("k"_ns, number, NSMakeRange(0, 2));
    Ref number2 = NSInt(2);
    s->addAttribute("k"_ns, number2, NSMakeRange(2, 2));
    Ref number3 = NSInt(1);
    s->addAttribute("k"_ns, number3, NSMakeRange(4, 2));  // same dictionary as the first run
    Ref<NSError> error;
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(s, false, &error);
    ASSERT_TRUE(data) << (error ? error->localizedDescription()->utf8() : "");
    std::string out = runPython(data, std::string(uikit_test::kArchivePrelude) + R"PY(
print(cls(root))
print(obj(root['NSString']))
attrs = obj(root['NSAttributes'])
print(cls(attrs), len(attrs['NS.objects']))
info = obj(root['NSAttributeInfo'])
print(list(info))
)PY");
    // The run table is a flat list of pairs, length then index into the dictionary array: (2, 0),
    // (2, 1), (2, 0). The first and third runs share index 0, so three runs need two dictionaries,
    // and the lengths add up to 6.
    EXPECT_EQ(out, "NSMutableAttributedString\nab\xF0\x9F\x98\x80" "cd\nNSArray 2\n[2, 0, 2, 1, 2, 0]\n");

    // One run: the dictionary itself, no run table.
    Ref root2 = NSAttributedString::attributedString(NSStr("x"), attrs({{"k"_ns, NSInt(5)}}));
    Ref<NSData> single =
        NSKeyedArchiver::archivedDataWithRootObject(root2, false);
    out = runPython(single, std::string(uikit_test::kArchivePrelude) + R"PY(
d = obj(root['NSAttributes'])
print(cls(root), cls(d), [obj(k) for k in d['NS.keys']], 'NSAttributeInfo' in root)
)PY");
    // The class name follows the object: an immutable string is recorded as NSAttributedString,
    // where the mutable one above gave NSMutableAttributedString.
    EXPECT_EQ(out, "NSAttributedString NSDictionary ['k'] False\n");
}

TEST(AttributedString, ArchiveRoundTripsThroughTheUnarchiver) {
    auto s = NSMutableAttributedString::attributedString(NSStr("one two"));
    Ref text = NSStr("v");
    s->addAttribute("k"_ns, text, NSMakeRange(4, 3));
    Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(s, false);
    Ref<objc_object> back = NSKeyedUnarchiver::unarchiveObjectWithData(data);
    ASSERT_TRUE(back);
    // Equality holds between mutable and immutable strings, so this checks the text and attributes
    // that come back, not their class.
    EXPECT_TRUE(objc::isEqual(back, s));
}

}  // namespace
