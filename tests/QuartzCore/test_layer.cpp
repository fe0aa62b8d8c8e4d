// The layer model: defaults, geometry, the tree, key-value coding, hooks through the runtime,
// animations and the presentation layer.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <functional>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/QuartzCore.h"
#include "support/TestNames.h"

namespace {

// Gives an object's description, or "nil" for a null reference, so callers can search the result
// without testing for null first.
std::string text(const Ref<objc_object>& obj) { return obj ? objc::send(obj, NSObject::sel::description)->utf8() : "nil"; }

// Reads new layers that nothing has touched. Each subclass is checked only for the properties it
// adds.
TEST(CALayerDefaults, MatchThePlatform) {
    Ref<CALayer> l = CALayer::layer();
    EXPECT_EQ(l->anchorPoint(), CGPointMake(0.5, 0.5));
    EXPECT_EQ(l->shadowOffset(), CGSizeMake(0, -3));
    EXPECT_EQ(l->shadowRadius(), 3);
    // The shadow has a colour, an offset and a radius from the start; the zero opacity is what
    // keeps it from showing.
    EXPECT_EQ(l->shadowOpacity(), 0.0f);
    EXPECT_TRUE(CGColorEqualToColor(l->shadowColor(), CGColorGetConstantColor(kCGColorBlack)));
    EXPECT_TRUE(CGColorEqualToColor(l->borderColor(), CGColorGetConstantColor(kCGColorBlack)));
    EXPECT_EQ(l->backgroundColor(), nullptr);
    EXPECT_EQ(l->shadowPath(), nullptr);
    EXPECT_EQ(l->opacity(), 1.0f);
    EXPECT_EQ(l->contentsScale(), 1);
    EXPECT_EQ(l->rasterizationScale(), 1);
    // Both rectangles are in unit coordinates, so a 1 by 1 rectangle at the origin means the whole
    // of the contents.
    EXPECT_EQ(l->contentsRect(), CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(l->contentsCenter(), CGRectMake(0, 0, 1, 1));
    EXPECT_TRUE(l->contentsGravity()->isEqualToString("resize"));
    EXPECT_TRUE(l->minificationFilter()->isEqualToString("linear"));
    EXPECT_TRUE(l->magnificationFilter()->isEqualToString("linear"));
    EXPECT_TRUE(CATransform3DIsIdentity(l->transform()));
    EXPECT_TRUE(l->isDoubleSided());
    EXPECT_FALSE(l->masksToBounds());
    EXPECT_FALSE(l->isHidden());
    // One bit for each of the four corners, 1 + 2 + 4 + 8, so a corner radius rounds them all
    // unless told otherwise.
    EXPECT_EQ(l->maskedCorners(), 15u);

    Ref<CAShapeLayer> s = CAShapeLayer::layer();
    EXPECT_TRUE(CGColorEqualToColor(s->fillColor(), CGColorGetConstantColor(kCGColorBlack)));
    // A new shape layer fills its path in black but does not stroke it, because there is no stroke
    // colour even though the line width is already 1.
    EXPECT_EQ(s->strokeColor(), nullptr);
    EXPECT_EQ(s->lineWidth(), 1);
    EXPECT_EQ(s->miterLimit(), 10);
    EXPECT_TRUE(s->fillRule()->isEqualToString("non-zero"));
    EXPECT_TRUE(s->lineCap()->isEqualToString("butt"));
    EXPECT_TRUE(s->lineJoin()->isEqualToString("miter"));
    EXPECT_EQ(s->strokeStart(), 0);
    EXPECT_EQ(s->strokeEnd(), 1);

    Ref<CAGradientLayer> g = CAGradientLayer::layer();
    // Also unit coordinates: the gradient runs down the middle from the top edge to the bottom
    // one.
    EXPECT_EQ(g->startPoint(), CGPointMake(0.5, 0));
    EXPECT_EQ(g->endPoint(), CGPointMake(0.5, 1));
    EXPECT_TRUE(g->type()->isEqualToString("axial"));

    Ref<CATextLayer> t = CATextLayer::layer();
    EXPECT_EQ(t->fontSize(), 36);
    EXPECT_TRUE(CGColorEqualToColor(t->foregroundColor(), CGColorGetConstantColor(kCGColorWhite)));
    EXPECT_EQ(t->font(), nullptr);
    EXPECT_FALSE(t->isWrapped());
}

// Checks that defaults and properties can be reached by name: structures travel boxed in NSValue,
// numbers and flags in NSNumber.
TEST(CALayerDefaults, DefaultValueForKeyAndKeyValueCoding) {
    Ref<NSObject> v = CALayer::defaultValueForKey("shadowOffset"_ns);
    auto* box = objc::dyn<NSValue>(v.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->value<CGSize>(), CGSizeMake(0, -3));
    EXPECT_EQ(CALayer::defaultValueForKey("noSuchKey"_ns), nullptr);
    // Sent to the class object as a message, so the answer comes from CATextLayer itself, which
    // knows a key of its own that a plain layer lacks.
    auto fs = objc::dyn<NSNumber>(objc::send(static_cast<id>(CATextLayer::class_()), CALayer::sel::defaultValueForKey,
                                             "fontSize"_ns));
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->doubleValue(), 36);

    Ref<CALayer> l = CALayer::layer();
    l->setValueForKey(NSValue::valueWith(CGRectMake(0, 0, 10, 20)), "bounds"_ns);
    EXPECT_EQ(l->bounds(), CGRectMake(0, 0, 10, 20));
    // A flag comes back as an NSNumber even when it is false, so a null here would mean the key
    // was not found.
    EXPECT_TRUE(objc::dyn<NSNumber>(l->valueForKey("hidden"_ns)));
    // Keys without a property are stored, as the platform's layers do.
    l->setValueForKey(NSInt(7), "custom"_ns);
    auto n = objc::dyn<NSNumber>(l->valueForKey("custom"_ns));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->integerValue(), 7);
}

