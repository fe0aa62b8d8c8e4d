// Vantora_iOS_main: the .vhs package of one captured state and the .vhscollection of a scrolled
// capture.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSValue.h"
#include "Foundation/dispatch.h"
#include "Packaging/KZTZipArchive.h"
#include "Packaging/Vantora_iOS_main_internal.h"
#include "Support/KZTNotifications.h"

namespace {

// What a package writes into the working directory under fixed names (the resources and the
// hierarchy document's zip are named per package).
const char* const kMemberNames[] = {
    "screenshot.png", "screenshot-fullpage.png", "thumbnail.jpg", "synopsis.txt", "original-frames-bounds.json",
    "Info.plist",     "supplementary.json",      "implementation.json",
};

NSFileManager* files() { return NSFileManager::defaultManager(); }

bool writeData(const Ref<NSData>& data, const Ref<NSURL>& url) { return data && data->writeToURL(url, NSDataWritingAtomic); }

void removeItem(const Ref<NSURL>& url) {
    if (url && files()->fileExistsAtPath(url->path())) files()->removeItemAtURL(url);
}

// Removes what an earlier package may have left in the working directory (a process that ended while
// packaging): the members with fixed names, hierarchy documents and their zips, and the resolution
// files. The fonts and the animation files stay.
void clearLeftovers(const Ref<NSURL>& workingDirectory) {
    for (const char* name : kMemberNames) removeItem(workingDirectory->URLByAppendingPathComponent(name));
    Ref<NSArray> names = files()->contentsOfDirectoryAtPath(workingDirectory->path());
    if (names)
        for (auto* name : names->of<NSString>())
            if (name && (name->hasSuffix(".viewhierarchy") || name->hasSuffix(".viewhierarchy.zip")))
                removeItem(workingDirectory->URLByAppendingPathComponent(name));
    Ref<NSURL> resolutions = workingDirectory->URLByAppendingPathComponent("resolutions");
    Ref<NSArray> resolutionFiles = files()->contentsOfDirectoryAtPath(resolutions->path());
    if (resolutionFiles)
        for (auto* name : resolutionFiles->of<NSString>())
            if (name) removeItem(resolutions->URLByAppendingPathComponent(name));
}

// One package on its way: what it made so far and how it ends.
struct Package {
    Ref<Vantora_iOS_main> root;
    Ref<NSURL> workingDirectory;
    Ref<NSString> fileName;
    Ref<NSMutableArray> made = NSMutableArray::array();  // files added to the working directory
    Ref<NSDictionary> metadata;
    Ref<NSURL> hierarchyZipURL;
    bool withScreenshot = false;
    Vantora_iOS_main::PackageCompletion completion;
    // Work that goes on off the main thread while the documents are made: the view hierarchy's
    // archive, the screenshots' encoding. What is archived or removed waits for it.
    // The work may use the package: it is not freed before the work ends (see ~Package).
    dispatch_group_t background = dispatch_group_create();
    std::atomic<bool> hierarchyZipFailed{false};

    void list(const Ref<NSURL>& url) { made->addObject(url); }
    void offMain(std::function<void()> work) {
        dispatch_group_async(background, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), std::move(work));
    }
    // The screenshots and the thumbnail, each listed before it is written: a file that could not be
    // written is simply not there.
    void writeImages(UIImage* screenshot, UIImage* fullPageScreenshot) {
        Ref<NSURL> png = workingDirectory->URLByAppendingPathComponent("screenshot.png");
        Ref<NSURL> fullPage = fullPageScreenshot ? workingDirectory->URLByAppendingPathComponent("screenshot-fullpage.png") : nil;
        Ref<NSURL> thumbnail = workingDirectory->URLByAppendingPathComponent("thumbnail.jpg");
        for (const Ref<NSURL>& url : {png, fullPage, thumbnail})
            if (url) list(url);
        offMain([shot = Ref<UIImage>(screenshot), full = Ref<UIImage>(fullPageScreenshot), png, fullPage, thumbnail] {
            try {
                writeData(UIImagePNGRepresentation(shot.get()), png);
                if (full) writeData(UIImagePNGRepresentation(full.get()), fullPage);
                writeData(UIImageJPEGRepresentation(shot.get(), 0.0), thumbnail);
            } catch (const std::exception& e) {
                NSLog("Vantora_iOS screenshot not written: %s", e.what());
            }
        });
    }
    // The view hierarchy's document zipped with its folder name in front; the folder goes once it is.
    void zipHierarchy(const Ref<NSURL>& hierarchy) {
        hierarchyZipURL = hierarchy->URLByAppendingPathExtension("zip");
        list(hierarchyZipURL);
        offMain([this, hierarchy] {
            if (KZTZipArchive::zipDirectory(hierarchy->path(), hierarchyZipURL->path(), true)) removeItem(hierarchy);
            else hierarchyZipFailed = true;
        });
    }
    ~Package() { waitForBackground(); }  // a package dropped on the way leaves no writer behind
    void waitForBackground() { dispatch_group_wait(background, DISPATCH_TIME_FOREVER); }
    // Every package, made or failed, leaves nothing of its own in the working directory: its members,
    // the request and the fonts (copied again for the next package) go; the animation files, written
    // once at load, stay.
    void removeMade() {
        waitForBackground();
        for (auto* url : made->of<NSURL>()) removeItem(Ref<NSURL>(url));
        made->removeAllObjects();
        removeItem(workingDirectory->URLByAppendingPathComponent("snapshot-info.json"));
        removeItem(workingDirectory->URLByAppendingPathComponent("fonts"));
    }
    // Every package, made or failed, ends the capture state of the registered objects.
    void finish(const Ref<NSURL>& url, const Ref<NSString>& text, const Ref<NSDictionary>& details) {
        NSNotificationCenter::defaultCenter()->postNotificationName(KZTPostCaptureNotification, nullptr);
        if (completion) completion(url, text, details);
    }
    void fail(const Ref<NSString>& message, const Ref<NSDictionary>& details) {
        removeMade();
        finish(nullptr, message, details);
    }
    void failZip(const Ref<NSURL>& archive) {
        Ref<NSString> path = archive->path();
        fail("zip error"_ns, NSDictionary::dictionaryWithPairs({{"error"_ns, "zip error"_ns}, {"path"_ns, path}}));
    }
};

