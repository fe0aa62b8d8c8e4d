#include "Foundation/NSBundle.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyListSerialization.h"
#if __has_include("Foundation/NSNotification.h")
#if __has_include("Foundation/NSOperationQueue.h")
#include "Foundation/NSOperationQueue.h"  // NSNotification.h's inline members need the complete type
#endif
#include "Foundation/NSNotification.h"
#define NSBUNDLE_HAS_NOTIFICATIONS 1
#endif

NSString* const kCFBundleNameKey = "CFBundleName"_ns;
NSString* const kCFBundleIdentifierKey = "CFBundleIdentifier"_ns;
NSString* const kCFBundleVersionKey = "CFBundleVersion"_ns;
NSString* const kCFBundleExecutableKey = "CFBundleExecutable"_ns;
NSString* const kCFBundleInfoDictionaryVersionKey = "CFBundleInfoDictionaryVersion"_ns;
NSString* const NSBundleDidLoadNotification = "NSBundleDidLoadNotification"_ns;
NSString* const NSLoadedClasses = "NSLoadedClasses"_ns;

namespace {

struct BundleRegistry {
    std::recursive_mutex lock;
    std::map<std::string, Ref<NSBundle>> byRealPath;
    Ref<NSString> mainOverride;
    std::function<NSBundle*(Class)> classOverride;
};
BundleRegistry& bundleRegistry() {
    static auto* r = new BundleRegistry;
    return *r;
}

std::string realPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

bool isDirectory(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string parentOf(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

const std::string& mainExecutablePath() {
    static const std::string* const path = new std::string(objc::executablePath());  // read during exit too
    return *path;
}

std::string mainBundleFolder() {
    {
        std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
        if (bundleRegistry().mainOverride) return bundleRegistry().mainOverride->utf8();
    }
    if (const char* e = std::getenv("NSBUNDLE_MAIN_PATH"); e && *e) return e;
    return parentOf(mainExecutablePath());
}

// A bundle's property list (its Info.plist); a file that is there and cannot be read as a dictionary
// is logged with the reason, and the bundle goes on without it.
Ref<NSDictionary> readPlistFile(const std::string& path) {
    if (!isFile(path)) return nullptr;
    Ref<NSData> data = NSData::dataWithContentsOfFile(NSStr(path), nullptr);
    if (!data) {
        NSLog("NSBundle: cannot read %s", path.c_str());
        return nullptr;
    }
    Ref<NSError> error;
    Ref<objc_object> plist = NSPropertyListSerialization::propertyListWithData(data, NSPropertyListImmutable, nullptr, &error);
    Ref<NSDictionary> dictionary = objc::dyn<NSDictionary>(plist);
    if (!plist) {
        auto* reason = error && error->userInfo() ? error->userInfo()->get<NSString>(NSDebugDescriptionErrorKey) : nullptr;
        NSLog("NSBundle: the property list %s is refused: %s", path.c_str(),
              reason ? reason->utf8().c_str() : "it cannot be read");
    } else if (!dictionary) {
        NSLog("NSBundle: the property list %s is not a dictionary", path.c_str());
    }
    return dictionary;
}

// The strings-file text parser ------------------------------------------------------------------

struct StringsParser {
    std::string_view s;
    size_t i = 0;

    bool skipSpaceAndComments() {
        for (;;) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
            if (s.substr(i, 2) == "/*") {
                size_t end = s.find("*/", i + 2);
                if (end == std::string_view::npos) return false;
                i = end + 2;
            } else if (s.substr(i, 2) == "//") {
                while (i < s.size() && s[i] != '\n') ++i;
            } else {
                return true;
            }
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool string(std::string& out) {
        out.clear();
        if (i >= s.size()) return false;
        if (s[i] != '"') {  // unquoted word
            size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || std::strchr("_$.:/-", s[i])))
                ++i;
            if (i == start) return false;
            out = s.substr(start, i - start);
            return true;
        }
        ++i;
        std::u16string pendingSurrogate;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) return false;
            char e = s[i++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'v': out += '\v'; break;
                case 'U':
                case 'u': {
                    char32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        if (i >= s.size() || hex(s[i]) < 0) return false;
                        v = v * 16 + static_cast<char32_t>(hex(s[i++]));
                    }
                    // A surrogate pair written as two escapes.
                    if (v >= 0xD800 && v <= 0xDBFF && s.substr(i, 2).size() == 2 && s[i] == '\\' &&
                        (s[i + 1] == 'U' || s[i + 1] == 'u') && i + 6 <= s.size()) {
                        char32_t lo = 0;
                        bool ok = true;
                        for (int k = 0; k < 4; ++k) {
                            int h = hex(s[i + 2 + k]);
                            if (h < 0) { ok = false; break; }
                            lo = lo * 16 + static_cast<char32_t>(h);
                        }
                        if (ok && lo >= 0xDC00 && lo <= 0xDFFF) {
                            v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                            i += 6;
                        }
                    }
                    objc::utf::appendScalar(out, v);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {  // octal
                        int v = e - '0';
                        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
                        objc::utf::appendScalar(out, static_cast<char32_t>(v));
                    } else {
                        out += e;  // \" \\ \' and anything else stand for themselves
                    }
            }
        }
        if (i >= s.size()) return false;
        ++i;
        return true;
    }
};

}  // namespace

