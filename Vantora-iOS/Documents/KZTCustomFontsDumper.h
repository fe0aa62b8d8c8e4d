// KZTCustomFontsDumper: copies the font files of the application bundle (".ttf" and ".otf", compared
// case-sensitively, at any depth) flat into one directory, so that packages carry the fonts of the
// captured texts. Of two fonts with the same file name the first in listing order is kept. The
// copies live as long as the dumper: `clean`, which releasing the dumper runs, removes the directory.
#pragma once

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

class OBJC_EXPORT KZTCustomFontsDumper : public NSObject {
    OBJC_CLASS(KZTCustomFontsDumper, NSObject)
public:
    struct sel : NSObject::sel {
        // Empties the directory, then copies the fonts into it (made only when there is a font).
        // Copy errors go to the out-parameter; the copies go on.
        static inline const objc::Sel<void(NSURL*, Ref<NSError>*)> dumpToURL_error{"dumpToURL:error:"};
        static inline const objc::Sel<void()> clean{"clean"};
        static inline const objc::Sel<Ref<NSURL>()> fontsDirectoryURL{"fontsDirectoryURL"};
        static inline const objc::Sel<bool()> customFontsExist{"customFontsExist"};
    };

    void dumpToURL(const Ref<NSURL>& url, Ref<NSError>* error) { objc::send(this, sel::dumpToURL_error, url, error); }
    void clean() { objc::send(this, sel::clean); }
    Ref<NSURL> fontsDirectoryURL() { return objc::send(this, sel::fontsDirectoryURL); }
    bool customFontsExist() { return objc::send(this, sel::customFontsExist); }

private:
    Ref<NSURL> fontsDirectoryURL_;
    bool customFontsExist_ = false;
};
