// NSBundle: a folder holding an executable, Info.plist, resources and localised strings. The main
// bundle is the application's folder; frameworks and loadable bundles are bundles too.
#pragma once

#include <functional>
#include <string>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"

class NSError;

extern NSString* const kCFBundleNameKey;                // "CFBundleName"
extern NSString* const kCFBundleIdentifierKey;          // "CFBundleIdentifier"
extern NSString* const kCFBundleVersionKey;             // "CFBundleVersion"
extern NSString* const kCFBundleExecutableKey;          // "CFBundleExecutable"
extern NSString* const kCFBundleInfoDictionaryVersionKey;
extern NSString* const NSBundleDidLoadNotification;
extern NSString* const NSLoadedClasses;                 // userInfo key of NSBundleDidLoadNotification

class NSBundle : public NSObject {
    OBJC_CLASS(NSBundle, NSObject)
public:
    struct sel : NSObject::sel {
        static inline const objc::Sel<bool(Ref<NSError>*)> loadAndReturnError{"loadAndReturnError:"};
        static inline const objc::Sel<Ref<NSString>(NSString*, NSString*, NSString*)> localizedStringForKey{
            "localizedStringForKey:value:table:"};
        static inline const objc::Sel<Ref<NSDictionary>()> infoDictionary{"infoDictionary"};
    };

    // The application's folder: the folder set by setMainBundlePath, else the one named by the
    // environment variable NSBUNDLE_MAIN_PATH, else the folder holding the executable. Found once
    // (and again after setMainBundlePath): later calls cost one load.
    static NSBundle* mainBundle();
    static void setMainBundlePath(const Ref<NSString>& path);  // nil returns to the default
    // One bundle object per folder; nil when the folder does not exist.
    static NSBundle* bundleWithPath(const Ref<NSString>& path);
    static NSBundle* bundleWithURL(const Ref<NSURL>& url);
    // The bundle holding the class's image: a framework's ".framework" folder (or other bundle
    // folder named with an extension), the folder of a plain shared object, the main bundle for
    // the main executable's classes, or the loaded bundle whose executable holds them.
    static NSBundle* bundleForClass(Class cls);
    // Test hook: when set, bundleForClass answers what the hook answers (it may raise).
    static void setBundleForClassOverride(std::function<NSBundle*(Class)> hook);
    // Bundles whose executable was loaded through loadAndReturnError.
    static Ref<NSArray> allLoadedBundles();

    Ref<NSString> bundlePath() const { return path_; }
    Ref<NSString> resourcePath() const { return path_; }
    Ref<NSURL> bundleURL() const;
    Ref<NSURL> resourceURL() const { return bundleURL(); }
    // Info.plist's CFBundleExecutable, else the folder's name without its extension; the running
    // executable for the main bundle. nil when there is none.
    Ref<NSString> executablePath() const;
    Ref<NSURL> executableURL() const;

    Ref<NSDictionary> infoDictionary() const;  // the contents of Info.plist, empty when absent
    id objectForInfoDictionaryKey(NSString* key) const;
    Ref<NSString> bundleIdentifier() const;

    // Resources: "<name>.<ext>" in the bundle folder (or subdirectory), then in en.lproj and
    // Base.lproj. A name with its extension may be given with an empty type.
    Ref<NSString> pathForResource(NSString* name, NSString* ext, NSString* subdirectory = nullptr) const;
    Ref<NSURL> URLForResource(NSString* name, NSString* ext, NSString* subdirectory = nullptr) const;
    // Every file with the extension in the folder (or subdirectory), sorted by name; all files for
    // an empty extension.
    Ref<NSArray> pathsForResourcesOfType(NSString* ext, NSString* subdirectory = nullptr) const;
    Ref<NSArray> URLsForResourcesWithExtension(NSString* ext, NSString* subdirectory = nullptr) const;

    // The text of a key in "<table or Localizable>.strings" (in the bundle folder, en.lproj or
    // Base.lproj; either the "key" = "value"; text form or a property list). A missing key answers
    // value when it is not empty, else the key.
    Ref<NSString> localizedStringForKey(NSString* key, NSString* value, NSString* table) const;
    // The platform's localizations found in the folder ("en", "Base", ...), sorted.
    Ref<NSArray> localizations() const;

    // Loads the executable (dlopen), posts NSBundleDidLoadNotification with the bundle as object,
    // then runs the new images' load functions. NO and an error when it cannot be loaded.
    bool loadAndReturnError(Ref<NSError>* error = nullptr);
    bool load() { return loadAndReturnError(nullptr); }
    bool isLoaded() const;
    // The address of an exported function of the bundle's executable (loading it when needed),
    // nil when absent: CFBundleGetFunctionPointerForName.
    void* functionPointerForName(std::string_view name);

private:
    Ref<NSDictionary> readInfo() const;
    Ref<NSDictionary> stringsTable(const std::string& table) const;

    Ref<NSString> path_;
    void* handle_ = nullptr;
    mutable Ref<NSDictionary> info_;
    mutable Ref<NSMutableDictionary> tables_;
};

// CFBundle stand-ins over NSBundle.
inline void* CFBundleGetFunctionPointerForName(NSBundle* bundle, std::string_view name) {
    return bundle ? bundle->functionPointerForName(name) : nullptr;
}

namespace objc {
// Parses the text form of a strings table ("key" = "value"; with comments); nil when malformed.
Ref<NSDictionary> parseStringsText(std::string_view text);
}  // namespace objc
