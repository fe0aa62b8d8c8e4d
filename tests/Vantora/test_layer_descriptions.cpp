// CALayer(KZT): contents set by the application (kept) or by the platform (not), the layer
// description tree (supported classes, subview layers, masks, presentation values) and the
// class-specific keys of gradient, text and shape layers.
#include <dlfcn.h>

#include <functional>
#include <gtest/gtest.h>

#include "CoreGraphics/CGGeometry+Functions.h"

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPath.h"
#include "Encoders/Views/CALayer+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/Clock.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CAShapeLayer.h"
#include "QuartzCore/CATextLayer.h"
#include "UIKit/UIGraphics.h"
#include "support/TestNames.h"


class KZTAppGradientLayer : public CAGradientLayer {
    OBJC_CLASS(KZTAppGradientLayer, CAGradientLayer)
};
OBJC_IMPLEMENTATION(KZTAppGradientLayer) {}
class KZTOddLayer : public CALayer {
    OBJC_CLASS(KZTOddLayer, CALayer)
};
OBJC_IMPLEMENTATION(KZTOddLayer) {}

// A view whose drawing makes the platform set its layer's contents.
class KZTContentsDrawingView : public UIView {
    OBJC_CLASS(KZTContentsDrawingView, UIView)
};
struct KZTContentsDrawingView::Impl {
    static void drawRect(KZTContentsDrawingView*, CGRect) {
        CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 3, 3));
    }
};

