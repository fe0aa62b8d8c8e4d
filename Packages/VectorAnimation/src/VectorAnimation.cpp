/*
 * Loads vector animations from JSON and renders their frames with rlottie. Loading by name, path
 * or data ends in one shared step that parses the JSON and logs any failure; a builder then keeps
 * the known fields, reads the timing and size and makes the player. Decoding turns its tree back
 * into JSON text and goes straight to the builder. The getters and the encoder read the model that
 * was built, and rendering takes the model's lock, so one animation renders one frame at a time.
 */
#include "VectorAnimation/VectorAnimation.h"

#include <rlottie.h>

#include <cmath>
#include <mutex>

#include "Foundation/JSONObjectCoding.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"

namespace vectoranimation {

// The fields the model reads, and the player that renders them.
struct Model {
    // Encoding gives this dictionary back, so a key outside the list below is lost in a round
    // trip, though rlottie still sees it when a file is loaded.
    Ref<NSDictionary> fields;  // the top-level keys the model knows, as read
    double ip = 0, op = 0, fr = 0;
    double w = 0, h = 0;
    std::mutex renderLock;     // rlottie's renderer is not for two threads at once
    // Null when the model was built from empty text; renderProgress checks for that.
    std::unique_ptr<rlottie::Animation> player;
};

namespace {

// The top-level keys of the file format that the model keeps (and encodes back).
const char* const kModelKeys[] = {"v", "ddd", "ip", "op", "fr", "w", "h", "nm", "assets", "layers", "markers"};

// Reads a missing key or a value that is not a number as 0, so the string "30" gives 0. JSON true
// and false also arrive as NSNumber and are kept out, or true would count as 1.
double numberOf(NSDictionary* d, const char* key) {
    auto* n = objc::dyn<NSNumber>(d->valueForKeyString(key));
    return n && !n->isBoolean() ? n->doubleValue() : 0;
}

}  // namespace

}  // namespace vectoranimation

VectorAnimation::VectorAnimation() = default;
VectorAnimation::~VectorAnimation() = default;

struct VectorAnimation::Impl {
    // The model of a parsed file's top level; nil (with the reason) when it cannot be played.
    static Ref<VectorAnimation> make(NSDictionary* root, const std::string& json, const std::string& key, std::string& reason) {
        auto model = std::make_shared<vectoranimation::Model>();
        Ref<NSMutableDictionary> fields = NSMutableDictionary::dictionary();
        for (const char* k : vectoranimation::kModelKeys)
            if (id v = root->valueForKeyString(k)) fields->setObject(v, NSStr(k));
        model->fields = fields;
        model->ip = vectoranimation::numberOf(root, "ip");
        model->op = vectoranimation::numberOf(root, "op");
        model->fr = vectoranimation::numberOf(root, "fr");
        model->w = vectoranimation::numberOf(root, "w");
        model->h = vectoranimation::numberOf(root, "h");
        // Empty text skips the player: the animation then has its fields, timing and size but
        // renders nothing.
        if (!json.empty()) {
            // The last argument turns rlottie's model cache off, so animations that share a key,
            // as decoded ones do, are each read from their own text.
            model->player = rlottie::Animation::loadFromData(json, key, "", false);
            if (!model->player) {
                reason = "not an animation rlottie can play";
                return nullptr;
            }
        }
        Ref<VectorAnimation> a = VectorAnimation::new_();
        a->model_ = model;
        return a;
    }

    // The key goes to rlottie and the label only to the log. Null data stands for a file that
    // could not be read.
    static Ref<VectorAnimation> fromData(NSData* data, const std::string& key, const std::string& label) {
        std::string reason;
        Ref<VectorAnimation> a;
        if (!data) {
            reason = "no such file";
        } else {
            Ref<objc_object> tree = NSJSONSerialization::JSONObjectWithData(Ref<NSData>(data), 0, nullptr);
            auto* root = objc::dyn<NSDictionary>(tree.get());
            // Text that does not parse and a top level that is an array both end here, with the
            // same reason.
            if (!root) reason = "not a JSON object";
            else a = make(root, std::string(reinterpret_cast<const char*>(data->bytes()), data->length()), key, reason);
        }
        if (!a) NSLog("VectorAnimation: cannot load %s: %s", label.c_str(), reason.c_str());
        return a;
    }

