// UIImage: bitmaps with scale and orientation, named images, symbol artwork, drawing, archiving.
#include "UIKit/UIImage.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSKeyedArchiver.h"
#include "ImageIO/ImageIO.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage_internal.h"
#include "UIKit/UIImageSymbolConfiguration.h"

namespace {

// Builds images from bitmaps, encoded data, files, named resources and drawn symbols, then draws,
// tints, resizes and archives them. The factories end in imageWithCGImage, which wraps a bitmap
// with its scale and orientation; variants are made by clone and a changed field, so they share
// pixels with their source. Symbols and tints are drawn into an image context and may be kept in
// small caches that hold bitmaps, not UIImage objects, while named images are kept whole in a map
// of their own. The caches have their own locks, but the table of added symbols has none, so it
// must be filled before other threads look symbols up.
bool fileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The scale named by a file name's "@2x"/"@3x" suffix (before the extension), else 1.
CGFloat scaleFromName(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    for (int s = 2; s <= 3; ++s)
        if (stem.ends_with("@" + std::to_string(s) + "x")) return s;
    return 1;
}

// Kept drawings: symbol artwork drawn once per name, point size and scale, and an image tinted once
// per colour. Each is the same pixels whatever asks (added artwork never changes, an image's pixels
// never change while it lives, and a tint is a plain fill of the image's coverage), so the answers
// share one bitmap. Small bitmaps only (symbols and icons), the least recently used going first;
// an entry holds its source image, so a source's address is never another image's while kept.
constexpr size_t kKeptDrawings = 48;
// 16384 pixels. At screen scale 3 a 34-point symbol is 120 x 120 = 14400 pixels and is kept; a
// 40-point one is 142 x 142 = 20164 and is drawn anew for each request.
constexpr size_t kKeptDrawingLargest = 128 * 128;  // pixels

bool keepsDrawing(const ::CGImage* image) { return image && image->width() * image->height() <= kKeptDrawingLargest; }

// Holds what decides a symbol's pixels. The factor is the point size over 17 after defaults are
// applied, so sizes 0 and 17 share an entry.
struct SymbolKey {
    std::string name;
    CGFloat factor = 1, scale = 1;
    bool operator==(const SymbolKey&) const = default;
};

// The source is compared by address, not by pixels, so two equal bitmaps loaded separately get
// separate entries.
struct TintKey {
    Ref<::CGImage> source;
    CGFloat r = 0, g = 0, b = 0, a = 0;
    bool operator==(const TintKey& o) const {
        return source.get() == o.source.get() && r == o.r && g == o.g && b == o.b && a == o.a;
    }
};

// A list searched from the front under a lock, cheap enough for 48 entries. Callers draw between
// find and keep without holding the lock, so two threads may both draw the same thing; the second
// copy is harmless and ages out like other entries.
template <class Key>
class KeptDrawings {
public:
    Ref<::CGImage> find(const Key& key) {
        std::lock_guard g(lock_);
        for (auto it = order_.begin(); it != order_.end(); ++it) {
            if (!(it->first == key)) continue;
            // Moves the node to the front without copying it. This is what makes the back of the
            // list the least recently used entry, the one keep drops.
            order_.splice(order_.begin(), order_, it);
            return order_.front().second;
        }
        return nullptr;
    }
    void keep(Key key, Ref<::CGImage> image) {
        // Also refuses a null image, so a failed drawing is not remembered and the next request
        // tries again.
        if (!keepsDrawing(image.get())) return;
        std::lock_guard g(lock_);
        order_.emplace_front(std::move(key), std::move(image));
        // One entry goes in at a time, so dropping one is enough to hold the limit.
        if (order_.size() > kKeptDrawings) order_.pop_back();
    }

private:
    std::mutex lock_;
    std::list<std::pair<Key, Ref<::CGImage>>> order_;  // the most recently used first
};

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
KeptDrawings<SymbolKey>& keptSymbols() {
    static auto* kept = new KeptDrawings<SymbolKey>();
    return *kept;
}

KeptDrawings<TintKey>& keptTints() {
    static auto* kept = new KeptDrawings<TintKey>();
    return *kept;
}

// Guards namedCache, whose keys are the bundle path, a newline and the name.
std::mutex gNamedLock;
std::unordered_map<std::string, Ref<UIImage>>& namedCache() {
    static auto* m = new std::unordered_map<std::string, Ref<UIImage>>();
    return *m;
}

// Symbol artwork ---------------------------------------------------------------------------------
// Each draws into a 20 x 20 box (top-left origin), black, with round-capped 2-point lines.

using Art = std::function<void(CGContextRef)>;

void stroke(CGContextRef c) { uikit::strokeArt(c); }
void fill(CGContextRef c) { uikit::fillArt(c); }

// Ten corners 36 degrees apart, alternating between radius 9 and 3.8 and starting straight up at
// (10, 1.6). The centre sits at y = 10.6 because a star reaches less far down than up: its lower
// points end near 17.9, which leaves similar margins above and below.
void starPath(CGContextRef c) {
    for (int i = 0; i < 10; ++i) {
        double r = (i % 2 == 0) ? 9 : 3.8;
        double a = -M_PI / 2 + i * M_PI / 5;
        double x = 10 + r * std::cos(a), y = 10.6 + r * std::sin(a);
        if (i == 0) CGContextMoveToPoint(c, x, y);
        else CGContextAddLineToPoint(c, x, y);
    }
    CGContextClosePath(c);
}

// The star of life: six arms of equal length around the centre, as one outline.
void starOfLifePath(CGContextRef c) {
    // For each arm the loop adds the two outer corners, then the inner corner shared with the next
    // arm. Edges of half-width 2.2 on arms 60 degrees apart meet at 2.2 / sin 30 = 4.4 from the
    // centre, hence 2 * half. For k = 0 the corners are (7.8, 1) and (12.2, 1) and the inner one
    // is about (12.2, 6.2), right below the second, so the arm's sides are straight.
    const double arm = 9, half = 2.2;
    for (int k = 0; k < 6; ++k) {
        double a = -M_PI / 2 + k * M_PI / 3;
        double dx = std::cos(a), dy = std::sin(a), px = -dy, py = dx;
        double x1 = 10 + arm * dx - half * px, y1 = 10 + arm * dy - half * py;
        double x2 = 10 + arm * dx + half * px, y2 = 10 + arm * dy + half * py;
        double b = a + M_PI / 6;
        double xi = 10 + 2 * half * std::cos(b), yi = 10 + 2 * half * std::sin(b);
        if (k == 0) CGContextMoveToPoint(c, x1, y1);
        else CGContextAddLineToPoint(c, x1, y1);
        CGContextAddLineToPoint(c, x2, y2);
        CGContextAddLineToPoint(c, xi, yi);
    }
    CGContextClosePath(c);
}

void heartPath(CGContextRef c) {
    // Runs from the bottom tip up the left side to the notch at (10, 5.5), then down the right.
    // The right half mirrors the left about x = 10, so a changed point on one side needs its
    // partner changed too: 3 pairs with 17, 1.5 with 18.5.
    CGContextMoveToPoint(c, 10, 17.5);
    CGContextAddCurveToPoint(c, 3, 12.5, 1.5, 9, 2, 6.5);
    CGContextAddCurveToPoint(c, 2.5, 3, 7.5, 1.8, 10, 5.5);
    CGContextAddCurveToPoint(c, 12.5, 1.8, 17.5, 3, 18, 6.5);
    CGContextAddCurveToPoint(c, 18.5, 9, 17, 12.5, 10, 17.5);
    CGContextClosePath(c);
}

void polyline(CGContextRef c, std::initializer_list<CGPoint> pts) { uikit::polylineArt(c, pts); }

const std::map<std::string, Art>& symbolArt() {
    // Each drawing starts with the state systemImageNamed sets: black, width 2, round caps and
    // joins. One that wants another width sets it itself. Nothing has to be put back afterwards,
    // as the context serves a single symbol.
    static const auto* m = new std::map<std::string, Art>{
        {"star", [](CGContextRef c) { CGContextSetLineWidth(c, 1.5); starPath(c); stroke(c); }},
        {"star.fill", [](CGContextRef c) { starPath(c); fill(c); }},
        {"staroflife", [](CGContextRef c) { CGContextSetLineWidth(c, 1.5); starOfLifePath(c); stroke(c); }},
        {"staroflife.fill", [](CGContextRef c) { starOfLifePath(c); fill(c); }},
        {"heart", [](CGContextRef c) { CGContextSetLineWidth(c, 1.5); heartPath(c); stroke(c); }},
        {"heart.fill", [](CGContextRef c) { heartPath(c); fill(c); }},
        {"chevron.right", [](CGContextRef c) { polyline(c, {{7, 3}, {14, 10}, {7, 17}}); stroke(c); }},
        {"chevron.left", [](CGContextRef c) { polyline(c, {{13, 3}, {6, 10}, {13, 17}}); stroke(c); }},
        {"checkmark", [](CGContextRef c) { polyline(c, {{3, 10.5}, {8, 15.5}, {17, 4.5}}); stroke(c); }},
        {"xmark", [](CGContextRef c) {
             // The two bars are separate subpaths of one path, so a single stroke draws both.
             polyline(c, {{4, 4}, {16, 16}});
             polyline(c, {{16, 4}, {4, 16}});
             stroke(c);
         }},
        {"plus", [](CGContextRef c) {
             polyline(c, {{10, 3}, {10, 17}});
             polyline(c, {{3, 10}, {17, 10}});
             stroke(c);
         }},
        {"plus.circle.fill", [](CGContextRef c) {
             CGContextAddEllipseInRect(c, CGRectMake(1, 1, 18, 18));
             fill(c);
             // Clear mode erases, so the plus becomes a transparent hole in the disc. A plus in
             // another colour would vanish when the symbol is tinted, because tinting looks at
             // coverage and not at colour.
             CGContextSetBlendMode(c, kCGBlendModeClear);
             polyline(c, {{10, 5.5}, {10, 14.5}});
             polyline(c, {{5.5, 10}, {14.5, 10}});
             stroke(c);
         }},
        {"sunrise", [](CGContextRef c) {
             // A half sun on the horizon, its rays, and an arrow rising above it.
             CGContextSetLineWidth(c, 1.5);
             // With y growing downwards, angles from pi to 2 pi pass over the top: from (5.5, 15)
             // through (10, 10.5) to (14.5, 15), the upper half of the sun resting on the horizon
             // line.
             CGContextAddArc(c, 10, 15, 4.5, M_PI, 2 * M_PI, false);
             stroke(c);
             polyline(c, {{1.5, 15}, {18.5, 15}});
             polyline(c, {{2.5, 11}, {4, 12}});
             polyline(c, {{17.5, 11}, {16, 12}});
             polyline(c, {{5, 7.5}, {6.2, 8.8}});
             polyline(c, {{15, 7.5}, {13.8, 8.8}});
             polyline(c, {{10, 8}, {10, 2}});
             polyline(c, {{7.5, 4.5}, {10, 2}, {12.5, 4.5}});
             stroke(c);
         }},
        {"newspaper", [](CGContextRef c) {
             // A folded sheet: a frame, a picture block and lines of text.
             CGContextSetLineWidth(c, 1.5);
             polyline(c, {{4, 3}, {18, 3}, {18, 16}, {3.5, 16}});
             // The outline above ends at (3.5, 16), exactly where this quarter circle starts, and
             // the arc ends at (2, 14.5), where the next line starts. Moving one of them opens a
             // gap in the rounded corner.
             CGContextAddArc(c, 3.5, 14.5, 1.5, M_PI / 2, M_PI, false);
             polyline(c, {{2, 14.5}, {2, 7}, {4, 7}});
             polyline(c, {{4, 3}, {4, 14.5}});
             stroke(c);
             CGContextFillRect(c, CGRectMake(6.5, 5.5, 4.5, 4));
             // Line width is read when the path is stroked, so the frame has to be stroked before
             // the thinner text width is set.
             CGContextSetLineWidth(c, 1.2);
             polyline(c, {{12.5, 6}, {15.5, 6}});
             polyline(c, {{12.5, 9}, {15.5, 9}});
             polyline(c, {{6.5, 12}, {15.5, 12}});
             stroke(c);
         }},
        {"minus", [](CGContextRef c) { polyline(c, {{3, 10}, {17, 10}}); stroke(c); }},
        {"plus.viewfinder", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             // Four corner brackets with gaps of 6 points between them, from 7 to 13 on each side,
             // then a plus in the middle.
             polyline(c, {{2, 7}, {2, 2}, {7, 2}});
             polyline(c, {{13, 2}, {18, 2}, {18, 7}});
             polyline(c, {{18, 13}, {18, 18}, {13, 18}});
             polyline(c, {{7, 18}, {2, 18}, {2, 13}});
             polyline(c, {{10, 6}, {10, 14}});
             polyline(c, {{6, 10}, {14, 10}});
             stroke(c);
         }},
        {"gear", [](CGContextRef c) {
             for (int i = 0; i < 8; ++i) {
                 double a = i * M_PI / 4;
                 // A tooth reaches from radius 6, the middle of the ring stroked below, out to 9,
                 // so it joins the ring without a gap. The first one runs from (16, 10) to (19,
                 // 10).
                 polyline(c, {{10 + 6 * std::cos(a), 10 + 6 * std::sin(a)}, {10 + 9 * std::cos(a), 10 + 9 * std::sin(a)}});
             }
             CGContextSetLineWidth(c, 2.5);
             stroke(c);
             // The teeth are already painted, so this narrower width applies to the ring alone.
             CGContextSetLineWidth(c, 2);
             CGContextAddEllipseInRect(c, CGRectMake(4, 4, 12, 12));
             stroke(c);
             CGContextAddEllipseInRect(c, CGRectMake(8, 8, 4, 4));
             fill(c);
         }},
        {"house", [](CGContextRef c) {
             polyline(c, {{2, 10}, {10, 2.5}, {18, 10}});
             polyline(c, {{4.5, 8}, {4.5, 17.5}, {15.5, 17.5}, {15.5, 8}});
             stroke(c);
         }},
        {"person", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             CGContextAddEllipseInRect(c, CGRectMake(6.5, 2, 7, 7));
             stroke(c);
             CGContextMoveToPoint(c, 2.5, 18);
             CGContextAddCurveToPoint(c, 3, 11, 17, 11, 17.5, 18);
             // Closing the path draws the straight base line under the shoulders.
             CGContextClosePath(c);
             stroke(c);
         }},
        {"magnifyingglass", [](CGContextRef c) {
             CGContextAddEllipseInRect(c, CGRectMake(2, 2, 11, 11));
             stroke(c);
             // The lens has its centre at (7.5, 7.5) and radius 5.5. The handle starts about 5.66
             // from that centre, inside the 2-point ring line, so the two touch without the handle
             // showing in the lens.
             polyline(c, {{11.5, 11.5}, {18, 18}});
             CGContextSetLineWidth(c, 2.5);
             stroke(c);
         }},
        {"trash", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             polyline(c, {{2.5, 4.5}, {17.5, 4.5}});
             polyline(c, {{7.5, 4.5}, {7.5, 2}, {12.5, 2}, {12.5, 4.5}});
             polyline(c, {{4.5, 4.5}, {5.5, 18}, {14.5, 18}, {15.5, 4.5}});
             polyline(c, {{8.3, 8}, {8.3, 15}});
             polyline(c, {{11.7, 8}, {11.7, 15}});
             stroke(c);
         }},
        {"square.and.arrow.up", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             // The box is left open at the top between x = 7 and x = 13, which makes room for the
             // arrow's shaft at x = 10.
             polyline(c, {{7, 7.5}, {4, 7.5}, {4, 18}, {16, 18}, {16, 7.5}, {13, 7.5}});
             polyline(c, {{10, 12}, {10, 1.5}});
             polyline(c, {{6.5, 5}, {10, 1.5}, {13.5, 5}});
             stroke(c);
         }},
        {"xmark.circle.fill", [](CGContextRef c) {
             CGContextAddEllipseInRect(c, CGRectMake(1, 1, 18, 18));
             fill(c);
             // Cuts the cross out of the disc as a hole, as the plus is cut out above.
             CGContextSetBlendMode(c, kCGBlendModeClear);
             CGContextSetLineWidth(c, 2);
             polyline(c, {{6.5, 6.5}, {13.5, 13.5}});
             polyline(c, {{13.5, 6.5}, {6.5, 13.5}});
             stroke(c);
         }},
        {"info.circle", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             CGContextAddEllipseInRect(c, CGRectMake(1.5, 1.5, 17, 17));
             stroke(c);
             CGContextAddEllipseInRect(c, CGRectMake(9, 5, 2, 2));
             fill(c);
             CGContextSetLineWidth(c, 2);
             // The round cap adds a point above the stem, so its ink starts at 7.5, half a point
             // below the dot, which ends at 7.
             polyline(c, {{10, 8.5}, {10, 15}});
             stroke(c);
         }},
        {"atom", [](CGContextRef c) {
             // Three orbits a third of a turn apart around a filled nucleus.
             for (double turn : {0.0, M_PI / 3, 2 * M_PI / 3}) {
                 // Points take the transform in force when they are added, and the path is not
                 // part of the saved state. The rotated ellipses therefore survive the restore,
                 // and one stroke with an unrotated pen draws them together.
                 CGContextSaveGState(c);
                 CGContextTranslateCTM(c, 10, 10);
                 CGContextRotateCTM(c, turn);
                 CGContextAddEllipseInRect(c, CGRectMake(-9, -3.5, 18, 7));
                 CGContextRestoreGState(c);
             }
             CGContextSetLineWidth(c, 1.2);
             stroke(c);
             CGContextAddEllipseInRect(c, CGRectMake(8.2, 8.2, 3.6, 3.6));
             fill(c);
         }},
        {"minus.square", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             CGContextAddRect(c, CGRectMake(2, 2, 16, 16));
             stroke(c);
             CGContextSetLineWidth(c, 2);
             polyline(c, {{6, 10}, {14, 10}});
             stroke(c);
         }},
        {"minus.plus.batteryblock", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             CGContextAddRect(c, CGRectMake(1.5, 6, 17, 11));
             stroke(c);
             // The terminals end at y = 6, on the top edge of the case, so they join it.
             CGContextAddRect(c, CGRectMake(4, 3.5, 3, 2.5));
             CGContextAddRect(c, CGRectMake(13, 3.5, 3, 2.5));
             fill(c);
             polyline(c, {{4, 11.5}, {8, 11.5}});
             polyline(c, {{12, 11.5}, {16, 11.5}});
             polyline(c, {{14, 9.5}, {14, 13.5}});
             stroke(c);
         }},
        {"xmark.app", [](CGContextRef c) {
             CGContextSetLineWidth(c, 1.5);
             CGContextAddRect(c, CGRectMake(2, 2, 16, 16));
             stroke(c);
             polyline(c, {{6.5, 6.5}, {13.5, 13.5}});
             polyline(c, {{13.5, 6.5}, {6.5, 13.5}});
             stroke(c);
         }},
        {"sun.max.fill", [](CGContextRef c) {
             CGContextAddEllipseInRect(c, CGRectMake(5.5, 5.5, 9, 9));
             fill(c);
             CGContextSetLineWidth(c, 1.6);
             for (int i = 0; i < 8; ++i) {
                 double a = i * M_PI / 4, ca = std::cos(a), sa = std::sin(a);
                 // The rays start at 6.8 from the centre. Their round caps reach in to 6, which
                 // leaves 1.5 points free around the disc of radius 4.5.
                 polyline(c, {{10 + 6.8 * ca, 10 + 6.8 * sa}, {10 + 9 * ca, 10 + 9 * sa}});
             }
             stroke(c);
         }},
    };
    return *m;
}

}  // namespace