OBJC_IMPLEMENTATION(KZTContentsDrawingView) {
    objc::methods(cls, {
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

namespace {

Ref<CGImage> smallImage() {
    Ref<CGColorSpace> space = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> c = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, space, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    CGContextSetRGBFillColor(c, 0, 1, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 4, 4));
    return CGBitmapContextCreateImage(c);
}

Ref<NSDictionary> describeLayer(const Ref<CALayer>& layer,
                                const Ref<UIView>& view = nullptr) { return KZTLayerDescription(layer, view, NO); }

Ref<UIView> makeView(CGRect frame, Class cls = UIView::class_()) {
    return objc::ref_cast<UIView>(objc::send(objc::allocInstance(cls), UIView::sel::initWithFrame, frame));
}

template <class T>
Ref<T> newLayer() {
    return objc::ref_cast<T>(objc::init(T::alloc(), NSObject::sel::init));
}

}  // namespace

TEST(CALayerKZT, ContentsSetByTheApplicationAreKept) {
    Ref<CALayer> layer = CALayer::layer();
    Ref text = smallImage();
    layer->setContents(text);
    Ref<NSString> user = kzt_userContents(layer);
    ASSERT_TRUE(user);
    Ref<NSData> png = NSData::dataWithBase64EncodedString(user->utf8());
    ASSERT_TRUE(png && png->length() > 8);
    EXPECT_EQ(png->bytes()[1], 'P');
    EXPECT_EQ(describeLayer(layer)->get<NSString>("user_contents"_ns)->utf8(), user->utf8());
    layer->setContents(nullptr);
    EXPECT_FALSE(kzt_userContents(layer));
    layer->setContents("not an image"_ns);  // other kinds record nothing and never fail
    EXPECT_FALSE(kzt_userContents(layer));
}

TEST(CALayerKZT, ContentsSetByThePlatformAreNotKept) {
    Ref<UIView> view = makeView(CGRectMake(0, 0, 8, 8), KZTContentsDrawingView::class_());
    view->layer()->displayIfNeeded();
    ASSERT_TRUE(view->layer()->contents());
    EXPECT_FALSE(kzt_userContents(view->layer()));
    // The application's earlier contents stay recorded when the platform sets contents later.
    Ref text = smallImage();
    view->layer()->setContents(text);
    Ref<NSString> user = kzt_userContents(view->layer());
    ASSERT_TRUE(user);
    view->setNeedsDisplay();
    view->layer()->displayIfNeeded();
    EXPECT_TRUE(kzt_userContents(view->layer())->isEqualToString(user));
}

// A framework opened after the library first read the loaded images is recognised as such: the
// contents it sets are not kept, and those the application sets afterwards are.
TEST(CALayerKZT, ContentsSetByAnImageOpenedLaterAreNotKept) {
    Ref<CALayer> layer = CALayer::layer();
    Ref image = smallImage();
    layer->setContents(image);  // the application's: the loaded images have been read
    ASSERT_TRUE(kzt_userContents(layer));
    layer->setContents(nullptr);
    ASSERT_FALSE(kzt_userContents(layer));

    void* kit = dlopen(TEST_BINARY_DIR "/libKZTProbeKit.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(kit, nullptr) << dlerror();
    auto setContents = reinterpret_cast<void (*)(CALayer*, id)>(dlsym(kit, "KZTProbeKitSetContents"));
    ASSERT_NE(setContents, nullptr);
    setContents(layer, image);
    EXPECT_EQ(layer->contents(), image.get());  // the platform's setter ran
    EXPECT_FALSE(kzt_userContents(layer));
    layer->setContents(image);
    EXPECT_TRUE(kzt_userContents(layer));
}

TEST(CALayerKZT, SublayersKeptAndLeftOut) {
    Ref<UIView> view = makeView(CGRectMake(0, 0, 100, 100)), sub = makeView(CGRectMake(0, 0, 10, 10));
    view->addSubview(sub);
    Ref<CALayer> plain = CALayer::layer();
    Ref<KZTAppGradientLayer> gradient = newLayer<KZTAppGradientLayer>();
    // Unsupported by name itself: kept because a supported layer lies below it.
    Ref layer2 = CALayer::layer();
    gradient->addSublayer(layer2);
    Ref<KZTOddLayer> odd = newLayer<KZTOddLayer>();  // unsupported, nothing supported below
    Ref<KZTOddLayer> oddParent = newLayer<KZTOddLayer>();
    Ref<KZTOddLayer> oddChild = newLayer<KZTOddLayer>();
    oddParent->addSublayer(oddChild);
    Ref layer3 = CALayer::layer();
    oddParent->addSublayer(layer3);  // a supported layer below its second sublayer
    view->layer()->addSublayer(plain);
    view->layer()->addSublayer(odd);
    view->layer()->addSublayer(gradient);
    view->layer()->addSublayer(oddParent);
    Ref<NSDictionary> d = describeLayer(view->layer(), view);
    Ref<NSArray> subs = d->get<NSArray>("sublayers"_ns);
    ASSERT_TRUE(subs);
    ASSERT_EQ(subs->count(), 3u);  // the subview's layer and the lone odd layer are left out
    EXPECT_EQ(subs->at<NSDictionary>(1)->get<NSString>("className"_ns)->utf8(), "CAGradientLayer");
    // Moved against its superlayer: the gradient keys come with the presentation values.
    EXPECT_TRUE(subs->at<NSDictionary>(1)->get<NSDictionary>("presentationOrMask"_ns)->objectForKey("startPoint"_ns));
    auto* kept = subs->at<NSDictionary>(2);
    EXPECT_EQ(kept->get<NSString>("className"_ns)->utf8(), "CALayer");
    EXPECT_EQ(kept->get<NSArray>("sublayers"_ns)->count(), 1u);
    EXPECT_EQ(d->get<NSString>("className"_ns)->utf8(), "CALayer");
    // The application's gradient class keeps its own name as a root.
    EXPECT_EQ(describeLayer(gradient)->get<NSString>("className"_ns)->utf8(), "KZTAppGradientLayer");
    EXPECT_EQ(describeLayer(CALayer::layer())->get<NSArray>("sublayers"_ns)->count(), 0u);
}

TEST(CALayerKZT, PresentationValuesForMovedLayersAndMasks) {
    Ref<UIView> view = makeView(CGRectMake(0, 0, 100, 100));
    Ref<CALayer> moved = CALayer::layer();
    moved->setFrame(CGRectMake(5, 5, 20, 20));
    view->layer()->addSublayer(moved);
    Ref<CAShapeLayer> mask = newLayer<CAShapeLayer>();
    view->layer()->setMask(mask);

    Ref<NSDictionary> d = describeLayer(view->layer(), view);
    // The view's layer at rest: class-specific keys (none for CALayer) and no presentation values.
    EXPECT_FALSE(d->objectForKey("presentationOrMask"_ns));
    auto* m = d->get<NSDictionary>("mask"_ns);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->get<NSString>("className"_ns)->utf8(), "CAShapeLayer");
    auto* maskValues = m->get<NSDictionary>("presentationOrMask"_ns);
    ASSERT_TRUE(maskValues);
    EXPECT_TRUE(maskValues->objectForKey("fillRule"_ns));
    EXPECT_EQ(maskValues->get<NSArray>("transform"_ns)->count(), 16u);

    auto* child = d->get<NSArray>("sublayers"_ns)->at<NSDictionary>(0);
    auto* values = child->get<NSDictionary>("presentationOrMask"_ns);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->get<NSNumber>("changedPosition"_ns), NSBool(true));
    EXPECT_EQ(values->get<NSString>("bounds"_ns)->utf8(), "{{0, 0}, {20, 20}}");
    EXPECT_EQ(values->get<NSString>("position"_ns)->utf8(), "{15, 15}");
}

// A sublayer in mid-animation: its presentation differs from the model, so it is described with a
// values layer. Which one depends on its position alone: the layer itself when its frame differs from
// its superlayer's, its presentation layer otherwise.
struct MidAnimationCase {
    const char* what;
    CGRect frame;        // the sublayer's frame in a 100 x 100 view
    CGPoint from, to;    // its position animation, over 2 s, described at 0.5 s
    bool changedPosition;
    const char* position;  // "position" of the values
};

class MidAnimationValues : public ::testing::TestWithParam<MidAnimationCase> {
protected:
    objc::clock::VirtualScope virtualTime;
};

TEST_P(MidAnimationValues, ComeFromTheLayerTheMoveTestChooses) {
    const MidAnimationCase& c = GetParam();
    Ref<UIView> view = makeView(CGRectMake(0, 0, 100, 100));
    Ref<CALayer> sub = CALayer::layer();
    sub->setFrame(c.frame);
    view->layer()->addSublayer(sub);
    Ref<CABasicAnimation> a = CABasicAnimation::animationWithKeyPath("position"_ns);
    a->setFromValue(NSValue::valueWith(c.from));
    a->setToValue(NSValue::valueWith(c.to));
    a->setDuration(2);
    sub->addAnimation(a, "move"_ns);
    objc::clock::advanceSeconds(0.5);
    ASSERT_TRUE(objc::send(CALayer::class_(), CALayer_KZT::sel::kzt_shouldSerialisePresentationOfLayer, sub.get()));

    Ref<NSDictionary> d = describeLayer(view->layer(), view);
    auto* child = d->get<NSArray>("sublayers"_ns)->at<NSDictionary>(0);
    auto* values = child->get<NSDictionary>("presentationOrMask"_ns);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->get<NSNumber>("changedPosition"_ns), NSBool(c.changedPosition));
    EXPECT_EQ(values->get<NSString>("position"_ns)->utf8(), c.position);
    EXPECT_EQ(values->get<NSNumber>("hasAnimations"_ns), NSBool(true));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MidAnimationValues,
    ::testing::Values(MidAnimationCase{"moved sublayer: its own model values", CGRectMake(5, 5, 20, 20),
                                       CGPointMake(15, 15), CGPointMake(95, 55), true, "{15, 15}"},
                      MidAnimationCase{"sublayer in place: its presentation values", CGRectMake(0, 0, 100, 100),
                                       CGPointMake(50, 50), CGPointMake(130, 90), false, "{70, 60}"}),
    test_support::NameFromWhat());

