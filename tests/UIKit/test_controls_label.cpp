// UILabel: intrinsic sizes from the text engine (one line, several lines with the layout engine's
// second pass, line limits), attributed text, and drawing through drawTextInRect: (pixels).
#include <gtest/gtest.h>

#include "support/ScopedReplacement.h"
#include "support/TestNames.h"

#include <climits>
#include <functional>
#include <cmath>
#include <cstdlib>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "QuartzCore/CALayer.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSParagraphStyle.h"
#include "UIKit/NSShadow.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIKitTesting.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"
#include "UIKitFixture.h"

namespace {

using L = UILabel::sel;

using test_support::Replacement;

// Builds a label with an empty frame and no font set, so sizes compared with measured() depend on
// the label's default font being the 17 point system font, which DefaultsAndAttributedText checks.
Ref<UILabel> newLabel(NSString* text) {
    Ref<UILabel> l = ref_cast<UILabel>(UILabel::alloc()->initWithFrame(CGRectZero));
    l->setText(text);
    return l;
}

// The size the string-drawing messages give the text in the system font of 17 points.
CGSize measured(const Ref<NSString>& text, CGFloat width) {
    Ref<NSAttributedString> s = NSAttributedString::attributedString(
        text, NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::systemFontOfSize(17)}}));
    // The height of 1e7 is there to be no limit: only the width decides where lines break, and a
    // width of 1e7 as well gives one unwrapped line.
    CGRect r = UIStringDrawing::boundingRect(s, CGSizeMake(width, 1e7), NSStringDrawingUsesLineFragmentOrigin);
    // Rounds up to whole points, but takes off 1e-6 first so that floating-point noise does not
    // add a point: 42.0000001 gives 42, while 42.3 gives 43.
    return CGSizeMake(std::ceil(r.size.width - 1e-6), std::ceil(r.size.height - 1e-6));
}

// Long enough to need more than three lines at a width of 120, which the line limit test relies
// on.
const char* kLong = "The quick brown fox jumps over the lazy dog and keeps running through the long grass of the field";

}  // namespace

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { t = UIKitTesting::makeWindow(); }
    void TearDown() override { UIKitTesting::reset(); }
    UIKitTesting::TestWindow t;
};

TEST_F(LabelTest, DefaultsAndAttributedText) {
    Ref<UILabel> l = newLabel("Hi"_ns);
    EXPECT_EQ(objc::send(l->font(), UIFont::sel::pointSize), 17);
    EXPECT_EQ(l->numberOfLines(), 1);
    EXPECT_FALSE(l->isUserInteractionEnabled());
    // Compared through isEqual, so the label may answer a different colour object as long as it is
    // an equal one.
    EXPECT_TRUE(objc::send(l->textColor(), NSObject::sel::isEqual, UIColor::labelColor()));
    Ref<NSAttributedString> at = l->attributedText();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->string()->utf8(), "Hi");
    EXPECT_TRUE(at->attributeAtIndex(NSFontAttributeName, 0)) << "the label's font shows in its attributed text";

    Ref<NSAttributedString> red = NSAttributedString::attributedString(
        "Red"_ns, NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}}));
    l->setAttributedText(red);
    EXPECT_EQ(l->text()->utf8(), "Red");
    EXPECT_EQ(l->attributedText()->attributeAtIndex(NSForegroundColorAttributeName, 0), UIColor::redColor());
    // A null text also clears the attributed text set just before; the label then has no text and
    // measures as zero, not as an empty line's height.
    l->setText(nullptr);
    EXPECT_EQ(l->text(), nullptr);
    EXPECT_EQ(l->intrinsicContentSize(), CGSizeZero);
}

TEST_F(LabelTest, IntrinsicSizeOneLineAndLineLimits) {
    // In expectedLines, -1 stands for no limit: the height must be that of the fully wrapped text.
    // The last rows guard against a line count cut to 32 bits: INT_MAX + 1 would turn negative,
    // and INT_MAX * 2 + 1 and LONG_MAX would turn into -1.
    struct Case {
        long lines;
        CGFloat preferredWidth;
        int expectedLines;  // 0: one unwrapped line
    } cases[] = {{1, 0, 0}, {1, 120, 0}, {0, 120, -1}, {2, 120, 2},
                 // Limits beyond any text's lines are no limit, however large (the largest integer too).
                 {LONG_MAX, 120, -1}, {long(INT_MAX) + 1, 120, -1}, {long(INT_MAX) * 2 + 1, 120, -1}};
    CGSize oneLine = measured(NSStr(kLong), 1e7);
    // The height of a single line, used as the unit for the line counts below.
    CGFloat lineHeight = measured("X"_ns, 1e7).height;
    for (const Case& c : cases) {
        Ref text = NSStr(kLong);
        Ref<UILabel> l = newLabel(text);
        l->setNumberOfLines(c.lines);
        l->setPreferredMaxLayoutWidth(c.preferredWidth);
        CGSize s = l->intrinsicContentSize();
        if (c.expectedLines == 0) {
            EXPECT_EQ(s, oneLine) << "one line ignores the preferred width";
        } else if (c.expectedLines < 0) {
            // The expected height comes from wrapping the same text at 120 through the
            // string-drawing path, so the label and that path must break lines alike.
            EXPECT_EQ(s.height, measured(NSStr(kLong), 120).height);
            EXPECT_LE(s.width, 120);
            // Shows that the text really wrapped; without it, a label and a measurement that both
            // stayed on one line would agree.
            EXPECT_GT(s.height, 3 * lineHeight);
        } else {
            // The expected value multiplies a line height that was already rounded up, while the
            // label may round the total once. With a line of 20.3 points that is 2 * 21 = 42
            // against 41, so a difference of one point is allowed.
            EXPECT_NEAR(s.height, c.expectedLines * lineHeight, 1.0) << "limited to the number of lines";
        }
    }
    // sizeToFit: the text's size.
    Ref<UILabel> l = newLabel("Hello"_ns);
    l->sizeToFit();
    EXPECT_EQ(l->frame().size, measured("Hello"_ns, 1e7));
}