Ref<UIImage> UIImage::imageWithCGImage(CGImageRef image, CGFloat scale, UIImageOrientation orientation) {
    if (!image) return nullptr;
    Ref<UIImage> img = objc::ref_cast<UIImage>(alloc()->init());
    img->cg_ = image;
    // A scale that is zero, negative or not finite becomes 1, because size and drawing divide by
    // it.
    img->scale_ = scale > 0 && std::isfinite(scale) ? scale : 1;
    img->orientation_ = orientation;
    return img;
}

Ref<UIImage> UIImage::imageWithData(NSData* data, CGFloat scale) {
    if (!data || data->length() == 0) return nullptr;
    // The decoded pixels are taken as upright. Data that cannot be decoded gives nil.
    Ref<::CGImage> cg = ImageIODecode(data);
    return cg ? imageWithCGImage(cg, scale, UIImageOrientationUp) : nullptr;
}

Ref<UIImage> UIImage::imageWithContentsOfFile(NSString* path) {
    if (!path) return nullptr;
    Ref<NSData> data = NSData::dataWithContentsOfFile(path);
    return data ? imageWithData(data, scaleFromName(path->utf8())) : nullptr;
}

void UIImage::clearNamedCache() {
    std::lock_guard g(gNamedLock);
    // Images still held elsewhere live on; the next imageNamed for a name goes back to the files.
    namedCache().clear();
}