TEST(CALayerKZT, EqualityAndPresentationTest) {
    Ref<CAGradientLayer> a = newLayer<CAGradientLayer>(), b = newLayer<CAGradientLayer>();
    EXPECT_TRUE(objc::send(a.get(), CALayer_KZT::sel::kzt_isEqual, static_cast<CALayer*>(b.get())));
    Ref list2 = NSArray::of(NSNumber::numberWithDouble(0.5));
    b->setLocations(list2);
    EXPECT_FALSE(objc::send(a.get(), CALayer_KZT::sel::kzt_isEqual, static_cast<CALayer*>(b.get())));
    EXPECT_FALSE(objc::send(a.get(), CALayer_KZT::sel::kzt_isEqual, CALayer::layer()));
    Ref<CALayer> c = CALayer::layer(), d = CALayer::layer();
    d->setCornerRadius(2);
    EXPECT_FALSE(objc::send(c.get(), CALayer_KZT::sel::kzt_isEqual, d.get()));
    EXPECT_FALSE(objc::send(CALayer::class_(), CALayer_KZT::sel::kzt_shouldSerialisePresentationOfLayer, c.get()));
}

// A layer's presentation is compared with the layer whenever it can differ: an animation without a
// key (which the list of animation keys does not show), an animation that has ended but stays, and
// a layer of an application's class whose copy does not take every value. A layer of the platform's
// classes that was never animated has its own values as its presentation.
struct PresentationCase {
    const char* what;
    std::function<Ref<CALayer>()> make;
    bool differs;
};