TEST_F(LabelTest, MultiLineLabelTakesItsHeightFromTheWidthLayoutGives) {
    Ref<UIView> container = UIView::alloc()->initWithFrame(CGRectMake(0, 100, 200, 600));
    t.window->addSubview(container);
    Ref text2 = NSStr(kLong);
    Ref<UILabel> l = newLabel(text2);
    l->setNumberOfLines(0);
    // Without this the label's empty starting frame would be turned into constraints of its own,
    // which would conflict with the ones added below.
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(l);
    using A = NSLayoutAnchor::sel;
    // Only the two sides and the top are pinned. Neither a height nor a preferred width is given,
    // so the height can come only from the label measuring its text at the width the constraints
    // solve to.
    Ref constraints = NSArray::of( objc::send(l->leadingAnchor(), A::constraintEqualToAnchor, container->leadingAnchor()), objc::send(l->trailingAnchor(), A::constraintEqualToAnchor, container->trailingAnchor()), objc::send(l->topAnchor(), A::constraintEqualToAnchor_constant, container->topAnchor(), 10.0));
    NSLayoutConstraint::activateConstraints(constraints);
    t.window->layoutIfNeeded();
    CGRect f = l->frame();
    EXPECT_EQ(f.size.width, 200);
    EXPECT_EQ(f.origin.y, 10);
    // Both sides are pinned to a 200 point container, so the height must match the text measured
    // at 200, and the next check makes sure that is more than two lines.
    EXPECT_EQ(f.size.height, measured(NSStr(kLong), 200).height) << "wrapped at the solved width";
    EXPECT_GT(f.size.height, 2 * measured("X"_ns, 1e7).height);

    // A narrower container makes it taller.
    container->setFrame(CGRectMake(0, 100, 120, 600));
    // Nothing is set on the label between the two passes: the narrower width alone must make it
    // measure again, and a height kept from the first pass would fail.
    t.window->layoutIfNeeded();
    EXPECT_EQ(l->frame().size.height, measured(NSStr(kLong), 120).height);
}

TEST_F(LabelTest, DrawingGoesThroughDrawTextInRectAndPaintsTheText) {
    std::vector<CGRect> drawn;
    int rectCalls = 0;
    // The hook's body has to call the implementation it replaced, but the hook does not exist
    // until its constructor has been given that body. The body therefore reaches it through this
    // pointer, which is filled in right after construction and before any label is drawn.
    Replacement<void(CGRect)>* ptr = nullptr;
    Replacement<void(CGRect)> hook(UILabel::class_(), L::drawTextInRect, [&](UILabel* self, CGRect r) {
        drawn.push_back(r);
        // Passes the call on, so the text is still painted and the pixel checks further down have
        // something to find.
        ptr->prev()(self, L::drawTextInRect, r);
    });
    ptr = &hook;
    Replacement<CGRect(CGRect, long)>* rptr = nullptr;
    Replacement<CGRect(CGRect, long)> rectHook(UILabel::class_(), L::textRectForBounds_limitedToNumberOfLines,
                                               [&](UILabel* self, CGRect b, long n) {
                                                   // Counts the calls and answers what the replaced
                                                   // method answers, so measuring is watched without
                                                   // being altered.
                                                   ++rectCalls;
                                                   return rptr->prev()(self, L::textRectForBounds_limitedToNumberOfLines, b, n);
                                               });
    rptr = &rectHook;
    Ref<UILabel> l = newLabel("MMMM"_ns);
    l->setFont(UIFont::boldSystemFontOfSize(30));
    l->setTextColor(UIColor::redColor());
    l->setTextAlignment(NSTextAlignmentCenter);
    l->setFrame(CGRectMake(0, 0, 200, 100));
    t.window->addSubview(l);
    // Called for its effect on rectCalls; the size itself is not used.
    l->intrinsicContentSize();
    EXPECT_GT(rectCalls, 0) << "measuring asks textRectForBounds:limitedToNumberOfLines:";
    UIView::displayLayerTreeIfNeeded(l->layer());
    // One display pass must reach drawTextInRect exactly once. The count is checked before the
    // layer is rendered below, so it speaks for the display pass alone.
    ASSERT_EQ(drawn.size(), 1u);
    CGRect text = drawn[0];
    // The rectangle keeps the label's full width even for centred text, since alignment moves the
    // glyphs within it. Vertically it is fitted to the text, and its middle must lie at half the
    // label's 100 points.
    EXPECT_EQ(text.size.width, 200);
    EXPECT_NEAR(text.origin.y + text.size.height / 2, 50, 1.0) << "vertically centred";
    Ref<CGImage> image = CALayerRenderToImage(l->layer(), CGSizeMake(200, 100), 1);
    // Accepts only nearly opaque, nearly pure red, so the softened edges of the glyphs are not
    // counted.
    auto red = [](CGPixelRGBA p) { return p.a > 200 && p.r > 200 && p.g < 60 && p.b < 60; };
    EXPECT_GT(uikit_test::countPixels(image, CGRectMake(0, 0, 200, 100), red), 100);
    // Four capitals at 30 points are well short of 200 points wide, so centring leaves free space
    // on both sides. Any red in the first 40 columns would mean the alignment was ignored.
    EXPECT_EQ(uikit_test::countPixels(image, CGRectMake(0, 0, 40, 100), red), 0) << "centred text leaves the left edge blank";
    EXPECT_EQ(uikit_test::countPixels(image, CGRectMake(0, 0, 200, 20), red), 0) << "and the top";
}