Ref<UIImage> UIImage::imageNamed(NSString* name) {
    if (!name || name->length() == 0) return nullptr;
    std::string key = name->utf8();
    NSBundle* bundle = NSBundle::mainBundle();
    if (!bundle) return nullptr;
    std::string root = bundle->bundlePath()->utf8();
    // Held through the search and decoding, so threads asking for the same name at once decode it
    // once and get the same object. It is not recursive: nothing called below may take it again.
    std::lock_guard g(gNamedLock);
    if (auto it = namedCache().find(root + "\n" + key); it != namedCache().end()) return it->second;

    std::vector<std::string> candidates;
    std::string lower = name->lowercaseString()->utf8();
    bool hasExtension = lower.ends_with(".png") || lower.ends_with(".jpg") || lower.ends_with(".jpeg");
    // Rounded here and held to 1 to 3 below, so a screen scale of 4 looks for @3x first.
    int screen = static_cast<int>(std::lround(UIGraphicsGetMainScreenScale()));
    for (const std::string& dir : {root + "/Assets/", root + "/"}) {
        if (hasExtension) {
            // A name with an extension is taken literally, with no search for other scales; a
            // suffix in the name itself still sets the scale.
            candidates.push_back(dir + key);
            continue;
        }
        // The screen's scale first, then the others from the highest down; scale 1 is "<name>.png".
        std::vector<int> order{std::clamp(screen, 1, 3)};
        for (int s = 3; s >= 1; --s)
            if (s != order.front()) order.push_back(s);
        for (int s : order) candidates.push_back(dir + key + (s == 1 ? std::string() : "@" + std::to_string(s) + "x") + ".png");
        candidates.push_back(dir + key + ".jpg");
    }
    for (const std::string& path : candidates) {
        if (!fileExists(path)) continue;
        Ref file = NSStr(path);
        Ref<UIImage> img = imageWithContentsOfFile(file);
        // A file that exists but cannot be decoded does not end the search; the next candidate
        // gets its turn.
        if (!img) continue;
        // Found images alone are stored, so a missing name is searched again each time. The key
        // holds no scale: the chosen file stays in use after the screen's scale changes, until
        // clearNamedCache.
        namedCache()[root + "\n" + key] = img;
        return img;
    }
    return nullptr;
}

