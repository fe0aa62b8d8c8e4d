// Symbol artwork for the bars' items and the screens that show them (tab and bar items, menus,
// pickers): our own drawings in the 20 x 20 box of UIImage_internal.h. "N.circle" for each digit N.
#include <cmath>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIImage_internal.h"

namespace {

// Draws symbols as vector paths and registers them by name during static initialisation. The path
// helpers only add to the context's current path; a later stroke or fill paints it and, as usual
// in Core Graphics, empties it. Line width, blend mode and transform stay in force until changed,
// so the order of steps inside a drawing matters. Filled variants mostly reuse the outline's path
// helper and make their inner marks by erasing pixels.
void stroke(CGContextRef c) { uikit::strokeArt(c); }
void fill(CGContextRef c) { uikit::fillArt(c); }
void line(CGContextRef c, std::initializer_list<CGPoint> pts) { uikit::polylineArt(c, pts); }
// Closing joins the last point to the first, so a triangle needs three points and gets a proper
// corner there instead of two line caps.
void closed(CGContextRef c, std::initializer_list<CGPoint> pts) {
    line(c, pts);
    CGContextClosePath(c);
}
void oval(CGContextRef c, CGFloat x, CGFloat y, CGFloat w, CGFloat h) { CGContextAddEllipseInRect(c, CGRectMake(x, y, w, h)); }
// Erases what the path covers (a cut-out in a filled glyph).
void cut(CGContextRef c, CGFloat width) {
    // Restoring the state brings back normal blending and the earlier line width, so the caller
    // can paint again. The path is not part of the saved state: the stroke still uses up the
    // caller's path.
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, kCGBlendModeClear);
    CGContextSetLineWidth(c, width);
    stroke(c);
    CGContextRestoreGState(c);
}

void trianglePath(CGContextRef c) { closed(c, {{10, 2}, {18.5, 17}, {1.5, 17}}); }
// Starts at the tip, runs down the right side to (10, 18.5) and comes back up the left as its
// mirror image about x = 10.
void dropPath(CGContextRef c) {
    CGContextMoveToPoint(c, 10, 2);
    CGContextAddCurveToPoint(c, 14, 8, 16, 10.5, 16, 13);
    CGContextAddCurveToPoint(c, 16, 16.5, 13.3, 18.5, 10, 18.5);
    CGContextAddCurveToPoint(c, 6.7, 18.5, 4, 16.5, 4, 13);
    CGContextAddCurveToPoint(c, 4, 10.5, 6, 8, 10, 2);
    CGContextClosePath(c);
}
// Has the same lower curves as dropPath between (16, 13) and (4, 13); the left side then turns at
// (7, 7) and (9.5, 9.5) to cut the notch between two tongues.
void flamePath(CGContextRef c) {
    CGContextMoveToPoint(c, 10, 1.5);
    CGContextAddCurveToPoint(c, 11, 6, 16, 8, 16, 13);
    CGContextAddCurveToPoint(c, 16, 16.5, 13.3, 18.5, 10, 18.5);
    CGContextAddCurveToPoint(c, 6.7, 18.5, 4, 16.5, 4, 13);
    CGContextAddCurveToPoint(c, 4, 10, 6, 9, 7, 7);
    CGContextAddCurveToPoint(c, 8, 9, 9, 9.5, 9.5, 9.5);
    CGContextAddCurveToPoint(c, 10, 7, 10.5, 4, 10, 1.5);
    CGContextClosePath(c);
}
// Scales first, then shifts. With scale 0.6 and offsets of 4, the 20-unit box lands on 4 to 16 and
// its centre stays at 4 + 10 * 0.6 = 10, which fits the bolt inside the circle symbols.
void boltPath(CGContextRef c, CGFloat scale = 1, CGFloat dx = 0, CGFloat dy = 0) {
    auto p = [&](CGFloat x, CGFloat y) { return CGPoint{dx + x * scale, dy + y * scale}; };
    closed(c, {p(11.5, 1.5), p(4, 11), p(9.5, 11), p(8.5, 18.5), p(16, 9), p(10.5, 9)});
}
// The overlapping ovals form one path, so one stroke or fill paints the whole figure; a stroke
// also shows the edges where they cross.
void harePath(CGContextRef c) {
    oval(c, 3, 9, 11, 7);  // body
    oval(c, 12, 7, 5, 4.5);  // head
    oval(c, 12, 1.5, 2, 6);  // ears
    oval(c, 14.5, 1.5, 2, 6);
}
void tortoisePath(CGContextRef c) {
    // The control points sit at y = 6, but a cubic covers three quarters of that distance, so the
    // shell's top is at 13 - 0.75 * 7 = 7.75.
    CGContextMoveToPoint(c, 3, 13);
    CGContextAddCurveToPoint(c, 3, 6, 14, 6, 14, 13);
    CGContextClosePath(c);  // shell
    oval(c, 13.5, 9.5, 4, 3.5);  // head
    CGContextAddRect(c, CGRectMake(4, 13, 2, 3));  // legs
    CGContextAddRect(c, CGRectMake(11, 13, 2, 3));
}
void antPath(CGContextRef c) {
    oval(c, 8, 1.5, 4, 4);
    oval(c, 8.5, 6, 3, 4);
    oval(c, 7, 10.5, 6, 8);
}
// Separate from antPath because open lines have no area to fill: the filled ant fills its body
// first and then strokes these.
void antLegs(CGContextRef c) {
    // Legs rise outward by 2 units, for example from (8.5, 7) to (4, 5) on the left.
    for (CGFloat y : {7.0, 9.5, 12.0}) {
        line(c, {{8.5, y}, {4, y - 2}});
        line(c, {{11.5, y}, {16, y - 2}});
    }
}
// Two curves between the base (3, 17) and the tip (18, 2.5). The vein lines in the leaf symbols
// start at the same base, so move them together.
void leafPath(CGContextRef c) {
    CGContextMoveToPoint(c, 3, 17);
    CGContextAddCurveToPoint(c, 2, 8, 8, 3, 18, 2.5);
    CGContextAddCurveToPoint(c, 18, 12, 12, 18, 3, 17);
    CGContextClosePath(c);
}
void slash(CGContextRef c) { line(c, {{2.5, 2.5}, {17.5, 17.5}}); }
// Leaves the line width at 1.5 for whatever the caller strokes next. Half the width lies outside
// the oval, so the ring spans 0.75 to 19.25 and stays within the box.
void circleOutline(CGContextRef c) {
    CGContextSetLineWidth(c, 1.5);
    oval(c, 1.5, 1.5, 17, 17);
    stroke(c);
}
void circleFilled(CGContextRef c) {
    oval(c, 1, 1, 18, 18);
    fill(c);
}
// The lid ends at y = 5.5 and the body starts at 6; that half unit keeps them apart in the solid
// shape.
void trashCan(CGContextRef c) {
    CGContextAddRect(c, CGRectMake(2.5, 3.5, 15, 2));
    CGContextAddRect(c, CGRectMake(7.5, 1.5, 5, 2.5));
    closed(c, {{4.5, 6}, {15.5, 6}, {14.5, 18.5}, {5.5, 18.5}});
    fill(c);
}

