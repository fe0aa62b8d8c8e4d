#include "CoreGraphics/CGImage.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGPixelPool.h"
#include "CoreGraphics/CGPixels_internal.h"
#include "Foundation/Clock.h"
#include "Foundation/FreePages.h"
#include "Foundation/NSData.h"
#include "Foundation/dispatch.h"

struct CGDataProvider::Impl {
    static Ref<CGDataProvider> make(NSData* data) {
        Ref<CGDataProvider> p = CGDataProvider::alloc();
        p->data_ = data;
        return p;
    }
};

OBJC_IMPLEMENTATION(CGDataProvider) { CFRegisterTypeIDForClass(cls); }

// Images are made here and never change afterwards: only these functions write their fields.
struct CGImage::Impl {
    // An image of the size whose pixels its maker writes, every one of them (nil outside the caps or
    // without memory).
    static Ref<CGImage> unwritten(size_t w, size_t h, CGImageAlphaInfo alpha) {
        if (!CGImageSizeIsAcceptable(static_cast<long>(w), static_cast<long>(h))) return nil;
        cg::PixelMemory memory = cg::allocatePixels(w * h, false);
        if (!memory) return nil;
        return over(w, h, std::move(memory), alpha, nullptr);
    }
    // An image over pixel memory (DeviceRGB when no space is given).
    static Ref<CGImage> over(size_t w, size_t h, cg::PixelMemory memory, CGImageAlphaInfo alpha, CGColorSpace* space) {
        Ref<CGImage> img = CGImage::alloc();
        img->width_ = w;
        img->height_ = h;
        img->pixels_ = std::move(memory);
        img->alphaInfo_ = alpha;
        img->colorSpace_ = space ? Ref<CGColorSpace>(space) : CGColorSpaceCreateDeviceRGB();
        return img;
    }
    // The pixels of an image being made.
    static uint32_t* pixels(CGImage* img) { return img->pixels_.get(); }
    static void setColorSpace(CGImage* img, CGColorSpace* space) { img->colorSpace_ = space; }
    static void setMask(CGImage* img, bool isMask) { img->isMask_ = isMask; }
    static void setShouldInterpolate(CGImage* img, bool v) { img->shouldInterpolate_ = v; }
    // The same pixels (shared: they never change) in another colour space.
    static Ref<CGImage> copy(CGImage* image, CGColorSpace* space) {
        Ref<CGImage> img = CGImage::alloc();
        img->width_ = image->width_;
        img->height_ = image->height_;
        img->pixels_ = image->pixels_;
        img->alphaInfo_ = image->alphaInfo_;
        img->colorSpace_ = space;
        img->isMask_ = image->isMask_;
        img->shouldInterpolate_ = image->shouldInterpolate_;
        return img;
    }
};

OBJC_IMPLEMENTATION(CGImage) { CFRegisterTypeIDForClass(cls); }

bool CGImageSizeIsAcceptable(long width, long height) {
    if (width <= 0 || height <= 0) return false;
    if (static_cast<size_t>(width) > kCGMaxImageSide || static_cast<size_t>(height) > kCGMaxImageSide) return false;
    return static_cast<size_t>(width) * static_cast<size_t>(height) <= kCGMaxImagePixels;
}

CGPixelRGBA CGPixelFromARGB32(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 0) return {};
    auto un = [a](uint32_t c) { return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
    return {un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), static_cast<uint8_t>(a)};
}

uint32_t CGPixelToARGB32(CGPixelRGBA s) {
    auto pre = [a = s.a](uint32_t c) { return (c * a + 127) / 255; };
    return (uint32_t(s.a) << 24) | (pre(s.r) << 16) | (pre(s.g) << 8) | pre(s.b);
}

namespace {

using ImageImpl = CGImage::Impl;

}  // namespace