// The position is the frame's origin plus the anchor times the size. For the first row that is 10
// + 0.5 * 100 = 60 and 20 + 0.5 * 50 = 45; with the anchor at (1, 1) it is the far corner, (110,
// 70).
TEST(CALayerGeometry, FrameBoundsPositionAnchor) {
    struct Case {
        CGRect frame;
        CGPoint anchor;
        CGPoint position;
    } cases[] = {
        {{{10, 20}, {100, 50}}, {0.5, 0.5}, {60, 45}},
        {{{10, 20}, {100, 50}}, {0, 0}, {10, 20}},
        {{{10, 20}, {100, 50}}, {1, 1}, {110, 70}},
        {{{30, 40}, {0, 0}}, {0.5, 0.5}, {30, 40}},  // a zero-size frame: origin = position
    };
    for (const auto& c : cases) {
        Ref<CALayer> l = CALayer::layer();
        // The anchor goes first, because setFrame works the position out from it. Set afterwards,
        // it would move the frame, as the block below shows.
        l->setAnchorPoint(c.anchor);
        l->setFrame(c.frame);
        EXPECT_EQ(l->position(), c.position);
        EXPECT_EQ(l->bounds().size, c.frame.size);
        EXPECT_EQ(l->frame(), c.frame);
    }
    // Moving the anchor keeps the position and moves the frame.
    Ref<CALayer> l = CALayer::layer();
    l->setFrame(CGRectMake(0, 0, 100, 100));
    // The frame above put the position at (50, 50). With the anchor now on the top left corner,
    // that corner lies on the position, so the frame starts at (50, 50).
    l->setAnchorPoint(CGPointMake(0, 0));
    EXPECT_EQ(l->frame(), CGRectMake(50, 50, 100, 100));
    // The frame of a transformed layer is the bounding box.
    l->setAnchorPoint(CGPointMake(0.5, 0.5));
    // With the anchor back in the middle, the square scales about (50, 50): 200 wide and 50 high,
    // so it starts at 50 - 100 = -50 and 50 - 25 = 25.
    l->setTransform(CATransform3DMakeScale(2, 0.5, 1));
    EXPECT_EQ(l->frame(), CGRectMake(-50, 25, 200, 50));
    // This replaces the scale and does not add to it. A quarter turn maps the square onto itself,
    // but the cosine of M_PI / 2 is not exactly zero in floating point, hence the tolerances.
    l->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 2));
    CGRect f = l->frame();
    EXPECT_NEAR(f.origin.x, 0, 1e-9);
    EXPECT_NEAR(f.size.width, 100, 1e-9);
}

TEST(CALayerGeometry, ConvertAndHitTest) {
    Ref<CALayer> root = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 300, 300));
    Ref<CALayer> a = CALayer::layer();
    a->setFrame(CGRectMake(100, 50, 100, 100));
    // Moves the origin of a's own coordinates to (10, 10) without moving its frame, since size and
    // position stay the same. Conversions now have to subtract that origin.
    a->setBounds(CGRectMake(10, 10, 100, 100));
    root->addSublayer(a);
    Ref<CALayer> b = CALayer::layer();
    b->setFrame(CGRectMake(20, 20, 30, 30));
    a->addSublayer(b);
    // b's origin is (20, 20) in a; less a's bounds origin that is (10, 10), and a's frame adds
    // (100, 50), giving (110, 60). The next line goes the same way back.
    EXPECT_EQ(root->convertPointFromLayer(CGPointMake(0, 0), b), CGPointMake(110, 60));
    EXPECT_EQ(b->convertPointFromLayer(CGPointMake(110, 60), root), CGPointMake(0, 0));
    EXPECT_EQ(a->convertRectToLayer(CGRectMake(10, 10, 5, 5), root), CGRectMake(100, 50, 5, 5));
    // The deepest layer under the point wins. (115, 65) is 5 points into b, (105, 55) falls in a
    // but short of b, (5, 5) hits only the root, and a point outside the root gives null.
    EXPECT_EQ(root->hitTest(CGPointMake(115, 65)), b.get());
    EXPECT_EQ(root->hitTest(CGPointMake(105, 55)), a.get());
    EXPECT_EQ(root->hitTest(CGPointMake(5, 5)), root.get());
    EXPECT_EQ(root->hitTest(CGPointMake(500, 5)), nullptr);
    b->setHidden(true);
    // A hidden layer is passed over, so the same point now falls through to the layer behind it.
    EXPECT_EQ(root->hitTest(CGPointMake(115, 65)), a.get());
    // The point is in the layer's own coordinates, where the bounds start at (10, 10). That makes
    // (5, 5) outside although it is not negative.
    EXPECT_TRUE(a->containsPoint(CGPointMake(10, 10)));
    EXPECT_FALSE(a->containsPoint(CGPointMake(5, 5)));
}

// A layer's rectangle in its own superlayer (taken in one step) is where the layer lies under the
// superlayer's sublayer transform, flip, bounds origin and the layer's own transform: as a point of it
// reaches its superlayer through a common root, and back.
struct ParentStep {
    const char* what;
    // Runs once the three layers are connected and have their frames, and changes whichever of the
    // two the case is about.
    std::function<void(CALayer* parent, CALayer* child)> setUp;
};

