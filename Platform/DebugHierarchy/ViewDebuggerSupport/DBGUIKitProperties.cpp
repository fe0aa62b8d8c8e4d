// The properties the service reports for the toolkit's objects, each read through public API.
#include "CoreGraphics/CGGeometry+Functions.h"
#include "Foundation/NSValue.h"
#include "QuartzCore/CALayer.h"
#include "QuartzCore/CATransform3D.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIScene.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "ViewDebuggerSupport_internal.h"

namespace dbg::uikit {

namespace {

using Reader = Ref<NSObject> (*)(id);

// The reader comes before the options here so that options can default to 0; the aggregate below
// takes them in the opposite order. Readers are plain function pointers, so the lambdas passed in
// cannot capture anything.
PropertyDefinition def(NSString* name, NSString* runtimeType, NSString* logicalType, NSString* format, Reader read,
                       unsigned options = 0) {
    return {name, runtimeType, logicalType, format, options, read};
}

// Wraps a geometry value such as a CGRect or CATransform3D in an NSValue, so that each reader can
// return an object.
template <class T>
Ref<NSObject> box(const T& v) { return NSValue::valueWith(v); }
Ref<NSObject> number(double v) { return NSNumber::numberWithDouble(v); }
Ref<NSObject> integer(long v) { return NSNumber::numberWithInteger(v); }
Ref<NSObject> flag(bool v) { return Ref<NSObject>(NSBool(v)); }
// The object's address as text, the same form that the constraint lists and the subview tree use
// for their identifiers. Null gives nil, not a text.
Ref<NSObject> idText(id object) { return object ? Ref<NSObject>(NSStr(objc::pointerText(object))) : nil; }

template <class T>
T* as(id object) { return objc::checked_cast<T>(object); }

// NSLayoutAttribute values that lie along the horizontal axis (the others lie along the vertical).
bool isHorizontalAttribute(long attribute) {
    // Case 7 is the width, while 8, the height, falls to the default. Anything not listed counts
    // as vertical, including 0, which stands for no attribute.
    switch (attribute) {
        case 1: case 2: case 5: case 6: case 7: case 9: case 13: case 14: case 17: case 18: case 19: return true;
        default: return false;
    }
}

// The identifiers of the constraints (of the view and its ancestors) that place the view on an axis.
Ref<NSObject> affectingConstraints(UIView* view, bool horizontal) {
    NSArray::Items ids;
    // A constraint is held by a view that contains both of its items, often an ancestor, so
    // looking at the view's own list alone would miss those that tie it to its superview or
    // siblings.
    for (UIView* holder = view; holder; holder = holder->superview()) {
        Ref<NSArray> constraints = holder->constraints();
        for (auto* c : constraints->of<NSLayoutConstraint>()) {
            // Each end is tested with its own attribute, because the two may lie on different
            // axes. For a constraint that sets the view's width to its own height, the first end
            // matches horizontally and the second vertically, so it is listed for both axes. Ends
            // attached to one of the view's layout guides do not match.
            bool first = c->firstItem() == static_cast<id>(view) && isHorizontalAttribute(c->firstAttribute()) == horizontal;
            bool second = c->secondItem() == static_cast<id>(view) && isHorizontalAttribute(c->secondAttribute()) == horizontal;
            // The two ends are joined in one test so that a constraint matching at both is listed
            // once. The order is from the view outwards, with the nearest holder first.
            if (first || second) ids.push_back(NSStr(objc::pointerText(c)));
        }
    }
    // With no matching constraint the result is an empty array, not nil.
    return NSArray::arrayWithVector(std::move(ids));
}

// The subviews below a view as a tree of {"objectID", "className", "subviews"}.
Ref<NSArray> subviewTree(UIView* view) {
    // Builds the tree by recursion, one node for each subview. The view asked about is not itself
    // a node, and a leaf carries an empty "subviews" array, so a reader can treat every node
    // alike. The recursion is as deep as the view hierarchy.
    NSArray::Items nodes;
    Ref<NSArray> subviews = view->subviews();
    for (auto* sub : subviews->of<UIView>()) {
        nodes.push_back(NSDictionary::dictionaryWithPairs({{"objectID"_ns, NSStr(objc::pointerText(sub))},
                                                           {"className"_ns, NSStr(objc::object_getClass(sub)->name)},
                                                           {"subviews"_ns, subviewTree(sub)}}));
    }
    return NSArray::arrayWithVector(std::move(nodes));
}

// Hints on a layer's set-up that costs work for nothing.
Ref<NSObject> optimizationHints(CALayer* layer) {
    NSArray::Items hints;
    Ref<NSArray> sublayers = layer->sublayers();
    // The sublayers array may be null, which counts as having none.
    bool hasSublayers = sublayers && sublayers->count() > 0;
    // With neither sublayers nor contents there is nothing for the mask to clip. Having either one
    // is enough to suppress the hint.
    if (layer->masksToBounds() && !hasSublayers && !layer->contents()) hints.push_back("masksToBoundsWithoutContent"_ns);
    // An opaque layer promises to cover what is behind it, but with an opacity of, say, 0.5 the
    // background has to be blended in anyway. The two hints are independent, so a layer can get
    // both, one or an empty list.
    if (layer->isOpaque() && layer->opacity() < 1) hints.push_back("opaqueButTranslucent"_ns);
    return NSArray::arrayWithVector(std::move(hints));
}

// Compares the runtime class name only, so a subclass of one of these windows under another name
// does not count as internal. The prefix test is case-sensitive.
bool isInternalWindowClass(const std::string& name) {
    return name.starts_with("_UI") || name == "UITextEffectsWindow" || name == "UIRemoteKeyboardWindow";
}

// The plain entries read the layer itself, so during an animation they give the model values;
// encodedPresentationLayer is the one that reads what is on screen. The last three entries carry
// DBGPropertyOptionVisual, and their readers render or encode at the moment they are called. Those
// lambdas spell out their return type because they return a more specific Ref, and without it they
// would not convert to Reader. opacity is a float widened to double, so 0.1 is reported as about
// 0.1000000015.
std::vector<PropertyDefinition> layerProperties() {
    return {
        def("anchorPoint"_ns, "CGPoint"_ns, DBGLogicalTypePoint, DBGFormatCGf2, [](id o) { return box(as<CALayer>(o)->anchorPoint()); }),
        def("anchorPointZ"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<CALayer>(o)->anchorPointZ()); }),
        def("bounds"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(as<CALayer>(o)->bounds()); }),
        def("contentsScale"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<CALayer>(o)->contentsScale()); }),
        def("doubleSided"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(as<CALayer>(o)->isDoubleSided()); }),
        def("frame"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(as<CALayer>(o)->frame()); }),
        def("geometryFlipped"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(as<CALayer>(o)->isGeometryFlipped()); }),
        def("masksToBounds"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(as<CALayer>(o)->masksToBounds()); }),
        def("name"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString, [](id o) { return Ref<NSObject>(as<CALayer>(o)->name()); }),
        def("opacity"_ns, "float"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<CALayer>(o)->opacity()); }),
        def("opaque"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(as<CALayer>(o)->isOpaque()); }),
        def("position"_ns, "CGPoint"_ns, DBGLogicalTypePoint, DBGFormatCGf2, [](id o) { return box(as<CALayer>(o)->position()); }),
        def("sublayerTransform"_ns, "CATransform3D"_ns, DBGLogicalTypeMatrix4, DBGFormatCGf16, [](id o) { return box(as<CALayer>(o)->sublayerTransform()); }),
        def("transform"_ns, "CATransform3D"_ns, DBGLogicalTypeMatrix4, DBGFormatCGf16, [](id o) { return box(as<CALayer>(o)->transform()); }),
        def("zPosition"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<CALayer>(o)->zPosition()); }),
        def("dbg_ListID"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString, [](id o) { return idText(o); }),
        def("optimizationOpportunities"_ns, "NSArray"_ns, DBGLogicalTypeCustom, DBGFormatCustom, [](id o) { return optimizationHints(as<CALayer>(o)); }),
        def("encodedPresentationLayer"_ns, "NSDictionary"_ns, DBGLogicalTypeCustom, DBGFormatCustom,
            [](id o) -> Ref<NSObject> { return encodedPresentationOfLayer(as<CALayer>(o)); }, DBGPropertyOptionVisual),
        def("snapshotImage"_ns, "UIImage"_ns, DBGLogicalTypeImage, DBGFormatPNG,
            [](id o) -> Ref<NSObject> { return snapshotOfLayer(as<CALayer>(o)); }, DBGPropertyOptionVisual),
        def("visualRepresentation"_ns, "UIImage"_ns, DBGLogicalTypeImage, DBGFormatPNG,
            [](id o) -> Ref<NSObject> { return contentsImageOfLayer(as<CALayer>(o)); }, DBGPropertyOptionVisual),
    };
}