namespace {

// Large pixel memory is kept when freed, for the next allocation that fits it: frames, images and
// layer bitmaps come and go at a few sizes, and memory the system hands out anew costs a page fault
// per page when first written (the system's allocator gives large blocks back as they are freed).
// Memory of at least kPooledSmallest bytes is kept, at most kPoolBuffers blocks and kPoolBytes in
// all (the oldest go first); an allocation takes the smallest kept block that holds it and is at
// most an eighth larger. A block kept for kPoolIdleSeconds without being taken is freed, so an app
// that stops drawing keeps none: the pool serves what is drawn again and again (frames, an
// animation's bitmaps), not what a screen left behind.
constexpr size_t kPooledSmallest = size_t(1) << 20;
constexpr size_t kPoolBuffers = 8;
constexpr size_t kPoolBytes = size_t(64) << 20;
constexpr double kPoolIdleSeconds = 2;

int64_t nowNanoseconds() { return objc::clock::now().count(); }

// Blocks of kPooledSmallest bytes and more are mappings of their own, outside the allocator's heap:
// freed, their pages go back to the system at once, and they leave no hole among the small objects
// made meanwhile (a heap whose bitmaps came and went grew by what such holes kept resident).
// Like the heap, they ask for large pages where the system offers them (FreePages.h): a frame is
// written all over, page by page.
void* mapBlock(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (objc::memory::useLargePagesForHeap()) madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}
void releaseBlock(void* p, size_t bytes) {
    if (bytes >= kPooledSmallest) munmap(p, bytes);
    else std::free(p);
}
struct Freed {
    void* memory;
    size_t bytes;
};
constexpr int64_t kPoolIdleNanoseconds = static_cast<int64_t>(kPoolIdleSeconds * 1e9);

class PixelPool {
public:
    // A kept block of at least `bytes` (its size in `capacity`), or nullptr.
    void* take(size_t bytes, size_t* capacity) {
        std::lock_guard g(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->bytes >= bytes && it->bytes - bytes <= bytes / 8 && (best == kept_.end() || it->bytes < best->bytes))
                best = it;
        if (best == kept_.end()) return nullptr;
        void* p = best->memory;
        *capacity = best->bytes;
        total_ -= best->bytes;
        kept_.erase(best);
        return p;
    }
    // Keeps a freed block (or frees it, or the oldest blocks to make room).
    void give(void* p, size_t bytes) {
        std::vector<Freed> freed;
        {
            std::lock_guard g(mutex_);
            if (bytes < kPooledSmallest || bytes > kPoolBytes / 2) {
                freed.push_back({p, bytes});
            } else {
                while (!kept_.empty() && (kept_.size() >= kPoolBuffers || total_ + bytes > kPoolBytes)) {
                    freed.push_back({kept_.front().memory, kept_.front().bytes});
                    total_ -= kept_.front().bytes;
                    kept_.erase(kept_.begin());
                }
                kept_.push_back({p, bytes, nowNanoseconds()});
                total_ += bytes;
                sweepLaterLocked();
            }
        }
        for (const Freed& f : freed) releaseBlock(f.memory, f.bytes);
    }
    // Frees the blocks kept for the idle time or longer; true when it freed any.
    bool sweep() {
        std::vector<Freed> freed;
        {
            std::lock_guard g(mutex_);
            sweepScheduled_ = false;
            int64_t now = nowNanoseconds();
            // Blocks are kept in the order they were given, the oldest first.
            while (!kept_.empty() && now - kept_.front().givenAt >= kPoolIdleNanoseconds) {
                freed.push_back({kept_.front().memory, kept_.front().bytes});
                total_ -= kept_.front().bytes;
                kept_.erase(kept_.begin());
            }
            sweepLaterLocked();
        }
        for (const Freed& f : freed) releaseBlock(f.memory, f.bytes);
        return !freed.empty();
    }
    size_t bytesKept() {
        std::lock_guard g(mutex_);
        return total_;
    }

private:
    struct Block {
        void* memory;
        size_t bytes;
        int64_t givenAt;  // the clock's nanoseconds
    };
    // A sweep when the oldest block's idle time is up (one pending at a time).
    void sweepLaterLocked() {
        if (sweepScheduled_ || kept_.empty()) return;
        sweepScheduled_ = true;
        int64_t due = kept_.front().givenAt + kPoolIdleNanoseconds - nowNanoseconds();
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, std::max<int64_t>(due, 0)),
                       dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_LOW, 0), [this] { sweep(); });
    }
    std::mutex mutex_;
    std::vector<Block> kept_;
    size_t total_ = 0;
    bool sweepScheduled_ = false;
};

