// Shared helpers of the toolkit tests: the fixture application bundle, keyed-archive reading with
// an independent reader (python3 plistlib), pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "UIKit/UIKit.h"
#include "Foundation/python_reader.h"

namespace uikit_test {

inline std::string fixtureBundlePath() { return std::string(TEST_SOURCE_DIR) + "/UIKit/fixtures/App.app"; }

// Makes the fixture folder the main bundle and registers its fonts (once).
inline void useFixtureBundle() {
    NSBundle::setMainBundlePath(NSStr(fixtureBundlePath()));
    static bool fontsDone = (UIFontRegisterApplicationFonts(), true);
    (void)fontsDone;
}

// Runs a python3 script on the bytes of data (written to a temporary file given as argv[1]);
// returns what the script prints.
inline std::string runPython(NSData* data, const std::string& script) {
    std::string_view bytes = data ? std::string_view(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string_view();
    return testsupport::runPython(script, bytes);
}

// A python prelude that loads the archive in argv[1] and resolves UIDs: obj(uid) gives the object.
inline const char* kArchivePrelude = R"PY(
import plistlib, sys
arc = plistlib.load(open(sys.argv[1], 'rb'))
objs = arc['$objects']
def obj(u):
    return objs[u.data if isinstance(u, plistlib.UID) else u]
def cls(o):
    return obj(o['$class'])['$classname']
root = obj(arc['$top']['root'])
)PY";

// Counts pixels of an image in a rectangle (pixel units) that satisfy pred.
template <class P>
int countPixels(CGImageRef image, CGRect r, P pred) {
    int n = 0;
    for (long y = long(r.origin.y); y < long(r.origin.y + r.size.height); ++y)
        for (long x = long(r.origin.x); x < long(r.origin.x + r.size.width); ++x)
            if (x >= 0 && y >= 0 && size_t(x) < image->width() && size_t(y) < image->height() &&
                pred(CGImageGetPixelRGBA(image, size_t(x), size_t(y))))
                ++n;
    return n;
}

}  // namespace uikit_test