// Stroking uses up the current path, as filling does, so a shape that needs both has to be built
// twice.
void uikit::strokeArt(CGContextRef c) { CGContextStrokePath(c); }
void uikit::fillArt(CGContextRef c) { CGContextFillPath(c); }
void uikit::polylineArt(CGContextRef c, std::initializer_list<CGPoint> pts) {
    bool first = true;
    for (CGPoint p : pts) {
        // Starting with a move opens a new subpath, so several calls can gather in one path before
        // a stroke. An empty list adds nothing.
        if (first) CGContextMoveToPoint(c, p.x, p.y);
        else CGContextAddLineToPoint(c, p.x, p.y);
        first = false;
    }
}

// Symbols that other files of the toolkit add.
namespace {
std::map<std::string, uikit::SymbolArt>& addedSymbolArt() {
    // Built on first use, not as a plain global, so that registrations running during static
    // initialisation in other files find it ready whatever the order.
    static auto* m = new std::map<std::string, uikit::SymbolArt>();
    return *m;
}
}  // namespace

// emplace keeps the first art given for a name and ignores later ones. Kept symbol bitmaps rely on
// this, since their key holds the name and not the art.
void uikit::addSymbolArt(const std::string& name, SymbolArt art) { addedSymbolArt().emplace(name, std::move(art)); }

