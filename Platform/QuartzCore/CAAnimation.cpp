// Animations, their timing and interpolation, the layer's animation messages, and transactions.
#include "QuartzCore/CAAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "QuartzCore/CALayer_internal.h"

// Animates layers: it works out how far an animation has got at a given time, interpolates between
// its end values and writes the result into a layer by key path. Adding an animation stores a copy
// with its begin time in the layer's tree and schedules a main-queue block that ends it.
// applyAnimations walks those entries in order and writes into a target layer, so a later entry
// builds on what an earlier one wrote. Transactions are a stack of frames per thread; adding an
// animation records its end in the innermost frame, which lets commit delay the completion block
// until then.
NSString* const kCAMediaTimingFunctionLinear = NSString::literal("linear");
NSString* const kCAMediaTimingFunctionEaseIn = NSString::literal("easeIn");
NSString* const kCAMediaTimingFunctionEaseOut = NSString::literal("easeOut");
NSString* const kCAMediaTimingFunctionEaseInEaseOut = NSString::literal("easeInEaseOut");
NSString* const kCAMediaTimingFunctionDefault = NSString::literal("default");
// progressAt compares fill modes by their text. A null or unknown mode matches none of the filling
// cases and so behaves as "removed".
NSString* const kCAFillModeForwards = NSString::literal("forwards");
NSString* const kCAFillModeBackwards = NSString::literal("backwards");
NSString* const kCAFillModeBoth = NSString::literal("both");
NSString* const kCAFillModeRemoved = NSString::literal("removed");

// The getter and setter bodies of a property kept in a member, without actions (an animation is a
// value), and their method-table rows.
#define CA_PLAIN_PROPERTY_BODIES(Cls, T, get, Set, member)                   \
    static T get(Cls* self) { return ca::readStored<T>(self->member); }        \
    static void set##Set(Cls* self, T v) { ca::storeValue(self->member, v); }
// The row ends in a comma because the property lists paste rows one after another, with further
// OBJC_METHOD entries behind them.
#define CA_PLAIN_PROPERTY_ROWS(T, get, Set) OBJC_METHOD(get), OBJC_METHOD(set##Set),

// Timing functions ---------------------------------------------------------------------------------

namespace {
// Bisection steps of the timing curve's inverse (far below a double's resolution at the end).
constexpr int kTimingBisectionSteps = 60;
}  // namespace

// Holds the two inner control points of a cubic curve whose ends are fixed at (0, 0) and (1, 1).
struct CAMediaTimingFunction::Impl {
    static Ref<CAMediaTimingFunction> make(float x1, float y1, float x2, float y2) {
        Ref<CAMediaTimingFunction> f = objc::ref_cast<CAMediaTimingFunction>(alloc()->NSObject::init());
        f->c1x_ = x1;
        f->c1y_ = y1;
        f->c2x_ = x2;
        f->c2y_ = y2;
        return f;
    }
};

OBJC_IMPLEMENTATION(CAMediaTimingFunction) {}

Ref<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float x1, float y1, float x2, float y2) {
    return Impl::make(x1, y1, x2, y2);
}

Ref<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(NSString* name) {
    std::string n = name ? name->utf8() : "";
    if (n == "easeIn") return functionWithControlPoints(0.42f, 0, 1, 1);
    if (n == "easeOut") return functionWithControlPoints(0, 0, 0.58f, 1);
    if (n == "easeInEaseOut") return functionWithControlPoints(0.42f, 0, 0.58f, 1);
    if (n == "default") return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
    // Null, "linear" and unknown names end here. With these points the x and y polynomials are
    // identical, so evaluate returns its clamped input, up to rounding.
    return functionWithControlPoints(0, 0, 1, 1);
}

// Treats t as the curve's x, finds the parameter s that gives that x, and returns y at the same s.
// Ease-in at t = 0.5 finds s near 0.374 and returns about 0.315. The input is clamped but the
// result is not, so control points with y outside 0 to 1 can overshoot.
double CAMediaTimingFunction::evaluate(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    auto bez = [](double a, double b, double s) {
        double u = 1 - s;
        // The term for the start point is missing because that point is 0, and the last term has
        // the factor 1 of the end point.
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Solve x(s) = t by bisection (x is monotonic for control x in [0, 1]).
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < kTimingBisectionSteps; ++i) {
        s = (lo + hi) / 2;
        // Keeps x(lo) below t and x(hi) at or above it. This relies on x rising with s; control x
        // values outside 0 to 1 could break it.
        if (bez(c1x_, c2x_, s) < t) lo = s;
        else hi = s;
    }
    return bez(c1y_, c2y_, s);
}