// The first case leaves the layers alone, the next four each turn on one part of the conversion,
// and the last turns on all four, so a wrong order between them shows even when each part is right
// by itself. The moved bounds keep the size 200 by 120, so the parent's frame stays put.
const ParentStep kParentSteps[] = {
    {"plain offset", [](CALayer*, CALayer*) {}},
    {"parent's bounds moved", [](CALayer* p, CALayer*) { p->setBounds(CGRectMake(7, -13, 200, 120)); }},
    {"parent flipped", [](CALayer* p, CALayer*) { p->setGeometryFlipped(true); }},
    {"parent's sublayer transform", [](CALayer* p, CALayer*) { p->setSublayerTransform(CATransform3DMakeScale(2, 0.5, 1)); }},
    {"child rotated", [](CALayer*, CALayer* c) { c->setAffineTransform(CGAffineTransformMakeRotation(0.3)); }},
    {"all at once",
     [](CALayer* p, CALayer* c) {
         p->setBounds(CGRectMake(7, -13, 200, 120));
         p->setGeometryFlipped(true);
         p->setSublayerTransform(CATransform3DMakeScale(2, 0.5, 1));
         c->setAffineTransform(CGAffineTransformMakeRotation(0.3));
     }},
};

class LayerToItsSuperlayer : public ::testing::TestWithParam<ParentStep> {};

// The direct conversion between child and parent is held against the long way, child to root and
// root to parent, and then undone. The two share an answer only if the single step applies the
// same parts in the same order.
TEST_P(LayerToItsSuperlayer, MatchesTheWayThroughTheRoot) {
    Ref<CALayer> root = CALayer::layer(), parent = CALayer::layer(), child = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 400, 400));
    parent->setFrame(CGRectMake(30.25, 40.5, 200, 120));
    child->setFrame(CGRectMake(10.75, 20.125, 50, 30));
    root->addSublayer(parent);
    parent->addSublayer(child);
    GetParam().setUp(parent, child);
    // The child's two opposite corners and a point inside it. One point alone could agree by
    // chance, for instance when it lies on the centre of a rotation.
    const CGPoint points[] = {CGPointMake(0, 0), CGPointMake(50, 30), CGPointMake(12.5, 7.25)};
    for (CGPoint pt : points) {
        CGPoint viaRoot = parent->convertPointFromLayer(root->convertPointFromLayer(pt, child), root);
        CGPoint direct = child->convertPointToLayer(pt, parent);
        EXPECT_NEAR(direct.x, viaRoot.x, 1e-9);
        EXPECT_NEAR(direct.y, viaRoot.y, 1e-9);
        CGPoint back = parent->convertPointToLayer(direct, child);
        EXPECT_NEAR(back.x, pt.x, 1e-9);
        EXPECT_NEAR(back.y, pt.y, 1e-9);
    }
    CGRect r = child->convertRectToLayer(child->bounds(), parent);
    // Converting a rectangle gives the box around it, which can grow at each step. The detour
    // still matches because only the child is ever rotated: between parent and root there are just
    // offsets, scales and a flip, which keep a box a box.
    CGRect viaRoot = parent->convertRectFromLayer(root->convertRectFromLayer(child->bounds(), child), root);
    EXPECT_NEAR(r.origin.x, viaRoot.origin.x, 1e-9);
    EXPECT_NEAR(r.origin.y, viaRoot.origin.y, 1e-9);
    EXPECT_NEAR(r.size.width, viaRoot.size.width, 1e-9);
    EXPECT_NEAR(r.size.height, viaRoot.size.height, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, LayerToItsSuperlayer, ::testing::ValuesIn(kParentSteps), test_support::NameFromWhat());

// Lists the sublayers from back to front. A layer without sublayers answers null, which becomes an
// empty vector here. The pointers are plain, so the caller's references must keep the layers
// alive.
std::vector<CALayer*> subs(CALayer* l) {
    std::vector<CALayer*> out;
    if (Ref<NSArray> a = l->sublayers())
        for (id o : *a) out.push_back(static_cast<CALayer*>(o));
    return out;
}

TEST(CALayerTree, InsertReplaceRemove) {
    Ref<CALayer> root = CALayer::layer(), a = CALayer::layer(), b = CALayer::layer(), c = CALayer::layer(),
                 d = CALayer::layer();
    EXPECT_EQ(root->sublayers(), nullptr);
    root->addSublayer(a);
    root->addSublayer(b);
    // Index 0 is the back of the stack, so c goes behind the two that were added before it.
    root->insertSublayerAtIndex(c, 0);
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{c, a, b}));
    // Above means directly in front of the named layer and not at the very front: d lands between
    // c and a.
    root->insertSublayerAbove(d, c);
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{c, d, a, b}));
    root->insertSublayerBelow(b, c);  // moving an existing sublayer
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{b, c, d, a}));
    Ref<CALayer> e = CALayer::layer();
    // The new layer takes the exact place of the old one, and both ends are checked: d loses its
    // superlayer and e gains it.
    root->replaceSublayer(d, e);
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{b, c, e, a}));
    EXPECT_EQ(d->superlayer(), nullptr);
    EXPECT_EQ(e->superlayer(), root.get());
    a->removeFromSuperlayer();
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{b, c, e}));
    // Adding to another superlayer moves the layer.
    Ref<CALayer> other = CALayer::layer();
    other->addSublayer(c);
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{b, e}));
    EXPECT_EQ(c->superlayer(), other.get());
    Ref layers = NSArray::of(a.get(), d.get());
    // Setting the whole list takes in layers that had no superlayer, a and d, and lets go of those
    // not in it, b and e.
    root->setSublayers(layers);
    EXPECT_EQ(subs(root), (std::vector<CALayer*>{a, d}));
    EXPECT_EQ(b->superlayer(), nullptr);
    // b is no longer a sublayer of root, so there is no place to put e. That raises an exception
    // instead of leaving the tree silently as it was.
    EXPECT_THROW(root->replaceSublayer(b, e), objc::Exception);
}

