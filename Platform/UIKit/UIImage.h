// UIImage: a bitmap (CGImage) with a scale, an orientation, a rendering mode, cap insets, and the
// frames of an animated image; symbol images of our own artwork.
//
// imageNamed: looks in the main bundle's "Assets" folder, then in the bundle folder itself. A name
// with an extension (".png", ".jpg", ".jpeg") is taken as the file name, scale 1 unless the name
// ends in "@2x"/"@3x". Otherwise the PNG for the main screen scale S (UIGraphicsGetMainScreenScale,
// rounded; "<name>@<S>x.png", or "<name>.png" for 1), then the other scales from the highest down,
// then "<name>.jpg"; the scale comes from the file name's suffix. Results are cached by
// name, as the platform does; nil when nothing is found.
//
// systemImageNamed: draws our own vector artwork for: star, star.fill, staroflife, staroflife.fill, heart, heart.fill,
// chevron.right, chevron.left, checkmark, xmark, plus, plus.circle.fill, sunrise, newspaper, minus, gear, house, person, magnifyingglass,
// trash, square.and.arrow.up, info.circle, xmark.circle.fill, plus.viewfinder, atom, sun.max.fill,
// minus.square, minus.plus.batteryblock, xmark.app; nil for any other name.
// Symbol images are 20 x 20 points at the default point size (17) and scale with the point size asked
// for, are drawn black at the main screen scale, are marked as symbol images and have the template
// rendering mode. systemImageNamed:withConfiguration: (UIImageSymbolConfiguration.h) draws the
// symbol at the configuration's point size; the image keeps the configuration (symbolConfiguration,
// nil for other images and for symbols made without one), also through imageWithRenderingMode:.
//
// encodeWithCoder: writes "UIImageData" (PNG data), "UIImageScale" (double), and when not the
// default "UIImageRenderingMode" and "UIImageOrientation" (integers); symbol images add
// "UISymbolImageName" (string).
#pragma once

#include <string>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "UIKit/UIGeometry.h"

class UIColor;

enum UIImageOrientation : long {
    UIImageOrientationUp = 0,
    UIImageOrientationDown = 1,
    UIImageOrientationLeft = 2,
    UIImageOrientationRight = 3,
    UIImageOrientationUpMirrored = 4,
    UIImageOrientationDownMirrored = 5,
    UIImageOrientationLeftMirrored = 6,
    UIImageOrientationRightMirrored = 7,
};

enum UIImageRenderingMode : long {
    UIImageRenderingModeAutomatic = 0,
    UIImageRenderingModeAlwaysOriginal = 1,
    UIImageRenderingModeAlwaysTemplate = 2,
};

enum UIImageResizingMode : long { UIImageResizingModeTile = 0, UIImageResizingModeStretch = 1 };

class OBJC_EXPORT UIImage : public NSObject {
    OBJC_CLASS(UIImage, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<CGSize()> size{"size"};
        static inline const objc::Sel<CGFloat()> scale{"scale"};
        static inline const objc::Sel<Ref<::CGImage>()> CGImage{"CGImage"};
        static inline const objc::Sel<long()> imageOrientation{"imageOrientation"};
        static inline const objc::Sel<long()> renderingMode{"renderingMode"};
        static inline const objc::Sel<Ref<UIImage>(long)> imageWithRenderingMode{"imageWithRenderingMode:"};
        static inline const objc::Sel<bool()> isSymbolImage{"isSymbolImage"};
        static inline const objc::Sel<Ref<UIImage>(NSString*, id)> systemImageNamed_withConfiguration{
            "systemImageNamed:withConfiguration:"};  // class method
        static inline const objc::Sel<Ref<NSObject>()> symbolConfiguration{"symbolConfiguration"};
        static inline const objc::Sel<UIEdgeInsets()> capInsets{"capInsets"};
        static inline const objc::Sel<long()> resizingMode{"resizingMode"};
        static inline const objc::Sel<Ref<NSArray>()> images{"images"};
        static inline const objc::Sel<double()> duration{"duration"};
        // The argument is a UIColor (typed id here so that this header stays below UIColor.h).
        static inline const objc::Sel<Ref<UIImage>(id)> imageWithTintColor{"imageWithTintColor:"};
        static inline const objc::Sel<Ref<UIImage>(UIEdgeInsets, long)> resizableImageWithCapInsets{
            "resizableImageWithCapInsets:resizingMode:"};
        static inline const objc::Sel<void(CGPoint)> drawAtPoint{"drawAtPoint:"};
        static inline const objc::Sel<void(CGRect)> drawInRect{"drawInRect:"};
        static inline const objc::Sel<void(CGRect, int, CGFloat)> drawInRect_blendMode_alpha{
            "drawInRect:blendMode:alpha:"};
    };

