// The font catalogue (a private fontconfig configuration), CTFont and CGFont.
#include "CoreText/CTFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "CoreText/CTFontCatalog_internal.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSError.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"

NSString* const kCTFontManagerErrorDomain = "com.apple.CoreText.CTFontManagerErrorDomain"_ns;

namespace {

struct Alias {
    const char* name;
    const char* family;
    const char* fullName;
    CTSystemFace face;
};

// The platform's font names and the pinned faces they stand for.
const Alias kAliases[] = {
    {".SFUI-Regular", ".AppleSystemUIFont", "System Font Regular", CTSystemFace::Regular},
    {".SFUI-Medium", ".AppleSystemUIFont", "System Font Medium", CTSystemFace::Medium},
    {".SFUI-Semibold", ".AppleSystemUIFont", "System Font Semibold", CTSystemFace::Semibold},
    {".SFUI-Bold", ".AppleSystemUIFont", "System Font Bold", CTSystemFace::Bold},
    {".SFUI-Heavy", ".AppleSystemUIFont", "System Font Heavy", CTSystemFace::Heavy},
    {".SFUI-Black", ".AppleSystemUIFont", "System Font Black", CTSystemFace::Black},
    {".SFUI-RegularItalic", ".AppleSystemUIFont", "System Font Regular Italic", CTSystemFace::Italic},
    {".SFUI-BoldItalic", ".AppleSystemUIFont", "System Font Bold Italic", CTSystemFace::BoldItalic},
    {".SFUI-Light", ".AppleSystemUIFont", "System Font Light", CTSystemFace::Light},
    {".SFUI-Thin", ".AppleSystemUIFont", "System Font Thin", CTSystemFace::Thin},
    {".SFUI-Ultralight", ".AppleSystemUIFont", "System Font Ultralight", CTSystemFace::Ultralight},
    {".SFUIMono-Regular", ".AppleSystemUIFontMonospaced", "System Font Monospaced Regular", CTSystemFace::Mono},
    {".SFUIMono-Light", ".AppleSystemUIFontMonospaced", "System Font Monospaced Light", CTSystemFace::Mono},
    {".SFUIMono-Thin", ".AppleSystemUIFontMonospaced", "System Font Monospaced Thin", CTSystemFace::Mono},
    {".SFUIMono-Medium", ".AppleSystemUIFontMonospaced", "System Font Monospaced Medium", CTSystemFace::Mono},
    {".SFUIMono-Semibold", ".AppleSystemUIFontMonospaced", "System Font Monospaced Semibold", CTSystemFace::MonoBold},
    {".SFUIMono-Bold", ".AppleSystemUIFontMonospaced", "System Font Monospaced Bold", CTSystemFace::MonoBold},
    {"Helvetica", "Helvetica", "Helvetica", CTSystemFace::Sans},
    {"Helvetica-Bold", "Helvetica", "Helvetica Bold", CTSystemFace::SansBold},
    {"Helvetica-Oblique", "Helvetica", "Helvetica Oblique", CTSystemFace::SansOblique},
    {"Helvetica-BoldOblique", "Helvetica", "Helvetica Bold Oblique", CTSystemFace::SansBoldOblique},
    {"HelveticaNeue", "Helvetica Neue", "Helvetica Neue", CTSystemFace::Sans},
    {"HelveticaNeue-Medium", "Helvetica Neue", "Helvetica Neue Medium", CTSystemFace::Sans},
    {"HelveticaNeue-Bold", "Helvetica Neue", "Helvetica Neue Bold", CTSystemFace::SansBold},
    {"HelveticaNeue-Italic", "Helvetica Neue", "Helvetica Neue Italic", CTSystemFace::SansOblique},
    {"Menlo-Regular", "Menlo", "Menlo Regular", CTSystemFace::Mono},
    {"Menlo-Bold", "Menlo", "Menlo Bold", CTSystemFace::MonoBold},
    {"Courier", "Courier", "Courier", CTSystemFace::Mono},
};

// The pinned faces, in the catalogue's order: the system font's (Inter, from Debian's fonts-inter;
// its widths are within a few percent of the platform's system font), then DejaVu's (from
// fonts-dejavu-core: the monospaced system font, the Helvetica and Menlo names, the web's generic
// families).
constexpr const char* kSystemFontFamily = "Inter";
constexpr const char* kSystemFontFolder = "/usr/share/fonts/opentype/inter";
const char* const kSystemFontFiles[] = {
    "Inter-Regular.otf", "Inter-Medium.otf",   "Inter-SemiBold.otf",   "Inter-Bold.otf",
    "Inter-ExtraBold.otf", "Inter-Black.otf",  "Inter-Italic.otf",     "Inter-BoldItalic.otf",
    "Inter-Light.otf",   "Inter-ExtraLight.otf", "Inter-Thin.otf",
};
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
const char* const kDejaVuFiles[] = {
    "DejaVuSans.ttf",          "DejaVuSans-Bold.ttf",          "DejaVuSans-Oblique.ttf",
    "DejaVuSans-BoldOblique.ttf", "DejaVuSans-ExtraLight.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",   "DejaVuSansMono-BoldOblique.ttf",
    "DejaVuSerif.ttf",         "DejaVuSerif-Bold.ttf",         "DejaVuSerif-Italic.ttf",
    "DejaVuSerif-BoldItalic.ttf",
};

// The folder of the catalogue's wider collection (Debian's fonts-noto-core package).
constexpr const char* kCollectionFolder = "/usr/share/fonts/truetype/noto";
// Where fontconfig finds its caches of font folders: the system's (Debian's fontconfig keeps them
// there), then the user's. The configuration names nothing else: no folder, no rule.
constexpr const char* kCacheFolders =
    "<fontconfig><cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";

struct Catalog {
    FcConfig* config = nullptr;
    FT_Library ft = nullptr;
    std::deque<CTFontFace> faces;
    std::set<std::string> files;
    unsigned generation = 0;
    bool collectionLoaded = false;
    size_t pinned = 0;  // the pinned faces, first in `faces`
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string patternString(FcPattern* p, const char* key) {
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, key, 0, &v) == FcResultMatch && v) return reinterpret_cast<const char*>(v);
    return {};
}

