// The text and JSON encoders, and the text-drawing hooks recording what is drawn.
#include <gtest/gtest.h>

#include "Drawing/KZTDrawingRecorder.h"
#include "Encoders/Values/KZTDrawnText.h"
#include "Encoders/Values/NSAttributedString+KZT.h"
#include "Encoders/Values/NSString+KZT.h"
#include "Foundation/NSData.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/NSTextAttachment.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "Vantora/fixtures/KeyedArchiveReader.h"

namespace {

std::vector<std::string> strings(NSArray* array) {
    std::vector<std::string> out;
    // A missing array gives an empty vector, so callers cannot tell it from an array without
    // entries. A null entry becomes a marker text, which makes the comparison fail visibly instead
    // of crashing.
    if (array)
        for (NSString* s : array->of<NSString>()) out.push_back(s ? s->utf8() : "<not a string>");
    return out;
}

Ref<UIImage> solidImage(size_t pixels) {
    // Four bytes a pixel, all at 255, give an opaque white square.
    std::vector<uint8_t> rgba(pixels * pixels * 4, 255);
    Ref image = CGImageCreateWithRGBA8(pixels, pixels, rgba.data(), true);
    // At scale 2, an image of 4 pixels measures 2 points. The attachment test expects this scale
    // back in the archive.
    return UIImage::imageWithCGImage(image, 2);
}

// Exceptions are switched off in the parser: malformed text gives a discarded value, for which
// is_array() is false, so the test fails at its own assertion.
nlohmann::json encodersParseJSON(const Ref<NSString>& text) { return nlohmann::json::parse(text ? text->utf8() : "", nullptr, false); }

// Whether any pixel of the context has been painted.
bool anyPixelPainted(CGContextRef c) {
    // Looks at alpha alone. That works for contexts created as not opaque, which start out fully
    // clear, so any alpha above 0 must come from drawing.
    Ref<CGImage> image = CGBitmapContextCreateImage(c);
    for (size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (size_t x = 0; x < CGImageGetWidth(image); ++x)
            if (CGImageGetPixelRGBA(image, x, y).a) return true;
    return false;
}

}  // namespace

// NSString(KZT) ------------------------------------------------------------------------------------

TEST(NSStringKZT, ComponentsSeparatedByWhitespaces) {
    // A run of spaces and tabs counts as one separator, and leading or trailing ones give no empty
    // words: "  lead trail  " is two words. In the stack-frame line the method name is cut at its
    // space, into "-[UIView" and "setFrame:]".
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"two   \tWords", {"two", "Words"}},
        {"", {}},
        {"  lead trail  ", {"lead", "trail"}},
        {"a\tb c", {"a", "b", "c"}},
        {"line\nbreak", {"line\nbreak"}},  // line breaks are not whitespace here
        {"0   UIKitCore  0x1234 -[UIView setFrame:] + 12", {"0", "UIKitCore", "0x1234", "-[UIView", "setFrame:]", "+", "12"}},
    };
    for (const auto& [text, words] : cases) {
        SCOPED_TRACE(text);
        Ref text2 = NSStr(text);
        Ref order = kzt_componentsSeparatedByWhitespaces(text2);
        EXPECT_EQ(strings(order), words);
    }
}