    // Creation. nil for missing or undecodable data, or a nil image.
    static Ref<UIImage> imageNamed(NSString* name);
    static Ref<UIImage> imageWithData(NSData* data, CGFloat scale = 1);
    static Ref<UIImage> imageWithContentsOfFile(NSString* path);  // scale from an "@2x"/"@3x" suffix
    static Ref<UIImage> imageWithCGImage(CGImageRef image, CGFloat scale = 1,
                                         UIImageOrientation orientation = UIImageOrientationUp);
    static Ref<UIImage> systemImageNamed(NSString* name, CGFloat pointSize = 0);  // 0: the default size
    // A symbol drawn with a configuration (a UIImageSymbolConfiguration; nil: the default size).
    static Ref<UIImage> systemImageNamed(NSString* name, NSObject* configuration) {
        return objc::send(class_(), sel::systemImageNamed_withConfiguration, name, static_cast<id>(configuration));
    }
    static Ref<UIImage> animatedImageWithImages(NSArray* images, double duration);
    // Forgets the imageNamed: cache (tests that change bundles).
    static void clearNamedCache();

    // C++ faces (sends).
    CGSize size() { return objc::send(this, sel::size); }
    CGFloat scale() { return objc::send(this, sel::scale); }
    Ref<::CGImage> CGImage() { return objc::send(this, sel::CGImage); }
    UIImageOrientation imageOrientation() { return UIImageOrientation(objc::send(this, sel::imageOrientation)); }
    UIImageRenderingMode renderingMode() { return UIImageRenderingMode(objc::send(this, sel::renderingMode)); }
    Ref<UIImage> imageWithRenderingMode(UIImageRenderingMode m) { return objc::send(this, sel::imageWithRenderingMode, long(m)); }
    bool isSymbolImage() { return objc::send(this, sel::isSymbolImage); }
    Ref<NSObject> symbolConfiguration() { return objc::send(this, sel::symbolConfiguration); }
    UIEdgeInsets capInsets() { return objc::send(this, sel::capInsets); }
    UIImageResizingMode resizingMode() { return UIImageResizingMode(objc::send(this, sel::resizingMode)); }
    Ref<NSArray> images() { return objc::send(this, sel::images); }
    double duration() { return objc::send(this, sel::duration); }
    Ref<UIImage> imageWithTintColor(UIColor* color);
    Ref<UIImage> resizableImageWithCapInsets(UIEdgeInsets insets, UIImageResizingMode mode = UIImageResizingModeTile) {
        return objc::send(this, sel::resizableImageWithCapInsets, insets, long(mode));
    }
    void drawAtPoint(CGPoint p) { objc::send(this, sel::drawAtPoint, p); }
    void drawInRect(CGRect r) { objc::send(this, sel::drawInRect, r); }
    void drawInRect(CGRect r, CGBlendMode mode, CGFloat alpha) {
        objc::send(this, sel::drawInRect_blendMode_alpha, r, int(mode), alpha);
    }
    const std::string& symbolName() const { return symbolName_; }

private:
    Ref<UIImage> clone() const;
    void drawImpl(CGRect rect, CGBlendMode mode, CGFloat alpha);

    Ref<::CGImage> cg_;
    CGFloat scale_ = 1;
    long orientation_ = UIImageOrientationUp;
    long renderingMode_ = UIImageRenderingModeAutomatic;
    bool symbol_ = false;
    std::string symbolName_;
    Ref<NSObject> symbolConfiguration_;
    UIEdgeInsets capInsets_;
    long resizingMode_ = UIImageResizingModeTile;
    Ref<NSArray> images_;
    double duration_ = 0;
};

// PNG data of the image's bitmap (deterministic), JPEG data at a quality of 0...1; nil for nil.
OBJC_EXPORT Ref<NSData> UIImagePNGRepresentation(UIImage* image);
OBJC_EXPORT Ref<NSData> UIImageJPEGRepresentation(UIImage* image, CGFloat quality);
