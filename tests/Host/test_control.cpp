// The control socket's requests, answered in process and over a real socket.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Foundation/NSNotification.h"
#include "Foundation/NSRunLoop.h"
#include "Host/ControlServer.h"
#include "Host/DeviceProfileEnvironment.h"
#include "HostTestSupport.h"
#include "support/TestNames.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

using namespace host_test;

// Three rows of fruit, each with a text and a detail ("Apples" / "1 kg", ...).
class HostFruitRows : public NSObject {
    OBJC_CLASS(HostFruitRows, NSObject)
};

namespace {

// Static functions that take the receiver as their first parameter. The rows depend only on the
// index path, so the data source keeps no state of its own.
struct FruitRowsImpl {
    // The section is ignored: each section a table asks about has three rows.
    static long rows(HostFruitRows*, UITableView*, long) { return 3; }
    static Ref<UITableViewCell> cell(HostFruitRows*, UITableView*, NSIndexPath* p) {
        static const char* const fruit[] = {"Apples", "Pears", "Figs"};
        // A new cell is made on each call instead of reusing one. The subtitle style is what gives
        // the cell a second label for the weight.
        Ref<UITableViewCell> c = objc::ref_cast<UITableViewCell>(objc::init(
            UITableViewCell::alloc(), UITableViewCell::sel::initWithStyle_reuseIdentifier, long(UITableViewCellStyleSubtitle), "row"_ns));
        // The remainder keeps the index inside the three names, whatever row is asked for.
        c->textLabel()->setText(NSStr(fruit[p->rowValue() % 3]));
        // Rows count from 0 and weights from 1, so row 1 reads "Pears" and "2 kg". The query for
        // "Pears, 2 kg" below depends on this pairing.
        c->detailTextLabel()->setText(NSString::stringWithFormat("%ld kg", p->rowValue() + 1));
        return c;
    }
};

}  // namespace

OBJC_IMPLEMENTATION(HostFruitRows) {
    objc::methods(cls, {
        objc::method<&FruitRowsImpl::rows>(UITableView::sel::tableView_numberOfRowsInSection),
        objc::method<&FruitRowsImpl::cell>(UITableView::sel::tableView_cellForRowAtIndexPath),
    });
}

