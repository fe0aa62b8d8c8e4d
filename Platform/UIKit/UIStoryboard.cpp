/*
 * Turns storyboard and nib XML into live controllers and views. Parsed files share one Document,
 * and each instantiation runs a fresh Builder over one scene or nib. The Builder checks limits and
 * ids, makes the objects, installs constraints and then connects outlets, actions and related
 * scenes; the later stages find objects in maps filled by the earlier ones. An object is
 * initialised with a UINibDecoder over its element, or by plain init, and then gets its attributes
 * through setters. A controller's root view waits as an associated object until the loadView hook
 * delivers it. Prototype cells become nibs that run the same Builder later.
 */
#include "UIKit/UIStoryboard.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSObject+Foundation.h"
#include "Foundation/NSValue.h"
#include "UIKit/NSLayoutConstraint.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKit_internal.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

// A storyboard's documents: the storyboard file and the fragments of its ".storyboardc" folder, whose
// scenes count as the storyboard's own.
struct UIStoryboard::Document {
    // Each document is held by pointer, so it stays in place while the vector grows and when the
    // owning pointer is moved. Node handles point into these documents and are valid only as long
    // as they live.
    std::vector<std::unique_ptr<pugi::xml_document>> parts;
    std::string source;  // the file path (or folder), for messages

    // Scenes come out in part order, then document order. The search for an initial scene relies
    // on this when none is named.
    std::vector<pugi::xml_node> scenes() const {
        std::vector<pugi::xml_node> out;
        for (auto& part : parts)
            for (pugi::xml_node scene : part->child("storyboard").children("scene")) out.push_back(scene);
        return out;
    }
    // The first part's initialScene (the storyboard file's, when there is one).
    std::string initialScene() const {
        // Parts are asked in load order, so the storyboard file takes precedence over the
        // fragments that follow it.
        for (auto& part : parts)
            if (auto a = part->child("storyboard").attribute("initialScene")) return a.value();
        return {};
    }
};

// What one decoder reads from: a single element and the class name it was resolved to, which the
// decoder reports for the key "UIClassName".
struct UINibDecoder::Element {
    std::shared_ptr<UIStoryboard::Document> doc;  // keeps the node alive
    pugi::xml_node node;
    std::string className;
};

namespace {

// Elements that are not objects of their own.
bool isStructural(std::string_view name) {
    // The first child of a controller that is neither one of these nor a controller item is taken
    // as its root view. A new container element must be listed here, or it would be built as a
    // view.
    return name == "connections" || name == "subviews" || name == "constraints" || name == "objects" ||
           name == "segues" || name == "prototypes" || name == "segments";
}
// Children of a controller that describe one of its own objects rather than its view.
bool isControllerItem(std::string_view name) { return name == "navigationItem" || name == "tabBarItem"; }

// These attributes name or classify an element and are read by the builder itself, so they are not
// applied as properties.
bool isReserved(std::string_view key) {
    return key == "id" || key == "class" || key == "customModule" || key == "storyboardIdentifier" || key == "userLabel" ||
           key == "customClass";
}
// Attributes that only an initialiser reads (through the coder): applied as properties only by a
// class that has a setter for them.
bool isInitialiserOnly(std::string_view key) {
    return key == "style" || key == "cellStyle" || key == "reuseIdentifier" || key == "buttonType" || key == "title" ||
           key == "image" || key == "titleColor";
}

// Gives the class for an element that names none. An element missing from the table gives null,
// which classOf turns into an exception.
const char* defaultClassFor(std::string_view element) {
    static const std::map<std::string_view, const char*> table = {
        {"viewController", "UIViewController"},
        {"navigationController", "UINavigationController"},
        {"tableViewController", "UITableViewController"},
        {"collectionViewController", "UICollectionViewController"},
        {"tabBarController", "UITabBarController"},
        {"splitViewController", "UISplitViewController"},
        {"view", "UIView"},
        {"label", "UILabel"},
        {"button", "UIButton"},
        {"imageView", "UIImageView"},
        {"scrollView", "UIScrollView"},
        {"tableView", "UITableView"},
        {"collectionView", "UICollectionView"},
        {"textField", "UITextField"},
        {"textView", "UITextView"},
        {"switch", "UISwitch"},
        {"slider", "UISlider"},
        {"stackView", "UIStackView"},
        {"segmentedControl", "UISegmentedControl"},
        {"activityIndicatorView", "UIActivityIndicatorView"},
        {"navigationBar", "UINavigationBar"},
        {"toolbar", "UIToolbar"},
        {"tabBar", "UITabBar"},
        {"tableViewCell", "UITableViewCell"},
        {"collectionViewCell", "UICollectionViewCell"},
        {"collectionReusableView", "UICollectionReusableView"},
        {"collectionViewFlowLayout", "UICollectionViewFlowLayout"},
        {"object", "NSObject"},
    };
    auto it = table.find(element);
    return it == table.end() ? nullptr : it->second;
}

// The reason is passed as an argument to "%s", not as the format, so a percent sign in the
// document's text is printed as it stands. Being noreturn, it lets callers end a branch here
// without a return value.
[[noreturn]] void fail(const std::string& reason) { NSException::raise(NSInvalidArgumentException, "%s", reason); }

// Bounds on what a storyboard may hold: the file's size, the elements of one scene and the depth of
// nested subviews (the views a storyboard makes are walked recursively by layout and drawing).
constexpr size_t kMaxStoryboardBytes = 32u << 20;
constexpr size_t kMaxSceneElements = 100000;
constexpr int kMaxSubviewDepth = 256;
// Related scenes are built recursively, each by its own builder. The limit also ends a cycle, such
// as a scene that names itself as its root view controller.
constexpr int kMaxRelationshipDepth = 16;

// An element as messages name it: <name id="..." class="...">.
std::string elementText(pugi::xml_node node) {
    std::string s = "<" + std::string(node.name());
    for (const char* key : {"id", "class", "customClass"})
        if (auto a = node.attribute(key)) s += " " + std::string(key) + "=\"" + a.value() + "\"";
    return s + ">";
}

// Values --------------------------------------------------------------------------------------------

std::vector<double> numbers(std::string_view text, bool* ok) {
    // Commas and braces count as spaces, so "{{0, 0}, {94, 32}}" reads as 0, 0, 94, 32. The
    // grouping is not checked; callers judge by the count alone. Empty text is a valid, empty
    // list.
    std::vector<double> out;
    std::string s(text);
    for (char& c : s)
        if (c == ',' || c == '{' || c == '}') c = ' ';
    std::istringstream in(s);
    std::string word;
    *ok = true;
    while (in >> word) {
        char* end = nullptr;
        double v = std::strtod(word.c_str(), &end);
        // The whole word must be a number. One bad word, such as "12pt", rejects the entire text
        // rather than giving a partial list.
        if (end == word.c_str() || *end != '\0') {
            *ok = false;
            return {};
        }
        out.push_back(v);
    }
    return out;
}

// Exactly one number is accepted: "12" gives 12, while "1 2" and empty text give nothing.
std::optional<double> number(std::string_view text) {
    bool ok;
    auto v = numbers(text, &ok);
    if (!ok || v.size() != 1) return std::nullopt;
    return v[0];
}

// Only these spellings count, with case mattering. Other text gives no value, so that a setter can
// raise while a decoder falls back to false.
std::optional<bool> boolean(std::string_view t) {
    if (t == "YES" || t == "true" || t == "1" || t == "yes") return true;
    if (t == "NO" || t == "false" || t == "0" || t == "no") return false;
    return std::nullopt;
}

// The case names an attribute accepts, with their numeric values, or null for an attribute without
// names. Several names may share a value where spellings differ or where one key serves several
// classes: under "style", "grouped" and "doubleColumn" are both 1. The pointer stays valid because
// the tables are static.
const std::map<std::string_view, long>* enumTable(std::string_view key) {
    static const std::map<std::string_view, std::map<std::string_view, long>> tables = {
        {"contentMode",
         {{"scaleToFill", 0}, {"scaleAspectFit", 1}, {"scaleAspectFill", 2}, {"redraw", 3}, {"center", 4}, {"top", 5},
          {"bottom", 6}, {"left", 7}, {"right", 8}, {"topLeft", 9}, {"topRight", 10}, {"bottomLeft", 11},
          {"bottomRight", 12}}},
        {"textAlignment", {{"left", 0}, {"center", 1}, {"right", 2}, {"justified", 3}, {"natural", 4}}},
        {"lineBreakMode",
         {{"byWordWrapping", 0}, {"wordWrap", 0}, {"byCharWrapping", 1}, {"charWrap", 1}, {"byClipping", 2}, {"clip", 2},
          {"byTruncatingHead", 3}, {"headTruncation", 3}, {"byTruncatingTail", 4}, {"tailTruncation", 4},
          {"byTruncatingMiddle", 5}, {"middleTruncation", 5}}},
        {"axis", {{"horizontal", 0}, {"vertical", 1}}},
        {"style", {{"plain", 0}, {"grouped", 1}, {"insetGrouped", 2}, {"unspecified", 0}, {"doubleColumn", 1},
                   {"tripleColumn", 2}}},
        {"cellStyle", {{"default", 0}, {"value1", 1}, {"value2", 2}, {"subtitle", 3}}},
        {"buttonType", {{"custom", 0}, {"system", 1}, {"detailDisclosure", 2}, {"infoLight", 3}, {"infoDark", 4},
                        {"contactAdd", 5}, {"close", 7}}},
        {"distribution",
         {{"fill", 0}, {"fillEqually", 1}, {"fillProportionally", 2}, {"equalSpacing", 3}, {"equalCentering", 4}}},
        {"alignment",
         {{"fill", 0}, {"leading", 1}, {"top", 1}, {"firstBaseline", 2}, {"center", 3}, {"trailing", 4}, {"bottom", 4},
          {"lastBaseline", 5}}},
        {"largeTitleDisplayMode", {{"automatic", 0}, {"always", 1}, {"never", 2}}},
        {"modalPresentationStyle",
         {{"fullScreen", 0}, {"pageSheet", 1}, {"formSheet", 2}, {"currentContext", 3}, {"custom", 4},
          {"overFullScreen", 5}, {"overCurrentContext", 6}, {"popover", 7}, {"none", -1}, {"automatic", -2}}},
    };
    auto it = tables.find(key);
    return it == tables.end() ? nullptr : &it->second;
}

unsigned long autoresizingBits(std::string_view text, bool* ok) {
    static const std::map<std::string_view, unsigned long> bits = {
        {"flexibleLeftMargin", 1}, {"flexibleWidth", 2},   {"flexibleRightMargin", 4},
        {"flexibleTopMargin", 8},  {"flexibleHeight", 16}, {"flexibleBottomMargin", 32},
    };
    // Names separated by spaces are combined: "flexibleWidth flexibleHeight" gives 2 | 16 = 18.
    // Empty text is a valid mask of 0, and a single unknown name rejects the whole text.
    unsigned long mask = 0;
    std::istringstream in{std::string(text)};
    std::string word;
    *ok = true;
    while (in >> word) {
        auto it = bits.find(word);
        if (it == bits.end()) {
            *ok = false;
            return 0;
        }
        mask |= it->second;
    }
    return mask;
}

// A character that is no hexadecimal digit gives -1, which colorFrom tests before it computes with
// the value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Tries three forms in turn: hexadecimal, a list of components, then a colour name. Null means
// none fitted, and the caller decides how to report it.
Ref<UIColor> colorFrom(std::string_view text) {
    if (text.starts_with("#") && (text.size() == 7 || text.size() == 9)) {
        double c[4] = {0, 0, 0, 1};
        // Each pair of digits fills one component, and alpha stays 1 unless a fourth pair is
        // given. "#FF8000" gives 255/255 = 1, 128/255 = about 0.5, 0 and alpha 1; "#FF800080" also
        // sets alpha to about 0.5.
        for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
            int hi = hexDigit(text[1 + 2 * i]), lo = hexDigit(text[2 + 2 * i]);
            if (hi < 0 || lo < 0) return nullptr;
            c[i] = (hi * 16 + lo) / 255.0;
        }
        return UIColor::colorWithRed(c[0], c[1], c[2], c[3]);
    }
    bool ok;
    auto v = numbers(text, &ok);
    // Three numbers are red, green and blue, and four add alpha. Two are white and alpha, so "0.5
    // 1" is an opaque mid grey.
    if (ok && (v.size() == 3 || v.size() == 4)) return UIColor::colorWithRed(v[0], v[1], v[2], v.size() == 4 ? v[3] : 1);
    if (ok && v.size() == 2) return UIColor::colorWithWhite(v[0], v[1]);
    std::string name(text);
    // The suffix may be left out: "red" and "redColor" look up the same name.
    if (!name.ends_with("Color")) name += "Color";
    return UIColor::namedSystemColor(name);
}