int patternInt(FcPattern* p, const char* key, int fallback) {
    int v = 0;
    if (FcPatternGetInteger(p, key, 0, &v) == FcResultMatch) return v;
    double d = 0;
    if (FcPatternGetDouble(p, key, 0, &d) == FcResultMatch) return static_cast<int>(d);
    return fallback;
}

// A face's metrics are read from its file when the face is first handed out (most faces of the
// collection never are); until then its units per em are 0.
constexpr int kMetricsUnread = 0;

void readMetrics(Catalog& cat, CTFontFace& face) {
    face.unitsPerEm = kCTFontDefaultUnitsPerEm;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(cat.ft, face.file.c_str(), face.index, &ftFace) != 0) return;
    face.unitsPerEm = ftFace->units_per_EM ? ftFace->units_per_EM : kCTFontDefaultUnitsPerEm;
    face.ascender = ftFace->ascender;
    face.descender = ftFace->descender;
    face.lineGap = std::max(0, ftFace->height - (ftFace->ascender - ftFace->descender));
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2)); os2 && os2->version >= 2) {
        face.capHeight = os2->sCapHeight;
        face.xHeight = os2->sxHeight;
    }
    auto glyphHeight = [&](FT_ULong ch) -> int {
        FT_UInt g = FT_Get_Char_Index(ftFace, ch);
        if (!g || FT_Load_Glyph(ftFace, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
        return static_cast<int>(ftFace->glyph->metrics.horiBearingY);
    };
    if (!face.capHeight) face.capHeight = glyphHeight('H');
    if (!face.xHeight) face.xHeight = glyphHeight('x');
    FT_Done_Face(ftFace);
}

// The face of a pattern that fontconfig added (its metrics unread); false for a pattern without a
// family.
bool faceOfPattern(FcPattern* p, const std::string& file, bool application, CTFontFace& f) {
    f.file = file;
    f.index = patternInt(p, FC_INDEX, 0);
    f.family = patternString(p, FC_FAMILY);
    f.style = patternString(p, FC_STYLE);
    f.fullName = patternString(p, FC_FULLNAME);
    f.postScriptName = patternString(p, FC_POSTSCRIPT_NAME);
    f.weight = patternInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
    f.slant = patternInt(p, FC_SLANT, FC_SLANT_ROMAN);
    f.monospace = patternInt(p, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO;
    f.application = application;
    f.unitsPerEm = kMetricsUnread;
    if (f.family.empty()) return false;
    if (f.fullName.empty()) f.fullName = f.family + (f.style.empty() ? "" : " " + f.style);
    if (f.postScriptName.empty()) f.postScriptName = f.fullName;
    return true;
}

// Adds every face of a file; returns how many were added. Fontconfig reads the file once, and the
// catalogue takes the faces from the patterns it added.
int addFile(Catalog& cat, const std::string& path, bool application) {
    FcFontSet* set = FcConfigGetFonts(cat.config, FcSetApplication);
    int before = set ? set->nfont : 0;
    if (!FcConfigAppFontAddFile(cat.config, reinterpret_cast<const FcChar8*>(path.c_str()))) return 0;
    set = FcConfigGetFonts(cat.config, FcSetApplication);
    int count = 0;
    for (int k = before; set && k < set->nfont; ++k) {
        CTFontFace f;
        if (!faceOfPattern(set->fonts[k], path, application, f)) continue;
        cat.faces.push_back(std::move(f));
        ++count;
    }
    if (count) {
        cat.files.insert(path);
        ++cat.generation;
    }
    return count;
}

Catalog& catalog() {
    static Catalog* cat = [] {
        auto* c = new Catalog();
        c->config = FcConfigCreate();
        FcConfigParseAndLoadFromMemory(c->config, reinterpret_cast<const FcChar8*>(kCacheFolders), FcFalse);
        FT_Init_FreeType(&c->ft);
        const char* dir = std::getenv("VANTORA_SYSTEM_FONT_DIR");
        std::string folder = dir && *dir ? dir : kSystemFontFolder;
        for (const char* name : kSystemFontFiles) addFile(*c, folder + "/" + name, false);
        for (const char* name : kDejaVuFiles) addFile(*c, std::string(kDejaVuFolder) + "/" + name, false);
        c->pinned = c->faces.size();
        return c;
    }();
    return *cat;
}

// The wider collection joins the catalogue when something needs more than the pinned faces: the
// family list, a name the pinned and registered faces do not answer, or the text engine as it starts
// (its fallbacks draw from the collection, and a font map that changed under it would lose every face
// and glyph it holds). Fontconfig adds the folder
// from its cache of it (the system's, written by fc-cache when the font packages were installed),
// which costs about a millisecond; only without a valid cache does it read the files, and then it
// writes a cache for the next process. The faces join in the order of their files' paths (then
// their index in the file); a file the catalogue already holds (registered by the application) is
// not added twice.
Catalog& fullCatalog() {
    Catalog& cat = catalog();
    if (cat.collectionLoaded) return cat;
    cat.collectionLoaded = true;
    const char* dir = std::getenv("VANTORA_FONT_COLLECTION_DIR");
    std::string folder = dir && *dir ? dir : kCollectionFolder;
    FcFontSet* set = FcConfigGetFonts(cat.config, FcSetApplication);
    int before = set ? set->nfont : 0;
    if (!FcConfigAppFontAddDir(cat.config, reinterpret_cast<const FcChar8*>(folder.c_str()))) return cat;
    set = FcConfigGetFonts(cat.config, FcSetApplication);
    std::vector<CTFontFace> added;
    for (int k = before; set && k < set->nfont; ++k) {
        std::string file = patternString(set->fonts[k], FC_FILE);
        CTFontFace f;
        if (file.empty() || cat.files.count(file) || !faceOfPattern(set->fonts[k], file, false, f)) continue;
        added.push_back(std::move(f));
    }
    std::stable_sort(added.begin(), added.end(), [](const CTFontFace& a, const CTFontFace& b) {
        return a.file != b.file ? a.file < b.file : a.index < b.index;
    });
    for (auto& f : added) {
        cat.files.insert(f.file);
        cat.faces.push_back(std::move(f));
    }
    ++cat.generation;
    return cat;
}

// The face with its metrics read (they are read once, here, under the catalogue's lock).
const CTFontFace* measured(CTFontFace* face) {
    if (face && face->unitsPerEm == kMetricsUnread) readMetrics(catalog(), *face);
    return face;
}

bool isBold(const CTFontFace& f) { return f.weight >= FC_WEIGHT_DEMIBOLD; }
bool isItalic(const CTFontFace& f) { return f.slant != FC_SLANT_ROMAN; }

// The catalogue's names, indexed once for each state of the catalogue (a look-up is a few hash
// probes, not walks over every face of the collection), in two tiers: the pinned and registered
// faces, then the wider collection's. A name is answered from the first tier before the second
// whether or not the collection has joined yet, so the answer does not hang on what was looked up
// before. In each tier, for each PostScript name, full name and family, as given and in lower case,
// the first face in the catalogue's order that has it; and each family's faces in that order.
enum Tier { kOwnFaces, kCollectionFaces, kTiers };

struct NameIndex {
    unsigned generation = 0;
    size_t faces = 0;
    bool built = false;
    std::unordered_map<std::string, CTFontFace*> byName[kTiers][2][3];  // [tier][ignoreCase][PostScript, full, family]
    std::unordered_map<std::string, std::vector<CTFontFace*>> families[kTiers];
};

const NameIndex& nameIndex() {
    static NameIndex* index = new NameIndex();
    Catalog& cat = catalog();
    if (index->built && index->generation == cat.generation && index->faces == cat.faces.size()) return *index;
    for (auto& tier : index->byName)
        for (auto& kind : tier)
            for (auto& names : kind) names.clear();
    for (auto& families : index->families) families.clear();
    for (size_t i = 0; i < cat.faces.size(); ++i) {
        CTFontFace& f = cat.faces[i];
        int tier = i < cat.pinned || f.application ? kOwnFaces : kCollectionFaces;
        const std::string* names[3] = {&f.postScriptName, &f.fullName, &f.family};
        for (int k = 0; k < 3; ++k) {
            index->byName[tier][0][k].try_emplace(*names[k], &f);
            index->byName[tier][1][k].try_emplace(lower(*names[k]), &f);
        }
        index->families[tier][f.family].push_back(&f);
    }
    index->generation = cat.generation;
    index->faces = cat.faces.size();
    index->built = true;
    return *index;
}

// The family's face nearest the traits among the faces of the tier the catalogue holds now (nil
// when it holds none of the family).
CTFontFace* nearestFaceOfFamily(std::string_view family, bool bold, bool italic, int tier) {
    const NameIndex& index = nameIndex();
    auto faces = index.families[tier].find(std::string(family));
    if (faces == index.families[tier].end()) return nullptr;
    CTFontFace* best = nullptr;
    int bestScore = 1 << 30;
    for (CTFontFace* f : faces->second) {
        // Exact traits first (the slant before the weight); among equals the weight nearest
        // regular (or bold). Fontconfig weights differ by less than the penalties.
        constexpr int kOtherWeight = 1000, kOtherSlant = 2000;
        int score = (isBold(*f) != bold ? kOtherWeight : 0) + (isItalic(*f) != italic ? kOtherSlant : 0) +
                    std::abs(f->weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR));
        if (score < bestScore) {
            bestScore = score;
            best = f;
        }
    }
    return best;
}

// The face a name stands for in the tier: the first face whose PostScript name is the name, else
// whose full name is, else the regular face of the first family of that name.
CTFontFace* findFace(std::string_view name, bool ignoreCase, int tier) {
    const NameIndex& index = nameIndex();
    std::string key = ignoreCase ? lower(name) : std::string(name);
    const auto& names = index.byName[tier][ignoreCase ? 1 : 0];
    for (int k = 0; k < 2; ++k)
        if (auto it = names[k].find(key); it != names[k].end()) return it->second;
    if (auto it = names[2].find(key); it != names[2].end()) return nearestFaceOfFamily(it->second->family, false, false, tier);
    return nullptr;
}

}  // namespace