// Animations ---------------------------------------------------------------------------------------

double CAAnimation::activeDuration() const {
    // The length is in the animation's own time, before speed is applied; addAnimation_forKey
    // divides by speed afterwards. A duration of 2 with autoreverse and a repeat count of 3 gives
    // 12.
    double cycle = effectiveDuration() * (autoreverses_ ? 2 : 1);
    if (std::isinf(repeatCount_)) return std::numeric_limits<double>::infinity();
    // A repeat count of zero or less means one run.
    return cycle * (repeatCount_ > 0 ? repeatCount_ : 1);
}

// Returns false when the animation has no effect at this time, and then leaves *progress
// unwritten, so callers must test the result first. now and begin have to be on the same clock:
// media time for a layer's entries, the group's local time for a group's children.
bool CAAnimation::progressAt(double now, double begin, double* progress) const {
    // A speed of 0 counts as 1. With begin 10, now 11, speed 2 and offset 0.5, local is 2.5.
    double local = (now - begin) * (speed_ != 0 ? speed_ : 1) + timeOffset_;
    double d = effectiveDuration();
    double active = activeDuration();
    std::string fill = fillMode_ ? fillMode_->utf8() : "removed";
    bool back = fill == "backwards" || fill == "both", fwd = fill == "forwards" || fill == "both";
    double t;
    if (local < 0) {
        // Before the start, a backwards fill holds the first value, and without it the layer keeps
        // its own.
        if (!back) return false;
        t = 0;
    } else if (local >= active) {
        if (!fwd) return false;
        double reps = repeatCount_ > 0 ? repeatCount_ : 1;
        // A forwards fill holds the value of the last moment, which depends on the fraction of the
        // repeat count. A whole count ends at 1, or back at 0 with autoreverse. A count of 2.5
        // ends at 0.5, or at 1 with autoreverse, since half of a there-and-back cycle is its far
        // end.
        double frac = reps - std::floor(reps);
        if (autoreverses_) t = frac > 0 ? std::min(1.0, 2 * frac) : 0;
        else t = frac > 0 ? frac : 1;
    } else {
        double cycle = autoreverses_ ? 2 * d : d;
        double c = std::fmod(local, cycle);
        t = c / d;
        // Folds the way back. With d = 2 and autoreverse the cycle is 4, so local 3 gives t = 1.5,
        // which becomes 0.5.
        if (t > 1) t = 2 - t;
    }
    *progress = timingFunction_ ? timingFunction_->evaluate(t) : t;
    return true;
}

// Each class's copy copies its own part after its superclass's (an animation is a value).
struct CAAnimation::Impl {
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, double, duration, Duration, duration_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, double, beginTime, BeginTime, beginTime_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, double, timeOffset, TimeOffset, timeOffset_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, double, repeatCount, RepeatCount, repeatCount_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, double, speed, Speed, speed_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, bool, autoreverses, Autoreverses, autoreverses_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, bool, isRemovedOnCompletion, RemovedOnCompletion, removedOnCompletion_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, NSString*, fillMode, FillMode, fillMode_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, CAMediaTimingFunction*, timingFunction, TimingFunction, timingFunction_)
    CA_PLAIN_PROPERTY_BODIES(CAAnimation, id, delegate, Delegate, delegate_)

    static Ref<NSObject> copy(CAAnimation* self) {
        // Allocates the object's runtime class, not CAAnimation. The subclasses' copy methods
        // depend on this: they call up to here and then cast the result to their own type to fill
        // in their fields.
        Ref<objc_object> obj = objc::allocInstance(objc::object_getClass(self));
        Ref<NSObject> copy = objc::ref_cast<NSObject>(obj)->init();
        if (auto* a = objc::dyn<CAAnimation>(copy.get())) {
            a->duration_ = self->duration_;
            a->beginTime_ = self->beginTime_;
            a->timeOffset_ = self->timeOffset_;
            a->repeatCount_ = self->repeatCount_;
            a->speed_ = self->speed_;
            a->autoreverses_ = self->autoreverses_;
            a->removedOnCompletion_ = self->removedOnCompletion_;
            a->fillMode_ = self->fillMode_;
            a->timingFunction_ = self->timingFunction_;
            a->delegate_ = self->delegate_;
        }
        return copy;
    }
};