Ref<UIFont> fontFrom(std::string_view text) {
    // The size follows the last space, so the name itself may hold spaces: "Helvetica Neue 17"
    // splits into "Helvetica Neue" and 17. Text without a space, or without a number after the
    // last one, is no font.
    size_t space = text.rfind(' ');
    if (space == std::string_view::npos) return nullptr;
    auto size = number(text.substr(space + 1));
    if (!size) return nullptr;
    std::string_view name = text.substr(0, space);
    if (name == "system") return UIFont::systemFontOfSize(*size);
    if (name == "boldSystem") return UIFont::boldSystemFontOfSize(*size);
    if (name == "italicSystem") return UIFont::italicSystemFontOfSize(*size);
    Ref fontName = NSStr(name);
    if (Ref<UIFont> f = UIFont::fontWithName(fontName, *size)) return f;
    // A face the system does not have shows in the system font, as the platform's loader does.
    NSLog("Storyboard: no font named \"%s\"; the system font is used", std::string(name));
    return UIFont::systemFontOfSize(*size);
}

bool isColorKey(std::string_view key) { return key.ends_with("Color") || key.ends_with("color"); }
bool isImageKey(std::string_view key) {
    return key.find("image") != std::string_view::npos || key.find("Image") != std::string_view::npos;
}

// The object for an object-typed argument or decodeObjectForKey:.
Ref<NSObject> objectValue(std::string_view key, std::string_view text, bool forSetter) {
    // Here the key, not the text, decides the kind of object. A malformed colour or font raises,
    // whereas an image that cannot be loaded is only logged and gives null, so the scene can still
    // be built.
    if (isColorKey(key)) {
        Ref<UIColor> c = colorFrom(text);
        if (!c) fail("Storyboard: \"" + std::string(text) + "\" is not a colour (key " + std::string(key) + ")");
        return c;
    }
    if (isImageKey(key)) {
        Ref name = NSStr(text);
        Ref<UIImage> image = UIImage::imageNamed(name);
        if (!image) NSLog("Storyboard: could not load the image \"%s\" (key %s)", std::string(text), std::string(key));
        return image;
    }
    if (key == "font") {
        Ref<UIFont> f = fontFrom(text);
        if (!f) fail("Storyboard: \"" + std::string(text) + "\" is not a font (key font)");
        return f;
    }
    // A decoder has no setter type to go by, so the geometry keys are recognised by name and
    // boxed. With a setter, valueForSetter does this from the argument's type, and object
    // arguments get the text as a string.
    if (!forSetter) {
        bool ok;
        auto v = numbers(text, &ok);
        if (ok && v.size() == 4 && (key == "frame" || key == "bounds")) return NSValue::valueWith(CGRectMake(v[0], v[1], v[2], v[3]));
        if (ok && v.size() == 2 && key == "center") return NSValue::valueWith(CGPointMake(v[0], v[1]));
    }
    return NSStr(text);
}

// The boxed value of an attribute for a setter whose argument has the type t.
Ref<objc_object> valueForSetter(const std::type_info& t, std::string_view key, std::string_view text) {
    // This raises and does not return. It is declared with a value type only so that it can stand
    // in the conditional expressions below.
    auto bad = [&](const char* what) -> Ref<objc_object> {
        fail("Storyboard: \"" + std::string(text) + "\" is not " + what + " (key " + std::string(key) + ")");
    };
    // The type the setter's implementation declares picks the reading of the text, so the same "1"
    // becomes true for a bool and 1.0 for a double.
    if (t == typeid(id) || t == typeid(Ref<objc_object>)) return objectValue(key, text, true);
    if (t == typeid(bool)) {
        auto b = boolean(text);
        return b ? Ref<objc_object>(NSBool(*b)) : bad("a boolean");
    }
    if (t == typeid(double) || t == typeid(float)) {
        auto v = number(text);
        return v ? Ref<objc_object>(NSNumber::numberWithDouble(*v)) : bad("a number");
    }
    if (t == typeid(int) || t == typeid(long) || t == typeid(long long) || t == typeid(unsigned) ||
        t == typeid(unsigned long) || t == typeid(unsigned long long)) {
        // A number is tried before any name, for enumerations and masks as well, and is rounded:
        // "2.6" gives 3. Otherwise names are used: contentMode "center" gives 4.
        if (auto v = number(text)) return NSNumber::numberWithLongLong(static_cast<long long>(std::llround(*v)));
        if (key == "autoresizingMask") {
            bool ok;
            unsigned long mask = autoresizingBits(text, &ok);
            return ok ? Ref<objc_object>(NSUInt(mask)) : bad("an autoresizing mask");
        }
        if (const auto* table = enumTable(key)) {
            auto it = table->find(text);
            if (it != table->end()) return NSInt(it->second);
        }
        return bad("a number or a known case name");
    }
    bool ok;
    // The remaining types are structures, told apart by their count of numbers. The numbers fill
    // the fields in declared order, so edge insets "1 2 3 4" are top 1, left 2, bottom 3, right 4.
    auto v = numbers(text, &ok);
    if (!ok) return bad("a list of numbers");
    if (t == typeid(CGRect)) return v.size() == 4 ? Ref<objc_object>(NSValue::valueWith(CGRectMake(v[0], v[1], v[2], v[3]))) : bad("a rectangle");
    if (t == typeid(CGPoint)) return v.size() == 2 ? Ref<objc_object>(NSValue::valueWith(CGPointMake(v[0], v[1]))) : bad("a point");
    if (t == typeid(CGSize)) return v.size() == 2 ? Ref<objc_object>(NSValue::valueWith(CGSizeMake(v[0], v[1]))) : bad("a size");
    if (t == typeid(UIEdgeInsets))
        return v.size() == 4 ? Ref<objc_object>(NSValue::valueWith(UIEdgeInsets{v[0], v[1], v[2], v[3]})) : bad("edge insets");
    if (t == typeid(NSDirectionalEdgeInsets))
        return v.size() == 4 ? Ref<objc_object>(NSValue::valueWith(NSDirectionalEdgeInsets{v[0], v[1], v[2], v[3]}))
                             : bad("edge insets");
    return bad("of a type a storyboard can give");
}