// A label's backing store holds the columns and rows its text reaches, and the layer draws it as the whole
// image: the render matches a render of the same layer given the whole image, also where the layer
// shows a part of its contents or stretches them in nine parts. A label that draws otherwise (a
// replaced drawTextInRect:) keeps a whole backing store.
TEST_F(LabelTest, BackingStoreHoldsTheTextsColumnsAndRendersAsTheWholeImage) {
    struct Case {
        const char* name;
        NSTextAlignment alignment;
        CGRect contentsRect, contentsCenter;
        bool narrow;  // the window is narrower than the label
    };
    // The unit rectangle means the whole contents are shown, and as a contentsCenter it means they
    // stretch evenly, without nine parts. Each row below departs from it in one property at most.
    const CGRect unit = CGRectMake(0, 0, 1, 1);
    const Case cases[] = {
        {"left", NSTextAlignmentLeft, unit, unit, true},
        {"centred", NSTextAlignmentCenter, unit, unit, true},
        {"right", NSTextAlignmentRight, unit, unit, true},
        {"a part of the contents", NSTextAlignmentLeft, CGRectMake(0, 0.25, 0.5, 0.5), unit, true},
        {"nine parts", NSTextAlignmentLeft, unit, CGRectMake(0.4, 0.4, 0.2, 0.2), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<UILabel> l = newLabel("Wide gap"_ns);
        l->setFont(UIFont::systemFontOfSize(20));
        l->setTextColor(UIColor::blueColor());
        l->setTextAlignment(k.alignment);
        l->setFrame(CGRectMake(0, 0, 300, 40));
        t.window->addSubview(l);
        // The backing store is made here, while contentsRect and contentsCenter still have their
        // defaults; the case's values are set afterwards and affect only how the finished contents
        // are shown.
        UIView::displayLayerTreeIfNeeded(l->layer());
        // Held in a Ref because the layer's contents are replaced further down, while the whole
        // image is still built from this one.
        Ref<CGImage> contents(objc::dyn<CGImage>(l->layer()->contents()));
        ASSERT_TRUE(contents);
        CGImageWindowPlacement placement;
        bool windowed = CGImageGetWindowPlacement(contents, &placement);
        EXPECT_EQ(windowed, k.narrow);
        if (windowed) {
            // The text is short against a label 300 points wide, so the stored image must be less
            // than half the full width whichever side the text is aligned to.
            EXPECT_LT(contents->width(), placement.fullWidth / 2);
            EXPECT_LT(contents->height(), placement.fullHeight) << "the rows above and below the text are left out too";
            // The placement must describe the full label in pixels, not in points: at a contents
            // scale of 2 it says 600.
            EXPECT_EQ(placement.fullWidth, 300 * size_t(l->layer()->contentsScale()));
        }
        l->layer()->setContentsRect(k.contentsRect);
        l->layer()->setContentsCenter(k.contentsCenter);
        // Rendered at another scale than the contents' (the image is filtered) ...
        Ref<CGImage> asWindow = CALayerRenderToImage(l->layer(), CGSizeMake(300, 40), 2.5);
        // ... and again with the whole image as the contents.
        Ref<CGImage> whole = CGImageCreateFromWindow(contents);
        // Replaces the window with the full image on the same layer, so both renders share the
        // frame, contentsRect, contentsCenter and filtering, and can differ only by the contents.
        objc::send(l->layer(), CALayer::sel::setContents, static_cast<id>(whole.get()));
        // Setting contents must leave the layer unmarked; a pending display could put the label's
        // own drawing back, and the second render would no longer show the whole image.
        ASSERT_FALSE(l->layer()->needsDisplay());
        Ref<CGImage> asWhole = CALayerRenderToImage(l->layer(), CGSizeMake(300, 40), 2.5);
        ASSERT_TRUE(asWindow && asWhole);
        size_t differing = 0, blue = 0;
        for (size_t y = 0; y < asWhole->height(); ++y)
            for (size_t x = 0; x < asWhole->width(); ++x) {
                // Exact comparison of packed pixels, with each mismatch adding one. At a scale of
                // 2.5 the image has 750 x 100 of them, including those along the window's edges,
                // where filtering could pick up a wrong neighbour.
                differing += asWindow->pixel(x, y) != asWhole->pixel(x, y);
                // The low byte of a packed pixel is its blue channel, which is the colour of the
                // text.
                blue += (asWhole->pixel(x, y) & 0xFF) > 128;
            }
        EXPECT_EQ(differing, 0u);
        // Two empty renders would match perfectly, so the text must also be seen.
        EXPECT_GT(blue, 20u) << "the text shows";
        l->removeFromSuperview();
    }
}

TEST_F(LabelTest, LabelThatDrawsItsOwnWayKeepsAWholeBackingStore) {
    int draws = 0;
    Replacement<void(CGRect)>* ptr = nullptr;
    Replacement<void(CGRect)> hook(UILabel::class_(), L::drawTextInRect, [&](UILabel* self, CGRect rect) {
        ++draws;
        ptr->prev()(self, L::drawTextInRect, rect);
        // Drawn after the text and outside it: a backing store cut down to the text's own columns
        // would lose this square.
        UIRectFill(CGRectMake(290, 0, 10, 10));  // a mark at the far right the text does not reach
    });
    ptr = &hook;
    Ref<UILabel> l = newLabel("Left"_ns);
    l->setFrame(CGRectMake(0, 0, 300, 40));
    t.window->addSubview(l);
    UIView::displayLayerTreeIfNeeded(l->layer());
    Ref<CGImage> contents(objc::dyn<CGImage>(l->layer()->contents()));
    ASSERT_TRUE(contents);
    // With no placement wanted, only the answer counts: the contents are not a window onto a
    // larger image.
    EXPECT_FALSE(CGImageGetWindowPlacement(contents, nullptr));
    EXPECT_EQ(contents->width(), 300 * size_t(l->layer()->contentsScale()));
    // The last column of the first row lies inside the mark, which covers x 290 to 300 and y 0 to
    // 10.
    EXPECT_EQ(CGImageGetPixelRGBA(contents, contents->width() - 1, 0).a, 255) << "the mark is drawn";
    // The label must not draw once to find out what it paints and then again to keep it.
    EXPECT_EQ(draws, 1) << "drawn once";
}

// A label marked for display keeps the image it shows where nothing it draws from changed (a whole
// tree is marked at once when a capture resizes the window), and draws anew where anything did.
// Whether it was drawn again shows in its contents: a new image, or the same one.
TEST_F(LabelTest, MarkedForDisplayRedrawsOnlyWhatChanged) {
    // The change runs on a label that has already been displayed. The redraws flag says whether
    // the next mark must give a new image.
    struct Case {
        const char* name;
        std::function<void(UILabel*)> change;
        bool redraws;
    };
    const Case cases[] = {
        {"nothing", [](UILabel*) {}, false},
        {"the same text again", [](UILabel* l) { l->setText("Some text"_ns); }, false},
        {"an equal colour", [](UILabel* l) { l->setTextColor(UIColor::colorWithRed(1, 0, 0, 1)); }, false},
        {"an equal font", [](UILabel* l) { l->setFont(UIFont::systemFontOfSize(20)); }, false},
        {"the same frame", [](UILabel* l) { l->setFrame(CGRectMake(0, 0, 300, 40)); }, false},
        {"the frame moved", [](UILabel* l) { l->setFrame(CGRectMake(10, 5, 300, 40)); }, false},
        {"text", [](UILabel* l) { l->setText("Other text"_ns); }, true},
        {"font", [](UILabel* l) { l->setFont(UIFont::boldSystemFontOfSize(20)); }, true},
        {"text colour", [](UILabel* l) { l->setTextColor(UIColor::blueColor()); }, true},
        {"highlighted with a colour",
         [](UILabel* l) {
             // The colour and the state go together: the highlighted colour shows only while the
             // label is highlighted, and the state alone would leave the text red.
             objc::send(l, L::setHighlightedTextColor, UIColor::greenColor());
             objc::send(l, L::setHighlighted, true);
         },
         true},
        {"disabled", [](UILabel* l) { objc::send(l, L::setEnabled, false); }, true},
        {"shadow colour", [](UILabel* l) { objc::send(l, L::setShadowColor, UIColor::blackColor()); }, true},
        {"shadow offset", [](UILabel* l) { objc::send(l, L::setShadowOffset, CGSizeMake(2, 2)); }, true},
        {"alignment", [](UILabel* l) { objc::send(l, L::setTextAlignment, NSTextAlignmentRight); }, true},
        {"lines", [](UILabel* l) { objc::send(l, L::setNumberOfLines, 0); }, true},
        {"line breaks", [](UILabel* l) { objc::send(l, L::setLineBreakMode, NSLineBreakByTruncatingHead); }, true},
        {"shrinks to fit", [](UILabel* l) { objc::send(l, L::setAdjustsFontSizeToFitWidth, true); }, true},
        {"minimum scale", [](UILabel* l) { objc::send(l, L::setMinimumScaleFactor, 0.5); }, true},
        {"size", [](UILabel* l) { l->setFrame(CGRectMake(0, 0, 280, 40)); }, true},
        {"bounds origin", [](UILabel* l) { l->setBounds(CGRectMake(4, 0, 300, 40)); }, true},
        {"scale", [](UILabel* l) { objc::send(l, UIView::sel::setContentScaleFactor, objc::send(l, UIView::sel::contentScaleFactor) + 1); }, true},
        {"attributed text",
         [](UILabel* l) {
             objc::send(l, L::setAttributedText, NSAttributedString::attributedString(
                 "Some text"_ns, NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::systemFontOfSize(20)}})));
             // Displays the attributed text first and then only marks the label, so the contents
             // already show that text when the test marks it again. A new image is still expected:
             // a label with an attributed text is drawn at each mark.
             UIView::displayLayerTreeIfNeeded(l->layer());
             l->setNeedsDisplay();
         },
         true},
        {"contents set by another",
         [](UILabel* l) {
             // Puts an image the label did not draw into the layer. The label's own settings are
             // unchanged, yet it must not take this image for its own and keep it.
             Ref<CGImage> other = CALayerRenderToImage(l->layer(), CGSizeMake(300, 40), 1);
             objc::send(l->layer(), CALayer::sel::setContents, static_cast<id>(other.get()));
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<UILabel> l = newLabel("Some text"_ns);
        // These settings are what the rows that expect no redraw set again: the 20 point system
        // font, red as (1, 0, 0, 1), and a frame of 300 x 40. Changing them here means changing
        // those rows too.
        l->setFont(UIFont::systemFontOfSize(20));
        l->setTextColor(UIColor::redColor());
        l->setFrame(CGRectMake(0, 0, 300, 40));
        t.window->addSubview(l);
        UIView::displayLayerTreeIfNeeded(l->layer());
        // The Ref keeps the first image alive; otherwise a new image could be given the same
        // address and look like the old one when pointers are compared.
        Ref<objc_object> before(l->layer()->contents());
        ASSERT_TRUE(before);
        k.change(l.get());
        // Taken after the change and before the mark, because a change may itself replace the
        // contents, as the last two rows do.
        Ref<objc_object> previous(l->layer()->contents());
        // Marks the label whether or not the change did, since this test is about what happens to
        // a mark and not about who makes it.
        l->setNeedsDisplay();
        UIView::displayLayerTreeIfNeeded(l->layer());
        ASSERT_TRUE(l->layer()->contents());
        // A redraw is judged against the contents just before the mark, so a foreign image left in
        // place fails. A label that keeps its image is judged against the very first one, so a
        // redraw during the change would fail as well.
        if (k.redraws) EXPECT_NE(l->layer()->contents(), previous.get());
        else EXPECT_EQ(l->layer()->contents(), before.get());
        l->removeFromSuperview();
    }
}

