// The web engine's page: litehtml's document with a container that sets text with Pango and draws
// with cairo.
#include "WebKit/WKHTMLDocument.h"

#include <cairo.h>
#include <litehtml/litehtml.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "CoreText/CTFont.h"
#include "CoreText/CTTextEngine.h"
#include "ImageIO/ImageIO.h"
#include "WebKit/WKMasterStyleSheet_internal.h"

namespace webkit {
namespace {

// Pixels, handed to litehtml as the size of text whose style sets none.
constexpr int kDefaultFontSize = 16;
constexpr double kPi = 3.14159265358979323846;

// Strips whitespace and quotes, in whatever mix, from both ends and leaves the inside alone: a
// family entry ` "Open Sans"` becomes `Open Sans`. A string made up of nothing else comes back
// empty. The casts to unsigned char are needed because std::isspace is undefined for negative
// values, which UTF-8 bytes can be where char is signed.
std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (std::isspace(static_cast<unsigned char>(s[b])) || s[b] == '"' || s[b] == '\'')) ++b;
    while (e > b && (std::isspace(static_cast<unsigned char>(s[e - 1])) || s[e - 1] == '"' || s[e - 1] == '\'')) --e;
    return std::string(s.substr(b, e - b));
}

// Works byte by byte, which is enough for the comparison keys in faceForFamilies. The name passed
// on to the catalogue keeps its own case unless an alias replaces it.
std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The face for a CSS family list: the first name the catalogue knows, generic names on the pinned faces.
const CTFontFace* faceForFamilies(std::string_view families, bool bold, bool italic) {
    size_t start = 0;
    // `<=` lets an empty list or a trailing comma through as one last empty name: for "Arial," the
    // second round starts at 6, the string's size, where substr is still valid and yields nothing.
    // The loop then leaves at the missing comma.
    while (start <= families.size()) {
        size_t comma = families.find(',', start);
        std::string name = trimmed(families.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        std::string key = lowered(name);
        // Aliases rewrite the name and leave the lookup to the common code below, so bold and
        // italic are chosen there in the same way for aliased and literal names.
        if (key == "serif" || key == "times" || key == "times new roman" || key == "georgia") name = "DejaVu Serif";
        else if (key == "system-ui" || key == "-apple-system" || key == "blinkmacsystemfont" || key == "ui-sans-serif") {
            const CTFontFace* system = CTFontCatalogSystemFace(CTSystemFace::Regular);
            name = system ? system->family : "DejaVu Sans";
        } else if (key == "sans-serif" || key == "arial" || key == "helvetica neue")
            name = "DejaVu Sans";
        else if (key == "monospace" || key == "courier new" || key == "ui-monospace" || key == "sfmono-regular")
            name = "DejaVu Sans Mono";
        if (!name.empty()) {
            // The name is tried as a family first, where bold and italic can pick the face. After
            // that it is looked up as a name in its own right, and the face found is taken as it
            // is, whatever the bold and italic flags say.
            if (const CTFontFace* f = CTFontCatalogFaceForFamily(name, bold, italic)) return f;
            CTFontNameInfo info;
            if (CTFontCatalogLookUp(name, &info) && info.face) return info.face;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return CTFontCatalogFaceForFamily("DejaVu Serif", bold, italic);
}

// What a litehtml font handle points to: create_font hands out the address of one of these, and
// text_width and draw_text cast it back. The metrics are whole pixels, since litehtml lays out in
// integers. The one layout is reused for each string set in this font, so its text is whatever the
// last call put there.
struct Font {
    PangoFontDescription* description = nullptr;
    PangoLayout* layout = nullptr;
    unsigned decoration = 0;
    int ascent = 0, descent = 0, size = 0;
    ~Font() {
        if (layout) g_object_unref(layout);
        if (description) pango_font_description_free(description);
    }
};

// A decoded picture and the cairo surface over it. The surface borrows the pixels of `image`
// without copying them, so `image` has to stay for as long as the surface does. The destructor
// body destroys the surface before the member is released, which keeps that order.
struct Image {
    Ref<CGImage> image;
    cairo_surface_t* surface = nullptr;
    ~Image() {
        if (surface) cairo_surface_destroy(surface);
    }
};

bool same(const litehtml::web_color& a, const litehtml::web_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A rectangle with the border radii as a closed path.
void roundedRectangle(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r) {
    double x = p.x, y = p.y, w = p.width, h = p.height;
    cairo_new_path(cr);
    if (!r.top_left_x && !r.top_right_x && !r.bottom_right_x && !r.bottom_left_x) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A quarter ellipse is a unit circle's arc drawn under a scaled matrix. The points are
    // transformed as they are added, so restoring the matrix afterwards does not change the path.
    // Angles grow clockwise because y points down: the top right corner runs from -90 to 0
    // degrees, the bottom right one from 0 to 90.
    auto corner = [&](double cx, double cy, double rx, double ry, double from) {
        // A zero scale cannot be inverted and would put the cairo context into an error state,
        // after which it ignores further drawing.
        if (rx <= 0 || ry <= 0) return;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
        cairo_restore(cr);
    };
    cairo_move_to(cr, x + r.top_left_x, y);
    cairo_line_to(cr, x + w - r.top_right_x, y);
    if (r.top_right_x > 0) corner(x + w - r.top_right_x, y + r.top_right_y, r.top_right_x, r.top_right_y, -kPi / 2);
    cairo_line_to(cr, x + w, y + h - r.bottom_right_y);
    if (r.bottom_right_x > 0) corner(x + w - r.bottom_right_x, y + h - r.bottom_right_y, r.bottom_right_x, r.bottom_right_y, 0);
    cairo_line_to(cr, x + r.bottom_left_x, y + h);
    if (r.bottom_left_x > 0) corner(x + r.bottom_left_x, y + h - r.bottom_left_y, r.bottom_left_x, r.bottom_left_y, kPi / 2);
    cairo_line_to(cr, x, y + r.top_left_y);
    if (r.top_left_x > 0) corner(x + r.top_left_x, y + r.top_left_y, r.top_left_x, r.top_left_y, kPi);
    cairo_close_path(cr);
}

}  // namespace

// The web engine's Pango context, one for all its documents: on the text engine's fonts and settings,
// but its own, since drawing a page at a scale changes it. Documents come and go with their screens; a
// context each would make each its own font caches again.
static PangoContext* webContext() {
    static PangoContext* context = CTTextEngineCreatePangoContext();
    return context;
}

// The container litehtml calls back: fonts, text, images, backgrounds, borders, the viewport.
struct HTMLDocument::Engine final : litehtml::document_container {
    Ref<NSURL> base;
    ResourceProvider provider;
    litehtml::context context;
    litehtml::document::ptr document;
    PangoContext* pango = nullptr;
    std::vector<std::unique_ptr<Font>> fonts;
    std::map<std::string, std::unique_ptr<Image>> images;  // by absolute address; a null image did not decode
    // Addresses in the order they were first asked for, without repeats; the set beside it exists
    // to make the repeat test quick. Addresses the provider had no data for are listed too.
    std::vector<std::string> requested;
    std::set<std::string> requestedSet;
    std::string title;
    int bodyBottom = 0;  // the bottom of the body's margin box once placed (see placeBody)
    // The viewport: its size for layout, its place in the drawing context for fixed boxes.
    litehtml::position client{0, 0, 0, 0};
    // Used for the device-width and device-height media features; a zero size falls back to the
    // viewport.
    CGSize screen{};
    mutable cairo_t* cr = nullptr;  // while drawing
    // How many cairo_save calls made by set_clip are still open. draw uses it to close those left
    // over.
    mutable int clips = 0;

    Engine(NSURL* baseURL, ResourceProvider p) : base(baseURL), provider(std::move(p)) {
        pango = webContext();
        if (pango) g_object_ref(pango);
        // The default style has to be in the context before HTMLDocument's constructor creates the
        // document from it.
        context.load_master_stylesheet(kMasterStyleSheet);
    }
    // The document goes first because its elements hold font handles, which are plain pointers
    // into `fonts`. The fonts follow, and with them their layouts, then this engine's reference to
    // the shared context.
    ~Engine() {
        document.reset();
        fonts.clear();
        if (pango) g_object_unref(pango);
    }

    // Makes an absolute address from a reference in the page. `baseURL` is the address of the
    // style sheet the reference came from, if there is one; it may itself be relative, so it is
    // resolved against the page's base first. When it is empty or does not parse, the page's base
    // is used. A null or empty reference gives nil.
    Ref<NSURL> resolve(const char* src, const char* baseURL) const {
        if (!src || !*src) return nil;
        Ref<NSURL> against = base;
        if (baseURL && *baseURL) {
            if (Ref<NSURL> b = NSURL::URLWithString(std::string_view(baseURL), base)) against = b;
        }
        return NSURL::URLWithString(trimmed(src), against);
    }

    // The address is recorded before the provider is asked, so requestedResources also names what
    // could not be delivered. Data is not kept here: a second call for the same address asks the
    // provider again.
    Ref<NSData> fetch(NSURL* url) {
        if (!url) return nil;
        std::string key = url->absoluteString()->utf8();
        if (requestedSet.insert(key).second) requested.push_back(key);
        return provider ? provider(url) : nil;
    }

    // An address is in one of three states. Decoded: the cached image is returned. Tried but not
    // decodable: an entry without a surface stays in the map, so the bytes are not decoded again,
    // and the answer is null. No data yet: nothing is stored, so the provider is asked again next
    // time. The caller gets a borrowed pointer, which the map keeps alive as long as the engine.
    Image* imageFor(const char* src, const char* baseURL) {
        Ref<NSURL> url = resolve(src, baseURL);
        if (!url) return nullptr;
        std::string key = url->absoluteString()->utf8();
        auto it = images.find(key);
        if (it != images.end()) return it->second->surface ? it->second.get() : nullptr;
        Ref<NSData> data = fetch(url);
        if (!data) return nullptr;  // not (yet) there: asked again at the next layout
        auto img = std::make_unique<Image>();
        img->image = ImageIODecode(data);
        if (img->image && img->image->pixelData()) {
            int w = static_cast<int>(img->image->width()), h = static_cast<int>(img->image->height());
            // The surface uses the image's own pixels in place, as rows of 32-bit values with no
            // padding between them, hence the stride of w * 4. The const_cast is there for cairo's
            // signature; the surface serves here as a source to paint from.
            img->surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img->image->pixelData())), CAIRO_FORMAT_ARGB32, w,
                h, w * 4);
        }
        // Taken before the move, which leaves `img` empty. The pointer stays good because the map
        // owns the Image through a unique_ptr.
        Image* result = img->surface ? img.get() : nullptr;
        images.emplace(key, std::move(img));
        return result;
    }

    // Paints one tile at (x, y), scaled to w by h, or a field of such tiles within `clip`. The
    // pattern's extend mode does the tiling, and the rectangle that is filled decides in which
    // directions the tiles show.
    void paintImage(Image* img, double x, double y, double w, double h, litehtml::background_repeat repeat,
                    const litehtml::position& clip) const {
        // Callers may pass a null image. A zero width or height must stop here because the scale
        // below divides by it.
        if (!img || w <= 0 || h <= 0) return;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(img->surface);
        cairo_matrix_t m;
        // A pattern matrix maps from the page to the image, the reverse of placing the image on
        // the page. For an image 200 pixels wide painted 50 wide at x = 10, the scale is 4, and
        // page x = 35 reads image column (35 - 10) * 4 = 100, its middle.
        cairo_matrix_init_scale(&m, cairo_image_surface_get_width(img->surface) / w, cairo_image_surface_get_height(img->surface) / h);
        cairo_matrix_translate(&m, -x, -y);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_extend(pattern, repeat == litehtml::background_repeat_no_repeat ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
        cairo_save(cr);
        cairo_new_path(cr);
        switch (repeat) {
        case litehtml::background_repeat_no_repeat: cairo_rectangle(cr, x, y, w, h); break;
        // Repeating along x fills the clip's whole width but just one tile's height, so the
        // vertical repeats of the pattern stay out of sight. The next case does the same the other
        // way round.
        case litehtml::background_repeat_repeat_x: cairo_rectangle(cr, clip.x, y, clip.width, h); break;
        case litehtml::background_repeat_repeat_y: cairo_rectangle(cr, x, clip.y, w, clip.height); break;
        default: cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height); break;
        }
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_pattern_destroy(pattern);
    }

    // document_container ----------------------------------------------------------------------------

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        auto font = std::make_unique<Font>();
        bool isItalic = italic == litehtml::fontStyleItalic;
        const CTFontFace* face = faceForFamilies(faceName ? faceName : "", weight >= 600, isItalic);
        font->description = CTTextEngineCreateFontDescription(face, size);
        // The catalogue only distinguishes bold from not bold, at 600, while the description
        // carries the actual weight. Clamping keeps odd style values in a range Pango takes: 50
        // becomes 100.
        pango_font_description_set_weight(font->description, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
        if (isItalic) pango_font_description_set_style(font->description, PANGO_STYLE_ITALIC);
        font->decoration = decoration;
        font->size = size;
        if (pango) {
            PangoFontMetrics* metrics = pango_context_get_metrics(pango, font->description, nullptr);
            // Pango measures in units of 1/1024 pixel, so an ascent of 15206 is 14.85 and becomes
            // 15.
            font->ascent = static_cast<int>(std::lround(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
            font->descent = static_cast<int>(std::lround(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
            pango_font_metrics_unref(metrics);
            font->layout = pango_layout_new(pango);
            pango_layout_set_font_description(font->layout, font->description);
        } else {
            // Without a Pango context the metrics are estimated and the font has no layout, so
            // text measures 0 and is not drawn. A size of 16 gives an ascent of 12 and a descent
            // of 4, which still add up to the size.
            font->ascent = size * 4 / 5;
            font->descent = size - font->ascent;
        }
        if (fm) {
            fm->ascent = font->ascent;
            fm->descent = font->descent;
            fm->height = font->ascent + font->descent;
            // The face gives its x-height in font units: 1120 of 2048 at size 16 is 8.75, rounded
            // to 9. Half the size stands in when there is no face or the result is not positive.
            fm->x_height = face && face->unitsPerEm ? static_cast<int>(std::lround(double(face->xHeight) * size / face->unitsPerEm))
                                                    : size / 2;
            if (fm->x_height <= 0) fm->x_height = size / 2;
            // A decorated font asks for its spaces to be drawn too, so that an underline runs on
            // between the words.
            fm->draw_spaces = decoration != 0;
        }
        fonts.push_back(std::move(font));
        // The handle is the Font's address. It survives growth of the vector, because the vector
        // moves the unique_ptrs and not the fonts they own.
        return reinterpret_cast<litehtml::uint_ptr>(fonts.back().get());
    }
    void delete_font(litehtml::uint_ptr) override {}  // fonts live as long as the document

    // Uses the logical width and not the ink width, so that a space takes up room. It measures
    // with the same layout draw_text paints with, which keeps measured and painted text in step.
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        auto* font = reinterpret_cast<Font*>(hFont);
        if (!font || !font->layout || !text) return 0;
        pango_layout_set_text(font->layout, text, -1);
        PangoRectangle logical;
        pango_layout_get_extents(font->layout, nullptr, &logical);
        return static_cast<int>(std::lround(logical.width / double(PANGO_SCALE)));
    }

    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position& pos) override {
        auto* font = reinterpret_cast<Font*>(hFont);
        if (!cr || !font || !font->layout || !text) return;
        pango_layout_set_text(font->layout, text, -1);
        double baseline = pos.y + font->ascent;
        // The layout's own baseline can differ from the rounded ascent that page layout used.
        // Starting the layout at the difference puts the two on one line: with pos.y = 100, an
        // ascent of 15 and a layout baseline of 14.85, the layout starts at 100.15 and the glyphs
        // stand on 115.
        double layoutBaseline = pango_layout_get_baseline(font->layout) / double(PANGO_SCALE);
        cairo_save(cr);
        setColor(cr, color);
        cairo_move_to(cr, pos.x, baseline - layoutBaseline);
        // Brings the shared context in line with this cairo context's transformation and font
        // options before the glyphs are shown.
        pango_cairo_update_context(cr, pango_layout_get_context(font->layout));
        pango_cairo_show_layout(cr, font->layout);
        // The line grows with the font but is at least one pixel thick: size 16 gives about 1.14,
        // size 28 gives 2.
        double thickness = std::max(1.0, font->size / 14.0);
        cairo_set_line_width(cr, thickness);
        auto line = [&](double y) {
            cairo_new_path(cr);
            cairo_move_to(cr, pos.x, y);
            cairo_line_to(cr, pos.x + pos.width, y);
            cairo_stroke(cr);
        };
        // Half the descent below the baseline, at least a pixel: a descent of 4 puts the underline
        // 2 pixels down.
        if (font->decoration & litehtml::font_decoration_underline) line(baseline + std::max(1.0, font->descent / 2.0));
        if (font->decoration & litehtml::font_decoration_linethrough) line(baseline - font->ascent * 0.3);
        // A stroke is centred on its path, so moving it down by half its thickness keeps it inside
        // the top of the text box.
        if (font->decoration & litehtml::font_decoration_overline) line(pos.y + thickness / 2);
        cairo_restore(cr);
    }

    // CSS has 96 pixels and 72 points to the inch: 12pt is 16 pixels, 10pt is 13.33 and becomes
    // 13.
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return kDefaultFontSize; }
    const litehtml::tchar_t* get_default_font_name() const override { return "serif"; }

    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) override {
        if (!cr) return;
        if (!marker.image.empty()) {
            if (Image* img = imageFor(marker.image.c_str(), marker.baseurl))
                paintImage(img, marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height,
                           litehtml::background_repeat_no_repeat, marker.pos);
            return;
        }
        const auto& p = marker.pos;
        cairo_save(cr);
        setColor(cr, marker.color);
        cairo_new_path(cr);
        switch (marker.marker_type) {
        case litehtml::list_style_type_none: break;
        case litehtml::list_style_type_circle:
            cairo_set_line_width(cr, 1);
            // The one-pixel stroke reaches half a pixel beyond its path. Taking 0.5 off the radius
            // keeps the ring within the marker box: a box 6 wide gives a radius of 2.5 and an
            // outer edge at 3.
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, std::max(1.0, p.width / 2.0 - 0.5), 0, 2 * kPi);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_disc:
            cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0, p.width / 2.0, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, p.x, p.y, p.width, p.height);
            cairo_fill(cr);
            break;
        default: {
            // Numbered markers: the number and a full stop, ending just before the box.
            auto* font = reinterpret_cast<Font*>(marker.font);
            if (font && font->layout) {
                std::string number = std::to_string(marker.index) + ".";
                int width = text_width(number.c_str(), marker.font);
                // The text's right edge is set on the box's right edge: a box at x = 20, 10 wide,
                // with a number 14 wide starts the text at 16. It may therefore reach out of the
                // box on the left, as longer numbers need. Vertically it stands on the bottom of
                // the box.
                litehtml::position at{p.x + p.width - width, p.y + p.height - font->ascent - font->descent, width,
                                      font->ascent + font->descent};
                // This branch returns early, so it closes the save made above itself; draw_text
                // saves and sets its own state.
                cairo_restore(cr);
                draw_text(0, number.c_str(), marker.font, marker.color, at);
                return;
            }
            break;
        }
        }
        cairo_restore(cr);
    }

    // The result is not needed here: the call puts the image in the cache, or its address on the
    // requested list, ahead of layout and drawing.
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override { imageFor(src, baseurl); }

    // An image that is not available measures 0 by 0. Since missing data is asked for again, a
    // layout after its arrival gets the real size in pixels.
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
        Image* img = imageFor(src, baseurl);
        sz.width = img ? cairo_image_surface_get_width(img->surface) : 0;
        sz.height = img ? cairo_image_surface_get_height(img->surface) : 0;
    }

    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
        if (!cr) return;
        cairo_save(cr);
        // Two clips are applied in turn and cairo intersects them: first the rounded border shape,
        // then the box the background is confined to. Colour and image can then be painted without
        // regard to the corners.
        roundedRectangle(cr, bg.border_box, bg.border_radius);
        cairo_clip(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_clip(cr);
        if (bg.color.alpha) {
            setColor(cr, bg.color);
            cairo_paint(cr);
        }
        if (!bg.image.empty()) {
            Image* img = imageFor(bg.image.c_str(), bg.baseurl.c_str());
            // The position is the corner of one tile and the size is that of one tile; the clip
            // box is the area the repeats cover.
            paintImage(img, bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height, bg.repeat, bg.clip_box);
        }
        cairo_restore(cr);
    }

    // Chooses between three ways: one ring in a single fill when the corners are rounded and all
    // sides alike, coloured sides clipped to a ring when rounded sides differ, and plain
    // trapezoids when no corner is rounded.
    void draw_borders(litehtml::uint_ptr, const litehtml::borders& b, const litehtml::position& p, bool) override {
        if (!cr) return;
        auto visible = [](const litehtml::border& e) {
            return e.width > 0 && e.style != litehtml::border_style_none && e.style != litehtml::border_style_hidden;
        };
        const auto& r = b.radius;
        bool rounded = r.top_left_x || r.top_right_x || r.bottom_right_x || r.bottom_left_x;
        // Width, colour and visibility must match on all four sides. Sides that differ in any of
        // these need a fill each.
        bool uniform = b.left.width == b.top.width && b.top.width == b.right.width && b.right.width == b.bottom.width &&
                       same(b.left.color, b.top.color) && same(b.top.color, b.right.color) && same(b.right.color, b.bottom.color) &&
                       visible(b.left) && visible(b.top) && visible(b.right) && visible(b.bottom);
        cairo_save(cr);
        if (rounded && uniform) {
            double w = b.top.width;
            litehtml::position inner{p.x, p.y, p.width, p.height};
            // `inner` holds the whole border box, so this is the ring's outer edge. The inner edge
            // is `in`, made below by moving in by the width: for a 100 by 40 box with a border of
            // 2 and radii of 8, it is 96 by 36 with radii of 6.
            roundedRectangle(cr, inner, r);
            litehtml::border_radiuses ir = r;
            for (int* v : {&ir.top_left_x, &ir.top_left_y, &ir.top_right_x, &ir.top_right_y, &ir.bottom_right_x,
                           &ir.bottom_right_y, &ir.bottom_left_x, &ir.bottom_left_y})
                *v = std::max(0, *v - static_cast<int>(w));
            litehtml::position in{p.x + static_cast<int>(w), p.y + static_cast<int>(w), p.width - 2 * static_cast<int>(w),
                                  p.height - 2 * static_cast<int>(w)};
            // Copied because the next roundedRectangle call begins a new path and would drop this
            // one.
            cairo_path_t* outer = cairo_copy_path(cr);
            roundedRectangle(cr, in, ir);
            cairo_path_t* innerPath = cairo_copy_path(cr);
            cairo_new_path(cr);
            cairo_append_path(cr, outer);
            cairo_append_path(cr, innerPath);
            cairo_path_destroy(outer);
            cairo_path_destroy(innerPath);
            // Both outlines run the same way round, so the default winding rule would fill the
            // middle as well. Even-odd counts two crossings there and leaves it open.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            setColor(cr, b.top.color);
            cairo_fill(cr);
            cairo_restore(cr);
            return;
        }
        // Each side a trapezoid, so that sides of different widths and colours meet on the diagonal.
        double x0 = p.x, y0 = p.y, x1 = p.x + p.width, y1 = p.y + p.height;
        // A side that is not visible counts as zero wide, so its neighbours end square at that
        // corner and not on a diagonal.
        double l = visible(b.left) ? b.left.width : 0, t = visible(b.top) ? b.top.width : 0,
               rr = visible(b.right) ? b.right.width : 0, bb = visible(b.bottom) ? b.bottom.width : 0;
        // A side is the polygon of its points, filled in its colour.
        auto side = [&](const litehtml::border& e, double w, std::initializer_list<std::pair<double, double>> pts) {
            if (w <= 0) return;
            cairo_new_path(cr);
            bool first = true;
            for (auto [x, y] : pts) {
                if (first) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
                first = false;
            }
            cairo_close_path(cr);
            setColor(cr, e.color);
            cairo_fill(cr);
        };
        if (rounded) {
            // Rounded corners: the sides are cut to the ring between the outer edge and the padding
            // edge, whose radii shrink by the widths of the sides that meet there.
            litehtml::border_radiuses ir = r;
            // Radii stop at zero: a radius of 4 next to a side 10 wide gives a square inner
            // corner.
            auto shrink = [](int& v, double w) { v = std::max(0, v - static_cast<int>(w)); };
            shrink(ir.top_left_x, l), shrink(ir.top_left_y, t), shrink(ir.top_right_x, rr), shrink(ir.top_right_y, t);
            shrink(ir.bottom_right_x, rr), shrink(ir.bottom_right_y, bb), shrink(ir.bottom_left_x, l), shrink(ir.bottom_left_y, bb);
            litehtml::position in{p.x + static_cast<int>(l), p.y + static_cast<int>(t), p.width - static_cast<int>(l + rr),
                                  p.height - static_cast<int>(t + bb)};
            roundedRectangle(cr, p, r);
            cairo_path_t* outer = cairo_copy_path(cr);
            cairo_path_t* innerPath = nullptr;
            // When the sides together take up the whole box there is no padding area left. The
            // ring then has no hole and the clip is the full outer shape.
            if (in.width > 0 && in.height > 0) {
                roundedRectangle(cr, in, ir);
                innerPath = cairo_copy_path(cr);
            }
            cairo_new_path(cr);
            cairo_append_path(cr, outer);
            if (innerPath) cairo_append_path(cr, innerPath);
            cairo_path_destroy(outer);
            if (innerPath) cairo_path_destroy(innerPath);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
            // Even-odd was meant for the ring clip; the sides below are filled with the default
            // rule.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            // Past the corners the sides run on to the middle, so that each corner's arc is covered.
            double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            side(b.top, t, {{x0, y0}, {x1, y0}, {mx, my}});
            side(b.right, rr, {{x1, y0}, {x1, y1}, {mx, my}});
            side(b.bottom, bb, {{x1, y1}, {x0, y1}, {mx, my}});
            side(b.left, l, {{x0, y1}, {x0, y0}, {mx, my}});
            cairo_restore(cr);
            return;
        }
        // For a box of 100 by 50 at the origin with left 10, top 4 and right 2, the top side is
        // (0,0), (100,0), (98,4), (10,4). The right side then shares the edge from (100,0) to
        // (98,4), so the two neither overlap nor leave a gap.
        side(b.top, t, {{x0, y0}, {x1, y0}, {x1 - rr, y0 + t}, {x0 + l, y0 + t}});
        side(b.right, rr, {{x1, y0}, {x1, y1}, {x1 - rr, y1 - bb}, {x1 - rr, y0 + t}});
        side(b.bottom, bb, {{x1, y1}, {x0, y1}, {x0 + l, y1 - bb}, {x1 - rr, y1 - bb}});
        side(b.left, l, {{x0, y1}, {x0, y0}, {x0 + l, y0 + t}, {x0 + l, y1 - bb}});
        cairo_restore(cr);
    }

    void set_caption(const litehtml::tchar_t* caption) override { title = caption ? caption : ""; }
    // The new base may be relative and is resolved against the current one. If it does not
    // resolve, the current base stays. References resolved from here on use the new base; images
    // already cached keep the address they were stored under.
    void set_base_url(const litehtml::tchar_t* baseURL) override {
        if (Ref<NSURL> b = resolve(baseURL, nullptr)) base = b;
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}

    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (text.empty()) return;
        gchar* out = nullptr;
        switch (tt) {
        case litehtml::text_transform_uppercase: out = g_utf8_strup(text.c_str(), -1); break;
        // The GLib calls return a new string that has to be freed, and its length in bytes may
        // differ from the input's.
        case litehtml::text_transform_lowercase: out = g_utf8_strdown(text.c_str(), -1); break;
        // Changes the first character alone and leaves the rest: "hello" becomes "Hello". Title
        // case is used in place of upper case because a few characters, such as the
        // single-character digraph dž, have a title form of their own.
        case litehtml::text_transform_capitalize: {
            gunichar first = g_utf8_get_char(text.c_str());
            char buf[8] = {};
            int n = g_unichar_to_utf8(g_unichar_totitle(first), buf);
            text = std::string(buf, static_cast<size_t>(n)) + std::string(g_utf8_next_char(text.c_str()));
            return;
        }
        default: return;
        }
        if (out) {
            text = out;
            g_free(out);
        }
    }

    // Replaces `text` with the style sheet's contents, or with nothing when the data is not there;
    // its address is on the requested list either way, provided it resolved. `baseurl` becomes the
    // sheet's own address, so that references inside the sheet resolve against it and not against
    // the page.
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override {
        Ref<NSURL> resolved = resolve(url.c_str(), baseurl.c_str());
        Ref<NSData> data = fetch(resolved);
        text = data ? std::string(data->view()) : std::string();
        if (resolved) baseurl = resolved->absoluteString()->utf8();
    }

    // The save made here is undone by the matching del_clip, so nested clips narrow one another
    // and come off in reverse order.
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override {
        if (!cr) return;
        cairo_save(cr);
        ++clips;
        roundedRectangle(cr, pos, radius);
        cairo_clip(cr);
    }
    void del_clip() override {
        // The count keeps an extra del_clip from undoing a save that belongs to draw.
        if (!cr || clips == 0) return;
        --clips;
        cairo_restore(cr);
    }

    void get_client_rect(litehtml::position& out) const override { out = client; }

    // Null tells litehtml to create its own element for the tag.
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }

    // What the page's media queries are tested against. The viewport size comes from the last
    // layout call, which is why layout sets it before media_changed.
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = client.width;
        media.height = client.height;
        media.device_width = screen.width > 0 ? static_cast<int>(screen.width) : client.width;
        media.device_height = screen.height > 0 ? static_cast<int>(screen.height) : client.height;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture = "";
    }
};