// Process-wide, never destroyed (memory may be freed from any thread until the process ends).
PixelPool& pixelPool() {
    static PixelPool* const pool = [] {
        // With pixel blocks mapped of their own, no large block freed raises the allocator's
        // thresholds as it used to: they are set where a drawing process had them anyway (blocks
        // under 32 MB from the heap, whose freed pages are reused without faulting anew), so that
        // the smaller bitmaps, decoders' buffers and encoders' output are not mapped and faulted in
        // at every use. Free pages go back when the main run loop is idle.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        // The heap in large pages where the system offers them (FreePages.h).
        objc::memory::useLargePagesForHeap();
        return new PixelPool();
    }();
    return *pool;
}

}  // namespace

size_t cg::pooledPixelBytes() { return pixelPool().bytesKept(); }

namespace {

// Reading the page map costs about what zeroing warm pages does for blocks as large as a frame, which
// their users mostly write all over: those are zeroed whole.
constexpr size_t kPageMapLargest = size_t(4) << 20;
// Smaller blocks come from the heap; from this size on they are cleared where the page map shows
// written pages (below it calloc clears them).
constexpr size_t kLazyZeroSmallest = size_t(16) << 10;

// Zeroes memory that may hold anything, leaving alone the pages the process never wrote: a page
// neither present nor swapped out reads as zero already, and writing it would cost a page fault (a
// kept block's last user often drew on a few of its rows). The pages are told by the process's page
// map; without it, everything is zeroed.
void zeroWrittenPages(void* memory, size_t bytes) {
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    static const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    auto* begin = static_cast<uint8_t*>(memory);
    uint8_t* end = begin + bytes;
    auto page = size_t(pageSize > 0 ? pageSize : 4096);
    auto* first = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page);
    auto* last = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(end) / page * page);
    if (pagemap < 0 || first >= last) {
        std::memset(begin, 0, bytes);
        return;
    }
    std::memset(begin, 0, size_t(first - begin));
    std::memset(last, 0, size_t(end - last));
    constexpr uint64_t kPresent = uint64_t(1) << 63, kSwapped = uint64_t(1) << 62;
    size_t pages = size_t(last - first) / page;
    std::vector<uint64_t> entries(pages);
    off_t at = off_t(reinterpret_cast<uintptr_t>(first) / page * sizeof(uint64_t));
    if (::pread(pagemap, entries.data(), pages * sizeof(uint64_t), at) != ssize_t(pages * sizeof(uint64_t))) {
        std::memset(first, 0, size_t(last - first));
        return;
    }
    for (size_t i = 0; i < pages;) {
        if (!(entries[i] & (kPresent | kSwapped))) {
            ++i;
            continue;
        }
        size_t run = i;
        while (run < pages && (entries[run] & (kPresent | kSwapped))) ++run;
        std::memset(first + i * page, 0, (run - i) * page);
        i = run;
    }
}

}  // namespace

