// The vector-animation package (an outside package the application links, on Debian's rlottie).
//
// VectorAnimation is an animation model read from a JSON animation file: the top-level fields
// ("v", "ddd", "ip", "op", "fr", "w", "h", "nm", "assets", "layers", "markers") and an rlottie
// animation that renders its frames. The model is Encodable and Decodable (Foundation/JSONObjectCoding.h):
// it encodes back the fields it read, under the file format's keys.
//
// Loading fails (nil, and one line in the system log naming the file and the reason) for a missing
// file, a file that is not JSON, a top level that is not an object, or content rlottie cannot play.
#pragma once

#include <memory>

#include "CoreGraphics/CGImage.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDictionary.h"

namespace vectoranimation {
struct Model;
}

class OBJC_EXPORT VectorAnimation : public NSObject {
    OBJC_CLASS(VectorAnimation, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<Ref<VectorAnimation>(NSString*, NSBundle*, NSString*, id)> named_bundle_subdirectory_animationCache{
            "named:bundle:subdirectory:animationCache:"};
        static inline const objc::Sel<Ref<VectorAnimation>(NSString*)> filepath{"filepath:"};
        static inline const objc::Sel<Ref<VectorAnimation>(NSData*, NSString*)> animationWithData_name{"animationWithData:name:"};
        static inline const objc::Sel<double()> startFrame{"startFrame"};
        static inline const objc::Sel<double()> endFrame{"endFrame"};
        static inline const objc::Sel<double()> framerate{"framerate"};
        static inline const objc::Sel<double()> duration{"duration"};
        static inline const objc::Sel<CGSize()> size{"size"};
    };
    // "<name>.json" from the bundle (the main bundle when nil), in the subdirectory when given.
    static Ref<VectorAnimation> named(const Ref<NSString>& name, NSBundle* bundle = nullptr, NSString* subdirectory = nullptr);
    static Ref<VectorAnimation> filepath(const Ref<NSString>& path);
    // From the file's content; `name` names it in the log and as rlottie's cache key.
    static Ref<VectorAnimation> animationWithData(const Ref<NSData>& data, NSString* name);
    double startFrame() { return objc::send(this, sel::startFrame); }
    double endFrame() { return objc::send(this, sel::endFrame); }
    double framerate() { return objc::send(this, sel::framerate); }
    double duration() { return objc::send(this, sel::duration); }
    CGSize size() { return objc::send(this, sel::size); }

    // The frame at a progress from 0 (first frame) to 1 (last), rendered to `pixels` (premultiplied,
    // the platform's image format); nil for an empty size.
    Ref<CGImage> renderProgress(double progress, size_t width, size_t height);

    VectorAnimation();
    ~VectorAnimation() override;

private:
    std::shared_ptr<vectoranimation::Model> model_;
};