uikit::SymbolArtRegistration::SymbolArtRegistration(std::initializer_list<std::pair<const char*, SymbolArt>> symbols) {
    for (const auto& [name, art] : symbols) addSymbolArt(name, art);
}

const uikit::SymbolArt* uikit::registeredSymbolArt(const std::string& name) {
    // Map nodes do not move, so the returned pointer stays valid when more symbols are added.
    auto it = addedSymbolArt().find(name);
    return it == addedSymbolArt().end() ? nullptr : &it->second;
}

Ref<UIImage> UIImage::systemImageNamed(NSString* name, CGFloat pointSize) {
    if (!name) return nullptr;
    auto it = symbolArt().find(name->utf8());
    // The built-in table is asked first, so an added symbol cannot replace a built-in one.
    const Art* art = it != symbolArt().end() ? &it->second : uikit::registeredSymbolArt(name->utf8());
    if (!art) return nullptr;
    // Size 17 is the art's natural size: 17 points give a 20-point square, and 34 give factor 2
    // and a 40-point square, 120 pixels at scale 3. Zero or a negative size means 17.
    CGFloat factor = pointSize > 0 ? pointSize / 17.0 : 1.0;
    CGFloat side = 20 * factor;
    CGFloat scale = UIGraphicsGetMainScreenScale();
    SymbolKey key{name->utf8(), factor, scale};
    Ref<::CGImage> image = keptSymbols().find(key);
    if (!image) {
        Ref<CGContext> c = UIGraphicsCreateImageContext(CGSizeMake(side, side), false, scale);
        if (!c) return nullptr;
        // Comes on top of the context's own flip and scale, so the art can keep drawing in its 20
        // x 20 box at whatever size. Line widths grow with it.
        CGContextScaleCTM(c, factor, factor);
        Ref<CGColor> black = CGColorCreateGenericGray(0, 1);
        CGContextSetFillColorWithColor(c, black);
        CGContextSetStrokeColorWithColor(c, black);
        CGContextSetLineWidth(c, 2);
        CGContextSetLineCap(c, kCGLineCapRound);
        CGContextSetLineJoin(c, kCGLineJoinRound);
        (*art)(c);
        image = CGBitmapContextCreateImage(c);
        keptSymbols().keep(std::move(key), image);
    }
    // A new UIImage for each call, even when the bitmap is a kept one, so the fields set below do
    // not reach images handed out earlier.
    Ref<UIImage> img = imageWithCGImage(image, scale, UIImageOrientationUp);
    if (!img) return nullptr;
    img->symbol_ = true;
    img->symbolName_ = name->utf8();
    img->renderingMode_ = UIImageRenderingModeAlwaysTemplate;
    return img;
}

