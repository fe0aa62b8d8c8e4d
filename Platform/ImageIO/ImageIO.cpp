/*
 * Reads and writes PNG through libspng and JPEG through libjpeg, with images held as 32-bit ARGB
 * words. A source checks the signature and header when it is created, and decodes the pixels on
 * the first request for the image, keeping the result. A destination collects images and
 * properties, then encodes and appends to its data object when it is finalized, which works once.
 * Files are recognised by their first bytes, not by a name or a declared type. The codec errors
 * handled here come back as nil or false. A process-wide counter can make coming finalizations
 * fail on purpose.
 */
#include "ImageIO/ImageIO.h"

#include <spng.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSValue.h"

// knownType and encodeFor compare against these type names written out again as plain text, so a
// change to the PNG or JPEG name has to be made there too.
NSString* const kUTTypePNG = NSString::literal("public.png");
NSString* const kUTTypeJPEG = NSString::literal("public.jpeg");
NSString* const kUTTypePlainText = NSString::literal("public.plain-text");
NSString* const kCGImageDestinationLossyCompressionQuality = NSString::literal("kCGImageDestinationLossyCompressionQuality");
// The keys of the dictionary that a source answers for its image; CGImageSource::Impl::properties
// fills in all four.
NSString* const kCGImagePropertyPixelWidth = NSString::literal("PixelWidth");
NSString* const kCGImagePropertyPixelHeight = NSString::literal("PixelHeight");
NSString* const kCGImagePropertyHasAlpha = NSString::literal("HasAlpha");
NSString* const kCGImagePropertyColorModel = NSString::literal("ColorModel");

