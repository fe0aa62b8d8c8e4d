// The engine's default style sheet: how HTML elements show when a page says nothing about them.
#include "WebKit/WKMasterStyleSheet_internal.h"

namespace webkit {

// Gives the engine one constant string of CSS with the starting look of HTML elements: which are
// blocks, inline text, list items or table parts, and their default margins, fonts and colours.
// There is no logic here, only text to be parsed as a style sheet, so a slip in it shows up as a
// wrongly laid out page and not as a build error. Elements whose content is not meant for reading,
// such as style and script, are set to display none, or their source would appear as text.
const char* const kMasterStyleSheet = R"css(
html { display: block; height: 100%; width: 100%; position: relative; }
head, meta, title, link, style, script, template, base { display: none; }
body { display: block; margin: 8px; }
p { display: block; margin-top: 1em; margin-bottom: 1em; }
b, strong { display: inline; font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
address, article, aside, footer, header, hgroup, main, nav, section, figure, figcaption, details,
summary, div, center, fieldset, form, legend, noscript { display: block; }
center { text-align: center; }
blockquote { display: block; margin: 1em 40px; }
figure { margin: 1em 40px; }
h1 { display: block; font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { display: block; font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { display: block; font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { display: block; margin: 1.33em 0; font-weight: bold; }
h5 { display: block; font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { display: block; font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { display: block; white-space: pre; margin: 1em 0; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a:link, a:visited, a { color: #0000ee; text-decoration: underline; cursor: pointer; }
mark { background-color: yellow; color: black; }
hr { display: block; height: 0; margin: 0.5em auto; border-top: 1px solid #a0a0a0; border-bottom: 1px solid #e0e0e0; }
br { display: block; }
img { display: inline-block; }
ul, menu, dir { display: block; list-style-type: disc; margin: 1em 0; padding-left: 40px; }
ol { display: block; list-style-type: decimal; margin: 1em 0; padding-left: 40px; }
li { display: list-item; }
ul ul, ol ul { list-style-type: circle; }
ol ol ul, ol ul ul, ul ol ul, ul ul ul { list-style-type: square; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
dl { display: block; margin: 1em 0; }
dt { display: block; }
dd { display: block; margin-left: 40px; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
input, textarea, select, button { display: inline-block; }
button { padding: 2px 6px; border: 1px solid #767676; background-color: #efefef; }
)css";

}  // namespace webkit