Ref<NSDictionary> objc::parseStringsText(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    StringsParser p{text};
    auto table = NSMutableDictionary::dictionary();
    for (;;) {
        if (!p.skipSpaceAndComments()) return nullptr;
        if (p.i >= text.size()) break;
        std::string key, value;
        if (!p.string(key)) return nullptr;
        if (!p.skipSpaceAndComments()) return nullptr;
        if (p.i < text.size() && text[p.i] == ';') {  // "key"; stands for "key" = "key";
            ++p.i;
            table->setObject(NSStr(key), NSStr(key));
            continue;
        }
        if (p.i >= text.size() || text[p.i] != '=') return nullptr;
        ++p.i;
        if (!p.skipSpaceAndComments() || !p.string(value) || !p.skipSpaceAndComments()) return nullptr;
        if (p.i >= text.size() || text[p.i] != ';') return nullptr;
        ++p.i;
        table->setObject(NSStr(value), NSStr(key));
    }
    return table;
}

// NSBundle ---------------------------------------------------------------------------------------

struct NSBundle::Impl {
    // dlopen the executable, then run the new images' load functions and post
    // NSBundleDidLoadNotification.
    static bool loadAndReturnError(NSBundle* self, Ref<NSError>* error) {
        if (self->handle_) return true;
        std::string name = self->path_->lastPathComponent()->utf8();
        Ref<NSString> exe = self->executablePath();
        if (!exe || !isFile(exe->utf8())) {
            if (error)
                *error = objc::cocoaError(NSFileNoSuchFileError, self->path_->utf8(),
                                          "The bundle “" + name + "” couldn’t be loaded because its executable "
                                          "couldn’t be located.");
            return false;
        }
        dlerror();
        void* h = dlopen(exe->UTF8String(), RTLD_NOW | RTLD_GLOBAL);
        if (!h) {
            const char* why = dlerror();
            if (error) {
                auto info = NSMutableDictionary::dictionary();
                info->setObject(self->path_, NSFilePathErrorKey);
                info->setObject(NSStr("The bundle “" + name + "” couldn’t be loaded because it is damaged or missing "
                                      "necessary resources."),
                                NSLocalizedDescriptionKey);
                info->setObject(NSStr(why ? why : "dlopen failed"), NSDebugDescriptionErrorKey);
                *error = NSError::errorWithDomain(NSCocoaErrorDomain, NSExecutableLoadError, info);
            }
            return false;
        }
        self->handle_ = h;
        // The new image's classes are registered and its load functions run before observers hear of
        // the load, as on the platform, so that observers can look the classes up.
        objc::loadImages();
        std::string image = realPath(exe->utf8());
        NSArray::Items names;
        for (Class c : objc::objc_getClassList()) {
            const char* img = objc::class_getImageName(c);
            if (img && image == img) names.push_back(NSStr(c->name));
        }
#ifdef NSBUNDLE_HAS_NOTIFICATIONS
        auto info = NSDictionary::dictionaryWithPairs({{NSLoadedClasses, NSArray::arrayWithVector(std::move(names))}});
        NSNotificationCenter::defaultCenter()->postNotificationName(NSBundleDidLoadNotification, self, info);
#endif
        return true;
    }
    static Ref<NSString> localizedStringForKey(NSBundle* self, NSString* key, NSString* value, NSString* table) {
        if (!key) return value && value->length() ? Ref<NSString>(value) : NSStr("");
        std::string t = table && table->length() ? table->utf8() : std::string("Localizable");
        Ref<NSDictionary> strings = self->stringsTable(t);
        if (strings)
            if (auto* s = strings->get<NSString>(key)) return Ref<NSString>(s);
        if (value && value->length()) return Ref<NSString>(value);
        return Ref<NSString>(key);
    }
    static Ref<NSDictionary> infoDictionary(NSBundle* self) {
        std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
        if (!self->info_) {
            self->info_ = self->readInfo();
            if (!self->info_) self->info_ = NSDictionary::dictionary();
        }
        return self->info_;
    }
    static Ref<NSString> description(NSBundle* self) {
        return NSString::stringWithFormat("NSBundle <%@> (%s)", self->path_.get(),
                                          self->isLoaded() ? "loaded" : "not yet loaded");
    }
};

