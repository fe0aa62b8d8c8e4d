#include "ImageIO/ImageIO.h"

#include <spng.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"

NSString* const kUTTypePNG = NSString::literal("public.png");
NSString* const kUTTypeJPEG = NSString::literal("public.jpeg");
NSString* const kUTTypePlainText = NSString::literal("public.plain-text");
NSString* const kCGImageDestinationLossyCompressionQuality = NSString::literal("kCGImageDestinationLossyCompressionQuality");
NSString* const kCGImagePropertyPixelWidth = NSString::literal("PixelWidth");
NSString* const kCGImagePropertyPixelHeight = NSString::literal("PixelHeight");
NSString* const kCGImagePropertyHasAlpha = NSString::literal("HasAlpha");
NSString* const kCGImagePropertyColorModel = NSString::literal("ColorModel");

namespace {

std::atomic<int> gFailFinalize{0};
// Row filter of the PNG encoder: "up" on every row. On screen-like pictures it compresses within a
// fraction of a percent of trying all five filters per row, at less than half the time.
constexpr int kPNGFilters = SPNG_FILTER_CHOICE_UP;

bool isOpaque(CGImage* img) {
    return img->alphaInfo == kCGImageAlphaNone || img->alphaInfo == kCGImageAlphaNoneSkipFirst ||
           img->alphaInfo == kCGImageAlphaNoneSkipLast;
}

bool isPNG(const uint8_t* d, size_t n) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}
bool isJPEG(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

struct SpngCtx {
    spng_ctx* ctx;
    explicit SpngCtx(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngCtx() { if (ctx) spng_ctx_free(ctx); }
};

// PNG ------------------------------------------------------------------------------------------------

struct PNGInfo {
    uint32_t width = 0, height = 0;
    bool hasAlpha = false;
};

bool pngHeader(const uint8_t* d, size_t n, PNGInfo& info, SpngCtx& png) {
    if (!png.ctx) return false;
    spng_set_image_limits(png.ctx, kCGMaxImageSide, kCGMaxImageSide);
    spng_set_chunk_limits(png.ctx, 64u << 20, 64u << 20);
    if (spng_set_png_buffer(png.ctx, d, n) != 0) return false;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(png.ctx, &ihdr) != 0) return false;
    if (!CGImageSizeIsAcceptable(long(ihdr.width), long(ihdr.height))) return false;
    info.width = ihdr.width;
    info.height = ihdr.height;
    spng_trns trns{};
    info.hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                    spng_get_trns(png.ctx, &trns) == 0;
    return true;
}

Ref<CGImage> decodePNG(const uint8_t* d, size_t n) {
    SpngCtx png(0);
    PNGInfo info;
    if (!pngHeader(d, n, info, png)) return nil;
    size_t len = 0;
    if (spng_decoded_image_size(png.ctx, SPNG_FMT_RGBA8, &len) != 0) return nil;
    if (len != size_t(info.width) * info.height * 4) return nil;
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(len);
    } catch (const std::bad_alloc&) {
        return nil;
    }
    if (spng_decode_image(png.ctx, rgba.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return nil;
    return CGImageCreateWithRGBA8(info.width, info.height, rgba.data(), !info.hasAlpha);
}

// JPEG -----------------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegSilence(j_common_ptr) {}

// Reads the header and, when `out` is given, fills it (resized here) with ARGB words; without `out`
// only the dimensions are read. Only plain data crosses setjmp.
bool decodeJPEGInto(const uint8_t* d, size_t n, std::vector<uint32_t>* out, uint32_t* width, uint32_t* height) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        !CGImageSizeIsAcceptable(long(cinfo.image_width), long(cinfo.image_height))) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!out) {
        *width = cinfo.image_width;
        *height = cinfo.image_height;
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    out->assign(size_t(cinfo.output_width) * cinfo.output_height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out->data() + size_t(cinfo.output_scanline) * cinfo.output_width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool encodeJPEGInto(const uint32_t* pixels, uint32_t width, uint32_t height, int quality, unsigned char** buffer,
                    unsigned long* size) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;  // the ARGB words' bytes on little-endian machines
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels + size_t(cinfo.next_scanline) * width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

Ref<NSData> encodeFor(CGImage* image, NSString* type, NSDictionary* props) {
    if (type->isEqualToString("public.png")) return ImageIOEncodePNG(image);
    double quality = 0.9;
    if (props)
        if (auto* q = props->get<NSNumber>(kCGImageDestinationLossyCompressionQuality)) quality = q->doubleValue();
    return ImageIOEncodeJPEG(image, quality);
}

bool knownType(NSString* type) {
    return type && (type->isEqualToString("public.png") || type->isEqualToString("public.jpeg"));
}

}  // namespace

OBJC_IMPLEMENTATION(CGImageDestination) { CFRegisterTypeIDForClass(cls); }
OBJC_IMPLEMENTATION(CGImageSource) { CFRegisterTypeIDForClass(cls); }

Ref<NSData> ImageIOEncodePNG(CGImageRef image) {
    if (!image || !image->pixels) return nil;
    bool opaque = isOpaque(image);
    size_t channels = opaque ? 3 : 4;
    std::vector<uint8_t> raw(image->width * image->height * channels);
    const uint32_t* px = image->pixels->data();
    for (size_t i = 0, n = image->width * image->height; i < n; ++i) {
        uint32_t p = px[i];
        uint8_t* o = raw.data() + i * channels;
        if (opaque || (p >> 24) == 255) {  // nothing to unpremultiply
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            if (!opaque) o[3] = 255;
            continue;
        }
        CGPixelRGBA s = CGPixelFromARGB32(p);
        o[0] = s.r;
        o[1] = s.g;
        o[2] = s.b;
        o[3] = s.a;
    }
    SpngCtx png(SPNG_CTX_ENCODER);
    if (!png.ctx) return nil;
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(image->width);
    ihdr.height = uint32_t(image->height);
    ihdr.bit_depth = 8;
    ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(png.ctx, &ihdr) != 0) return nil;
    spng_set_option(png.ctx, SPNG_IMG_COMPRESSION_LEVEL, 6);
    spng_set_option(png.ctx, SPNG_FILTER_CHOICE, kPNGFilters);
    spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (spng_encode_image(png.ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) return nil;
    size_t len = 0;
    int error = 0;
    void* buf = spng_get_png_buffer(png.ctx, &len, &error);
    if (!buf || error) {
        std::free(buf);
        return nil;
    }
    auto data = NSData::dataWithBytes(buf, len);
    std::free(buf);
    return data;
}

Ref<NSData> ImageIOEncodeJPEG(CGImageRef image, double quality) {
    if (!image || !image->pixels) return nil;
    int q = int(std::lround(std::clamp(std::isnan(quality) ? 0.9 : quality, 0.0, 1.0) * 100));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = encodeJPEGInto(image->pixels->data(), uint32_t(image->width), uint32_t(image->height), std::max(q, 1),
                             &buffer, &size);
    Ref<NSData> data = ok && buffer ? NSData::dataWithBytes(buffer, size) : nil;
    std::free(buffer);
    return data;
}

Ref<CGImage> ImageIODecode(NSData* data) {
    if (!data || data->length() == 0) return nil;
    const uint8_t* d = data->bytes();
    size_t n = data->length();
    if (isPNG(d, n)) return decodePNG(d, n);
    if (isJPEG(d, n)) {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        if (!decodeJPEGInto(d, n, &px, &w, &h)) return nil;
        return CGImageCreateWithARGB32(w, h, px.data(), size_t(w) * 4, kCGImageAlphaNoneSkipFirst);
    }
    return nil;
}

// Destinations --------------------------------------------------------------------------------------

Ref<CGImageDestination> CGImageDestinationCreateWithData(NSMutableData* data, NSString* type, size_t count,
                                                         NSDictionary* options) {
    if (!data || !knownType(type) || count == 0) return nil;
    Ref<CGImageDestination> d = CGImageDestination::alloc();
    d->data = data;
    d->type = type;
    d->capacity = count;
    return d;
}

Ref<NSArray> CGImageDestinationCopyTypeIdentifiers() { return NSArray::of(kUTTypePNG, kUTTypeJPEG); }

void CGImageDestinationAddImage(CGImageDestinationRef dest, CGImageRef image, NSDictionary* properties) {
    if (!dest || !image || dest->finalized || dest->images.size() >= dest->capacity) return;
    dest->images.push_back(image);
    dest->imageProperties.push_back(properties);
}

void CGImageDestinationSetProperties(CGImageDestinationRef dest, NSDictionary* properties) {
    if (dest) dest->properties = properties;
}

bool CGImageDestinationFinalize(CGImageDestinationRef dest) {
    if (!dest || dest->finalized || dest->images.empty()) return false;
    dest->finalized = true;
    NSDictionary* props = dest->imageProperties[0] ? dest->imageProperties[0].get() : dest->properties.get();
    Ref<NSData> encoded = encodeFor(dest->images[0], dest->type, props);
    int pending = gFailFinalize.load();
    while (pending > 0 && !gFailFinalize.compare_exchange_weak(pending, pending - 1)) {}
    if (pending > 0) {
        if (encoded) dest->data->appendBytes(encoded->bytes(), std::min<size_t>(8, encoded->length()));
        return false;
    }
    if (!encoded) return false;
    dest->data->appendData(encoded);
    return true;
}

CFTypeID CGImageDestinationGetTypeID() { return CFRegisterTypeIDForClass(CGImageDestination::class_()); }

void objc_imageio_failNextFinalize(int count) { gFailFinalize.store(std::max(0, count)); }

// Sources -----------------------------------------------------------------------------------------

Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data, NSDictionary* options) {
    if (!data) return nil;
    Ref<CGImageSource> s = CGImageSource::alloc();
    s->data = data;
    const uint8_t* d = data->bytes();
    size_t n = data->length();
    if (isPNG(d, n)) {
        s->type = kUTTypePNG;
        SpngCtx png(0);
        PNGInfo info;
        if (pngHeader(d, n, info, png)) {
            s->width = info.width;
            s->height = info.height;
            s->hasAlpha = info.hasAlpha;
            s->status = kCGImageStatusComplete;
        } else {
            s->status = kCGImageStatusInvalidData;
        }
    } else if (isJPEG(d, n)) {
        s->type = kUTTypeJPEG;
        uint32_t w = 0, h = 0;
        if (decodeJPEGInto(d, n, nullptr, &w, &h)) {
            s->width = w;
            s->height = h;
            s->status = kCGImageStatusComplete;
        } else {
            s->status = kCGImageStatusInvalidData;
        }
    } else {
        s->status = n < 8 ? kCGImageStatusReadingHeader : kCGImageStatusUnknownType;
    }
    return s;
}

