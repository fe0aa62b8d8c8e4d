// UIStoryboard: scenes of view controllers and their views, read from an XML file of our own format
// (pugixml). storyboardWithName:bundle: reads "<name>.storyboard" from the bundle (the main bundle
// when nil); every instantiation builds fresh objects.
//
// The format:
//
//   <storyboard initialScene="Main">                 initialScene: a scene identifier (optional)
//     <scene identifier="Main">                      one controller per scene
//       <viewController id="vc" class="KZTTestApp.MainViewController" storyboardIdentifier="Main"
//                       title="Main">
//         <view id="root" class="UIView" frame="0 0 390 844" backgroundColor="systemBackground">
//           <subviews>
//             <label id="title" frame="20 100 200 40" text="Hello" accessibilityIdentifier="title"/>
//             <button id="go" frame="20 160 100 44">
//               <connections>
//                 <action selector="go:" destination="vc" event="touchUpInside"/>
//               </connections>
//             </button>
//           </subviews>
//           <constraints>
//             <constraint firstItem="title" firstAttribute="leading" secondItem="root"
//                         secondAttribute="leadingMargin" constant="0"/>
//           </constraints>
//         </view>
//         <connections>
//           <outlet property="titleLabel" destination="title"/>
//           <outletCollection property="buttons" destination="go"/>
//         </connections>
//       </viewController>
//       <objects>                                    other objects of the scene (optional)
//         <object id="helper" class="KZTTestApp.Helper"/>
//       </objects>
//     </scene>
//   </storyboard>
//
// Scenes. A scene's identifier is its "identifier" attribute, else its controller's
// "storyboardIdentifier". The initial scene is the storyboard's "initialScene", else the first
// scene. The controller is the scene's first element child other than <objects>; its class must be
// a view controller. Each "id" names one element of its scene. Bounds: a storyboard of at most
// 32 MiB (a larger one is not read), at most 100,000 elements in a scene and at most 256 levels of
// nested <subviews>. The scene's size, nesting, ids and controller class are checked before any of
// its objects is made.
//
// Classes. Each object element names its class with "class"; without it the element's name gives
// it: viewController UIViewController, navigationController UINavigationController,
// tableViewController UITableViewController, collectionViewController UICollectionViewController,
// tabBarController UITabBarController, view UIView, label UILabel, button UIButton, imageView
// UIImageView, scrollView UIScrollView, tableView UITableView, collectionView UICollectionView,
// textField UITextField, textView UITextView, switch UISwitch, slider UISlider, stackView
// UIStackView, segmentedControl UISegmentedControl, activityIndicatorView UIActivityIndicatorView,
// navigationBar UINavigationBar, toolbar UIToolbar, tabBar UITabBar, tableViewCell UITableViewCell,
// collectionViewCell UICollectionViewCell, collectionReusableView UICollectionReusableView,
// collectionViewFlowLayout UICollectionViewFlowLayout, object NSObject. A module-
// qualified name ("KZTTestApp.Foo") is looked up whole, then by the part after the last ".".
// An unknown class is logged ("Unknown class X in Interface Builder file.") and the instantiation
// raises NSInvalidArgumentException naming it.
//
// Making objects. Every object is made with alloc and initWithCoder: through the runtime, so the
// class's own initWithCoder: (and any replacement of it) runs; the coder (UINibDecoder) answers
// decodeObjectForKey: and the typed decode messages from the element's attributes (text as
// NSString, or converted as for the setters below; "frame" and "bounds" as NSValue rectangles),
// under the attribute's name and under its "UI"-prefixed capitalised form ("UIFrame",
// "UIBackgroundColor", "UITitle"), and "UIClassName" / "UIObjectIdentifier" with the class and id. A class that does not answer initWithCoder: is made with init. After
// initialisation the loader applies the attributes itself through the setters, so a class does not
// have to decode them: for an attribute "key" the setter "setKey:" is sent with the text converted
// to its argument type: numbers and booleans ("YES"/"NO"/"true"/"false"), CGRect ("x y w h"),
// CGPoint and CGSize ("a b"), UIEdgeInsets ("top left bottom right"), a few enumerations by name
// (contentMode, textAlignment, axis, distribution, alignment, lineBreakMode: as the platform names
// their cases, e.g. "scaleAspectFit", "center"), and for object arguments: colours for keys ending
// in "Color"/"color" ("#RRGGBB", "#RRGGBBAA", "r g b a" in 0...1, or a named colour such as
// "red" or "systemBackground"), images for keys containing "image"/"Image" (UIImage imageNamed:),
// fonts for "font" ("system 17", "boldSystem 17", or "<font name> 17": a name the system does not
// have gives the system font of that size, with a log line), strings otherwise.
// "frame" is applied first. Attributes "id", "class", "customModule", "storyboardIdentifier" and
// "userLabel" are not properties. An attribute whose setter is missing goes to setValue:forKey:
// (which raises the platform's NSUnknownKeyException).
//
// Views. <subviews> children are added in order with addSubview: (a table or collection view cell's
// to its content view). A cell's <constraints> are installed on its content view, and the cell named
// as an item of them stands for its content view. <constraints> of a view are made
// with constraintWithItem:attribute:relatedBy:toItem:attribute:multiplier:constant: and installed
// on that view; items are object ids, or "id.guideKey" for a layout guide the view answers for
// that key (safeAreaLayoutGuide, layoutMarginsGuide, contentLayoutGuide, frameLayoutGuide...);
// attributes by name (left, right, top, bottom, leading, trailing, width, height, centerX,
// centerY, lastBaseline, firstBaseline, and the ...Margin forms; a constraint with a secondItem
// names its secondAttribute too), relation "equal" (default), "lessThanOrEqual",
// "greaterThanOrEqual"; multiplier (1), constant (0), priority (1000), identifier. A view named as an item of any constraint of the scene, other than the controller's
// root view, gets translatesAutoresizingMaskIntoConstraints NO unless its element sets the
// attribute. The controller's <view> becomes its view with setView:.
//
// Connections, made after every object of the scene exists, in document order: <outlet
// property="name" destination="id"/> sets the property on the object whose <connections> holds it
// with setValue:forKey: (so through the runtime setter "setName:"; weak or strong is the setter's
// business); an unknown key raises NSUnknownKeyException ("... this class is not key value
// coding-compliant for the key name."). <outletCollection> sets an array of the destinations (ids
// separated by spaces). <action selector="go:" destination="id" event="touchUpInside"/> in a
// control's <connections> sends addTarget:action:forControlEvents: to the control (events by name:
// touchDown, touchUpInside, touchUpOutside, valueChanged, primaryActionTriggered, editingChanged,
// editingDidBegin, editingDidEnd, allEvents; or a number). A destination id that names no object
// of the scene raises NSInvalidArgumentException naming it.
//
// Relationships, in a controller's <connections>: <relationship kind="rootViewController"
// destination="Menu"/> makes the destination scene's controller anew (each time the source is made)
// and gives it to the source: as a navigation controller's root ("rootViewController", sent as
// setViewControllers:), as a split view controller's column ("primary", "supplementary",
// "secondary", "compact", setViewController:forColumn:), or as one of a container's children
// ("viewControllers", gathered in document order and sent as setViewControllers:). Relationships
// nest at most 16 scenes deep.
//
// Prototype cells: a tableView element's <prototypes> holds tableViewCell elements (with
// "reuseIdentifier" and "cellStyle": default, value1, value2, subtitle); each is registered on the
// table as a nib (registerNib:forCellReuseIdentifier:), so every dequeue makes a new cell from it. A
// collectionView element's <prototypes> holds collectionViewCell elements with a "reuseIdentifier",
// registered with registerNib:forCellWithReuseIdentifier:. A collection view's layout is an object
// of <objects> (a collectionViewFlowLayout with its metrics as attributes) given by an outlet
// "collectionViewLayout" of the collection view.
// Segments: a segmentedControl element's <segments> holds <segment title="..."/> elements, inserted
// in order; its "selectedSegmentIndex" applies once they exist.
// "style" (a table's: plain, grouped, insetGrouped; a split view controller's: unspecified,
// doubleColumn, tripleColumn), "cellStyle", "reuseIdentifier", a button's "buttonType" (system when
// absent), "title", "image" and "titleColor" (its normal state's) are read by initialisers through
// the coder and are applied as properties only where a setter exists (an image view's "image" is).
//
// Fragments: storyboardWithName:bundle: also reads every "*.storyboard" file of the folder
// "<name>.storyboardc" in the bundle, in file-name order, after "<name>.storyboard" (which may be
// absent); their scenes are the storyboard's. The initial scene is the first document's
// "initialScene". A scene identifier given in two files makes the storyboard unreadable (nil and a
// log line naming it).
//
// The objects of <objects> live as long as the controller (kept beside it). Malformed XML, a
// missing file and an unknown scene identifier raise NSInvalidArgumentException with a clear
// reason (storyboardWithName:bundle: answers nil for a missing file, as the platform does not).
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSKeyedArchiver.h"