OBJC_IMPLEMENTATION(CAAnimation) {
    objc::methods(cls, {
        CA_ANIMATION_PROPERTIES(CA_PLAIN_PROPERTY_ROWS)
        OBJC_METHOD(copy),
    });
}

struct CAPropertyAnimation::Impl {
    CA_PLAIN_PROPERTY_BODIES(CAPropertyAnimation, NSString*, keyPath, KeyPath, keyPath_)
    CA_PLAIN_PROPERTY_BODIES(CAPropertyAnimation, bool, isAdditive, Additive, additive_)
    CA_PLAIN_PROPERTY_BODIES(CAPropertyAnimation, bool, isCumulative, Cumulative, cumulative_)

    static Ref<NSObject> copy(CAPropertyAnimation* self) {
        // Asks the superclass for an object that already carries the inherited fields. The cast
        // below also covers a null result, which is passed on as it is.
        Ref<NSObject> copy = objc::sendSuper(self, CAPropertyAnimation::class_(), NSObject::sel::copy);
        if (auto* a = objc::dyn<CAPropertyAnimation>(copy.get())) {
            a->keyPath_ = self->keyPath_;
            a->additive_ = self->additive_;
            a->cumulative_ = self->cumulative_;
        }
        return copy;
    }
};

OBJC_IMPLEMENTATION(CAPropertyAnimation) {
    objc::methods(cls, {
        CA_PROPERTY_ANIMATION_PROPERTIES(CA_PLAIN_PROPERTY_ROWS)
        OBJC_METHOD(copy),
    });
}

struct CABasicAnimation::Impl {
    CA_PLAIN_PROPERTY_BODIES(CABasicAnimation, id, fromValue, FromValue, fromValue_)
    CA_PLAIN_PROPERTY_BODIES(CABasicAnimation, id, toValue, ToValue, toValue_)
    CA_PLAIN_PROPERTY_BODIES(CABasicAnimation, id, byValue, ByValue, byValue_)

    static Ref<NSObject> copy(CABasicAnimation* self) {
        Ref<NSObject> copy = objc::sendSuper(self, CABasicAnimation::class_(), NSObject::sel::copy);
        if (auto* a = objc::dyn<CABasicAnimation>(copy.get())) {
            // The end values are assigned without being sent copy, so the original and the copy
            // refer to the same value objects.
            a->fromValue_ = self->fromValue_;
            a->toValue_ = self->toValue_;
            a->byValue_ = self->byValue_;
        }
        return copy;
    }
};

OBJC_IMPLEMENTATION(CABasicAnimation) {
    objc::methods(cls, {
        CA_BASIC_ANIMATION_PROPERTIES(CA_PLAIN_PROPERTY_ROWS)
        OBJC_METHOD(copy),
    });
}

struct CAAnimationGroup::Impl {
    CA_PLAIN_PROPERTY_BODIES(CAAnimationGroup, NSArray*, animations, Animations, animations_)

    static Ref<NSObject> copy(CAAnimationGroup* self) {
        Ref<NSObject> copy = objc::sendSuper(self, CAAnimationGroup::class_(), NSObject::sel::copy);
        // The copy takes over the same array of children. The child animations are not copied, so
        // a change made to a child after the group was added to a layer also shows in the layer's
        // copy.
        if (auto* g = objc::dyn<CAAnimationGroup>(copy.get())) g->animations_ = self->animations_;
        return copy;
    }
};

OBJC_IMPLEMENTATION(CAAnimationGroup) {
    objc::methods(cls, {
        OBJC_METHOD(animations),
        OBJC_METHOD(setAnimations),
        OBJC_METHOD(copy),
    });
}

Ref<CAAnimation> CAAnimation::animation() { return objc::ref_cast<CAAnimation>(alloc()->NSObject::init()); }
Ref<CAPropertyAnimation> CAPropertyAnimation::animationWithKeyPath(NSString* keyPath) {
    auto a = objc::ref_cast<CAPropertyAnimation>(alloc()->NSObject::init());
    a->keyPath_ = keyPath;
    return a;
}
Ref<CABasicAnimation> CABasicAnimation::animationWithKeyPath(NSString* keyPath) {
    auto a = objc::ref_cast<CABasicAnimation>(alloc()->NSObject::init());
    a->setKeyPath(keyPath);
    return a;
}
Ref<CAAnimationGroup> CAAnimationGroup::animation() {
    return objc::ref_cast<CAAnimationGroup>(alloc()->NSObject::init());
}