// The child outlives its parent, which ends with the inner block. Its superlayer must then read
// null and not point at a layer that is gone.
TEST(CALayerTree, SuperlayerClearedWhenItGoes) {
    Ref<CALayer> child = CALayer::layer();
    {
        Ref<CALayer> parent = CALayer::layer();
        parent->addSublayer(child);
        EXPECT_EQ(child->superlayer(), parent.get());
    }
    EXPECT_EQ(child->superlayer(), nullptr);
}

// Replacing setContents: through the runtime also catches the layer's own assignment (display).
struct ContentsProbe {
    // Static, so that the replacement setter and the test share them. They outlast a test run,
    // which is why the test resets both before it starts.
    static inline int calls = 0;
    static inline id last = nullptr;
};

class KZTDrawingLayer : public CALayer {
    OBJC_CLASS(KZTDrawingLayer, CALayer)
};
OBJC_IMPLEMENTATION(KZTDrawingLayer) {
    // Fills the whole bounds with opaque red, so that a single pixel of the resulting image shows
    // whether the drawing took place.
    objc::addMethod(cls, CALayer::sel::drawInContext, [](KZTDrawingLayer* self, CGContext* ctx) {
        CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
        CGContextFillRect(ctx, self->bounds());
    });
}

// Swaps in a counting setContents:, lets the layer draw itself, and checks that the image it made
// arrived through the replacement. That holds only if display sends the message and does not store
// the image directly.
TEST(CALayerHooks, ContentsSetterIsReplaceableAndReachedByDisplay) {
    ContentsProbe::calls = 0;
    ContentsProbe::last = nullptr;
    Method m = objc::class_getInstanceMethod(CALayer::class_(), CALayer::sel::setContents);
    ASSERT_TRUE(m);
    // Kept both to pass calls on and to restore the method at the end. The swap is made on CALayer
    // itself, so it covers its subclasses and would otherwise carry over into later tests.
    objc::Imp<void(id)> previous(objc::method_getImplementation(m));
    IMP replacement = objc::imp_implementationWithBlock(CALayer::sel::setContents, [previous](CALayer* self, id v) {
        ++ContentsProbe::calls;
        ContentsProbe::last = v;
        // Without this call the contents would be counted but never stored, and the image check
        // below would find nothing.
        previous(self, CALayer::sel::setContents, v);
    });
    objc::method_setImplementation(m, replacement);

    Ref<KZTDrawingLayer> l = objc::ref_cast<KZTDrawingLayer>(KZTDrawingLayer::alloc()->init());
    l->setBounds(CGRectMake(0, 0, 4, 3));
    // With a scale of 2, bounds of 4 by 3 points need an image of 8 by 6 pixels.
    l->setContentsScale(2);
    l->setNeedsDisplay();
    EXPECT_TRUE(l->needsDisplay());
    // Draws only because the layer was marked, and clears the mark, so the setter is reached
    // exactly once before the count is read.
    l->displayIfNeeded();
    EXPECT_FALSE(l->needsDisplay());
    EXPECT_EQ(ContentsProbe::calls, 1);
    auto* img = objc::dyn<CGImage>(l->contents());
    ASSERT_TRUE(img);
    EXPECT_EQ(ContentsProbe::last, static_cast<id>(img));
    EXPECT_EQ(img->width(), 8u);
    EXPECT_EQ(img->height(), 6u);
    EXPECT_EQ(CGImageGetPixelRGBA(img, 3, 3), (CGPixelRGBA{255, 0, 0, 255}));
    // A direct call takes the same route through the runtime, so the count goes from 1 to 2.
    l->setContents(nullptr);
    EXPECT_EQ(ContentsProbe::calls, 2);
    objc::method_setImplementation(m, previous.raw());
}

// Delegate messages are sent only when the delegate answers them.
class KZTLayerDelegate : public NSObject {
    OBJC_CLASS(KZTLayerDelegate, NSObject)
public:
    // Counts the layout messages this delegate receives.
    int layouts = 0;
};
OBJC_IMPLEMENTATION(KZTLayerDelegate) {
    objc::addMethod(cls, CALayer::sel::layoutSublayersOfLayer, [](KZTLayerDelegate* self, CALayer*) { ++self->layouts; });
    objc::addMethod(cls, CALayer::sel::actionForLayer_forKey, [](KZTLayerDelegate*, CALayer*, NSString* key) -> Ref<NSObject> {
        // For opacity the answer is a one-second animation. For other keys it is NSNull and not a
        // null reference, since a null answer lets the search for an action go on.
        if (!key->isEqualToString("opacity")) return Ref<NSObject>(NSNull::null());
        Ref<CABasicAnimation> a = CABasicAnimation::animationWithKeyPath(key);
        a->setDuration(1);
        return a;
    });
}