// Looks a class up by its run-time name: the whole name, then (for "Module.Class") the part after
// the last ".". nil when unknown.
OBJC_EXPORT Class UIClassFromStoryboardName(std::string_view name);

namespace uikit {
struct Key;  // the toolkit's key (UIKit_internal.h)
}
namespace pugi {
class xml_node;
}

class OBJC_EXPORT UIStoryboard : public NSObject {
    OBJC_CLASS(UIStoryboard, NSObject)
public:
    struct sel : NSObject::sel {
        // Class method.
        static inline const objc::Sel<Ref<UIStoryboard>(NSString*, NSBundle*)> storyboardWithName_bundle{
            "storyboardWithName:bundle:"};
        static inline const objc::Sel<Ref<NSObject>()> instantiateInitialViewController{"instantiateInitialViewController"};
        static inline const objc::Sel<Ref<NSObject>(NSString*)> instantiateViewControllerWithIdentifier{
            "instantiateViewControllerWithIdentifier:"};
    };

    // nil (and a log line) when the file is missing or is not a storyboard.
    static Ref<UIStoryboard> storyboardWithName(NSString* name, NSBundle* bundle);
    // A storyboard from XML text (tests and tools); nil and the parser's message when malformed.
    static Ref<UIStoryboard> storyboardWithXMLString(std::string_view xml, NSBundle* bundle = nullptr,
                                                     std::string* error = nullptr);