Ref<NSString> CGImageSourceGetType(CGImageSourceRef source) { return source ? source->type : nil; }

size_t CGImageSourceGetCount(CGImageSourceRef source) {
    return source && source->status == kCGImageStatusComplete ? 1 : 0;
}

CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef source) {
    return source ? source->status : kCGImageStatusInvalidData;
}

Ref<CGImage> CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, NSDictionary* options) {
    if (!source || index != 0 || source->status != kCGImageStatusComplete) return nil;
    if (!source->tried) {
        source->tried = true;
        source->decoded = ImageIODecode(source->data);
        if (!source->decoded) source->status = kCGImageStatusIncomplete;
    }
    return source->decoded;
}

Ref<NSDictionary> CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, size_t index, NSDictionary* options) {
    if (!source || index != 0 || source->status != kCGImageStatusComplete) return nil;
    return NSDictionary::dictionaryWithPairs({
        {kCGImagePropertyPixelWidth, NSInt(long(source->width))},
        {kCGImagePropertyPixelHeight, NSInt(long(source->height))},
        {kCGImagePropertyHasAlpha, NSBool(source->hasAlpha)},
        {kCGImagePropertyColorModel, NSString::literal("RGB")},
    });
}

CFTypeID CGImageSourceGetTypeID() { return CFRegisterTypeIDForClass(CGImageSource::class_()); }