namespace ct {
std::recursive_mutex& lock() {
    static auto* m = new std::recursive_mutex();
    return *m;
}
FcConfig* config() {
    std::lock_guard g(lock());
    return catalog().config;
}
FcConfig* configWithCollection() {
    std::lock_guard g(lock());
    return fullCatalog().config;
}
unsigned generation() {
    std::lock_guard g(lock());
    return catalog().generation;
}
}  // namespace ct

// Catalogue -----------------------------------------------------------------------------------------

namespace {

// The pinned face a system face is drawn with, by PostScript name, and the face of the family that
// stands in when that file is missing.
struct SystemFaceSource {
    const char* postScriptName;
    const char* family;
    bool bold, italic;
};

SystemFaceSource systemFaceSource(CTSystemFace which) {
    switch (which) {
        case CTSystemFace::Regular: return {"Inter-Regular", "DejaVu Sans", false, false};
        case CTSystemFace::Medium: return {"Inter-Medium", "DejaVu Sans", false, false};
        case CTSystemFace::Semibold: return {"Inter-SemiBold", "DejaVu Sans", true, false};
        case CTSystemFace::Bold: return {"Inter-Bold", "DejaVu Sans", true, false};
        case CTSystemFace::Heavy: return {"Inter-ExtraBold", "DejaVu Sans", true, false};
        case CTSystemFace::Black: return {"Inter-Black", "DejaVu Sans", true, false};
        case CTSystemFace::Italic: return {"Inter-Italic", "DejaVu Sans", false, true};
        case CTSystemFace::BoldItalic: return {"Inter-BoldItalic", "DejaVu Sans", true, true};
        // The platform's lightest weight is its ultralight, then thin, then light.
        case CTSystemFace::Light: return {"Inter-Light", "DejaVu Sans", false, false};
        case CTSystemFace::Thin: return {"Inter-ExtraLight", "DejaVu Sans", false, false};
        case CTSystemFace::Ultralight: return {"Inter-Thin", "DejaVu Sans", false, false};
        case CTSystemFace::Mono: return {"DejaVuSansMono", "DejaVu Sans Mono", false, false};
        case CTSystemFace::MonoBold: return {"DejaVuSansMono-Bold", "DejaVu Sans Mono", true, false};
        case CTSystemFace::Sans: return {"DejaVuSans", "DejaVu Sans", false, false};
        case CTSystemFace::SansBold: return {"DejaVuSans-Bold", "DejaVu Sans", true, false};
        case CTSystemFace::SansOblique: return {"DejaVuSans-Oblique", "DejaVu Sans", false, true};
        case CTSystemFace::SansBoldOblique: return {"DejaVuSans-BoldOblique", "DejaVu Sans", true, true};
    }
    return {"Inter-Regular", "DejaVu Sans", false, false};
}

}  // namespace

