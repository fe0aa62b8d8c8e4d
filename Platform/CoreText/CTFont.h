// Fonts: the process's font catalogue, font objects (CTFont, CGFont) and font registration.
//
// The catalogue is a private fontconfig configuration (no system configuration is read and no
// system folder is scanned), so that the same faces, and therefore the same text pixels, are found
// on every machine. It holds:
//   - the pinned faces, added from their files in this order: the system font, Inter from Debian's
//     fonts-inter package (the folder is /usr/share/fonts/opentype/inter, or the one named by
//     VANTORA_SYSTEM_FONT_DIR; Regular, Medium, SemiBold, Bold, ExtraBold, Black, Italic, Bold
//     Italic, Light, ExtraLight, Thin), whose widths are within a few percent of the platform's
//     system font; then DejaVu from fonts-dejavu-core (/usr/share/fonts/truetype/dejavu): DejaVu
//     Sans (Book, Bold, Oblique, Bold Oblique, ExtraLight), DejaVu Sans Mono and DejaVu Serif (four
//     faces each). A missing pinned face is logged once, and the nearest DejaVu face stands in;
//   - the wider collection, Debian's fonts-noto-core package (the faces fontconfig finds in
//     /usr/share/fonts/truetype/noto, or in the folder named by VANTORA_FONT_COLLECTION_DIR, in the
//     order of their files' paths), which joins when first needed: the family list, or a name that
//     the pinned and registered faces do not answer. Fontconfig adds it from its cache of the
//     folder (the system's, made when the package was installed; without one it reads the files
//     and writes one), so joining costs about a millisecond;
//   - the font files that the application registers (CTFontManagerRegisterFontsForURL, or the
//     toolkit's UIAppFonts list).
//
// The platform's own font names are aliases of the pinned faces. A font made from an alias answers
// the alias as its PostScript name and the platform's family and full names, and draws with the
// face it stands for:
//   ".SFUI-Regular", "-Medium", "-Semibold", "-Bold"     Inter Regular, Medium, SemiBold, Bold (family ".AppleSystemUIFont")
//   ".SFUI-Heavy", ".SFUI-Black"                         Inter ExtraBold, Black
//   ".SFUI-RegularItalic", ".SFUI-BoldItalic"            Inter Italic, Bold Italic
//   ".SFUI-Light", ".SFUI-Thin", ".SFUI-Ultralight"      Inter Light, ExtraLight, Thin
//   ".SFUIMono-Regular" ... ".SFUIMono-Bold"             DejaVu Sans Mono (Bold) (family ".AppleSystemUIFontMonospaced")
//   "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
//   "HelveticaNeue", "HelveticaNeue-Bold", "HelveticaNeue-Italic", "HelveticaNeue-Medium"   DejaVu Sans faces
//   "Menlo-Regular", "Menlo-Bold", "Courier"             DejaVu Sans Mono faces
// Names are looked up as PostScript names, then full names, then family names (the family's
// regular face), exactly first, then ignoring case. A face's metrics are read from its file when the
// catalogue first hands the face out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CoreGraphics/CGBase.h"

class NSArray;
class NSError;
class NSString;
class NSURL;

// Font units per em of a face whose file does not say.
constexpr int kCTFontDefaultUnitsPerEm = 2048;

// One face of a font file, as the catalogue knows it. Faces live as long as the process.
struct CTFontFace {
    std::string file;
    int index = 0;
    std::string family, style, fullName, postScriptName;
    int weight = 80;   // fontconfig weight (80 regular, 200 bold)
    int slant = 0;     // fontconfig slant (0 roman, 100 italic, 110 oblique)
    bool monospace = false;
    bool application = false;  // registered by the application
    // Metrics in font units.
    int unitsPerEm = kCTFontDefaultUnitsPerEm, ascender = 0, descender = 0, lineGap = 0, capHeight = 0, xHeight = 0;
};

// A font name that stands for a face: an alias of the platform, or the face's own names.
struct CTFontNameInfo {
    const CTFontFace* face = nullptr;
    std::string postScriptName, family, fullName;
};

