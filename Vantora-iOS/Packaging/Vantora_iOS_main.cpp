/*
 * Makes the one shared instance of the capture library, settles the folders it writes into, writes
 * stand-alone screenshots and ties these bodies to their selectors. Calls arrive as messages: a
 * selector is sent to the class or the instance, and the runtime lands in the Impl function
 * registered for it, with the receiver as first argument. init reads the settings and stores the
 * working folder's address, so it has to come before the steps that fill that folder. The other
 * folders are worked out on demand and cached in the instance. Loading the class uses the working
 * folder through a class method, without making the instance.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "Encoders/Bars/UIBarItemProxyAppearanceHook.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "Packaging/KZTClaims.h"
#include "Packaging/Vantora_iOS_main_internal.h"

namespace {

// The vector-animation support of the screenshot services, reached by name.
struct VectorAnimation {
    // Both messages go to the class object itself, so the load function looks them up as class
    // methods before sending.
    static inline const objc::Sel<bool()> hookToVectorAnimation{"hookToVectorAnimation"};
    static inline const objc::Sel<Ref<NSURL>(NSURL*)> dumpToURL{"dumpToURL:"};
};

Ref<NSString> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? NSStr(value) : nil;
}

// The match is exact: "YES" gives true, while "yes", "1" or an unset variable give false.
bool environmentIsYes(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "YES") == 0;
}

// A folder named by the environment when it is one or can be made (with its parents), else the
// temporary directory.
Ref<NSURL> usableFolderOr(NSString* path, const Ref<NSURL>& fallback) {
    if (!path || path->length() == 0) return fallback;
    NSFileManager* files = NSFileManager::defaultManager();
    bool isFolder = false;
    bool exists = files->fileExistsAtPath(Ref<NSString>(path), &isFolder);
    // Three outcomes: an existing folder is used, a missing one is made, and a path held by a
    // plain file fails both halves and falls through to the fallback. A failed creation ends there
    // too, its error dropped by the nil argument.
    if ((exists && isFolder) || (!exists && files->createDirectoryAtPath(Ref<NSString>(path), true, nil)))
        return NSURL::fileURLWithPath(Ref<NSString>(path), true);
    return fallback;
}

// A folder below the snapshot directory, when it is one or can be made: for the user alone when the
// snapshot directory is the shared temporary folder.
Ref<NSURL> existingOrMadeFolder(const Ref<NSURL>& url, bool ownerOnly) {
    NSFileManager* files = NSFileManager::defaultManager();
    bool isFolder = false;
    // A folder already there is returned with its permissions untouched; a plain file of that name
    // gives nil.
    if (files->fileExistsAtPath(url->path(), &isFolder)) return isFolder ? url : nil;
    // Octal 0700 lets the owner read, write and enter, and gives group and others nothing. With
    // nil attributes the system's defaults apply.
    Ref<NSDictionary> attributes = ownerOnly ? NSDictionary::dictionaryWithPairs({{NSFilePosixPermissions, NSInt(0700)}}) : nil;
    return files->createDirectoryAtURL(url, true, attributes) ? url : nil;
}

}  // namespace

Vantora_iOS_main* Vantora_iOS_main::Impl::sharedKZT(Class) {
    static dispatch_once_t once;
    static Vantora_iOS_main* shared = nullptr;
    // Threads arriving during the first call wait for the block to end, so none gets the instance
    // before both setup steps have run. Nothing called from the block may ask for sharedKZT, since
    // re-entering the same dispatch_once deadlocks.
    dispatch_once(&once, [] {
        Ref<Vantora_iOS_main> made = Vantora_iOS_main::allocInit(NSObject::sel::init);
        // The working folder is secured first because the fonts are copied to a place below it.
        objc::send(made, sel::createDumpDirectory);
        objc::send(made, sel::dumpFonts);
        shared = made.release();  // lives as long as the process
    });
    return shared;
}

Ref<NSString> Vantora_iOS_main::Impl::versionString(Class cls) {
    // Asks for the bundle that holds this class, which need not be the application's main bundle.
    // For example, "2.1" and "345" give "2.1.345".
    NSBundle* bundle = NSBundle::bundleForClass(cls);
    id shortVersion = bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"_ns) : nullptr;
    id build = bundle ? bundle->objectForInfoDictionaryKey("CFBundleVersion"_ns) : nullptr;
    return NSString::stringWithFormat("%@.%@", shortVersion, build);
}

// "Vantora-iOS" in the temporary folder, this process's own: a process capturing beside another in
// the same temporary folder works in "Vantora-iOS-2" (and so on), so that no two processes share the
// members of the packages they are making. nil, said in the log, when no folder can be had there (a
// capture then fails with the reason).
Ref<NSURL> Vantora_iOS_main::Impl::getTempDirectoryURL(Class) {
    Ref<NSURL> temporary = NSFileManager::defaultManager()->temporaryDirectory();
    std::string why;
    std::string folder = kzt::workingFolderIn(temporary->path()->utf8(), &why);
    // An empty string is the failure signal here, with the reason left in why.
    if (folder.empty()) {
        NSLog("Vantora_iOS has no working folder: %s", why);
        return nil;
    }
    return NSURL::fileURLWithPath(NSStr(folder), true);
}

Ref<NSObject> Vantora_iOS_main::Impl::init(Vantora_iOS_main* self) {
    // The superclass's init runs first, and a nil answer ends the method before a field is
    // touched.
    Ref<NSObject> base = objc::sendSuper(self, Vantora_iOS_main::class_(), NSObject::sel::init);
    if (!base) return nil;
    self->viewHierarchyDumper_ = ZvViewHierarchyDumper::sharedDumper();
    // The flag is set on the shared dumper, so it holds for other users of that dumper in the
    // process as well.
    self->viewHierarchyDumper_->setFetchEncodedLayers(environmentIsYes("KZT_REQUEST_ENCODED_LAYERS"));
    self->supplementaryDumper_ = KZTSupplementaryDumper::sharedDumper();
    self->metadataProvider_ = KZTMetaDataProvider::new_();
    self->marqueeDirectory_ = environmentValue("MARQUEE_DIR");
    self->screenshotDirectory_ = environmentValue("SCREENSHOT_DIR");
    // This may be nil. The instance is still made, and the two setup steps check for it.
    self->kztLibTempDirectoryURL_ = objc::send(Vantora_iOS_main::class_(), sel::getTempDirectoryURL);
    self->customFontsDumper_ = KZTCustomFontsDumper::new_();
    self->classImplementationDumper_ = KZTClassImplementationDumper::new_();
    // Needs marqueeDirectory_ assigned above: KZT_SCREENSHOT_ONLY=YES without MARQUEE_DIR gives
    // false.
    self->screenshotOnly_ = self->marqueeDirectory_ && environmentIsYes("KZT_SCREENSHOT_ONLY");
    return base;
}

void Vantora_iOS_main::Impl::createDumpDirectory(Vantora_iOS_main* self) {
    std::string why;
    // A nil address is skipped quietly because getTempDirectoryURL has already logged its reason.
    if (self->kztLibTempDirectoryURL_ && !kzt::keepWorkingFolder(self->kztLibTempDirectoryURL_->path()->utf8(), &why))
        NSLog("Vantora_iOS has no working folder: %s", why);
}

void Vantora_iOS_main::Impl::dumpFonts(Vantora_iOS_main* self) {
    if (!self->kztLibTempDirectoryURL_) return;
    Ref<NSError> ignored;
    // The error is dropped, so a failed font copy does not stop the shared instance from being
    // made.
    self->customFontsDumper_->dumpToURL(self->kztLibTempDirectoryURL_->URLByAppendingPathComponent("fonts"), &ignored);
}

ZvViewHierarchyDumper* Vantora_iOS_main::Impl::viewHierarchyDumper(Vantora_iOS_main* self) { return self->viewHierarchyDumper_; }
KZTSupplementaryDumper* Vantora_iOS_main::Impl::supplementaryDumper(Vantora_iOS_main* self) { return self->supplementaryDumper_; }
Ref<KZTMetaDataProvider> Vantora_iOS_main::Impl::metadataProvider(Vantora_iOS_main* self) { return self->metadataProvider_; }
Ref<KZTCustomFontsDumper> Vantora_iOS_main::Impl::customFontsDumper(Vantora_iOS_main* self) { return self->customFontsDumper_; }
Ref<KZTClassImplementationDumper> Vantora_iOS_main::Impl::classImplementationDumper(Vantora_iOS_main* self) {
    return self->classImplementationDumper_;
}
// Answers the text of the environment, not the folder in use: when that path is unusable,
// snapshotDirectoryURL is the temporary directory instead.
Ref<NSString> Vantora_iOS_main::Impl::marqueeDirectory(Vantora_iOS_main* self) { return self->marqueeDirectory_; }
Ref<NSString> Vantora_iOS_main::Impl::screenshotDirectory(Vantora_iOS_main* self) { return self->screenshotDirectory_; }
bool Vantora_iOS_main::Impl::screenshotOnly(Vantora_iOS_main* self) { return self->screenshotOnly_; }
Ref<NSURL> Vantora_iOS_main::Impl::kztLibTempDirectoryURL(Vantora_iOS_main* self) { return self->kztLibTempDirectoryURL_; }

Ref<NSURL> Vantora_iOS_main::Impl::snapshotDirectoryURL(Vantora_iOS_main* self) {
    // The fallback is cached like a real answer, so a MARQUEE_DIR that becomes usable later is not
    // picked up by this instance.
    if (!self->snapshotDirectoryURL_)
        self->snapshotDirectoryURL_ = usableFolderOr(self->marqueeDirectory_, NSFileManager::defaultManager()->temporaryDirectory());
    return self->snapshotDirectoryURL_;
}

Ref<NSURL> Vantora_iOS_main::Impl::screenshotDirectoryURL(Vantora_iOS_main* self) {
    // Settled apart from the snapshot directory: one can fall back while the other uses its named
    // folder.
    if (!self->screenshotDirectoryURL_)
        self->screenshotDirectoryURL_ = usableFolderOr(self->screenshotDirectory_, NSFileManager::defaultManager()->temporaryDirectory());
    return self->screenshotDirectoryURL_;
}

Ref<NSURL> Vantora_iOS_main::Impl::baselinesDirectoryURL(Vantora_iOS_main* self) {
    // A nil result leaves the field empty, so the next call tries again.
    if (!self->baselinesDirectoryURL_) {
        Ref<NSURL> snapshots = objc::send(self, sel::snapshotDirectoryURL);
        self->baselinesDirectoryURL_ =
            existingOrMadeFolder(snapshots->URLByAppendingPathComponent("Baselines", true), kzt::isTemporaryFolder(snapshots.get()));
    }
    return self->baselinesDirectoryURL_;
}

Ref<NSURL> Vantora_iOS_main::Impl::snapshotCollectionsDirectoryURL(Vantora_iOS_main* self) {
    if (!self->snapshotCollectionsDirectoryURL_) {
        // Sent as a message so that the snapshot directory is resolved before a path is built on
        // it.
        Ref<NSURL> snapshots = objc::send(self, sel::snapshotDirectoryURL);
        self->snapshotCollectionsDirectoryURL_ =
            existingOrMadeFolder(snapshots->URLByAppendingPathComponent("Collections", true), kzt::isTemporaryFolder(snapshots.get()));
    }
    return self->snapshotCollectionsDirectoryURL_;
}

Ref<NSURL> Vantora_iOS_main::Impl::dumpScreenshot_named_orientation_traits(Vantora_iOS_main* self, UIImage* image,
                                                                          NSString* name, long orientation,
                                                                          UITraitCollection* traits) {
    // The cast gives the missing model the NSString* type the selector declares; a bare nullptr
    // has a type of its own.
    return objc::send(self, sel::dumpScreenshot_named_model_orientation_traits, image, name,
                      static_cast<NSString*>(nullptr), orientation, traits);
}

// A screenshot that could not be written is reported as missing (nil), not by an address of a file
// that does not exist.
Ref<NSURL> Vantora_iOS_main::Impl::dumpScreenshot_named_model_orientation_traits(Vantora_iOS_main* self, UIImage* image,
                                                                                NSString* name, NSString* model,
                                                                                long orientation,
                                                                                UITraitCollection* traits) {
    Ref<NSURL> folder = objc::send(self, sel::screenshotDirectoryURL);
    // The name's next number while another process has a screenshot of that name in the folder.
    kzt::ClaimedName named = kzt::claimFileName(folder.get(), ".png", [&] {
        // Captures by reference, so it may run only while this method does. Each run can yield a
        // new name, as fileName draws on a counter.
        return self->metadataProvider_->fileName(name, model, orientation, traits);
    });
    // The claimed name has no extension: the claim takes ".png" with its dot, while this call adds
    // the dot itself.
    Ref<NSURL> url = folder->URLByAppendingPathComponent(named.name)->URLByAppendingPathExtension("png");
    // A null image skips the encoding and leaves through the same failure path as a failed write.
    Ref<NSData> png = image ? UIImagePNGRepresentation(image) : nil;
    // In the shared temporary folder the screenshot is the user's alone.
    foundation::OwnerOnlyScope privately(kzt::isTemporaryFolder(folder.get()) ? url->path()->utf8() : std::string());
    // The atomic option writes to a side file and renames it, so a reader of the folder does not
    // meet half a PNG.
    if (!png || !png->writeToURL(url, NSDataWritingAtomic)) {
        // Gives the name back, as no file will stand behind the claim.
        kzt::releasePath(named.path);
        return nil;
    }
    kzt::keepClaimWhileFileExists(named.path);
    return url;
}

void Vantora_iOS_main::Impl::registerRoot(Class cls) {
    // Binds each selector to its body. A new Impl function also needs an entry here or in
    // registerPackaging, or messages will not reach it.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(sharedKZT),
        OBJC_CLASS_METHOD(versionString),
        OBJC_CLASS_METHOD(getTempDirectoryURL),
        OBJC_METHOD(init),
        OBJC_METHOD(createDumpDirectory),
        OBJC_METHOD(dumpFonts),
        OBJC_METHOD(viewHierarchyDumper),
        OBJC_METHOD(supplementaryDumper),
        OBJC_METHOD(metadataProvider),
        OBJC_METHOD(customFontsDumper),
        OBJC_METHOD(classImplementationDumper),
        OBJC_METHOD(marqueeDirectory),
        OBJC_METHOD(screenshotDirectory),
        OBJC_METHOD(screenshotOnly),
        OBJC_METHOD(kztLibTempDirectoryURL),
        OBJC_METHOD(snapshotDirectoryURL),
        OBJC_METHOD(screenshotDirectoryURL),
        OBJC_METHOD(baselinesDirectoryURL),
        OBJC_METHOD(snapshotCollectionsDirectoryURL),
        OBJC_METHOD(dumpScreenshot_named_orientation_traits),
        OBJC_METHOD(dumpScreenshot_named_model_orientation_traits),
    });
}

OBJC_IMPLEMENTATION(Vantora_iOS_main) {
    Impl::registerRoot(cls);
    Impl::registerPackaging(cls);
}

// The library starts here: the load line first, then the hooks the root installs.
OBJC_LOAD(Vantora_iOS_main) {
    NSLog("Vantora_iOS %@ loaded", Vantora_iOS_main::versionString());
    Class animation = objc::objc_getClass("KZTVectorAnimation");
    // The order matters: each method is looked up before it is sent, since an unknown selector
    // raises, and a false answer from the hook skips the copying.
    if (animation && objc::class_getClassMethod(animation, VectorAnimation::hookToVectorAnimation) &&
        objc::send(static_cast<id>(animation), VectorAnimation::hookToVectorAnimation) &&
        objc::class_getClassMethod(animation, VectorAnimation::dumpToURL)) {
        // Without a working folder only the copying is skipped; the animation hook stays in place.
        if (Ref<NSURL> workingDirectory = Vantora_iOS_main::getTempDirectoryURL())
            objc::send(static_cast<id>(animation), VectorAnimation::dumpToURL, workingDirectory.get());
    }
    UIBarItemProxyAppearanceHook::hook();
}