TEST(NSStringKZT, JSONEncodersAreCompactOrNilWithTheirLogLine) {
    Ref<NSObject> notJSON = NSObject::alloc()->init();
    Ref<NSArray> good = NSArray::of(NSNumber::numberWithInt(1), "a/b"_ns, NSNumber::numberWithBool(true));
    struct Case {
        const char* name;
        // Chooses the encoder under test: the one for arrays when true, the one for any JSON
        // object when false.
        bool array;
        Ref<objc_object> object;
        const char* expected;  // nullptr: nil
        // Text the log must contain afterwards; nullptr means that no conversion message may
        // appear.
        const char* log;
    };
    // The expected texts fix the exact form: no spaces, the slash written as \/, true kept as a
    // boolean and not as 1, NSNull as null. The last case is refused because a bare string is
    // neither an array nor a dictionary at the top level.
    const Case cases[] = {
        {"array", true, good, R"([1,"a\/b",true])", nullptr},
        {"array with an object JSON cannot write", true, NSArray::of(notJSON.get()), nullptr,
         "can not be converted to JSON data"},
        {"dictionary", false, NSDictionary::dictionaryWithPairs({{"k"_ns, "v"_ns}, {"n"_ns, NSNull::null()}}),
         R"({"k":"v","n":null})", nullptr},
        {"top-level string", false, "plain"_ns, nullptr, "Object plain can not be converted to JSON data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since a message left by an earlier refusal would satisfy or break
        // the checks of the next one.
        objc::log::clear();
        // The cast is sound because the cases with `array` set hold an NSArray.
        Ref<NSString> text = c.array ? kzt_encodedStringFromArray(static_cast<NSArray*>(c.object.get()))
                                     : kzt_encodedStringFromJSONObject(c.object);
        if (c.expected) {
            ASSERT_TRUE(text);
            EXPECT_EQ(text->utf8(), c.expected);
        } else {
            EXPECT_FALSE(text);
        }
        if (c.log) {
            EXPECT_TRUE(objc::log::contains(c.log));
            // The two encoders log different words, so this also shows which of them refused the
            // object.
            EXPECT_TRUE(objc::log::contains(c.array ? "Array " : "Object "));
        } else {
            EXPECT_FALSE(objc::log::contains("can not be converted"));
        }
    }
}

TEST(NSStringKZT, ArchiveAndBase64) {
    Ref dictionary = NSDictionary::dictionaryWithPairs({{"key"_ns, NSArray::of("one"_ns, "two"_ns)}});
    Ref<NSString> encoded = kzt_archiveAndBase64EncodeRootObject(
        dictionary);
    ASSERT_TRUE(encoded);
    // The text must be one unbroken line, as some base64 options insert line breaks.
    EXPECT_EQ(encoded->utf8().find_first_of("\r\n"), std::string::npos);
    nlohmann::json archive = testsupport::readKeyedArchive(encoded->utf8());
    EXPECT_EQ(archive["root"]["entries"]["key"]["items"], nlohmann::json({"one", "two"})) << archive.dump();

    // An object that cannot be archived gives nil.
    Ref init2 = NSObject::alloc()->init();
    // A plain NSObject does not implement NSCoding, so the archiver has no way to write it.
    EXPECT_FALSE(kzt_archiveAndBase64EncodeRootObject(init2));
}

// NSAttributedString(KZT) ----------------------------------------------------------------------------

TEST(NSAttributedStringKZT, BitmapAttachmentsAreCarriedBesideTheString) {
    Ref<UIImage> bitmap = solidImage(4);
    Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString("Hello"_ns);
    Ref attachment = NSTextAttachment::textAttachmentWithImage(bitmap);
    // "Hello" fills indexes 0 to 4, so the attachment character lands at index 5 with length 1.
    // That range, written "{5, 1}", is the key its image is looked up by below.
    text->appendAttributedString(NSTextAttachment::attributedStringWithAttachment(attachment));
    text->appendAttributedString(NSAttributedString::attributedString(" world"_ns));

    nlohmann::json archive = testsupport::readKeyedArchive(kzt_base64EncodedString(text)->utf8());
    const nlohmann::json& entries = archive["root"]["entries"];
    ASSERT_TRUE(entries.is_object()) << archive.dump();
    // One entry for the string itself and one for the single bitmap attachment.
    EXPECT_EQ(entries.size(), 2u);
    ASSERT_TRUE(entries.contains("kztAttributedString"));
    // The three escaped bytes are U+FFFC in UTF-8, the character that stands in a string where an
    // attachment sits.
    EXPECT_EQ(entries["kztAttributedString"]["NSString"], "Hello\xEF\xBF\xBC world");
    ASSERT_TRUE(entries.contains("{5, 1}")) << entries.dump();
    const nlohmann::json& image = entries["{5, 1}"]["entries"];
    Ref<NSData> png = NSData::dataWithBase64EncodedString(image["kztImageAttachment"].get<std::string>());
    // Compares the bytes with a fresh PNG of the same image, so the encoder has to use the same
    // PNG conversion. The null check comes first because the base64 text might not decode.
    EXPECT_TRUE(png && png->isEqualToData(UIImagePNGRepresentation(bitmap)));
    EXPECT_EQ(image["kztImageScale"], 2.0);
    EXPECT_EQ(image["kztImageRenderingMode"], 0);
}

TEST(NSAttributedStringKZT, SymbolAttachmentOrNoneArchivesTheStringItself) {
    Ref<NSMutableAttributedString> withSymbol = NSMutableAttributedString::attributedString("Star "_ns);
    Ref image2 = UIImage::systemImageNamed("star"_ns);
    Ref attachment = NSTextAttachment::textAttachmentWithImage(image2);
    withSymbol->appendAttributedString(NSTextAttachment::attributedStringWithAttachment(
        attachment));
    const std::pair<const char*, Ref<NSAttributedString>> cases[] = {
        {"symbol image", withSymbol},
        {"plain text", NSAttributedString::attributedString("Plain"_ns)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        nlohmann::json archive = testsupport::readKeyedArchive(kzt_base64EncodedString(text)->utf8());
        // The class of the root tells the two forms apart: a dictionary when bitmaps travel beside
        // the string, the attributed string itself when there are none to carry.
        EXPECT_NE(archive["root"]["$class"], "NSDictionary") << archive.dump();
        EXPECT_EQ(archive["root"]["NSString"], text->string()->utf8());
    }
}

TEST(NSAttributedStringKZT, EncodedStringFromAttributedString) {
    // No string still gives a valid JSON array, an empty one, not nil.
    EXPECT_EQ(kzt_encodedStringFromAttributedString(nil)->utf8(), "[]");
    Ref<NSAttributedString> text = NSAttributedString::attributedString("Hi"_ns);
    nlohmann::json j = encodersParseJSON(kzt_encodedStringFromAttributedString(text));
    ASSERT_TRUE(j.is_array() && j.size() == 1) << j.dump();
    // The entry is compared with a second encoding of the same string, so this also relies on
    // archiving it twice giving the same text.
    EXPECT_EQ(j[0], kzt_base64EncodedString(text)->utf8());
}

TEST(NSAttributedStringKZT, TextAttributesPerState) {
    Ref<UIFont> font = UIFont::systemFontOfSize(17);
    Ref<NSDictionary> normal = NSDictionary::dictionaryWithPairs({{NSFontAttributeName, font.get()}});
    Ref<NSDictionary> selected = NSDictionary::dictionaryWithPairs({{NSKernAttributeName, NSNumber::numberWithDouble(2)}});

    // One state: the archive of the placeholder carrying the attributes, not wrapped in JSON.
    nlohmann::json one = testsupport::readKeyedArchive(kzt_encodedStringFromTextAttributes(selected)->utf8());
    // The attributes need some text to sit on, and "AttributedString" is that fixed text, not
    // anything taken from the input.
    EXPECT_EQ(one["root"]["NSString"], "AttributedString") << one.dump();
    EXPECT_EQ(one["root"]["NSAttributes"]["entries"]["NSKern"], 2.0) << one.dump();

    Ref attributesForState = NSDictionary::dictionary();
    EXPECT_EQ(kzt_encodedStringFromTextAttributesForState(attributesForState)->utf8(), "[]");
    Ref<NSDictionary> perState = NSDictionary::dictionaryWithPairs({
        {NSNumber::numberWithInteger(0), normal.get()},
        {NSNumber::numberWithInteger(4), selected.get()},
    });
    // Each state becomes an object with the state number as a string and the archive for its
    // attributes. The checks expect state 0 before state 4.
    nlohmann::json j = encodersParseJSON(kzt_encodedStringFromTextAttributesForState(perState));
    ASSERT_TRUE(j.is_array() && j.size() == 2) << j.dump();
    EXPECT_EQ(j[0]["state"], "0");
    EXPECT_EQ(j[1]["state"], "4");
    // The per-state entry holds exactly what the single-state function returns for the same
    // attributes.
    EXPECT_EQ(j[1]["encodedAttributedString"], kzt_encodedStringFromTextAttributes(selected)->utf8());
    nlohmann::json first = testsupport::readKeyedArchive(j[0]["encodedAttributedString"].get<std::string>());
    EXPECT_EQ(first["root"]["NSString"], "AttributedString");
    EXPECT_TRUE(first["root"]["NSAttributes"]["entries"].contains("NSFont")) << first.dump();
}

TEST(NSAttributedStringKZT, CorrectAttributesReplacesOnlyANullKern) {
    Ref<NSDictionary> withNull = NSDictionary::dictionaryWithPairs(
        {{NSKernAttributeName, NSNull::null()}, {NSForegroundColorAttributeName, "kept"_ns}});
    Ref<NSDictionary> corrected = kzt_correctAttributesIfNeeded(withNull);
    ASSERT_TRUE(corrected);
    // A null kern leads to a new dictionary, in which the kern is the number 0 and the other
    // attributes are carried over.
    EXPECT_NE(corrected.get(), withNull.get());
    EXPECT_EQ(corrected->get<NSNumber>(NSKernAttributeName)->integerValue(), 0);
    EXPECT_EQ(corrected->get<NSString>(NSForegroundColorAttributeName)->utf8(), "kept");
    EXPECT_TRUE(objc::isKindOf<NSNull>(withNull->objectForKey(NSKernAttributeName)));  // input untouched

    Ref<NSDictionary> fine = NSDictionary::dictionaryWithPairs({{NSKernAttributeName, NSNumber::numberWithInt(3)}});
    // With nothing to correct, the very same object comes back, not a copy.
    EXPECT_EQ(kzt_correctAttributesIfNeeded(fine), fine.get());
    EXPECT_FALSE(kzt_correctAttributesIfNeeded(nil));
}

// Text-drawing hooks ----------------------------------------------------------------------------------

namespace {

// Opens an image context for its scope and closes it in the destructor, so the context is also
// popped when an ASSERT leaves the test early. Contexts form a stack, so context() gives this one
// only while no later one is open.
struct ImageContext {
    ImageContext() { UIGraphicsBeginImageContextWithOptions(CGSizeMake(120, 40), false, 1); }
    ~ImageContext() { UIGraphicsEndImageContext(); }
    CGContextRef context() const { return UIGraphicsGetCurrentContext(); }
};

// `kern` is an object and not a number so that a test can also pass NSNull.
Ref<NSDictionary> attributes(id kern) {
    return NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::systemFontOfSize(14)},
                                              {NSKernAttributeName, kern}});
}

}  // namespace