const CTFontFace* CTFontCatalogSystemFace(CTSystemFace which) {
    std::lock_guard g(ct::lock());
    SystemFaceSource source = systemFaceSource(which);
    const auto& names = nameIndex().byName[kOwnFaces][0][0];
    if (auto it = names.find(source.postScriptName); it != names.end() && !it->second->application)
        return measured(it->second);
    // A pinned file is missing: say so once, and draw with the nearest face of the stand-in family.
    static bool told = false;
    if (!told) {
        told = true;
        const char* dir = std::getenv("VANTORA_SYSTEM_FONT_DIR");
        NSLog("CoreText: the pinned face %s is missing (the system font is %s, from the folder %s and "
              "Debian's fonts-inter package; the monospaced faces are DejaVu's, from fonts-dejavu-core); "
              "drawing with %s in its place",
              source.postScriptName, kSystemFontFamily, dir && *dir ? dir : kSystemFontFolder, source.family);
    }
    if (const CTFontFace* f = CTFontCatalogFaceForFamily(source.family, source.bold, source.italic)) return f;
    // Without the pinned files, any face stands in (there may be none at all).
    return catalog().faces.empty() ? nullptr : measured(&catalog().faces.front());
}

const CTFontFace* CTFontCatalogFaceForFamily(std::string_view family, bool bold, bool italic) {
    std::lock_guard g(ct::lock());
    CTFontFace* best = nearestFaceOfFamily(family, bold, italic, kOwnFaces);
    if (!best) {
        fullCatalog();
        best = nearestFaceOfFamily(family, bold, italic, kCollectionFaces);
    }
    return measured(best);
}