// Symbolic traits (the platform's values).
enum CTFontSymbolicTraits : uint32_t {
    kCTFontTraitItalic = 1u << 0,
    kCTFontTraitBold = 1u << 1,
    kCTFontTraitExpanded = 1u << 5,
    kCTFontTraitCondensed = 1u << 6,
    kCTFontTraitMonoSpace = 1u << 10,
    kCTFontTraitVertical = 1u << 11,
    kCTFontTraitUIOptimized = 1u << 12,
};

enum CTFontManagerScope : uint32_t {
    kCTFontManagerScopeNone = 0,
    kCTFontManagerScopeProcess = 1,
    kCTFontManagerScopePersistent = 2,
    kCTFontManagerScopeSession = 3,
};

// The size of a font made without one (size 0), in points.
constexpr CGFloat kCTFontDefaultSize = 12;

// Error domain and codes of font registration.
OBJC_EXPORT extern NSString* const kCTFontManagerErrorDomain;
enum CTFontManagerError : long {
    kCTFontManagerErrorFileNotFound = 101,
    kCTFontManagerErrorInsufficientAccess = 102,
    kCTFontManagerErrorUnrecognizedFormat = 103,
    kCTFontManagerErrorInvalidFontData = 104,
    kCTFontManagerErrorAlreadyRegistered = 105,
};

// A font: a face at a size, with the names it answers.
class OBJC_EXPORT CTFont : public NSObject {
    OBJC_CLASS(CTFont, NSObject)
public:
    const CTFontFace* face() const { return face_; }  // never nil for a made font
    CGFloat size() const { return size_; }
    const std::string& postScriptName() const { return postScriptName_; }
    const std::string& family() const { return family_; }
    const std::string& fullName() const { return fullName_; }
    // The face and names, as a font of another size is made from.
    CTFontNameInfo nameInfo() const { return {face_, postScriptName_, family_, fullName_}; }
    // The platform's weight value (-1...1) of a system font made with a weight (hasWeight).
    bool hasWeight() const { return hasWeight_; }
    CGFloat weight() const { return weight_; }

    // Fill a font being made (a subclass makes its fonts in two steps): its face, names and size
    // (0 means the default size), then the weight of a system font made with one.
    void setup(const CTFontNameInfo& info, CGFloat pointSize);
    void setSystemWeight(CGFloat weight);

    CGFloat ascent() const;    // positive, in points
    CGFloat descent() const;   // positive, in points
    CGFloat leading() const;
    CGFloat capHeight() const;
    CGFloat xHeight() const;
    uint32_t symbolicTraits() const;

private:
    const CTFontFace* face_ = nullptr;
    CGFloat size_ = kCTFontDefaultSize;
    std::string postScriptName_, family_, fullName_;
    bool hasWeight_ = false;
    CGFloat weight_ = 0;
};
using CTFontRef = CTFont*;

// A font without a size (the platform's graphics font).
class OBJC_EXPORT CGFont : public NSObject {
    OBJC_CLASS(CGFont, NSObject)
public:
    const CTFontFace* face() const { return face_; }
    const std::string& postScriptName() const { return postScriptName_; }
    const std::string& family() const { return family_; }
    const std::string& fullName() const { return fullName_; }

private:
    const CTFontFace* face_ = nullptr;
    std::string postScriptName_, family_, fullName_;
};
using CGFontRef = CGFont*;

// The catalogue ------------------------------------------------------------------------------------

// Looks a name up as described above; false when no face answers it.
OBJC_EXPORT bool CTFontCatalogLookUp(std::string_view name, CTFontNameInfo* out);
// The face of a family with the traits closest to bold/italic; nil for an unknown family.
OBJC_EXPORT const CTFontFace* CTFontCatalogFaceForFamily(std::string_view family, bool bold, bool italic);
// The families (catalogue families and the alias families "Courier", "Helvetica", "Helvetica
// Neue", "Menlo"), sorted by name in byte order: the platform's order of UIFont.familyNames.
OBJC_EXPORT std::vector<std::string> CTFontCatalogFamilyNames();
// The PostScript names of a family's faces (or aliases), sorted; empty for an unknown family.
OBJC_EXPORT std::vector<std::string> CTFontCatalogFontNamesForFamily(std::string_view family);
// The pinned face an alias stands for: the system font's weights and italics (Inter), the
// monospaced system font (DejaVu Sans Mono) and the DejaVu Sans faces of the Helvetica names.
enum class CTSystemFace {
    Regular, Medium, Semibold, Bold, Heavy, Black, Italic, BoldItalic, Light, Thin, Ultralight,
    Mono, MonoBold, Sans, SansBold, SansOblique, SansBoldOblique
};
OBJC_EXPORT const CTFontFace* CTFontCatalogSystemFace(CTSystemFace which);