// firstItem and secondItem have no runtime type name, since an item may be a view or a layout
// guide; they are reported as object references. Attributes and the relation go out as their raw
// integers, the same numbers that isHorizontalAttribute switches on. A constraint without a second
// item, such as a fixed width, still lists all its properties.
std::vector<PropertyDefinition> constraintProperties() {
    return {
        def("constant"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<NSLayoutConstraint>(o)->constant()); }),
        def("firstAttribute"_ns, "NSLayoutAttribute"_ns, DBGLogicalTypeEnum, DBGFormatInteger, [](id o) { return integer(as<NSLayoutConstraint>(o)->firstAttribute()); }),
        def("firstItem"_ns, nil, DBGLogicalTypeObjectInfo, DBGFormatObjectInfo, [](id o) { return as<NSLayoutConstraint>(o)->firstItem(); }),
        def("identifier"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString, [](id o) -> Ref<NSObject> { return as<NSLayoutConstraint>(o)->identifier(); }),
        def("multiplier"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<NSLayoutConstraint>(o)->multiplier()); }),
        def("priority"_ns, "UILayoutPriority"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<NSLayoutConstraint>(o)->priority()); }),
        def("relation"_ns, "NSLayoutRelation"_ns, DBGLogicalTypeEnum, DBGFormatInteger, [](id o) { return integer(as<NSLayoutConstraint>(o)->relation()); }),
        def("secondAttribute"_ns, "NSLayoutAttribute"_ns, DBGLogicalTypeEnum, DBGFormatInteger, [](id o) { return integer(as<NSLayoutConstraint>(o)->secondAttribute()); }),
        def("secondItem"_ns, nil, DBGLogicalTypeObjectInfo, DBGFormatObjectInfo, [](id o) { return as<NSLayoutConstraint>(o)->secondItem(); }),
    };
}