Ref<UIImage> UIImage::animatedImageWithImages(NSArray* images, double duration) {
    if (!images || images->count() == 0) return nullptr;
    // Just the first element is checked to be an image. Its clone supplies the bitmap, size and
    // scale, so drawing the animated image shows the first frame.
    auto* first = dynamic_cast<UIImage*>(images->firstObject());
    if (!first) return nullptr;
    Ref<UIImage> img = first->clone();
    // An array of its own, so later changes to the caller's array do not alter the frames.
    img->images_ = NSArray::arrayWithArray(images);
    img->duration_ = duration;
    return img;
}

// A shallow copy: the bitmap and the frames are shared, not duplicated. The methods that derive an
// image start from it, so a field missing here would silently return to its default in the images
// they make.
Ref<UIImage> UIImage::clone() const {
    Ref<UIImage> img = objc::ref_cast<UIImage>(alloc()->init());
    img->cg_ = cg_;
    img->scale_ = scale_;
    img->orientation_ = orientation_;
    img->renderingMode_ = renderingMode_;
    img->symbol_ = symbol_;
    img->symbolName_ = symbolName_;
    img->symbolConfiguration_ = symbolConfiguration_;
    img->capInsets_ = capInsets_;
    img->resizingMode_ = resizingMode_;
    img->images_ = images_;
    img->duration_ = duration_;
    return img;
}

void UIImage::drawImpl(CGRect rect, CGBlendMode mode, CGFloat alpha) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    // Without a current context, a bitmap or a positive area there is nothing to draw, and the
    // graphics state is left untouched.
    if (!c || !cg_ || rect.size.width <= 0 || rect.size.height <= 0) return;
    CGContextSaveGState(c);
    CGContextSetBlendMode(c, mode);
    CGContextSetAlpha(c, alpha);
    // Upright in the toolkit's downward-growing space.
    auto drawPart = [&](CGImageRef part, CGRect dst) {
        if (!part || dst.size.width <= 0 || dst.size.height <= 0) return;
        CGContextSaveGState(c);
        // CoreGraphics draws images with y growing upwards, so the axis is turned over at the
        // part's bottom edge. For a part at y = 20 and 10 high, the origin moves to 30 and the
        // image's 0 to 10 maps to 30 to 20, the right way up.
        CGContextTranslateCTM(c, dst.origin.x, dst.origin.y + dst.size.height);
        CGContextScaleCTM(c, 1, -1);
        CGContextDrawImage(c, CGRectMake(0, 0, dst.size.width, dst.size.height), part);
        CGContextRestoreGState(c);
    };
    UIEdgeInsets in = capInsets_;
    bool sliced = in.top > 0 || in.left > 0 || in.bottom > 0 || in.right > 0;
    CGSize sz = CGSizeMake(cg_->width() / scale_, cg_->height() / scale_);
    // Caps that use up the whole width or height leave no middle to stretch, so the image is then
    // drawn in one piece.
    if (!sliced || in.left + in.right >= sz.width || in.top + in.bottom >= sz.height) {
        drawPart(cg_, rect);
    } else {
        // Nine parts: corners at their size, edges and centre stretched.
        double xs[4] = {0, in.left, sz.width - in.right, sz.width};
        double ys[4] = {0, in.top, sz.height - in.bottom, sz.height};
        // The cut lines in the target. A 30-point image with 10-point caps drawn 100 wide at x = 0
        // has source cuts 0, 10, 20, 30 and target cuts 0, 10, 90, 100, so the middle 10 points
        // stretch to 80 and the caps keep their width.
        double dx[4] = {rect.origin.x, rect.origin.x + in.left, rect.origin.x + rect.size.width - in.right,
                        rect.origin.x + rect.size.width};
        double dy[4] = {rect.origin.y, rect.origin.y + in.top, rect.origin.y + rect.size.height - in.bottom,
                        rect.origin.y + rect.size.height};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // Caps are in points but cropping works in pixels, hence the scale. Rows count
                // from the top in both the source and the target.
                CGRect src = CGRectMake(xs[col] * scale_, ys[row] * scale_, (xs[col + 1] - xs[col]) * scale_,
                                        (ys[row + 1] - ys[row]) * scale_);
                // A cap of 0 gives an empty strip, which has nothing to crop.
                if (src.size.width <= 0 || src.size.height <= 0) continue;
                Ref<::CGImage> part = CGImageCreateWithImageInRect(cg_, src);
                // When rect is narrower or lower than its two caps together, the middle has a
                // negative extent and drawPart skips it.
                drawPart(part, CGRectMake(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]));
            }
    }
    CGContextRestoreGState(c);
}

