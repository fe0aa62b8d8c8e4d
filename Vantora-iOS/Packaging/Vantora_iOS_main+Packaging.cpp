// Vantora_iOS_main: the .vhs package of one captured state and the .vhscollection of a scrolled
// capture.
#include <atomic>
#include <cstdlib>
#include <utility>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSJSONSerialization.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSNotification.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSValue.h"
#include "Foundation/FreePages.h"
#include "Foundation/dispatch.h"
#include "Packaging/KZTClaims.h"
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

// One package on its way: what it is made of, what it made so far and how it ends. Its steps, in the
// order dumpPackage runs them, each write their members into the working directory and list them for
// removal once the package is made or has failed.
struct Package {
    Ref<Vantora_iOS_main> root;
    Vantora_iOS_main::PackageRequest request;
    Vantora_iOS_main::PackageCompletion completion;
    // The root's collaborators and working directory.
    Ref<NSURL> workingDirectory;
    Ref<KZTMetaDataProvider> metadataProvider;
    ZvViewHierarchyDumper* hierarchyDumper = nullptr;
    KZTSupplementaryDumper* supplementaryDumper = nullptr;
    Ref<KZTClassImplementationDumper> implementationDumper;
    // What the steps made.
    Ref<NSURL> snapshots;  // where the package goes
    std::string claimed;   // its path, claimed until it is made (then kept while it is there) or given up
    Ref<NSDate> date;
    Ref<NSUUID> uuid;
    Ref<NSString> fileName;
    Ref<NSURL> hierarchy;
    Ref<NSURL> hierarchyZipURL;
    Ref<NSDictionary> metadata;
    Ref<NSMutableArray> made = NSMutableArray::array();  // files added to the working directory
    // Work that goes on off the main thread while the documents are made: the view hierarchy's
    // archive, the screenshots' encoding. What is archived or removed waits for it.
    // The work may use the package: it is not freed before the work ends (see ~Package).
    dispatch_group_t background = dispatch_group_create();
    std::atomic<bool> hierarchyZipFailed{false};
    std::weak_ptr<Package> self;  // the package's own owner, which what outlives a step keeps

    ~Package() {
        waitForBackground();  // a package dropped on the way leaves no writer behind
        if (!claimed.empty()) kzt::releasePath(claimed);  // a package that failed gives its name up
    }

    // The working directory ready: still this user's folder (made again when missing) and what an
    // earlier package left removed; a package without one fails, saying why. The fonts were copied
    // once, when the root was made, and serve every package; they are copied again only when the app
    // has fonts and their folder went (the temporary folder was cleaned under the running app).
    bool prepareWorkingDirectory(std::string whyNone) {
        std::string why = std::move(whyNone);
        if (!workingDirectory || !kzt::keepWorkingFolder(workingDirectory->path()->utf8(), &why)) {
            Ref<NSString> message = NSString::stringWithFormat("Vantora_iOS cannot make a package: %s", why);
            NSLog("%@", message);
            fail(message, NSDictionary::dictionaryWithPairs({{"error"_ns, message}}));
            return false;
        }
        clearLeftovers(workingDirectory);
        Ref<KZTCustomFontsDumper> fonts = objc::send(root.get(), Vantora_iOS_main::sel::customFontsDumper);
        if (fonts && fonts->customFontsExist() &&
            !files()->fileExistsAtPath(workingDirectory->URLByAppendingPathComponent("fonts")->path()))
            objc::send(root.get(), Vantora_iOS_main::sel::dumpFonts);
        return true;
    }

