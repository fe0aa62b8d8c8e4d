// Vantora_iOS_main: the root of the capture library.
//
// Load: when the library's image loads, the class's load function runs before the load functions of
// the library's categories (the runtime runs an image's class loads first): it logs
// "Vantora_iOS <version> loaded", installs the vector-animation support when the screenshot services
// provide it (and copies the application's animation files into the working directory when a
// vector-animation player is in the process), then installs the bar-item appearance hook.
//
// The shared instance (`sharedKZT`, made once) holds the collaborators of a capture (the view-
// hierarchy, supplementary and class-implementation dumpers, the font copier, the metadata
// provider) and knows the folders the library writes into:
//
//   working directory   <temporary directory>/Vantora-iOS: the members of the package being made,
//                       the fonts ("fonts") and animation ("animation") folders
//   snapshot directory  MARQUEE_DIR when set and usable (made with its parents when missing), else the
//                       temporary directory itself; the .vhs packages go there
//   screenshot dir.     SCREENSHOT_DIR, the same way; the stand-alone screenshots go there
//   Collections         <snapshot directory>/Collections: the .vhscollection archives
//   Baselines           <snapshot directory>/Baselines
//
// The environment is read once, when the instance is made; each folder is resolved at its first use
// and kept (Collections and Baselines only once they exist).
//
// Packaging (dumpPackage:withCompletionHandler:, one package per captured state, its makings handed
// over as one PackageRequest) writes the documents of the capture into the working directory and zips its contents into "<file name>.vhs" in the snapshot
// directory: the view-hierarchy document zipped with its folder name in front, screenshot.png,
// screenshot-fullpage.png (with a screenshot only), thumbnail.jpg, synopsis.txt,
// original-frames-bounds.json, Info.plist (the metadata), supplementary.json, the resources the dump
// promised, implementation.json, snapshot-info.json, resolutions/<key>.json, fonts/, animation/. The
// members follow the platform's listing order of the working directory (by name). A package first
// clears what an earlier package left in the working directory (all but the fonts and animation
// folders and the resolutions folder itself), and removes its own members again once the package is
// made or has failed; snapshot-info.json stays until the next package. "KZTPostCaptureNotification"
// is posted once per package, also when it fails, so that the registered objects leave their capture
// state.
//
// The completion is called exactly once: (package URL, file name, metadata) on success; on failure
// (nil, message, details): the exception's reason and user info when the hierarchy dump raised, the
// dumper's error when no hierarchy document was made, or "zip error" with {"error": "zip error",
// "path": <archive path>} when an archive could not be written (the partial package is removed). It
// runs within the call unless the dump promised resources, which the supplementary dumper waits for
// (bounded by its time-out); then it runs later on the main queue. One package at a time: they share
// the working directory.
//
// The collection (dumpVHSCollectionWithName:...) zips the packages of a scrolled capture and
// "fullscroll-screenshot.png" into Collections/<file name>.vhscollection. The packages stay where
// they are (they are still to be handed to the runner); the full-scroll PNG is removed once zipped.
// A failure is only logged: "zip error - failed archiving VHS collection at path <file name>".
#pragma once

#include <functional>

#include "Documents/KZTClassImplementationDumper.h"
#include "Documents/KZTCustomFontsDumper.h"
#include "Documents/KZTSupplementaryDumper.h"
#include "Documents/ZvViewHierarchyDumper.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSURL.h"
#include "Packaging/KZTMetaDataProvider.h"
#include "Packaging/Vantora_iOSVersion.h"
#include "Requests/VantoraSnapshotInfo.h"
#include "UIKit/UIImage.h"
#include "UIKit/UITraitCollection.h"