std::string setterName(std::string_view key) {
    // Builds the setter's name: "text" gives "settext:", and raising the letter at index 3 makes
    // it "setText:". The cast to unsigned char is needed because toupper is undefined for negative
    // values.
    std::string s = "set" + std::string(key) + ":";
    s[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[3])));
    return s;
}

// Sets one attribute on an object. The setter is looked up on the object's actual class, so a
// custom class's own properties can be given in the document too.
void applyAttribute(NSObject* obj, std::string_view key, std::string_view text) {
    SEL setter = objc::sel_registerName(setterName(key));
    IMP imp = objc::lookUpImp(objc::object_getClass(obj), setter);
    // The type table has one entry for a setter's single argument, and that type drives the
    // conversion. The converted value is boxed so that performSelector can pass any type.
    if (imp && imp->argTypes.size() == 1) {
        Ref<objc_object> value = valueForSetter(*imp->argTypes[0], key, text);
        objc::performSelector(obj, setter, {value.get()});
        return;
    }
    // With no setter, such a key was meant for the coder, which initWithCoder: has already had the
    // chance to read. Other keys go on to key-value coding.
    if (isInitialiserOnly(key)) return;
    obj->setValueForKey(objectValue(key, text, true), NSStr(key));
}

void applyAttributes(NSObject* obj, pugi::xml_node node) {
    // The frame is applied before the rest wherever it stands in the element, so bounds or center,
    // when given as well, act on an object that already has its frame.
    if (auto frame = node.attribute("frame")) applyAttribute(obj, "frame", frame.value());
    for (pugi::xml_attribute a : node.attributes()) {
        std::string_view key = a.name();
        if (isReserved(key) || key == "frame") continue;
        if (key == "selectedSegmentIndex" && node.child("segments")) continue;  // once the segments exist
        applyAttribute(obj, key, a.value());
    }
}

// Unlike the other name tables, this one raises on an unknown name instead of answering nothing.
// An attribute missing from the XML reads as empty text, which has its own entry.
long attributeCode(std::string_view name) {
    static const std::map<std::string_view, long> table = {
        {"left", NSLayoutAttributeLeft},
        {"right", NSLayoutAttributeRight},
        {"top", NSLayoutAttributeTop},
        {"bottom", NSLayoutAttributeBottom},
        {"leading", NSLayoutAttributeLeading},
        {"trailing", NSLayoutAttributeTrailing},
        {"width", NSLayoutAttributeWidth},
        {"height", NSLayoutAttributeHeight},
        {"centerX", NSLayoutAttributeCenterX},
        {"centerY", NSLayoutAttributeCenterY},
        {"lastBaseline", NSLayoutAttributeLastBaseline},
        {"baseline", NSLayoutAttributeBaseline},
        {"firstBaseline", NSLayoutAttributeFirstBaseline},
        {"leftMargin", NSLayoutAttributeLeftMargin},
        {"rightMargin", NSLayoutAttributeRightMargin},
        {"topMargin", NSLayoutAttributeTopMargin},
        {"bottomMargin", NSLayoutAttributeBottomMargin},
        {"leadingMargin", NSLayoutAttributeLeadingMargin},
        {"trailingMargin", NSLayoutAttributeTrailingMargin},
        {"centerXWithinMargins", NSLayoutAttributeCenterXWithinMargins},
        {"centerYWithinMargins", NSLayoutAttributeCenterYWithinMargins},
        {"notAnAttribute", NSLayoutAttributeNotAnAttribute},
        {"", NSLayoutAttributeNotAnAttribute},
    };
    auto it = table.find(name);
    if (it == table.end()) fail("Storyboard: unknown layout attribute \"" + std::string(name) + "\"");
    return it->second;
}

unsigned long controlEvents(std::string_view name) {
    static const std::map<std::string_view, unsigned long> table = {
        {"touchDown", 1ul << 0},           {"touchDownRepeat", 1ul << 1},    {"touchDragInside", 1ul << 2},
        {"touchDragOutside", 1ul << 3},    {"touchDragEnter", 1ul << 4},     {"touchDragExit", 1ul << 5},
        {"touchUpInside", 1ul << 6},       {"touchUpOutside", 1ul << 7},     {"touchCancel", 1ul << 8},
        {"valueChanged", 1ul << 12},       {"primaryActionTriggered", 1ul << 13}, {"editingDidBegin", 1ul << 16},
        {"editingChanged", 1ul << 17},     {"editingDidEnd", 1ul << 18},     {"editingDidEndOnExit", 1ul << 19},
        {"allTouchEvents", 0x0FFFul},      {"allEditingEvents", 0xF0000ul}, {"allEvents", 0xFFFFFFFFul},
    };
    // An action that names no event means touchUpInside, bit 6 or 64. Known names come next, then
    // a plain number, so "64" means the same as "touchUpInside".
    if (name.empty()) return 1ul << 6;
    auto it = table.find(name);
    if (it != table.end()) return it->second;
    if (auto v = number(name)) return static_cast<unsigned long>(*v);
    fail("Storyboard: unknown control event \"" + std::string(name) + "\"");
}

// Instantiation ---------------------------------------------------------------------------------------

const char kNibRootViewKey = 0;   // the controller's view, until its loadView
// The address of this variable is the key, and its value is not read. The two keys must therefore
// stay separate variables.
const char kSceneObjectsKey = 0;  // the scene's other objects, kept beside the controller

// The storyboard's part of UIViewController's loadView: the scene's view, when it has one.
}  // namespace

// loadView as the storyboard replaces it on the classes of the controllers it makes: the scene's view
// when one is waiting, else the class's own loadView (a table view controller makes its table).
struct OBJC_EXPORT UIViewController_UIStoryboard {
    // Guards the map below, which loadView reads and installLoadViewHook writes.
    static inline std::mutex lock;
    static inline std::map<Class, objc::Imp<void()>> previous;  // per class the hook is installed on
    static void loadView(id self, SEL cmd) {
        // The reference is held locally, because clearing the association on the next line would
        // otherwise drop what may be the last one before the view is set.
        Ref<objc_object> root = objc::objc_getAssociatedObject(self, &kNibRootViewKey);
        if (root) {
            // The view is handed over once. A later loadView on the same controller finds nothing
            // waiting and takes the class's own path below.
            objc::objc_setAssociatedObject(self, &kNibRootViewKey, nullptr, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
            objc::send(self, UIViewController::sel::setView, root.get());
            return;
        }
        objc::Imp<void()> body;
        {
            // The hook can be reached through a subclass it was not installed on, so the search
            // goes from the object's class upwards to the nearest recorded implementation. The
            // lock covers only the search: the body runs outside it, since it may instantiate
            // another scene and take this non-recursive mutex again.
            std::lock_guard<std::mutex> hold(lock);
            for (Class c = objc::object_getClass(self); c && !body; c = c->superclass)
                if (auto it = previous.find(c); it != previous.end()) body = it->second;
        }
        if (body) body(self, cmd);
    }
};

namespace {

// Installs the hook so that it answers loadView for instances of `cls`.
void installLoadViewHook(Class cls) {
    using Hook = UIViewController_UIStoryboard;
    // Made only once, because the test below recognises an installed hook by comparing pointers.
    static IMP hook = objc::makeImp<&Hook::loadView, void>();
    SEL loadView = UIViewController::sel::loadView.sel();
    std::lock_guard<std::mutex> hold(Hook::lock);
    IMP current = objc::lookUpImp(cls, loadView);
    // A class that already has the hook, or inherits it, needs nothing more. Recording the hook as
    // its own previous implementation would make loadView call itself without end.
    if (!current || current == hook) return;
    // The old implementation must be recorded before the method is replaced, as a lookup
    // afterwards would find the hook. Holding the lock over both steps keeps a reader from missing
    // the entry.
    Hook::previous[cls] = objc::Imp<void()>(current);
    objc::class_replaceMethod(cls, loadView, hook, objc::encodeSignature<void>());
}

std::string sceneIdentifier(pugi::xml_node scene);

// Builds one scene or one nib and is then discarded. Its maps are local to that run, so ids need
// to be unique only within a scene, and instantiating a scene twice gives two separate sets of
// objects.
struct Builder {
    Builder(UIStoryboard* sb, std::shared_ptr<UIStoryboard::Document> d) : storyboard(sb), doc(std::move(d)) {}