// Interpolation ------------------------------------------------------------------------------------

namespace {

// Reads a value's bytes as a row of doubles. That is meaningful just for structures made wholly of
// doubles, which isStruct checks as far as the size can tell.
std::vector<double> structDoubles(NSValue* v) {
    std::vector<double> out(v->bytes().size() / sizeof(double));
    std::memcpy(out.data(), v->bytes().data(), out.size() * sizeof(double));
    return out;
}

// Takes the type encoding from like, so the result unpacks as the same structure; d must hold as
// many doubles as that structure has.
Ref<NSValue> valueFromDoubles(NSValue* like, const std::vector<double>& d) {
    return NSValue::valueWithBytes(d.data(), d.size() * sizeof(double), like->objCType());
}

bool isStruct(NSValue* v) {
    // NSNumber is itself an NSValue and is ruled out first, as it has its own path. A structure's
    // type encoding starts with '{'.
    return v && !objc::isKindOf<NSNumber>(v) && v->objCType()[0] == '{' && v->bytes().size() % sizeof(double) == 0;
}

}  // namespace

// Tries numbers, then structures of the same type, then colours, and falls back to a switch at the
// halfway point. t may lie outside 0 to 1 when the timing curve overshoots, and the arithmetic
// then extrapolates.
Ref<NSObject> CAInterpolateValues(id from, id to, double t) {
    auto* fn = objc::dyn<NSNumber>(from);
    auto* tn = objc::dyn<NSNumber>(to);
    // From 10 to 20 at t = 0.25 gives 12.5.
    if (fn && tn) return NSNumber::numberWithDouble(fn->doubleValue() + (tn->doubleValue() - fn->doubleValue()) * t);
    auto* fv = objc::dyn<NSValue>(from);
    auto* tv = objc::dyn<NSValue>(to);
    // Equal encodings guarantee that both vectors have matching fields. Transforms take this path
    // too, and are blended entry by entry.
    if (isStruct(fv) && isStruct(tv) && std::string(fv->objCType()) == tv->objCType()) {
        auto a = structDoubles(fv), b = structDoubles(tv);
        for (size_t i = 0; i < a.size(); ++i) a[i] += (b[i] - a[i]) * t;
        return valueFromDoubles(fv, a);
    }
    auto* fc = objc::dyn<CGColor>(from);
    auto* tc = objc::dyn<CGColor>(to);
    if (fc || tc) {
        CGColorRGBA a = CGColorGetRGBA(fc), b = CGColorGetRGBA(tc);
        // A missing side takes the other colour's components with alpha 0, so the fade keeps its
        // hue and does not pass through black. From nothing to opaque red at 0.25 gives red with
        // alpha 0.25.
        if (!fc) a = {b.r, b.g, b.b, 0};
        if (!tc) b = {a.r, a.g, a.b, 0};
        return CGColorCreateGenericRGB(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                                       a.a + (b.a - a.a) * t);
    }
    return Ref<NSObject>(static_cast<NSObject*>(t < 0.5 ? from : to));
}