OBJC_IMPLEMENTATION(NSBundle) {
    objc::methods(cls, {
        OBJC_METHOD(loadAndReturnError),
        OBJC_METHOD(localizedStringForKey),
        OBJC_METHOD(infoDictionary),
        OBJC_METHOD(description),
    });
}

namespace {
// The main bundle once found: one object for the process (bundles are never released), found again
// only after setMainBundlePath.
std::atomic<NSBundle*> gMainBundle{nullptr};
}  // namespace

NSBundle* NSBundle::mainBundle() {
    if (NSBundle* found = gMainBundle.load(std::memory_order_acquire)) return found;
    std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
    if (NSBundle* found = gMainBundle.load(std::memory_order_relaxed)) return found;
    NSBundle* b = bundleWithPath(NSStr(mainBundleFolder()));
    // The folder named for the main bundle does not exist: fall back to the executable's folder.
    if (!b) b = bundleWithPath(NSStr(parentOf(mainExecutablePath())));
    gMainBundle.store(b, std::memory_order_release);
    return b;
}

void NSBundle::setMainBundlePath(const Ref<NSString>& path) {
    std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
    bundleRegistry().mainOverride = path;
    gMainBundle.store(nullptr, std::memory_order_release);
}

NSBundle* NSBundle::bundleWithPath(const Ref<NSString>& path) {
    if (!path || !path->length()) return nullptr;
    std::string given = path->stringByStandardizingPath()->utf8();
    if (!given.empty() && given[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) given = NSStr(cwd)->stringByAppendingPathComponent(given)->utf8();
    }
    if (!isDirectory(given)) return nullptr;
    std::string key = realPath(given);
    std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
    auto& slot = bundleRegistry().byRealPath[key];
    if (!slot) {
        slot = NSBundle::alloc();
        slot->path_ = NSStr(given);
    }
    return slot.get();
}

NSBundle* NSBundle::bundleWithURL(const Ref<NSURL>& url) {
    if (!url || !url->isFileURL()) return nullptr;
    return bundleWithPath(url->path());
}

void NSBundle::setBundleForClassOverride(std::function<NSBundle*(Class)> hook) {
    std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
    bundleRegistry().classOverride = std::move(hook);
}