TEST(CALayerHooks, DelegateLayoutAndActions) {
    Ref<KZTLayerDelegate> d = objc::ref_cast<KZTLayerDelegate>(KZTLayerDelegate::alloc()->init());
    Ref<CALayer> l = CALayer::layer();
    l->setDelegate(d);
    l->setBounds(CGRectMake(0, 0, 10, 10));  // a size change asks for layout
    EXPECT_TRUE(l->needsLayout());
    l->layoutIfNeeded();
    EXPECT_EQ(d->layouts, 1);
    // The first call cleared the need for layout, so this one must not reach the delegate again
    // and the count stays at 1.
    l->layoutIfNeeded();
    EXPECT_EQ(d->layouts, 1);
    // The delegate's action for opacity becomes an animation; NSNull means none.
    l->setPosition(CGPointMake(5, 5));
    // With no animations the keys are null and not an empty array.
    EXPECT_EQ(l->animationKeys(), nullptr);
    l->setOpacity(0.5f);
    ASSERT_TRUE(l->animationForKey("opacity"_ns));
    CATransaction::begin();
    // With actions disabled, the new opacity is taken over without an animation. The earlier one
    // is removed first, so an animation found afterwards could only come from this change.
    CATransaction::setDisableActions(true);
    l->removeAllAnimations();
    l->setOpacity(0.2f);
    CATransaction::commit();
    EXPECT_EQ(l->animationKeys(), nullptr);
    // Without a delegate answer nothing is sent (a plain object as delegate).
    Ref<NSObject> plain = NSObject::new_();
    // NSObject answers neither the layout message nor the display one, so both requests must pass
    // without an exception and leave the contents empty.
    l->setDelegate(plain);
    l->setNeedsLayout();
    l->layoutIfNeeded();
    l->setNeedsDisplay();
    l->displayIfNeeded();
    EXPECT_EQ(l->contents(), nullptr);
}