bool CTFontCatalogLookUp(std::string_view name, CTFontNameInfo* out) {
    std::lock_guard g(ct::lock());
    if (name.empty()) return false;
    for (const Alias& a : kAliases) {
        if (name == a.name) {
            const CTFontFace* face = CTFontCatalogSystemFace(a.face);
            if (!face) return false;
            if (out) *out = {face, a.name, a.family, a.fullName};
            return true;
        }
    }
    CTFontFace* face = findFace(name, false, kOwnFaces);
    if (!face) face = findFace(name, true, kOwnFaces);
    if (!face) {
        fullCatalog();
        face = findFace(name, false, kCollectionFaces);
        if (!face) face = findFace(name, true, kCollectionFaces);
    }
    if (!measured(face)) return false;
    if (out) *out = {face, face->postScriptName, face->family, face->fullName};
    return true;
}

std::vector<std::string> CTFontCatalogFamilyNames() {
    std::lock_guard g(ct::lock());
    std::set<std::string> names;
    for (auto& f : fullCatalog().faces) names.insert(f.family);
    for (const Alias& a : kAliases)
        if (a.family[0] != '.') names.insert(a.family);
    return {names.begin(), names.end()};
}

std::vector<std::string> CTFontCatalogFontNamesForFamily(std::string_view family) {
    std::lock_guard g(ct::lock());
    std::set<std::string> names;
    for (auto& f : fullCatalog().faces)
        if (f.family == family) names.insert(f.postScriptName);
    for (const Alias& a : kAliases)
        if (family == a.family) names.insert(a.name);
    return {names.begin(), names.end()};
}