    // The moment, the identifier and the name of the package: a value of the name's counter, the next
    // one while another process makes or keeps a package of that name in the snapshot directory.
    void nameThePackage() {
        date = NSDate::date();
        uuid = NSUUID::UUID();
        snapshots = objc::send(root.get(), Vantora_iOS_main::sel::snapshotDirectoryURL);
        kzt::ClaimedName named = kzt::claimFileName(snapshots.get(), ".vhs", [this] {
            return metadataProvider->fileName(request.name ? request.name.get() : ""_ns, request.orientation, request.traits);
        });
        fileName = named.name;
        claimed = named.path;
        hierarchy = workingDirectory->URLByAppendingPathComponent(fileName->utf8() + ".viewhierarchy");
        list(hierarchy);
    }

    // The view-hierarchy document. Without its first answer there is no document to view: the package
    // fails (false).
    bool writeHierarchyDocument() {
        Ref<NSError> dumpError;
        try {
            hierarchyDumper->dumpViewHierarchyToURL(hierarchy, &dumpError);
        } catch (const objc::Exception& e) {
            Ref<NSException> exception = NSException::from(e);
            hierarchyDumper->setPhase1Response(nil);  // no answer of an earlier dump stays for a later merge
            NSLog("Vantora_iOS dump failed, reason: %@", exception->reason());
            fail(Ref<NSString>(exception->reason()), Ref<NSDictionary>(exception->userInfo()));
            return false;
        }
        if (!files()->fileExistsAtPath(hierarchy->path()) || !hierarchyDumper->phase1Response()) {
            hierarchyDumper->setPhase1Response(nil);
            Ref<NSString> message = dumpError ? dumpError->localizedDescription() : nil;
            fail(message, Ref<NSDictionary>(dumpError ? dumpError->userInfo() : nullptr));
            return false;
        }
        return true;
    }

    // The document zipped with its folder name in front, while the rest is made; the folder goes once
    // it is.
    void zipHierarchyDocument() {
        hierarchyZipURL = hierarchy->URLByAppendingPathExtension("zip");
        list(hierarchyZipURL);
        offMain([this] {
            if (KZTZipArchive::zipDirectory(hierarchy->path(), hierarchyZipURL->path(), true)) {
                removeItem(hierarchy);
                // Deflated as the package's member now, while the main thread makes the other documents.
                KZTZipArchivePrepareMember(hierarchyZipURL->path()->utf8());
            } else {
                hierarchyZipFailed = true;
            }
        });
    }

    // The screenshots and the thumbnail (with a screenshot only), each listed before it is written: a
    // file that could not be written is simply not there.
    void writeScreenshots() {
        if (!request.screenshot) return;
        Ref<NSURL> png = workingDirectory->URLByAppendingPathComponent("screenshot.png");
        Ref<NSURL> fullPage =
            request.fullPageScreenshot ? workingDirectory->URLByAppendingPathComponent("screenshot-fullpage.png") : nil;
        Ref<NSURL> thumbnail = workingDirectory->URLByAppendingPathComponent("thumbnail.jpg");
        for (const Ref<NSURL>& url : {png, fullPage, thumbnail})
            if (url) list(url);
        // Each image is deflated as the package's member as soon as it is written; the full page (the
        // largest) on its own.
        auto write = [](const std::function<Ref<NSData>()>& encode, const Ref<NSURL>& url) {
            try {
                if (Ref<NSData> data = encode()) KZTZipArchiveWriteMember(url->path()->utf8(), data.get());
            } catch (const std::exception& e) {
                NSLog("Vantora_iOS screenshot not written: %s", e.what());
            }
        };
        offMain([write, shot = request.screenshot, png, thumbnail] {
            write([&] { return UIImagePNGRepresentation(shot.get()); }, png);
            write([&] { return UIImageJPEGRepresentation(shot.get(), 0.0); }, thumbnail);
        });
        if (fullPage)
            offMain([write, full = request.fullPageScreenshot, fullPage] {
                write([&] { return UIImagePNGRepresentation(full.get()); }, fullPage);
            });
    }

    void writeSynopsis() {
        if (!request.synopsis) return;
        Ref<NSURL> text = workingDirectory->URLByAppendingPathComponent("synopsis.txt");
        if (request.synopsis->writeToURL(text, true, NSUTF8StringEncoding)) list(text);
    }