struct UIImage::Impl {
    static CGSize size(UIImage* self) {
        if (!self->cg_) return CGSizeZero;
        CGSize s = CGSizeMake(self->cg_->width() / self->scale_, self->cg_->height() / self->scale_);
        // These four orientations lie on their side, so the shown width is the stored height. A
        // 300 x 200 pixel bitmap at scale 2 is 150 x 100 points upright and 100 x 150 turned left.
        bool sideways = self->orientation_ == UIImageOrientationLeft || self->orientation_ == UIImageOrientationRight ||
                        self->orientation_ == UIImageOrientationLeftMirrored ||
                        self->orientation_ == UIImageOrientationRightMirrored;
        return sideways ? CGSizeMake(s.height, s.width) : s;
    }
    static CGFloat scale(UIImage* self) { return self->scale_; }
    static Ref<::CGImage> CGImage(UIImage* self) { return self->cg_; }
    static long imageOrientation(UIImage* self) { return self->orientation_; }
    static long renderingMode(UIImage* self) { return self->renderingMode_; }
    static bool isSymbolImage(UIImage* self) { return self->symbol_; }
    static Ref<NSObject> symbolConfiguration(UIImage* self) { return self->symbolConfiguration_; }
    static Ref<UIImage> systemImageNamed_withConfiguration(Class, NSString* name, id configuration) {
        auto* c = objc::dyn<UIImageSymbolConfiguration>(static_cast<NSObject*>(configuration));
        // A configuration of another class counts as none and gives the default size. The point
        // size is all that affects the drawing here; the configuration is stored for
        // symbolConfiguration to return.
        Ref<UIImage> img = UIImage::systemImageNamed(name, c ? c->pointSize() : 0);
        if (img) img->symbolConfiguration_ = c;
        return img;
    }
    static UIEdgeInsets capInsets(UIImage* self) { return self->capInsets_; }
    static long resizingMode(UIImage* self) { return self->resizingMode_; }
    static Ref<NSArray> images(UIImage* self) { return self->images_; }
    static double duration(UIImage* self) { return self->duration_; }
    static Ref<UIImage> imageWithRenderingMode(UIImage* self, long mode) {
        // Safe to share because nothing changes. The test comes before the clamp, so mode 7 gives
        // a clone with mode 2 even when self already has mode 2.
        if (mode == self->renderingMode_) return self;
        Ref<UIImage> img = self->clone();
        img->renderingMode_ = std::clamp(mode, 0L, 2L);
        return img;
    }
    static Ref<UIImage> resizableImageWithCapInsets(UIImage* self, UIEdgeInsets insets, long mode) {
        Ref<UIImage> img = self->clone();
        // Insets are in points and are stored unchecked; drawImpl decides at drawing time whether
        // they leave a middle to stretch.
        img->capInsets_ = insets;
        img->resizingMode_ = mode;
        return img;
    }
    static Ref<UIImage> imageWithTintColor(UIImage* self, id colorObj) {
        auto* color = dynamic_cast<UIColor*>(colorObj);
        // With no bitmap or no UIColor there is nothing to tint, so the caller gets the same
        // object back, with its rendering mode unchanged.
        if (!self->cg_ || !color) return self;
        Ref cgColor = color->CGColor();
        // A plain colour fills by its components alone (a pattern's tiles are not kept).
        std::optional<TintKey> key;
        // The key stays empty for patterns and for large bitmaps, which then skip both the lookup
        // and the storing and are tinted afresh.
        if (cgColor && !CGColorGetPattern(cgColor) && keepsDrawing(self->cg_.get())) {
            CGColorRGBA v = CGColorGetRGBA(cgColor);
            key = TintKey{self->cg_, v.r, v.g, v.b, v.a};
        }
        Ref<::CGImage> tinted = key ? keptTints().find(*key) : nullptr;
        if (!tinted) {
            // Taken from the bitmap and not from size, which swaps the sides for a sideways image.
            // The clone keeps the orientation, so the tinted pixels must have the same layout as
            // the source's.
            CGSize sz = CGSizeMake(self->cg_->width() / self->scale_, self->cg_->height() / self->scale_);
            Ref<CGContext> c = UIGraphicsCreateImageContext(sz, false, self->scale_);
            if (!c) return nullptr;
            // The image's coverage, filled with the colour. An image without alpha covers all of itself
            // (as a mask it would cover by its grey levels instead).
            CGContextSaveGState(c);
            // The mask is placed with y growing upwards, like an image, so without this flip the
            // coverage would come out upside down.
            CGContextTranslateCTM(c, 0, sz.height);
            CGContextScaleCTM(c, 1, -1);
            CGImageAlphaInfo alpha = CGImageGetAlphaInfo(self->cg_);
            // The skip formats have a fourth byte that holds no alpha, so they count as opaque
            // too.
            bool opaque = alpha == kCGImageAlphaNone || alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
            if (!opaque) CGContextClipToMask(c, CGRectMake(0, 0, sz.width, sz.height), self->cg_);
            CGContextSetFillColorWithColor(c, cgColor);
            CGContextFillRect(c, CGRectMake(0, 0, sz.width, sz.height));
            CGContextRestoreGState(c);
            tinted = CGBitmapContextCreateImage(c);
            if (key) keptTints().keep(std::move(*key), tinted);
        }
        Ref<UIImage> img = self->clone();
        // The clone keeps scale, caps and orientation; the bitmap alone is exchanged, and the
        // source image is not touched.
        img->cg_ = tinted;
        // The colour is now in the pixels, so the image must no longer be treated as a template
        // and coloured again.
        img->renderingMode_ = UIImageRenderingModeAlwaysOriginal;
        return img;
    }
    static void drawAtPoint(UIImage* self, CGPoint p) {
        // Asked through a message, so a subclass's own size is respected.
        CGSize s = objc::send(self, sel::size);
        self->drawImpl(CGRectMake(p.x, p.y, s.width, s.height), kCGBlendModeNormal, 1);
    }
    static void drawInRect(UIImage* self, CGRect r) { self->drawImpl(r, kCGBlendModeNormal, 1); }
    static void drawInRect_blendMode_alpha(UIImage* self, CGRect r, int mode, CGFloat alpha) {
        self->drawImpl(r, CGBlendMode(mode), alpha);
    }
    static Ref<NSString> description(UIImage* self) {
        CGSize s = objc::send(self, sel::size);
        std::string sym = self->symbol_ ? " symbol(system: " + self->symbolName_ + ")" : "";
        return NSStr("<UIImage:" + objc::pointerText(self) + " anonymous {" + CGFloatText(s.width) + ", " +
                     CGFloatText(s.height) + "} renderingMode=" + std::to_string(self->renderingMode_) + sym + ">");
    }
    static void encodeWithCoder(UIImage* self, NSCoder* coder) {
        // The PNG holds the bare stored pixels. Scale and orientation are not in it and go under
        // their own keys, without which a decoded image would have the wrong size or lie on its
        // side.
        if (Ref<NSData> png = UIImagePNGRepresentation(self)) coder->encodeObject(png, "UIImageData"_ns);
        coder->encodeDouble(self->scale_, "UIImageScale"_ns);
        // Rendering mode and orientation are written when they differ from the default, so a
        // reader has to take a missing key as automatic or upright.
        if (self->renderingMode_ != UIImageRenderingModeAutomatic)
            coder->encodeInteger(self->renderingMode_, "UIImageRenderingMode"_ns);
        if (self->orientation_ != UIImageOrientationUp) coder->encodeInteger(self->orientation_, "UIImageOrientation"_ns);
        if (self->symbol_) coder->encodeObject(NSStr(self->symbolName_), "UISymbolImageName"_ns);
    }
};