cg::PixelMemory cg::allocatePixels(size_t words, bool zeroed) {
    if (words == 0 || words > SIZE_MAX / sizeof(uint32_t)) return {};
    size_t bytes = words * sizeof(uint32_t), capacity = bytes;
    pixelPool();  // the allocator set up for drawing, once
    objc::memory::adviseHeapGrowth();
    void* p = bytes >= kPooledSmallest ? pixelPool().take(bytes, &capacity) : nullptr;
    if (p && zeroed && bytes <= kPageMapLargest) zeroWrittenPages(p, bytes);
    else if (p && zeroed) std::memset(p, 0, bytes);
    if (!p && bytes >= kPooledSmallest) {
        p = mapBlock(bytes);  // zeroed pages
    } else if (!p && zeroed && bytes >= kLazyZeroSmallest) {
        // calloc clears a block carved from the heap's top, pages the process never wrote included:
        // a bitmap whose drawing covers some of its rows (a label's text) would fault in all.
        p = std::malloc(bytes);
        if (p) zeroWrittenPages(p, bytes);
    } else if (!p) {
        p = zeroed ? std::calloc(words, sizeof(uint32_t)) : std::malloc(bytes);
    }
    if (!p) return {};
    try {
        return PixelMemory(static_cast<uint32_t*>(p), [capacity](uint32_t* q) { pixelPool().give(q, capacity); });
    } catch (const std::bad_alloc&) {  // the memory went back through the deleter
        return {};
    }
}

Ref<CGImage> cg::imageWithPixels(size_t width, size_t height, PixelMemory pixels, CGImageAlphaInfo alpha, CGColorSpace* space) {
    if (!pixels || !CGImageSizeIsAcceptable(static_cast<long>(width), static_cast<long>(height))) return nil;
    return ImageImpl::over(width, height, std::move(pixels), alpha, space);
}

Ref<CGDataProvider> CGDataProviderCreateWithCFData(NSData* data) {
    if (!data) return nil;
    return CGDataProvider::Impl::make(data);
}
Ref<NSData> CGDataProviderCopyData(CGDataProviderRef provider) {
    NSData* data = provider ? provider->data() : nullptr;
    return data ? NSData::dataWithBytes(data->bytes(), data->length()) : nil;
}

Ref<CGImage> CGImageCreateWithARGB32(size_t width, size_t height, const uint32_t* pixels, size_t stride,
                                     CGImageAlphaInfo reportedAlpha) {
    if (!pixels || stride < width * 4) return nil;
    auto img = ImageImpl::unwritten(width, height, reportedAlpha);
    if (!img) return nil;
    uint32_t* out = ImageImpl::pixels(img);
    for (size_t y = 0; y < height; ++y)
        std::memcpy(out + y * width, reinterpret_cast<const uint8_t*>(pixels) + y * stride, width * 4);
    return img;
}

Ref<CGImage> CGImageCreateWithRGBA8(size_t width, size_t height, const uint8_t* rgba, bool opaque) {
    if (!rgba) return nil;
    auto img = ImageImpl::unwritten(width, height, opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst);
    if (!img) return nil;
    uint32_t* out = ImageImpl::pixels(img);
    for (size_t i = 0, n = width * height; i < n; ++i) {
        const uint8_t* s = rgba + i * 4;
        out[i] = CGPixelToARGB32({s[0], s[1], s[2], opaque ? uint8_t(255) : s[3]});
    }
    return img;
}