// Adds a delta to a value, for byValue and for additive animations. Where the two types have no
// sum, by replaces from, and a null by leaves from as it is.
Ref<NSObject> CAAddValues(id from, id by) {
    auto* fn = objc::dyn<NSNumber>(from);
    auto* bn = objc::dyn<NSNumber>(by);
    if (fn && bn) return NSNumber::numberWithDouble(fn->doubleValue() + bn->doubleValue());
    auto* fv = objc::dyn<NSValue>(from);
    auto* bv = objc::dyn<NSValue>(by);
    if (isStruct(fv) && isStruct(bv) && std::string(fv->objCType()) == bv->objCType()) {
        // Transforms combine by multiplication, from first and then by. Adding entries would turn
        // two identity matrices into a scale by 2.
        if (fv->holds<CATransform3D>())
            return NSValue::valueWith(CATransform3DConcat(fv->value<CATransform3D>(), bv->value<CATransform3D>()));
        auto a = structDoubles(fv), b = structDoubles(bv);
        for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
        return valueFromDoubles(fv, a);
    }
    auto* fc = objc::dyn<CGColor>(from);
    auto* bc = objc::dyn<CGColor>(by);
    if (fc && bc) {
        CGColorRGBA a = CGColorGetRGBA(fc), b = CGColorGetRGBA(bc);
        return CGColorCreateGenericRGB(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
    }
    return Ref<NSObject>(static_cast<NSObject*>(by ? by : from));
}

// Key paths of layers --------------------------------------------------------------------------------

namespace ca {

namespace {

// Index of a member of a structure value named by the rest of a key path, or -1.
int memberIndex(NSValue* v, const std::string& rest) {
    // The index counts doubles in the order structDoubles lists them, so the names have to follow
    // the field order. For a CGRect, "size.width" is 2.
    if (v->holds<CGPoint>()) return rest == "x" ? 0 : rest == "y" ? 1 : -1;
    if (v->holds<CGSize>()) return rest == "width" ? 0 : rest == "height" ? 1 : -1;
    if (v->holds<CGRect>()) {
        static const char* const names[] = {"origin.x", "origin.y", "size.width", "size.height"};
        for (int i = 0; i < 4; ++i)
            if (rest == names[i]) return i;
    }
    return -1;
}

// Cuts at the first dot: "bounds.size.width" becomes "bounds" and "size.width". Without a dot,
// substr takes the whole string and rest is empty, which the callers read as a plain key.
void splitPath(NSString* keyPath, std::string& first, std::string& rest) {
    const std::string& s = keyPath->utf8();
    size_t dot = s.find('.');
    first = s.substr(0, dot);
    rest = dot == std::string::npos ? "" : s.substr(dot + 1);
}

}  // namespace

// Fetches the first key's value by valueForKey and picks the rest of the path out of the
// structure. Null is the answer for a null path, a value that is no NSValue, or a part it does not
// know.
Ref<NSObject> layerValueForKeyPath(CALayer* layer, NSString* keyPath) {
    if (!keyPath) return nullptr;
    std::string first, rest;
    splitPath(keyPath, first, rest);
    Ref<NSObject> v = objc::send(layer, NSObject::sel::valueForKey, NSStr(first));
    if (rest.empty()) return v;
    auto* val = objc::dyn<NSValue>(v.get());
    if (!val) return nullptr;
    if (val->holds<CATransform3D>()) {
        CATransform3D t = val->value<CATransform3D>();
        // Reads the angle and scale from the matrix's first row, as for a flat rotation about z.
        // With m11 = 0 and m12 = 2 the rotation is pi/2 and the scale is 2.
        if (rest == "rotation" || rest == "rotation.z") return NSNumber::numberWithDouble(std::atan2(t.m12, t.m11));
        if (rest == "scale" || rest == "scale.x") return NSNumber::numberWithDouble(std::hypot(t.m11, t.m12));
        if (rest == "scale.y") return NSNumber::numberWithDouble(std::hypot(t.m21, t.m22));
        if (rest == "translation.x") return NSNumber::numberWithDouble(t.m41);
        if (rest == "translation.y") return NSNumber::numberWithDouble(t.m42);
        return nullptr;
    }
    // Origin and size are structures themselves, so they are handled before memberIndex, which
    // knows single numbers.
    if (rest == "origin" && val->holds<CGRect>()) return NSValue::valueWith(val->value<CGRect>().origin);
    if (rest == "size" && val->holds<CGRect>()) return NSValue::valueWith(val->value<CGRect>().size);
    int i = memberIndex(val, rest);
    if (i < 0) return nullptr;
    return NSNumber::numberWithDouble(structDoubles(val)[size_t(i)]);
}

// For a path with a dot, reads the whole structure, changes the named part and stores the whole
// again, since the layer's setter takes complete values.
void setLayerValueForKeyPath(CALayer* layer, NSString* keyPath, id value) {
    if (!keyPath) return;
    std::string first, rest;
    splitPath(keyPath, first, rest);
    Ref<NSString> key = NSStr(first);
    // A plain key passes the value on unchanged, null included; this is how a colour can be
    // cleared.
    if (rest.empty()) {
        objc::send(layer, NSObject::sel::setValue_forKey, value, key.get());
        return;
    }
    Ref<NSObject> cur = objc::send(layer, NSObject::sel::valueForKey, key.get());
    auto* val = objc::dyn<NSValue>(cur.get());
    auto* num = objc::dyn<NSNumber>(value);
    if (!val) return;
    if (val->holds<CATransform3D>()) {
        CATransform3D t = val->value<CATransform3D>();
        double n = num ? num->doubleValue() : 0;
        if (rest == "rotation" || rest == "rotation.z") t = CATransform3DRotate(t, n, 0, 0, 1);
        else if (rest == "scale") t = CATransform3DScale(t, n, n, 1);
        else if (rest == "scale.x") t = CATransform3DScale(t, n, 1, 1);
        else if (rest == "scale.y") t = CATransform3DScale(t, 1, n, 1);
        else if (rest == "translation.x") t = CATransform3DTranslate(t, n, 0, 0);
        else if (rest == "translation.y") t = CATransform3DTranslate(t, 0, n, 0);
        else return;
        objc::send(layer, NSObject::sel::setValue_forKey, NSValue::valueWith(t), key.get());
        return;
    }
    auto d = structDoubles(val);
    if (val->holds<CGRect>() && (rest == "origin" || rest == "size")) {
        auto* pv = objc::dyn<NSValue>(value);
        // The new origin or size must be exactly two doubles, or sub would be read past its end or
        // the wrong type stored.
        if (!pv || pv->bytes().size() != 2 * sizeof(double)) return;
        auto sub = structDoubles(pv);
        // Origin fills slots 0 and 1, size fills 2 and 3. Setting "size" to {50, 60} on {1, 2, 30,
        // 40} gives {1, 2, 50, 60}.
        size_t at = rest == "origin" ? 0 : 2;
        d[at] = sub[0];
        d[at + 1] = sub[1];
    } else {
        int i = memberIndex(val, rest);
        if (i < 0 || !num) return;
        d[size_t(i)] = num->doubleValue();
    }
    objc::send(layer, NSObject::sel::setValue_forKey, valueFromDoubles(val, d), key.get());
}

namespace {

// Writes one animation's value for the time now into target. A group recurses into its children;
// otherwise it takes a CABasicAnimation with a key path, and other kinds do nothing.
void applyOne(CAAnimation* anim, double begin, CALayer* target, double now) {
    if (auto* group = objc::dyn<CAAnimationGroup>(anim)) {
        double prog;
        NSArray* children = group->animations();
        // The group's progress is needed just as a yes or no; its value is not used further.
        if (!group->progressAt(now, begin, &prog) || !children) return;
        double speed = group->speed();
        // Children run on the group's local clock, and their beginTime counts from the group's
        // start. With begin 100, speed 2 and now 101.5, local is 3, so a child beginning at 1 has
        // run for 2. The clamp keeps a filling group's children at its first or last moment.
        double local = std::clamp((now - begin) * (speed != 0 ? speed : 1) + group->timeOffset(), 0.0,
                                  group->activeDuration());
        for (id obj : *children)
            if (auto* child = objc::dyn<CAAnimation>(obj)) applyOne(child, child->beginTime(), target, local);
        return;
    }
    auto* basic = objc::dyn<CABasicAnimation>(anim);
    NSString* keyPath = basic ? basic->keyPath() : nullptr;
    if (!keyPath) return;
    double t;
    if (!basic->progressAt(now, begin, &t)) return;
    // Read from target, not from the model, so it already includes what earlier entries wrote in
    // this pass.
    Ref<NSObject> current = layerValueForKeyPath(target, keyPath);
    Ref<NSObject> from = static_cast<NSObject*>(basic->fromValue()), to = static_cast<NSObject*>(basic->toValue());
    id by = basic->byValue();
    // Fills in missing ends. A lone fromValue runs to from plus by, or to the current value; a
    // lone toValue starts at the current value. With neither, a current value of 10 and a byValue
    // of 5 run from 10 to 15.
    if (from && !to) to = by ? CAAddValues(from, by) : current;
    else if (!from && to) from = current;
    else if (!from && !to) {
        from = current;
        to = by ? CAAddValues(current, by) : current;
    }
    Ref<NSObject> v = CAInterpolateValues(from, to, t);
    // An additive result is an offset on the current value: halfway from 0 to 20 over a current
    // 100 gives 110.
    if (basic->isAdditive()) v = CAAddValues(current, v);
    // A null result is written just where the current value is a colour or null itself; elsewhere
    // it would overwrite a real value with nothing.
    if (!v && !objc::dyn<CGColor>(current.get()) && current) return;
    setLayerValueForKeyPath(target, keyPath, v);
}

// Tells an animation's delegate that it stopped (finished, or removed before its end).
void tellStopped(CAAnimation* anim, bool finished) {
    id delegate = anim->delegate();
    // The delegate message is optional, so the delegate is asked before it is sent.
    if (delegate && objc::send(delegate, NSObject::sel::respondsToSelector, CAAnimation::sel::animationDidStop_finished.sel()))
        objc::send(delegate, CAAnimation::sel::animationDidStop_finished, anim, finished);
}

}  // namespace

}  // namespace ca

// The layer's animation messages -------------------------------------------------------------------

namespace {
// An animation whose end is this close (seconds) has ended: the main queue may run its end block
// a rounding early.
constexpr double kEndTolerance = 1e-9;
}  // namespace

void CALayer::Impl::applyAnimations(CALayer* model, CALayer* target, double now) {
    // Works on a copy of the list, which also holds references to the animations, so changes to
    // the layer's list during the writes cannot upset the loop. The model must already have a
    // tree.
    auto entries = model->tree_->animations;
    for (auto& e : entries) ca::applyOne(e.animation, e.begin, target, now);
}

// The scheduled end of an animation. It does nothing if the layer is gone.
void CALayer::Impl::finishIfDone(const Weak<CALayer>& weakLayer, CAAnimation* anim, double end) {
    Ref<CALayer> layer = weakLayer.lock();
    if (!layer || !layer->tree_) return;
    if (CACurrentMediaTime() + kEndTolerance < end) return;
    auto& list = layer->tree_->animations;
    // Looks the animation up by identity, not by key. One that was removed or replaced in the
    // meantime is not found, so its delegate hears no second stop, and a newer animation under the
    // same key is left alone.
    auto it = std::find_if(list.begin(), list.end(), [&](const AnimationEntry& e) { return e.animation.get() == anim; });
    if (it == list.end()) return;
    // Erasing drops the list's reference, so this one keeps the animation alive until the delegate
    // has been told.
    Ref<CAAnimation> keep = it->animation;
    // An animation that is not removed on completion stays in the list, where its fill mode goes
    // on deciding its effect, but its delegate is told all the same.
    if (anim->isRemovedOnCompletion()) list.erase(it);
    ca::tellStopped(anim, true);
}

// Stores a copy (a beginTime of 0 becoming now), replacing the animation of the same key, and
// schedules its end on the main queue.
void CALayer::Impl::addAnimation_forKey(CALayer* self, CAAnimation* anim, NSString* key) {
    if (!anim) return;
    // A presentation layer takes no animations of its own; the call is ignored.
    if (self->tree_ && self->tree_->isPresentation) return;
    Ref<CAAnimation> copy = anim->copyAnimation();
    double now = CACurrentMediaTime();
    double begin = copy->beginTime() > 0 ? copy->beginTime() : now;
    copy->setBeginTime(begin);
    auto& list = ensureTree(self).animations;
    // The replaced animation's scheduled end block will later find no entry and return. Without a
    // key nothing is replaced, and the entry cannot be reached by key afterwards.
    if (key)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const AnimationEntry& e) { return e.key && e.key->isEqualToString(key->utf8()); }),
                   list.end());
    list.push_back({key ? NSStr(key->utf8()) : nullptr, copy, begin});
    double speed = copy->speed() != 0 ? std::fabs(copy->speed()) : 1;
    // Converts the active length back to media time: begin 10, length 6 and speed 2 end at 13.
    double end = begin + copy->activeDuration() / speed;
    // An endless animation gets no end block and does not hold back a transaction's completion. It
    // stays until it is removed or replaced.
    if (!std::isfinite(end)) return;
    CATransaction::noteAnimationEnd(end);
    Weak<CALayer> weak(self);
    // An end already past gives a delay of 0, so the end still runs from the main queue and not
    // inside this call. Rounding up to whole nanoseconds keeps the block from being due too early,
    // and the weak reference lets the layer die while the block waits.
    double delay = std::max(0.0, end - now);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(std::ceil(delay * 1e9))), dispatch_get_main_queue(),
                   [weak, copy, end] { finishIfDone(weak, copy, end); });
}