namespace {

// The engine drops the top margin of the body's first block when it collapses it through the body
// (a page whose body has no margin shows a block with a top margin at the very top). A browser
// collapses the two margins into the larger one above the body: the body is moved down by what the
// block's margin adds to the body's own. Answers the bottom of a moved body's margin box in the
// page (0 when nothing moved).
int placeBody(const litehtml::document::ptr& document) {
    litehtml::element::ptr root = document ? document->root() : nullptr;
    if (!root) return 0;
    for (int i = 0, n = static_cast<int>(root->get_children_count()); i < n; ++i) {
        litehtml::element::ptr body = root->get_child(i);
        if (!body || !body->is_body()) continue;
        // Padding or a border at the top of the body keeps the two margins apart, so there was no
        // collapse to make up for.
        if (body->padding_top() > 0 || body->border_top() > 0) return 0;
        for (int j = 0, m = static_cast<int>(body->get_children_count()); j < m; ++j) {
            litehtml::element::ptr first = body->get_child(j);
            // Looks for the first visible block in normal flow; text, floats, positioned and
            // hidden children are passed over.
            if (!first || !first->is_visible() || !first->in_normal_flow() || first->get_display() != litehtml::display_block)
                continue;
            // Its margin box reaching above the body's content shows the margin dropped.
            int shift = std::min(-first->top(), first->margin_top() - body->margin_top());
            if (shift <= 0) return 0;
            // Children are placed relative to their parent, so moving the body carries its whole
            // content along.
            body->get_position().y += shift;
            // litehtml's own page height was worked out before the move, so contentSize compares
            // it with this value.
            return root->get_position().y + body->bottom() + root->padding_bottom() + root->border_bottom();
        }
        return 0;
    }
    return 0;
}

}  // namespace