OBJC_IMPLEMENTATION(UIImage) {
    // Messages reach the functions of Impl through this table, so a new one must be listed here.
    // encodeWithCoder names its selector explicitly because it belongs to NSCoding.
    objc::methods(cls, {
        OBJC_METHOD(size),
        OBJC_METHOD(scale),
        OBJC_METHOD(CGImage),
        OBJC_METHOD(imageOrientation),
        OBJC_METHOD(renderingMode),
        OBJC_METHOD(isSymbolImage),
        OBJC_METHOD(symbolConfiguration),
        OBJC_CLASS_METHOD(systemImageNamed_withConfiguration),
        OBJC_METHOD(capInsets),
        OBJC_METHOD(resizingMode),
        OBJC_METHOD(images),
        OBJC_METHOD(duration),
        OBJC_METHOD(imageWithRenderingMode),
        OBJC_METHOD(resizableImageWithCapInsets),
        OBJC_METHOD(imageWithTintColor),
        OBJC_METHOD(drawAtPoint),
        OBJC_METHOD(drawInRect),
        OBJC_METHOD(drawInRect_blendMode_alpha),
        OBJC_METHOD(description),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
    });
}

Ref<UIImage> UIImage::imageWithTintColor(UIColor* color) {
    return objc::send(this, sel::imageWithTintColor, static_cast<id>(color));
}

Ref<NSData> UIImagePNGRepresentation(UIImage* image) {
    if (!image) return nullptr;
    // Encodes the stored bitmap as it is: cap insets, scale and orientation are not applied to the
    // pixels.
    Ref<CGImage> cg = image->CGImage();
    return cg ? ImageIOEncodePNG(cg) : nullptr;
}

Ref<NSData> UIImageJPEGRepresentation(UIImage* image, CGFloat quality) {
    if (!image) return nullptr;
    Ref<CGImage> cg = image->CGImage();
    // The quality is held to 0 to 1, so 1.5 encodes as 1 and -1 as 0.
    return cg ? ImageIOEncodeJPEG(cg, std::clamp(quality, 0.0, 1.0)) : nullptr;
}