TEST(TextDrawingHooks, EveryDrawingMessageIsRecorded) {
    Ref label = NSNumber::numberWithInt(1);
    Ref<NSAttributedString> text = NSAttributedString::attributedString("Text"_ns, attributes(label));
    Ref<NSStringDrawingContext> drawingContext = NSStringDrawingContext::context();
    drawingContext->setMinimumScaleFactor(0.5);
    const long options = NSStringDrawingUsesLineFragmentOrigin;
    struct Case {
        const char* name;
        // The lambdas capture by reference, so the text, attributes and drawing context they use
        // must outlive the table; all of them are locals of this test.
        std::function<void()> draw;
        // What the record must hold. A message that takes a point leaves the rect at zeros, and
        // one that takes a rect leaves the point at zeros.
        const char* point;
        const char* rect;
        // JSON null when the message has no drawing context, otherwise the factor set on that
        // context, 0.5.
        nlohmann::json minimumScaleFactor;
        long options;
    };
    // Fits inside the 120 by 40 context: it reaches 2 + 100 = 102 across and 3 + 30 = 33 down.
    const CGRect r = CGRectMake(2, 3, 100, 30);
    Ref label2 = NSNumber::numberWithInt(1);
    Ref label3 = NSNumber::numberWithInt(1);
    Ref label4 = NSNumber::numberWithInt(1);
    Ref attrs = attributes(label2);
    Ref alpha = attributes(label3);
    Ref attrs2 = attributes(label4);
    const Case cases[] = {
        {"attributed drawAtPoint:", [&] { UIStringDrawing::drawAtPoint(text, CGPointMake(4, 5)); }, "{4, 5}",
         "{{0, 0}, {0, 0}}", nullptr, 0},
        {"attributed drawInRect:", [&] { UIStringDrawing::drawInRect(text, r); }, "{0, 0}", "{{2, 3}, {100, 30}}",
         nullptr, 0},
        {"attributed drawWithRect:options:context:",
         [&] { UIStringDrawing::drawWithRect(text, r, options, drawingContext); }, "{0, 0}", "{{2, 3}, {100, 30}}", 0.5,
         options},
        {"string drawAtPoint:withAttributes:",
         [&] { UIStringDrawing::drawAtPoint("Text"_ns, CGPointMake(4, 5), attrs); },
         "{4, 5}", "{{0, 0}, {0, 0}}", nullptr, 0},
        {"string drawInRect:withAttributes:",
         [&] { UIStringDrawing::drawInRect("Text"_ns, r, alpha); }, "{0, 0}",
         "{{2, 3}, {100, 30}}", nullptr, 0},
        {"string drawWithRect:options:attributes:context:",
         [&] {
             UIStringDrawing::drawWithRect("Text"_ns, r, options, attrs2, drawingContext);
         },
         "{0, 0}", "{{2, 3}, {100, 30}}", 0.5, options},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageContext image;
        // Recording is tied to one context, so the image context has to exist first.
        KZTDrawingRecorder::initDrawingRecording(image.context());
        c.draw();
        KZTDrawingRecorder::stopDrawingRecording();
        EXPECT_TRUE(anyPixelPainted(image.context()));  // the platform still drew

        Ref<NSArray> sequence = KZTDrawingRecorder::drawingSequenceDescription();
        // Exactly one record, even if the platform carries out one drawing message by way of
        // another.
        ASSERT_EQ(sequence->count(), 1u);
        nlohmann::json drawing = encodersParseJSON(kzt_encodedStringFromJSONObject(sequence->firstObject()));
        EXPECT_TRUE(drawing["path"].is_null());
        const nlohmann::json& t = drawing["text"];
        EXPECT_EQ(t["name"], "kztTextDrawing");
        EXPECT_EQ(t["point"], c.point);
        EXPECT_EQ(t["rect"], c.rect);
        EXPECT_EQ(t["minimumScaleFactor"], c.minimumScaleFactor);
        EXPECT_EQ(t["drawingOption"], c.options);
        // The text field is JSON inside JSON: a string that holds an array of base64 archives. It
        // is parsed a second time here, and its single entry is then read as a keyed archive.
        nlohmann::json archives = nlohmann::json::parse(t["text"].get<std::string>());
        ASSERT_EQ(archives.size(), 1u);
        nlohmann::json archive = testsupport::readKeyedArchive(archives[0].get<std::string>());
        EXPECT_EQ(archive["root"]["NSString"], "Text") << archive.dump();
        // The kern of 1 from attributes() has to survive the whole way, whether it came with the
        // attributed string or as separate attributes.
        EXPECT_EQ(archive["root"]["NSAttributes"]["entries"]["NSKern"], 1) << archive.dump();
    }
}