// The modelled device has a plain rectangular display.
std::vector<PropertyDefinition> screenProperties() {
    // The corner radius and the two shape entries are constants that ignore the object, and they
    // describe the same rectangle, so they need to change together. nativeDisplayBounds and
    // nativeBounds read the same getter and are equal for that reason.
    return {
        def("displayCornerRadius"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id) { return number(0); }),
        def("nativeBounds"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(as<UIScreen>(o)->nativeBounds()); }),
        def("nativeDisplayBounds"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(as<UIScreen>(o)->nativeBounds()); }),
        def("nativeScale"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<UIScreen>(o)->nativeScale()); }),
        def("scale"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<UIScreen>(o)->scale()); }),
        def("dbgScreenShape"_ns, "NSInteger"_ns, DBGLogicalTypeEnum, DBGFormatInteger, [](id) { return integer(0); }),
        def("dbgScreenShapeIsRectangular"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id) { return flag(true); }),
    };
}

// ambiguityStatusMask comes from the same single yes or no as hasAmbiguousLayout, so it is either
// 3 or 0 and cannot tell one axis from the other. Both baseline entries answer with the view
// itself, while the baseline offsets are asked of the object by selector. The two constraint lists
// share affectingConstraints and differ only in the axis flag. Of the two snapshots, one renders
// the view's layer and the other draws the view hierarchy into an image context; either can be
// nil, for instance for a view of zero size.
std::vector<PropertyDefinition> viewProperties() {
    return {
        def("alpha"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat, [](id o) { return number(as<UIView>(o)->alpha()); }),
        def("ambiguityStatusMask"_ns, "NSUInteger"_ns, DBGLogicalTypeNumber, DBGFormatUInteger,
            [](id o) { return integer(objc::send(o, UIView::sel::hasAmbiguousLayout) ? 3 : 0); }),
        def("bounds"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(as<UIView>(o)->bounds()); }),
        def("dbgViewForFirstBaselineLayout"_ns, nil, DBGLogicalTypeObjectInfo, DBGFormatObjectInfo, [](id o) { return Ref<NSObject>(as<UIView>(o)); }),
        def("dbgViewForLastBaselineLayout"_ns, nil, DBGLogicalTypeObjectInfo, DBGFormatObjectInfo, [](id o) { return Ref<NSObject>(as<UIView>(o)); }),
        def("firstBaselineOffsetFromTop"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat,
            [](id o) { return number(objc::send(o, UIView::sel::_firstBaselineOffsetFromTop)); }),
        def("frame"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(as<UIView>(o)->frame()); }),
        def("hasAmbiguousLayout"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool,
            [](id o) { return flag(objc::send(o, UIView::sel::hasAmbiguousLayout)); }),
        def("hidden"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(as<UIView>(o)->isHidden()); }),
        def("horizontalAffectingConstraints"_ns, "NSArray"_ns, DBGLogicalTypeCustom, DBGFormatCustom, [](id o) { return affectingConstraints(as<UIView>(o), true); }),
        def("lastBaselineOffsetFromBottom"_ns, "CGFloat"_ns, DBGLogicalTypeNumber, DBGFormatCGFloat,
            [](id o) { return number(objc::send(o, UIView::sel::_baselineOffsetFromBottom)); }),
        def("layoutMargins"_ns, "UIEdgeInsets"_ns, DBGLogicalTypeInsets, DBGFormatCGf4, [](id o) { return box(as<UIView>(o)->layoutMargins()); }),
        def("verticalAffectingConstraints"_ns, "NSArray"_ns, DBGLogicalTypeCustom, DBGFormatCustom, [](id o) { return affectingConstraints(as<UIView>(o), false); }),
        def("dbgSubviewHierarchy"_ns, "NSArray"_ns, DBGLogicalTypeCustom, DBGFormatCustom, [](id o) -> Ref<NSObject> { return subviewTree(as<UIView>(o)); }),
        def("snapshotImage"_ns, "UIImage"_ns, DBGLogicalTypeImage, DBGFormatPNG,
            [](id o) -> Ref<NSObject> { return snapshotOfView(as<UIView>(o)); }, DBGPropertyOptionVisual),
        def("snapshotImageRenderedUsingDrawHierarchyInRect"_ns, "UIImage"_ns, DBGLogicalTypeImage, DBGFormatPNG,
            [](id o) -> Ref<NSObject> { return snapshotOfViewDrawingHierarchy(as<UIView>(o)); }, DBGPropertyOptionVisual),
    };
}