// A property set that runs the delegate's action keeps no memory once the action is done: a
// layer set many times over does not grow the heap.
TEST(CALayerHooks, SettingPropertiesWithActionsKeepsNoMemory) {
    Ref<KZTLayerDelegate> d = objc::ref_cast<KZTLayerDelegate>(KZTLayerDelegate::alloc()->init());
    Ref<CALayer> l = CALayer::layer();
    l->setDelegate(d);
    auto heapInUse = [] {
        // Adds the bytes handed out from the heap and those in separately mapped blocks, so that
        // large allocations are counted too. This is a glibc call.
        struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    l->setPosition(CGPointMake(1, 1));  // first use of everything the set needs
    size_t before = heapInUse();
    // The remainders by 7 and 5 make each position differ from the one before, so no set can be
    // skipped as unchanged.
    for (int i = 0; i < 20000; ++i) l->setPosition(CGPointMake(i % 7, i % 5));
    // 64 KiB over 20000 sets is little more than 3 bytes each: enough for the allocator's own
    // unevenness, too little for even one small object kept per set.
    EXPECT_LT(heapInUse(), before + 64 * 1024);  // a string kept per set would be over a megabyte
}

// The delegate's only owner is the inner block. Once it ends, the layer must answer null, so
// whoever sets a delegate has to keep it alive.
TEST(CALayerHooks, DelegateIsWeak) {
    Ref<CALayer> l = CALayer::layer();
    {
        Ref<NSObject> d = NSObject::new_();
        l->setDelegate(d);
        EXPECT_EQ(l->delegate(), d.get());
    }
    EXPECT_EQ(l->delegate(), nullptr);
}

class CALayerAnimation : public ::testing::Test {
protected:
    // Time stands still unless a test advances it, which lets the values halfway through an
    // animation be checked exactly.
    objc::clock::VirtualScope virtualTime;
};

// With nothing running, the presentation layer is a separate object of the same class with the
// same values, including a property that only the subclass has. Its modelLayer leads back to the
// original, and the original's leads to itself.
TEST_F(CALayerAnimation, PresentationAtRestEqualsModel) {
    Ref<CAGradientLayer> l = CAGradientLayer::layer();
    l->setFrame(CGRectMake(1, 2, 30, 40));
    l->setOpacity(0.5f);
    Ref list2 = NSArray::of(CGColorGetConstantColor(kCGColorWhite), CGColorGetConstantColor(kCGColorBlack));
    l->setColors(list2);
    Ref<CALayer> p = l->presentationLayer();
    ASSERT_TRUE(p);
    EXPECT_NE(p.get(), static_cast<CALayer*>(l.get()));
    EXPECT_EQ(p->klass(), CAGradientLayer::class_());
    EXPECT_EQ(p->frame(), l->frame());
    EXPECT_EQ(p->opacity(), 0.5f);
    EXPECT_EQ(objc::dyn<CAGradientLayer>(p.get())->colors()->count(), 2u);
    EXPECT_EQ(p->modelLayer(), static_cast<CALayer*>(l.get()));
    EXPECT_EQ(l->modelLayer(), static_cast<CALayer*>(l.get()));
    EXPECT_EQ(text(l->presentationLayer()).find("animations"), std::string::npos);
    // The word appears only while animations are attached; the next test finds it with three of
    // them running.
    EXPECT_EQ(objc::send(l.get(), NSObject::sel::debugDescription)->utf8().find("animations"), std::string::npos);
}

TEST_F(CALayerAnimation, MidAnimationInterpolatesAndFinishedAnimationsGo) {
    Ref<CALayer> l = CALayer::layer();
    l->setPosition(CGPointMake(0, 0));
    Ref<CABasicAnimation> a = CABasicAnimation::animationWithKeyPath("position"_ns);
    a->setFromValue(NSValue::valueWith(CGPointMake(0, 0)));
    a->setToValue(NSValue::valueWith(CGPointMake(100, 50)));
    a->setDuration(2);
    l->addAnimation(a, "move"_ns);
    Ref<CABasicAnimation> o = CABasicAnimation::animationWithKeyPath("opacity"_ns);
    o->setFromValue(NSDouble(1));
    o->setToValue(NSDouble(0));
    o->setDuration(2);
    o->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    l->addAnimation(o, "fade"_ns);
    Ref<CABasicAnimation> c = CABasicAnimation::animationWithKeyPath("backgroundColor"_ns);
    c->setFromValue(CGColorCreateGenericRGB(1, 0, 0, 1));
    c->setToValue(CGColorCreateGenericRGB(0, 0, 1, 1));
    c->setDuration(2);
    l->addAnimation(c, "tint"_ns);
    std::string dbg = objc::send(l.get(), NSObject::sel::debugDescription)->utf8();
    EXPECT_NE(dbg.find("animations"), std::string::npos) << dbg;
    EXPECT_EQ(l->animationKeys()->count(), 3u);

    // Half a second of two is a quarter of the way: the position is 100 * 0.25 = 25 and 50 * 0.25
    // = 12.5, while red has fallen from 1 to 0.75 and blue has risen to 0.25.
    objc::clock::advanceSeconds(0.5);
    Ref<CALayer> p = l->presentationLayer();
    EXPECT_NEAR(p->position().x, 25, 1e-6);
    EXPECT_NEAR(p->position().y, 12.5, 1e-6);
    EXPECT_GT(p->opacity(), 0.8f);  // eased: well above the linear value 0.75
    EXPECT_LT(p->opacity(), 1.0f);
    CGColorRGBA mid = CGColorGetRGBA(p->backgroundColor());
    EXPECT_NEAR(mid.r, 0.75, 1e-6);
    EXPECT_NEAR(mid.b, 0.25, 1e-6);
    EXPECT_EQ(l->position(), CGPointMake(0, 0));  // the model is untouched

    // Makes 2.5 seconds in all, past the end of the three animations. The drain lets them be
    // removed, after which the layer shows its model position again and not the value it was
    // animated to.
    objc::clock::advanceSeconds(2);
    objc::runloop::drain();
    EXPECT_EQ(l->animationKeys(), nullptr);
    EXPECT_EQ(l->presentationLayer()->position(), CGPointMake(0, 0));
}

TEST_F(CALayerAnimation, FillModeAndRemovedOnCompletionKeepTheEndValue) {
    Ref<CALayer> l = CALayer::layer();
    // The key path names one component, so only x is animated. No start value is given, and the
    // end value lives in the animation alone: the model's x stays 0.
    Ref<CABasicAnimation> a = CABasicAnimation::animationWithKeyPath("position.x"_ns);
    a->setToValue(NSDouble(40));
    a->setDuration(1);
    a->setFillMode(kCAFillModeForwards);
    // Both settings are needed. The fill mode holds the end value after the one second is over,
    // but it can do so only while the animation is still attached, and by default a finished one
    // is removed.
    a->setRemovedOnCompletion(false);
    l->addAnimation(a, "x"_ns);
    objc::clock::advanceSeconds(3);
    objc::runloop::drain();
    ASSERT_TRUE(l->animationForKey("x"_ns));
    EXPECT_EQ(l->presentationLayer()->position().x, 40);
    l->removeAnimationForKey("x"_ns);
    // Once the animation is taken away, nothing holds the 40 and the model's 0 shows through.
    EXPECT_EQ(l->presentationLayer()->position().x, 0);
}

// Each value moves by the given fraction of the difference, component by component: 2 + (4 - 2) *
// 0.25 = 2.5, and the rectangle's height is 10 + (40 - 10) * 0.5 = 25. The result keeps the kind
// of box that went in, which the dyn casts check.
TEST(CAInterpolation, ValuesMix) {
    Ref from = NSDouble(2);
    Ref number = NSDouble(4);
    auto n = objc::dyn<NSNumber>(CAInterpolateValues(from, number, 0.25));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->doubleValue(), 2.5);
    Ref from2 = NSValue::valueWith(CGRectMake(0, 0, 10, 10));
    Ref boxed2 = NSValue::valueWith(CGRectMake(10, 20, 30, 40));
    auto r = objc::dyn<NSValue>(CAInterpolateValues(from2,
                                                    boxed2, 0.5));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value<CGRect>(), CGRectMake(5, 10, 20, 25));
    Ref from3 = NSValue::valueWith(CGSizeMake(0, 2));
    Ref boxed3 = NSValue::valueWith(CGSizeMake(4, 6));
    auto s = objc::dyn<NSValue>(CAInterpolateValues(from3,
                                                    boxed3, 0.5));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value<CGSize>(), CGSizeMake(2, 4));
    Ref from4 = NSValue::valueWith(CATransform3DIdentity);
    Ref boxed4 = NSValue::valueWith(CATransform3DMakeScale(3, 3, 1));
    auto t = objc::dyn<NSValue>(CAInterpolateValues(from4,
                                                    boxed4, 0.5));
    ASSERT_TRUE(t);
    // Halfway between the identity's 1 and the scale's 3.
    EXPECT_EQ(t->value<CATransform3D>().m11, 2);
}