namespace {

// Answers one request line in process, without a socket. An answer that is not JSON fails the test
// inside parseJSON and comes back null, which member() then reads as having no keys.
Ref<NSObject> ask(const std::string& line) { return parseJSON(host::handleControlRequest(line)); }
// Compares object identity with the shared true value, so a missing "ok", a string or false all
// count as a refusal.
bool ok(id answer) { return member(answer, "ok") == static_cast<id>(NSBool(true)); }

// One request line that must be refused, with the traits its answer must show.
struct BadRequest {
    const char* what;
    const char* line;
    // A part of the error text, not the whole of it, so the wording around it may change.
    const char* errorContains;
    // True when the request could be read far enough to know its id, which is 9 in those rows.
    // False expects the answer to carry a JSON null as its id.
    bool idEchoed;
};

// Well-formed JSON whose only fault is its depth: 60,000 opening brackets, then as many closing
// ones. The table keeps just a pointer to these characters, so the string has to live as long as
// the tests and must not change.
const std::string kDeepIdRequest = R"({"cmd": "ping", "id": )" + std::string(60000, '[') + std::string(60000, ']') + "}";

class MalformedRequests : public ::testing::TestWithParam<BadRequest> {};

TEST_P(MalformedRequests, GetAnErrorAnswer) {
    // Some rows get past parsing to commands that look at the screen, such as the query for
    // "ghost", so a screen stands while the request is answered.
    host::ScreenHarness screen;
    Ref<NSObject> a = ask(GetParam().line);
    EXPECT_FALSE(ok(a)) << GetParam().line;
    // str() turns a missing error into "<not a string>", so an answer without one fails the search
    // here instead of crashing the test.
    EXPECT_NE(str(member(a, "error")).find(GetParam().errorContains), std::string::npos) << str(member(a, "error"));
    // The key must be there even when no id was read: an absent key would give nullptr, which is
    // not the null object compared below. An absent id in the echoed case reads as -12345, not 9.
    if (GetParam().idEchoed) EXPECT_EQ(num(member(a, "id")), 9);
    else EXPECT_EQ(member(a, "id"), static_cast<id>(NSNull::null()));
}

// The rows go through the stages of handling a line: text that is not JSON, JSON that is not an
// object, an object without a usable command, then commands with missing or unusable arguments.
// From the object stage on, the id 9 comes back. The deeply nested id is the exception, since it
// is refused and answered with null.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedRequests,
    ::testing::Values(BadRequest{"not json", "not json", "malformed request", false},
                      BadRequest{"a JSON array", "[1, 2]", "not a JSON object", false},
                      BadRequest{"no command", R"({"id": 9})", "\"cmd\" must be a string", true},
                      BadRequest{"a number as command", R"({"id": 9, "cmd": 4})", "\"cmd\" must be a string", true},
                      BadRequest{"unknown command", R"({"id": 9, "cmd": "fly"})", "unknown command \"fly\"", true},
                      BadRequest{"query without identifier or label", R"({"id": 9, "cmd": "query"})",
                                 "needs \"identifier\" or \"label\"", true},
                      BadRequest{"query of a missing identifier", R"({"id": 9, "cmd": "query", "identifier": "ghost"})",
                                 "no element with identifier \"ghost\"", true},
                      BadRequest{"tap without target", R"({"id": 9, "cmd": "tap"})", "tap needs", true},
                      BadRequest{"type without text", R"({"id": 9, "cmd": "type"})", "type needs \"text\"", true},
                      BadRequest{"key with an unknown modifier",
                                 R"({"id": 9, "cmd": "key", "input": "k", "modifiers": ["hyper"]})", "unknown modifier", true},
                      // An echoed "id" 60,000 levels deep would overflow the stack of the writer.
                      BadRequest{"an id nested 60,000 levels", kDeepIdRequest.c_str(), "nested deeper than 512 levels", false},
                      BadRequest{"render into a missing folder",
                                 R"({"id": 9, "cmd": "render", "path": "/nonexistent/dir/x.png"})", "could not write", true}),
    test_support::NameFromWhat());

// Gives each test a fresh screen showing a new HostScreenController, so tap and key counters start
// at 0.
class Control : public ::testing::Test {
protected:
    // The device fixes the numbers expected below: the screen is 393 x 852 points at 3 pixels a
    // point, so 1179 x 2556 pixels. The lookup result is dereferenced unchecked, so the name must
    // be one the host knows.
    Control() : screen(*host::knownDeviceProfile("iPhone 14 Pro")) {
        controller = ref_cast<HostScreenController>(HostScreenController::new_());
        screen.showViewController(controller);
    }
    // Declared before the controller, so it is built first and is destroyed only after the
    // fixture's own reference to the controller has been dropped.
    host::ScreenHarness screen;
    Ref<HostScreenController> controller;
};

TEST_F(Control, QueryAnswersTheElement) {
    // The id is a string here and a number elsewhere; either is returned as it was sent.
    Ref<NSObject> a = ask(R"({"id": "q1", "cmd": "query", "identifier": "probe"})");
    ASSERT_TRUE(ok(a)) << str(member(a, "error"));
    EXPECT_EQ(str(member(a, "id")), "q1");
    id e = member(a, "element");
    EXPECT_EQ(str(member(e, "value")), "session-info");
    // Being hidden and outside the screen does not keep an element from being found by its
    // identifier; the answer reports both facts.
    EXPECT_EQ(member(e, "hidden"), static_cast<id>(NSBool(true)));
    EXPECT_EQ(num(member(member(e, "frame"), "x")), -4);
    EXPECT_EQ(num(member(member(e, "frame"), "height")), 2);
    // The same view is reached by its label, and the identifier in the answer proves which one it
    // is.
    Ref<NSObject> byLabel = ask(R"({"id": 2, "cmd": "query", "label": "Hello"})");
    EXPECT_EQ(str(member(member(byLabel, "element"), "identifier")), "greeting");
    // An element without a value answers with an explicit JSON null, not with a missing key.
    EXPECT_EQ(member(member(byLabel, "element"), "value"), static_cast<id>(NSNull::null()));
}