    UIStoryboard* storyboard;
    std::shared_ptr<UIStoryboard::Document> doc;
    // Objects by id, for outlets, actions and constraints. Controller items, a nib's owner and
    // constraints with an id are entered here as well as the objects made from elements.
    std::map<std::string, Ref<NSObject>> byId;
    // Objects by element, so that a <connections> element finds its source even when the parent
    // element has no id.
    std::map<pugi::xml_node_struct*, Ref<NSObject>> byNode;
    // Ids named directly by some constraint. It must be filled before any view is made, since make
    // reads it.
    std::set<std::string> constrained;
    // The view pointers are borrowed: byNode holds each object made until the builder is gone.
    std::vector<std::pair<pugi::xml_node, UIView*>> constraintLists;
    std::vector<Ref<NSObject>> sceneObjects;
    std::string rootViewId;
    int depth = 0;  // scenes made through relationships above this one

    // The class an element names (its "class", "customClass" or its element's default); raises for an
    // unknown one.
    static Class classOf(pugi::xml_node node, std::string& className) {
        // "class" wins over "customClass", and the element's default is used only when both are
        // missing or empty.
        className = node.attribute("class").value();
        if (className.empty()) className = node.attribute("customClass").value();
        if (className.empty()) {
            const char* d = defaultClassFor(node.name());
            if (!d) fail("Storyboard: element <" + std::string(node.name()) + "> names no class");
            className = d;
        }
        Class cls = UIClassFromStoryboardName(className);
        if (!cls) {
            NSLog("Unknown class %s in Interface Builder file.", className);
            fail("Unknown class " + className + " in Interface Builder file.");
        }
        return cls;
    }

    // Makes one object without its children: resolve the class, initialise, apply attributes, then
    // register it by id and by element. Views, controllers and a scene's other objects all come
    // through here.
    Ref<NSObject> make(pugi::xml_node node, bool isView) {
        std::string className;
        Class cls = classOf(node, className);
        auto coder = UINibDecoder::alloc();
        // Each object gets a coder of its own that sees just this element. The coder shares the
        // document, so an object that keeps it can still decode after the builder is gone.
        coder->setUp(std::make_shared<UINibDecoder::Element>(UINibDecoder::Element{doc, node, className}), storyboard,
                     uikit::key);
        Ref<objc_object> raw = objc::allocInstance(cls);
        Ref<NSObject> obj;
        // A class that does not take a coder is made with init and gets its values from the
        // attributes alone.
        if (objc::class_respondsToSelector(cls, NSCoding::initWithCoder.sel()))
            obj = objc::send(raw.get(), NSCoding::initWithCoder, static_cast<NSCoder*>(coder.get()));
        else
            obj = objc::send(raw.get(), NSObject::sel::init);
        if (!obj) fail("Storyboard: initWithCoder: of " + className + " answered nil");
        // The attributes go through setters after initialisation, so they replace values the
        // initialiser chose for the same properties.
        applyAttributes(obj, node);
        std::string id = node.attribute("id").value();
        // A view placed by constraints must not also have constraints derived from its frame, or
        // the two sets could conflict. The root view is left alone because its container places
        // it, and an attribute written in the document takes precedence.
        if (isView && !id.empty() && id != rootViewId && constrained.count(id) &&
            !node.attribute("translatesAutoresizingMaskIntoConstraints"))
            if (auto* v = objc::dyn<UIView>(obj.get())) v->setTranslatesAutoresizingMaskIntoConstraints(false);
        if (!id.empty()) byId[id] = obj;
        byNode[node.internal_object()] = obj;
        return obj;
    }

    Ref<NSObject> makeView(pugi::xml_node node) {
        // The parent is made first, then each child is completed with its own subtree before it is
        // added. The recursion depth is bounded by checkScene, which has to run beforehand.
        Ref<NSObject> obj = make(node, true);
        auto* view = objc::dyn<UIView>(obj.get());
        UIView* holder = subviewHolder(view);
        for (pugi::xml_node sub : node.child("subviews").children()) {
            if (sub.type() != pugi::node_element) continue;
            Ref<NSObject> child = makeView(sub);
            // An element that is no view may be made here, for instance as a nib's top object, but
            // it may not hold subviews. Document order is the order of adding, so later siblings
            // lie in front.
            if (!view) fail("Storyboard: " + std::string(objc::class_getName(obj->isa)) + " is not a view and cannot hold subviews");
            if (auto* cv = objc::dyn<UIView>(child.get())) holder->addSubview(cv);
            else fail("Storyboard: " + std::string(objc::class_getName(child->isa)) + " in <subviews> is not a view");
        }
        // Constraints are only noted for now, as they may name views that have not been made yet.
        if (auto cs = node.child("constraints")) constraintLists.emplace_back(cs, view);
        registerPrototypes(node, obj.get());
        addSegments(node, obj.get());
        return obj;
    }

    // A segmented control's <segments>: one <segment title="..."/> a segment, in order. Its
    // "selectedSegmentIndex" is applied again once they exist (the attributes came first).
    static void addSegments(pugi::xml_node node, NSObject* obj) {
        pugi::xml_node segments = node.child("segments");
        if (!segments) return;
        auto* control = objc::dyn<UISegmentedControl>(obj);
        if (!control) fail("Storyboard: " + elementText(node) + " holds segments but is no segmented control");
        for (pugi::xml_node segment : segments.children()) {
            if (segment.type() != pugi::node_element) continue;
            if (std::string_view(segment.name()) != "segment")
                fail("Storyboard: <segments> holds " + elementText(segment) + ", not a <segment>");
            Ref<NSString> title = NSStr(segment.attribute("title").value());
            // Inserting at the current count appends, which keeps the document's order.
            objc::send(control, UISegmentedControl::sel::insertSegmentWithTitle_atIndex_animated, title.get(),
                       control->numberOfSegments(), false);
        }
        if (auto selected = node.attribute("selectedSegmentIndex")) applyAttribute(control, "selectedSegmentIndex", selected.value());
    }

    // Where a view's <subviews> go: a cell's content view (as the platform's cells hold their
    // subviews), else the view itself.
    static UIView* subviewHolder(UIView* view) {
        if (auto* cell = objc::dyn<UICollectionViewCell>(view)) return cell->contentView();
        if (auto* cell = objc::dyn<UITableViewCell>(view)) return cell->contentView();
        return view;
    }

    // A table or collection view's <prototypes>: each cell element becomes a nib registered under its
    // reuse identifier, so that every dequeue makes a new cell from it.
    void registerPrototypes(pugi::xml_node node, NSObject* obj) {
        // No cell is made here. Without this element the view is left untouched.
        pugi::xml_node prototypes = node.child("prototypes");
        if (!prototypes) return;
        SEL registerNib = objc::sel_registerName("registerNib:forCellReuseIdentifier:");
        // Tables and collection views name their registration methods differently. The table's
        // selector is tried first, then the collection's, and a view with neither is refused.
        if (!objc::class_respondsToSelector(objc::object_getClass(obj), registerNib))
            registerNib = objc::sel_registerName("registerNib:forCellWithReuseIdentifier:");
        if (!objc::class_respondsToSelector(objc::object_getClass(obj), registerNib))
            fail("Storyboard: " + elementText(node) + " holds prototypes but takes no nibs");
        for (pugi::xml_node cell : prototypes.children()) {
            if (cell.type() != pugi::node_element) continue;
            std::string identifier = cell.attribute("reuseIdentifier").value();
            if (identifier.empty()) fail("Storyboard: the prototype " + elementText(cell) + " has no reuseIdentifier");
            // The nib keeps the document and the cell's element, so it can make cells long after
            // this builder is gone.
            Ref<UINib> nib = UINib::nibWithElement(doc, cell, storyboard, uikit::key);
            Ref<NSString> key = NSStr(identifier);
            objc::sendNamed<void, id, id>(obj, registerNib, nib.get(), key.get());
        }
    }

