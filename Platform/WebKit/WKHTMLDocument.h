// The web engine's page: an HTML document parsed and laid out by litehtml, drawn with cairo and its
// text set with Pango on the platform's font catalogue (CoreText's engine context), so that a page
// shows the same faces as the rest of the toolkit.
//
// Units: one CSS pixel is one point of the toolkit. Layout is in whole points, as litehtml lays out.
//
// Sub-resources (style sheets, images) are asked of the ResourceProvider by absolute address when the
// document needs them: it answers the bytes it has, or nil (not available, or not yet: the caller
// fetches it and makes the document again once it has arrived). Image bytes are decoded with
// ImageIO (PNG, JPEG); what cannot be decoded takes no room and draws nothing.
//
// There is no script engine: <script> elements are not run, and <noscript> content shows.
// Fonts: a CSS family list is looked up in the font catalogue one name at a time; the generic names
// map to the pinned faces (serif, the default: DejaVu Serif; sans-serif: DejaVu Sans; the system
// names system-ui, -apple-system, BlinkMacSystemFont and ui-sans-serif: the system font, Inter;
// monospace: DejaVu Sans Mono).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSData.h"
#include "Foundation/NSURL.h"

namespace webkit {

// The bytes of one sub-resource by absolute address, or nil.
using ResourceProvider = std::function<Ref<NSData>(NSURL* url)>;

class OBJC_EXPORT HTMLDocument {
public:
    // Parses the page (UTF-8; a malformed page still parses). `baseURL` resolves relative addresses
    // (a <base> element replaces it); it may be nil.
    HTMLDocument(std::string_view html, NSURL* baseURL, ResourceProvider provider);
    ~HTMLDocument();
    HTMLDocument(const HTMLDocument&) = delete;
    HTMLDocument& operator=(const HTMLDocument&) = delete;

    // Lays the page out for a viewport (points); the viewport's height places fixed boxes and
    // answers height media queries. The screen size answers the device-* media queries.
    void layout(CGFloat viewportWidth, CGFloat viewportHeight, CGSize screenSize = {});
    // The laid-out page: at least as wide as the viewport, as tall as its content.
    CGSize contentSize() const;

    // Draws the page into the context. `visible` is the part of the page to draw (page coordinates),
    // drawn with its origin at the context's origin. Fixed boxes are drawn in `viewport`, a rectangle
    // of the context's coordinates (the unobscured part of the screen), wherever the page is scrolled.
    // The canvas is white unless the page paints its own root background.
    void draw(CGContextRef context, CGRect visible, CGRect viewport) const;

    // The text of the page's <title> ("" without one).
    std::string title() const;
    // Every address the document asked the provider for, in the order first asked.
    const std::vector<std::string>& requestedResources() const;

private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace webkit