// Registers every face of a font file for the process. NO and an error in kCTFontManagerErrorDomain
// when the file is missing, not a font, or already registered.
OBJC_EXPORT bool CTFontManagerRegisterFontsForURL(NSURL* url, CTFontManagerScope scope, Ref<NSError>* error);
OBJC_EXPORT bool CTFontManagerRegisterFontFile(std::string_view path, Ref<NSError>* error);
OBJC_EXPORT Ref<NSArray> CTFontManagerCopyAvailableFontFamilyNames();
OBJC_EXPORT Ref<NSArray> CTFontManagerCopyAvailablePostScriptNames();

// Fonts ------------------------------------------------------------------------------------------------

OBJC_EXPORT CFTypeID CTFontGetTypeID();
// A font of the name at the size (0 means kCTFontDefaultSize). An unknown name gives the system
// font, as the platform's fallback does.
OBJC_EXPORT Ref<CTFont> CTFontCreateWithName(NSString* name, CGFloat size, const CGAffineTransform* matrix);
// nil for an unknown name.
OBJC_EXPORT Ref<CTFont> CTFontCreateWithNameIfAvailable(NSString* name, CGFloat size);
OBJC_EXPORT Ref<CTFont> CTFontCreateWithGraphicsFont(CGFontRef font, CGFloat size, const CGAffineTransform* matrix,
                                                    id attributes);
OBJC_EXPORT Ref<CTFont> CTFontCreateCopyWithAttributes(CTFontRef font, CGFloat size, const CGAffineTransform* matrix,
                                                      id attributes);
// The family's face with the traits (bold, italic) set in `value` for the bits in `mask`; nil when
// the family has no such face.
OBJC_EXPORT Ref<CTFont> CTFontCreateCopyWithSymbolicTraits(CTFontRef font, CGFloat size, const CGAffineTransform* matrix,
                                                          uint32_t value, uint32_t mask);
OBJC_EXPORT Ref<CGFont> CTFontCopyGraphicsFont(CTFontRef font, id* attributes);
OBJC_EXPORT Ref<NSString> CTFontCopyPostScriptName(CTFontRef font);
OBJC_EXPORT Ref<NSString> CTFontCopyFamilyName(CTFontRef font);
OBJC_EXPORT Ref<NSString> CTFontCopyFullName(CTFontRef font);
OBJC_EXPORT Ref<NSString> CTFontCopyDisplayName(CTFontRef font);
OBJC_EXPORT CGFloat CTFontGetSize(CTFontRef font);
OBJC_EXPORT CGFloat CTFontGetAscent(CTFontRef font);
OBJC_EXPORT CGFloat CTFontGetDescent(CTFontRef font);
OBJC_EXPORT CGFloat CTFontGetLeading(CTFontRef font);
OBJC_EXPORT CGFloat CTFontGetCapHeight(CTFontRef font);
OBJC_EXPORT CGFloat CTFontGetXHeight(CTFontRef font);
OBJC_EXPORT unsigned CTFontGetUnitsPerEm(CTFontRef font);
OBJC_EXPORT uint32_t CTFontGetSymbolicTraits(CTFontRef font);

// Graphics fonts ----------------------------------------------------------------------------------

OBJC_EXPORT CFTypeID CGFontGetTypeID();
OBJC_EXPORT Ref<CGFont> CGFontCreateWithFontName(NSString* name);  // nil when not found
OBJC_EXPORT Ref<NSString> CGFontCopyFullName(CGFontRef font);
OBJC_EXPORT Ref<NSString> CGFontCopyPostScriptName(CGFontRef font);
OBJC_EXPORT int CGFontGetUnitsPerEm(CGFontRef font);
OBJC_EXPORT CGFontRef CGFontRetain(CGFontRef font);
OBJC_EXPORT void CGFontRelease(CGFontRef font);