namespace {

// How many coming finalizations are to fail. Set by objc_imageio_failNextFinalize and counted down
// in CGImageDestination::Impl::finalize; atomic because destinations on several threads share it.
std::atomic<int> gFailFinalize{0};
// Row filter of the PNG encoder: "up" on every row. On screen-like pictures it compresses within a
// fraction of a percent of trying all five filters per row, at less than half the time.
constexpr int kPNGFilters = SPNG_FILTER_CHOICE_UP;
// zlib level of the PNG encoder.
constexpr int kPNGCompressionLevel = 6;
// Largest chunk the PNG decoder accepts (and largest total of chunk data it keeps).
constexpr size_t kPNGChunkLimit = size_t(64) << 20;
// Quality of JPEG encoding when none is given (0...1).
constexpr double kDefaultJPEGQuality = 0.9;

// The signatures that start the files: PNG's eight bytes, JPEG's start-of-image marker and the
// first byte of the next marker.
constexpr uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJPEGSignature[] = {0xFF, 0xD8, 0xFF};

// True for the layouts whose fourth byte is absent or ignored. The PNG encoder then writes three
// channels instead of four.
bool isOpaque(CGImage* img) {
    CGImageAlphaInfo alpha = img->alphaInfo();
    return alpha == kCGImageAlphaNone || alpha == kCGImageAlphaNoneSkipFirst || alpha == kCGImageAlphaNoneSkipLast;
}

// The length is compared first, so data shorter than the signature, empty data included, is never
// read.
bool startsWith(const uint8_t* d, size_t n, const uint8_t* signature, size_t length) {
    return n >= length && std::memcmp(d, signature, length) == 0;
}
bool isPNG(const uint8_t* d, size_t n) { return startsWith(d, n, kPNGSignature, sizeof kPNGSignature); }
bool isJPEG(const uint8_t* d, size_t n) { return startsWith(d, n, kJPEGSignature, sizeof kJPEGSignature); }

// Frees the spng context on every return path. Creation can fail and leave `ctx` null, which users
// must check. Pass it by reference: a copy would free the same context twice.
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

// Prepares `png` for decoding and reads the header, without touching pixel data. On success the
// context is ready for decodePNG to go on with. The context reads from `d` without copying it, so
// those bytes must outlive it.
bool pngHeader(const uint8_t* d, size_t n, PNGInfo& info, SpngCtx& png) {
    if (!png.ctx) return false;
    // The limits are set before anything is parsed, so an oversized image or chunk is refused
    // before memory is taken for it.
    spng_set_image_limits(png.ctx, kCGMaxImageSide, kCGMaxImageSide);
    spng_set_chunk_limits(png.ctx, kPNGChunkLimit, kPNGChunkLimit);
    if (spng_set_png_buffer(png.ctx, d, n) != 0) return false;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(png.ctx, &ihdr) != 0) return false;
    if (!CGImageSizeIsAcceptable(long(ihdr.width), long(ihdr.height))) return false;
    info.width = ihdr.width;
    info.height = ihdr.height;
    spng_trns trns{};
    // Transparency comes from an alpha channel or from a tRNS chunk, so a palette image with tRNS
    // counts as having alpha although its colour type does not say so.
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
    // The buffer is handed on below as width x height pixels of 4 bytes, so the decoder's size has
    // to agree: a 10 x 20 image must give 800.
    if (len != size_t(info.width) * info.height * 4) return nil;
    std::vector<uint8_t> rgba;
    // The size comes from the file's header, so running out of memory is treated as an image that
    // cannot be decoded.
    try {
        rgba.resize(len);
    } catch (const std::bad_alloc&) {
        return nil;
    }
    // SPNG_DECODE_TRNS applies the tRNS chunk to the alpha bytes; without it, such an image would
    // come out opaque although hasAlpha says otherwise.
    if (spng_decode_image(png.ctx, rgba.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return nil;
    return CGImageCreateWithRGBA8(info.width, info.height, rgba.data(), !info.hasAlpha);
}

// JPEG -----------------------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which exits the process. libjpeg requires that this never
// returns, hence the jump back to the setjmp of the running function.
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
    // An error in any libjpeg call below lands here with a nonzero result. The jump runs no
    // destructors, so this function must not gain local C++ objects that need one.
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
    // This return comes before the colour space check, so a CMYK file still yields its dimensions
    // here but fails when its pixels are asked for.
    if (!out) {
        *width = cinfo.image_width;
        *height = cinfo.image_height;
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // libjpeg does not convert CMYK or YCCK to RGB, so these are refused before decompression
    // starts.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Bytes in the order B, G, R, A read as one ARGB word on a little-endian machine: 33 22 11 FF
    // is 0xFF112233. libjpeg-turbo fills the alpha byte with 255.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    out->assign(size_t(cinfo.output_width) * cinfo.output_height, 0);
    // Rows are decoded straight into their place in `out`. jpeg_read_scanlines advances
    // output_scanline, which is both the loop's counter and the row index.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out->data() + size_t(cinfo.output_scanline) * cinfo.output_width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Compresses ARGB words into memory that libjpeg allocates through `buffer`. As in decoding,
// errors jump back to setjmp, so only plain data may live here. The X in BGRX means the alpha byte
// is skipped: premultiplied pixels come out as if drawn over black.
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
    // Has to follow jpeg_set_defaults, which would otherwise reset the quality. TRUE keeps the
    // quantization tables within the baseline JPEG range.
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

// Anything that is not PNG is encoded as JPEG; this relies on knownType having refused other types
// when the destination was created. The quality property is read for JPEG only.
Ref<NSData> encodeFor(CGImage* image, NSString* type, NSDictionary* props) {
    if (type->isEqualToString("public.png")) return ImageIOEncodePNG(image);
    double quality = kDefaultJPEGQuality;
    if (props)
        if (auto* q = props->get<NSNumber>(kCGImageDestinationLossyCompressionQuality)) quality = q->doubleValue();
    return ImageIOEncodeJPEG(image, quality);
}

bool knownType(NSString* type) {
    return type && (type->isEqualToString("public.png") || type->isEqualToString("public.jpeg"));
}

}  // namespace


namespace {

// One row of premultiplied ARGB words as the PNG's straight RGB or RGBA bytes.
void straightRow(const uint32_t* px, size_t width, bool opaque, uint8_t* out) {
    size_t channels = opaque ? 3 : 4;
    for (size_t i = 0; i < width; ++i) {
        uint32_t p = px[i];
        uint8_t* o = out + i * channels;
        // At alpha 255 premultiplied and straight colours are equal, so the bytes are copied:
        // 0xFF102030 becomes 10 20 30, plus FF when there are four channels. For an opaque image
        // the top byte is ignored.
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
}

// The encoder's output, appended to the bytes the data object will take over.
int appendPNGBytes(spng_ctx*, void* user, void* bytes, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    auto* b = static_cast<const uint8_t*>(bytes);
    // An exception must not pass through the C library's frames. The error code makes the
    // encoder's call fail instead, and ImageIOEncodePNG then answers nil.
    try {
        out->insert(out->end(), b, b + length);
    } catch (const std::bad_alloc&) {
        return SPNG_IO_ERROR;
    }
    return 0;
}

// What a screen-like picture's PNG takes of its raw size, to reserve the output once.
constexpr size_t kPNGExpectedShare = 8;

}  // namespace

// The pixels are read where they are, a row at a time (each row converted into one row's memory
// just before the encoder takes it), and the encoder writes into the bytes the data object keeps.
Ref<NSData> ImageIOEncodePNG(CGImageRef image) {
    if (!image || !image->pixelData()) return nil;
    bool opaque = isOpaque(image);
    size_t channels = opaque ? 3 : 4, width = image->width(), height = image->height();
    std::vector<uint8_t> row(width * channels), out;
    // Only a first guess; the vector grows when more is needed. An opaque 1000 x 800 image
    // reserves 2,400,000 / 8 = 300,000 bytes.
    out.reserve(width * height * channels / kPNGExpectedShare);
    SpngCtx png(SPNG_CTX_ENCODER);
    if (!png.ctx) return nil;
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(width);
    ihdr.height = uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = opaque ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // The context keeps the address of `out` and appends to it during the calls below, so `out`
    // may be moved away only after the last row is encoded.
    if (spng_set_png_stream(png.ctx, appendPNGBytes, &out) != 0) return nil;
    if (spng_set_ihdr(png.ctx, &ihdr) != 0) return nil;
    spng_set_option(png.ctx, SPNG_IMG_COMPRESSION_LEVEL, kPNGCompressionLevel);
    spng_set_option(png.ctx, SPNG_FILTER_CHOICE, kPNGFilters);
    // With the progressive flag this call only starts the encoding; the pixels follow row by row.
    // SPNG_FMT_PNG means the rows already have the layout the header declares, which is why
    // `channels` and color_type must agree. The finalize flag writes the closing chunk after the
    // last row.
    if (spng_encode_image(png.ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) return nil;
    const uint32_t* px = image->pixelData();
    int status = 0;
    for (size_t y = 0; y < height && status == 0; ++y) {
        straightRow(px + y * width, width, opaque, row.data());
        status = spng_encode_row(png.ctx, row.data(), row.size());
    }
    // spng answers 0 while it expects more rows and SPNG_EOI after the last one. Any other value,
    // or a 0 left over at the end, means the file is not complete.
    if (status != SPNG_EOI) return nil;
    return NSData::dataWithVector(std::move(out));
}

Ref<NSData> ImageIOEncodeJPEG(CGImageRef image, double quality) {
    if (!image || !image->pixelData()) return nil;
    // Maps 0...1 to libjpeg's percentage: 0.9 gives 90, 1.7 is clamped to 100 and NaN takes the
    // default. The call below raises 0 to 1, the lowest quality libjpeg knows.
    int q = int(std::lround(std::clamp(std::isnan(quality) ? kDefaultJPEGQuality : quality, 0.0, 1.0) * 100));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = encodeJPEGInto(image->pixelData(), uint32_t(image->width()), uint32_t(image->height()), std::max(q, 1),
                             &buffer, &size);
    Ref<NSData> data = ok && buffer ? NSData::dataWithBytes(buffer, size) : nil;
    std::free(buffer);
    return data;
}

// Chooses the decoder by signature. Answers nil for null or empty data, for other formats and for
// files the decoder refuses.
Ref<CGImage> ImageIODecode(NSData* data) {
    if (!data || data->length() == 0) return nil;
    const uint8_t* d = data->bytes();
    size_t n = data->length();
    if (isPNG(d, n)) return decodePNG(d, n);
    if (isJPEG(d, n)) {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        if (!decodeJPEGInto(d, n, &px, &w, &h)) return nil;
        // A JPEG has no transparency, so the top byte is marked as ignored; isOpaque is then true
        // for the image, and a later PNG of it gets three channels.
        return CGImageCreateWithARGB32(w, h, px.data(), size_t(w) * 4, kCGImageAlphaNoneSkipFirst);
    }
    return nil;
}

// Destinations --------------------------------------------------------------------------------------

struct CGImageDestination::Impl {
    static Ref<CGImageDestination> make(NSMutableData* data, NSString* type, size_t count) {
        Ref<CGImageDestination> d = CGImageDestination::alloc();
        d->data_ = data;
        d->type_ = type;
        d->capacity_ = count;
        return d;
    }
    static void addImage(CGImageDestination* self, CGImage* image, NSDictionary* properties) {
        // Images beyond the count given at creation, and those added after finalizing, are dropped
        // without an error.
        if (!image || self->finalized_ || self->images_.size() >= self->capacity_) return;
        self->images_.push_back(image);
        // Pushed even when null, so that the two vectors keep the same length and an index means
        // the same image in both.
        self->imageProperties_.push_back(properties);
    }
    static void setProperties(CGImageDestination* self, NSDictionary* properties) { self->properties_ = properties; }
    static bool finalize(CGImageDestination* self) {
        if (self->finalized_ || self->images_.empty()) return false;
        // Set before encoding, so a destination whose finalization failed cannot be tried again.
        self->finalized_ = true;
        // The image's own properties replace the destination's as a whole; the two dictionaries
        // are not merged.
        NSDictionary* props = self->imageProperties_[0] ? self->imageProperties_[0].get() : self->properties_.get();
        Ref<NSData> encoded = encodeFor(self->images_[0], self->type_, props);
        int pending = gFailFinalize.load();
        // Claims one of the requested failures. A failed exchange reloads `pending`, so the loop
        // ends either with a positive value, when this call took one, or with 0, when none were
        // left. With the counter at 2, two finalizations fail and the third goes through.
        while (pending > 0 && !gFailFinalize.compare_exchange_weak(pending, pending - 1)) {}
        if (pending > 0) {
            // A forced failure still leaves the start of the encoded file in the data, at most
            // kImageIOTruncatedFileLength bytes, so callers meet a truncated file together with
            // the false result.
            if (encoded)
                self->data_->appendBytes(encoded->bytes(), std::min(kImageIOTruncatedFileLength, encoded->length()));
            return false;
        }
        if (!encoded) return false;
        self->data_->appendData(encoded);
        return true;
    }
};

OBJC_IMPLEMENTATION(CGImageDestination) { CFRegisterTypeIDForClass(cls); }

Ref<CGImageDestination> CGImageDestinationCreateWithData(NSMutableData* data, NSString* type, size_t count,
                                                         NSDictionary* options) {
    // Other types are refused here, before any image is added, because encodeFor does not check
    // again.
    if (!data || !knownType(type) || count == 0) return nil;
    return CGImageDestination::Impl::make(data, type, count);
}

Ref<NSArray> CGImageDestinationCopyTypeIdentifiers() { return NSArray::of(kUTTypePNG, kUTTypeJPEG); }

void CGImageDestinationAddImage(CGImageDestinationRef dest, CGImageRef image, NSDictionary* properties) {
    if (dest) CGImageDestination::Impl::addImage(dest, image, properties);
}

void CGImageDestinationSetProperties(CGImageDestinationRef dest, NSDictionary* properties) {
    if (dest) CGImageDestination::Impl::setProperties(dest, properties);
}

bool CGImageDestinationFinalize(CGImageDestinationRef dest) { return dest && CGImageDestination::Impl::finalize(dest); }

CFTypeID CGImageDestinationGetTypeID() { return CFRegisterTypeIDForClass(CGImageDestination::class_()); }

// Replaces what is left of an earlier request instead of adding to it; 0 or a negative count
// switches the failures off.
void objc_imageio_failNextFinalize(int count) { gFailFinalize.store(std::max(0, count)); }

// Sources -----------------------------------------------------------------------------------------

struct CGImageSource::Impl {
    // Reads the header: the type, the size and whether the image has alpha.
    static Ref<CGImageSource> make(NSData* data) {
        Ref<CGImageSource> s = CGImageSource::alloc();
        s->data_ = data;
        const uint8_t* d = data->bytes();
        size_t n = data->length();
        if (isPNG(d, n)) {
            s->type_ = kUTTypePNG;
            SpngCtx png(0);
            PNGInfo info;
            // Only the header is checked here. Damage further on in the file shows up when the
            // image is decoded.
            if (pngHeader(d, n, info, png)) {
                s->width_ = info.width;
                s->height_ = info.height;
                s->hasAlpha_ = info.hasAlpha;
                s->status_ = kCGImageStatusComplete;
            } else {
                s->status_ = kCGImageStatusInvalidData;
            }
        } else if (isJPEG(d, n)) {
            s->type_ = kUTTypeJPEG;
            uint32_t w = 0, h = 0;
            if (decodeJPEGInto(d, n, nullptr, &w, &h)) {
                s->width_ = w;
                s->height_ = h;
                s->status_ = kCGImageStatusComplete;
            } else {
                s->status_ = kCGImageStatusInvalidData;
            }
        } else {
            // Data shorter than the PNG signature may still be the start of a file, so 5
            // unrecognised bytes give "reading header", while 8 or more give "unknown type".
            s->status_ = n < sizeof kPNGSignature ? kCGImageStatusReadingHeader : kCGImageStatusUnknownType;
        }
        return s;
    }
    static NSString* type(CGImageSource* self) { return self->type_; }
    static CGImageSourceStatus status(CGImageSource* self) { return self->status_; }
    static Ref<CGImage> image(CGImageSource* self) {
        if (self->status_ != kCGImageStatusComplete) return nil;
        // Decodes once and keeps the outcome. A failure also changes the status, so from then on
        // the count is 0 and the properties are nil, although the header was good.
        if (!self->tried_) {
            self->tried_ = true;
            self->decoded_ = ImageIODecode(self->data_);
            if (!self->decoded_) self->status_ = kCGImageStatusIncomplete;
        }
        return self->decoded_;
    }
    // Answers from what the header gave, without decoding pixels.
    static Ref<NSDictionary> properties(CGImageSource* self) {
        if (self->status_ != kCGImageStatusComplete) return nil;
        return NSDictionary::dictionaryWithPairs({
            {kCGImagePropertyPixelWidth, NSInt(long(self->width_))},
            {kCGImagePropertyPixelHeight, NSInt(long(self->height_))},
            {kCGImagePropertyHasAlpha, NSBool(self->hasAlpha_)},
            {kCGImagePropertyColorModel, "RGB"_ns},
        });
    }
};

OBJC_IMPLEMENTATION(CGImageSource) { CFRegisterTypeIDForClass(cls); }

Ref<CGImageSource> CGImageSourceCreateWithData(NSData* data, NSDictionary* options) {
    if (!data) return nil;
    return CGImageSource::Impl::make(data);
}

Ref<NSString> CGImageSourceGetType(CGImageSourceRef source) { return source ? CGImageSource::Impl::type(source) : nil; }

size_t CGImageSourceGetCount(CGImageSourceRef source) {
    // A source holds at most one image, which is why the functions below accept index 0 only.
    return source && CGImageSource::Impl::status(source) == kCGImageStatusComplete ? 1 : 0;
}

CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef source) {
    // A null source is reported as invalid data, so the caller gets a status in every case.
    return source ? CGImageSource::Impl::status(source) : kCGImageStatusInvalidData;
}

Ref<CGImage> CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, NSDictionary* options) {
    if (!source || index != 0) return nil;
    return CGImageSource::Impl::image(source);
}

Ref<NSDictionary> CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, size_t index, NSDictionary* options) {
    if (!source || index != 0) return nil;
    return CGImageSource::Impl::properties(source);
}

CFTypeID CGImageSourceGetTypeID() { return CFRegisterTypeIDForClass(CGImageSource::class_()); }