Class layerLosingOpacityInCopies() {
    static Class cls = [] {
        Class c = objc::objc_allocateClassPair(CALayer::class_(), "KZTTestLayerLosingOpacity");
        objc::addMethod(c, CALayer::sel::initWithLayer, [](CALayer* self, id) -> Ref<CALayer> {
            Ref<CALayer> me = objc::ref_cast<CALayer>(objc::send(self, NSObject::sel::init));
            return me;  // the copy keeps its defaults
        });
        objc::objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

Ref<CABasicAnimation> opacityAnimation(double duration, bool removedOnCompletion) {
    Ref<CABasicAnimation> a = CABasicAnimation::animationWithKeyPath("opacity"_ns);
    a->setFromValue(NSNumber::numberWithDouble(0.2));
    a->setToValue(NSNumber::numberWithDouble(0.4));
    a->setDuration(duration);
    a->setRemovedOnCompletion(removedOnCompletion);
    a->setFillMode(kCAFillModeForwards);  // an ended animation that stays holds its last value
    return a;
}

class PresentationTest : public ::testing::TestWithParam<PresentationCase> {
protected:
    objc::clock::VirtualScope virtualTime;
};

TEST_P(PresentationTest, IsComparedWhereverItCanDiffer) {
    Ref<CALayer> layer = GetParam().make();
    objc::clock::advanceSeconds(0.5);
    EXPECT_EQ(objc::send(CALayer::class_(), CALayer_KZT::sel::kzt_shouldSerialisePresentationOfLayer, layer.get()), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PresentationTest,
    ::testing::Values(
        PresentationCase{"a plain layer never animated", [] { return CALayer::layer(); }, false},
        PresentationCase{"a gradient layer never animated",
                         [] { return Ref<CALayer>(newLayer<CAGradientLayer>()); }, false},
        PresentationCase{"an animation without a key",
                         [] {
                             Ref<CALayer> l = CALayer::layer();
                             Ref<CABasicAnimation> a = opacityAnimation(2, true);
                             l->addAnimation(a, nil);
                             return l;
                         },
                         true},
        PresentationCase{"an ended animation that stays",
                         [] {
                             Ref<CALayer> l = CALayer::layer();
                             Ref<CABasicAnimation> a = opacityAnimation(0.1, false);
                             l->addAnimation(a, "fade"_ns);
                             return l;
                         },
                         true},
        PresentationCase{"an application's layer whose copy keeps its defaults",
                         [] {
                             Ref<CALayer> l = objc::ref_cast<CALayer>(
                                 objc::send(objc::allocInstance(layerLosingOpacityInCopies()), NSObject::sel::init));
                             l->setOpacity(0.5);
                             return l;
                         },
                         true}),
    test_support::NameFromWhat());

TEST(CALayerKZT, ClassSpecificKeys) {
    Ref<CAShapeLayer> shape = newLayer<CAShapeLayer>();
    shape->setFillColor(nullptr);
    Ref<NSDictionary> s = objc::send(shape.get(), CALayer_KZT::sel::kzt_classSpecificInfo);
    EXPECT_EQ(s->objectForKey("fillColor"_ns), static_cast<id>(NSNull::null()));
    EXPECT_FALSE(s->objectForKey("path"_ns));
    Ref<CGMutablePath> path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, CGRectMake(0, 0, 4, 4));
    shape->setPath(path);
    EXPECT_TRUE(objc::send(shape.get(), CALayer_KZT::sel::kzt_classSpecificInfo)->objectForKey("path"_ns));

    Ref<CAGradientLayer> gradient = newLayer<CAGradientLayer>();
    Ref<NSDictionary> g = objc::send(gradient.get(), CALayer_KZT::sel::kzt_classSpecificInfo);
    EXPECT_FALSE(g->objectForKey("locations"_ns));
    EXPECT_TRUE(g->objectForKey("startPoint"_ns));

    Ref<CATextLayer> text = newLayer<CATextLayer>();
    text->setString("Hello"_ns);
    Ref<NSDictionary> t = objc::send(text.get(), CALayer_KZT::sel::kzt_classSpecificInfo);
    EXPECT_EQ(t->get<NSString>("string"_ns)->utf8(), "Hello");
    EXPECT_EQ(t->get<NSArray>("textForegroundColor"_ns)->count(), 4u);
    EXPECT_FALSE(t->objectForKey("fontName"_ns));  // no font object
    Ref init = NSAttributedString::alloc()->initWithString("Hi"_ns);
    text->setString(init);
    t = objc::send(text.get(), CALayer_KZT::sel::kzt_classSpecificInfo);
    EXPECT_FALSE(t->objectForKey("string"_ns));
    EXPECT_FALSE(t->objectForKey("fontSize"_ns));
    EXPECT_TRUE(t->objectForKey("attributedString"_ns));
}

TEST(CALayerKZT, IdentitiesAndFlatLists) {
    Ref<CALayer> root = CALayer::layer(), a = CALayer::layer(), b = CALayer::layer(), c = CALayer::layer();
    root->addSublayer(a);
    a->addSublayer(b);
    root->addSublayer(c);
    Ref<NSArray> all = objc::send(root.get(), CALayer_KZT::sel::kzt_allSublayers);
    ASSERT_EQ(all->count(), 3u);
    EXPECT_EQ(all->objectAtIndex(0), a.get());
    EXPECT_EQ(all->objectAtIndex(1), b.get());
    EXPECT_EQ(all->objectAtIndex(2), c.get());
    Ref<NSArray> ids = objc::send(root.get(), CALayer_KZT::sel::kzt_allLayersIDs);
    EXPECT_EQ(ids->count(), 4u);
    EXPECT_EQ(static_cast<NSString*>(ids->objectAtIndex(2))->utf8(), objc::pointerText(b.get()));
    Ref<NSArray> t = KZTConvertCATransform3DToArray(CATransform3DIdentity);
    EXPECT_EQ(t->count(), 16u);
    EXPECT_EQ(t->at<NSNumber>(15)->doubleValue(), 1.0);
}