// The engine has to exist before the document, which calls back into it while parsing: style
// sheets are fetched and the title is set here, so the provider may be called before the
// constructor returns. The viewport is still 0 by 0; layout gives it its size and has to run
// before contentSize and draw mean anything.
HTMLDocument::HTMLDocument(std::string_view html, NSURL* baseURL, ResourceProvider provider)
    : engine_(std::make_unique<Engine>(baseURL, std::move(provider))) {
    // A string_view need not end in a null byte, and the parser takes a C string.
    std::string text(html);
    engine_->document = litehtml::document::createFromUTF8(text.c_str(), engine_.get(), &engine_->context);
}

HTMLDocument::~HTMLDocument() = default;

// May be called again whenever the size changes or more resources have arrived; missing images are
// then asked for once more.
void HTMLDocument::layout(CGFloat viewportWidth, CGFloat viewportHeight, CGSize screenSize) {
    Engine& e = *engine_;
    // Rounded down so that the page is not laid out wider than the space it has: 390.5 becomes
    // 390. Negative sizes become 0.
    e.client.width = std::max(0, static_cast<int>(std::floor(viewportWidth)));
    e.client.height = std::max(0, static_cast<int>(std::floor(viewportHeight)));
    e.screen = screenSize;
    if (!e.document) return;
    // Media queries are tested again before rendering, so the layout uses the rules that fit the
    // new size. placeBody comes last because it corrects the positions render has just computed.
    e.document->media_changed();
    e.document->render(e.client.width);
    e.bodyBottom = placeBody(e.document);
}