// Each setter that changes what a shown label draws marks it for display: nothing else need ask for
// the new drawing.
TEST_F(LabelTest, SettersThatChangeTheDrawingMarkTheLabelForDisplay) {
    // The change runs on a label that is shown and has no mark pending, so a mark found afterwards
    // was made by the setter.
    struct Case {
        const char* name;
        std::function<void(UILabel*)> change;
    };
    const Case cases[] = {
        {"text", [](UILabel* l) { l->setText("Other text"_ns); }},
        {"font", [](UILabel* l) { l->setFont(UIFont::boldSystemFontOfSize(20)); }},
        {"text colour", [](UILabel* l) { l->setTextColor(UIColor::blueColor()); }},
        {"shadow colour", [](UILabel* l) { objc::send(l, L::setShadowColor, UIColor::blackColor()); }},
        {"shadow offset", [](UILabel* l) { objc::send(l, L::setShadowOffset, CGSizeMake(2, 2)); }},
        {"alignment", [](UILabel* l) { objc::send(l, L::setTextAlignment, NSTextAlignmentRight); }},
        {"lines", [](UILabel* l) { objc::send(l, L::setNumberOfLines, 0); }},
        {"line breaks", [](UILabel* l) { objc::send(l, L::setLineBreakMode, NSLineBreakByTruncatingHead); }},
        {"shrinks to fit", [](UILabel* l) { objc::send(l, L::setAdjustsFontSizeToFitWidth, true); }},
        {"minimum scale", [](UILabel* l) { objc::send(l, L::setMinimumScaleFactor, 0.5); }},
        {"disabled", [](UILabel* l) { objc::send(l, L::setEnabled, false); }},
        {"highlighted", [](UILabel* l) { objc::send(l, L::setHighlighted, true); }},
        {"the highlighted colour of a highlighted label",
         [](UILabel* l) {
             objc::send(l, L::setHighlighted, true);
             // Highlighting marks the label by itself. Displaying here clears that mark, so the
             // one checked afterwards can come only from setting the highlighted colour.
             UIView::displayLayerTreeIfNeeded(l->layer());
             objc::send(l, L::setHighlightedTextColor, UIColor::greenColor());
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<UILabel> l = newLabel("Some text"_ns);
        l->setFont(UIFont::systemFontOfSize(20));
        l->setFrame(CGRectMake(0, 0, 300, 40));
        t.window->addSubview(l);
        UIView::displayLayerTreeIfNeeded(l->layer());
        // Without this precondition, a mark left over from setting the label up would let a setter
        // that marks nothing pass.
        ASSERT_FALSE(l->layer()->needsDisplay());
        k.change(l.get());
        EXPECT_TRUE(l->layer()->needsDisplay());
        l->removeFromSuperview();
    }
}

// Setting the text a shown label already has asks for no drawing and no layout (buttons and lists set
// their labels' texts on every pass, and a pass that asked for another would never settle); any other
// text, or the same characters in place of an attributed text, does.
TEST_F(LabelTest, TheSameTextAgainAsksForNothing) {
    // The before step brings the label into its starting state and is settled by a full layout and
    // display; only then does the change run. The marks flag is the expected answer for drawing
    // and for layout alike.
    struct Case {
        const char* name;
        std::function<void(UILabel*)> before, change;
        bool marks;
    };
    // For the rows that start from the plain text the label was created with.
    auto none = [](UILabel*) {};
    const Case cases[] = {
        {"the same text", none, [](UILabel* l) { l->setText("Some text"_ns); }, false},
        {"an equal text made anew", none, [](UILabel* l) { l->setText(NSStr(std::string("Some ") + "text")); }, false},
        {"another text", none, [](UILabel* l) { l->setText("Some text!"_ns); }, true},
        {"no text", none, [](UILabel* l) { l->setText(nullptr); }, true},
        {"no text again", [](UILabel* l) { l->setText(nullptr); }, [](UILabel* l) { l->setText(nullptr); }, false},
        {"the same characters in place of an attributed text",
         [](UILabel* l) {
             // The characters equal the plain text set later, but the red colour is part of what
             // is shown. Comparing characters alone would wrongly treat the plain text as no
             // change.
             Ref<NSAttributedString> red = NSAttributedString::attributedString(
                 "Some text"_ns, NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, UIColor::redColor()}}));
             l->setAttributedText(red);
         },
         [](UILabel* l) { l->setText("Some text"_ns); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<UILabel> l = newLabel("Some text"_ns);
        l->setFrame(CGRectMake(0, 0, 300, 40));
        t.window->addSubview(l);
        k.before(l.get());
        // Layout and display run over the whole window, so that requests made by adding the label
        // and by the before step are used up.
        t.window->layoutIfNeeded();
        UIView::displayLayerTreeIfNeeded(t.window->layer());
        ASSERT_FALSE(l->layer()->needsDisplay());
        // Layout is watched at the window's layer because a label whose size may have changed
        // concerns the views around it; a request has to reach the top to be carried out.
        ASSERT_FALSE(t.window->layer()->needsLayout());
        k.change(l.get());
        // An equal text built at run time from a std::string must count as the same, so texts are
        // to be compared by their characters and not by object.
        EXPECT_EQ(l->layer()->needsDisplay(), k.marks);
        EXPECT_EQ(t.window->layer()->needsLayout(), k.marks);
        l->removeFromSuperview();
    }
}

// A label whose class answers what it draws from itself is drawn anew at each mark: the label
// cannot tell that the answer changed.
TEST_F(LabelTest, LabelAnsweringItsColourItselfRedrawsAtEachMark) {
    // Switched by the test behind the label's back, so the getter's answer changes with no setter
    // called.
    bool blue = false;
    Replacement<Ref<UIColor>()>* ptr = nullptr;
    Replacement<Ref<UIColor>()> hook(UILabel::class_(), L::textColor, [&](UILabel* self) {
        // Until the flag is set the replacement answers the label's real colour, so the first
        // display draws as usual. It needs the pointer because the replaced getter is reached
        // through the hook itself.
        return blue ? Ref<UIColor>(UIColor::blueColor()) : ptr->prev()(self, L::textColor);
    });
    ptr = &hook;
    Ref<UILabel> l = newLabel("Some text"_ns);
    l->setFrame(CGRectMake(0, 0, 300, 40));
    t.window->addSubview(l);
    UIView::displayLayerTreeIfNeeded(l->layer());
    // Kept in a Ref, so the new image cannot reuse the old one's address and pass for it.
    Ref<objc_object> before(l->layer()->contents());
    blue = true;
    // The colour changed with no notice to the label, so the mark has to be made by hand, and the
    // label must then draw instead of trusting that its settings are the same.
    l->setNeedsDisplay();
    UIView::displayLayerTreeIfNeeded(l->layer());
    EXPECT_NE(l->layer()->contents(), before.get());
    Ref<CGImage> image = CALayerRenderToImage(l->layer(), CGSizeMake(300, 40), 1);
    auto isBlue = [](CGPixelRGBA p) { return p.a > 200 && p.b > 200 && p.r < 60; };
    // A new image object alone could still hold the old colour, so the pixels are checked as well.
    EXPECT_GT(uikit_test::countPixels(image, CGRectMake(0, 0, 300, 40), isBlue), 20) << "the new colour shows";
}

// A label asked for its text rectangle again answers what it measured last where nothing it measures
// from changed; after each change its answer is a fresh label's with the same settings.
TEST_F(LabelTest, TextRectangleAskedAgainFollowsEachChange) {
    // Each step changes the label, or just what is asked of it: steps with an empty apply differ
    // only in bounds or line count. Together they cover the inputs that a remembered answer
    // depends on, and their order matters, since each is compared with the one before.
    struct Step {
        const char* name;
        std::function<void(UILabel*)> apply;
        CGRect bounds;
        long lines;
    };
    // The narrow bounds are too small for the text on one line, so line count and line break mode
    // begin to matter there.
    const CGRect wide = CGRectMake(0, 0, 300, 200), narrow = CGRectMake(0, 0, 60, 200);
    const Step steps[] = {
        {"first", [](UILabel*) {}, wide, 1},
        {"the same text again", [](UILabel* l) { l->setText("Several words of text"_ns); }, wide, 1},
        {"longer text", [](UILabel* l) { l->setText("Several more words of a longer text"_ns); }, wide, 1},
        {"font", [](UILabel* l) { l->setFont(UIFont::boldSystemFontOfSize(24)); }, wide, 1},
        {"bounds as wide elsewhere, one line tall", [](UILabel*) {}, CGRectMake(40, 25, 300, 30), 1},
        {"narrower bounds", [](UILabel*) {}, narrow, 1},
        {"more lines asked", [](UILabel*) {}, narrow, 0},
        {"shorter bounds for several lines", [](UILabel*) {}, CGRectMake(0, 0, 60, 40), 0},
        {"lines set", [](UILabel* l) { objc::send(l, L::setNumberOfLines, 2); }, narrow, 2},
        {"line breaks", [](UILabel* l) { objc::send(l, L::setLineBreakMode, NSLineBreakByCharWrapping); }, narrow, 0},
        {"attributed text",
         [](UILabel* l) {
             objc::send(l, L::setAttributedText, NSAttributedString::attributedString(
                 "Short"_ns, NSDictionary::dictionaryWithPairs({{NSFontAttributeName, UIFont::systemFontOfSize(40)}})));
         },
         wide, 1},
        {"plain text again", [](UILabel* l) { l->setText("Several words of text"_ns); }, wide, 1},
    };
    Ref<UILabel> kept = newLabel("Several words of text"_ns);
    // The steps so far, replayed on a fresh label at every round. The pointers stay valid because
    // the steps array outlives this vector and does not change.
    std::vector<const Step*> applied;
    CGRect previous = CGRectNull;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.apply(kept.get());
        applied.push_back(&s);
        // Starts from the same text as the kept label and goes through the same changes, but has
        // never been asked for a rectangle. Its answer therefore cannot come from an earlier
        // measurement.
        Ref<UILabel> fresh = newLabel("Several words of text"_ns);
        for (const Step* a : applied) a->apply(fresh.get());
        CGRect expected = fresh->textRectForBounds(s.bounds, s.lines);
        // Asked twice: the first answer must take in the change, and the second, which may come
        // from what was remembered, must be the same.
        for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(kept->textRectForBounds(s.bounds, s.lines), expected);
        // The first step has no earlier answer to compare with and the second sets an equal text.
        // From the third on the rectangle must differ, or a stale answer would go unnoticed.
        if (std::string(s.name) != "the same text again" && std::string(s.name) != "first") {
            EXPECT_NE(expected, previous) << "each change measures otherwise";
        }
        previous = expected;
    }
}