TEST_F(Control, TapTypeAndKey) {
    Ref answer = ask(R"({"id": 1, "cmd": "tap", "identifier": "tap_target"})");
    EXPECT_TRUE(ok(answer));
    EXPECT_EQ(controller->tapTarget_->taps_, 1);
    // The target covers x 20 to 120 and y 120 to 164, so (70, 142) is its centre. The count going
    // from 1 to 2 shows that both forms of tap reach the same view.
    Ref answer2 = ask(R"({"id": 2, "cmd": "tap", "x": 70, "y": 142})");
    EXPECT_TRUE(ok(answer2));  // screen point inside it
    EXPECT_EQ(controller->tapTarget_->taps_, 2);
    Ref answer3 = ask(R"({"id": 3, "cmd": "type", "text": "hi", "identifier": "text_target"})");
    EXPECT_TRUE(ok(answer3));
    // Read back through the harness instead of another request, so the check does not lean on the
    // query command.
    EXPECT_EQ(screen.query(host::ElementQuery::withIdentifier("text_target")).value, "hi");
    // The text target offers Command-K. "handled" reports that something took the key, and the
    // counter below shows that it was this view.
    Ref<NSObject> key = ask(R"({"id": 4, "cmd": "key", "input": "k", "modifiers": ["command"]})");
    EXPECT_TRUE(ok(key));
    EXPECT_EQ(member(key, "handled"), static_cast<id>(NSBool(true)));
    EXPECT_EQ(controller->textTarget_->keys_, 1);
}

// A new line in the typed text is the return key: a field ends editing on it and keeps no new line,
// a text view takes it as one.
TEST_F(Control, TypedNewLinesPressReturn) {
    // Both views go below the controller's own, whose lowest, the text target, ends at y 240.
    Ref<UITextField> field = ref_cast<UITextField>(UITextField::alloc()->initWithFrame(CGRectMake(20, 260, 200, 40)));
    field->setAccessibilityIdentifier("field"_ns);
    Ref<UITextView> lines = ref_cast<UITextView>(UITextView::alloc()->initWithFrame(CGRectMake(20, 320, 200, 100)));
    lines->setAccessibilityIdentifier("lines"_ns);
    // The casts give the two pointers one common type, which the braced list needs.
    for (UIView* v : {static_cast<UIView*>(field.get()), static_cast<UIView*>(lines.get())}) controller->view()->addSubview(v);
    screen.layout();
    // In a raw string \n stays a backslash and an n, and reading the JSON turns it into a new
    // line. "ab" is typed, return is pressed, and "cd" still arrives in the same field, which
    // gives "abcd".
    Ref answer = ask(R"({"id": 1, "cmd": "type", "text": "ab\ncd", "identifier": "field"})");
    ASSERT_TRUE(ok(answer)) << str(member(answer, "error"));
    EXPECT_EQ(field->text()->utf8(), "abcd");
    // The new line at the end counts too: the text view keeps both.
    Ref answer2 = ask(R"({"id": 2, "cmd": "type", "text": "one\ntwo\n", "identifier": "lines"})");
    ASSERT_TRUE(ok(answer2)) << str(member(answer2, "error"));
    EXPECT_EQ(lines->text()->utf8(), "one\ntwo\n");
}