TEST(CATransform3DFunctions, AlgebraMatchesAffineTransforms) {
    // The first argument of a concatenation is applied first, so this rotates and then moves. The
    // translation is therefore not rotated and stays 5 and 7 in both forms.
    CGAffineTransform a = CGAffineTransformConcat(CGAffineTransformMakeRotation(0.3), CGAffineTransformMakeTranslation(5, 7));
    CATransform3D t = CATransform3DConcat(CATransform3DMakeRotation(0.3, 0, 0, 1), CATransform3DMakeTranslation(5, 7, 0));
    CGAffineTransform back = CATransform3DGetAffineTransform(t);
    EXPECT_NEAR(back.a, a.a, 1e-12);
    EXPECT_NEAR(back.b, a.b, 1e-12);
    EXPECT_NEAR(back.c, a.c, 1e-12);
    EXPECT_NEAR(back.tx, a.tx, 1e-12);
    EXPECT_NEAR(back.ty, a.ty, 1e-12);
    EXPECT_TRUE(CATransform3DIsAffine(t));
    // Turning about the x axis leaves the plane, which no two-dimensional transform can express.
    EXPECT_FALSE(CATransform3DIsAffine(CATransform3DMakeRotation(0.3, 1, 0, 0)));
    EXPECT_TRUE(CATransform3DEqualToTransform(CATransform3DMakeAffineTransform(a), CATransform3DMakeAffineTransform(a)));
    CATransform3D inv = CATransform3DConcat(t, CATransform3DInvert(t));
    // Walks the sixteen fields as one array starting from m11, which relies on their lying side by
    // side in the structure.
    const CGFloat* m = &inv.m11;
    const CGFloat* id = &CATransform3DIdentity.m11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], id[i], 1e-12);
    CATransform3D singular = CATransform3DMakeScale(0, 1, 1);
    // A scale of zero has no inverse; the function then hands back its input unchanged instead of
    // dividing by zero.
    EXPECT_TRUE(CATransform3DEqualToTransform(CATransform3DInvert(singular), singular));
    // An axis of zero length gives no direction to turn about, so the result is the identity
    // whatever the angle.
    EXPECT_TRUE(CATransform3DIsIdentity(CATransform3DMakeRotation(1, 0, 0, 0)));
    // Translate applies the translation first: a point is translated, then scaled.
    CATransform3D ts = CATransform3DTranslate(CATransform3DMakeScale(2, 2, 1), 10, 0, 0);
    // The origin moves to x = 10 and is then doubled to 20. In the other order it would end at 10.
    EXPECT_EQ(CATransform3DApplyToPoint(CGPointMake(0, 0), ts), CGPointMake(20, 0));
}

}  // namespace

// A delegate that counts its layer's layouts and may act during one.
class KZTLayoutCounter : public NSObject {
    OBJC_CLASS(KZTLayoutCounter, NSObject)
public:
    int layouts = 0;
    // Called from inside the layout, if set. The cases use it to change the tree or raise an
    // exception at just that moment.
    std::function<void()> during;
};
OBJC_IMPLEMENTATION(KZTLayoutCounter) {
    objc::addMethod(cls, CALayer::sel::layoutSublayersOfLayer, [](KZTLayoutCounter* self, CALayer*) {
        // Counted before during runs, so a layout that throws is counted as well.
        ++self->layouts;
        if (self->during) self->during();
    });
}

// layoutIfNeeded of a top layer reaches every layer below that needs layout, however it came to
// need it, and no other.
struct LayoutReach {
    const char* what;
    // Given the chain top > a > b > c (laid out once already) and a spare layer d, makes some of
    // them need layout.
    std::function<void(std::vector<Ref<CALayer>>& chain, CALayer* d)> act;
    std::vector<int> layouts;  // then counted for top, a, b, c and d by one layoutIfNeeded of top
};

class LayerLayoutReach : public ::testing::TestWithParam<LayoutReach> {};

TEST_P(LayerLayoutReach, LaysOutWhatNeedsIt) {
    // Delegates are held weakly by their layers, so this vector is what keeps the counters alive
    // through the test.
    std::vector<Ref<KZTLayoutCounter>> counters;
    std::vector<Ref<CALayer>> chain;
    for (int i = 0; i < 5; ++i) {
        counters.push_back(objc::ref_cast<KZTLayoutCounter>(KZTLayoutCounter::alloc()->init()));
        chain.push_back(CALayer::layer());
        chain.back()->setDelegate(counters.back());
    }
    // Five layers are made alike and the last is taken out again as the spare d. It stays outside
    // the tree until a case adds it, while its counter remains fifth in the list.
    Ref<CALayer> d = chain.back();
    chain.pop_back();
    for (size_t i = 1; i < chain.size(); ++i) chain[i - 1]->addSublayer(chain[i]);
    // New layers and new sublayers ask for layout by themselves. That is worked off and the counts
    // set back to zero, so what is counted later comes from the case alone.
    chain[0]->layoutIfNeeded();
    d->layoutIfNeeded();
    for (auto& c : counters) c->layouts = 0;

    // The case may lay layers out itself, and those layouts are counted together with the ones
    // from the next line.
    GetParam().act(chain, d);
    chain[0]->layoutIfNeeded();
    std::vector<int> got;
    for (auto& c : counters) got.push_back(c->layouts);
    EXPECT_EQ(got, GetParam().layouts);
    for (auto& l : chain) EXPECT_FALSE(l->needsLayout());
}