Ref<CGImage> CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                           size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo, CGDataProviderRef provider,
                           const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent) {
    NSData* data = provider ? provider->data() : nullptr;
    if (!data || bitsPerComponent != 8) return nil;
    if (!CGImageSizeIsAcceptable(static_cast<long>(width), static_cast<long>(height))) return nil;
    uint32_t alpha = bitmapInfo & kCGBitmapAlphaInfoMask;
    uint32_t order = bitmapInfo & kCGBitmapByteOrderMask;
    size_t bytesPerPixel = bitsPerPixel / 8;
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return nil;
    if (bytesPerRow < width * bytesPerPixel) return nil;
    if (data->length() < bytesPerRow * (height - 1) + width * bytesPerPixel) return nil;
    CGColorSpaceModel model = CGColorSpaceGetModel(space);
    if (bitsPerPixel == 8 && !(alpha == kCGImageAlphaOnly || (alpha == kCGImageAlphaNone && model == kCGColorSpaceModelMonochrome)))
        return nil;
    if (bitsPerPixel != 8 && model != kCGColorSpaceModelRGB) return nil;
    bool opaque = alpha == kCGImageAlphaNone || alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
    auto img = ImageImpl::unwritten(width, height, static_cast<CGImageAlphaInfo>(alpha));
    if (!img) return nil;
    ImageImpl::setShouldInterpolate(img, shouldInterpolate);
    if (space) ImageImpl::setColorSpace(img, space);
    const uint8_t* src = data->bytes();
    uint32_t* out = ImageImpl::pixels(img);
    bool alphaFirst = alpha == kCGImageAlphaFirst || alpha == kCGImageAlphaPremultipliedFirst ||
                      alpha == kCGImageAlphaNoneSkipFirst;
    bool premultiplied = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaPremultipliedLast;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = src + y * bytesPerRow;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* s = row + x * bytesPerPixel;
            uint8_t r, g, b, a;
            if (bitsPerPixel == 8) {
                if (alpha == kCGImageAlphaOnly) out[y * width + x] = uint32_t(s[0]) << 24;
                else out[y * width + x] = 0xFF000000u | (uint32_t(s[0]) << 16) | (uint32_t(s[0]) << 8) | s[0];
                continue;
            }
            if (bitsPerPixel == 24) {
                out[y * width + x] = 0xFF000000u | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
                continue;
            }
            uint32_t w = order == kCGBitmapByteOrder32Little
                             ? (uint32_t(s[3]) << 24 | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0])
                             : (uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3]);
            if (alphaFirst) { a = w >> 24; r = w >> 16; g = w >> 8; b = w; }
            else { r = w >> 24; g = w >> 16; b = w >> 8; a = w; }
            if (opaque) a = 255;
            if (premultiplied || opaque) {
                r = std::min(r, a); g = std::min(g, a); b = std::min(b, a);
                out[y * width + x] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            } else {
                out[y * width + x] = CGPixelToARGB32({r, g, b, a});
            }
        }
    }
    return img;
}

Ref<CGImage> CGImageMaskCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                               size_t bytesPerRow, CGDataProviderRef provider, const CGFloat* decode,
                               bool shouldInterpolate) {
    Ref space = CGColorSpaceCreateDeviceGray();
    auto img = CGImageCreate(width, height, bitsPerComponent, bitsPerPixel, bytesPerRow, space,
                             kCGImageAlphaNone, provider, decode, shouldInterpolate, kCGRenderingIntentDefault);
    if (img) ImageImpl::setMask(img, true);
    return img;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width() : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height() : 0; }
size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? 8 : 0; }
size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? 32 : 0; }
size_t CGImageGetBytesPerRow(CGImageRef image) { return image ? image->width() * 4 : 0; }
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image) { return image ? image->alphaInfo() : kCGImageAlphaNone; }
uint32_t CGImageGetBitmapInfo(CGImageRef image) {
    return image ? (static_cast<uint32_t>(image->alphaInfo()) | kCGBitmapByteOrder32Little) : 0;
}
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) { return image && !image->isMask() ? image->colorSpace() : nullptr; }
bool CGImageIsMask(CGImageRef image) { return image && image->isMask(); }
bool CGImageGetShouldInterpolate(CGImageRef image) { return image && image->shouldInterpolate(); }

Ref<CGDataProvider> CGImageGetDataProvider(CGImageRef image) {
    if (!image) return nil;
    Ref pixels = NSData::dataWithBytes(image->pixelData(), image->width() * image->height() * 4);
    return CGDataProviderCreateWithCFData(pixels);
}