TEST_F(Control, RenderToAFileAndAsBase64) {
    ScratchDir scratch;
    std::string path = scratch / "render.png";
    // The path is pasted into the JSON as it is, so it must hold no quote or backslash.
    Ref<NSObject> a = ask(R"({"id": 1, "cmd": "render", "path": ")" + path + R"("})");
    ASSERT_TRUE(ok(a)) << str(member(a, "error"));
    // Sizes are answered in pixels: 393 x 3 and 852 x 3.
    EXPECT_EQ(num(member(a, "width")), 1179);
    EXPECT_EQ(num(member(a, "height")), 2556);
    Ref png2 = NSData::dataWithContentsOfFile(NSStr(path));
    // Checks the file's own header, so the numbers in the answer are compared with what was really
    // written.
    EXPECT_EQ(pngSize(png2), (std::pair<uint32_t, uint32_t>{1179, 2556}));

    // Without a "path" the picture itself comes back in the answer, as base64 text under "png".
    Ref<NSObject> b = ask(R"({"id": 2, "cmd": "render"})");
    ASSERT_TRUE(ok(b));
    Ref<NSData> png = NSData::dataWithBase64EncodedString(str(member(b, "png")));
    EXPECT_EQ(pngSize(png), (std::pair<uint32_t, uint32_t>{1179, 2556}));
}

TEST_F(Control, TreeScreenshotAndLifecycle) {
    Ref<NSObject> tree = ask(R"({"id": 1, "cmd": "tree"})");
    ASSERT_TRUE(ok(tree));
    // The tree gives the screen size in points, so the width is 393 here and not the 1179 of a
    // rendered picture.
    NSArray* size = array(member(member(member(tree, "tree"), "screen"), "size"));
    ASSERT_TRUE(size);
    EXPECT_EQ(num(size->objectAtIndex(0)), 393);
    EXPECT_EQ(array(member(member(tree, "tree"), "windows"))->count(), 1u);

    std::vector<std::string> seen;
    auto center = NSNotificationCenter::defaultCenter();
    std::vector<Ref<NSObject>> tokens;
    // The observers are in place before the first request and all append to one list, so the list
    // records the order across different notifications. The order of names in this loop does not
    // matter.
    for (NSString* name : {UIApplicationUserDidTakeScreenshotNotification, UIApplicationWillResignActiveNotification,
                           UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                           UIApplicationDidBecomeActiveNotification})
        tokens.push_back(center->addObserverForName(name, nullptr, nullptr, [&seen](NSNotification* n) { seen.push_back(n->name()->utf8()); }));

    Ref answer = ask(R"({"id": 2, "cmd": "screenshot"})");
    EXPECT_TRUE(ok(answer));
    Ref<NSObject> bg = ask(R"({"id": 3, "cmd": "background"})");
    EXPECT_EQ(num(member(bg, "state")), UIApplicationStateBackground);
    Ref<NSObject> bg2 = ask(R"({"id": 4, "cmd": "background"})");  // already there: nothing posted
    EXPECT_EQ(num(member(bg2, "state")), UIApplicationStateBackground);
    Ref<NSObject> fg = ask(R"({"id": 5, "cmd": "foreground"})");
    EXPECT_EQ(num(member(fg, "state")), UIApplicationStateActive);
    // The blocks hold a reference to the local list, and the default center outlives this test, so
    // they must be removed before the list goes away.
    for (auto& t : tokens) center->removeObserver(t);
    // The screenshot posts one notification, the first background two, the second none and the
    // foreground two: five in all, in this order.
    EXPECT_EQ(seen, (std::vector<std::string>{"UIApplicationUserDidTakeScreenshotNotification", "UIApplicationWillResignActiveNotification",
                                              "UIApplicationDidEnterBackgroundNotification",
                                              "UIApplicationWillEnterForegroundNotification", "UIApplicationDidBecomeActiveNotification"}));
}