Ref<CAAnimation> CALayer::Impl::animationForKey(CALayer* self, NSString* key) {
    if (!self->tree_ || !key) return nullptr;
    for (auto& e : self->tree_->animations)
        if (e.key && e.key->isEqualToString(key->utf8())) return e.animation;
    return nullptr;
}

Ref<NSArray> CALayer::Impl::animationKeys(CALayer* self) {
    if (!self->tree_ || self->tree_->animations.empty()) return nullptr;
    NSArray::Items keys;
    for (auto& e : self->tree_->animations)
        if (e.key) keys.push_back(Ref<objc_object>(e.key.get()));
    // Null, not an empty array, is the answer when there are animations but none has a key.
    if (keys.empty()) return nullptr;
    return NSArray::arrayWithVector(std::move(keys));
}

void CALayer::Impl::removeAnimationForKey(CALayer* self, NSString* key) {
    if (!self->tree_ || !key) return;
    auto& list = self->tree_->animations;
    std::vector<Ref<CAAnimation>> removed;
    for (auto it = list.begin(); it != list.end();) {
        if (it->key && it->key->isEqualToString(key->utf8())) {
            removed.push_back(it->animation);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    // Delegates are told after the loop. One of them may add or remove animations on this layer,
    // which would invalidate the iterator.
    for (auto& a : removed) ca::tellStopped(a, false);
}

void CALayer::Impl::removeAllAnimations(CALayer* self) {
    if (!self->tree_) return;
    // The list is taken out first, so a delegate that looks at the layer finds it empty, and
    // animations it adds are not swept away.
    auto list = std::move(self->tree_->animations);
    self->tree_->animations.clear();
    for (auto& e : list) ca::tellStopped(e.animation, false);
}

void CALayer::Impl::registerAnimations(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(addAnimation_forKey),
        OBJC_METHOD(animationForKey),
        OBJC_METHOD(animationKeys),
        OBJC_METHOD(removeAnimationForKey),
        OBJC_METHOD(removeAllAnimations),
    });
}

