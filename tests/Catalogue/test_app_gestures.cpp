// The platform's gestures on the catalogue's screens, made through the control socket as a UI test
// makes them: a swipe back from the left edge, a sheet swiped down (and a full-screen one that stays),
// a row dragged by its reorder control, the delete confirmation, a drag that starts on a button of a
// strip that scrolls, the count-down picker's minutes wheel going round, and on a phone on its side a
// menu taller than the screen scrolled to its last rows and a sheet that fills the screen swiped down.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "CatalogueApp.h"

using namespace catalogue_test;

namespace {

// A view of the tree with its frame in window points (its window's nodes placed by their frames in
// their superviews, less the scrolling of scroll views).
struct Node {
    json view;
    double x, y, width, height;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
};

void collect(const json& node, double x, double y, std::vector<Node>& out) {
    double nx = x + node["frame"][0].get<double>(), ny = y + node["frame"][1].get<double>();
    if (node["hidden"].get<bool>()) return;
    out.push_back({node, nx, ny, node["frame"][2].get<double>(), node["frame"][3].get<double>()});
    double bx = node["bounds"][0].get<double>(), by = node["bounds"][1].get<double>();
    for (const json& sub : node["subviews"]) collect(sub, nx - bx, ny - by, out);
}

class CatalogueGestures : public ::testing::Test {
protected:
    AppProcess app;

