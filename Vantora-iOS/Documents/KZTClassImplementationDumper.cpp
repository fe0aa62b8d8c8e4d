/*
 * Works out which methods the classes of a captured class tree override and writes the result as a
 * JSON document. A fixed table names three class families and the methods to look at in each. For
 * each family the code finds its node in the tree, walks the nodes below it and compares method
 * implementations in the running process between a class and its parent node. The three results
 * are then set into a newly built tree and written to the URL. A separate helper lists an object's
 * superclass chain as text.
 */
#include "Documents/KZTClassImplementationDumper.h"

#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSData.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"

namespace {

// Whether a class the document names but the process lacks is reported for the first time. The
// document is made at every capture: an app that runs for hours would otherwise log the same lines
// at each one. The names are the document's classes, a bounded set.
bool firstReportOf(NSString* name) {
    // The set is allocated once and not deleted, so no destructor takes it away while other
    // threads may still be reporting at process exit.
    static std::mutex m;
    static std::unordered_set<std::string>* reported = new std::unordered_set<std::string>;  // for the process
    std::lock_guard lock(m);
    // The second part of insert's result is true only when the name was not yet in the set, so the
    // test and the recording are one step under the lock.
    return reported->insert(name->utf8()).second;
}

// One family: the class path from the root to the family's node, and the methods looked at, each
// with the description listed for a class that overrides it.
struct Family {
    // Starts at the tree's root and ends with the family's own node; findPath needs at least one
    // entry.
    std::vector<const char*> path;
    std::vector<std::pair<const char*, Ref<NSDictionary>>> methods;
};

// The table is built on the first call and shared by later ones. Its order matters: dump takes the
// entries by index as views, view controllers and collection layouts, so a family added or moved
// here needs a matching change there.
const std::vector<Family>& families() {
    static const std::vector<Family> all = [] {
        auto d = [](const char* name, NSString* runtimeType, NSString* logicalType, NSString* format) {
            Ref<NSString> propertyName = NSStr(name);  // the selector's own name
            return std::make_pair(name, KZTPropertyDescription(propertyName, runtimeType, logicalType, format));
        };
        NSString* dictionary = "NSDictionary"_ns;
        return std::vector<Family>{
            {{"NSObject", "UIResponder", "UIView"},
             {d("intrinsicContentSize", "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
              d("sizeThatFits:", "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2),
              d("layoutSubviews", dictionary, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom),
              d("drawRect:", "CGRect"_ns, KZTLogicalPropertyTypeRect, KZTPropertyFormatCGf4),
              d("updateConstraints", dictionary, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom)}},
            {{"NSObject", "UIResponder", "UIViewController"},
             {d("canBecomeFirstResponder", "bool"_ns, KZTLogicalPropertyTypeBool, KZTPropertyFormatBool),
              d("inputAccessoryView", nil, KZTLogicalPropertyTypeObjectInfo, KZTPropertyFormatObjectInfo)}},
            {{"NSObject", "UICollectionViewLayout"},
             {d("layoutAttributesForElementsInRect:", "NSArray"_ns, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom),
              d("layoutAttributesForItemAtIndexPath:", dictionary, KZTLogicalPropertyTypeCustom, KZTPropertyFormatCustom),
              d("layoutAttributesForSupplementaryViewOfKind:atIndexPath:", dictionary, KZTLogicalPropertyTypeCustom,
                KZTPropertyFormatCustom),
              d("layoutAttributesForDecorationViewOfKind:atIndexPath:", dictionary, KZTLogicalPropertyTypeCustom,
                KZTPropertyFormatCustom),
              d("collectionViewContentSize", "CGSize"_ns, KZTLogicalPropertyTypeSize, KZTPropertyFormatCGf2)}},
        };
    }();
    return all;
}

// Classes of the toolkit's own image are never reported as overriding anything.
bool isSkippedImage(Class cls) {
    // Only the last path component counts: an image path ending in
    // "/UIKitCore.framework/UIKitCore" matches, while an app's own binary does not. A path without
    // a slash is compared whole, and a class without an image name is not skipped.
    const char* image = objc::class_getImageName(cls);
    if (!image) return false;
    std::string_view path(image);
    size_t slash = path.rfind('/');
    return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == "UIKitCore";
}

NSString* classNameOf(NSDictionary* node) { return node ? node->get<NSString>("className"_ns) : nullptr; }
NSArray* subclassesOf(NSDictionary* node) { return node ? node->get<NSArray>("subclasses"_ns) : nullptr; }

// The first node below `node` (depth first, the node itself included) whose class path is `path`.
NSDictionary* findPath(NSDictionary* node, const std::vector<const char*>& path, size_t at = 0) {
    NSString* name = classNameOf(node);
    // A mismatch ends this branch at once, so only nodes whose names follow the path are descended
    // into. For the view family, "NSObject" must match at step 0, "UIResponder" at 1 and "UIView"
    // at 2, where the node is returned.
    if (!name || !name->isEqualToString(path[at])) return nullptr;
    if (at + 1 == path.size()) return node;
    if (NSArray* children = subclassesOf(node))
        for (auto* child : children->of<NSDictionary>())
            if (NSDictionary* found = findPath(child, path, at + 1)) return found;
    return nullptr;
}

// The runtime lookup also searches superclasses, so a class that merely inherits a method yields
// the same pointer as its parent. When neither class has the method both sides are null and
// compare equal, which counts as no override.
IMP implementationOf(Class cls, SEL selector) {
    Method m = objc::class_getInstanceMethod(cls, selector);
    return m ? objc::method_getImplementation(m) : nullptr;
}

// The node's children, each with the descriptions of the methods its class overrides (compared with
// the node's own class), examined recursively.
Ref<NSDictionary> examine(NSDictionary* node, const Family& family) {
    // The node must have a class name, since it goes into the result and the class lookup.
    // findPath returns only named nodes, and the loop below skips unnamed children before
    // recursing.
    NSString* name = classNameOf(node);
    NSArray* children = subclassesOf(node);
    // A leaf carries only its name here; the caller adds the method list, because that depends on
    // the parent's class.
    if (!children || children->count() == 0) return NSDictionary::dictionaryWithPairs({{"className"_ns, name}});
    Class parent = objc::objc_getClass(name->utf8());
    NSArray::Items examined;
    for (auto* child : children->of<NSDictionary>()) {
        if (!classNameOf(child)) continue;
        // The recursion compares grandchildren with this child, not with the family's top class.
        // If A below UIView overrides layoutSubviews and B below A only inherits it, A lists the
        // method and B does not.
        Ref<NSMutableDictionary> result = NSMutableDictionary::dictionaryWithDictionary(examine(child, family));
        NSArray::Items overridden;
        Class cls = objc::objc_getClass(classNameOf(child)->utf8());
        // A class missing from the process keeps its place in the tree with an empty method list.
        // Its children are still visited, but their lists stay empty too, as they have no parent
        // class to compare with.
        if (!cls) {
            if (firstReportOf(classNameOf(child))) NSLog("Vantora_iOS couldn't create class from string %@", classNameOf(child));
        } else if (parent && !isSkippedImage(cls)) {
            for (const auto& [selectorName, description] : family.methods) {
                SEL selector = objc::sel_registerName(selectorName);
                // Different pointers mean that the method was replaced somewhere between the
                // parent and this class.
                if (implementationOf(cls, selector) != implementationOf(parent, selector)) overridden.push_back(description);
            }
        }
        result->setObject(NSArray::arrayWithVector(std::move(overridden)), "instanceProperties"_ns);
        examined.push_back(result);
    }
    return NSDictionary::dictionaryWithPairs({{"className"_ns, name}, {"subclasses"_ns, NSArray::arrayWithVector(std::move(examined))}});
}

Ref<NSArray> examinedChildren(NSDictionary* root, const Family& family) {
    // The family's own node is only the starting point: what is returned is its examined children,
    // and an empty array when it has none.
    NSDictionary* familyNode = findPath(root, family.path);
    if (!familyNode) return NSArray::array();  // the merged answer always holds the three paths
    Ref<NSDictionary> examined = examine(familyNode, family);
    auto* children = examined->get<NSArray>("subclasses"_ns);
    return children ? Ref<NSArray>(children) : NSArray::array();
}

Ref<NSDictionary> skeletonNode(const char* name, const Ref<NSArray>& subclasses) {
    return NSDictionary::dictionaryWithPairs(
        {{"className"_ns, NSStr(name)}, {"instanceProperties"_ns, NSArray::array()}, {"subclasses"_ns, subclasses}});
}

}  // namespace

struct KZTClassImplementationDumper::Impl {
    static bool dump_url_error(KZTClassImplementationDumper*, NSDictionary* response, NSURL* url, Ref<NSError>* error) {
        auto* tree = response ? response->get<NSArray>("classInformation"_ns) : nullptr;
        auto* root = tree ? objc::dyn<NSDictionary>(tree->firstObject()) : nullptr;
        // Without a root dictionary there is nothing to examine, so the method stops before any
        // work and leaves the error untouched.
        if (!root) return NO;
        const auto& f = families();
        Ref<NSArray> views = examinedChildren(root, f[0]);
        Ref<NSArray> controllers = examinedChildren(root, f[1]);
        Ref<NSArray> layouts = examinedChildren(root, f[2]);
        // The upper levels are made afresh instead of copied, so classes of the captured tree
        // outside the three families do not reach the document. These fixed nodes have empty
        // method lists.
        Ref<NSDictionary> skeleton = skeletonNode(
            "NSObject",
            NSArray::of(skeletonNode("UICollectionViewLayout", NSArray::of(skeletonNode("UICollectionViewFlowLayout", layouts))),
                        skeletonNode("UIResponder", NSArray::of(skeletonNode("UIView", views),
                                                                skeletonNode("UIViewController", controllers)))));
        Ref<NSDictionary> document = NSDictionary::dictionaryWithPairs({
            {"metadata"_ns, NSDictionary::dictionary()},
            {"classInformation"_ns, NSArray::of(skeleton)},
            {"topLevelGroups"_ns, NSDictionary::dictionary()},
            {"topLevelPropertyDescriptions"_ns, NSDictionary::dictionary()},
            {"request"_ns, NSDictionary::dictionary()},
            {"version"_ns, NSNumber::numberWithInteger(2)},
        });
        // A document that cannot be made or written is reported as a failure, not as success.
        Ref<NSData> json = NSJSONSerialization::dataWithJSONObject(document, 0, error);
        if (!json) return NO;
        // The atomic option writes to a temporary file first and then moves it into place, so a
        // failed write leaves no half-written document. A null URL gives NO without setting the
        // error.
        return url && json->writeToURL(Ref<NSURL>(url), NSDataWritingAtomic, error);
    }

    static Ref<NSString> classHierarchyFor(Class, id object) {
        if (!object) return NSString::string();
        std::string names;
        // object_getClass gives the object's real class, including a subclass made at run time,
        // such as one from key-value observing, that the object's own class method may hide. A
        // plain UIView gives "UIView,UIResponder,NSObject".
        for (Class c = objc::object_getClass(object); c; c = c->superclass) {
            if (!names.empty()) names += ',';
            names += c->name;
        }
        return NSStr(names);
    }
};

OBJC_IMPLEMENTATION(KZTClassImplementationDumper) {
    objc::methods(cls, {
        OBJC_METHOD(dump_url_error),
        OBJC_CLASS_METHOD(classHierarchyFor),
    });
}