// The keys are runtime class names and must be spelled exactly, since propertiesDeclaredBy looks
// them up by the name of the class. Each entry holds only what that class adds: UIWindow does not
// repeat the UIView properties, and a new property belongs under the class that declares it. An
// unknown class needs no entry, because the lookup then gives an empty list.
std::unordered_map<std::string, std::vector<PropertyDefinition>> makeCatalogue() {
    std::unordered_map<std::string, std::vector<PropertyDefinition>> c;
    // Reads the class of the object itself, not the class it is catalogued under, so an instance
    // of a subclass shows the subclass's name.
    c["NSObject"] = {def("dbgFormattedDisplayName"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString,
                         [](id o) -> Ref<NSObject> { return NSStr(objc::object_getClass(o)->name); })};
    c["CALayer"] = layerProperties();
    c["NSLayoutConstraint"] = constraintProperties();
    c["UIScreen"] = screenProperties();
    // Both values are read when the property is requested, so they follow the current key window
    // and orientation.
    c["UIApplication"] = {
        def("keyWindow"_ns, nil, DBGLogicalTypeObjectInfo, DBGFormatObjectInfo, [](id o) -> Ref<NSObject> { return Ref<NSObject>(as<UIApplication>(o)->keyWindow()); }),
        def("statusBarOrientation"_ns, "UIInterfaceOrientation"_ns, DBGLogicalTypeEnum, DBGFormatInteger,
            [](id o) { return integer(objc::send(o, UIApplication::sel::statusBarOrientation)); }),
    };
    // The title is fetched by selector and returned as it is, so a scene without one gives nil.
    c["UIScene"] = {
        def("title"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString, [](id o) -> Ref<NSObject> { return objc::send(o, UIScene::sel::title); }),
        def("activationState"_ns, "UISceneActivationState"_ns, DBGLogicalTypeEnum, DBGFormatInteger, [](id o) { return integer(as<UIScene>(o)->activationState()); }),
    };
    // Windows have no title of their own on this platform: the property is reported without a value.
    c["UIWindow"] = {
        def("title"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString, [](id) -> Ref<NSObject> { return nil; }),
        def("internal"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(isInternalWindowClass(objc::object_getClass(o)->name)); }),
        def("visible"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) { return flag(!as<UIView>(o)->isHidden()); }),
    };
    c["UIViewController"] = {def("title"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString,
                                 [](id o) -> Ref<NSObject> { return as<UIViewController>(o)->title(); })};
    c["UIView"] = viewProperties();
    // A guide's frame and identifier are fetched by selector, not through a typed call as for
    // views; the selector still fixes the type that box receives.
    c["UILayoutGuide"] = {
        def("layoutFrame"_ns, "CGRect"_ns, DBGLogicalTypeRect, DBGFormatCGf4, [](id o) { return box(objc::send(o, UILayoutGuide::sel::layoutFrame)); }),
        def("identifier"_ns, "NSString"_ns, DBGLogicalTypeString, DBGFormatString, [](id o) -> Ref<NSObject> { return objc::send(o, UILayoutGuide::sel::identifier); }),
    };
    c["UIImageView"] = {def("dbg_holdsSymbolImage"_ns, "bool"_ns, DBGLogicalTypeBool, DBGFormatBool, [](id o) {
        // The Ref holds the image while it is questioned. An image view without an image answers
        // false, not nil.
        Ref<UIImage> image = as<UIImageView>(o)->image();
        return flag(image && image->isSymbolImage());
    })};
    // Stack views answer their axis by key-value coding, where the toolkit has them.
    c["UIStackView"] = {def("axis"_ns, "UILayoutConstraintAxis"_ns, DBGLogicalTypeEnum, DBGFormatInteger,
                            [](id o) { return static_cast<NSObject*>(o)->valueForKey("axis"_ns); })};
    return c;
}

}  // namespace

// Built on the first call and never changed after that, so the references that
// propertiesDeclaredBy hands out stay valid. Being local to the function, it is also ready if
// something asks for it during static initialization, when the provider registers itself. C++
// makes this first construction safe under concurrent calls.
const std::unordered_map<std::string, std::vector<PropertyDefinition>>& propertyCatalogue() {
    static const auto catalogue = makeCatalogue();
    return catalogue;
}

}  // namespace dbg::uikit
