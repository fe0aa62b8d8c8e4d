/*
 * Shows a view that paints a bird path and two pieces of text in its own drawRect. The controller
 * only adds the view and ties it to the root's edges and width; the width that results decides the
 * scale at which the bird is drawn.
 */
#include "Layers/ShapeViewController.h"

#include "Common/ScreenSupport.h"
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Layers/ShapeViews.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIGraphics.h"

struct BirdShapeView::Impl {
    static Ref<UIView> initWithFrame(BirdShapeView* self, CGRect frame) {
        Ref<UIView> me = objc::sendSuper(self, BirdShapeView::class_(), UIView::sel::initWithFrame, frame);
        // Configured through the returned reference, since an initialiser may return null or
        // another object.
        if (me) me->setBackgroundColor(UIColor::whiteColor());
        return me;
    }
    // The view can be made in code only: decoding one from an archive ends here and does not
    // return.
    [[noreturn]] static Ref<UIView> initWithCoder(BirdShapeView*, NSCoder*) {
        kzt::fatalError("init(coder:) has not been implemented");
    }
    static void drawRect(BirdShapeView* self, CGRect) {
        Ref<UIBezierPath> path = kzt::birdPath();
        UIColor::blueColor()->setStroke();
        // On a root 390 points wide the view gets 0.7 x 390 = 273, so the scale is 300; at 375 it
        // gets 262.5 and the scale is 200.
        CGFloat scale = self->frame().size.width > 270 ? 300 : 200;
        path->applyTransform(CGAffineTransformMakeScale(scale, scale));
        CGContextRef context = UIGraphicsGetCurrentContext();
        UIColor::brownColor()->setFill();
        path->fill();
        path->stroke();
        if (context) CGContextSaveGState(context);
        UIColor::yellowColor()->setStroke();
        // This yellow stroke covers the blue one, having the same path and width. The fill after
        // it is still brown, as only the stroke colour was changed, and it hides the inner half of
        // the stroke.
        path->stroke();
        path->fill();
        if (context) CGContextRestoreGState(context);
        Ref<NSString> hello = "hello"_ns;
        UIStringDrawing::drawAtPoint(hello.get(), self->center(), nullptr);
        Ref<NSStringDrawingContext> drawing = NSStringDrawingContext::context();
        objc::send(drawing.get(), NSStringDrawingContext::sel::setMinimumScaleFactor, CGFloat(0.5));
        Ref<NSMutableDictionary> attributes = NSMutableDictionary::dictionary();
        attributes->setObject(UIColor::blueColor(), NSBackgroundColorAttributeName);
        // With this option the rectangle's origin is the top left corner of the text box and not
        // the baseline of the text.
        UIStringDrawing::drawWithRect(hello.get(), CGRectMake(10, 10, 120, 60), NSStringDrawingUsesLineFragmentOrigin, attributes,
                                      drawing);
    }
};

OBJC_IMPLEMENTATION(BirdShapeView) {
    objc::methods(cls, {
        objc::method<&Impl::initWithFrame>(UIView::sel::initWithFrame),
        objc::method<&Impl::initWithCoder>(UIView::sel::initWithCoder),
        objc::method<&Impl::drawRect>(UIView::sel::drawRect),
    });
}

struct ShapeViewController::Impl {
    static void viewDidLoad(ShapeViewController* self) {
        UIView* root = self->view();
        Ref<UIView> bird = BirdShapeView::alloc()->initWithFrame(CGRectMake(0, 0, 0, 0));
        kzt::addConstrained(root, bird);
        // On a 390 x 844 root this gives x from 60 to 333 and y from 100 to 794.
        kzt::activate({bird->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 60),
                       bird->widthAnchor()->constraintEqualToAnchor(root->widthAnchor(), 0.7, 0),
                       bird->topAnchor()->constraintEqualToAnchor(root->topAnchor(), 100),
                       bird->bottomAnchor()->constraintEqualToAnchor(root->bottomAnchor(), -50)});
    }
};

OBJC_IMPLEMENTATION(ShapeViewController) {
    objc::methods(cls, {OBJC_METHOD(viewDidLoad)});
}