TEST(TextDrawingHooks, NullKernIsRecordedAsZeroAndDrawnAsGiven) {
    ImageContext image;
    KZTDrawingRecorder::initDrawingRecording(image.context());
    // NSNull in place of a number is the input that kzt_correctAttributesIfNeeded turns into 0.
    Ref<NSDictionary> given = attributes(NSNull::null());
    UIStringDrawing::drawAtPoint("Kern"_ns, CGPointMake(1, 1), given);
    KZTDrawingRecorder::stopDrawingRecording();
    EXPECT_TRUE(anyPixelPainted(image.context()));
    // The correction must work on a copy: the caller's dictionary still holds NSNull after the
    // drawing.
    EXPECT_TRUE(objc::isKindOf<NSNull>(given->objectForKey(NSKernAttributeName)));

    Ref<NSArray> sequence = KZTDrawingRecorder::drawingSequenceDescription();
    ASSERT_EQ(sequence->count(), 1u);
    nlohmann::json drawing = encodersParseJSON(kzt_encodedStringFromJSONObject(sequence->firstObject()));
    nlohmann::json archives = nlohmann::json::parse(drawing["text"]["text"].get<std::string>());
    nlohmann::json archive = testsupport::readKeyedArchive(archives[0].get<std::string>());
    // The archive holds the number 0, where the given attributes held NSNull.
    EXPECT_EQ(archive["root"]["NSAttributes"]["entries"]["NSKern"], 0) << archive.dump();
}

