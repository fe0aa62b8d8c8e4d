// The app bundle's pictures: a name the screens load ("velmora") stands for one picture, whatever
// the scale of the device picks ("velmora.png", "velmora@2x.png", "velmora@3x.png"). Files of one name
// at different scales must have the same size in points and show the same thing, or a screen's
// layout and look change with the device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImage.h"
#include "Foundation/NSData.h"
#include "Foundation/NSString.h"
#include "ImageIO/ImageIO.h"

namespace fs = std::filesystem;

namespace {

struct Variant {
    std::string file;
    int scale = 1;
    Ref<CGImage> image;
};

// A picture reduced to a small grid of premultiplied RGBA cells, so that the same drawing at two
// scales compares equal and two drawings do not.
constexpr size_t kGrid = 12;

std::vector<uint8_t> thumbnail(CGImage* image) {
    std::vector<uint8_t> pixels(kGrid * kGrid * 4, 0);
    Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
    Ref<CGContext> c = CGBitmapContextCreate(pixels.data(), kGrid, kGrid, 8, kGrid * 4, rgb.get(),
                                             kCGImageAlphaPremultipliedLast);
    if (!c) return {};
    CGContextSetInterpolationQuality(c.get(), kCGInterpolationHigh);
    CGContextDrawImage(c.get(), CGRectMake(0, 0, kGrid, kGrid), image);
    return pixels;
}

// The mean difference of two thumbnails per sample, 0 to 255.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.empty() || a.size() != b.size()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// Differences above this are another picture; resampling the same drawing stays far below.
constexpr double kSamePicture = 12;

Ref<CGImage> decode(const fs::path& path) {
    Ref<NSData> data = NSData::dataWithContentsOfFile(NSStr(path.string()));
    return data ? ImageIODecode(data.get()) : nullptr;
}

// The bundle's pictures by the name the app loads them with.
std::map<std::string, std::vector<Variant>> picturesByName(const fs::path& bundle) {
    static const std::regex kPicture(R"(^(.+?)(?:@([1-9])x)?(?:~(?:iphone|ipad))?\.(png|jpe?g)$)", std::regex::icase);
    std::map<std::string, std::vector<Variant>> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(bundle)) {
        if (!e.is_regular_file()) continue;
        std::string file = e.path().filename().string();
        std::smatch m;
        if (!std::regex_match(file, m, kPicture)) continue;
        std::string folder = fs::relative(e.path().parent_path(), bundle).string();
        std::string name = (folder == "." ? "" : folder + "/") + m[1].str();
        out[name].push_back({file, m[2].matched ? std::stoi(m[2].str()) : 1, decode(e.path())});
    }
    return out;
}

}  // namespace

TEST(BundlePictures, ANameShowsOnePictureAtEveryScale) {
    auto pictures = picturesByName(KZT_APP_BUNDLE);
    ASSERT_TRUE(pictures.count("velmora")) << "the picture the stack and table screens load";
    EXPECT_GE(pictures["velmora"].size(), 2u) << "drawn for more than one scale";
    for (auto& [name, variants] : pictures) {
        for (const Variant& v : variants) ASSERT_TRUE(v.image) << v.file << " cannot be read";
        const Variant& first = variants.front();
        CGFloat width = CGFloat(CGImageGetWidth(first.image.get())) / first.scale;
        CGFloat height = CGFloat(CGImageGetHeight(first.image.get())) / first.scale;
        std::vector<uint8_t> look = thumbnail(first.image.get());
        for (size_t i = 1; i < variants.size(); ++i) {
            const Variant& v = variants[i];
            EXPECT_NEAR(CGFloat(CGImageGetWidth(v.image.get())) / v.scale, width, 1.0)
                << v.file << " and " << first.file << " differ in width (points)";
            EXPECT_NEAR(CGFloat(CGImageGetHeight(v.image.get())) / v.scale, height, 1.0)
                << v.file << " and " << first.file << " differ in height (points)";
            EXPECT_LT(meanDifference(thumbnail(v.image.get()), look), kSamePicture)
                << v.file << " and " << first.file << " are different pictures under one name";
        }
    }
}

// The comparison itself: two different pictures of one size are told apart, and a picture drawn
// again at twice the scale is not.
TEST(BundlePictures, TheComparisonTellsDrawingsApartButNotScales) {
    auto draw = [](size_t scale, bool night) {
        Ref<CGColorSpace> rgb = CGColorSpaceCreateDeviceRGB();
        Ref<CGContext> c = CGBitmapContextCreate(nullptr, 60 * scale, 40 * scale, 8, 0, rgb.get(),
                                                 kCGImageAlphaPremultipliedLast);
        CGContextScaleCTM(c.get(), CGFloat(scale), CGFloat(scale));
        CGContextSetRGBFillColor(c.get(), night ? 0.05 : 0.5, night ? 0.05 : 0.75, night ? 0.2 : 0.95, 1);
        CGContextFillRect(c.get(), CGRectMake(0, 0, 60, 40));
        CGContextSetRGBFillColor(c.get(), 0.2, 0.6, 0.3, 1);  // the same hill by day and night
        CGContextFillRect(c.get(), CGRectMake(0, 0, 60, 15));
        return CGBitmapContextCreateImage(c.get());
    };
    Ref<CGImage> day = draw(1, false), day2x = draw(2, false), night = draw(1, true);
    EXPECT_LT(meanDifference(thumbnail(day.get()), thumbnail(day2x.get())), kSamePicture);
    EXPECT_GT(meanDifference(thumbnail(day.get()), thumbnail(night.get())), kSamePicture);
}