// The text a label shows, asked again, follows each change of what it is made from; after each
// change it equals a fresh label's with the same settings, and it changed from the answer before.
TEST_F(LabelTest, ShownTextAskedAgainFollowsEachChange) {
    // Each step must change the shown text compared with the step before it, so the order matters:
    // "not highlighted" and "enabled" undo their predecessors and count as changes only in that
    // place.
    struct Step {
        const char* name;
        std::function<void(UILabel*)> apply;
    };
    // An attributed text of the label's own, with a colour of its own or none.
    auto setOwn = [](UILabel* l, const Ref<UIColor>& color) {
        // With no colour given the attributes are empty, which leaves the label to supply its own
        // font and colour; with one given, the text's colour must win over the label's.
        Ref<NSDictionary> attrs = color ? NSDictionary::dictionaryWithPairs({{NSForegroundColorAttributeName, color}})
                                        : NSDictionary::dictionary();
        Ref<NSAttributedString> text = NSAttributedString::attributedString("Own"_ns, attrs);
        objc::send(l, L::setAttributedText, text.get());
    };
    const Step steps[] = {
        {"text", [](UILabel* l) { l->setText("Other words"_ns); }},
        {"font", [](UILabel* l) { l->setFont(UIFont::boldSystemFontOfSize(24)); }},
        {"colour", [](UILabel* l) { l->setTextColor(UIColor::redColor()); }},
        {"highlighted with a colour for it",
         [](UILabel* l) {
             // The highlighted colour is set before the state, so the step ends with a label that
             // shows green.
             Ref<UIColor> green = UIColor::greenColor();
             objc::send(l, L::setHighlightedTextColor, green.get());
             objc::send(l, L::setHighlighted, true);
         }},
        {"not highlighted", [](UILabel* l) { objc::send(l, L::setHighlighted, false); }},
        {"disabled", [](UILabel* l) { objc::send(l, L::setEnabled, false); }},
        {"enabled", [](UILabel* l) { objc::send(l, L::setEnabled, true); }},
        {"alignment", [](UILabel* l) { l->setTextAlignment(NSTextAlignmentCenter); }},
        {"line breaks", [](UILabel* l) { objc::send(l, L::setLineBreakMode, NSLineBreakByTruncatingMiddle); }},
        {"more lines", [](UILabel* l) { objc::send(l, L::setNumberOfLines, 0); }},
        {"attributed text", [&](UILabel* l) { setOwn(l, nullptr); }},
        {"attributed text with its own colour", [&](UILabel* l) { setOwn(l, UIColor::blueColor()); }},
        {"plain text again", [](UILabel* l) { l->setText("Other words"_ns); }},
    };
    Ref<UILabel> kept = newLabel("Some words"_ns);
    // Asked once before the first step, so the label already has an answer it could wrongly
    // repeat, and the first step has something to differ from.
    Ref<NSAttributedString> previous = kept->shownText();
    ASSERT_TRUE(previous);
    std::vector<const Step*> applied;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.apply(kept.get());
        applied.push_back(&s);
        Ref<UILabel> fresh = newLabel("Some words"_ns);
        // Replays every change made so far on a label whose shown text has not been asked for,
        // which makes its answer free of anything remembered.
        for (const Step* a : applied) a->apply(fresh.get());
        Ref<NSAttributedString> expected = fresh->shownText(), shown = kept->shownText();
        ASSERT_TRUE(expected && shown);
        EXPECT_TRUE(shown->isEqualToAttributedString(expected));
        // The public attributedText must agree with the text that is drawn, in its attributes as
        // well as its characters.
        EXPECT_TRUE(kept->attributedText()->isEqualToAttributedString(expected));
        // Without this a step that changed nothing would pass even if the label always repeated
        // its last answer.
        EXPECT_FALSE(shown->isEqualToAttributedString(previous)) << "the change shows";
        previous = shown;
    }
    // A font getter replaced after an answer: the next answer has the font it answers now.
    Ref<UIFont> big = UIFont::systemFontOfSize(40);
    // Needs no pointer to itself, unlike the other hooks, because it never calls the getter it
    // replaces. No setter runs here either, so the label has to notice the replaced getter when it
    // is asked.
    Replacement<Ref<UIFont>()> hook(UILabel::class_(), L::font, [&](UILabel*) { return big; });
    Ref<NSAttributedString> shown = kept->shownText();
    EXPECT_EQ(shown->attributesAtIndex(0)->objectForKey(NSFontAttributeName), static_cast<id>(big.get()));
}