// Transactions -------------------------------------------------------------------------------------

namespace {

// One open transaction. lastEnd is an absolute media time, the latest end noted so far, with 0
// meaning none.
struct TransactionFrame {
    bool disableActions = false;
    double duration = kCADefaultAnimationDuration;
    Ref<CAMediaTimingFunction> timing;
    std::function<void()> completion;
    double lastEnd = 0;
};

std::vector<TransactionFrame>& frames() {
    // Each thread has its own stack, so a transaction begun on one thread does not affect
    // animations added on another.
    thread_local std::vector<TransactionFrame> f;
    return f;
}

}  // namespace

OBJC_IMPLEMENTATION(CATransaction) {}

// A nested transaction starts with the settings of the enclosing one. The completion block and
// lastEnd are not inherited, as they belong to each frame alone.
void CATransaction::begin() {
    TransactionFrame f;
    if (!frames().empty()) {
        f.disableActions = frames().back().disableActions;
        f.duration = frames().back().duration;
        f.timing = frames().back().timing;
    }
    frames().push_back(std::move(f));
}

void CATransaction::commit() {
    // A commit without a matching begin does nothing.
    if (frames().empty()) return;
    TransactionFrame f = std::move(frames().back());
    frames().pop_back();
    // Hands the inner end time outwards, so that an outer completion block also waits for
    // animations added in nested transactions.
    if (!frames().empty()) frames().back().lastEnd = std::max(frames().back().lastEnd, f.lastEnd);
    if (!f.completion) return;
    // With no animations noted, lastEnd is 0 and so is the delay. The block is still queued on the
    // main queue and does not run inside commit.
    double delay = std::max(0.0, f.lastEnd - CACurrentMediaTime());
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, int64_t(std::ceil(delay * 1e9))), dispatch_get_main_queue(),
                   std::move(f.completion));
}