    void writeFramesAndBounds() {
        if (!request.originFramesAndBounds) return;
        Ref<NSURL> frames = workingDirectory->URLByAppendingPathComponent("original-frames-bounds.json");
        Ref<NSData> json = NSJSONSerialization::dataWithJSONObject(request.originFramesAndBounds, 0);
        if (writeData(json, frames)) list(frames);
    }

    // Info.plist: the metadata, which the completion also gets.
    void writeMetadata() {
        Ref<NSMutableDictionary> values = metadataProvider->metadata(fileName, request.orientation, request.traits, date, uuid);
        metadata = values;
        Ref<NSURL> info = workingDirectory->URLByAppendingPathComponent("Info.plist");
        if (writeData(NSPropertyListSerialization::dataWithPropertyList(values, NSPropertyListXMLFormat_v1_0, 0), info))
            list(info);
    }

    // The supplementary document, then the class-implementation document of the first answer merged
    // with it; the first answer is not kept for a later package.
    void writeSupplementaryAndImplementation() {
        Ref<NSURL> supplementaryURL = workingDirectory->URLByAppendingPathComponent("supplementary.json");
        list(supplementaryURL);  // a document the dumper could not finish goes too
        // Its values read now; its text made, written and deflated off the main thread, from these
        // bytes (the file is not read back).
        std::function<void()> writing = KZTDumpSupplementaryPropertiesWritingLater(
            supplementaryDumper, supplementaryURL, [](NSURL* document, NSData* bytes) {
                KZTZipArchiveWriteMember(document->path()->utf8(), bytes);
            });
        if (writing) offMain(std::move(writing));
        else deflateAhead(supplementaryURL);
        Ref<NSDictionary> merged = supplementaryDumper->mergeSupplementaryWith(hierarchyDumper->phase1Response());
        Ref<NSURL> implementation = workingDirectory->URLByAppendingPathComponent("implementation.json");
        list(implementation);
        implementationDumper->dump(merged, implementation, nullptr);
        deflateAhead(implementation);
        hierarchyDumper->setPhase1Response(nil);
    }

    // snapshot-info.json: the request as it was in force. It is not the package's own member: it stays
    // in the working directory until the next package writes its own over it.
    void writeRequest() {
        Ref<NSDictionary> info =
            request.snapshotInfo ? request.snapshotInfo->dictionary() : VantoraSnapshotInfo::new_()->dictionary();
        writeData(NSJSONSerialization::dataWithJSONObject(info, 0), workingDirectory->URLByAppendingPathComponent("snapshot-info.json"));
    }

    // The resources the dump promised, once they are in.
    void listResources(NSArray* resources) {
        if (resources)
            for (auto* url : resources->of<NSURL>())
                if (url) list(Ref<NSURL>(url));
    }

    // resolutions/<key>.json: the documents of the other screen resolutions. Each is written as soon as
    // it is handed over; the answer then settles what the folder holds (a document it holds otherwise,
    // or not at all, is written again or removed).
    void writeResolutions() {
        Ref<NSURL> folder = workingDirectory->URLByAppendingPathComponent("resolutions");
        std::map<std::string, std::pair<Ref<NSURL>, Ref<NSData>>> written;  // by key: the file and its bytes
        auto write = [&](NSString* name, NSData* bytes) {
            if (!name || !bytes || name->containsString("/")) return false;
            if (!files()->fileExistsAtPath(folder->path())) files()->createDirectoryAtURL(folder, true, nil);
            Ref<NSURL> file = folder->URLByAppendingPathComponent(name->utf8() + ".json");
            auto& entry = written[name->utf8()];
            if (entry.first && entry.second.get() == bytes) return true;
            if (entry.first) waitForBackground();  // the earlier bytes' writer is done before these go
            else list(file);
            entry = {file, Ref<NSData>(bytes)};
            // Written and deflated off the main thread, from these bytes: the file is not read back.
            offMain([file, data = Ref<NSData>(bytes)] { KZTZipArchiveWriteMember(file->path()->utf8(), data.get()); });
            return true;
        };
        Ref<NSDictionary> resolutions;
        {
            HandingOver handing([&](NSString* key, NSData* bytes) { write(key, bytes); });
            resolutions = request.resizeResolutions ? request.resizeResolutions() : nil;
        }
        std::set<std::string> answered;
        if (resolutions)
            resolutions->forEach([&](id key, id value) {
                auto* name = objc::dyn<NSString>(key);
                if (write(name, objc::dyn<NSData>(value))) answered.insert(name->utf8());
            });
        bool waited = false;
        for (auto& [name, entry] : written) {
            if (answered.count(name)) continue;
            if (!waited) waitForBackground();
            waited = true;
            removeItem(entry.first);
        }
    }