// The width is at least the viewport's, while the height is the content's own and may be less than
// the viewport's. The taller of litehtml's height and the moved body's bottom counts, so that a
// shifted page is not cut off at its end.
CGSize HTMLDocument::contentSize() const {
    const Engine& e = *engine_;
    if (!e.document) return CGSizeMake(e.client.width, 0);
    return CGSizeMake(std::max(e.document->width(), e.client.width), std::max(e.document->height(), e.bodyBottom));
}

// Draws the part `visible` of the page with its top left corner at the context's origin. Of
// `viewport` only the origin is used: it tells litehtml where fixed boxes go in the context. Page
// layout is left as it is.
void HTMLDocument::draw(CGContextRef context, CGRect visible, CGRect viewport) const {
    Engine& e = *engine_;
    if (!context) return;
    CGContextDrawWithCairo(context, [&](cairo_t* cr, CGFloat alpha) {
        cairo_save(cr);
        // With transparency the page is first drawn opaque into a group and then painted once with
        // the alpha. Applying the alpha to each shape would let the ones beneath show through.
        if (alpha < 1) cairo_push_group(cr);
        cairo_rectangle(cr, 0, 0, visible.size.width, visible.size.height);
        cairo_clip(cr);
        // The page stands on white wherever its own backgrounds leave it uncovered.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        if (e.document) {
            e.cr = cr;
            e.clips = 0;
            litehtml::position saved = e.client;
            e.client.x = static_cast<int>(std::lround(viewport.origin.x));
            e.client.y = static_cast<int>(std::lround(viewport.origin.y));
            // Rounded up so that a partly covered last row or column is still drawn: a height of
            // 100.4 gives 101.
            litehtml::position clip{0, 0, static_cast<int>(std::ceil(visible.size.width)), static_cast<int>(std::ceil(visible.size.height))};
            // The page is moved by the negated origin: with `visible` starting at y = 300, the
            // page's top is drawn at -300 and its row 300 at 0.
            e.document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), static_cast<int>(std::lround(-visible.origin.x)),
                             static_cast<int>(std::lround(-visible.origin.y)), &clip);
            while (e.clips > 0) e.del_clip();
            e.client.x = saved.x;
            e.client.y = saved.y;
            // The cairo context belongs to the caller's drawing and must not be used after it;
            // null turns the drawing callbacks off again.
            e.cr = nullptr;
        }
        if (alpha < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
    });
}

// Empty until the page sets a caption, which happens through set_caption.
std::string HTMLDocument::title() const { return engine_->title; }

// A reference to the engine's own list, valid as long as the document. It can grow with a later
// layout or drawing, when new addresses are asked for, so a caller that loads resources should
// read it again after those.
const std::vector<std::string>& HTMLDocument::requestedResources() const { return engine_->requested; }

}  // namespace webkit
