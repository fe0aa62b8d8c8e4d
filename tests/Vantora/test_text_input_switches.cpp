// The two text-input switches (KZT_HIDE_TEXT_INPUT_CARET, KZT_DISABLE_PREDICTIVE_KEYBOARD), read once
// at load: each case runs this test binary again, with the variables set, as the process under test.
// That process reports what its text field and text view do, and the case compares the report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CoreGraphics/CGGeometry+Functions.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWindow.h"
#include "support/TestNames.h"

// A field with a caret rectangle of its own.
class KZTSwitchCaretField : public UITextField {
    OBJC_CLASS(KZTSwitchCaretField, UITextField)
};
OBJC_IMPLEMENTATION(KZTSwitchCaretField) {
    // The answer ignores the position it is asked for. Its fixed rectangle differs from the zero
    // rectangle of a hidden caret, so the report can tell whether a subclass's own method still
    // answers while the switch is on.
    objc::addMethod(cls, UITextInputSels::caretRectForPosition, [](KZTSwitchCaretField*, UITextPosition*) {
        return CGRectMake(1, 1, 2, 10);
    });
}

namespace {

namespace fs = std::filesystem;

// Set only in the environment of the process that a switch case starts. It keeps the child test
// from running as an ordinary test, and the child from needing arguments of its own.
constexpr const char* kChildMarker = "KZT_TEXT_INPUT_SWITCH_CHILD";

// Red pixels of the window's rendering.
int redPixels(UIWindow* window) {
    CGSize size = window->bounds().size;
    // Scale 1 makes one point one pixel, so the loops below visit the window's own size whatever
    // the screen's scale is.
    UIGraphicsBeginImageContextWithOptions(size, NO, 1);
    window->layer()->renderInContext(UIGraphicsGetCurrentContext());
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    Ref<CGImage> cg = image->CGImage();
    int n = 0;
    for (size_t y = 0; y < CGImageGetHeight(cg); ++y)
        for (size_t x = 0; x < CGImageGetWidth(cg); ++x) {
            CGPixelRGBA p = CGImageGetPixelRGBA(cg, x, y);
            // The window is white, and white fails the green and blue limits. An edge pixel half
            // red and half white has green and blue near 127 and is not counted either, so only
            // nearly pure red counts.
            if (p.r > 200 && p.g < 60 && p.b < 60) ++n;
        }
    return n;
}

// What one text input does: whether it may become first responder, its autocorrection type after
// that question, its caret rectangle, and whether a caret is drawn while it edits.
template <class T>
std::string report(const char* what, UIWindow* window, T* input) {
    // The caret is found by its colour, so the tint has to be a red that redPixels counts.
    input->setTintColor(UIColor::redColor());
    window->addSubview(input);
    bool answers = objc::send(input, UIResponder::sel::canBecomeFirstResponder);
    long autocorrection = objc::send(input, UITextInputSels::autocorrectionType);
    Ref<UITextPosition> end = objc::send(input, UITextInputSels::endOfDocument);
    CGRect caret = objc::send(input, UITextInputSels::caretRectForPosition, end.get());
    bool editing = input->becomeFirstResponder();
    // The layout is brought up to date before the rendering, so that the picture shows the state
    // after editing began.
    window->layoutIfNeeded();
    int drawn = redPixels(window);
    // The input leaves the window with editing ended, so its red pixels cannot be counted for the
    // next input reported on the same window.
    input->resignFirstResponder();
    input->removeFromSuperview();
    return std::string(what) + ": answers " + (answers ? "YES" : "NO") + ", autocorrection " + std::to_string(autocorrection) +
           ", caret " + (CGRectEqualToRect(caret, CGRectZero) ? "zero" : "shown") + ", " + (editing ? "editing" : "not editing") +
           ", " + (drawn > 0 ? "drawn" : "not drawn") + "\n";
}

// The process under test: prints its report between markers.
TEST(TextInputSwitchChild, Report) {
    if (!std::getenv(kChildMarker)) GTEST_SKIP() << "runs only as the process under test of the switch cases";
    Ref<UIWindow> window = objc::init(UIWindow::alloc(), UIView::sel::initWithFrame, CGRectMake(0, 0, 240, 200));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    Ref<UITextField> field = objc::init(UITextField::alloc(), UIView::sel::initWithFrame, CGRectMake(10, 10, 200, 34));
    Ref<UITextView> view = objc::init(UITextView::alloc(), UIView::sel::initWithFrame, CGRectMake(10, 60, 200, 80));
    Ref<KZTSwitchCaretField> own = objc::init(KZTSwitchCaretField::alloc(), UIView::sel::initWithFrame, CGRectMake(10, 10, 200, 34));
    // C++ does not fix which of the two reports runs first. Either order works, because each one
    // takes its input off the window again, and the text is joined with the field first in both.
    std::string out = report("field", window, field.get()) + report("text view", window, view.get());
    Ref<UITextPosition> start = objc::send(own.get(), UITextInputSels::beginningOfDocument);
    CGRect ownCaret = objc::send(own.get(), UITextInputSels::caretRectForPosition, start.get());
    out += std::string("own caret: ") + (CGRectEqualToRect(ownCaret, CGRectMake(1, 1, 2, 10)) ? "kept" : "replaced") + "\n";
    // The parent reads this output mixed with the test framework's own lines, and cuts the report
    // out between the two markers.
    std::printf("<<<\n%s>>>\n", out.c_str());
    window->setHidden(true);
}

struct SwitchCase {
    const char* what;
    // The text is pasted into a shell command, so a value with a space needs its own quotes.
    const char* environment;  // assignments put before the command
    bool caretHidden;
    bool autocorrectionOff;
};

const SwitchCase kSwitchCases[] = {
    {"neither variable set", "", false, false},
    {"caret YES hides the caret", "KZT_HIDE_TEXT_INPUT_CARET=YES", true, false},
    {"caret yes in lower case leaves it", "KZT_HIDE_TEXT_INPUT_CARET=yes", false, false},
    {"caret 1 leaves it", "KZT_HIDE_TEXT_INPUT_CARET=1", false, false},
    {"caret YES with a space leaves it", "KZT_HIDE_TEXT_INPUT_CARET='YES '", false, false},
    {"keyboard YES turns autocorrection off", "KZT_DISABLE_PREDICTIVE_KEYBOARD=YES", false, true},
    {"keyboard yes in lower case leaves it", "KZT_DISABLE_PREDICTIVE_KEYBOARD=yes", false, false},
    {"keyboard 1 leaves it", "KZT_DISABLE_PREDICTIVE_KEYBOARD=1", false, false},
    {"both YES", "KZT_HIDE_TEXT_INPUT_CARET=YES KZT_DISABLE_PREDICTIVE_KEYBOARD=YES", true, true},
};

// The wording must match what report builds, letter for letter. With only the keyboard switch on,
// the field's line is "field: answers YES, autocorrection 1, caret shown, editing, drawn". The
// last line is the same for every case, because neither switch may replace a subclass's own caret.
std::string expectedReport(const SwitchCase& c) {
    std::string tail = std::string(", autocorrection ") + (c.autocorrectionOff ? "1" : "0") + ", caret " +
                       (c.caretHidden ? "zero" : "shown") + ", editing, " + (c.caretHidden ? "not drawn" : "drawn") + "\n";
    return "field: answers YES" + tail + "text view: answers YES" + tail + "own caret: kept\n";
}

class TextInputSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TextInputSwitches, AreOnOnlyForExactlyYES) {
    const SwitchCase& c = GetParam();
    // The variables of this process must not leak into the child's.
    std::string cmd = std::string("env -u KZT_HIDE_TEXT_INPUT_CARET -u KZT_DISABLE_PREDICTIVE_KEYBOARD ") + kChildMarker + "=1 " +
                      c.environment + " OBJC_LOG_QUIET=1 timeout 120 '" + fs::read_symlink("/proc/self/exe").string() +
                      "' --gtest_filter=TextInputSwitchChild.Report 2>&1";
    // The path of this binary was resolved before the shell starts, since in the shell the same
    // link would name another program. The single quotes around it keep a path with spaces whole.
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string output;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) output += buf;
    // A failed expectation in the child, or the 120 second limit, gives a status other than zero,
    // and then the whole output is shown instead of a comparison.
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    size_t from = output.find("<<<\n"), to = output.find(">>>");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << output;
    // The 4 skips the opening marker and its line break. The report's last line break stays, as
    // the closing marker follows it directly.
    EXPECT_EQ(output.substr(from + 4, to - from - 4), expectedReport(c));
}

INSTANTIATE_TEST_SUITE_P(Table, TextInputSwitches, ::testing::ValuesIn(kSwitchCases), test_support::NameFromWhat());

}  // namespace