Ref<CGImage> CGImageCreateCopy(CGImageRef image) { return CGImageCreateCopyWithColorSpace(image, image ? image->colorSpace() : nullptr); }

Ref<CGImage> CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space) {
    if (!image || !space) return nil;
    return ImageImpl::copy(image, space);
}

Ref<CGImage> CGImageCreateWithImageInRect(CGImageRef image, CGRect rect) {
    if (!image || CGRectIsNull(rect)) return nil;
    CGRect bounds = CGRectMake(0, 0, double(image->width()), double(image->height()));
    CGRect r = CGRectIntersection(CGRectIntegral(rect), bounds);
    if (CGRectIsEmpty(r)) return nil;
    size_t x0 = size_t(r.origin.x), y0 = size_t(r.origin.y), w = size_t(r.size.width), h = size_t(r.size.height);
    auto img = ImageImpl::unwritten(w, h, image->alphaInfo());
    if (!img) return nil;
    ImageImpl::setColorSpace(img, image->colorSpace());
    ImageImpl::setMask(img, image->isMask());
    uint32_t* out = ImageImpl::pixels(img);
    for (size_t y = 0; y < h; ++y)
        std::memcpy(out + y * w, image->pixelData() + (y0 + y) * image->width() + x0, w * 4);
    return img;
}

Ref<CGImage> CGImageCreateWithMask(CGImageRef image, CGImageRef mask) {
    if (!image || !mask) return nil;
    size_t width = image->width(), height = image->height();
    auto img = ImageImpl::unwritten(width, height, kCGImageAlphaPremultipliedFirst);
    if (!img) return nil;
    ImageImpl::setColorSpace(img, image->colorSpace());
    uint32_t* out = ImageImpl::pixels(img);
    for (size_t y = 0; y < height; ++y) {
        size_t my = std::min(mask->height() - 1, y * mask->height() / height);
        for (size_t x = 0; x < width; ++x) {
            size_t mx = std::min(mask->width() - 1, x * mask->width() / width);
            uint32_t m = mask->pixel(mx, my);
            uint32_t level;  // 0...255, how much of the image shows
            if (mask->isMask()) level = 255 - (m & 0xFF);
            else if (mask->alphaInfo() == kCGImageAlphaOnly) level = m >> 24;
            else {
                CGPixelRGBA g = CGPixelFromARGB32(m);
                level = cg::greyLevel(g.r, g.g, g.b);
                level = level * (m >> 24) / 255;
            }
            uint32_t p = image->pixel(x, y);
            auto sc = [level](uint32_t c) { return (c * level + 127) / 255; };
            out[y * width + x] = sc(p >> 24) << 24 | sc((p >> 16) & 0xFF) << 16 | sc((p >> 8) & 0xFF) << 8 | sc(p & 0xFF);
        }
    }
    return img;
}

CGImageRef CGImageRetain(CGImageRef image) { return static_cast<CGImageRef>(objc_retain(image)); }
void CGImageRelease(CGImageRef image) { objc_release(image); }
CFTypeID CGImageGetTypeID() { return CFRegisterTypeIDForClass(CGImage::class_()); }

CGPixelRGBA CGImageGetPixelRGBA(CGImageRef image, size_t x, size_t y) {
    if (!image || x >= image->width() || y >= image->height()) return {};
    return CGPixelFromARGB32(image->pixel(x, y));
}

std::vector<uint8_t> CGImageCopyRGBA8(CGImageRef image) {
    std::vector<uint8_t> out;
    if (!image) return out;
    size_t n = image->width() * image->height();
    out.resize(n * 4);
    const uint32_t* p = image->pixelData();
    for (size_t i = 0; i < n; ++i) {
        CGPixelRGBA s = CGPixelFromARGB32(p[i]);
        out[i * 4] = s.r;
        out[i * 4 + 1] = s.g;
        out[i * 4 + 2] = s.b;
        out[i * 4 + 3] = s.a;
    }
    return out;
}