// Step 14: the resources are in; the resolution files, the archive, the clean-up.
void completePackage(const std::shared_ptr<Package>& package, NSArray* resources,
                     const Vantora_iOS_main::ResizeResolutions& resizeResolutions) {
    if (resources)
        for (auto* url : resources->of<NSURL>())
            if (url) package->list(Ref<NSURL>(url));
    Ref<NSDictionary> resolutions = resizeResolutions ? resizeResolutions() : nil;
    if (resolutions && resolutions->count() > 0) {
        Ref<NSURL> folder = package->workingDirectory->URLByAppendingPathComponent("resolutions");
        if (!files()->fileExistsAtPath(folder->path())) files()->createDirectoryAtURL(folder, true, nil);
        resolutions->forEach([&](id key, id value) {
            auto* name = objc::dyn<NSString>(key);
            auto* bytes = objc::dyn<NSData>(value);
            if (!name || !bytes || name->containsString("/")) return;
            Ref<NSURL> file = folder->URLByAppendingPathComponent(name->utf8() + ".json");
            if (writeData(bytes, file)) package->list(file);
        });
    }
    Ref<NSURL> snapshots = objc::send(package->root, Vantora_iOS_main::sel::snapshotDirectoryURL);
    Ref<NSURL> packageURL = snapshots->URLByAppendingPathComponent(package->fileName->utf8() + ".vhs");
    package->waitForBackground();
    if (package->hierarchyZipFailed) {
        package->failZip(package->hierarchyZipURL);
        return;
    }
    if (!KZTZipArchive::zipDirectory(package->workingDirectory->path(), packageURL->path(), false)) {
        removeItem(packageURL);  // a partial archive is no package
        package->failZip(packageURL);
        return;
    }
    NSLog("Vantora_iOS snapshot%@ created at %@", package->withScreenshot ? " (with screenshot)"_ns : ""_ns, packageURL);
    package->removeMade();
    package->finish(packageURL, package->fileName, package->metadata);
}

}  // namespace