class OBJC_EXPORT Vantora_iOS_main : public NSObject {
    OBJC_CLASS(Vantora_iOS_main, NSObject)
public:
    // Answers the package bytes of the other screen resolutions, keyed "<width>x<height>".
    using ResizeResolutions = std::function<Ref<NSDictionary>()>;
    // While a package asks for its resolutions (main thread), the one making them hands each document
    // over as soon as it is made, so that its member is written and deflated while the next is made;
    // the answer still holds them all. Outside of that ask, nothing happens.
    static void handOverResolutionDocument(NSString* key, NSData* bytes);
    // (package URL, file name, metadata) or (nil, failure message, details).
    using PackageCompletion = std::function<void(NSURL* packageURL, NSString* fileNameOrMessage, NSDictionary* metadataOrDetails)>;
    // What one package is made of, as the capture hands it over.
    struct PackageRequest {
        Ref<UIImage> screenshot;                 // screenshot.png and thumbnail.jpg; none: neither
        Ref<UIImage> fullPageScreenshot;         // screenshot-fullpage.png, with a screenshot only
        Ref<NSString> synopsis;                  // synopsis.txt
        Ref<NSString> name;                      // the base of the file name
        Ref<objc_object> originFramesAndBounds;  // original-frames-bounds.json (a JSON object)
        long orientation = 0;                    // the file name and the metadata
        Ref<UITraitCollection> traits;           // the file name and the metadata
        Ref<VantoraSnapshotInfo> snapshotInfo;   // snapshot-info.json (the default request for none)
        ResizeResolutions resizeResolutions;     // resolutions/, asked once the promised resources are in
    };

    struct sel : NSObject::sel {
        // Class methods.
        static inline const objc::Sel<Vantora_iOS_main*()> sharedKZT{"sharedKZT"};
        // "<CFBundleShortVersionString>.<CFBundleVersion>" of the library's own bundle.
        static inline const objc::Sel<Ref<NSString>()> versionString{"versionString"};
        static inline const objc::Sel<Ref<NSURL>()> getTempDirectoryURL{"getTempDirectoryURL"};

        // Run once by sharedKZT after init.
        static inline const objc::Sel<void()> createDumpDirectory{"createDumpDirectory"};
        static inline const objc::Sel<void()> dumpFonts{"dumpFonts"};

        // Collaborators and settings.
        static inline const objc::Sel<ZvViewHierarchyDumper*()> viewHierarchyDumper{"viewHierarchyDumper"};
        static inline const objc::Sel<KZTSupplementaryDumper*()> supplementaryDumper{"supplementaryDumper"};
        static inline const objc::Sel<Ref<KZTMetaDataProvider>()> metadataProvider{"metadataProvider"};
        static inline const objc::Sel<Ref<KZTCustomFontsDumper>()> customFontsDumper{"customFontsDumper"};
        static inline const objc::Sel<Ref<KZTClassImplementationDumper>()> classImplementationDumper{"classImplementationDumper"};
        static inline const objc::Sel<Ref<NSString>()> marqueeDirectory{"marqueeDirectory"};
        static inline const objc::Sel<Ref<NSString>()> screenshotDirectory{"screenshotDirectory"};
        static inline const objc::Sel<bool()> screenshotOnly{"screenshotOnly"};

        // Folders.
        static inline const objc::Sel<Ref<NSURL>()> kztLibTempDirectoryURL{"kztLibTempDirectoryURL"};
        static inline const objc::Sel<Ref<NSURL>()> snapshotDirectoryURL{"snapshotDirectoryURL"};
        static inline const objc::Sel<Ref<NSURL>()> screenshotDirectoryURL{"screenshotDirectoryURL"};
        static inline const objc::Sel<Ref<NSURL>()> baselinesDirectoryURL{"baselinesDirectoryURL"};
        static inline const objc::Sel<Ref<NSURL>()> snapshotCollectionsDirectoryURL{"snapshotCollectionsDirectoryURL"};

        // Stand-alone screenshots: the PNG's URL in the screenshot directory, nil when it could not
        // be written. The file name takes a value of the name's counter.
        static inline const objc::Sel<Ref<NSURL>(UIImage*, NSString*, long, UITraitCollection*)>
            dumpScreenshot_named_orientation_traits{"dumpScreenshot:named:orientation:traits:"};
        static inline const objc::Sel<Ref<NSURL>(UIImage*, NSString*, NSString*, long, UITraitCollection*)>
            dumpScreenshot_named_model_orientation_traits{"dumpScreenshot:named:model:orientation:traits:"};