void CATransaction::flush() {}
bool CATransaction::disableActions() { return !frames().empty() && frames().back().disableActions; }
void CATransaction::setDisableActions(bool v) {
    // The setters change the innermost frame and have no effect outside a transaction, where the
    // getters give the defaults.
    if (!frames().empty()) frames().back().disableActions = v;
}
double CATransaction::animationDuration() {
    return frames().empty() ? kCADefaultAnimationDuration : frames().back().duration;
}
void CATransaction::setAnimationDuration(double d) {
    if (!frames().empty()) frames().back().duration = d;
}
Ref<CAMediaTimingFunction> CATransaction::animationTimingFunction() {
    return frames().empty() ? nullptr : frames().back().timing;
}
void CATransaction::setAnimationTimingFunction(CAMediaTimingFunction* f) {
    if (!frames().empty()) frames().back().timing = f;
}
void CATransaction::setCompletionBlock(std::function<void()> block) {
    // A frame holds one block, so a second call replaces the first.
    if (!frames().empty()) frames().back().completion = std::move(block);
}
void CATransaction::noteAnimationEnd(double endTime) {
    // Keeps the latest end, since an animation added later may well finish sooner. Outside a
    // transaction there is nothing to note.
    if (!frames().empty()) frames().back().lastEnd = std::max(frames().back().lastEnd, endTime);
}