// What the screen shows finds its element: a label by its text, a button by its title, a table row by
// the texts of its labels; a label set by the application wins over the text.
TEST_F(Control, AQueryByLabelFindsALabelAButtonAndATableRowByTheirTexts) {
    UIView* root = controller->view();
    Ref<UILabel> price = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(20, 260, 200, 20)));
    price->setText("Total 12.50"_ns);
    root->addSubview(price);
    Ref<UIButton> checkout = UIButton::buttonWithType(UIButtonTypeSystem);
    checkout->setFrame(CGRectMake(20, 290, 120, 44));
    checkout->setTitle("Checkout"_ns, UIControlStateNormal);
    root->addSubview(checkout);
    // Its title and its label differ, so finding it as "Close" shows that the label set by hand is
    // the one used.
    Ref<UIButton> named = UIButton::buttonWithType(UIButtonTypeSystem);
    named->setFrame(CGRectMake(150, 290, 120, 44));
    named->setTitle("X"_ns, UIControlStateNormal);
    named->setAccessibilityLabel("Close"_ns);
    root->addSubview(named);
    // This reference keeps the data source alive while the table asks it for rows, whatever the
    // table itself holds.
    Ref<HostFruitRows> rows = objc::ref_cast<HostFruitRows>(HostFruitRows::new_());
    Ref<UITableView> table = UITableView::make(CGRectMake(0, 340, 393, 300), UITableViewStylePlain);
    table->setDataSource(rows);
    root->addSubview(table);
    // The cells come from the data source during layout, so this has to happen before a row can be
    // found by its texts.
    screen.window()->layoutIfNeeded();

    struct Case {
        const char* label;
        const char* className;  // "" when nothing answers
    };
    // A row's label is the text and the detail joined by a comma and a space. "Plums" is in no row
    // and on no view, so it covers the refusal.
    const Case cases[] = {
        {"Total 12.50", "UILabel"}, {"Checkout", "UIButton"}, {"Close", "UIButton"},
        {"Pears, 2 kg", "UITableViewCell"}, {"Plums", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Ref<NSObject> a = ask(std::string(R"({"id": 1, "cmd": "query", "label": ")") + c.label + R"("})");
        // An empty class name marks a label that must not be found; there is no element to check
        // then.
        if (!*c.className) {
            EXPECT_FALSE(ok(a));
            continue;
        }
        ASSERT_TRUE(ok(a)) << str(member(a, "error"));
        EXPECT_EQ(str(member(member(a, "element"), "class")), c.className);
        // The element reports the very label it was asked for, also where that label was put
        // together from two texts.
        EXPECT_EQ(str(member(member(a, "element"), "label")), c.label);
    }
}

// Of two elements of one label on screen, the one a tap would reach wins over one under another
// view (a list's section title under a search's dimming view, a scope button of that title above
// it), whichever was made first.
TEST_F(Control, AQueryByLabelPrefersTheElementATapReaches) {
    UIView* root = controller->view();
    // Lies at y 460 to 480, inside the area the dimming view covers from y 440 to 740. It is also
    // added first, so picking the first match in order would find it.
    Ref<UILabel> under = objc::ref_cast<UILabel>(objc::init(UILabel::alloc(), UIView::sel::initWithFrame, CGRectMake(20, 460, 200, 20)));
    under->setText("Weddings"_ns);
    root->addSubview(under);
    Ref<UIView> dimming = UIView::alloc()->initWithFrame(CGRectMake(0, 440, 393, 300));
    // Mostly see-through, so the label under it would still be visible; what matters is that a tap
    // there lands on this view.
    dimming->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
    root->addSubview(dimming);
    Ref<UIButton> scope = UIButton::buttonWithType(UIButtonTypeSystem);
    // Ends at y 434, just above the dimming view's top edge at 440, so a tap reaches it.
    scope->setFrame(CGRectMake(20, 390, 120, 44));
    scope->setTitle("Weddings"_ns, UIControlStateNormal);
    root->addSubview(scope);
    screen.window()->layoutIfNeeded();
    Ref<NSObject> a = ask(R"({"id": 1, "cmd": "query", "label": "Weddings"})");
    ASSERT_TRUE(ok(a)) << str(member(a, "error"));
    EXPECT_EQ(str(member(member(a, "element"), "class")), "UIButton");
    // With nothing else of that label, the covered one is still found.
    scope->removeFromSuperview();
    Ref<NSObject> b = ask(R"({"id": 2, "cmd": "query", "label": "Weddings"})");
    ASSERT_TRUE(ok(b)) << str(member(b, "error"));
    EXPECT_EQ(str(member(member(b, "element"), "class")), "UILabel");
}

// A client on another thread; the main thread runs the run loop that answers it.
TEST(ControlSocket, MalformedLineGetsAnErrorAndTheNextRequestWorks) {
    host::ScreenHarness screen(DeviceProfile{}, false);
    ScratchDir scratch;  // removed after the server has stopped
    host::ControlServer server;
    std::string path = scratch / "control.sock";
    std::string error;
    // The server listens before the client thread is started, so the client's connect cannot come
    // too early.
    ASSERT_TRUE(server.start(path, &error)) << error;

    // Written by the client thread and polled by the main thread, so it is atomic. The received
    // text needs no lock, because the main thread reads it only after the join.
    std::atomic<bool> done{false};
    std::string received;
    std::thread client([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the copied path always ends in a
        // zero byte.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // Both lines go out in one write, so the server has to split them itself and carry on
            // after the bad one.
            std::string out = "{{{ garbage\n{\"id\": 2, \"cmd\": \"ping\"}\n";
            [[maybe_unused]] ssize_t n = ::write(fd, out.data(), out.size());
            char buf[4096];
            // A stream keeps no message borders: two answers may come in one read or in several
            // pieces. The loop counts line ends until there are two, or stops when the connection
            // closes or fails.
            while (std::count(received.begin(), received.end(), '\n') < 2) {
                ssize_t r = ::read(fd, buf, sizeof buf);
                if (r <= 0) break;
                received.append(buf, size_t(r));
            }
        }
        ::close(fd);
        // Set on a failed connect as well, so the main thread stops waiting and the empty text is
        // reported below.
        done = true;
    });
    // The wait has to turn the run loop: joining the client straight away would block the thread
    // that answers it. The limit keeps a lost answer from holding this loop forever.
    objc::runloop::runUntil([&] { return done.load(); }, 20);
    client.join();
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_NE(::access(path.c_str(), F_OK), 0);  // the socket file is gone

    size_t nl = received.find('\n');
    ASSERT_NE(nl, std::string::npos) << received;
    Ref<NSObject> first = parseJSON(received.substr(0, nl));
    // Takes the text between the first two line ends. For "A\nBC\n" they stand at 1 and 4, so 4 -
    // 1 - 1 = 2 characters are taken from position 2: "BC".
    Ref<NSObject> second = parseJSON(received.substr(nl + 1, received.find('\n', nl + 1) - nl - 1));
    EXPECT_FALSE(ok(first));
    EXPECT_NE(str(member(first, "error")).find("malformed request"), std::string::npos);
    EXPECT_TRUE(ok(second));
    EXPECT_EQ(num(member(second, "id")), 2);
    // The server runs inside the test, so the process it names is this one.
    EXPECT_EQ(num(member(second, "pid")), getpid());
}