    NSObject* object(std::string_view id, std::string_view what) {
        // The pointer is borrowed from the map. An unknown id raises with the kind of reference in
        // the message, so callers need no null check.
        auto it = byId.find(std::string(id));
        if (it == byId.end()) fail("Storyboard: " + std::string(what) + " names \"" + std::string(id) + "\", which is no object of the scene");
        return it->second.get();
    }

    // "id" or "id.guideKey".
    id item(std::string_view text) {
        // An empty name is allowed and gives null, since a constraint may lack a second item.
        // "root.safeAreaLayoutGuide" is split at the first dot: the object "root" is asked for its
        // value under "safeAreaLayoutGuide".
        if (text.empty()) return nullptr;
        size_t dot = text.find('.');
        NSObject* base = object(text.substr(0, dot), "a constraint");
        if (dot == std::string_view::npos) return base;
        Ref<NSObject> guide = base->valueForKey(NSStr(text.substr(dot + 1)));
        if (!guide) fail("Storyboard: \"" + std::string(text) + "\" is no layout guide");
        return guide.get();  // borrowed: the view that owns the guide keeps it
    }

    // Runs once all the views exist, so constraints may name views anywhere in the scene, and
    // before connect, so outlets may name constraints.
    void makeConstraints() {
        for (auto& [list, owner] : constraintLists) {
            // A cell's constraints tie its subviews to its content view, which holds them: a cell
            // named in them stands for its content view, and they are installed there.
            UIView* holder = owner ? subviewHolder(owner) : nullptr;
            auto inCell = [&](id x) -> id { return owner && holder != owner && x == static_cast<id>(owner) ? holder : x; };
            for (pugi::xml_node c : list.children("constraint")) {
                id first = inCell(item(c.attribute("firstItem").value()));
                if (!first) fail("Storyboard: a constraint needs firstItem");
                id second = inCell(item(c.attribute("secondItem").value()));
                // Without this check, a missing secondAttribute would read as "not an attribute"
                // and tie the first item to nothing.
                if (second && !c.attribute("secondAttribute"))
                    fail("Storyboard: " + elementText(c) + " names secondItem \"" + c.attribute("secondItem").value() +
                         "\" without a secondAttribute");
                long a1 = attributeCode(c.attribute("firstAttribute").value());
                // With no second item the constraint is against the constant alone: firstAttribute
                // "width" and constant "44" mean a width of 44, as the multiplier then has nothing
                // to scale.
                long a2 = second ? attributeCode(c.attribute("secondAttribute").value()) : NSLayoutAttributeNotAnAttribute;
                // A missing relation means equality. The comma expression only gives the failing
                // branch a type that fits the conditional; the 0 is not reached.
                std::string_view rel = c.attribute("relation").as_string("equal");
                long relation = rel == "lessThanOrEqual" ? NSLayoutRelationLessThanOrEqual
                                : rel == "greaterThanOrEqual" ? NSLayoutRelationGreaterThanOrEqual
                                : rel == "equal" ? NSLayoutRelationEqual
                                                 : (fail("Storyboard: unknown relation \"" + std::string(rel) + "\""), 0L);
                Ref<NSLayoutConstraint> constraint = NSLayoutConstraint::constraintWithItem(
                    first, a1, relation, second, a2, c.attribute("multiplier").as_double(1), c.attribute("constant").as_double(0));
                // The priority is set before the constraint is installed, so layout does not first
                // see it as a required one.
                if (auto p = c.attribute("priority")) constraint->setPriority(p.as_float());
                if (auto ident = c.attribute("identifier")) objc::send(constraint.get(), NSLayoutConstraint::sel::setIdentifier, NSStr(ident.value()));
                if (holder) holder->addConstraint(constraint);
                // From here on outlets can name the constraint by its id like any other object.
                if (auto ident = c.attribute("id")) byId[ident.value()] = constraint;
            }
        }
    }

    // Whether a node lies inside a <prototypes> element below `top` (made later, by its nib).
    static bool insidePrototype(pugi::xml_node n, pugi::xml_node top) {
        // The search stops at top without looking at it or above it. So when a prototype's own nib
        // passes the cell as top, the cell's connections are not taken to lie inside a prototype.
        for (pugi::xml_node p = n.parent(); p && p != top; p = p.parent())
            if (std::string_view(p.name()) == "prototypes") return true;
        return false;
    }

    // The connections of one object of a nib and of the objects inside it.
    void connectObject(pugi::xml_node top) { connect(top); }

    void connect(pugi::xml_node scene) {
        // Finds connections at any depth below the node. They are made last, because outlets and
        // actions may name any object in the scene or nib.
        pugi::xpath_node_set sets = scene.select_nodes(".//connections");
        std::vector<std::pair<NSObject*, Ref<NSMutableArray>>> children;  // "viewControllers" relationships
        for (const pugi::xpath_node& xn : sets) {
            pugi::xml_node conns = xn.node();
            if (insidePrototype(conns, scene)) continue;
            // The element around <connections> is the source, and it must be one that was made or
            // a controller item.
            auto owner = byNode.find(conns.parent().internal_object());
            if (owner == byNode.end()) fail("Storyboard: <connections> outside an object");
            NSObject* source = owner->second.get();
            for (pugi::xml_node c : conns.children()) {
                std::string_view kind = c.name();
                if (kind == "outlet") {
                    std::string property = c.attribute("property").value();
                    NSObject* dest = object(c.attribute("destination").value(), "outlet " + property);
                    source->setValueForKey(dest, NSStr(property));
                } else if (kind == "outletCollection") {
                    std::string property = c.attribute("property").value();
                    auto list = NSMutableArray::array();
                    // An outlet collection lists its ids separated by spaces, and the array keeps
                    // their order.
                    std::istringstream ids{std::string(c.attribute("destination").value())};
                    std::string one;
                    while (ids >> one) list->addObject(object(one, "outlet collection " + property));
                    source->setValueForKey(list, NSStr(property));
                } else if (kind == "action") {
                    addAction(source, c);
                } else if (kind == "relationship") {
                    relate(source, c, children);
                } else if (c.type() == pugi::node_element) {
                    fail("Storyboard: unknown connection <" + std::string(kind) + ">");
                }
            }
        }
        // The setter replaces the whole list, so the children gathered above are passed in a
        // single call for each container rather than one at a time.
        for (auto& [container, list] : children)
            objc::sendNamed<void, id>(container, objc::sel_registerName("setViewControllers:"), list.get());
    }

    // <relationship kind="..." destination="scene"/>: the destination scene's controller, made anew, as
    // a navigation controller's root ("rootViewController"), a split view controller's column
    // ("primary", "supplementary", "secondary", "compact") or one of a container's children
    // ("viewControllers", in document order).
    void relate(NSObject* source, pugi::xml_node c, std::vector<std::pair<NSObject*, Ref<NSMutableArray>>>& children) {
        std::string kind = c.attribute("kind").value();
        std::string destination = c.attribute("destination").value();
        // The depth counts the scenes above this one, so 16 nested relationships are allowed and
        // the next one raises before its scene is built.
        if (depth >= kMaxRelationshipDepth)
            fail("Storyboard: relationships nest deeper than " + std::to_string(kMaxRelationshipDepth) + " scenes at \"" +
                 destination + "\"");
        pugi::xml_node target;
        for (pugi::xml_node scene : doc->scenes())
            if (sceneIdentifier(scene) == destination) target = scene;
        if (!target) fail("Storyboard: the relationship " + kind + " names the scene \"" + destination + "\", which it does not contain");
        // The destination gets its own builder, since its ids are a separate namespace. Nothing is
        // shared between relationships: two that name the same scene make two controllers.
        Builder inner{storyboard, doc};
        inner.depth = depth + 1;
        Ref<NSObject> child = inner.instantiate(target);
        static const std::map<std::string_view, long> columns = {
            {"primary", 0}, {"supplementary", 1}, {"secondary", 2}, {"compact", 3}};
        if (kind == "rootViewController") {
            // A navigation controller's root is given as a stack of one controller.
            Ref<NSArray> list = NSArray::of(child);
            objc::sendNamed<void, id>(source, objc::sel_registerName("setViewControllers:"), list.get());
        } else if (auto it = columns.find(kind); it != columns.end()) {
            objc::sendNamed<void, id, long>(source, objc::sel_registerName("setViewController:forColumn:"), child.get(), it->second);
        } else if (kind == "viewControllers") {
            // Children are grouped by container, in a list that keeps the order in which the
            // containers were met.
            auto at = std::find_if(children.begin(), children.end(), [&](auto& e) { return e.first == source; });
            if (at == children.end()) at = children.insert(children.end(), {source, NSMutableArray::array()});
            at->second->addObject(child);
        } else {
            fail("Storyboard: unknown relationship kind \"" + kind + "\"");
        }
    }

