// The text engine: attributed strings laid out with Pango over the catalogue's private fontconfig
// configuration, drawn with pangocairo through the context's cairo drawing hook.
#include "CoreText/CTTextEngine.h"
#include "CoreText/CTTextEngineKeptLayouts.h"

#include <climits>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "CoreGraphics/CGRecordingContext.h"
#include "CoreText/CTFontCatalog_internal.h"
#include "Foundation/NSAttributedString.h"
#include "Foundation/NSValue.h"

namespace {

// Pango's resolution: one point per pixel of the context's user space.
constexpr double kPointsPerInch = 72.0;
// A line whose bottom is this close below the height (points) still fits.
constexpr double kFitTolerance = 0.01;
// The colour of a shadow that names none: black at a third.
constexpr CGColorRGBA kDefaultShadowColor{0, 0, 0, 1.0 / 3.0};

// The messages read from attribute values (answered by the toolkit's classes).
namespace msg {
const objc::Sel<Ref<CGColor>()> CGColor_{"CGColor"};
const objc::Sel<long()> alignment{"alignment"};
const objc::Sel<long()> lineBreakMode{"lineBreakMode"};
const objc::Sel<CGFloat()> lineSpacing{"lineSpacing"};
const objc::Sel<CGFloat()> headIndent{"headIndent"};
const objc::Sel<CGFloat()> firstLineHeadIndent{"firstLineHeadIndent"};
const objc::Sel<CGFloat()> lineHeightMultiple{"lineHeightMultiple"};
const objc::Sel<CGSize()> shadowOffset{"shadowOffset"};
const objc::Sel<CGFloat()> shadowBlurRadius{"shadowBlurRadius"};
const objc::Sel<Ref<NSObject>()> shadowColor{"shadowColor"};
const objc::Sel<Ref<NSObject>()> image{"image"};
const objc::Sel<CGRect()> bounds{"bounds"};
const objc::Sel<Ref<CGImage>()> CGImage_{"CGImage"};
const objc::Sel<CGSize()> size{"size"};
const objc::Sel<long()> renderingMode{"renderingMode"};
}  // namespace msg

// An image's rendering mode that draws it as a silhouette (the toolkit's "always template").
constexpr long kTemplateRenderingMode = 2;

template <class R, class... A>
bool answers(id obj, const objc::Sel<R(A...)>& s) {
    return obj && objc::class_respondsToSelector(objc::object_getClass(obj), s.sel());
}

template <class R>
R ask(id obj, const objc::Sel<R()>& s, R fallback) {
    if (!answers(obj, s)) return fallback;
    try {
        return objc::send(obj, s);
    } catch (const objc::Exception&) {
        return fallback;
    }
}

double number(id value, double fallback = 0) {
    if (auto* n = dynamic_cast<NSNumber*>(value)) return n->doubleValue();
    return fallback;
}

struct Engine {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    unsigned generation = ~0u;
};

// How every context of the engine renders: grey antialiasing, no hinting, unrounded positions, one
// point per unit of user space.
void configure(PangoContext* context) {
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(opts, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
    pango_cairo_context_set_resolution(context, kPointsPerInch);
    pango_context_set_round_glyph_positions(context, FALSE);
}

// The engine starts with the catalogue's wider collection joined: a name the pinned faces do not
// answer would load it later, and the font map would then drop every font, fontset and glyph it had
// made (every text after it shaped cold). Its font map is refreshed only when the application
// registers fonts.
Engine& engine() {
    static Engine* e = new Engine();
    if (!e->fontMap) {
        ct::configWithCollection();
        e->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!e->fontMap) e->fontMap = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(e->fontMap), kPointsPerInch);
    }
    if (unsigned gen = ct::generation(); gen != e->generation) {
        if (PANGO_IS_FC_FONT_MAP(e->fontMap)) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(e->fontMap), ct::config());
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(e->fontMap));
        }
        if (e->context) g_object_unref(e->context);
        e->context = pango_font_map_create_context(e->fontMap);
        configure(e->context);
        e->generation = gen;
    }
    return *e;
}

PangoContext* pangoContext() { return engine().context; }

PangoFontDescription* describe(CTFont* font, CGFloat scale = 1) {
    double size = (font ? font->size() : kCTFontDefaultSize) * (scale > 0 ? scale : 1);
    return CTTextEngineCreateFontDescription(font ? font->face() : nullptr, size);
}

guint16 channel(CGFloat v) { return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5); }

void insert(PangoAttrList* list, PangoAttribute* a, guint start, guint end) {
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

void addColor(PangoAttrList* list, CGColor* color, bool background, guint s, guint e) {
    CGColorRGBA c = CGColorGetRGBA(color);
    if (background) {
        insert(list, pango_attr_background_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
        insert(list, pango_attr_background_alpha_new(std::max<guint16>(1, channel(c.a))), s, e);
    } else {
        insert(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
        insert(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.a))), s, e);
    }
}

struct RunInfo {
    guint start = 0, end = 0;  // bytes
    Ref<NSDictionary> attrs;
    Ref<CTFont> font;
    Ref<CGColor> color;
};

struct AttachmentInfo {
    guint byte = 0;
    CGRect bounds;  // y: offset of the bottom from the baseline, upwards
    Ref<CGImage> image;
    Ref<CGColor> tint;  // a template image's colour (the text's), else nil
};

struct LineInfo {
    PangoLayoutLine* line = nullptr;
    double x = 0, top = 0, baseline = 0, width = 0, height = 0;  // points, layout coordinates
};

struct Layout {
    PangoLayout* layout = nullptr;
    std::vector<RunInfo> runs;
    std::vector<AttachmentInfo> attachments;
    std::vector<LineInfo> lines;  // the lines that are shown
    double indent = 0;            // shift of the whole layout (head indent, alignment of unwrapped text)
    double headIndent = 0;
    double fontScale = 1;
    bool truncated = false;
    ~Layout() {
        if (layout) g_object_unref(layout);
    }
    const RunInfo* runAtByte(guint byte) const {
        for (auto& r : runs)
            if (byte >= r.start && byte < r.end) return &r;
        return nullptr;
    }
};

