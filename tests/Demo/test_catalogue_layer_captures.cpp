// The catalogue's layer screens captured as a user captures them: the runner starts KZTTestApp with the
// capture library, opens the screen's menu item through the control socket, takes a snapshot and
// hands back the package, whose viewport screenshot must show what the screen shows.
#include "CoreGraphics/CGImage.h"
#include "DemoTestSupport.h"
#include "Foundation/NSData.h"
#include "ImageIO/ImageIO.h"
#include "support/TestNames.h"

#ifdef KZT_APP_BUNDLE

using namespace demo_test;

namespace {

// The pixels of the screenshot that match, counted.
using PixelTest = bool (*)(CGPixelRGBA);

struct LayerCaptureCase {
    const char* what;
    const char* label;      // the menu item
    const char* className;  // the screen's controller, named in the package's synopsis
    PixelTest marker;       // pixels only this screen's content draws
    double minimumShare;    // of the screenshot's pixels
    double maximumShare;
};

bool ringPink(CGPixelRGBA p) { return p.r > 220 && p.g > 20 && p.g < 80 && p.b > 60 && p.b < 120; }
bool shadowGrey(CGPixelRGBA p) { return p.r > 120 && p.r < 235 && p.r == p.g && p.g == p.b; }
bool textGreen(CGPixelRGBA p) { return p.g > 240 && p.r < 20 && p.b < 20; }
bool maskBlack(CGPixelRGBA p) { return p.r < 20 && p.g < 20 && p.b < 20; }

const LayerCaptureCase kCaptures[] = {
    // The pink ring of the shape layers.
    {"shape layer ring", "Shape layer", "ShapeLayerViewController", ringPink, 0.002, 0.05},
    // The flat band alone covers a large part of the screen in an even grey.
    {"complex shadows", "Complex shadow path", "ComplexCustomShadowViewController", shadowGrey, 0.08, 0.6},
    // Four text views with green layer backgrounds.
    {"text layer backgrounds", "Text layer", "TextLayerViewController", textGreen, 0.15, 0.5},
    // Only the symbol's shape of the black square: a corner, far less than the square.
    {"masked corner", "Mask View", "MaskViewController", maskBlack, 0.0005, 0.02},
};

class CatalogueLayerCaptures : public ::testing::TestWithParam<LayerCaptureCase> {};

TEST_P(CatalogueLayerCaptures, TheRunnersPackageShowsTheScreen) {
    const LayerCaptureCase& c = GetParam();
    Scratch scratch;
    std::string run = scratch / "run";
    CommandResult r = runOnCatalogue("--open-label " + shellQuote(c.label), "Layers", run);
    ASSERT_EQ(r.status, 0) << r.out << readFile(run + "/app.log");
    std::string package = packagePrintedBy(r.out);
    ASSERT_FALSE(package.empty()) << r.out;
    EXPECT_NE(zipMember(package, "synopsis.txt").find(std::string("[") + c.className + ":"), std::string::npos)
        << "the screen was on show";
    std::string png = zipMember(package, "screenshot.png");
    ASSERT_FALSE(png.empty()) << zipfileListing(package);
    Ref<NSData> data = NSData::dataWithBytes(png.data(), png.size());
    Ref<CGImageSource> source = CGImageSourceCreateWithData(data.get(), nullptr);
    ASSERT_TRUE(source);
    Ref<CGImage> image = CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr);
    ASSERT_TRUE(image);
    size_t w = CGImageGetWidth(image.get()), h = CGImageGetHeight(image.get()), hits = 0;
    for (size_t y = 0; y < h; y += 2)
        for (size_t x = 0; x < w; x += 2) hits += c.marker(CGImageGetPixelRGBA(image.get(), x, y));
    double share = double(hits) / double(((w + 1) / 2) * ((h + 1) / 2));
    EXPECT_GE(share, c.minimumShare) << c.label;
    EXPECT_LE(share, c.maximumShare) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Table, CatalogueLayerCaptures, ::testing::ValuesIn(kCaptures), test_support::NameFromWhat());

// Read with an independent reader (python's zipfile), every member of a catalogue screen's package is
// a deflate entry, the images and the view hierarchy's archive too, and so is every member of that
// archive; every checksum holds.
TEST(CataloguePackage, EveryMemberIsDeflatedTheHierarchyArchivesToo) {
    Scratch scratch;
    std::string run = scratch / "run";
    CommandResult r = runOnCatalogue("--open-label " + shellQuote("Shape layer"), "Deflated", run);
    ASSERT_EQ(r.status, 0) << r.out << readFile(run + "/app.log");
    std::string package = packagePrintedBy(r.out);
    ASSERT_FALSE(package.empty()) << r.out;
    std::string script = R"PY(
import io, sys, zipfile
def walk(z, where):
    bad = z.testzip()
    if bad: print('corrupt', where + bad)
    for i in z.infolist():
        if i.is_dir(): continue
        if i.compress_type != zipfile.ZIP_DEFLATED: print('not deflated', where + i.filename, i.compress_type)
        if i.filename.endswith('.zip'):
            print('archive', i.filename.split('/')[-1].split('.')[-2])
            walk(zipfile.ZipFile(io.BytesIO(z.read(i))), where + i.filename + '!')
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
for n in ['screenshot.png', 'screenshot-fullpage.png', 'thumbnail.jpg', 'Info.plist', 'supplementary.json']:
    if n not in names: print('missing', n)
walk(z, '')
print('read')
)PY";
    CommandResult read = runCommand(test_support::python3() + " -c " + shellQuote(script) + " " + shellQuote(package), false);
    EXPECT_EQ(read.out, "archive viewhierarchy\nread\n") << zipfileListing(package);
}

}  // namespace

#endif  // KZT_APP_BUNDLE
