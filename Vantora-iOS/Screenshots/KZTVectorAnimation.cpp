/*
 * Ties animation views of an outside package to the JSON files in the main bundle. The dump copies
 * the bundle's animation files into a folder and records each one's fingerprint with its name in a
 * table shared by the whole process. The view hooks make the package's classes answer property
 * requests, and a newer view finds its file name by encoding its own animation, taking the
 * fingerprint of that and looking it up. A name can therefore be found only after the dump has
 * registered it, while the older view reads its name from its model and needs no table.
 */
#include "Screenshots/KZTVectorAnimation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "Documents/KZTSupplementaryDumper.h"
#include "Encoders/Bars/UIBarItemProxyAppearanceHook.h"
#include "Encoders/Protocol/NSObject+KZT.h"
#include "Encoders/Views/UIView+KZT.h"
#include "Foundation/JSONObjectCoding.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSValue.h"
#include "Support/KZTGuardedKeyValue.h"
#include "Support/KZT_Swizzle.h"
#include "UIKit/UIView.h"

NSString* const KZTAnimationProgressPropertyName = NSString::literal("kztAnimationProgress");
NSString* const KZTAnimationFileNamePropertyName = NSString::literal("kztAnimationFileName");

namespace {


// The older view's keys, and its model's.
NSString* const kSceneModelKey = NSString::literal("sceneModel");
NSString* const kCacheKeyKey = NSString::literal("cacheKey");
NSString* const kAnimationProgressKey = NSString::literal("animationProgress");
// The newer view's progress.
NSString* const kCurrentProgressKey = NSString::literal("currentProgress");

// The JSON text of a string (quotes, escapes) as the fingerprint writes texts.
std::string quoted(NSString* s) {
    // A text that can't be written comes back empty; the pair of quotes keeps the fingerprint's
    // shape the same as for a missing text.
    std::string out = NSJSONSerialization::stringWithJSONObject(s ? s : ""_ns, NSJSONWritingFragmentsAllowed);
    return out.empty() ? "\"\"" : out;
}

NSString* textValue(NSDictionary* d, const char* key) { return objc::dyn<NSString>(d->valueForKeyString(key)); }

// A number's value: a JSON number (not a boolean), else 0.
double numberValue(NSDictionary* d, const char* key) {
    auto* n = objc::dyn<NSNumber>(d->valueForKeyString(key));
    // Booleans are NSNumber objects too, so without this test a true would read as 1.
    if (!n || n->isBoolean()) return 0;
    double v = n->doubleValue();
    // The layer sort compares these values, and a NaN would break the ordering that
    // std::stable_sort requires.
    return std::isfinite(v) ? v : 0;
}

// A number written exactly: whole numbers as integers, others in their shortest form.
std::string numberText(double v) {
    // The bound lies just under the largest long long (about 9.22e18), so the cast can't overflow.
    // 60.0 gives "60"; 29.97 isn't whole and goes on to to_chars, which gives "29.97"; 1e19 is
    // whole but too large and also goes there. File and encoded view may write the same number
    // differently, and this makes both texts equal.
    if (v == std::trunc(v) && std::fabs(v) < 9.2e18) return std::to_string(static_cast<long long>(v));
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The layers: the array when every element is an object, else none.
std::vector<NSDictionary*> layersOf(NSDictionary* d) {
    auto* a = objc::dyn<NSArray>(d->objectForKey("layers"_ns));
    std::vector<NSDictionary*> out;
    if (!a) return out;
    for (id e : *a) {
        auto* layer = objc::dyn<NSDictionary>(e);
        // One element that isn't an object drops the whole list, including the layers already
        // collected, so a fingerprint never holds a partial list of names.
        if (!layer) return {};
        out.push_back(layer);
    }
    return out;
}

// The lock guards the map: names are written by the dump and read when a view's properties are
// asked for, and both must hold it.
struct Table {
    std::mutex m;
    std::map<std::string, Ref<NSString>> names;  // fingerprint -> animation name
};
Table& animationFiles() {
    // Allocated once and never freed, so the table stays valid for a caller that is still running
    // while the process exits.
    static Table* t = new Table();
    return *t;
}

// The hook of one view class: instances register from the initialisers, and the class answers the
// protocol with the operations of `source`.
template <class Sig>
void hookInitialiser(Class cls, const objc::Sel<Sig>& sel) {
    // The replacement needs the earlier implementation, but that is known only once the replace
    // call returns. The block therefore captures a shared slot that is filled by the assignment
    // below, and the slot lives as long as the block does.
    auto previous = std::make_shared<objc::Imp<Sig>>();
    const objc::Sel<Sig>* s = &sel;  // selector constants live for the process
    // The plain init takes no argument, while the frame and coder initialisers take one, so the
    // block needs a different parameter list for each.
    if constexpr (std::is_same_v<Sig, Ref<NSObject>()>) {
        *previous = KZTReplaceMethodWithBlock(cls, sel, [previous, s](id self) -> Ref<NSObject> {
            // Registration comes before the earlier initialiser, which then runs with the same
            // arguments and supplies the result.
            kzt_setUpObservation(self);
            return (*previous)(self, *s);
        });
    } else {
        *previous = KZTReplaceMethodWithBlock(cls, sel, [previous, s](id self, auto arg) {
            kzt_setUpObservation(self);
            return (*previous)(self, *s, arg);
        });
    }
}

void addProtocolOperations(Class source, Class target) {
    // Class methods live on the metaclass, which is what object_getClass gives for a class. Adding
    // them to the target itself would make them instance methods.
    Class meta = objc::object_getClass(target);
    KZTAddClassMethod(source, KZTObjectProtocol::sel::kzt_propertyDescriptions.sel(), meta);
    KZTAddClassMethod(source, KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject.sel(), meta);
}

// The view list followed by the two animation entries; both classes use it.
Ref<NSArray> animationDescriptions() {
    // Asks UIView by name and not the receiving class: the hooked class answers this same selector
    // with this function, so asking it again would recurse without end.
    Ref<NSArray> base = objc::send(UIView::class_(), KZTObjectProtocol::sel::kzt_propertyDescriptions);
    return KZTAppendPropertyDescriptions(
        base, {KZTPropertyDescription(KZTAnimationProgressPropertyName, "CGFloat"_ns, KZTLogicalPropertyTypeNumber, KZTPropertyFormatCGFloat),
               KZTPropertyDescription(KZTAnimationFileNamePropertyName, "NSString"_ns, KZTLogicalPropertyTypeString,
                                      KZTPropertyFormatString)});
}

// The fallback for names the animation classes don't handle. It goes to UIView directly for the
// same reason as the description list.
Ref<NSObject> viewLevelValue(NSString* name, id object) {
    return objc::send(UIView::class_(), KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject, name, object);
}

Ref<NSNumber> progressOf(id view, NSString* key) {
    Ref<NSObject> value = KZTGuardedValueForKey(view, key);
    auto* n = objc::dyn<NSNumber>(value.get());
    // Narrowed to float whatever the number's stored type. A value that is missing or isn't a
    // number gives null, and each caller decides what that means.
    return n ? NSNumber::numberWithFloat(n->floatValue()) : nullptr;
}

}  // namespace

// The fingerprint table --------------------------------------------------------------------------

std::string KZTVectorAnimationGetter::fingerprint(const Ref<NSData>& data) {
    if (!data) return {};
    Ref<objc_object> tree = NSJSONSerialization::JSONObjectWithData(data, 0, nullptr);
    auto* root = objc::dyn<NSDictionary>(tree.get());
    if (!root) return {};
    // These pointers are borrowed from the parsed tree, so the tree must stay alive until the text
    // is finished.
    std::vector<NSDictionary*> layers = layersOf(root);
    // Layers "Bg" with ind 2 and "Logo" with ind 1 come out as ["Logo","Bg"]. Layers with equal
    // numbers, or with none (read as 0), keep their order in the array, which a plain sort
    // wouldn't guarantee.
    std::stable_sort(layers.begin(), layers.end(),
                     [](NSDictionary* a, NSDictionary* b) { return numberValue(a, "ind") < numberValue(b, "ind"); });
    std::string fp = "v:" + quoted(textValue(root, "v"));
    for (const char* key : {"ddd", "ip", "op", "fr", "w", "h"}) fp += std::string(",") + key + ":" + numberText(numberValue(root, key));
    fp += ",layers:[";
    for (size_t i = 0; i < layers.size(); ++i) fp += (i ? "," : "") + quoted(textValue(layers[i], "nm"));
    return fp + "]";
}

struct KZTVectorAnimationGetter::Impl {
    static void setAnimationFileName_for(Class self, NSString* name, NSData* data) {
        // Parsing happens before the lock is taken, so other threads wait only for the map write.
        std::string fp = fingerprint(Ref<NSData>(data));
        if (fp.empty() || !name) return;
        std::lock_guard lock(animationFiles().m);
        // The last registration wins: a different file with the same fingerprint replaces the
        // earlier name.
        animationFiles().names[fp] = name;
    }
    // Looks through the object's mirrored fields for "animation", encodes its value to JSON and
    // searches the table with the fingerprint of that. Fields that can't be encoded or give no
    // fingerprint are passed over. The first one that has a fingerprint settles the answer, so an
    // unregistered animation gives null without looking further.
    static Ref<NSString> getAnimationFileName(Class self, id object) {
        if (!object) return nullptr;
        Ref<JSONObjectEncoder> encoder = JSONObjectEncoder::new_();
        for (auto& [label, value] : objc::mirror::children(object)) {
            if (label != "animation" || !NSObjectIsCodable(value.get())) continue;
            Ref<NSData> data = encoder->encode(value.get());
            if (!data) continue;
            std::string fp = fingerprint(data);
            if (fp.empty()) continue;
            // Taken only after the encoding, which keeps the outside package's encoding code from
            // running under the lock.
            std::lock_guard lock(animationFiles().m);
            auto it = animationFiles().names.find(fp);
            return it == animationFiles().names.end() ? nullptr : it->second;
        }
        return nullptr;
    }
};

OBJC_IMPLEMENTATION(KZTVectorAnimationGetter) {
    objc::methods(cls, {OBJC_CLASS_METHOD(setAnimationFileName_for), OBJC_CLASS_METHOD(getAnimationFileName)});
}

// The view hooks ---------------------------------------------------------------------------------

struct KZTVectorAnimationView::Impl {
    static bool hookToVectorAnimation(Class self) {
        Class cls = objc::objc_getClass(KZTVectorAnimationViewClassName->utf8());
        // Without the package in the process there is no such class, and the false result tells
        // the caller that nothing was hooked.
        if (!cls) return false;
        hookInitialiser(cls, NSObject::sel::init);
        hookInitialiser(cls, UIView::sel::initWithFrame);
        hookInitialiser(cls, UIView::sel::initWithCoder);
        // The operations come from this class but are called on the package's class, so the bodies
        // below don't rely on self.
        addProtocolOperations(KZTVectorAnimationView::class_(), cls);
        return true;
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) { return animationDescriptions(); }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (name && name->isEqualToString(KZTAnimationFileNamePropertyName)) {
            Ref<NSString> file = KZTVectorAnimationGetter::getAnimationFileName(object);
            // An unknown file is reported as an empty text and not as null, and the request
            // doesn't go on to UIView.
            return file ? Ref<NSObject>(file) : Ref<NSObject>(""_ns);
        }
        if (name && name->isEqualToString(KZTAnimationProgressPropertyName)) {
            Ref<NSNumber> progress = object ? progressOf(object, kCurrentProgressKey) : nullptr;
            // A view whose progress can't be read counts as fully played, 1.0. The older view
            // gives null in that case.
            return progress ? progress : NSNumber::numberWithFloat(1.0f);
        }
        // Answered here so that the request doesn't reach the UIView fallback.
        if (name && name->isEqualToString(KZTLayersTreePropertyName)) return nullptr;
        return viewLevelValue(name, object);
    }
};

