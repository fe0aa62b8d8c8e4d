/*
 * Gathers the application's bundled font files in one directory and removes that directory again.
 * A dump stores the target URL, clears what lies there, lists the bundle and copies each match.
 * Cleaning, whether asked for or run on release, works from the stored URL and does nothing while
 * there is none.
 */
#include "Documents/KZTCustomFontsDumper.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"

struct KZTCustomFontsDumper::Impl {
    static void dumpToURL_error(KZTCustomFontsDumper* self, NSURL* url, Ref<NSError>* error) {
        // Stored before the cleaning because clean reads this field: the directory emptied is the
        // new target.
        self->fontsDirectoryURL_ = url;
        objc::send(self, sel::clean);
        if (!url) return;
        NSFileManager* files = NSFileManager::defaultManager();
        Ref<NSString> bundlePath = NSBundle::mainBundle()->bundlePath();
        Ref<NSArray> subpaths = files->subpathsAtPath(bundlePath);
        // These pointers are borrowed from the subpaths array, which has to outlive the copying
        // loop.
        std::vector<NSString*> fonts;
        if (subpaths) {
            for (auto* subpath : subpaths->of<NSString>()) {
                Ref<NSString> ext = subpath ? subpath->pathExtension() : nil;
                if (ext && (ext->isEqualToString("ttf") || ext->isEqualToString("otf"))) fonts.push_back(subpath);
            }
        }
        self->customFontsExist_ = !fonts.empty();
        if (fonts.empty()) return;
        Ref<NSString> directory = url->path();
        // Copying does not create missing parent directories, so the target must exist before the
        // first copy.
        if (!files->fileExistsAtPath(directory)) files->createDirectoryAtPath(directory, true, nil, nullptr);
        for (NSString* subpath : fonts) {
            Ref<NSString> source = bundlePath->stringByAppendingPathComponent(subpath->utf8());
            // Only the file name is kept, so "A/x.ttf" and "B/x.ttf" share one target; the second
            // copy fails because the file already exists, and that failure goes to the error as
            // well.
            Ref<NSString> target = directory->stringByAppendingPathComponent(subpath->lastPathComponent()->utf8());
            files->copyItemAtPath(source, target, error);
        }
    }

    static void clean(KZTCustomFontsDumper* self) {
        if (!self->fontsDirectoryURL_) return;
        Ref<NSString> path = self->fontsDirectoryURL_->path();
        NSFileManager* files = NSFileManager::defaultManager();
        if (files->fileExistsAtPath(path)) files->removeItemAtPath(path, nullptr);
    }

    static Ref<NSURL> fontsDirectoryURL(KZTCustomFontsDumper* self) { return self->fontsDirectoryURL_; }
    static bool customFontsExist(KZTCustomFontsDumper* self) { return self->customFontsExist_; }

    // Releasing the dumper removes its copies first.
    static void dealloc(KZTCustomFontsDumper* self) {
        // This must come before the superclass's dealloc, while the stored URL can still be used.
        objc::send(self, sel::clean);
        objc::sendSuper(self, KZTCustomFontsDumper::class_(), NSObject::sel::dealloc);
    }
};

OBJC_IMPLEMENTATION(KZTCustomFontsDumper) {
    objc::methods(cls, {
        OBJC_METHOD(dumpToURL_error),
        OBJC_METHOD(clean),
        OBJC_METHOD(fontsDirectoryURL),
        OBJC_METHOD(customFontsExist),
        OBJC_METHOD(dealloc),
    });
}