    void SetUp() override {
        ASSERT_GT(app.pid, 0);
        ASSERT_TRUE(app.ready());
    }
    json must(const json& request) {
        json a = app.request(request);
        EXPECT_TRUE(a.is_object() && a.value("ok", false)) << request.dump() << ": " << a.dump();
        return a;
    }
    bool answers(const json& request) {
        json a = app.request(request);
        return a.is_object() && a.value("ok", false);
    }
    // The shown views of the shown windows, in drawing order (screen points: the windows fill the screen
    // or stand at their frames).
    std::vector<Node> views() {
        std::vector<Node> out;
        json tree = must({{"cmd", "tree"}})["tree"];
        for (const json& window : tree["windows"])
            if (!window["hidden"].get<bool>()) collect(window, 0, 0, out);
        return out;
    }
    // How many views of controllers of a class show.
    long showing(const std::string& controllerClass) {
        long n = 0;
        for (const Node& v : views())
            if (v.view.contains("viewController") && v.view["viewController"]["class"] == controllerClass) ++n;
        return n;
    }
    // Waits (at most 5 s: transitions take 0.35 s) until the predicate holds.
    bool eventually(const std::function<bool()>& holds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (holds()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return holds();
    }
    void open(const std::string& item, const std::string& controllerClass) {
        must({{"cmd", "tap"}, {"label", item}});
        ASSERT_TRUE(eventually([&] { return showing(controllerClass) == 1; })) << item;
    }
    json swipe(double x, double y, double toX, double toY, double duration = 0.25) {
        return must({{"cmd", "swipe"}, {"x", x}, {"y", y}, {"toX", toX}, {"toY", toY}, {"duration", duration}});
    }
    // The table's cells from the top, with their texts.
    std::vector<Node> cells() {
        std::vector<Node> out;
        for (const Node& v : views())
            if (v.view["class"] == "TableViewCell" || v.view["class"] == "UITableViewCell") out.push_back(v);
        std::sort(out.begin(), out.end(), [](const Node& a, const Node& b) { return a.y < b.y; });
        return out;
    }
    std::vector<std::string> texts(const std::vector<Node>& nodes) {
        std::vector<std::string> out;
        for (const Node& n : nodes) out.push_back(n.view.value("label", ""));
        return out;
    }
    // A part of a cell (its editing or reorder control) at its left or right side.
    std::optional<Node> cellPart(const Node& cell, bool right) {
        for (const Node& v : views())
            if (v.view["class"] == "UITableViewCellPart" && v.midY() > cell.y && v.midY() < cell.y + cell.height &&
                (right ? v.midX() > cell.midX() : v.midX() < cell.midX()))
                return v;
        return std::nullopt;
    }
};

}  // namespace

TEST_F(CatalogueGestures, PlainTableIsPoppedByASwipeFromTheLeftEdge) {
    open("Plain Table", "PlainTableViewController");
    swipe(60, 400, 360, 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(showing("PlainTableViewController"), 1) << "a swipe from 60 points in is no swipe back";
    json back = swipe(5, 400, 300, 400);
    EXPECT_TRUE(eventually([&] { return showing("PlainTableViewController") == 0; }));
    json row = must({{"cmd", "query"}, {"label", "Plain Table"}});
    EXPECT_TRUE(row["element"]["visible"].get<bool>()) << "the menu is back";
    open("Plain Table", "PlainTableViewController");  // and the app runs on
}

TEST_F(CatalogueGestures, TheDropDownScreensModalCopyIsSwipedDownAndAFullScreenOneStays) {
    open("Drop Down Menu", "DropDownMenuViewController");
    must({{"cmd", "tap"}, {"identifier", "menu_in_modal_view"}});
    ASSERT_TRUE(eventually([&] { return showing("DropDownMenuViewController") == 2; })) << "the modal copy";
    swipe(195, 500, 195, 520);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(showing("DropDownMenuViewController"), 2) << "a short swipe leaves it";
    swipe(195, 300, 195, 750);
    EXPECT_TRUE(eventually([&] { return showing("DropDownMenuViewController") == 1; })) << "swiped down";
    // Back to the menu by a swipe from the edge; the adaptive screen is full screen in a compact
    // width: a swipe down does not take it away.
    swipe(5, 400, 300, 400);
    ASSERT_TRUE(eventually([&] { return showing("DropDownMenuViewController") == 0; }));
    open("Modal Presentation", "ModalsViewController");
    must({{"cmd", "tap"}, {"label", "Adaptive"}});
    ASSERT_TRUE(eventually([&] { return showing("AdaptivePresentationViewController") == 1; }));
    swipe(195, 300, 195, 750);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(showing("AdaptivePresentationViewController"), 1) << "kept";
    must({{"cmd", "tap"}, {"label", "close"}});
    EXPECT_TRUE(eventually([&] { return showing("AdaptivePresentationViewController") == 0; }));
}

// On its side, the drop-down screen's menu of actions is taller than the screen: it stays inside the
// safe area and scrolls, so a drag brings its disabled action and its submenu to the finger, and the
// submenu's action is chosen by a tap. The modal copy is a sheet that fills the screen on its side and
// is still swiped down.
TEST_F(CatalogueGestures, OnItsSideTheDropDownMenuScrollsAndTheModalCopyFillsTheScreen) {
    open("Drop Down Menu", "DropDownMenuViewController");
    json turned = must({{"cmd", "orientation"}, {"orientation", "landscapeLeft"}});
    ASSERT_EQ(turned["size"]["width"], 844);
    ASSERT_EQ(turned["size"]["height"], 390);
    must({{"cmd", "tap"}, {"identifier", "menu_with_actions"}});
    auto list = [&]() -> std::optional<Node> {
        for (const Node& v : views())
            if (v.view["class"] == "_UIContextMenuListView") return v;
        return std::nullopt;
    };
    // The rows of the menu (the submenu's row is titled "Menu Title", as the menu's header is).
    auto rows = [&](const std::string& label) {
        std::vector<Node> out;
        for (const Node& v : views())
            if (v.view["class"] == "_UIContextMenuCell" && v.view.value("label", "") == label) out.push_back(v);
        return out;
    };
    std::optional<Node> shown = list();
    ASSERT_TRUE(shown) << "the menu is open";
    EXPECT_GE(shown->y, 8);
    EXPECT_LE(shown->y + shown->height, 390 - 21 - 8) << "inside the safe area, above the home indicator";
    EXPECT_LT(shown->height, 501) << "shorter than its rows";
    auto inside = [&](const Node& row) { return row.midY() > shown->y && row.midY() < shown->y + shown->height; };
    ASSERT_EQ(rows("Menu Title").size(), 1u);
    EXPECT_FALSE(inside(rows("Menu Title")[0])) << "the submenu lies below the list at first";
    for (int i = 0; i < 10 && !inside(rows("Menu Title")[0]); ++i) {
        json s = swipe(shown->midX(), shown->y + shown->height - 20, shown->midX(), shown->y + 20);
        EXPECT_EQ(s["received"], "_UIContextMenuCell") << "the drag began on a row";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Node submenu = rows("Menu Title")[0];
    ASSERT_TRUE(inside(submenu)) << "dragged into reach";
    std::vector<Node> actions = rows("Menu Action 0");
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_TRUE(inside(actions[4])) << "the disabled action too";
    must({{"cmd", "tap"}, {"x", actions[4].midX()}, {"y", actions[4].midY()}});
    EXPECT_TRUE(list()) << "the disabled action chooses nothing";
    must({{"cmd", "tap"}, {"x", submenu.midX()}, {"y", submenu.midY()}});
    std::vector<Node> deeper = rows("Menu Action 2");
    ASSERT_EQ(deeper.size(), 1u) << "the submenu's rows";
    must({{"cmd", "tap"}, {"x", deeper[0].midX()}, {"y", deeper[0].midY()}});
    EXPECT_FALSE(list()) << "chosen: the menu closes";
    std::ifstream log(app.dir / "app.log");
    std::string printed((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("Menu Action 2 Tapped\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Menu Action 0 Tapped"), std::string::npos) << "nothing else was chosen";
    // The modal copy: a sheet that fills the screen, with nothing of the screen behind above it.
    must({{"cmd", "tap"}, {"identifier", "menu_in_modal_view"}});
    ASSERT_TRUE(eventually([&] { return showing("DropDownMenuViewController") == 2; }));
    std::optional<Node> copy;
    for (const Node& v : views())
        if (v.view.contains("viewController") && v.view["viewController"]["class"] == "DropDownMenuViewController") copy = v;
    ASSERT_TRUE(copy) << "the copy is drawn last";
    EXPECT_EQ(copy->x, 0);
    EXPECT_EQ(copy->y, 0);
    EXPECT_EQ(copy->width, 844);
    EXPECT_EQ(copy->height, 390);
    swipe(100, 200, 100, 380);  // a short one leaves it (beside the rows' buttons)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(showing("DropDownMenuViewController"), 2);
    swipe(100, 20, 100, 385);
    EXPECT_TRUE(eventually([&] { return showing("DropDownMenuViewController") == 1; })) << "swiped down";
}

TEST_F(CatalogueGestures, EditTableDeletesAskFirstAndRowsAreDraggedByTheirGrips) {
    open("Edit Table", "EditTableViewController");
    must({{"cmd", "tap"}, {"label", "Edit"}});
    std::vector<Node> before = cells();
    ASSERT_GE(before.size(), 6u);
    // The minus of row 1 shows the confirmation; its button deletes nothing on a screen without a commit.
    std::vector<std::string> shown = texts(before);
    std::optional<Node> minus = cellPart(before[1], false);
    ASSERT_TRUE(minus) << "row 1 has a delete control";
    EXPECT_FALSE(answers({{"cmd", "query"}, {"label", "Delete"}}));
    must({{"cmd", "tap"}, {"x", minus->midX()}, {"y", minus->midY()}});
    json button = must({{"cmd", "query"}, {"label", "Delete"}});
    EXPECT_TRUE(button["element"]["visible"].get<bool>());
    must({{"cmd", "tap"}, {"label", "Delete"}});
    EXPECT_FALSE(answers({{"cmd", "query"}, {"label", "Delete"}})) << "put away";
    EXPECT_EQ(texts(cells()), shown) << "the rows are as they were";
    // Row 0 of section 0 dragged by its grip to where the fourth row shows (read again: a query may
    // have made the cells on screen again).
    std::vector<Node> rows = cells();
    ASSERT_GE(rows.size(), 6u);
    std::optional<Node> grip = cellPart(rows[0], true);
    ASSERT_TRUE(grip) << "row 0 of an even section has a reorder control";
    std::string dragged = rows[0].view["address"];
    swipe(grip->midX(), grip->midY(), grip->midX(), rows[3].midY(), 1);
    for (int look = 0; look < 2; ++look) {  // at once, and after the screen was drawn again
        std::vector<Node> after = cells();
        ASSERT_GE(after.size(), 6u);
        EXPECT_EQ(after[3].view["address"], dragged) << "the row stays where it was dropped";
        EXPECT_EQ(after[3].y, rows[3].y);
        EXPECT_EQ(after[3].view.value("label", ""), rows[0].view.value("label", "")) << "showing what it showed";
        EXPECT_EQ(after[0].view["address"], rows[1].view["address"]) << "the rows it passed moved up";
        must({{"cmd", "render"}, {"path", (app.dir / "dropped.png").string()}});
    }
}

TEST_F(CatalogueGestures, TheAccessoryStripScrollsByADragFromAButtonAndItsButtonsStillTap) {
    open("Text View Links", "TextViewController");
    auto x = [&](const std::string& label) {
        for (const Node& v : views())
            if (v.view.value("label", "") == label && v.view["class"] == "UIButton") return v.x;
        return -1.0;
    };
    double first = x("Update Amount Covered"), last = x("Renewal Date");
    ASSERT_GE(first, 0);
    json found = must({{"cmd", "query"}, {"label", "Update Amount Covered"}});
    const json& f = found["element"]["frame"];
    double fromX = f["x"].get<double>() + f["width"].get<double>() / 2, fromY = f["y"].get<double>() + f["height"].get<double>() / 2;
    json swiped = swipe(fromX, fromY, fromX - 200, fromY);
    EXPECT_EQ(swiped["received"], "UIButton") << "the drag began on the button";
    EXPECT_LT(x("Renewal Date"), last - 5) << "and scrolled the strip";
    json tapped = must({{"cmd", "tap"}, {"label", "Policy Premium"}});
    EXPECT_EQ(tapped["received"], "UIButton");
    EXPECT_EQ(tapped["activated"], false) << "a finger's tap, not an activation";
}

TEST_F(CatalogueGestures, TheMinutesWheelGoesRoundFrom55To0) {
    open("Date Picker", "DatePickerViewController");
    // The label of the row shown in the middle of the wheel whose texts end so.
    auto centred = [&](const std::string& suffix) -> std::optional<Node> {
        std::vector<Node> all = views();
        std::optional<Node> picker;
        for (const Node& v : all)
            if (v.view["class"] == "UIPickerView") picker = v;
        if (!picker) return std::nullopt;
        std::optional<Node> best;
        for (const Node& v : all) {
            std::string t = v.view.value("text", "");
            if (v.view["class"] != "UILabel" || t.size() < suffix.size() || t.compare(t.size() - suffix.size(), suffix.size(), suffix)) continue;
            if (!best || std::fabs(v.midY() - picker->midY()) < std::fabs(best->midY() - picker->midY())) best = v;
        }
        return best;
    };
    std::optional<Node> minutes = centred(" min");
    ASSERT_TRUE(minutes);
    EXPECT_EQ(minutes->view["text"], "0 min");
    swipe(minutes->midX(), minutes->midY(), minutes->midX(), minutes->midY() + 32);
    EXPECT_EQ(centred(" min")->view["text"], "55 min") << "down from 0 goes round to 55";
    swipe(minutes->midX(), minutes->midY(), minutes->midX(), minutes->midY() - 32);
    EXPECT_EQ(centred(" min")->view["text"], "0 min") << "up from 55 goes round to 0";
    EXPECT_EQ(centred(" hours")->view["text"], "0 hours") << "the hours stay";
}