std::vector<guint> utf16ToBytes(const std::string& text) {
    std::vector<guint> map;
    map.reserve(text.size() + 1);
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        map.push_back(static_cast<guint>(i));
        if (n == 4) map.push_back(static_cast<guint>(i));  // a surrogate pair
        i += n;
    }
    map.push_back(static_cast<guint>(text.size()));
    return map;
}

void fillLines(Layout& l, long maxLines) {
    l.lines.clear();
    PangoLayoutIter* it = pango_layout_get_iter(l.layout);
    do {
        if (maxLines > 0 && static_cast<long>(l.lines.size()) >= maxLines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        LineInfo li;
        li.line = pango_layout_iter_get_line_readonly(it);
        li.x = logical.x / double(PANGO_SCALE);
        li.top = logical.y / double(PANGO_SCALE);
        li.width = logical.width / double(PANGO_SCALE);
        li.height = logical.height / double(PANGO_SCALE);
        li.baseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
        l.lines.push_back(li);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

// The font of runs without one when the caller names none: the system font at the default size,
// looked up once for each state of the catalogue.
CTFont* systemFont() {
    static Ref<CTFont>* font = new Ref<CTFont>();
    static unsigned generation = ~0u;
    if (unsigned now = ct::generation(); !*font || now != generation) {
        *font = CTFontCreateWithName(".SFUI-Regular"_ns, kCTFontDefaultSize, nullptr);
        generation = now;
    }
    return font->get();
}

// The paragraph settings a text is laid out with: the settings' overrides, else its first run's
// paragraph style.
struct Paragraph {
    long alignment = NSTextAlignmentNatural, breakMode = NSLineBreakByWordWrapping;
    double spacing = 0, head = 0, first = 0, multiple = 0;
};

Paragraph paragraphOf(id paragraph, const CTTextLayoutParams& p) {
    Paragraph out;
    out.alignment = p.alignment >= 0 ? p.alignment : ask<long>(paragraph, msg::alignment, NSTextAlignmentNatural);
    out.breakMode = p.lineBreakMode >= 0 ? p.lineBreakMode : ask<long>(paragraph, msg::lineBreakMode, NSLineBreakByWordWrapping);
    out.spacing = ask<CGFloat>(paragraph, msg::lineSpacing, 0.0);
    out.head = ask<CGFloat>(paragraph, msg::headIndent, 0.0);
    out.first = ask<CGFloat>(paragraph, msg::firstLineHeadIndent, 0.0);
    out.multiple = ask<CGFloat>(paragraph, msg::lineHeightMultiple, 0.0);
    return out;
}

Paragraph paragraphOf(NSAttributedString* text, const CTTextLayoutParams& p) {
    const auto& runs = text->runs();
    return paragraphOf(runs.empty() ? nullptr : runs.front().attributes->objectForKey(NSParagraphStyleAttributeName), p);
}

std::unique_ptr<Layout> build(NSAttributedString* text, const CTTextLayoutParams& p) {
    auto out = std::make_unique<Layout>();
    out->fontScale = p.fontScale > 0 ? p.fontScale : 1;
    PangoContext* ctx = pangoContext();
    out->layout = pango_layout_new(ctx);
    PangoLayout* layout = out->layout;
    std::string utf8 = text ? text->string()->utf8() : std::string();
    // Line and paragraph separators of the platform break lines too.
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    std::vector<guint> map = utf16ToBytes(utf8);

    Ref<CTFont> defaultFont = p.defaultFont ? Ref<CTFont>(p.defaultFont) : Ref<CTFont>(systemFont());
    PangoFontDescription* baseDesc = describe(defaultFont, p.fontScale);
    pango_layout_set_font_description(layout, baseDesc);
    pango_font_description_free(baseDesc);

    PangoAttrList* list = pango_attr_list_new();
    unsigned long pos = 0;
    id paragraph = nullptr;
    if (text) {
        for (const auto& run : text->runs()) {
            guint s = map[std::min<size_t>(pos, map.size() - 1)];
            guint e = map[std::min<size_t>(pos + run.length, map.size() - 1)];
            NSDictionary* a = run.attributes;
            if (pos == 0) paragraph = a->objectForKey(NSParagraphStyleAttributeName);
            RunInfo info{s, e, a, CTTextFontFromValue(a->objectForKey(NSFontAttributeName)), nullptr};
            if (!info.font) info.font = defaultFont;
            PangoFontDescription* d = describe(info.font, p.fontScale);
            insert(list, pango_attr_font_desc_new(d), s, e);
            pango_font_description_free(d);

            info.color = CTTextColorFromValue(a->objectForKey(NSForegroundColorAttributeName));
            if (!info.color) info.color = p.defaultColor ? Ref<CGColor>(p.defaultColor) : CGColorCreateGenericGray(0, 1);
            double strokeWidth = number(a->objectForKey(NSStrokeWidthAttributeName));
            if (strokeWidth > 0) {
                // Outline only: the fill is made invisible, the outline pass draws the glyphs.
                insert(list, pango_attr_foreground_new(0, 0, 0), s, e);
                insert(list, pango_attr_foreground_alpha_new(1), s, e);
            } else {
                addColor(list, info.color, false, s, e);
            }
            if (Ref<CGColor> bg = CTTextColorFromValue(a->objectForKey(NSBackgroundColorAttributeName)))
                addColor(list, bg, true, s, e);
            if (double kern = number(a->objectForKey(NSKernAttributeName)); kern != 0)
                insert(list, pango_attr_letter_spacing_new(static_cast<int>(kern * PANGO_SCALE)), s, e);
            if (long u = static_cast<long>(number(a->objectForKey(NSUnderlineStyleAttributeName))); u & 0xff) {
                insert(list, pango_attr_underline_new((u & 0xf) == NSUnderlineStyleDouble ? PANGO_UNDERLINE_DOUBLE
                                                                                           : PANGO_UNDERLINE_SINGLE),
                       s, e);
                if (Ref<CGColor> uc = CTTextColorFromValue(a->objectForKey(NSUnderlineColorAttributeName))) {
                    CGColorRGBA c = CGColorGetRGBA(uc);
                    insert(list, pango_attr_underline_color_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
                }
            }
            if (long st = static_cast<long>(number(a->objectForKey(NSStrikethroughStyleAttributeName))); st & 0xff) {
                insert(list, pango_attr_strikethrough_new(TRUE), s, e);
                if (Ref<CGColor> sc = CTTextColorFromValue(a->objectForKey(NSStrikethroughColorAttributeName))) {
                    CGColorRGBA c = CGColorGetRGBA(sc);
                    insert(list, pango_attr_strikethrough_color_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
                }
            }
            if (double rise = number(a->objectForKey(NSBaselineOffsetAttributeName)); rise != 0)
                insert(list, pango_attr_rise_new(static_cast<int>(rise * PANGO_SCALE)), s, e);
            if (id attachment = a->objectForKey(NSAttachmentAttributeName)) {
                for (unsigned long i = pos; i < pos + run.length; ++i) {
                    guint b = map[i];
                    if (b + 3 > utf8.size() || utf8.compare(b, 3, "\xEF\xBF\xBC") != 0) continue;
                    AttachmentInfo ai;
                    ai.byte = b;
                    Ref<NSObject> image = ask<Ref<NSObject>>(attachment, msg::image, nullptr);
                    ai.image = ask<Ref<CGImage>>(image, msg::CGImage_, nullptr);
                    if (ask<long>(image, msg::renderingMode, 0) == kTemplateRenderingMode) ai.tint = info.color;
                    CGRect bounds = ask<CGRect>(attachment, msg::bounds, CGRectZero);
                    if (bounds.size.width <= 0 || bounds.size.height <= 0)
                        bounds.size = ask<CGSize>(image, msg::size, CGSizeZero);
                    ai.bounds = bounds;
                    PangoRectangle logical{0, static_cast<int>(-(bounds.size.height + bounds.origin.y) * PANGO_SCALE),
                                           static_cast<int>(bounds.size.width * PANGO_SCALE),
                                           static_cast<int>(bounds.size.height * PANGO_SCALE)};
                    insert(list, pango_attr_shape_new(&logical, &logical), b, b + 3);
                    out->attachments.push_back(ai);
                }
            }
            out->runs.push_back(std::move(info));
            pos += run.length;
        }
    }
    pango_layout_set_attributes(layout, list);
    pango_attr_list_unref(list);

    // Paragraph settings.
    const Paragraph para = paragraphOf(paragraph, p);
    long alignment = para.alignment, breakMode = para.breakMode;
    double spacing = para.spacing, head = para.head, first = para.first, multiple = para.multiple;
    pango_layout_set_alignment(layout, alignment == NSTextAlignmentCenter  ? PANGO_ALIGN_CENTER
                                       : alignment == NSTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, alignment == NSTextAlignmentJustified);
    if (spacing > 0) pango_layout_set_spacing(layout, static_cast<int>(spacing * PANGO_SCALE));
    if (multiple > 0) pango_layout_set_line_spacing(layout, static_cast<float>(multiple));
    out->indent = out->headIndent = std::max(0.0, head);
    if (first - head != 0) pango_layout_set_indent(layout, static_cast<int>((first - head) * PANGO_SCALE));
    bool wraps = p.wraps && p.width > 0;
    if (wraps) {
        pango_layout_set_width(layout, static_cast<int>(std::max(1.0, p.width - out->indent) * PANGO_SCALE));
        pango_layout_set_wrap(layout, breakMode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    } else if (p.width > 0 && breakMode >= NSLineBreakByTruncatingHead) {
        // One line truncated to the width.
        pango_layout_set_width(layout, static_cast<int>(p.width * PANGO_SCALE));
    }

    // How many lines are shown.
    long maxLines = p.numberOfLines > 0 ? p.numberOfLines : 0;
    if (p.height > 0) {
        fillLines(*out, 0);
        long fit = 0;
        for (auto& li : out->lines)
            if (li.top + li.height <= p.height + kFitTolerance) ++fit;
        fit = std::max(1L, fit);
        if (maxLines == 0 || fit < maxLines) maxLines = fit;
    }
    PangoEllipsizeMode ellipsis = breakMode == NSLineBreakByTruncatingHead     ? PANGO_ELLIPSIZE_START
                                  : breakMode == NSLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                  : breakMode == NSLineBreakByTruncatingTail   ? PANGO_ELLIPSIZE_END
                                                                               : PANGO_ELLIPSIZE_NONE;
    if (ellipsis == PANGO_ELLIPSIZE_NONE && p.truncatesLastVisibleLine) ellipsis = PANGO_ELLIPSIZE_END;
    if (ellipsis != PANGO_ELLIPSIZE_NONE && pango_layout_get_width(layout) > 0) {
        pango_layout_set_ellipsize(layout, ellipsis);
        // Pango counts lines in an int: a larger limit (numberOfLines = LONG_MAX) is no limit, not a
        // narrowed number.
        if (maxLines > 0) pango_layout_set_height(layout, -static_cast<int>(std::min<long>(maxLines, INT_MAX)));
        else if (wraps) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);  // wraps freely: nothing to cut
    }
    fillLines(*out, 0);
    // Unwrapped text aligned within a given width: Pango aligns only within a wrapping width.
    if (p.width > 0 && pango_layout_get_width(layout) < 0 &&
        (alignment == NSTextAlignmentCenter || alignment == NSTextAlignmentRight)) {
        double widest = 0;
        for (auto& li : out->lines) widest = std::max(widest, li.width);
        double room = std::max(0.0, p.width - widest);
        out->indent += alignment == NSTextAlignmentCenter ? room / 2 : room;
    }
    long total = static_cast<long>(out->lines.size());
    out->truncated = pango_layout_is_ellipsized(layout) || (maxLines > 0 && total > maxLines);
    if (maxLines > 0 && total > maxLines) out->lines.resize(static_cast<size_t>(maxLines));
    return out;
}

// Kept layouts -----------------------------------------------------------------------------------
//
// A text is laid out once for the measures and the drawing that follow with the same settings: a
// label is measured by the layout passes and for its text rectangle and then drawn, and lists
// measure the same titles on every pass. The key holds, as values, everything the layout and its
// drawing read (fonts as face and size, colours as their components, numbers, the paragraph style's
// answers), so a text made anew with equal attributes finds its layout, and a colour that resolves
// otherwise (another appearance) does not. Texts with attachments (their images are read when
// drawn) are laid out each time. At most kKeptLayouts are kept, the least recently used going first;
// all go when the font catalogue changes.
constexpr size_t kKeptLayouts = 256;
// Texts up to this many characters are shaped once for all the widths they fit (see realigned).
constexpr unsigned long kRealignedLength = 200;

// Keys are kept for as long as their layouts, three or so for each label shown: most of their values
// are zero (no kern, no indents, no second colour), and a zero value is written as one byte. Each
// value longer than a byte is a tag byte (0: all its bytes zero, 1: its bytes follow), so that keys
// of equal values are equal and keys of different values differ.
class KeyWriter {
public:
    template <class T>
    void put(T v) {
        static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T> || std::is_same_v<T, CGSize>,
                      "a value whose bytes are all its own");
        if constexpr (sizeof v == 1) {
            key_.push_back(static_cast<char>(v));
        } else {
            static_assert(sizeof v % sizeof(uint32_t) == 0);
            char bytes[1 + sizeof v];
            std::memcpy(bytes + 1, &v, sizeof v);
            uint32_t words[sizeof v / sizeof(uint32_t)];
            std::memcpy(words, &v, sizeof v);
            uint32_t any = 0;
            for (uint32_t w : words) any |= w;
            bytes[0] = any != 0;
            key_.append(bytes, any ? sizeof bytes : 1);
        }
    }
    void text(const std::string& s) {
        put(s.size());
        key_ += s;
    }
    void font(CTFont* f) {
        put(f ? f->face() : nullptr);
        put(f ? f->size() : 0.0);
    }
    void color(CGColor* c) {
        put(c != nullptr);
        if (!c) return;
        CGColorRGBA v = CGColorGetRGBA(c);
        put(v.r), put(v.g), put(v.b), put(v.a);
    }
    void color(const Ref<CGColor>& c) { color(c.get()); }
    void reserve(size_t bytes) { key_.reserve(bytes); }
    std::string take() { return std::move(key_); }

private:
    std::string key_;
};

// Whether a text has what Pango measures with the layout's base font rather than its runs' fonts:
// tab stops, and the empty lines that line and paragraph separators may leave.
bool leansOnBaseFont(const std::string& utf8) {
    for (const char* mark : {"\n", "\r", "\t", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
        if (utf8.find(mark) != std::string::npos) return true;
    return false;
}

// The attributes a text's layout and drawing read, taken from a run's dictionary in one pass over its
// entries: a run holds a few, and looking each name up would hash it a dozen times a run.
struct RunAttributes {
    id font = nullptr, foreground = nullptr, background = nullptr, underlineColor = nullptr,
       strikethroughColor = nullptr, strokeColor = nullptr, strokeWidth = nullptr, kern = nullptr,
       underline = nullptr, strikethrough = nullptr, baselineOffset = nullptr, shadow = nullptr,
       paragraph = nullptr, attachment = nullptr;
};

RunAttributes attributesOf(NSDictionary* a) {
    struct Name {
        NSString* const* name;
        id RunAttributes::*slot;
    };
    static const Name names[] = {
        {&NSFontAttributeName, &RunAttributes::font},
        {&NSForegroundColorAttributeName, &RunAttributes::foreground},
        {&NSParagraphStyleAttributeName, &RunAttributes::paragraph},
        {&NSBackgroundColorAttributeName, &RunAttributes::background},
        {&NSUnderlineColorAttributeName, &RunAttributes::underlineColor},
        {&NSStrikethroughColorAttributeName, &RunAttributes::strikethroughColor},
        {&NSStrokeColorAttributeName, &RunAttributes::strokeColor},
        {&NSStrokeWidthAttributeName, &RunAttributes::strokeWidth},
        {&NSKernAttributeName, &RunAttributes::kern},
        {&NSUnderlineStyleAttributeName, &RunAttributes::underline},
        {&NSStrikethroughStyleAttributeName, &RunAttributes::strikethrough},
        {&NSBaselineOffsetAttributeName, &RunAttributes::baselineOffset},
        {&NSShadowAttributeName, &RunAttributes::shadow},
        {&NSAttachmentAttributeName, &RunAttributes::attachment},
    };
    RunAttributes r;
    if (!a) return r;
    a->forEach([&](id key, id value) {
        // The names themselves are the usual keys; an equal string made elsewhere names the same.
        for (const Name& n : names)
            if (key == *n.name) {
                r.*n.slot = value;
                return;
            }
        auto* s = dynamic_cast<NSString*>(key);
        if (!s) return;
        for (const Name& n : names)
            if (s->isEqualToString(*n.name)) {
                r.*n.slot = value;
                return;
            }
    });
    return r;
}

// The part of a kept layout's key that the text gives: its characters and every run's attributes as
// values, with the settings' default font and colour standing in where a run names none. Empty when
// the layout is not kept (a text with attachments).
std::string textKeyOf(NSAttributedString* text, const CTTextLayoutParams& p) {
    KeyWriter k;
    CTFont* defaultFont = p.defaultFont ? p.defaultFont : systemFont();
    std::string utf8 = text->string()->utf8();
    k.reserve(utf8.size() + 64 + 64 * text->runs().size());
    k.text(utf8);
    // Each run's own font is in the key below (the default where it names none). The layout's base
    // font shapes nothing else but the height of an empty line and the tab stops: a text of one
    // paragraph without tabs is laid out alike whatever the default (a label measures with its font
    // and may draw with another default).
    k.font(text->runs().empty() || leansOnBaseFont(utf8) ? defaultFont : nullptr);
    bool first = true;
    for (const auto& run : text->runs()) {
        RunAttributes a = attributesOf(run.attributes);
        if (a.attachment) return {};
        if (first) {
            id paragraph = a.paragraph;
            k.put(ask<long>(paragraph, msg::alignment, NSTextAlignmentNatural));
            k.put(ask<long>(paragraph, msg::lineBreakMode, NSLineBreakByWordWrapping));
            k.put(ask<CGFloat>(paragraph, msg::lineSpacing, 0.0));
            k.put(ask<CGFloat>(paragraph, msg::headIndent, 0.0));
            k.put(ask<CGFloat>(paragraph, msg::firstLineHeadIndent, 0.0));
            k.put(ask<CGFloat>(paragraph, msg::lineHeightMultiple, 0.0));
            first = false;
        }
        k.put(run.length);
        Ref<CTFont> font = CTTextFontFromValue(a.font);
        k.font(font ? font.get() : defaultFont);
        Ref<CGColor> color = CTTextColorFromValue(a.foreground);
        k.color(color ? color.get() : p.defaultColor);
        for (id value : {a.background, a.underlineColor, a.strikethroughColor, a.strokeColor}) k.color(CTTextColorFromValue(value));
        for (id value : {a.strokeWidth, a.kern, a.underline, a.strikethrough, a.baselineOffset}) k.put(number(value));
        bool drawsShadow = a.shadow && answers(a.shadow, msg::shadowOffset);
        k.put(drawsShadow);
        if (drawsShadow) {
            k.put(ask<CGSize>(a.shadow, msg::shadowOffset, CGSizeZero));
            Ref<NSObject> shadowColor = ask<Ref<NSObject>>(a.shadow, msg::shadowColor, nullptr);
            k.color(CTTextColorFromValue(shadowColor));
        }
    }
    return k.take();
}

// The key of a text laid out with the settings: the settings' numbers, then the text's part (made
// once for the few keys one look-up may try).
std::string keyOf(const std::string& textKey, const CTTextLayoutParams& p) {
    KeyWriter k;
    k.reserve(6 * 9 + 2 + textKey.size());  // kept: room for the settings below (a tag and 8 bytes, or a flag) and no more
    k.put(p.width), k.put(p.height), k.put(p.wraps), k.put(p.numberOfLines), k.put(p.truncatesLastVisibleLine);
    k.put(p.alignment), k.put(p.lineBreakMode), k.put(p.fontScale);
    std::string key = k.take();
    key += textKey;
    return key;
}

class LayoutCache {
public:
    // The layout of the text with the settings, kept or made now.
    std::shared_ptr<Layout> layoutFor(NSAttributedString* text, const CTTextLayoutParams& p) {
        if (unsigned now = ct::generation(); now != generation_) {
            index_.clear();
            order_.clear();
            generation_ = now;
        }
        std::string textKey = textKeyOf(text, p);
        if (textKey.empty()) return build(text, p);
        return layoutFor(text, p, textKey);
    }

private:
    // The layout under the text's part of the key (the settings' default font and colour are the same
    // for every settings a look-up tries).
    std::shared_ptr<Layout> layoutFor(NSAttributedString* text, const CTTextLayoutParams& p, const std::string& textKey) {
        std::string key = keyOf(textKey, p);
        if (auto it = index_.find(std::string_view(key)); it != index_.end()) {
            order_.splice(order_.begin(), order_, it->second);
            return drawnWith(it->second->second, text);
        }
        // Cutting the last visible line applies only where lines do not fit: a layout whose lines
        // all fit is the same either way (a label measures its text rectangle without it and draws
        // with it).
        CTTextLayoutParams twin = p;
        twin.truncatesLastVisibleLine = !p.truncatesLastVisibleLine;
        if (auto it = index_.find(std::string_view(keyOf(textKey, twin))); it != index_.end() && !it->second->second->truncated) {
            std::shared_ptr<Layout> kept = it->second->second;
            keep(std::move(key), kept);
            return drawnWith(kept, text);
        }
        if (std::shared_ptr<Layout> moved = realigned(text, p, textKey)) {
            keep(std::move(key), moved);
            return moved;
        }
        std::shared_ptr<Layout> made = build(text, p);
        keep(std::move(key), made);
        return made;
    }

    // A short text of one line is shaped once for all the widths it is given: laid out without a
    // width (kept like any layout), it is the same line at any width it fits, only placed by the
    // alignment. Nil where that does not hold (a line that would wrap or be cut, more than one
    // line, right-to-left text, indents, spacing or justification), and the text is laid out anew.
    std::shared_ptr<Layout> realigned(NSAttributedString* text, const CTTextLayoutParams& p, const std::string& textKey) {
        if (p.width <= 0) return nullptr;
        NSString* string = text->string();
        if (string->length() > kRealignedLength) return nullptr;
        Paragraph para = paragraphOf(text, p);
        if (para.spacing > 0 || para.multiple > 0 || para.head != 0 || para.first != 0 ||
            para.alignment == NSTextAlignmentJustified)
            return nullptr;
        // As a label measures its text unbounded (one line, cut): the same key, kept or made now.
        CTTextLayoutParams plainParams = p;
        plainParams.width = plainParams.height = 0;
        plainParams.wraps = false;
        plainParams.numberOfLines = 1;
        plainParams.truncatesLastVisibleLine = true;
        std::shared_ptr<Layout> plain = layoutFor(text, plainParams, textKey);
        // Read from the kept lines only: asking Pango about the layout itself would lay it out anew
        // where the shared context changed since (the web engine sets it up its own way), and the
        // kept lines would go with the old ones.
        if (plain->lines.size() != 1 || plain->truncated || plain->indent != 0 || !plain->attachments.empty())
            return nullptr;
        const LineInfo& line = plain->lines.front();
        if (line.x != 0 || line.line->resolved_dir != PANGO_DIRECTION_LTR) return nullptr;
        const int lineWidth = static_cast<int>(std::lround(line.width * PANGO_SCALE));  // Pango units
        // The width Pango is given, as build gives it (Pango units), or -1 for none.
        bool wraps = p.wraps && p.width > 0;
        int pangoWidth = wraps ? static_cast<int>(std::max(1.0, p.width) * PANGO_SCALE)
                         : para.breakMode >= NSLineBreakByTruncatingHead ? static_cast<int>(p.width * PANGO_SCALE)
                                                                          : -1;
        if (pangoWidth >= 0 && lineWidth >= pangoWidth) return nullptr;  // it would wrap or be cut
        auto moved = std::make_shared<Layout>();
        moved->layout = static_cast<PangoLayout*>(g_object_ref(plain->layout));
        moved->runs = plain->runs;
        moved->lines = plain->lines;
        moved->fontScale = plain->fontScale;
        if (pangoWidth >= 0) {
            // Pango's own placement of a left-to-right line in a layout of that width.
            int offset = 0;
            if (para.alignment == NSTextAlignmentRight) {
                offset = pangoWidth - lineWidth;
            } else if (para.alignment == NSTextAlignmentCenter) {
                offset = (pangoWidth - lineWidth) / 2;
                if (((pangoWidth | lineWidth) & (PANGO_SCALE - 1)) == 0) offset = PANGO_UNITS_ROUND(offset);
            }
            moved->lines.front().x = offset / double(PANGO_SCALE);
        } else if (para.alignment == NSTextAlignmentCenter || para.alignment == NSTextAlignmentRight) {
            double room = std::max(0.0, p.width - line.width);
            moved->indent = para.alignment == NSTextAlignmentCenter ? room / 2 : room;
        }
        return moved;
    }
    // Drawing reads some attributes again: from the text being drawn (equal in value).
    static std::shared_ptr<Layout> drawnWith(const std::shared_ptr<Layout>& kept, NSAttributedString* text) {
        const auto& runs = text->runs();
        for (size_t i = 0; i < kept->runs.size() && i < runs.size(); ++i) kept->runs[i].attrs = runs[i].attributes;
        return kept;
    }
    // The key is held once, by the list's entry (which stays where it is until it goes): the index
    // looks at it there.
    void keep(std::string key, const std::shared_ptr<Layout>& layout) {
        order_.emplace_front(std::move(key), layout);
        index_.emplace(std::string_view(order_.front().first), order_.begin());
        if (order_.size() > kKeptLayouts) {
            index_.erase(std::string_view(order_.back().first));
            order_.pop_back();
        }
    }
    using Entry = std::pair<std::string, std::shared_ptr<Layout>>;
    unsigned generation_ = ~0u;
    std::list<Entry> order_;  // the most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

bool gKeepsLayouts = true;

std::shared_ptr<Layout> layoutFor(NSAttributedString* text, const CTTextLayoutParams& p) {
    static LayoutCache* cache = new LayoutCache();
    return gKeepsLayouts ? cache->layoutFor(text, p) : std::shared_ptr<Layout>(build(text, p));
}

CTTextMetrics metricsOf(const Layout& l, NSAttributedString* text) {
    CTTextMetrics m;
    if (!text || text->length() == 0 || l.lines.empty()) return m;
    double width = 0;
    for (auto& li : l.lines) width = std::max(width, li.width);
    // Lines are measured without the alignment offset; the head indent adds to the width.
    m.size.width = width + l.headIndent;
    m.size.height = l.lines.back().top + l.lines.back().height;
    m.firstBaseline = l.lines.front().baseline;
    m.lastBaseline = l.lines.back().baseline;
    m.lineCount = static_cast<long>(l.lines.size());
    m.truncated = l.truncated;
    return m;
}

// Runs of a line with their start x (layout coordinates, points).
template <class F>
void forEachRun(const Layout& l, const LineInfo& li, F&& f) {
    double x = li.x;
    for (GSList* r = li.line->runs; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        int w = pango_glyph_string_get_width(run->glyphs);
        f(run, x, l.runAtByte(static_cast<guint>(run->item->offset)));
        x += w / double(PANGO_SCALE);
    }
}

// Outline-only text has an invisible fill, and Pango draws underline and strikethrough with the fill's
// alpha: the outline pass draws them itself, from the font's own metrics, in their colours.
void drawOutlinedDecorations(cairo_t* cr, PangoGlyphItem* run, double x, double baseline, const RunInfo& info) {
    long underline = static_cast<long>(number(info.attrs->objectForKey(NSUnderlineStyleAttributeName)));
    long strike = static_cast<long>(number(info.attrs->objectForKey(NSStrikethroughStyleAttributeName)));
    if (!(underline & 0xff) && !(strike & 0xff)) return;
    PangoFontMetrics* metrics = pango_font_get_metrics(run->item->analysis.font, nullptr);
    if (!metrics) return;
    double width = pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
    auto bar = [&](int position, int thickness, id colorValue) {
        Ref<CGColor> color = CTTextColorFromValue(colorValue);
        CGColorRGBA c = CGColorGetRGBA(color ? color : info.color);
        double t = std::max(1.0, thickness / double(PANGO_SCALE));
        cairo_save(cr);
        cairo_rectangle(cr, x, baseline - position / double(PANGO_SCALE), width, t);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    if (underline & 0xff)
        bar(pango_font_metrics_get_underline_position(metrics), pango_font_metrics_get_underline_thickness(metrics),
            info.attrs->objectForKey(NSUnderlineColorAttributeName));
    if (strike & 0xff)
        bar(pango_font_metrics_get_strikethrough_position(metrics), pango_font_metrics_get_strikethrough_thickness(metrics),
            info.attrs->objectForKey(NSStrikethroughColorAttributeName));
    pango_font_metrics_unref(metrics);
}

// Whether every run of the line is outlined alone (its fill made invisible) and has no background.
bool outlinedAlone(const Layout& l, const LineInfo& li) {
    bool outlined = true;
    forEachRun(l, li, [&](PangoGlyphItem*, double, const RunInfo* info) {
        outlined = outlined && info && number(info->attrs->objectForKey(NSStrokeWidthAttributeName)) > 0 &&
                   !CTTextColorFromValue(info->attrs->objectForKey(NSBackgroundColorAttributeName));
    });
    return outlined;
}

void drawLayout(cairo_t* cr, const Layout& l, CGPoint origin) {
    double ox = origin.x + l.indent, oy = origin.y;
    // Shadows: each run's glyphs offset by its shadow, in the shadow's colour (no blur), drawn as the
    // text itself is (the glyphs' own rasterised masks, not their outlines filled).
    for (auto& li : l.lines) {
        forEachRun(l, li, [&](PangoGlyphItem* run, double x, const RunInfo* info) {
            if (!info) return;
            id shadow = info->attrs->objectForKey(NSShadowAttributeName);
            if (!shadow || !answers(shadow, msg::shadowOffset)) return;
            CGSize off = ask<CGSize>(shadow, msg::shadowOffset, CGSizeZero);
            Ref<NSObject> colorObj = ask<Ref<NSObject>>(shadow, msg::shadowColor, nullptr);
            Ref<CGColor> color = CTTextColorFromValue(colorObj);
            CGColorRGBA c = color ? CGColorGetRGBA(color) : kDefaultShadowColor;
            double rise = number(info->attrs->objectForKey(NSBaselineOffsetAttributeName));
            cairo_save(cr);
            cairo_move_to(cr, ox + x + off.width, oy + li.baseline - rise + off.height);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            pango_cairo_show_glyph_string(cr, run->item->analysis.font, run->glyphs);
            cairo_restore(cr);
        });
    }
    // The text itself, with backgrounds and decorations. A line of outlined runs alone, without
    // backgrounds, shows nothing here (its fill and Pango's decorations are transparent, too faint for
    // any pixel to take): the outline pass draws it.
    for (auto& li : l.lines) {
        if (outlinedAlone(l, li)) continue;
        cairo_move_to(cr, ox + li.x, oy + li.baseline);
        pango_cairo_show_layout_line(cr, li.line);
    }
    // Outlines.
    for (auto& li : l.lines) {
        forEachRun(l, li, [&](PangoGlyphItem* run, double x, const RunInfo* info) {
            if (!info) return;
            double sw = number(info->attrs->objectForKey(NSStrokeWidthAttributeName));
            if (sw == 0) return;
            Ref<CGColor> color = CTTextColorFromValue(info->attrs->objectForKey(NSStrokeColorAttributeName));
            if (!color) color = info->color;
            CGColorRGBA c = CGColorGetRGBA(color);
            double rise = number(info->attrs->objectForKey(NSBaselineOffsetAttributeName));
            cairo_save(cr);
            cairo_move_to(cr, ox + x, oy + li.baseline - rise);
            pango_cairo_glyph_string_path(cr, run->item->analysis.font, run->glyphs);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_set_line_width(cr, std::fabs(sw) * info->font->size() * l.fontScale / 100.0);
            cairo_stroke(cr);
            cairo_restore(cr);
            if (sw > 0) drawOutlinedDecorations(cr, run, ox + x, oy + li.baseline - rise, *info);
        });
    }
}

// Whether a run paints over its logical box (a background, an underline or a strike-through), or is
// not known.
bool paintsLogicalBox(const RunInfo* info) {
    if (!info || !info->attrs) return true;
    return CTTextColorFromValue(info->attrs->objectForKey(NSBackgroundColorAttributeName)) ||
           number(info->attrs->objectForKey(NSUnderlineStyleAttributeName)) != 0 ||
           number(info->attrs->objectForKey(NSStrikethroughStyleAttributeName)) != 0;
}

// Where the layout's drawing at origin reaches (user space), without drawing it: each shown line's
// ink as Pango measures it from the glyphs (ellipses and rises included), with its logical box where
// a run of the line paints over it (backgrounds, underlines and strike-throughs), again where its
// runs' shadows fall; and the widest outline drawn around the glyphs (user space, 0 for none). False
// for a layout with attachments (images drawn where Pango measures no glyph).
bool inkOf(const Layout& l, CGPoint origin, CGRect* ink, CGFloat* outline) {
    if (!l.attachments.empty()) return false;
    *ink = CGRectNull;
    *outline = 0;
    const double ox = origin.x + l.indent, oy = origin.y;
    for (const LineInfo& li : l.lines) {
        PangoRectangle glyphs, logical;
        pango_layout_line_get_extents(li.line, &glyphs, &logical);
        bool boxPainted = false;
        forEachRun(l, li, [&](PangoGlyphItem*, double, const RunInfo* info) { boxPainted = boxPainted || paintsLogicalBox(info); });
        if (!boxPainted) logical.width = logical.height = 0;
        CGRect line = CGRectNull;
        for (const PangoRectangle& r : {glyphs, logical})
            if (r.width > 0 && r.height > 0)
                line = CGRectUnion(line, CGRectMake(ox + li.x + r.x / double(PANGO_SCALE), oy + li.baseline + r.y / double(PANGO_SCALE),
                                                    r.width / double(PANGO_SCALE), r.height / double(PANGO_SCALE)));
        if (CGRectIsNull(line)) continue;
        *ink = CGRectUnion(*ink, line);
        forEachRun(l, li, [&](PangoGlyphItem*, double, const RunInfo* info) {
            if (!info) return;
            if (double sw = number(info->attrs->objectForKey(NSStrokeWidthAttributeName)); sw != 0)
                *outline = std::max(*outline, std::fabs(sw) * info->font->size() * l.fontScale / 100.0);
            id shadow = info->attrs->objectForKey(NSShadowAttributeName);
            if (!shadow || !answers(shadow, msg::shadowOffset)) return;
            CGSize off = ask<CGSize>(shadow, msg::shadowOffset, CGSizeZero);
            *ink = CGRectUnion(*ink, CGRectOffset(line, off.width, off.height));
        });
    }
    return true;
}

}  // namespace

Ref<CTFont> CTTextFontFromValue(id value) {
    if (!value) return nullptr;
    if (auto* f = dynamic_cast<CTFont*>(value)) return f;
    if (auto* s = dynamic_cast<NSString*>(value)) return CTFontCreateWithNameIfAvailable(s, kCTFontDefaultSize);
    if (auto* g = dynamic_cast<CGFont*>(value)) return CTFontCreateWithGraphicsFont(g, kCTFontDefaultSize, nullptr, nullptr);
    return nullptr;
}

Ref<CGColor> CTTextColorFromValue(id value) {
    if (!value) return nullptr;
    if (auto* c = dynamic_cast<CGColor*>(value)) return c;
    return ask<Ref<CGColor>>(value, msg::CGColor_, nullptr);
}

CTTextMetrics CTTextMeasure(NSAttributedString* text, const CTTextLayoutParams& params) {
    std::lock_guard g(ct::lock());
    if (!text || text->length() == 0) return {};
    std::shared_ptr<Layout> layout = layoutFor(text, params);
    return metricsOf(*layout, text);
}

CTTextMetrics CTTextDraw(CGContextRef context, NSAttributedString* text, CGPoint origin, const CTTextLayoutParams& params) {
    std::lock_guard g(ct::lock());
    if (!text || text->length() == 0) return {};
    std::shared_ptr<Layout> layout = layoutFor(text, params);
    CTTextMetrics m = metricsOf(*layout, text);
    if (!context) return m;
    // A context that measures where drawing reaches takes the layout's ink without the glyphs drawn.
    if (CGRect ink; CGRecordingContextTakesInk(context)) {
        if (CGFloat outline = 0; inkOf(*layout, origin, &ink, &outline) && CGRecordingContextAddInk(context, ink, outline)) return m;
    }
    CGContextDrawWithCairo(context, [&](cairo_t* cr, CGFloat alpha) {
        cairo_save(cr);
        if (alpha < 1) cairo_push_group(cr);
        drawLayout(cr, *layout, origin);
        if (alpha < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
        cairo_restore(cr);
    });
    // Attachment images, upright in the downward-growing space.
    for (auto& a : layout->attachments) {
        if (!a.image) continue;
        int lineIndex = 0, xPango = 0;
        pango_layout_index_to_line_x(layout->layout, static_cast<int>(a.byte), FALSE, &lineIndex, &xPango);
        if (lineIndex < 0 || lineIndex >= static_cast<int>(layout->lines.size())) continue;
        PangoRectangle pos;
        pango_layout_index_to_pos(layout->layout, static_cast<int>(a.byte), &pos);
        const LineInfo& li = layout->lines[static_cast<size_t>(lineIndex)];
        double x = origin.x + layout->indent + pos.x / double(PANGO_SCALE);
        double bottom = origin.y + li.baseline - a.bounds.origin.y;
        CGContextSaveGState(context);
        CGContextTranslateCTM(context, x, bottom);
        CGContextScaleCTM(context, 1, -1);
        CGRect box = CGRectMake(0, 0, a.bounds.size.width, a.bounds.size.height);
        if (a.tint) {
            // A template image is a silhouette in the colour of the text around it.
            CGContextClipToMask(context, box, a.image);
            CGContextSetFillColorWithColor(context, a.tint);
            CGContextFillRect(context, box);
        } else {
            CGContextDrawImage(context, box, a.image);
        }
        CGContextRestoreGState(context);
    }
    return m;
}

// The caret and the hit test ask Pango about a layout of their own: a kept one would be laid out
// anew by Pango where the shared context changed since, leaving its kept lines behind.
CGRect CTTextCaretRect(NSAttributedString* text, const CTTextLayoutParams& params, long offset) {
    std::lock_guard g(ct::lock());
    if (!text || text->length() == 0) return CGRectNull;
    std::unique_ptr<Layout> l = build(text, params);
    std::vector<guint> map = utf16ToBytes(text->string()->utf8());
    size_t i = static_cast<size_t>(std::clamp<long>(offset, 0, static_cast<long>(map.size()) - 1));
    PangoRectangle strong, weak;
    pango_layout_get_cursor_pos(l->layout, static_cast<int>(map[i]), &strong, &weak);
    // The caret stands on its whole line (Pango's cursor is as tall as the run beside it, which on a
    // line that mixes faces, such as an emoji among letters, starts below the line's top).
    int lineNumber = 0, x = 0;
    pango_layout_index_to_line_x(l->layout, static_cast<int>(map[i]), FALSE, &lineNumber, &x);
    PangoLayoutIter* it = pango_layout_get_iter(l->layout);
    for (int k = 0; k < lineNumber && pango_layout_iter_next_line(it); ++k) {
    }
    PangoRectangle line;
    pango_layout_iter_get_line_extents(it, nullptr, &line);
    pango_layout_iter_free(it);
    return CGRectMake(l->indent + strong.x / double(PANGO_SCALE), line.y / double(PANGO_SCALE), 0,
                      line.height / double(PANGO_SCALE));
}

long CTTextOffsetAtPoint(NSAttributedString* text, const CTTextLayoutParams& params, CGPoint point) {
    std::lock_guard g(ct::lock());
    if (!text || text->length() == 0) return 0;
    std::unique_ptr<Layout> l = build(text, params);
    std::string utf8 = text->string()->utf8();
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(l->layout, static_cast<int>(std::lround((point.x - l->indent) * PANGO_SCALE)),
                             static_cast<int>(std::lround(point.y * PANGO_SCALE)), &index, &trailing);
    // Past the middle of a character: after it (whole clusters, as Pango counts them).
    const char* at = utf8.c_str() + std::clamp<size_t>(static_cast<size_t>(std::max(0, index)), 0, utf8.size());
    for (; trailing > 0 && *at; --trailing) at = g_utf8_next_char(at);
    auto byte = static_cast<guint>(at - utf8.c_str());
    std::vector<guint> map = utf16ToBytes(utf8);
    // The first UTF-16 offset at that byte (a surrogate pair maps both its halves to its start).
    return static_cast<long>(std::lower_bound(map.begin(), map.end(), byte) - map.begin());
}

void CTTextEngineSetKeepsLayouts(bool keeps) {
    std::lock_guard g(ct::lock());
    gKeepsLayouts = keeps;
}

PangoContext* CTTextEngineCreatePangoContext() {
    std::lock_guard g(ct::lock());
    PangoContext* context = pango_font_map_create_context(engine().fontMap);
    configure(context);
    return context;
}

PangoFontDescription* CTTextEngineCreateFontDescription(const CTFontFace* face, CGFloat size) {
    PangoFontDescription* d = pango_font_description_new();
    if (face) {
        pango_font_description_set_family(d, face->family.c_str());
        pango_font_description_set_weight(d, static_cast<PangoWeight>(FcWeightToOpenType(face->weight)));
        pango_font_description_set_style(d, face->slant == FC_SLANT_ITALIC   ? PANGO_STYLE_ITALIC
                                             : face->slant == FC_SLANT_OBLIQUE ? PANGO_STYLE_OBLIQUE
                                                                               : PANGO_STYLE_NORMAL);
    }
    pango_font_description_set_absolute_size(d, (size > 0 ? size : kCTFontDefaultSize) * PANGO_SCALE);
    return d;
}