OBJC_IMPLEMENTATION(KZTVectorAnimationView) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(hookToVectorAnimation),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}

struct KZTVectorAnimationClassicView::Impl {
    static bool hookToVectorAnimation(Class self) {
        Class cls = objc::objc_getClass(KZTVectorAnimationClassicViewClassName->utf8());
        if (!cls) return false;
        hookInitialiser(cls, UIView::sel::initWithFrame);
        hookInitialiser(cls, UIView::sel::initWithCoder);
        addProtocolOperations(KZTVectorAnimationClassicView::class_(), cls);
        return true;
    }
    static Ref<NSArray> kzt_propertyDescriptions(Class self) { return animationDescriptions(); }
    static Ref<NSObject> kzt_valueForPropertyWithName_onObject(Class self, NSString* name, id object) {
        if (name && object && name->isEqualToString(KZTAnimationFileNamePropertyName)) {
            // The name is read in two steps, the model from the view and then the key from the
            // model. Without an object or a model the request falls through to the UIView answer
            // at the end; with a model, the key's value is returned even when it is null.
            if (Ref<NSObject> scene = KZTGuardedValueForKey(object, kSceneModelKey)) return KZTGuardedValueForKey(scene.get(), kCacheKeyKey);
        } else if (name && name->isEqualToString(KZTAnimationProgressPropertyName)) {
            return object ? progressOf(object, kAnimationProgressKey) : nullptr;
        } else if (name && name->isEqualToString(KZTLayersTreePropertyName)) {
            return nullptr;
        }
        return viewLevelValue(name, object);
    }
};