        // Packaging: one package of the request, its outcome to the completion.
        static inline const objc::Sel<void(PackageRequest, PackageCompletion)> dumpPackage{"dumpPackage:withCompletionHandler:"};
        // The same with the request's values one by one (screenshot, full-page screenshot, synopsis,
        // name, frames and bounds object, orientation, traits, request, resolutions, completion), for
        // a caller that names the message.
        static inline const objc::Sel<void(UIImage*, UIImage*, NSString*, NSString*, id, long, UITraitCollection*,
                                           VantoraSnapshotInfo*, ResizeResolutions, PackageCompletion)>
            dumpIncludingScreenshot{
                "dumpIncludingScreenshot:fullPageScreenshot:synopsis:named:originFramesAndBounds:orientation:traits:"
                "snapshotInfo:resizeResolutions:withCompletionHandler:"};
        // name, package URLs, full-scroll screenshot, orientation, traits.
        static inline const objc::Sel<void(NSString*, NSArray*, UIImage*, long, UITraitCollection*)> dumpVHSCollectionWithName{
            "dumpVHSCollectionWithName:snapshotsURLs:fullScrollScreenshot:orientation:traits:"};
    };

    static Vantora_iOS_main* sharedKZT() { return objc::send(class_(), sel::sharedKZT); }
    static Ref<NSString> versionString() { return objc::send(class_(), sel::versionString); }
    static Ref<NSURL> getTempDirectoryURL() { return objc::send(class_(), sel::getTempDirectoryURL); }

    Ref<KZTMetaDataProvider> metadataProvider() { return objc::send(this, sel::metadataProvider); }
    Ref<NSURL> kztLibTempDirectoryURL() { return objc::send(this, sel::kztLibTempDirectoryURL); }
    Ref<NSURL> snapshotDirectoryURL() { return objc::send(this, sel::snapshotDirectoryURL); }
    Ref<NSURL> screenshotDirectoryURL() { return objc::send(this, sel::screenshotDirectoryURL); }
    Ref<NSURL> baselinesDirectoryURL() { return objc::send(this, sel::baselinesDirectoryURL); }
    Ref<NSURL> snapshotCollectionsDirectoryURL() { return objc::send(this, sel::snapshotCollectionsDirectoryURL); }
    bool screenshotOnly() { return objc::send(this, sel::screenshotOnly); }
    void dumpPackage(PackageRequest request, PackageCompletion completion) {
        objc::send(this, sel::dumpPackage, std::move(request), std::move(completion));
    }
    Ref<NSURL> dumpScreenshot(UIImage* image, NSString* name, long orientation, UITraitCollection* traits) {
        return objc::send(this, sel::dumpScreenshot_named_orientation_traits, image, name, orientation, traits);
    }
    Ref<NSURL> dumpScreenshot(UIImage* image, NSString* name, NSString* model, long orientation, UITraitCollection* traits) {
        return objc::send(this, sel::dumpScreenshot_named_model_orientation_traits, image, name, model, orientation, traits);
    }

private:
    ZvViewHierarchyDumper* viewHierarchyDumper_ = nullptr;      // the shared dumper (lives as long as the process)
    KZTSupplementaryDumper* supplementaryDumper_ = nullptr;     // the shared dumper (lives as long as the process)
    Ref<NSURL> snapshotDirectoryURL_;
    Ref<NSURL> screenshotDirectoryURL_;
    Ref<NSURL> baselinesDirectoryURL_;
    Ref<NSURL> snapshotCollectionsDirectoryURL_;
    Ref<KZTMetaDataProvider> metadataProvider_;
    Ref<NSString> marqueeDirectory_;
    Ref<NSString> screenshotDirectory_;
    Ref<NSURL> kztLibTempDirectoryURL_;
    Ref<KZTCustomFontsDumper> customFontsDumper_;
    Ref<KZTClassImplementationDumper> classImplementationDumper_;
    bool screenshotOnly_ = false;
};