    // The hand-over of resolution documents to this package while it asks for them.
    struct HandingOver {
        using Sink = std::function<void(NSString*, NSData*)>;
        static Sink*& current() {
            static Sink* sink = nullptr;  // main thread only
            return sink;
        }
        Sink sink;
        Sink* outer;
        explicit HandingOver(Sink s) : sink(std::move(s)), outer(current()) { current() = &sink; }
        ~HandingOver() { current() = outer; }
        HandingOver(const HandingOver&) = delete;
        HandingOver& operator=(const HandingOver&) = delete;
    };

    // "<file name>.vhs" in the snapshot directory: the working directory's contents, once the work off
    // the main thread is done (a wait that gives way to the app's end); then the clean-up and the
    // outcome.
    void archive() {
        Ref<NSURL> packageURL = snapshots->URLByAppendingPathComponent(fileName->utf8() + ".vhs");
        while (dispatch_group_wait(background, dispatch_time(DISPATCH_TIME_NOW, kEndLookNanoseconds)) != 0)
            if (gaveWayToTheAppsEnd()) return;
        if (hierarchyZipFailed) {
            failZip(hierarchyZipURL);
            return;
        }
        // In the shared temporary folder the package is the user's alone.
        foundation::OwnerOnlyScope privately(kzt::isTemporaryFolder(snapshots.get()) ? packageURL->path()->utf8() : std::string());
        if (!KZTZipArchive::zipDirectory(workingDirectory->path(), packageURL->path(), false)) {
            removeItem(packageURL);  // a partial archive is no package
            failZip(packageURL);
            return;
        }
        NSLog("Vantora_iOS snapshot%@ created at %@", request.screenshot ? " (with screenshot)"_ns : ""_ns, packageURL);
        kzt::keepClaimWhileFileExists(claimed);
        claimed.clear();
        removeMade();
        finish(packageURL, fileName, metadata);
    }

    // The app is ending (its main run loop was asked to stop): the package stops between two of its
    // steps and fails, so that the main thread goes back to the loop at once. What it made goes once
    // the work off the main thread that writes it is done, off the main thread: nothing waits for
    // that here. Whether it did.
    static constexpr int64_t kEndLookNanoseconds = 20 * NSEC_PER_MSEC;
    bool gaveWayToTheAppsEnd() {
        if (!objc::runloop::stopPending()) return false;
        NSLog("Vantora_iOS package stopped: the app is ending");
        dispatch_group_notify(background, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                              [kept = self.lock()] { kept->removeMade(); });
        finish(nullptr, "The app is ending"_ns, nullptr);
        return true;
    }