OBJC_IMPLEMENTATION(KZTVectorAnimationClassicView) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(hookToVectorAnimation),
        objc::classMethod<&Impl::kzt_propertyDescriptions>(KZTObjectProtocol::sel::kzt_propertyDescriptions),
        objc::classMethod<&Impl::kzt_valueForPropertyWithName_onObject>(KZTObjectProtocol::sel::kzt_valueForPropertyWithName_onObject),
    });
}

// The load step and the dump -----------------------------------------------------------------------

struct KZTVectorAnimation::Impl {
    static bool hookToVectorAnimation(Class self) {
        // Both calls are made before the results are combined. Joining them directly with || would
        // skip the older class whenever the newer one was hooked.
        bool newer = objc::send(KZTVectorAnimationView::class_(), KZTVectorAnimationView::sel::hookToVectorAnimation);
        bool older = objc::send(KZTVectorAnimationClassicView::class_(), KZTVectorAnimationClassicView::sel::hookToVectorAnimation);
        return newer || older;
    }

    static void clean(Class self, NSURL* url) {
        if (!url) return;
        NSFileManager::defaultManager()->removeItemAtPath(url->path(), nullptr);
    }

    // More than a test: a file that passes is also registered under the given name, so the caller
    // must settle the name first. Only the presence of "assets" and "layers" is checked, not their
    // types. An unreadable file or one that isn't a JSON object gives false and registers nothing.
    static bool isAnimationFile_animationFileName(Class self, NSString* path, NSString* name) {
        Ref<NSData> data = path ? NSData::dataWithContentsOfFile(Ref<NSString>(path)) : nullptr;
        if (!data) return false;
        Ref<objc_object> tree = NSJSONSerialization::JSONObjectWithData(data, 0, nullptr);
        auto* root = objc::dyn<NSDictionary>(tree.get());
        if (!root || !root->objectForKey("assets"_ns) || !root->objectForKey("layers"_ns)) return false;
        KZTVectorAnimationGetter::setAnimationFileName(name, data.get());
        return true;
    }