bool CTFontManagerRegisterFontFile(std::string_view path, Ref<NSError>* error) {
    std::lock_guard g(ct::lock());
    auto fail = [&](CTFontManagerError code, const char* what) {
        if (error)
            *error = NSError::errorWithDescription(kCTFontManagerErrorDomain, code,
                                                   std::string(what) + ": " + std::string(path));
        return false;
    };
    struct stat st{};
    if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(kCTFontManagerErrorFileNotFound, "The file could not be found");
    Catalog& cat = catalog();
    if (cat.files.count(std::string(path))) return fail(kCTFontManagerErrorAlreadyRegistered, "The file is already registered");
    if (addFile(cat, std::string(path), true) == 0)
        return fail(kCTFontManagerErrorInvalidFontData, "The file does not hold a font");
    return true;
}

bool CTFontManagerRegisterFontsForURL(NSURL* url, CTFontManagerScope, Ref<NSError>* error) {
    if (!url || !url->isFileURL()) {
        if (error)
            *error = NSError::errorWithDescription(kCTFontManagerErrorDomain, kCTFontManagerErrorFileNotFound,
                                                   "The file could not be found");
        return false;
    }
    return CTFontManagerRegisterFontFile(url->path()->utf8(), error);
}

Ref<NSArray> CTFontManagerCopyAvailableFontFamilyNames() {
    Ref<NSMutableArray> out = NSMutableArray::array();
    for (auto& n : CTFontCatalogFamilyNames()) out->addObject(NSStr(n));
    return out;
}

Ref<NSArray> CTFontManagerCopyAvailablePostScriptNames() {
    std::lock_guard g(ct::lock());
    std::set<std::string> names;
    for (auto& f : fullCatalog().faces) names.insert(f.postScriptName);
    Ref<NSMutableArray> out = NSMutableArray::array();
    for (auto& n : names) out->addObject(NSStr(n));
    return out;
}

// CTFont ------------------------------------------------------------------------------------------

namespace {

// The family names of the platform's system fonts, and the name of its regular face.
constexpr std::string_view kSystemFamilyPrefix = ".AppleSystemUIFont";
constexpr const char* kSystemFontName = ".SFUI-Regular";

bool isSystemFamily(const std::string& family) { return family.starts_with(kSystemFamilyPrefix); }

}  // namespace

void CTFont::setup(const CTFontNameInfo& info, CGFloat pointSize) {
    face_ = info.face;
    size_ = pointSize > 0 ? pointSize : kCTFontDefaultSize;
    postScriptName_ = info.postScriptName;
    family_ = info.family;
    fullName_ = info.fullName;
}

void CTFont::setSystemWeight(CGFloat weight) {
    hasWeight_ = true;
    weight_ = weight;
}

namespace {
CGFloat scaled(const CTFont* f, int units) {
    const CTFontFace* face = f->face();
    if (!face || !face->unitsPerEm) return 0;
    return f->size() * units / face->unitsPerEm;
}
}  // namespace