    void list(const Ref<NSURL>& url) { made->addObject(url); }
    void offMain(std::function<void()> work) {
        dispatch_group_async(background, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), std::move(work));
    }
    // The member deflated off the main thread while the package goes on (the archive takes it).
    void deflateAhead(const Ref<NSURL>& url) {
        offMain([url] { KZTZipArchivePrepareMember(url->path()->utf8()); });
    }
    void waitForBackground() { dispatch_group_wait(background, DISPATCH_TIME_FOREVER); }
    // Every package, made or failed, takes its own members out of the working directory. What serves
    // every package stays: the fonts (copied once, when the root was made), the animation files
    // (written once at load) and the request, snapshot-info.json, which the next package replaces.
    void removeMade() {
        waitForBackground();
        for (auto* url : made->of<NSURL>()) removeItem(Ref<NSURL>(url));
        made->removeAllObjects();
    }
    // Every package, made or failed, ends the capture state of the registered objects. What it made
    // on the way (its documents' texts, the screenshots' encodings, the deflated members: megabytes,
    // much of it on the workers) is freed once it ends: its free pages go back when the app is idle.
    void finish(const Ref<NSURL>& url, const Ref<NSString>& text, const Ref<NSDictionary>& details) {
        objc::memory::givePagesBackWhenIdle();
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

}  // namespace

void Vantora_iOS_main::handOverResolutionDocument(NSString* key, NSData* bytes) {
    if (!NSThread::isMainThread()) return;
    if (Package::HandingOver::Sink* sink = Package::HandingOver::current()) (*sink)(key, bytes);
}

void Vantora_iOS_main::Impl::dumpPackage(Vantora_iOS_main* self, PackageRequest request, PackageCompletion completion) {
    auto package = std::make_shared<Package>();
    package->self = package;
    package->root = Ref<Vantora_iOS_main>(self);
    package->request = std::move(request);
    package->completion = std::move(completion);
    package->workingDirectory = self->kztLibTempDirectoryURL_;
    package->metadataProvider = self->metadataProvider_;
    package->hierarchyDumper = self->viewHierarchyDumper_;
    package->supplementaryDumper = self->supplementaryDumper_;
    package->implementationDumper = self->classImplementationDumper_;

    std::string whyNone;
    if (!self->kztLibTempDirectoryURL_) {
        // None could be had when the root was made: asked again, and the fonts copied into it.
        std::string folder = kzt::workingFolderIn(files()->temporaryDirectory()->path()->utf8(), &whyNone);
        if (!folder.empty()) {
            self->kztLibTempDirectoryURL_ = NSURL::fileURLWithPath(NSStr(folder), true);
            package->workingDirectory = self->kztLibTempDirectoryURL_;
            objc::send(self, sel::dumpFonts);
        }
    }
    // Between its longer steps the package gives way to the app's end (gaveWayToTheAppsEnd).
    if (!package->prepareWorkingDirectory(whyNone)) return;
    package->nameThePackage();
    if (package->gaveWayToTheAppsEnd() || !package->writeHierarchyDocument()) return;
    package->zipHierarchyDocument();
    package->writeScreenshots();
    package->writeSynopsis();
    package->writeFramesAndBounds();
    package->writeMetadata();
    if (package->gaveWayToTheAppsEnd()) return;
    package->writeSupplementaryAndImplementation();
    package->writeRequest();
    // The rest once the promised resources are in: at once when none is pending, else later on the
    // main queue.
    package->supplementaryDumper->getAsyncResourcesWithCompletion([package](NSArray* resources) {
        package->listResources(resources);
        if (package->gaveWayToTheAppsEnd()) return;
        package->writeResolutions();  // each resolution a step of its own
        if (package->gaveWayToTheAppsEnd()) return;
        package->archive();
    });
}

