// The catalogue app as a process: started by the host from its bundle (manifest, scene delegate,
// storyboard), driven and read through the UI-test control socket.
#include "CatalogueApp.h"

using namespace catalogue_test;

TEST(CatalogueProcess, StartsFromItsBundleAndOpensRowsFromOutside) {
    AppProcess app({"USE_CUSTOM_WINDOW=YES"});
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.ready());
    json tree = app.request({{"cmd", "tree"}});
    ASSERT_TRUE(tree.value("ok", false)) << tree.dump();
    const json& windows = tree["tree"]["windows"];
    ASSERT_EQ(windows.size(), 2u);
    // The main window: key, its root the storyboard's split view, the menu's controller and title.
    const json& main = windows[0];
    EXPECT_TRUE(main["keyWindow"].get<bool>());
    EXPECT_EQ(main["rootViewController"], "UISplitViewController");
    bool menuSeen = false;
    walk(main, [&](const json& n) {
        if (n.contains("viewController") && n["viewController"]["class"] == "MainMenuViewController") {
            menuSeen = true;
            EXPECT_EQ(n["viewController"]["title"], "KZT Test App");
        }
    });
    EXPECT_TRUE(menuSeen);
    // The second window of USE_CUSTOM_WINDOW, over the main one and not key.
    const json& other = windows[1];
    EXPECT_FALSE(other["keyWindow"].get<bool>());
    ASSERT_TRUE(other.contains("backgroundColor"));
    json close = app.request({{"cmd", "query"}, {"identifier", "closeWindow"}});
    ASSERT_TRUE(close.value("ok", false)) << close.dump();
    EXPECT_EQ(close["element"]["frame"]["x"], 100);
    json tapped = app.request({{"cmd", "tap"}, {"identifier", "closeWindow"}});
    EXPECT_TRUE(tapped.value("ok", false)) << tapped.dump();

    // A row far below the fold is scrolled into view and opened.
    json row = app.request({{"cmd", "tap"}, {"label", "Engine View Controller"}});
    ASSERT_TRUE(row.value("ok", false)) << row.dump();
    json after = app.request({{"cmd", "tree"}});
    bool opened = false;
    walk(after["tree"]["windows"][0], [&](const json& n) {
        if (n.contains("viewController") && n["viewController"]["title"].is_string())
            opened = opened || n["viewController"]["title"].get<std::string>().rfind("Engine View Controller", 0) == 0;
    });
    EXPECT_TRUE(opened);
    json missing = app.request({{"cmd", "query"}, {"label", "No such row"}});
    EXPECT_FALSE(missing.value("ok", true));
}