NSBundle* NSBundle::bundleForClass(Class cls) {
    std::function<NSBundle*(Class)> hook;
    {
        std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
        hook = bundleRegistry().classOverride;
    }
    if (hook) return hook(cls);
    if (cls && cls->isMeta) cls = objc::objc_getClass(cls->name);
    const char* img = cls ? objc::class_getImageName(cls) : nullptr;
    if (!img || !*img) return mainBundle();
    std::string image = img;
    if (image == mainExecutablePath()) return mainBundle();
    {
        // A bundle loaded from that image.
        std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
        for (auto& [key, b] : bundleRegistry().byRealPath) {
            if (!b->handle_) continue;
            Ref<NSString> exe = b->executablePath();
            if (exe && realPath(exe->utf8()) == image) return b.get();
        }
    }
    std::string dir = parentOf(image);
    return bundleWithPath(NSStr(dir));  // a framework's or bundle's folder, or a library's folder
}

Ref<NSArray> NSBundle::allLoadedBundles() {
    NSArray::Items items;
    std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
    for (auto& [key, b] : bundleRegistry().byRealPath)
        if (b->handle_) items.push_back(b);
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSURL> NSBundle::bundleURL() const { return NSURL::fileURLWithPath(path_, true); }

Ref<NSString> NSBundle::executablePath() const {
    if (const_cast<NSBundle*>(this) == mainBundle()) return NSStr(mainExecutablePath());
    Ref<NSDictionary> info = const_cast<NSBundle*>(this)->infoDictionary();
    std::string name;
    if (auto* exe = info->get<NSString>(kCFBundleExecutableKey)) name = exe->utf8();
    else name = path_->lastPathComponent()->stringByDeletingPathExtension()->utf8();
    std::string candidate = path_->stringByAppendingPathComponent(name)->utf8();
    if (isFile(candidate)) return NSStr(candidate);
    return nullptr;
}

Ref<NSURL> NSBundle::executableURL() const {
    Ref<NSString> p = executablePath();
    return p ? NSURL::fileURLWithPath(p, false) : nullptr;
}

Ref<NSDictionary> NSBundle::infoDictionary() const { return objc::send(const_cast<NSBundle*>(this), sel::infoDictionary); }

Ref<NSDictionary> NSBundle::readInfo() const {
    for (const char* rel : {"Info.plist", "Resources/Info.plist", "Contents/Info.plist"})
        if (Ref<NSDictionary> d = readPlistFile(path_->stringByAppendingPathComponent(rel)->utf8())) return d;
    return nullptr;
}

id NSBundle::objectForInfoDictionaryKey(NSString* key) const {
    Ref<NSDictionary> info = infoDictionary();
    return info ? info->objectForKey(key) : nullptr;  // the dictionary is held by the bundle
}

Ref<NSString> NSBundle::bundleIdentifier() const {
    return Ref<NSString>(dynamic_cast<NSString*>(objectForInfoDictionaryKey(kCFBundleIdentifierKey)));
}

namespace {
const char* const kLocalizationFolders[] = {"", "en.lproj", "Base.lproj"};
}

Ref<NSString> NSBundle::pathForResource(NSString* name, NSString* ext, NSString* subdirectory) const {
    if (!name || !name->length()) return nullptr;
    std::string file = name->utf8();
    if (ext && ext->length()) file += (ext->hasPrefix(".") ? "" : ".") + ext->utf8();
    Ref<NSString> base = path_;
    if (subdirectory && subdirectory->length()) base = base->stringByAppendingPathComponent(subdirectory->utf8());
    for (const char* loc : kLocalizationFolders) {
        Ref<NSString> dir = *loc ? base->stringByAppendingPathComponent(loc) : base;
        Ref<NSString> candidate = dir->stringByAppendingPathComponent(file);
        struct stat st{};
        if (::stat(candidate->UTF8String(), &st) == 0) return candidate;
    }
    return nullptr;
}

Ref<NSURL> NSBundle::URLForResource(NSString* name, NSString* ext, NSString* subdirectory) const {
    Ref<NSString> p = pathForResource(name, ext, subdirectory);
    return p ? NSURL::fileURLWithPath(p) : nullptr;
}

Ref<NSArray> NSBundle::pathsForResourcesOfType(NSString* ext, NSString* subdirectory) const {
    Ref<NSString> dir = path_;
    if (subdirectory && subdirectory->length()) dir = dir->stringByAppendingPathComponent(subdirectory->utf8());
    NSArray::Items items;
    Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(dir, nullptr);
    if (!names) return NSArray::arrayWithVector(std::move(items));
    std::string want = ext ? ext->utf8() : std::string();
    if (want.starts_with('.')) want.erase(0, 1);
    for (NSString* n : names->of<NSString>()) {
        if (!want.empty() && n->pathExtension()->utf8() != want) continue;
        items.push_back(dir->stringByAppendingPathComponent(n->utf8()));
    }
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSArray> NSBundle::URLsForResourcesWithExtension(NSString* ext, NSString* subdirectory) const {
    NSArray::Items items;
    for (NSString* p : pathsForResourcesOfType(ext, subdirectory)->of<NSString>())
        items.push_back(NSURL::fileURLWithPath(p));
    return NSArray::arrayWithVector(std::move(items));
}

Ref<NSString> NSBundle::localizedStringForKey(NSString* key, NSString* value, NSString* table) const {
    return objc::send(const_cast<NSBundle*>(this), sel::localizedStringForKey, key, value, table);
}

Ref<NSDictionary> NSBundle::stringsTable(const std::string& table) const {
    std::lock_guard<std::recursive_mutex> g(bundleRegistry().lock);
    if (!tables_) tables_ = NSMutableDictionary::dictionary();
    Ref<NSString> key = NSStr(table);
    if (auto* cached = tables_->get<NSDictionary>(key)) return Ref<NSDictionary>(cached);
    Ref<NSDictionary> result;
    // The language folders first (the development language, then Base), then the bundle folder.
    for (const char* loc : {"en.lproj", "Base.lproj", ""}) {
        Ref<NSString> dir = *loc ? path_->stringByAppendingPathComponent(loc) : path_;
        std::string file = dir->stringByAppendingPathComponent(table + ".strings")->utf8();
        if (!isFile(file)) continue;
        Ref<NSData> data = NSData::dataWithContentsOfFile(NSStr(file), nullptr);
        if (!data) continue;
        std::string_view bytes = data->view();
        if (bytes.starts_with("bplist") || bytes.starts_with("<?xml") || bytes.starts_with("<plist")) {
            result = objc::dyn<NSDictionary>(NSPropertyListSerialization::propertyListWithData(data, 0));
        } else {
            Ref<NSString> text;
            if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
                text = NSString::stringWithData(data, NSUTF16StringEncoding);
            else
                text = NSString::stringWithData(data, NSUTF8StringEncoding);
            if (text) result = objc::parseStringsText(text->utf8());
        }
        if (result) break;
    }
    if (!result) result = NSDictionary::dictionary();
    tables_->setObject(result, key);
    return result;
}

Ref<NSArray> NSBundle::localizations() const {
    NSArray::Items items;
    Ref<NSArray> names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(path_, nullptr);
    if (names)
        for (NSString* n : names->of<NSString>())
            if (n->pathExtension()->isEqualToString("lproj")) items.push_back(n->stringByDeletingPathExtension());
    return NSArray::arrayWithVector(std::move(items));
}

bool NSBundle::loadAndReturnError(Ref<NSError>* error) { return objc::send(this, sel::loadAndReturnError, error); }

bool NSBundle::isLoaded() const {
    if (handle_) return true;
    return const_cast<NSBundle*>(this) == mainBundle();
}

void* NSBundle::functionPointerForName(std::string_view name) {
    if (!handle_ && this != mainBundle() && !loadAndReturnError(nullptr)) return nullptr;
    void* h = handle_ ? handle_ : RTLD_DEFAULT;
    return dlsym(h, std::string(name).c_str());
}
