// Vantora_iOS_main's bodies, shared by its two files: the root and its folders
// (Vantora_iOS_main.cpp) and the packaging (Vantora_iOS_main+Packaging.cpp).
#pragma once

#include "Packaging/Vantora_iOS_main.h"

// Being nested in the class, these functions can reach its private fields. They are static and
// take the receiver as an explicit first argument, the class for class methods and the instance
// for the others, because the runtime calls them as method bodies. Callers elsewhere go through
// the selectors instead.
struct Vantora_iOS_main::Impl {
    // The root, its collaborators and folders (Vantora_iOS_main.cpp).
    static Vantora_iOS_main* sharedKZT(Class);
    static Ref<NSString> versionString(Class);
    static Ref<NSURL> getTempDirectoryURL(Class);
    // Returns the superclass's answer, nil when that init fails, and fills the fields through
    // self.
    static Ref<NSObject> init(Vantora_iOS_main* self);
    // Expects init to have stored the working folder's address, and does nothing when that is nil.
    static void createDumpDirectory(Vantora_iOS_main* self);
    static void dumpFonts(Vantora_iOS_main* self);
    static ZvViewHierarchyDumper* viewHierarchyDumper(Vantora_iOS_main* self);
    static KZTSupplementaryDumper* supplementaryDumper(Vantora_iOS_main* self);
    static Ref<KZTMetaDataProvider> metadataProvider(Vantora_iOS_main* self);
    static Ref<KZTCustomFontsDumper> customFontsDumper(Vantora_iOS_main* self);
    static Ref<KZTClassImplementationDumper> classImplementationDumper(Vantora_iOS_main* self);
    static Ref<NSString> marqueeDirectory(Vantora_iOS_main* self);
    static Ref<NSString> screenshotDirectory(Vantora_iOS_main* self);
    static bool screenshotOnly(Vantora_iOS_main* self);
    static Ref<NSURL> kztLibTempDirectoryURL(Vantora_iOS_main* self);
    // Has an answer even when MARQUEE_DIR is unusable, whereas the Baselines and Collections
    // folders below can come back nil.
    static Ref<NSURL> snapshotDirectoryURL(Vantora_iOS_main* self);
    static Ref<NSURL> screenshotDirectoryURL(Vantora_iOS_main* self);
    static Ref<NSURL> baselinesDirectoryURL(Vantora_iOS_main* self);
    static Ref<NSURL> snapshotCollectionsDirectoryURL(Vantora_iOS_main* self);
    static Ref<NSURL> dumpScreenshot_named_orientation_traits(Vantora_iOS_main* self, UIImage* image, NSString* name,
                                                             long orientation, UITraitCollection* traits);
    // Claims its file name before writing, and gives the claim up again on failure.
    static Ref<NSURL> dumpScreenshot_named_model_orientation_traits(Vantora_iOS_main* self, UIImage* image,
                                                                   NSString* name, NSString* model, long orientation,
                                                                   UITraitCollection* traits);
    static void registerRoot(Class cls);

    // Packaging (Vantora_iOS_main+Packaging.cpp).
    static void dumpPackage(Vantora_iOS_main* self, PackageRequest request, PackageCompletion completion);
    // The two callbacks are taken by value, so the body can keep them beyond the call, while the
    // objects come as plain pointers.
    static void dumpIncludingScreenshot(Vantora_iOS_main* self, UIImage* screenshot, UIImage* fullPageScreenshot,
                                        NSString* synopsis, NSString* name, id originFramesAndBounds, long orientation,
                                        UITraitCollection* traits, VantoraSnapshotInfo* snapshotInfo,
                                        ResizeResolutions resizeResolutions, PackageCompletion completion);
    static void dumpVHSCollectionWithName(Vantora_iOS_main* self, NSString* name, NSArray* packageURLs,
                                          UIImage* fullScrollScreenshot, long orientation, UITraitCollection* traits);
    // Called right after registerRoot on the same class, so both sets of methods answer on one
    // object.
    static void registerPackaging(Class cls);
};