    static Ref<VectorAnimation> named_bundle_subdirectory_animationCache(Class self, NSString* name, NSBundle* bundle,
                                                                         NSString* subdirectory, id cache) {
        NSBundle* b = bundle ? bundle : NSBundle::mainBundle();
        std::string label = (name ? name->utf8() : std::string("(null)")) + ".json";
        // A missing name, bundle, path or file passes on as null, so each of these failures
        // reaches the single log line in fromData.
        Ref<NSString> path = name && b ? b->pathForResource(name, "json"_ns, subdirectory) : nullptr;
        Ref<NSData> data = path ? NSData::dataWithContentsOfFile(path) : nullptr;
        // The full path serves as the key, which tells apart files of the same name in two
        // bundles; the log keeps the short label.
        return fromData(data.get(), path ? path->utf8() : label, label);
    }
    static Ref<VectorAnimation> filepath(Class self, NSString* path) {
        Ref<NSData> data = path ? NSData::dataWithContentsOfFile(Ref<NSString>(path)) : nullptr;
        return fromData(data.get(), path ? path->utf8() : "", path ? path->utf8() : "(null)");
    }
    static Ref<VectorAnimation> animationWithData_name(Class self, NSData* data, NSString* name) {
        std::string n = name ? name->utf8() : std::string("data");
        return fromData(data, n, n);
    }

    static double startFrame(VectorAnimation* self) { return self->model_ ? self->model_->ip : 0; }
    static double endFrame(VectorAnimation* self) { return self->model_ ? self->model_->op : 0; }
    static double framerate(VectorAnimation* self) { return self->model_ ? self->model_->fr : 0; }
    static double duration(VectorAnimation* self) {
        auto& m = self->model_;
        // Frames 0 to 60 at a rate of 30 last 2 seconds. A rate of zero or less gives 0 and avoids
        // the division.
        return m && m->fr > 0 ? (m->op - m->ip) / m->fr : 0;
    }
    static CGSize size(VectorAnimation* self) { return self->model_ ? CGSizeMake(self->model_->w, self->model_->h) : CGSizeZero; }

    // Codable.
    static Ref<NSObject> encodeToJSONObject(VectorAnimation* self) {
        // This is the model's own dictionary, not a copy, so the caller must not change it.
        return self->model_ ? Ref<NSObject>(self->model_->fields) : Ref<NSObject>(NSDictionary::dictionary());
    }
    static Ref<NSObject> decodeFromJSONObject(Class self, id tree) {
        auto* root = objc::dyn<NSDictionary>(tree);
        if (!root) return nullptr;
        // The builder hands rlottie text, not a tree, so the tree is written out as JSON again.
        Ref<NSData> data = NSJSONSerialization::dataWithJSONObject(Ref<objc_object>(root), 0, nullptr);
        std::string reason;
        return make(root, data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "", "decoded", reason);
    }
};

OBJC_IMPLEMENTATION(VectorAnimation) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(named_bundle_subdirectory_animationCache),
        OBJC_CLASS_METHOD(filepath),
        OBJC_CLASS_METHOD(animationWithData_name),
        OBJC_METHOD(startFrame),
        OBJC_METHOD(endFrame),
        OBJC_METHOD(framerate),
        OBJC_METHOD(duration),
        OBJC_METHOD(size),
        objc::method<&Impl::encodeToJSONObject>(JSONObjectEncoder::sel::encodeToJSONObject),
        objc::classMethod<&Impl::decodeFromJSONObject>(JSONObjectEncoder::sel::decodeFromJSONObject),
    });
    // Having the two coding methods does not make the class conform; the protocols are added for
    // code that asks about conformance.
    objc::class_addProtocol(cls, EncodableProtocol());
    objc::class_addProtocol(cls, DecodableProtocol());
}

Ref<VectorAnimation> VectorAnimation::named(const Ref<NSString>& name, NSBundle* bundle, NSString* subdirectory) {
    return objc::send(class_(), sel::named_bundle_subdirectory_animationCache, name.get(), bundle, subdirectory, static_cast<id>(nullptr));
}
Ref<VectorAnimation> VectorAnimation::filepath(const Ref<NSString>& path) { return objc::send(class_(), sel::filepath, path.get()); }
Ref<VectorAnimation> VectorAnimation::animationWithData(const Ref<NSData>& data, NSString* name) {
    return objc::send(class_(), sel::animationWithData_name, data.get(), name);
}

Ref<CGImage> VectorAnimation::renderProgress(double progress, size_t width, size_t height) {
    if (!model_ || !model_->player || width == 0 || height == 0) return nullptr;
    // The buffer starts fully transparent, so whatever the animation leaves unpainted stays clear.
    std::vector<uint32_t> pixels(width * height, 0);
    {
        std::lock_guard lock(model_->renderLock);
        // Progress 1.7 becomes 1 and -0.2 becomes 0. Clamping would let NaN through, so values
        // that are not finite, infinity included, choose the first frame.
        double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
        size_t frame = model_->player->frameAtPos(p);
        // The last argument is the row length in bytes, four for each pixel: a width of 100 gives
        // 400.
        rlottie::Surface surface(pixels.data(), width, height, width * 4);
        // The last argument keeps the aspect ratio: a square animation on a surface of 200 by 100
        // fills 100 by 100 and leaves the rest clear.
        model_->player->renderSync(frame, surface, true);
    }
    // The lock is already released, as only this call's own buffer is read from here on.
    return CGImageCreateWithARGB32(width, height, pixels.data(), width * 4);
}