TEST(TextDrawingHooks, NothingIsRecordedOutsideTheRecordedContext) {
    // No recording in progress: the text is drawn, nothing is recorded, nothing is logged.
    {
        ImageContext image;
        // Cleared after the context is made, so the check for an empty log covers just the
        // drawing.
        objc::log::clear();
        Ref label = NSNumber::numberWithInt(0);
        Ref attrs = attributes(label);
        UIStringDrawing::drawAtPoint("Idle"_ns, CGPointMake(1, 1), attrs);
        EXPECT_TRUE(anyPixelPainted(image.context()));
        EXPECT_TRUE(objc::log::lines().empty());
    }
    // A recording of another context: drawing into the current one leaves it unchanged.
    Ref<CGContext> other = UIGraphicsCreateImageContext(CGSizeMake(10, 10), false, 1);
    // `other` is recorded without being the current context, while the drawing below goes to the
    // ImageContext opened after it.
    KZTDrawingRecorder::initDrawingRecording(other);
    {
        ImageContext image;
        Ref label = NSNumber::numberWithInt(0);
        Ref alpha = attributes(label);
        UIStringDrawing::drawInRect("Elsewhere"_ns, CGRectMake(0, 0, 100, 30), alpha);
        EXPECT_TRUE(anyPixelPainted(image.context()));
    }
    // Read while the recording is still running, so the empty sequence cannot be the effect of
    // stopping it.
    EXPECT_EQ(KZTDrawingRecorder::drawingSequenceDescription()->count(), 0u);
    // The recorder is reached through static functions and its recording outlasts this scope, so
    // it is stopped here to keep it out of later tests.
    KZTDrawingRecorder::stopDrawingRecording();
}