CGFloat CTFont::ascent() const { return scaled(this, face_ ? face_->ascender : 0); }
CGFloat CTFont::descent() const { return -scaled(this, face_ ? face_->descender : 0); }
CGFloat CTFont::leading() const { return scaled(this, face_ ? face_->lineGap : 0); }
CGFloat CTFont::capHeight() const { return scaled(this, face_ ? face_->capHeight : 0); }
CGFloat CTFont::xHeight() const { return scaled(this, face_ ? face_->xHeight : 0); }
uint32_t CTFont::symbolicTraits() const {
    if (!face_) return 0;
    uint32_t t = 0;
    if (isBold(*face_)) t |= kCTFontTraitBold;
    if (isItalic(*face_)) t |= kCTFontTraitItalic;
    if (face_->monospace) t |= kCTFontTraitMonoSpace;
    if (isSystemFamily(family_)) t |= kCTFontTraitUIOptimized;
    return t;
}

struct CTFont::Impl {
    // A font of the face and names at the size.
    static Ref<CTFont> make(const CTFontNameInfo& info, CGFloat size) {
        Ref<CTFont> f = objc::ref_cast<CTFont>(CTFont::alloc()->init());
        f->setup(info, size);
        return f;
    }

    static bool isEqual(CTFont* self, id other) {
        auto* o = objc::dyn<CTFont>(other);
        return o && o->face_ == self->face_ && o->size_ == self->size_ && o->postScriptName_ == self->postScriptName_;
    }
    static unsigned long hash(CTFont* self) {
        return std::hash<std::string>{}(self->postScriptName_) ^ std::hash<double>{}(self->size_);
    }
    static Ref<NSObject> copy(CTFont* self) { return Ref<NSObject>(self); }  // fonts never change
    // The toolkit's font archive form (UIFont inherits it).
    static void encodeWithCoder(CTFont* self, NSCoder* coder) {
        coder->encodeObject(NSStr(self->postScriptName_), "UIFontName"_ns);
        coder->encodeObject(NSStr(self->family_), "UIFontFamilyName"_ns);
        coder->encodeDouble(self->size_, "UIFontPointSize"_ns);
        coder->encodeInteger(static_cast<long>(self->symbolicTraits()), "UIFontTraits"_ns);
        coder->encodeBool(isSystemFamily(self->family_), "UISystemFont"_ns);
    }
    static Ref<NSString> description(CTFont* self) {
        uint32_t traits = self->symbolicTraits();
        return NSString::stringWithFormat("<%s: %p> font-family: \"%s\"; font-weight: %s; font-style: %s; font-size: %.2fpt",
                                          objc::class_getName(objc::object_getClass(self)), static_cast<const void*>(self),
                                          self->family_, (traits & kCTFontTraitBold) ? "bold" : "normal",
                                          (traits & kCTFontTraitItalic) ? "italic" : "normal", self->size_);
    }
};

OBJC_IMPLEMENTATION(CTFont) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(copy),
        objc::method<&Impl::encodeWithCoder>(NSCoding::encodeWithCoder),
        OBJC_METHOD(description),
    });
}

CFTypeID CTFontGetTypeID() { return CFRegisterTypeIDForClass(CTFont::class_()); }

Ref<CTFont> CTFontCreateWithNameIfAvailable(NSString* name, CGFloat size) {
    CTFontNameInfo info;
    if (!name || !CTFontCatalogLookUp(name->utf8(), &info)) return nullptr;
    return CTFont::Impl::make(info, size);
}

Ref<CTFont> CTFontCreateWithName(NSString* name, CGFloat size, const CGAffineTransform*) {
    if (Ref<CTFont> f = CTFontCreateWithNameIfAvailable(name, size)) return f;
    Ref<NSString> systemName = NSStr(kSystemFontName);
    return CTFontCreateWithNameIfAvailable(systemName, size);
}

Ref<CTFont> CTFontCreateWithGraphicsFont(CGFontRef font, CGFloat size, const CGAffineTransform*, id) {
    if (!font || !font->face()) return nullptr;
    return CTFont::Impl::make({font->face(), font->postScriptName(), font->family(), font->fullName()}, size);
}

Ref<CTFont> CTFontCreateCopyWithAttributes(CTFontRef font, CGFloat size, const CGAffineTransform*, id) {
    if (!font) return nullptr;
    return CTFont::Impl::make(font->nameInfo(), size > 0 ? size : font->size());
}