    void addAction(NSObject* control, pugi::xml_node c) {
        std::string selector = c.attribute("selector").value();
        if (selector.empty()) fail("Storyboard: an action needs a selector");
        NSObject* target = object(c.attribute("destination").value(), "action " + selector);
        // The event may be given as "event" or as "eventType". With neither, the empty name stands
        // for touchUpInside.
        unsigned long events = controlEvents(c.attribute("event").as_string(c.attribute("eventType").value()));
        SEL add = objc::sel_registerName("addTarget:action:forControlEvents:");
        // The method is looked up instead of testing for a control class, so any object that takes
        // the three arguments can be the source.
        IMP imp = objc::lookUpImp(objc::object_getClass(control), add);
        if (!imp || imp->argTypes.size() != 3)
            fail("Storyboard: " + std::string(objc::class_getName(control->isa)) + " takes no actions (it is not a control)");
        SEL action = objc::sel_registerName(selector);
        // The message must be sent with the exact argument type the implementation declares, which
        // may be signed or unsigned; the bits are the same.
        if (*imp->argTypes[2] == typeid(long))
            objc::sendNamed<void, id, SEL, long>(control, add, target, action, static_cast<long>(events));
        else
            objc::sendNamed<void, id, SEL, unsigned long>(control, add, target, action, events);
    }

    // Before anything is made: the scene's size, the depth of its subviews and ids that name one
    // element each. The walk does not recurse, so that a deeply nested document gets its error rather
    // than exhausting the stack.
    static void checkScene(pugi::xml_node scene) {
        // Visits the nodes below the scene in document order, using parent and sibling links in
        // place of a stack. The recursive building that follows relies on the limits checked here.
        auto isSubviews = [](pugi::xml_node x) { return std::string_view(x.name()) == "subviews"; };
        std::map<std::string, pugi::xml_node> ids;
        size_t count = 0;
        int depth = 0;  // <subviews> elements above the node
        pugi::xml_node n = scene.first_child();
        while (n) {
            if (n.type() == pugi::node_element) {
                // Only elements count towards the limit; text and comments are passed over. The
                // count is raised first, so exactly 100000 elements are accepted.
                if (++count > kMaxSceneElements)
                    fail("Storyboard: the scene \"" + sceneIdentifier(scene) + "\" holds more than " +
                         std::to_string(kMaxSceneElements) + " elements");
                if (depth > kMaxSubviewDepth)
                    fail("Storyboard: " + elementText(n) + " is nested deeper than " + std::to_string(kMaxSubviewDepth) +
                         " levels of subviews");
                if (auto id = n.attribute("id")) {
                    // The first element with each id is remembered so that the message can show
                    // both. A second one would otherwise silently replace the first in byId.
                    auto [at, fresh] = ids.emplace(id.value(), n);
                    if (!fresh)
                        fail("Storyboard: the id \"" + std::string(id.value()) + "\" is given to two elements, " +
                             elementText(at->second) + " and " + elementText(n));
                }
            }
            // Go down first, counting a <subviews> element on the way in. A view inside two nested
            // <subviews> is thus at depth 2.
            if (n.first_child()) {
                if (isSubviews(n)) ++depth;
                n = n.first_child();
                continue;
            }
            // With no sibling left, climb until one is found or the scene is reached. Each
            // <subviews> left on the way up is uncounted, which balances the step down.
            while (n != scene && !n.next_sibling()) {
                n = n.parent();
                if (n != scene && isSubviews(n)) --depth;
            }
            n = n == scene ? pugi::xml_node() : n.next_sibling();
        }
    }

    // Builds a scene's controller with everything it refers to. Any failure raises before the
    // controller is returned.
    Ref<NSObject> instantiate(pugi::xml_node scene) {
        pugi::xml_node controllerNode;
        // The controller is the first child element other than <objects>.
        for (pugi::xml_node n : scene.children())
            if (n.type() == pugi::node_element && std::string_view(n.name()) != "objects") {
                controllerNode = n;
                break;
            }
        if (!controllerNode) fail("Storyboard: the scene has no view controller");
        // Must come before makeView, whose recursion trusts these limits.
        checkScene(scene);
        std::string controllerClass;
        Class controllerCls = classOf(controllerNode, controllerClass);
        // Checked on the class, so that a wrong one is refused before any object is made.
        if (!objc::class_isSubclassOf(controllerCls, UIViewController::class_()))
            fail("Storyboard: the scene's controller " + elementText(controllerNode) + " is a " + controllerClass +
                 ", which is not a view controller");
        // Collects the views that constraints place. A name with a dot refers to a guide, as in
        // "root.safeAreaLayoutGuide", and does not by itself make "root" a constrained view.
        for (const pugi::xpath_node& xn : scene.select_nodes(".//constraint")) {
            for (const char* attr : {"firstItem", "secondItem"}) {
                std::string_view text = xn.node().attribute(attr).value();
                if (!text.empty() && text.find('.') == std::string_view::npos) constrained.insert(std::string(text));
            }
        }
        pugi::xml_node viewNode;
        for (pugi::xml_node n : controllerNode.children())
            if (n.type() == pugi::node_element && !isStructural(n.name()) && !isControllerItem(n.name())) {
                viewNode = n;
                break;
            }
        // When there is no view element, the null node gives an empty id, which matches no view.
        rootViewId = viewNode.attribute("id").value();

        Ref<NSObject> controller = make(controllerNode, false);
        for (pugi::xml_node n : controllerNode.children())
            if (isControllerItem(n.name())) {
                // The item belongs to the controller, so it is fetched and configured rather than
                // made. Entering it in both maps lets it be the source or the destination of
                // connections.
                Ref<NSObject> itemObj = controller->valueForKey(NSStr(n.name()));
                if (!itemObj) continue;
                applyAttributes(itemObj, n);
                if (auto id = n.attribute("id")) byId[id.value()] = itemObj;
                byNode[n.internal_object()] = itemObj;
            }
        for (pugi::xml_node n : scene.child("objects").children())
            if (n.type() == pugi::node_element) sceneObjects.push_back(make(n, false));
        // The view is built now, while the controller still has none, so the scene's outlets can
        // be set before loadView runs.
        Ref<NSObject> rootView = viewNode ? makeView(viewNode) : nullptr;
        makeConstraints();
        connect(scene);
        if (!sceneObjects.empty()) {
            // The builder's references end with it. The association keeps the scene's other
            // objects alive for as long as the controller.
            Ref<NSArray> objects = NSArray::arrayWithVector(NSArray::Items(sceneObjects.begin(), sceneObjects.end()));
            objc::objc_setAssociatedObject(controller, &kSceneObjectsKey, objects, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        if (rootView) {
            // The view is not set directly; it waits for the controller's first loadView. A scene
            // without a view installs nothing and leaves loading to the class.
            installLoadViewHook(objc::object_getClass(controller.get()));
            objc::objc_setAssociatedObject(controller, &kNibRootViewKey, rootView, objc::OBJC_ASSOCIATION_RETAIN_NONATOMIC);
        }
        return controller;
    }
};

std::string sceneIdentifier(pugi::xml_node scene) {
    // The scene's own identifier wins, otherwise the controller's storyboardIdentifier is used.
    // Only the first element besides <objects> is asked, and a scene with neither has an empty
    // identifier.
    if (auto a = scene.attribute("identifier")) return a.value();
    for (pugi::xml_node n : scene.children())
        if (n.type() == pugi::node_element && std::string_view(n.name()) != "objects")
            return n.attribute("storyboardIdentifier").value();
    return {};
}

}  // namespace

Class UIClassFromStoryboardName(std::string_view name) {
    if (name.empty()) return nullptr;
    // The full name is tried first, then the part after the last dot: "App.DetailView" falls back
    // to "DetailView". This lets names with a module prefix find classes registered without one.
    if (Class c = objc::objc_getClass(name)) return c;
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) return objc::objc_getClass(name.substr(dot + 1));
    return nullptr;
}

namespace {

// One storyboard document from a file; null and a log line when it cannot be read.
std::unique_ptr<pugi::xml_document> readStoryboardFile(const std::string& path) {
    std::error_code sizeError;
    // The size is checked before parsing, so an oversized file is not loaded. A failure to get the
    // size is not final here, because the parser then reports why the file cannot be opened.
    if (uintmax_t size = std::filesystem::file_size(path, sizeError); !sizeError && size > kMaxStoryboardBytes) {
        NSLog("Storyboard %s could not be read: it is larger than %zu bytes", path, kMaxStoryboardBytes);
        return nullptr;
    }
    auto xml = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r = xml->load_file(path.c_str());
    if (!r || !xml->child("storyboard")) {
        NSLog("Storyboard %s could not be read: %s", path, r ? std::string("no <storyboard> element") : std::string(r.description()));
        return nullptr;
    }
    return xml;
}

// The files of a storyboard in a bundle: "<name>.storyboard", then the fragments
// "<name>.storyboardc/*.storyboard" in file-name order.
std::vector<std::string> storyboardFiles(NSBundle* bundle, NSString* name, std::string* folder) {
    std::vector<std::string> files;
    // The storyboard file goes first, which gives its initialScene precedence over the fragments'.
    if (Ref<NSString> path = bundle->pathForResource(name, "storyboard"_ns)) files.push_back(path->utf8());
    Ref<NSString> root = bundle->bundlePath();
    if (!root) return files;
    std::filesystem::path dir = std::filesystem::path(root->utf8()) / (name->utf8() + ".storyboardc");
    // A missing folder is normal and leaves just the storyboard file. The folder name is handed
    // back only when the folder exists.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return files;
    *folder = dir.string();
    std::vector<std::string> fragments;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".storyboard" && entry.is_regular_file(ec)) fragments.push_back(entry.path().string());
    // Directory listings have no defined order. Sorting makes the scene order, and with it the
    // default initial scene, the same on each run.
    std::sort(fragments.begin(), fragments.end());
    files.insert(files.end(), fragments.begin(), fragments.end());
    return files;
}

// The scene identifiers given twice among a storyboard's parts: the first such, or empty.
std::string duplicateScene(const UIStoryboard::Document& doc) {
    std::set<std::string> seen;
    for (pugi::xml_node scene : doc.scenes()) {
        std::string identifier = sceneIdentifier(scene);
        // Scenes without an identifier are not compared, so there may be several of them.
        if (!identifier.empty() && !seen.insert(identifier).second) return identifier;
    }
    return {};
}

}  // namespace

struct UIStoryboard::Impl {
    static Ref<UIStoryboard> storyboardWithName_bundle(id, NSString* name, NSBundle* bundle) {
        if (!name) return nullptr;
        NSBundle* b = bundle ? bundle : NSBundle::mainBundle();
        std::string folder;
        std::vector<std::string> files = b ? storyboardFiles(b, name, &folder) : std::vector<std::string>{};
        if (files.empty()) {
            NSLog("Could not find a storyboard named '%@' in bundle %@", name, b ? b->bundlePath() : nullptr);
            return nullptr;
        }
        auto doc = std::make_shared<UIStoryboard::Document>();
        doc->source = folder.empty() ? files.front() : folder;
        // All files must be readable: one bad fragment gives null for the whole storyboard rather
        // than one with scenes missing.
        for (const std::string& file : files) {
            auto xml = readStoryboardFile(file);
            if (!xml) return nullptr;
            doc->parts.push_back(std::move(xml));
        }
        // A lookup by identifier would find just one of the two, so an ambiguous storyboard is
        // refused at load time.
        if (std::string twice = duplicateScene(*doc); !twice.empty()) {
            NSLog("Storyboard %@ could not be read: two of its files hold the scene '%s'", name, twice);
            return nullptr;
        }
        auto sb = UIStoryboard::alloc();
        // The fields are filled before init is sent, so an initialiser already sees the document.
        sb->doc_ = doc;
        sb->name_ = name;
        sb->bundle_ = b;
        return ref_cast<UIStoryboard>(objc::send(sb.get(), NSObject::sel::init));
    }
    static Ref<NSObject> instantiateViewControllerWithIdentifier(UIStoryboard* self, NSString* identifier) {
        // A null identifier is treated as empty and so matches the first scene that has no
        // identifier. Each call builds new objects.
        std::string wanted = identifier ? identifier->utf8() : std::string();
        for (pugi::xml_node scene : self->doc_->scenes())
            if (sceneIdentifier(scene) == wanted) {
                Builder b{self, self->doc_};
                return b.instantiate(scene);
            }
        NSException::raise(NSInvalidArgumentException, "Storyboard (%@) doesn't contain a view controller with identifier '%s'",
                           static_cast<id>(self), wanted);
    }
    static Ref<NSObject> instantiateInitialViewController(UIStoryboard* self) {
        // When no initial scene is named, the empty string makes the loop take the very first
        // scene.
        std::string initial = self->doc_->initialScene();
        for (pugi::xml_node scene : self->doc_->scenes())
            if (initial.empty() || sceneIdentifier(scene) == initial) {
                Builder b{self, self->doc_};
                return b.instantiate(scene);
            }
        // A named but missing scene is an error in the document and raises. Null is left for a
        // storyboard without any scenes.
        if (!initial.empty())
            NSException::raise(NSInvalidArgumentException, "Storyboard (%@) names the initial scene '%s', which it does not contain",
                               static_cast<id>(self), initial);
        return nullptr;
    }
};

OBJC_IMPLEMENTATION(UIStoryboard) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(storyboardWithName_bundle),
        OBJC_METHOD(instantiateViewControllerWithIdentifier),
        OBJC_METHOD(instantiateInitialViewController),
    });
}