    Ref<NSObject> instantiateInitialViewController() { return objc::send(this, sel::instantiateInitialViewController); }
    Ref<NSObject> instantiateViewControllerWithIdentifier(NSString* identifier) {
        return objc::send(this, sel::instantiateViewControllerWithIdentifier, identifier);
    }

    Ref<NSString> name() const { return name_; }
    Ref<NSBundle> bundle() const { return bundle_; }
    // The scene identifiers, in document order.
    Ref<NSArray> sceneIdentifiers() const;

    struct Document;

private:
    std::shared_ptr<Document> doc_;
    Ref<NSString> name_;
    Ref<NSBundle> bundle_;
};

// UINib: objects made from a ".nib" file of the same XML format, <nib> holding top-level object
// elements (views with their subviews, constraints and connections; an outlet's destination "owner"
// is the owner given to instantiateWithOwner:options:). nibWithNibName:bundle: reads "<name>.nib"
// (nil and a log line when missing or malformed); every instantiation makes new objects and answers
// the top-level ones in document order. A table view's prototype cells are nibs of this kind.
class OBJC_EXPORT UINib : public NSObject {
    OBJC_CLASS(UINib, NSObject)
public:
    struct sel : NSObject::sel {
        // Class method.
        static inline const objc::Sel<Ref<UINib>(NSString*, NSBundle*)> nibWithNibName_bundle{"nibWithNibName:bundle:"};
        static inline const objc::Sel<Ref<NSArray>(id, NSDictionary*)> instantiateWithOwner_options{
            "instantiateWithOwner:options:"};
    };
    static Ref<UINib> nibWithNibName(NSString* name, NSBundle* bundle);
    Ref<NSArray> instantiateWithOwner(id owner, NSDictionary* options = nullptr) {
        return objc::send(this, sel::instantiateWithOwner_options, owner, options);
    }

    struct Source;
    // The storyboard loader's door: a nib of one element of a storyboard (a prototype cell).
    static Ref<UINib> nibWithElement(std::shared_ptr<UIStoryboard::Document> doc, const pugi::xml_node& element,
                                     UIStoryboard* storyboard, const uikit::Key&);
    void setSource(std::shared_ptr<Source> source, const uikit::Key&);

private:
    std::shared_ptr<Source> source_;
};

// The coder handed to initWithCoder: of storyboard objects: it answers for one element.
class OBJC_EXPORT UINibDecoder : public NSCoder {
    OBJC_CLASS(UINibDecoder, NSCoder)
public:
    struct Element;

    // The storyboard loader's door: the element the coder answers for, and its storyboard.
    void setUp(std::shared_ptr<Element> element, UIStoryboard* storyboard, const uikit::Key&);

private:
    std::shared_ptr<Element> element_;
    Ref<UIStoryboard> storyboard_;
    // Decoded objects live as long as the coder (as an unarchiver's do); one object per key.
    Ref<NSMutableDictionary> decoded_;
};