TEST(ControlSocket, RefusesAPathItCannotUse) {
    host::ControlServer server;
    std::string error;
    // The folder does not exist, so no socket file can be made there. The same server object is
    // then tried again after this failure.
    EXPECT_FALSE(server.start("/nonexistent/dir/control.sock", &error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos);
    // On Linux a socket address has room for 108 bytes of path, so 200 characters cannot fit.
    EXPECT_FALSE(server.start(std::string(200, 'x'), &error));
    EXPECT_NE(error.find("too long"), std::string::npos);
}

// What stands at the socket's path before the server starts. A socket file that no process answers
// on (its app was killed) is replaced; a file, a folder, a link or a live server's socket is left as
// it was, and the error says why. A server whose socket file was replaced meanwhile leaves the new
// file when it stops.
struct PathOccupant {
    const char* what;
    // Puts the occupant at the path. It also gets a second server, not yet started, which only the
    // live server row starts.
    std::function<void(const std::string& path, host::ControlServer& other)> make;
    bool starts;
    // A part of the refusal's text; empty and not looked at when the server is expected to start.
    const char* errorContains;
};

// The unnamed stream is closed at the end of the statement, so the text is in the file when this
// returns.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Whether a process accepts connections at the path.
bool listensAt(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // Connecting fails both when the path is missing and when a socket file has no listener behind
    // it, so either gives false.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

const PathOccupant kOccupants[] = {
    {"nothing", [](const std::string&, host::ControlServer&) {}, true, ""},
    {"a socket nothing answers on",
     [](const std::string& path, host::ControlServer&) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
         // Binding alone creates the socket file. Without a listen call connections to it are
         // refused, which is what makes it stale.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         ::close(fd);  // the file stays, as a killed app's does
     },
     true, ""},
    {"a regular file", [](const std::string& path, host::ControlServer&) { writeText(path, "keep me"); }, false,
     "is not a socket (a file): it is left alone"},
    {"a folder", [](const std::string& path, host::ControlServer&) { std::filesystem::create_directory(path); }, false,
     "is not a socket (a folder)"},
    {"a link to a file",
     [](const std::string& path, host::ControlServer&) {
         // The target holds known text, so the test can tell whether anything was written through
         // the link.
         writeText(path + ".target", "keep me");
         std::filesystem::create_symlink(path + ".target", path);
     },
     false, "is not a socket (a symbolic link)"},
    {"a live server's socket",
     [](const std::string& path, host::ControlServer& other) {
         std::string error;
         ASSERT_TRUE(other.start(path, &error)) << error;
     },
     false, "another process listens at"},
};

class ControlSocketPath : public ::testing::TestWithParam<PathOccupant> {};

// Puts the occupant in place, notes its type, then tries to start the server. A start must leave a
// working socket that goes away on stop; a refusal must leave the occupant as it was.
TEST_P(ControlSocketPath, OnlyAStaleSocketIsReplaced) {
    const PathOccupant& c = GetParam();
    ScratchDir scratch;
    std::string path = scratch / "control.sock";
    host::ControlServer other;
    c.make(path, other);
    // Looks at the path itself without following a link, so a link counts as a link and not as the
    // file it points to.
    auto before = std::filesystem::symlink_status(path).type();
    host::ControlServer server;
    std::string error;
    EXPECT_EQ(server.start(path, &error), c.starts) << error;
    if (c.starts) {
        EXPECT_TRUE(listensAt(path));
        server.stop();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
        return;
    }
    // The message must give both the reason and the path it speaks of.
    EXPECT_NE(error.find(c.errorContains), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
    // Reading follows a link, so for that row this checks the text of the target file.
    if (before == std::filesystem::file_type::regular || before == std::filesystem::file_type::symlink) {
        EXPECT_EQ(readText(path), "keep me");
    }
    // True only in the live server row: a refused start must not have cut that server off from its
    // clients, and its own stop still removes its file.
    if (other.isRunning()) {
        EXPECT_TRUE(listensAt(path));  // the live server still has its socket
        other.stop();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ControlSocketPath, ::testing::ValuesIn(kOccupants), test_support::NameFromWhat());

TEST(ControlSocket, AServerLeavesAFilePutAtItsPathWhenItStops) {
    ScratchDir scratch;
    std::string path = scratch / "control.sock";
    host::ControlServer server;
    std::string error;
    // The server has to start for real first, so that it has a socket file of its own to remove
    // when it stops.
    ASSERT_TRUE(server.start(path, &error)) << error;
    ::unlink(path.c_str());
    // The unlink above took away only the name; the server still runs, but its path now leads to a
    // regular file it did not make.
    writeText(path, "someone else's");
    server.stop();
    EXPECT_EQ(readText(path), "someone else's");
}

}  // namespace