Ref<UIStoryboard> UIStoryboard::storyboardWithName(NSString* name, NSBundle* bundle) {
    return objc::send(static_cast<id>(class_()), sel::storyboardWithName_bundle, name, bundle);
}

Ref<UIStoryboard> UIStoryboard::storyboardWithXMLString(std::string_view xml, NSBundle* bundle, std::string* error) {
    // The same size limit as for files. Problems go to the caller's error string, when one is
    // given, instead of the log.
    if (xml.size() > kMaxStoryboardBytes) {
        if (error) *error = "larger than " + std::to_string(kMaxStoryboardBytes) + " bytes";
        return nullptr;
    }
    auto doc = std::make_shared<Document>();
    doc->source = "<string>";
    auto part = std::make_unique<pugi::xml_document>();
    // load_buffer parses a private copy, so the caller's text need not outlive this call.
    pugi::xml_parse_result r = part->load_buffer(xml.data(), xml.size());
    if (!r || !part->child("storyboard")) {
        if (error) *error = r ? "no <storyboard> element" : r.description();
        return nullptr;
    }
    doc->parts.push_back(std::move(part));
    auto sb = UIStoryboard::alloc();
    sb->doc_ = doc;
    sb->bundle_ = bundle ? bundle : NSBundle::mainBundle();
    return ref_cast<UIStoryboard>(objc::send(sb.get(), NSObject::sel::init));
}

// A scene without an identifier appears as an empty string, so positions match the scene order. A
// storyboard without a document gives an empty array.
Ref<NSArray> UIStoryboard::sceneIdentifiers() const {
    auto out = NSMutableArray::array();
    if (doc_)
        for (pugi::xml_node scene : doc_->scenes()) out->addObject(NSStr(sceneIdentifier(scene)));
    return out;
}

// Nibs ----------------------------------------------------------------------------------------------

// What a nib makes its objects from: a ".nib" document (its root's element children) or one
// element of a storyboard (a prototype cell).
struct UINib::Source {
    std::shared_ptr<UIStoryboard::Document> doc;
    // A handle into doc, which is why the two are kept together.
    pugi::xml_node top;     // <nib>, or the prototype element itself
    bool single = false;    // the element is the one object
    Ref<UIStoryboard> storyboard;
};

namespace {

// The source is set before init is sent, as with storyboards.
Ref<UINib> makeNib(std::shared_ptr<UINib::Source> source) {
    auto nib = UINib::alloc();
    nib->setSource(std::move(source), uikit::key);
    return ref_cast<UINib>(objc::send(nib.get(), NSObject::sel::init));
}

}  // namespace

void UINib::setSource(std::shared_ptr<Source> source, const uikit::Key&) { source_ = std::move(source); }

Ref<UINib> UINib::nibWithElement(std::shared_ptr<UIStoryboard::Document> doc, const pugi::xml_node& element,
                                 UIStoryboard* storyboard, const uikit::Key&) {
    // The flag marks the element itself as the object to make, not as a container of objects.
    return makeNib(std::make_shared<Source>(Source{std::move(doc), element, true, storyboard}));
}