namespace {

// A label whose text reaches beyond its glyphs' own ink: by its shadows, outlines, decorations,
// backgrounds, rises and spacing, or its lines and truncation.
struct InkCase {
    const char* what;
    std::function<void(UILabel*)> setUp;
};

// The base attributes for text in these rows: the system font in blue. A new dictionary is made at
// each call, so a row can add to its own without changing another's.
Ref<NSMutableDictionary> inkAttributes(CGFloat size) {
    Ref<NSMutableDictionary> a = NSMutableDictionary::dictionary();
    a->setObject(UIFont::systemFontOfSize(size), NSFontAttributeName);
    a->setObject(UIColor::blueColor(), NSForegroundColorAttributeName);
    return a;
}

// Starts from the 20 point base attributes and lets the row add its own before the text is made.
// Because that runs last it can also replace a base value, as the lowered bold row does with the
// font.
void setAttributed(UILabel* l, const char* text, const std::function<void(NSMutableDictionary*)>& more) {
    Ref<NSMutableDictionary> a = inkAttributes(20);
    more(a);
    Ref<NSAttributedString> attributed = NSAttributedString::attributedString(NSStr(text), a);
    l->setAttributedText(attributed);
}

// The rows hold functions, not labels or attributed strings, so fonts, colours and texts are made
// when a test runs, after its window exists, and not while the program is loading.
const InkCase kInkCases[] = {
    {"a shadow far to the right",
     [](UILabel* l) {
         setAttributed(l, "Shadowed", [](NSMutableDictionary* a) {
             Ref<NSShadow> shadow = NSShadow::shadow();
             // The shadow reaches 40 points beyond the glyphs, so a window measured from the
             // glyphs alone would cut it off.
             shadow->setShadowOffset(CGSizeMake(40, 6));
             Ref<UIColor> green = UIColor::greenColor();
             shadow->setShadowColor(green);
             a->setObject(shadow, NSShadowAttributeName);
         });
     }},
    {"the label's shadow up and to the left, right aligned",
     [](UILabel* l) {
         l->setText("Shadowed"_ns);
         l->setFont(UIFont::systemFontOfSize(20));
         l->setTextAlignment(NSTextAlignmentRight);
         Ref<UIColor> red = UIColor::redColor();
         objc::send(l, L::setShadowColor, red.get());
         // Negative offsets send the shadow left and up, out over the window's other two edges;
         // with the text at the right there is free space for it on the left.
         objc::send(l, L::setShadowOffset, CGSizeMake(-30, -5));
     }},
    {"a wide outline alone, centred",
     [](UILabel* l) {
         setAttributed(l, "Outlined", [](NSMutableDictionary* a) {
             Ref<NSMutableParagraphStyle> centred = NSMutableParagraphStyle::paragraphStyle();
             // The alignment comes from the text's paragraph style and not from the label, so the
             // columns must be worked out from the style that is in force.
             centred->setAlignment(NSTextAlignmentCenter);
             a->setObject(centred, NSParagraphStyleAttributeName);
             a->setObject(NSDouble(70), NSStrokeWidthAttributeName);
             a->setObject(UIColor::redColor(), NSStrokeColorAttributeName);
         });
     }},
    {"an outline around the fill, struck through and underlined",
     [](UILabel* l) {
         setAttributed(l, "Outlined", [](NSMutableDictionary* a) {
             // A negative width strokes and fills. 12 percent of 20 points is 2.4, so the outline
             // adds 1.2 points on each side.
             a->setObject(NSDouble(-12), NSStrokeWidthAttributeName);
             a->setObject(NSInt(1), NSStrikethroughStyleAttributeName);
             a->setObject(NSInt(NSUnderlineStyleSingle), NSUnderlineStyleAttributeName);
         });
     }},
    {"a double underline and a strike-through in colours",
     [](UILabel* l) {
         setAttributed(l, "Decorated", [](NSMutableDictionary* a) {
             a->setObject(NSInt(NSUnderlineStyleDouble), NSUnderlineStyleAttributeName);
             // The lines take colours other than the text's, so a missing one shows up as a
             // difference in colour too.
             a->setObject(UIColor::redColor(), NSUnderlineColorAttributeName);
             a->setObject(NSInt(1), NSStrikethroughStyleAttributeName);
             a->setObject(UIColor::greenColor(), NSStrikethroughColorAttributeName);
         });
     }},
    {"a background",
     [](UILabel* l) {
         // A background fills the area behind the glyphs, including parts where the letters have
         // no ink, so the rows and columns kept have to follow the line's box.
         setAttributed(l, "Behind", [](NSMutableDictionary* a) { a->setObject(UIColor::yellowColor(), NSBackgroundColorAttributeName); });
     }},
    {"a rise and wide spacing",
     [](UILabel* l) {
         setAttributed(l, "Raised", [](NSMutableDictionary* a) {
             // A positive baseline offset raises the glyphs by 9 points, so the rows kept must
             // move with them; the extra 7 points after each character widen the line.
             a->setObject(NSDouble(9), NSBaselineOffsetAttributeName);
             a->setObject(NSDouble(7), NSKernAttributeName);
         });
     }},
    {"an italic face at its edge",
     [](UILabel* l) {
         // Slanted letters such as f lean out past their own advance width, so the ink can go
         // beyond the line's measured width at the end.
         l->setText("fluff"_ns);
         l->setFont(UIFont::italicSystemFontOfSize(30));
     }},
    {"several lines, centred",
     [](UILabel* l) {
         l->setText("Two short lines of words"_ns);
         l->setFont(UIFont::systemFontOfSize(13));
         l->setNumberOfLines(0);
         l->setTextAlignment(NSTextAlignmentCenter);
     }},
    {"a long line cut at its tail",
     [](UILabel* l) {
         // At 15 points this text is far wider than the 300 point label, which keeps its default
         // of one line, so what is drawn is the shortened text and not the full one.
         l->setText(NSStr(kLong));
         l->setFont(UIFont::systemFontOfSize(15));
     }},
    {"accents above the line and tails below it",
     [](UILabel* l) {
         // Capitals with marks above them and letters with tails test the top and bottom rows,
         // where ink may come close to or pass the line's usual height.
         l->setText("\u00C5\u00C9 jgy \u00FF\u01FA"_ns);
         l->setFont(UIFont::systemFontOfSize(30));
     }},
    {"a full stop alone in a large face",
     [](UILabel* l) {
         // Very little ink, low in a tall line: it tests a window that is much smaller than the
         // line in both directions.
         l->setText("."_ns);
         l->setFont(UIFont::systemFontOfSize(40));
     }},
    {"a background behind the last word only",
     [](UILabel* l) {
         // Two runs with different attributes, so the background starts in the middle of the line
         // and must be found from the second run and not from the first.
         Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString("Plain "_ns, inkAttributes(20));
         Ref<NSMutableDictionary> behind = inkAttributes(20);
         behind->setObject(UIColor::yellowColor(), NSBackgroundColorAttributeName);
         Ref<NSAttributedString> rest = NSAttributedString::attributedString("behind"_ns, behind);
         text->appendAttributedString(rest);
         l->setAttributedText(text);
     }},
    {"an underline under the first word only",
     [](UILabel* l) {
         // The underlined run comes first and has no letters with tails, so below the baseline the
         // underline is the ink that counts, and it covers only part of the line.
         Ref<NSMutableDictionary> under = inkAttributes(20);
         under->setObject(NSInt(NSUnderlineStyleSingle), NSUnderlineStyleAttributeName);
         Ref<NSMutableAttributedString> text = NSMutableAttributedString::attributedString("aaa"_ns, under);
         Ref<NSAttributedString> rest = NSAttributedString::attributedString(" ooo"_ns, inkAttributes(20));
         text->appendAttributedString(rest);
         l->setAttributedText(text);
     }},
    {"a bold face, lowered",
     [](UILabel* l) {
         setAttributed(l, "Lowered", [](NSMutableDictionary* a) {
             a->setObject(UIFont::boldSystemFontOfSize(24), NSFontAttributeName);
             // A negative offset lowers the glyphs by 8 points, the opposite of the raised row,
             // and pushes ink below the usual line.
             a->setObject(NSDouble(-8), NSBaselineOffsetAttributeName);
         });
     }},
};

class LabelInk : public ::testing::TestWithParam<InkCase> {
protected:
    void SetUp() override { t = UIKitTesting::makeWindow(); }
    void TearDown() override { UIKitTesting::reset(); }
    UIKitTesting::TestWindow t;
};

}  // namespace