// Seven-segment strokes of a digit inside the circle: segments a (top) to g (middle).
void digit(CGContextRef c, int d) {
    // Indexed directly by the digit, so d must be 0 to 9. The order of letters in a string has no
    // effect on the result, as the segments are stroked together.
    static const char* const segments[] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};
    // A box 6 wide and 10 high, centred on (10, 10) like the circle around it.
    const CGFloat l = 7, r = 13, t = 5, m = 10, b = 15;
    for (const char* s = segments[d]; *s; ++s) switch (*s) {
            case 'a': line(c, {{l, t}, {r, t}}); break;
            case 'b': line(c, {{r, t}, {r, m}}); break;
            case 'c': line(c, {{r, m}, {r, b}}); break;
            case 'd': line(c, {{l, b}, {r, b}}); break;
            case 'e': line(c, {{l, m}, {l, b}}); break;
            case 'f': line(c, {{l, t}, {l, m}}); break;
            case 'g': line(c, {{l, m}, {r, m}}); break;
        }
    // The width is read when the path is stroked, so setting it after the lines were added still
    // applies to them and replaces the ring's 1.5.
    CGContextSetLineWidth(c, 1.6);
    stroke(c);
}

// The object exists for its constructor, which registers the entries; nothing here reads it later.
// A name that is already registered keeps its first artwork, so reusing one here has no effect.
const uikit::SymbolArtRegistration kBarSymbols{
    {"envelope", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         CGContextAddRect(c, CGRectMake(2, 4.5, 16, 11));
         line(c, {{2, 4.5}, {10, 11}, {18, 4.5}});
         stroke(c);
     }},
    {"bubble.left", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         oval(c, 2, 3, 16, 11.5);
         stroke(c);
         // Added after the outline has been stroked, so the fill touches the tail alone and the
         // bubble stays hollow.
         closed(c, {{4.5, 12}, {3, 17.5}, {8.5, 13.8}});
         fill(c);
     }},
    {"exclamationmark.triangle", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         trianglePath(c);
         stroke(c);
         line(c, {{10, 7.5}, {10, 12}});
         stroke(c);
         // The dot is 1.8 across and starts at 9.1, which centres it on x = 10 below the bar.
         oval(c, 9.1, 13.6, 1.8, 1.8);
         fill(c);
     }},
    {"trash.fill", [](CGContextRef c) { trashCan(c); }},
    {"trash.slash.fill", [](CGContextRef c) {
         trashCan(c);
         // The slash is added twice because erasing uses up the path. Clearing a band 4 wide and
         // then stroking 1.6 leaves a transparent gap of (4 - 1.6) / 2 = 1.2 on either side.
         slash(c);
         cut(c, 4);
         slash(c);
         CGContextSetLineWidth(c, 1.6);
         stroke(c);
     }},
    {"globe", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.3);
         oval(c, 2, 2, 16, 16);
         oval(c, 6.5, 2, 7, 16);
         line(c, {{10, 2}, {10, 18}});
         line(c, {{2, 10}, {18, 10}});
         // At this height the circle of radius 8 reaches about 6.9 to each side of x = 10, so the
         // ends at 3.5 and 16.5 meet the ring without crossing it.
         line(c, {{3.5, 6}, {16.5, 6}});
         line(c, {{3.5, 14}, {16.5, 14}});
         stroke(c);
     }},
    {"chevron.left.2", [](CGContextRef c) {
         // No width is set, so these use the context's initial 2-point lines.
         line(c, {{9, 3}, {3, 10}, {9, 17}});
         line(c, {{16, 3}, {10, 10}, {16, 17}});
         stroke(c);
     }},
    {"paperplane", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         closed(c, {{18, 2}, {2, 9}, {8.5, 11.5}, {11, 18}});
         line(c, {{18, 2}, {8.5, 11.5}});
         stroke(c);
     }},
    {"list.number", [](CGContextRef c) {
         for (CGFloat y : {4.0, 10.0, 16.0}) {
             line(c, {{8, y}, {18, y}});
             oval(c, 2, y - 1.5, 3, 3);
         }
         CGContextSetLineWidth(c, 1.6);
         // Painting both ways makes the bullets solid while the open lines gain just their stroke.
         // The stroke also widens a bullet from 3 to 4.6.
         CGContextDrawPath(c, kCGPathFillStroke);
     }},
    {"text.aligncenter", [](CGContextRef c) {
         line(c, {{3, 4}, {17, 4}});
         line(c, {{6, 8}, {14, 8}});
         line(c, {{3, 12}, {17, 12}});
         line(c, {{6, 16}, {14, 16}});
         CGContextSetLineWidth(c, 1.6);
         stroke(c);
     }},
    {"camera", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         closed(c, {{2, 6}, {6, 6}, {7.5, 3.5}, {12.5, 3.5}, {14, 6}, {18, 6}, {18, 16.5}, {2, 16.5}});
         stroke(c);
         oval(c, 6.5, 7.5, 7, 7);
         stroke(c);
     }},
    {"square.and.pencil", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         // Left open between (10, 4) and (16, 10) so that the pencil can pass through the corner.
         line(c, {{10, 4}, {3, 4}, {3, 17}, {16, 17}, {16, 10}});
         stroke(c);
         line(c, {{8, 12}, {17, 3}});
         CGContextSetLineWidth(c, 2.2);
         stroke(c);
     }},
    // Nature, as the picker rows use them.
    {"flame", [](CGContextRef c) { CGContextSetLineWidth(c, 1.5); flamePath(c); stroke(c); }},
    {"flame.fill", [](CGContextRef c) { flamePath(c); fill(c); }},
    {"drop", [](CGContextRef c) { CGContextSetLineWidth(c, 1.5); dropPath(c); stroke(c); }},
    {"drop.fill", [](CGContextRef c) { dropPath(c); fill(c); }},
    {"drop.triangle", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         dropPath(c);
         stroke(c);
         closed(c, {{10, 10}, {12.5, 15}, {7.5, 15}});
         fill(c);
     }},
    {"drop.triangle.fill", [](CGContextRef c) {
         dropPath(c);
         fill(c);
         closed(c, {{10, 10}, {12.5, 15}, {7.5, 15}});
         // Erases the triangle's outline, not its inside, so a small filled triangle remains in
         // the middle.
         cut(c, 1.5);
     }},
    {"bolt", [](CGContextRef c) { CGContextSetLineWidth(c, 1.5); boltPath(c); stroke(c); }},
    {"bolt.fill", [](CGContextRef c) { boltPath(c); fill(c); }},
    {"bolt.circle", [](CGContextRef c) { circleOutline(c); boltPath(c, 0.6, 4, 4); fill(c); }},
    {"bolt.circle.fill", [](CGContextRef c) {
         circleFilled(c);
         boltPath(c, 0.6, 4, 4);
         // Must come after the disc is filled, since clear mode would erase instead of paint. It
         // is not reset because the bolt is the last thing drawn.
         CGContextSetBlendMode(c, kCGBlendModeClear);
         fill(c);
     }},
    {"bolt.slash", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         boltPath(c);
         stroke(c);
         slash(c);
         stroke(c);
     }},
    {"bolt.slash.fill", [](CGContextRef c) {
         boltPath(c);
         fill(c);
         // Same double pass as the struck-out trash can; here the gap is (3.5 - 1.5) / 2 = 1 on
         // either side.
         slash(c);
         cut(c, 3.5);
         slash(c);
         CGContextSetLineWidth(c, 1.5);
         stroke(c);
     }},
    {"bolt.slash.circle", [](CGContextRef c) {
         circleOutline(c);
         boltPath(c, 0.6, 4, 4);
         fill(c);
         line(c, {{5, 5}, {15, 15}});
         CGContextSetLineWidth(c, 1.5);
         stroke(c);
     }},
    {"bolt.slash.circle.fill", [](CGContextRef c) {
         circleFilled(c);
         boltPath(c, 0.6, 4, 4);
         line(c, {{5, 5}, {15, 15}});
         cut(c, 1.5);
         // The cut erased the slash and the bolt's edge and used up the path, so the bolt is added
         // again to erase its interior.
         boltPath(c, 0.6, 4, 4);
         CGContextSetBlendMode(c, kCGBlendModeClear);
         fill(c);
     }},
    {"hare", [](CGContextRef c) { CGContextSetLineWidth(c, 1.2); harePath(c); stroke(c); }},
    {"hare.fill", [](CGContextRef c) { harePath(c); fill(c); }},
    {"tortoise", [](CGContextRef c) { CGContextSetLineWidth(c, 1.2); tortoisePath(c); stroke(c); }},
    {"tortoise.fill", [](CGContextRef c) { tortoisePath(c); fill(c); }},
    {"ant", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.2);
         antPath(c);
         stroke(c);
         antLegs(c);
         stroke(c);
     }},
    {"ant.fill", [](CGContextRef c) {
         antPath(c);
         fill(c);
         CGContextSetLineWidth(c, 1.2);
         antLegs(c);
         stroke(c);
     }},
    {"ant.circle", [](CGContextRef c) {
         circleOutline(c);
         // Set after the ring is drawn, so the ring keeps its full size. Translating before
         // scaling maps a coordinate v to 4 + 0.6 * v, the same placement boltPath computes for
         // itself.
         CGContextTranslateCTM(c, 4, 4);
         CGContextScaleCTM(c, 0.6, 0.6);
         antPath(c);
         fill(c);
     }},
    {"ant.circle.fill", [](CGContextRef c) {
         circleFilled(c);
         CGContextTranslateCTM(c, 4, 4);
         CGContextScaleCTM(c, 0.6, 0.6);
         antPath(c);
         CGContextSetBlendMode(c, kCGBlendModeClear);
         fill(c);
     }},
    {"leaf", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         leafPath(c);
         stroke(c);
         line(c, {{3, 17}, {13, 7}});
         stroke(c);
     }},
    {"leaf.fill", [](CGContextRef c) {
         leafPath(c);
         fill(c);
         line(c, {{3, 17}, {13, 7}});
         // Clears a vein 1.2 wide out of the solid leaf.
         cut(c, 1.2);
     }},
    {"leaf.arrow.triangle.circlepath", [](CGContextRef c) {
         CGContextSetLineWidth(c, 1.5);
         // Two arcs of 2.5 radians leave gaps of about 0.6 and 0.7 for the arrowheads. They are
         // stroked separately because adding an arc to an unfinished path would draw a line
         // joining the two.
         CGContextAddArc(c, 10, 10, 8, 0.3, 2.8, 0);
         stroke(c);
         CGContextAddArc(c, 10, 10, 8, 3.4, 5.9, 0);
         stroke(c);
         closed(c, {{18.5, 7}, {17.8, 11.8}, {14.5, 9}});
         closed(c, {{1.5, 13}, {2.2, 8.2}, {5.5, 11}});
         fill(c);
         // Places the leaf at half size in the box from 5 to 15, inside the arrows already drawn.
         CGContextTranslateCTM(c, 5, 5);
         CGContextScaleCTM(c, 0.5, 0.5);
         leafPath(c);
         fill(c);
     }},
};

// The initialiser runs the loop during static initialisation; the bool merely holds its result.
// The digit is captured by value, so a drawing keeps its own number after the loop ends.
const bool kDigitCircles = [] {
    for (int d = 0; d < 10; ++d)
        uikit::addSymbolArt(std::to_string(d) + ".circle", [d](CGContextRef c) {
            circleOutline(c);
            digit(c, d);
        });
    return true;
}();

}  // namespace