Ref<CTFont> CTFontCreateCopyWithSymbolicTraits(CTFontRef font, CGFloat size, const CGAffineTransform*, uint32_t value,
                                               uint32_t mask) {
    if (!font || !font->face()) return nullptr;
    uint32_t traits = (font->symbolicTraits() & ~mask) | (value & mask);
    bool bold = traits & kCTFontTraitBold, italic = traits & kCTFontTraitItalic;
    const CTFontFace* face = CTFontCatalogFaceForFamily(font->face()->family, bold, italic);
    if (!face || isBold(*face) != bold || isItalic(*face) != italic) return nullptr;
    return CTFont::Impl::make({face, face->postScriptName, face->family, face->fullName}, size > 0 ? size : font->size());
}

Ref<NSString> CTFontCopyPostScriptName(CTFontRef font) { return font ? NSStr(font->postScriptName()) : nullptr; }
Ref<NSString> CTFontCopyFamilyName(CTFontRef font) { return font ? NSStr(font->family()) : nullptr; }
Ref<NSString> CTFontCopyFullName(CTFontRef font) { return font ? NSStr(font->fullName()) : nullptr; }
Ref<NSString> CTFontCopyDisplayName(CTFontRef font) { return CTFontCopyFullName(font); }
CGFloat CTFontGetSize(CTFontRef font) { return font ? font->size() : 0; }
CGFloat CTFontGetAscent(CTFontRef font) { return font ? font->ascent() : 0; }
CGFloat CTFontGetDescent(CTFontRef font) { return font ? font->descent() : 0; }
CGFloat CTFontGetLeading(CTFontRef font) { return font ? font->leading() : 0; }
CGFloat CTFontGetCapHeight(CTFontRef font) { return font ? font->capHeight() : 0; }
CGFloat CTFontGetXHeight(CTFontRef font) { return font ? font->xHeight() : 0; }
unsigned CTFontGetUnitsPerEm(CTFontRef font) { return font && font->face() ? font->face()->unitsPerEm : 0; }
uint32_t CTFontGetSymbolicTraits(CTFontRef font) { return font ? font->symbolicTraits() : 0; }

// CGFont --------------------------------------------------------------------------------------------

struct CGFont::Impl {
    static Ref<CGFont> make(const CTFontNameInfo& info) {
        Ref<CGFont> g = objc::ref_cast<CGFont>(CGFont::alloc()->init());
        g->face_ = info.face;
        g->postScriptName_ = info.postScriptName;
        g->family_ = info.family;
        g->fullName_ = info.fullName;
        return g;
    }

    static bool isEqual(CGFont* self, id other) {
        auto* o = objc::dyn<CGFont>(other);
        return o && o->face_ == self->face_ && o->postScriptName_ == self->postScriptName_;
    }
    static unsigned long hash(CGFont* self) { return std::hash<std::string>{}(self->postScriptName_); }
    static Ref<NSString> description(CGFont* self) {
        return NSString::stringWithFormat("<CGFont (%p): %s>", static_cast<const void*>(self), self->postScriptName_);
    }
};

OBJC_IMPLEMENTATION(CGFont) {
    objc::methods(cls, {
        OBJC_METHOD(isEqual),
        OBJC_METHOD(hash),
        OBJC_METHOD(description),
    });
}

CFTypeID CGFontGetTypeID() { return CFRegisterTypeIDForClass(CGFont::class_()); }

Ref<CGFont> CTFontCopyGraphicsFont(CTFontRef font, id* attributes) {
    if (attributes) *attributes = nullptr;
    if (!font) return nullptr;
    return CGFont::Impl::make(font->nameInfo());
}

Ref<CGFont> CGFontCreateWithFontName(NSString* name) {
    CTFontNameInfo info;
    if (!name || !CTFontCatalogLookUp(name->utf8(), &info)) return nullptr;
    return CGFont::Impl::make(info);
}

Ref<NSString> CGFontCopyFullName(CGFontRef font) { return font ? NSStr(font->fullName()) : nullptr; }
Ref<NSString> CGFontCopyPostScriptName(CGFontRef font) { return font ? NSStr(font->postScriptName()) : nullptr; }
int CGFontGetUnitsPerEm(CGFontRef font) { return font && font->face() ? font->face()->unitsPerEm : 0; }
CGFontRef CGFontRetain(CGFontRef font) { return static_cast<CGFontRef>(objc_retain(font)); }
void CGFontRelease(CGFontRef font) { objc_release(font); }