struct UINib::Impl {
    static Ref<UINib> nibWithNibName_bundle(id, NSString* name, NSBundle* bundle) {
        if (!name) return nullptr;
        NSBundle* b = bundle ? bundle : NSBundle::mainBundle();
        Ref<NSString> path = b ? b->pathForResource(name, "nib"_ns) : nullptr;
        if (!path) {
            NSLog("Could not load NIB in bundle: '%@' with name '%@'", b ? b->bundlePath() : nullptr, name);
            return nullptr;
        }
        auto xml = std::make_unique<pugi::xml_document>();
        std::error_code sizeError;
        uintmax_t size = std::filesystem::file_size(path->utf8(), sizeError);
        pugi::xml_parse_result r;
        // The order matters: the file is parsed only when its size is known and within the limit,
        // and the root is looked for only after a successful parse. Unlike for storyboards, an
        // unknown size refuses the file.
        if (sizeError || size > kMaxStoryboardBytes || !(r = xml->load_file(path->UTF8String())) || !xml->child("nib")) {
            NSLog("Nib %@ could not be read: %s", path.get(),
                  !sizeError && size > kMaxStoryboardBytes ? std::string("it is too large")
                  : !r ? std::string(r.description()) : std::string("no <nib> element"));
            return nullptr;
        }
        auto doc = std::make_shared<UIStoryboard::Document>();
        doc->source = path->utf8();
        // The node is taken before the document is moved. Moving the pointer does not move the
        // document, so the handle stays valid.
        pugi::xml_node top = xml->child("nib");
        doc->parts.push_back(std::move(xml));
        return makeNib(std::make_shared<Source>(Source{doc, top, false, nullptr}));
    }
    // Builds a new set of objects on each call and returns the top ones in document order. The
    // stages follow the order used for a scene: check, collect constrained ids, make, constrain,
    // connect.
    static Ref<NSArray> instantiateWithOwner_options(UINib* self, id owner, NSDictionary*) {
        auto out = NSMutableArray::array();
        if (!self->source_) return out;
        const Source& src = *self->source_;
        Builder b{src.storyboard.get(), src.doc};
        // checkScene starts with the children of the node it is given, so a single element is
        // checked through its parent to be included itself. Its sibling prototypes are then
        // checked along with it.
        Builder::checkScene(src.single ? src.top.parent() : src.top);
        // Lets connections in the nib name the caller's object with destination "owner". The owner
        // is not part of the result.
        if (owner) b.byId["owner"] = Ref<NSObject>(static_cast<NSObject*>(owner));
        std::vector<pugi::xml_node> tops;
        if (src.single) tops.push_back(src.top);
        else
            for (pugi::xml_node n : src.top.children())
                if (n.type() == pugi::node_element) tops.push_back(n);
        // Must be done before any view is made, as make reads this set to decide about
        // autoresizing.
        for (pugi::xml_node n : tops)
            for (const pugi::xpath_node& xn : n.select_nodes(".//constraint"))
                for (const char* attr : {"firstItem", "secondItem"}) {
                    std::string_view text = xn.node().attribute(attr).value();
                    if (!text.empty() && text.find('.') == std::string_view::npos) b.constrained.insert(std::string(text));
                }
        for (pugi::xml_node n : tops) out->addObject(b.makeView(n));
        b.makeConstraints();
        // A separate loop, run after every top object exists, so that connections can reach from
        // one to another.
        for (pugi::xml_node n : tops) b.connectObject(n);
        return out;
    }
};

OBJC_IMPLEMENTATION(UINib) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(nibWithNibName_bundle),
        OBJC_METHOD(instantiateWithOwner_options),
    });
}

Ref<UINib> UINib::nibWithNibName(NSString* name, NSBundle* bundle) {
    return objc::send(static_cast<id>(class_()), sel::nibWithNibName_bundle, name, bundle);
}

void UINibDecoder::setUp(std::shared_ptr<Element> element, UIStoryboard* storyboard, const uikit::Key&) {
    element_ = std::move(element);
    storyboard_ = storyboard;
}

struct UINibDecoder::Impl {
    // The number decoders: the attribute's number as the type asked for.
    template <class T>
    static T decodedNumberAs(UINibDecoder* self, NSString* key) {
        // A plain cast, so integer types drop the fraction: "2.7" decodes as 2.
        return static_cast<T>(decodedNumber(self, key));
    }
    // A number for a typed decode: the text as a number, a case name of the key's enumeration, or a
    // boolean word.
    static double decodedNumber(UINibDecoder* self, NSString* key) {
        bool found;
        std::string name;
        std::string text = attributeText(self, key, &found, &name);
        // A missing attribute and text that cannot be read both give 0, without raising.
        if (!found) return 0;
        // A number wins over a name, and names are looked up under the attribute's own name: the
        // key "UIContentMode" finds contentMode, whose "center" is 4. Boolean words come last, so
        // "YES" gives 1.
        if (auto v = number(text)) return *v;
        if (const auto* table = enumTable(name)) {
            auto it = table->find(text);
            if (it != table->end()) return static_cast<double>(it->second);
        }
        if (auto b = boolean(text)) return *b ? 1 : 0;
        return 0;
    }
    // The attribute a coder key names: the attribute itself, or for a "UI"-prefixed key ("UIFrame",
    // "UIBackgroundColor") the attribute of the rest with a lower-case first letter. `attrName` gets
    // the attribute's name.
    static std::string attributeText(UINibDecoder* self, NSString* key, bool* found, std::string* attrName = nullptr) {
        *found = false;
        if (!key || !self->element_) return {};
        std::string name = key->utf8();
        // The key is tried as written first. The test for a capital after the prefix keeps other
        // keys that begin with "UI" from being cut: "UIFrame" becomes "frame", but "UIx" is left
        // alone.
        pugi::xml_attribute a = self->element_->node.attribute(name.c_str());
        if (!a && name.size() > 2 && name.starts_with("UI") && std::isupper(static_cast<unsigned char>(name[2]))) {
            name = name.substr(2);
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
            a = self->element_->node.attribute(name.c_str());
        }
        if (!a) return {};
        *found = true;
        // Written only when an attribute was found; callers must test the flag before they use the
        // name.
        if (attrName) *attrName = name;
        return a.value();
    }
    using S = NSCoder::sel;
    static bool allowsKeyedCoding(UINibDecoder*) { return true; }
    static bool requiresSecureCoding(UINibDecoder*) { return false; }
    static bool containsValueForKey(UINibDecoder* self, NSString* key) {
        bool found;
        attributeText(self, key, &found);
        // The two keys that the decoder answers without an attribute of that name count as
        // present.
        return found || (key && (key->isEqualToString("UIClassName") || key->isEqualToString("UIObjectIdentifier")));
    }
    static Ref<NSObject> decodeObjectForKey(UINibDecoder* self, NSString* key) {
        if (!key || !self->element_) return nullptr;
        if (key->isEqualToString("UIClassName")) return NSStr(self->element_->className);
        if (key->isEqualToString("UIObjectIdentifier")) return NSStr(self->element_->node.attribute("id").value());
        // Decoding a key again gives the same object, as two references to one archived object
        // would. The cache is keyed by the name the caller used.
        if (self->decoded_)
            if (id known = self->decoded_->objectForKey(key)) return Ref<NSObject>(static_cast<NSObject*>(known));
        bool found;
        std::string name;
        std::string text = attributeText(self, key, &found, &name);
        if (!found) return nullptr;
        // An unreadable colour or font raises here. An image that cannot be loaded gives null,
        // which is not cached, so the next decode tries again.
        Ref<NSObject> value = objectValue(name, text, false);
        if (!value) return nullptr;
        if (!self->decoded_) self->decoded_ = NSMutableDictionary::dictionary();
        self->decoded_->setObject(value, key);
        return value;
    }
    static bool decodeBoolForKey(UINibDecoder* self, NSString* key) {
        bool found;
        std::string text = attributeText(self, key, &found);
        // Only the boolean words count here. A missing attribute or other text, such as "2", gives
        // false.
        return found && boolean(text).value_or(false);
    }
    static const uint8_t* decodeBytesForKey_returnedLength(UINibDecoder*, NSString*, unsigned long* length) {
        // XML attributes hold no raw bytes, so the answer is null, with the length set to 0 when
        // the caller asked for it.
        if (length) *length = 0;
        return nullptr;
    }
};

OBJC_IMPLEMENTATION(UINibDecoder) {
    using S = NSCoder::sel;
    objc::methods(cls, {
        objc::method<&Impl::allowsKeyedCoding>(S::allowsKeyedCoding),
        objc::method<&Impl::requiresSecureCoding>(S::requiresSecureCoding),
        objc::method<&Impl::containsValueForKey>(S::containsValueForKey),
        objc::method<&Impl::decodeObjectForKey>(S::decodeObjectForKey),
        objc::method<&Impl::decodeBoolForKey>(S::decodeBoolForKey),
    });
    // The number methods share one reader and differ only in the type they cast to, so a change to
    // decodedNumber affects them all.
    objc::methods(cls, {
        objc::method<&Impl::decodedNumberAs<int>>(S::decodeIntForKey),
        objc::method<&Impl::decodedNumberAs<int>>(S::decodeInt32ForKey),
        objc::method<&Impl::decodedNumberAs<long long>>(S::decodeInt64ForKey),
        objc::method<&Impl::decodedNumberAs<long>>(S::decodeIntegerForKey),
        objc::method<&Impl::decodedNumberAs<double>>(S::decodeDoubleForKey),
        objc::method<&Impl::decodedNumberAs<float>>(S::decodeFloatForKey),
        objc::method<&Impl::decodeBytesForKey_returnedLength>(S::decodeBytesForKey_returnedLength),
    });
}