void Vantora_iOS_main::Impl::dumpIncludingScreenshot(Vantora_iOS_main* self, UIImage* screenshot, UIImage* fullPageScreenshot,
                                                     NSString* synopsis, NSString* name, id originFramesAndBounds,
                                                     long orientation, UITraitCollection* traits,
                                                     VantoraSnapshotInfo* snapshotInfo, ResizeResolutions resizeResolutions,
                                                     PackageCompletion completion) {
    auto package = std::make_shared<Package>();
    package->root = Ref<Vantora_iOS_main>(self);
    package->workingDirectory = self->kztLibTempDirectoryURL_;
    package->withScreenshot = screenshot != nullptr;
    package->completion = std::move(completion);
    Ref<NSURL> work = package->workingDirectory;
    if (!files()->fileExistsAtPath(work->path())) files()->createDirectoryAtURL(work, true, nil);
    clearLeftovers(work);
    // The fonts go with every package: the previous one took its copies away.
    if (!files()->fileExistsAtPath(work->URLByAppendingPathComponent("fonts")->path())) objc::send(self, sel::dumpFonts);

    // 1-2. The moment, the identifier and the name of the package.
    Ref<NSDate> date = NSDate::date();
    Ref<NSUUID> uuid = NSUUID::UUID();
    package->fileName = self->metadataProvider_->fileName(name ? name : ""_ns, orientation, traits);
    Ref<NSURL> hierarchy = work->URLByAppendingPathComponent(package->fileName->utf8() + ".viewhierarchy");
    package->list(hierarchy);

    // 3-4. The view-hierarchy document. Without its first answer there is no document to view.
    ZvViewHierarchyDumper* dumper = self->viewHierarchyDumper_;
    Ref<NSError> dumpError;
    try {
        dumper->dumpViewHierarchyToURL(hierarchy, &dumpError);
    } catch (const objc::Exception& e) {
        Ref<NSException> exception = NSException::from(e);
        dumper->setPhase1Response(nil);  // no answer of an earlier dump stays for a later merge
        NSLog("Vantora_iOS dump failed, reason: %@", exception->reason());
        package->fail(Ref<NSString>(exception->reason()), Ref<NSDictionary>(exception->userInfo()));
        return;
    }
    if (!files()->fileExistsAtPath(hierarchy->path()) || !dumper->phase1Response()) {
        dumper->setPhase1Response(nil);
        Ref<NSString> message = dumpError ? dumpError->localizedDescription() : nil;
        package->fail(message, Ref<NSDictionary>(dumpError ? dumpError->userInfo() : nullptr));
        return;
    }

    // 5-6. The document zipped with its folder name in front (while the rest is made).
    package->zipHierarchy(hierarchy);

    // 7-10. Screenshots, synopsis, frames, metadata.
    if (screenshot) package->writeImages(screenshot, fullPageScreenshot);
    if (synopsis) {
        Ref<NSURL> text = work->URLByAppendingPathComponent("synopsis.txt");
        if (synopsis->writeToURL(text, true, NSUTF8StringEncoding)) package->list(text);
    }
    if (originFramesAndBounds) {
        Ref<NSURL> frames = work->URLByAppendingPathComponent("original-frames-bounds.json");
        Ref<NSData> json = NSJSONSerialization::dataWithJSONObject(Ref<objc_object>(originFramesAndBounds), 0);
        if (writeData(json, frames)) package->list(frames);
    }
    Ref<NSMutableDictionary> metadata = self->metadataProvider_->metadata(package->fileName, orientation, traits, date, uuid);
    package->metadata = metadata;
    Ref<NSURL> info = work->URLByAppendingPathComponent("Info.plist");
    if (writeData(NSPropertyListSerialization::dataWithPropertyList(metadata, NSPropertyListXMLFormat_v1_0, 0), info))
        package->list(info);

    // 11-12. The supplementary and class-implementation documents.
    KZTSupplementaryDumper* supplementary = self->supplementaryDumper_;
    Ref<NSURL> supplementaryURL = work->URLByAppendingPathComponent("supplementary.json");
    package->list(supplementaryURL);  // a document the dumper could not finish goes too
    supplementary->dumpSupplementaryPropertiesToURL(supplementaryURL, nullptr);
    Ref<NSDictionary> merged = supplementary->mergeSupplementaryWith(dumper->phase1Response());
    Ref<NSURL> implementation = work->URLByAppendingPathComponent("implementation.json");
    package->list(implementation);
    self->classImplementationDumper_->dump(merged, implementation, nullptr);
    dumper->setPhase1Response(nil);

    // 13. The request.
    Ref<NSDictionary> request = snapshotInfo ? snapshotInfo->dictionary() : VantoraSnapshotInfo::new_()->dictionary();
    writeData(NSJSONSerialization::dataWithJSONObject(request, 0), work->URLByAppendingPathComponent("snapshot-info.json"));

    // 14. The promised resources, then the archive.
    supplementary->getAsyncResourcesWithCompletion([package, resizeResolutions](NSArray* resources) {
        completePackage(package, resources, resizeResolutions);
    });
}

void Vantora_iOS_main::Impl::dumpVHSCollectionWithName(Vantora_iOS_main* self, NSString* name, NSArray* packageURLs,
                                                       UIImage* fullScrollScreenshot, long orientation,
                                                       UITraitCollection* traits) {
    Ref<NSURL> snapshots = objc::send(self, sel::snapshotDirectoryURL);
    Ref<NSURL> png = snapshots->URLByAppendingPathComponent("fullscroll-screenshot.png");
    if (fullScrollScreenshot) writeData(UIImagePNGRepresentation(fullScrollScreenshot), png);
    NSArray::Items paths;
    if (packageURLs)
        for (id url : packageURLs->items())
            if (auto* fileURL = objc::dyn<NSURL>(url)) paths.push_back(fileURL->path());
    paths.push_back(png->path());

    Ref<NSString> fileName = NSString::stringWithFormat(
        "%@.vhscollection", self->metadataProvider_->fileName(name ? name : ""_ns, orientation, traits));
    Ref<NSURL> collections = objc::send(self, sel::snapshotCollectionsDirectoryURL);
    Ref<NSArray> list = NSArray::arrayWithVector(std::move(paths));
    if (!collections || !KZTZipArchive::zipFiles(list, collections->URLByAppendingPathComponent(fileName)->path())) {
        NSLog("zip error - failed archiving VHS collection at path %@", fileName);
        return;
    }
    // The packages are still to be handed to the runner (and uploaded): only the full-scroll
    // screenshot, which lives on in the collection alone, is removed.
    removeItem(png);
}

void Vantora_iOS_main::Impl::registerPackaging(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(dumpIncludingScreenshot),
        OBJC_METHOD(dumpVHSCollectionWithName),
    });
}