void Vantora_iOS_main::Impl::dumpIncludingScreenshot(Vantora_iOS_main* self, UIImage* screenshot, UIImage* fullPageScreenshot,
                                                     NSString* synopsis, NSString* name, id originFramesAndBounds,
                                                     long orientation, UITraitCollection* traits,
                                                     VantoraSnapshotInfo* snapshotInfo, ResizeResolutions resizeResolutions,
                                                     PackageCompletion completion) {
    PackageRequest request;
    request.screenshot = screenshot;
    request.fullPageScreenshot = fullPageScreenshot;
    request.synopsis = synopsis;
    request.name = name;
    request.originFramesAndBounds = originFramesAndBounds;
    request.orientation = orientation;
    request.traits = traits;
    request.snapshotInfo = snapshotInfo;
    request.resizeResolutions = std::move(resizeResolutions);
    objc::send(self, sel::dumpPackage, std::move(request), std::move(completion));
}

void Vantora_iOS_main::Impl::dumpVHSCollectionWithName(Vantora_iOS_main* self, NSString* name, NSArray* packageURLs,
                                                       UIImage* fullScrollScreenshot, long orientation,
                                                       UITraitCollection* traits) {
    Ref<NSURL> snapshots = objc::send(self, sel::snapshotDirectoryURL);
    Ref<NSURL> collections = objc::send(self, sel::snapshotCollectionsDirectoryURL);
    auto nextName = [&] { return self->metadataProvider_->fileName(name ? name : ""_ns, orientation, traits); };
    // The name's next number while another process makes or keeps a collection of that name.
    kzt::ClaimedName named =
        collections ? kzt::claimFileName(collections.get(), ".vhscollection", nextName) : kzt::ClaimedName{nextName(), ""};
    Ref<NSString> fileName = NSString::stringWithFormat("%@.vhscollection", named.name);
    // The full-scroll screenshot goes in under its own name, from a folder of this collection's own in
    // the snapshot directory (another process may make a collection there at the same time).
    std::string scratchTemplate = snapshots->path()->utf8() + "/.fullscroll-XXXXXX";
    std::vector<char> scratch(scratchTemplate.begin(), scratchTemplate.end());
    scratch.push_back('\0');
    Ref<NSURL> scratchFolder = ::mkdtemp(scratch.data()) ? NSURL::fileURLWithPath(NSStr(scratch.data()), true) : nil;
    Ref<NSURL> png = (scratchFolder ? scratchFolder : snapshots)->URLByAppendingPathComponent("fullscroll-screenshot.png");
    Ref<NSURL> collection = collections ? collections->URLByAppendingPathComponent(fileName) : nil;
    // In the shared temporary folder what the collection is made of, and the collection, are the
    // user's alone.
    bool ownerOnly = kzt::isTemporaryFolder(snapshots.get());
    foundation::OwnerOnlyScope privateScreenshot(ownerOnly ? png->path()->utf8() : std::string());
    foundation::OwnerOnlyScope privateCollection(ownerOnly && collection ? collection->path()->utf8() : std::string());
    if (fullScrollScreenshot) writeData(UIImagePNGRepresentation(fullScrollScreenshot), png);
    NSArray::Items paths;
    if (packageURLs)
        for (id url : packageURLs->items())
            if (auto* fileURL = objc::dyn<NSURL>(url)) paths.push_back(fileURL->path());
    paths.push_back(png->path());

    Ref<NSArray> list = NSArray::arrayWithVector(std::move(paths));
    bool made = collection && KZTZipArchive::zipFiles(list, collection->path());
    // The packages are still to be handed to the runner (and uploaded): only the full-scroll
    // screenshot, which lives on in the collection alone, is removed.
    removeItem(scratchFolder ? scratchFolder : png);
    if (!made) {
        if (!named.path.empty()) kzt::releasePath(named.path);
        NSLog("zip error - failed archiving VHS collection at path %@", fileName);
        return;
    }
    kzt::keepClaimWhileFileExists(named.path);
}

void Vantora_iOS_main::Impl::registerPackaging(Class cls) {
    objc::methods(cls, {
        OBJC_METHOD(dumpPackage),
        OBJC_METHOD(dumpIncludingScreenshot),
        OBJC_METHOD(dumpVHSCollectionWithName),
    });
}