// A layout that throws (the app's layout code raised) leaves the layer as one that is not laying
// out: a sublayer added to it later asks for its layout again.
TEST(LayerLayout, ALayoutThatThrowsStillLetsSublayerChangesAskForLayout) {
    Ref<KZTLayoutCounter> counter = objc::ref_cast<KZTLayoutCounter>(KZTLayoutCounter::alloc()->init());
    Ref<CALayer> layer = CALayer::layer();
    layer->setDelegate(counter);
    counter->during = [] { objc::raise("NSInternalInconsistencyException", "the app's layout failed"); };
    layer->setNeedsLayout();
    EXPECT_ANY_THROW(layer->layoutIfNeeded());
    counter->during = nullptr;
    // The failed layout used up the request, so the layer does not go on asking and throwing on
    // each pass.
    EXPECT_FALSE(layer->needsLayout());
    Ref<CALayer> added = CALayer::layer();
    layer->addSublayer(added);
    // Changes a layer makes to its sublayers during its own layout ask for nothing. If the
    // exception had left it marked as laying out, this later change would be taken for one of
    // those and go unnoticed.
    EXPECT_TRUE(layer->needsLayout()) << "a sublayer added after the failed layout";
    layer->layoutIfNeeded();
    // One for the layout that threw and one for the layout after the new sublayer.
    EXPECT_EQ(counter->layouts, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayerLayoutReach,
    ::testing::Values(
        LayoutReach{"nothing asked", [](std::vector<Ref<CALayer>>&, CALayer*) {}, {0, 0, 0, 0, 0}},
        LayoutReach{"a layer three levels down", [](std::vector<Ref<CALayer>>& c, CALayer*) { c[3]->setNeedsLayout(); },
                    {0, 0, 0, 1, 0}},
        LayoutReach{"two layers on one branch",
                    [](std::vector<Ref<CALayer>>& c, CALayer*) {
                        // b lies between the two and did not ask, so the walk has to pass through
                        // it without laying it out.
                        c[1]->setNeedsLayout();
                        c[3]->setNeedsLayout();
                    },
                    {0, 1, 0, 1, 0}},
        LayoutReach{"a layer that asked before it joined",
                    [](std::vector<Ref<CALayer>>& c, CALayer* d) {
                        d->setNeedsLayout();
                        // Joining makes b need layout too, since its sublayers changed. d brings
                        // its own request along, which the walk from the top must find although it
                        // was made outside the tree.
                        c[2]->addSublayer(d);
                    },
                    {0, 0, 1, 0, 1}},
        LayoutReach{"a layer whose own sublayer asked before it joined",
                    [](std::vector<Ref<CALayer>>& c, CALayer* d) {
                        Ref<CALayer> inner = CALayer::layer();
                        d->addSublayer(inner);
                        // Gives d the first of its two counts. The inner layer has no delegate, so
                        // its own layout is not counted.
                        d->layoutIfNeeded();
                        // Each move asks for layout on the side it changes: b for losing c, d for
                        // gaining it and, at the end, a for gaining d.
                        c[3]->removeFromSuperlayer();
                        d->addSublayer(c[3]);
                        c[3]->setNeedsLayout();
                        c[1]->addSublayer(d);
                    },
                    {0, 1, 1, 1, 2}},  // d: once on its own, once after its sublayers changed
        LayoutReach{"a layer asked while its superlayer lays out",
                    [](std::vector<Ref<CALayer>>& c, CALayer*) {
                        Ref<CALayer> child = c[3];
                        // c gets its request while b is being laid out. A layer is laid out before
                        // those below it, so the same walk still reaches c.
                        objc::ref_cast<KZTLayoutCounter>(c[2]->delegate())->during = [child] { child->setNeedsLayout(); };
                        c[2]->setNeedsLayout();
                    },
                    {0, 0, 1, 1, 0}},
        // What a layer's own layout adds or takes away below it is in its hands: it asks no layout
        // of the layer again (a sublayer that needs one is still laid out in the same walk).
        LayoutReach{"a layer that gains a sublayer while it lays out",
                    [](std::vector<Ref<CALayer>>& c, CALayer* d) {
                        Ref<CALayer> parent = c[2], added(d);
                        // d needs no layout itself, and b is not asked again for a sublayer it
                        // added during its own layout, so only b's one layout is counted.
                        objc::ref_cast<KZTLayoutCounter>(c[2]->delegate())->during = [parent, added] { parent->addSublayer(added); };
                        c[2]->setNeedsLayout();
                    },
                    {0, 0, 1, 0, 0}},
        LayoutReach{"a layer that gains a sublayer needing layout while it lays out",
                    [](std::vector<Ref<CALayer>>& c, CALayer* d) {
                        Ref<CALayer> parent = c[2], added(d);
                        added->setNeedsLayout();
                        // Index 0 puts d ahead of the sublayer already there. The walk has to look
                        // at the sublayers after the layout, or it would miss the newcomer, which
                        // does need layout this time.
                        objc::ref_cast<KZTLayoutCounter>(c[2]->delegate())->during = [parent, added] { parent->insertSublayerAtIndex(added, 0); };
                        c[2]->setNeedsLayout();
                    },
                    {0, 0, 1, 0, 1}},
        LayoutReach{"a layer that loses a sublayer while it lays out",
                    [](std::vector<Ref<CALayer>>& c, CALayer*) {
                        Ref<CALayer> child = c[3];
                        // c leaves in the middle of b's layout: the walk must cope with the
                        // shorter list, and b is not asked again for the loss.
                        objc::ref_cast<KZTLayoutCounter>(c[2]->delegate())->during = [child] { child->removeFromSuperlayer(); };
                        c[2]->setNeedsLayout();
                    },
                    {0, 0, 1, 0, 0}},
        LayoutReach{"a middle layer laid out first, then asked again below",
                    [](std::vector<Ref<CALayer>>& c, CALayer*) {
                        c[3]->setNeedsLayout();
                        // Starts below the top and lays out c for the first time, which leaves the
                        // layers under a clean. The second request must be passed up to the top
                        // again for the last walk to find it, so c ends at 2 while a, which never
                        // asked, stays at 0.
                        c[1]->layoutIfNeeded();
                        c[3]->setNeedsLayout();
                    },
                    {0, 0, 0, 2, 0}}),
    test_support::NameFromWhat());