// The columns a label's backing store keeps are found from its text's layout, without drawing it:
// the whole image they stand for is, pixel for pixel, the label's drawing into a whole bitmap.
TEST_P(LabelInk, BackingStoreHoldsEveryPixelTheTextDraws) {
    // Starts with an empty text; the row's setUp supplies the real one along with its style.
    Ref<UILabel> l = newLabel(""_ns);
    GetParam().setUp(l.get());
    l->setFrame(CGRectMake(0, 0, 300, 60));
    t.window->addSubview(l);
    UIView::displayLayerTreeIfNeeded(l->layer());
    Ref<CGImage> contents(objc::dyn<CGImage>(l->layer()->contents()));
    ASSERT_TRUE(contents);
    CGFloat scale = l->layer()->contentsScale();
    // Uses the bounds and contents scale of the layer, so the two images have the same pixel size
    // and can be compared pixel by pixel.
    UIGraphicsBeginImageContextWithOptions(l->bounds().size, false, scale);
    // Calls the drawing method straight into the test's own context, which bypasses the backing
    // store and its choice of columns and rows. The result is the reference.
    objc::send(l.get(), UIView::sel::drawRect, l->bounds());
    Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(drawn);
    // The stored window is expanded to the full label, so any ink that fell outside it is missing
    // here and shows up against the reference.
    Ref<CGImage> expected = drawn->CGImage(), whole = CGImageCreateFromWindow(contents);
    ASSERT_EQ(whole->width(), expected->width());
    ASSERT_EQ(whole->height(), expected->height());
    // A pixel left out of the window is lost whole; a shadow's edge drawn into a window may round a
    // level otherwise than drawn whole.
    size_t differing = 0, shown = 0;
    for (size_t y = 0; y < expected->height(); ++y)
        for (size_t x = 0; x < expected->width(); ++x) {
            uint32_t p = whole->pixel(x, y), q = expected->pixel(x, y);
            // Compares the four 8-bit channels one at a time and counts channels, not pixels. 200
            // against 201 passes as rounding and 200 against 202 counts; a left-out opaque blue
            // pixel differs by 255 in both blue and alpha.
            for (int shift = 0; shift < 32; shift += 8) differing += std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > 1;
            // The top byte is alpha, so this counts the reference's pixels that hold any ink,
            // whatever their colour.
            shown += (q >> 24) != 0;
        }
    EXPECT_EQ(differing, 0u);
    // Guards against a row that draws nothing, which would match trivially. The limit is low
    // enough for the single full stop.
    EXPECT_GT(shown, 50u) << "the text shows";
}

// Makes one test for each row of the table, named from its description, so a new row needs nothing
// more than a distinct description and a setUp.
INSTANTIATE_TEST_SUITE_P(Table, LabelInk, ::testing::ValuesIn(kInkCases), test_support::NameFromWhat());