    // The name a file is copied under in the folder: its own, or with " 2", " 3", ... added when a
    // different file of that name is there already; `there` when a file of the same content is there
    // already under that name (nothing to copy). Empty when no name is left.
    struct Destination {
        std::string name;
        bool there = false;
    };
    static Destination destinationName(NSFileManager* fm, NSString* folder, NSString* source, const std::string& name,
                                       const std::string& ext) {
        // Suppose "Logo.json" is there with other content and "Logo 2.json" equals the source. The
        // first candidate is neither free nor equal, the second is equal, and the result is "Logo
        // 2" with there set. Were "Logo 2.json" missing, the same name would come back with there
        // unset, ready for the copy.
        for (int n = 1; n < 10000; ++n) {
            std::string candidate = n == 1 ? name : name + " " + std::to_string(n);
            Ref<NSString> target = folder->stringByAppendingPathComponent(candidate + (ext.empty() ? "" : "." + ext));
            if (!fm->fileExistsAtPath(target)) return {candidate, false};
            if (fm->contentsEqualAtPath(target, Ref<NSString>(source))) return {candidate, true};
        }
        return {};
    }

    static Ref<NSURL> dumpToURL(Class self, NSURL* url) {
        if (!url) return nullptr;
        Ref<NSURL> folder = url->URLByAppendingPathComponent("animation"_ns);
        // Must come before any name is chosen: a file left from an earlier dump with other content
        // would push a new "Logo" to "Logo 2".
        objc::send(self, sel::clean, folder.get());
        NSFileManager* fm = NSFileManager::defaultManager();
        Ref<NSString> bundlePath = NSBundle::mainBundle() ? NSBundle::mainBundle()->bundlePath() : nullptr;
        Ref<NSArray> subpaths = bundlePath ? fm->subpathsOfDirectoryAtPath(bundlePath, nullptr) : nullptr;
        // Borrowed from the subpaths array, which has to outlive the loop below.
        std::vector<NSString*> files;
        if (subpaths)
            for (auto* sub : subpaths->of<NSString>())
                if (sub && sub->pathExtension()->isEqualToString("json")) files.push_back(sub);
        Ref<NSString> folderPath = folder->path();
        // The folder is made only when there is a candidate file, and before the loop because a
        // copy needs its parent to exist. With no candidates the returned URL names a folder that
        // wasn't created.
        if (!files.empty() && !fm->fileExistsAtPath(folderPath)) fm->createDirectoryAtPath(folderPath, true, nullptr, nullptr);
        for (NSString* sub : files) {
            Ref<NSString> full = bundlePath->stringByAppendingPathComponent(sub->utf8());
            Ref<NSString> fileName = sub->lastPathComponent();
            Ref<NSString> animationName = fileName->stringByDeletingPathExtension();
            // Only the last path component is used, so "a/Logo.json" and "b/Logo.json" compete for
            // one name; with different content they become "Logo" and "Logo 2".
            Destination to = destinationName(fm, folderPath.get(), full.get(), animationName->utf8(), "json");
            if (to.name.empty()) continue;
            // A file whose content is there already registers under the name of the file found there
            // ("Name 2" when that is where the equal one went), so that a view playing it names the
            // package's file.
            Ref<NSString> registered = NSStr(to.name);
            // The test runs first because it also registers, which has to happen even when the
            // content is already there and no copy is needed. A JSON file that isn't an animation
            // is skipped before the copy and so takes no name from later files.
            if (!objc::send(self, sel::isAnimationFile_animationFileName, full.get(), registered.get()) || to.there) continue;
            fm->copyItemAtPath(full, folderPath->stringByAppendingPathComponent(to.name + ".json"), nullptr);
        }
        return folder;
    }
};

OBJC_IMPLEMENTATION(KZTVectorAnimation) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(hookToVectorAnimation),
        OBJC_CLASS_METHOD(dumpToURL),
        OBJC_CLASS_METHOD(isAnimationFile_animationFileName),
        OBJC_CLASS_METHOD(clean),
    });
}
