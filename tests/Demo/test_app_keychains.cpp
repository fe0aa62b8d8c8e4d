// Apps side by side on one keychain database: the catalogue app stores the library's settings, and
// the demonstration app, launched after it with no settings and the same KEYCHAIN_PATH, finds none
// of them, as another app on a device never sees an app's keychain items.
#include <chrono>
#include <thread>

#include "DemoTestSupport.h"

using namespace demo_test;

namespace {

#ifdef KZT_APP_BUNDLE

// The owner, account and value of every item in the keychain database, one a line, read by python's
// sqlite3 as any other process would.
std::string keychainItems(const std::string& database) {
    std::string script = "import sqlite3, sys\n"
                         "for row in sqlite3.connect(sys.argv[1]).execute("
                         "'SELECT agrp, acct, data FROM genp ORDER BY agrp, acct'):\n"
                         "    print(row[0], row[1], bytes(row[2]).decode())\n";
    return runCommand(test_support::python3() + " -c " + shellQuote(script) + " " + shellQuote(database)).out;
}

TEST(AppsSideBySide, AnAppLaunchedWithoutSettingsOpensNoSessionWithTheKeyAnotherAppStored) {
    Services services;
    Scratch shared;
    const std::string keychain = shared / "keychain.db";
    {
        DemoApp catalogue(services, {{"KEYCHAIN_PATH", keychain}}, std::string(KZT_APP_BUNDLE) + "/KZTTestApp");
        ASSERT_TRUE(services.messages->waitForSession(kSessionTimeout).has_value()) << readFile(catalogue.log);
    }
    ASSERT_EQ(services.messages->sessions().size(), 1u);
    EXPECT_EQ(keychainItems(keychain), "com.vantora.KZTTestApp VANTORA_API_KEY " + std::string(kAPIKey) +
                                           "\ncom.vantora.KZTTestApp VANTORA_SERVER_URL " + services.url() + "\n");

    // The demonstration app with the library and no settings at all: the library has no key, says
    // so, and opens no session.
    Scratch dir;
    fs::create_directories(dir / "tmp");
    auto otherRunsSetting = [](std::string_view key) {
        return key.starts_with("VANTORA_") || key.starts_with("SIMULATOR_") || key.starts_with("KZT_") ||
               key.starts_with("USE_CUSTOM_") || key == "NSBUNDLE_MAIN_PATH";
    };
    const std::string log = dir / "app.log";
    test_support::ChildProcess demo({DEMO_APP_PATH},
                                    test_support::environmentWith({{"DYLD_INSERT_LIBRARIES", VANTORA_LIBRARY_PATH},
                                                                   {"KEYCHAIN_PATH", keychain},
                                                                   {"TMPDIR", dir / "tmp"}},
                                                                  otherRunsSetting),
                                    log);
    const std::string noKey = "Vantora_iOS will not start: VANTORA_API_KEY was not set";
    auto deadline = std::chrono::steady_clock::now() + kSessionTimeout;
    while (readFile(log).find(noKey) == std::string::npos && services.messages->sessions().size() == 1 &&
           demo.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(readFile(log).find(noKey), std::string::npos) << readFile(log);
    EXPECT_EQ(services.messages->sessions().size(), 1u);
    test_support::expectCleanEnding(demo.stop(), log, "the demonstration app");
    EXPECT_EQ(services.messages->sessions().size(), 1u);
}

#endif

}  // namespace
