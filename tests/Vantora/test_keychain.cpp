// The platform keychain (SecItem over SQLite) and the library's settings kept in it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSValue.h"
#include "Messaging/KeychainAccess.h"
#include "Messaging/VantoraConstants.h"
#include "Messaging/VantoraKeychain.h"
#include "Security/Security.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before anything is set, because the pointer getenv
    // returns may stop being valid once setenv or unsetenv changes the environment. A value of
    // nullopt means the variable is absent for the life of the object, which is not the same as
    // being empty.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty old_ means the variable did not exist before, so it is removed again. Setting
        // it to "" instead would leave code that only checks for its presence with a different
        // answer.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the object. The callers here pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Every test gets its own keychain database in a fresh folder.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name are both in the folder name, so two runs of this
        // binary side by side, or two tests in one run, cannot meet in the same database.
        folder = fs::path(TEST_BINARY_DIR) / ("keychain-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that died early may have left this folder behind. It is
        // removed but not created again: the keychain has to make its own folders on first use,
        // and some tests check that the file is not there before that.
        fs::remove_all(folder);
        path = (folder / "Keychains" / "keychain-2.db").string();
        // Built in place on purpose. A temporary ScopedEnv copied into the optional would run its
        // destructor at once and put the old value back while the test still needs the new one.
        env.emplace("KEYCHAIN_PATH", path);
    }
    void TearDown() override {
        env.reset();
        fs::remove_all(folder);
    }

    // Makes the dictionary that serves as attributes for an add and as the query for the other
    // calls. A null service or account leaves that key out, and a query without it matches
    // whatever value the item has: item("a", nullptr) reaches both items of service "a".
    static Ref<NSMutableDictionary> item(const char* service, const char* account) {
        auto q = NSMutableDictionary::dictionary();
        q->setObject(kSecClassGenericPassword, kSecClass);
        if (service) q->setObject(NSStr(service), kSecAttrService);
        if (account) q->setObject(NSStr(account), kSecAttrAccount);
        return q;
    }
    // Changes the dictionary it is given and hands the same one back, so calls can be nested. A
    // key that is already there is replaced, which the malformed queries use to swap the class set
    // by item(). The key comes before the value here, the reverse of setObject.
    static Ref<NSMutableDictionary> with(Ref<NSMutableDictionary> d, const Ref<NSString>& key,
                                         const Ref<objc_object>& value) {
        d->setObject(value, key);
        return d;
    }
    // An object of another type gives a marker text instead of a crash, so a wrong result kind
    // shows up as an ordinary failed comparison.
    static std::string dataText(id obj) {
        auto* d = objc::dyn<NSData>(obj);
        return d ? std::string(d->view()) : "<not data>";
    }

    fs::path folder;
    // The value of KEYCHAIN_PATH during the test. The file itself appears only when a keychain
    // call first opens the database.
    std::string path;
    // Optional because the path is known only in SetUp, and because TearDown must be able to end
    // it before the fixture itself is destroyed.
    std::optional<ScopedEnv> env;
};

TEST_F(KeychainTest, AddCopyUpdateDeleteOneItem) {
    EXPECT_EQ(SecItemAdd(with(item("svc", "acct"), kSecValueData, NSData::dataWithString("one")), nullptr),
              errSecSuccess);
    // Service and account alone decide what a duplicate is; the differing data does not make it a
    // new item. The refused add must also leave the first value in place, so the read below still
    // gives "one".
    EXPECT_EQ(SecItemAdd(with(item("svc", "acct"), kSecValueData, NSData::dataWithString("two")), nullptr),
              errSecDuplicateItem);

    Ref<objc_object> result;
    EXPECT_EQ(SecItemCopyMatching(with(item("svc", "acct"), kSecReturnData, NSBool(true)), &result), errSecSuccess);
    EXPECT_EQ(dataText(result), "one");

    auto changes = NSMutableDictionary::dictionary();
    changes->setObject(NSData::dataWithString("three"), kSecValueData);
    EXPECT_EQ(SecItemUpdate(item("svc", "acct"), changes), errSecSuccess);
    // An update that matches nothing reports so and does not create the item.
    EXPECT_EQ(SecItemUpdate(item("svc", "other"), changes), errSecItemNotFound);
    EXPECT_EQ(SecItemCopyMatching(with(item("svc", "acct"), kSecReturnData, NSBool(true)), &result), errSecSuccess);
    EXPECT_EQ(dataText(result), "three");

    EXPECT_EQ(SecItemDelete(item("svc", "acct")), errSecSuccess);
    EXPECT_EQ(SecItemDelete(item("svc", "acct")), errSecItemNotFound);
    // result still holds "three" from the earlier read. The check after this call therefore also
    // proves that a failed lookup clears the caller's result and does not leave the old value
    // standing.
    EXPECT_EQ(SecItemCopyMatching(with(item("svc", "acct"), kSecReturnData, NSBool(true)), &result),
              errSecItemNotFound);
    EXPECT_FALSE(result);
}

TEST_F(KeychainTest, ItemsAreKeptApartByServiceAndAccount) {
    // Each of the first three differs from another in only one of the two attributes. The fourth
    // service holds quotes and an OR: if the text were pasted into the SQL and not passed as a
    // value, it would break the statement or match rows of other services.
    struct Item {
        const char* service;
        const char* account;
        const char* value;
    } items[] = {{"a", "x", "ax"}, {"a", "y", "ay"}, {"b", "x", "bx"}, {"a' OR '1'='1", "x", "quoted"}};
    for (const auto& i : items)
        ASSERT_EQ(SecItemAdd(with(item(i.service, i.account), kSecValueData, NSData::dataWithString(i.value)), nullptr),
                  errSecSuccess);
    // Read back only after all four are stored, so an item that overwrote another would be
    // noticed.
    for (const auto& i : items) {
        Ref<objc_object> r;
        EXPECT_EQ(SecItemCopyMatching(with(item(i.service, i.account), kSecReturnData, NSBool(true)), &r),
                  errSecSuccess);
        EXPECT_EQ(dataText(r), i.value);
    }
    // Everything of service "a", as an array in insertion order.
    Ref<objc_object> all;
    // With kSecMatchLimitAll the result is an array, even though the same query without it gives a
    // single object. Only data is asked for, so each element is an NSData and not a dictionary.
    auto q = with(with(item("a", nullptr), kSecReturnData, NSBool(true)), kSecMatchLimit, kSecMatchLimitAll);
    ASSERT_EQ(SecItemCopyMatching(q, &all), errSecSuccess);
    auto* list = objc::dyn<NSArray>(all.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2u);
    EXPECT_EQ(dataText(list->objectAtIndex(0)), "ax");
    EXPECT_EQ(dataText(list->objectAtIndex(1)), "ay");
    // Deleting by service removes both of its items and nothing else.
    EXPECT_EQ(SecItemDelete(item("a", nullptr)), errSecSuccess);
    Ref<objc_object> r;
    EXPECT_EQ(SecItemCopyMatching(with(item("b", "x"), kSecReturnData, NSBool(true)), &r), errSecSuccess);
    EXPECT_EQ(SecItemCopyMatching(with(item("a' OR '1'='1", "x"), kSecReturnData, NSBool(true)), &r), errSecSuccess);
}

TEST_F(KeychainTest, AttributesComeBackWhenAsked) {
    auto add = with(with(item("svc", "acct"), kSecValueData, NSData::dataWithString("v")), kSecAttrAccessible,
                    kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    Ref<objc_object> added;
    // with() adds the key to add itself, so the attributes to store and the request to return them
    // travel in one dictionary, and the add answers without a second lookup.
    ASSERT_EQ(SecItemAdd(with(add, kSecReturnAttributes, NSBool(true)), &added), errSecSuccess);
    auto* attrs = objc::dyn<NSDictionary>(added.get());
    ASSERT_TRUE(attrs);
    EXPECT_TRUE(attrs->get<NSString>(kSecAttrService)->isEqualToString("svc"));
    EXPECT_TRUE(attrs->get<NSString>(kSecAttrAccount)->isEqualToString("acct"));
    EXPECT_TRUE(
        attrs->get<NSString>(kSecAttrAccessible)->isEqualToString(kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly));
    // The attributes do not include the secret. It is returned only when kSecReturnData is asked
    // for, as in the next query.
    EXPECT_FALSE(attrs->objectForKey(kSecValueData));

    Ref<objc_object> both;
    // Asking for both kinds gives one dictionary, with the data under kSecValueData beside the
    // attributes, where kSecReturnData alone gives the bare NSData.
    auto q = with(with(item("svc", "acct"), kSecReturnAttributes, NSBool(true)), kSecReturnData, NSBool(true));
    ASSERT_EQ(SecItemCopyMatching(q, &both), errSecSuccess);
    EXPECT_EQ(dataText(objc::dyn<NSDictionary>(both.get())->objectForKey(kSecValueData)), "v");

    // Without a result kind the call only says whether the item exists.
    Ref<objc_object> none;
    EXPECT_EQ(SecItemCopyMatching(item("svc", "acct"), &none), errSecSuccess);
    EXPECT_FALSE(none);
}

TEST_F(KeychainTest, MalformedQueriesAreRefused) {
    struct Case {
        const char* what;
        Ref<NSMutableDictionary> query;
        OSStatus status;
    } cases[] = {
        {"no class",
         [] {
             // Built by hand because item() always sets a class, and this case needs a query
             // without one.
             auto d = NSMutableDictionary::dictionary();
             d->setObject(NSStr("s"), kSecAttrService);
             return d;
         }(),
         errSecParam},
        {"unknown class", with(item("s", "a"), kSecClass, NSStr("nope")), errSecParam},
        {"internet password", with(item("s", "a"), kSecClass, kSecClassInternetPassword), errSecUnimplemented},
        {"service not text", with(item(nullptr, "a"), kSecAttrService, NSInt(3)), errSecParam},
        {"unknown accessibility", with(item("s", "a"), kSecAttrAccessible, NSStr("always")), errSecParam},
        {"unknown key", with(item("s", "a"), NSStr("frobnicate"), NSStr("x")), errSecParam},
        {"match on data", with(item("s", "a"), kSecValueData, NSData::dataWithString("x")), errSecParam},
        {"limit not a constant", with(item("s", "a"), kSecMatchLimit, NSInt(1)), errSecParam},
    };
    // Nothing has been stored in this test, so a query that was accepted would answer
    // errSecItemNotFound. Any other status shows that it was refused for its form, before the
    // search mattered.
    for (const auto& c : cases) {
        Ref<objc_object> r;
        EXPECT_EQ(SecItemCopyMatching(c.query, &r), c.status) << c.what;
    }
    EXPECT_EQ(SecItemAdd(nullptr, nullptr), errSecParam);
    EXPECT_EQ(SecItemAdd(with(item("s", "a"), kSecValueData, NSStr("text, not data")), nullptr), errSecParam);
    // A delete has nothing to return, so a result kind in its query is refused and not ignored.
    EXPECT_EQ(SecItemDelete(with(item("s", "a"), kSecReturnData, NSBool(true))), errSecParam);
    // An update with no changes is an error too, and does not count as a success that did nothing.
    EXPECT_EQ(SecItemUpdate(item("s", "a"), NSDictionary::dictionary()), errSecParam);
    EXPECT_EQ(SecItemUpdate(item("s", "a"), item("s", "b")), errSecParam);  // the class cannot change
    EXPECT_TRUE(SecCopyErrorMessageString(errSecItemNotFound, nullptr)->containsString("could not be found"));
}

TEST_F(KeychainTest, DatabaseFileIsOwnerOnly) {
    ASSERT_FALSE(fs::exists(path));
    {
        // Whatever the process's umask.
        mode_t old = umask(0);
        // With a umask of 0 no permission bits are taken away on creation, so the 0600 found below
        // can come only from the keychain code and not from the settings of whoever runs the test.
        SecItemAdd(with(item("s", "a"), kSecValueData, NSData::dataWithString("v")), nullptr);
        umask(old);
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also carries the file type, so only the nine permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(security::keychainDatabasePath(), path);

    // A file that already exists with wider permissions is narrowed on use.
    chmod(path.c_str(), 0644);
    // A lookup is enough to narrow the file from 0644 to 0600; no write is needed. Its status does
    // not matter here.
    Ref<objc_object> r;
    SecItemCopyMatching(item("s", "a"), &r);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KeychainTest, WithoutKeychainPathTheDatabaseLivesInTheHomeFolder) {
    // Inside the test's folder, so TearDown removes it with the rest and the real home folder is
    // not touched.
    std::string home = (folder / "home").string();
    ScopedEnv h("HOME", home);
    // Hides the path the fixture set. Both objects end with the test body, before TearDown, so the
    // fixture's value is back in place when its own ScopedEnv restores what was there before
    // SetUp.
    ScopedEnv k("KEYCHAIN_PATH", std::nullopt);
    EXPECT_EQ(security::keychainDatabasePath(), home + "/Library/Keychains/keychain-2.db");
    // None of the folders below home exist yet, so the add has to create the whole chain before it
    // can open the database.
    ASSERT_EQ(SecItemAdd(with(item("s", "a"), kSecValueData, NSData::dataWithString("v")), nullptr), errSecSuccess);
    EXPECT_TRUE(fs::exists(home + "/Library/Keychains/keychain-2.db"));
}

TEST_F(KeychainTest, UnusableLocationReadsAsNoItem) {
    // The database's folder is a plain file: nothing can be kept.
    fs::create_directories(folder);
    { std::ofstream(folder / "Keychains") << "in the way"; }
    Ref<objc_object> r;
    // The database's parent is a regular file, so neither the folder nor the database can be made.
    // The call answers errSecNotAvailable and not errSecItemNotFound, which lets a caller tell a
    // broken store from an empty one.
    EXPECT_EQ(SecItemCopyMatching(with(item("s", "a"), kSecReturnData, NSBool(true)), &r), errSecNotAvailable);
    // At this level the difference is gone: getString gives null for an unusable store just as for
    // a missing item, and setString drops the value without a status.
    KeychainAccess access("s");
    EXPECT_FALSE(access.getString("a"));
    Ref text = NSStr("ignored");
    access.setString(text, "a");  // reports nothing
    EXPECT_FALSE(access.getString("a"));
}

// The library's settings ------------------------------------------------------------------------------

TEST_F(KeychainTest, SettingsWriteReadAndNilDeletes) {
    auto k = VantoraKeychain::new_();
    EXPECT_FALSE(k->apiKey());
    k->setApiKey(nil);  // nothing to delete: no effect, no report
    EXPECT_FALSE(k->apiKey());

    k->setApiKey(NSStr("key-1"));
    k->setServerURL(NSStr("https://example.test/"));
    EXPECT_TRUE(k->apiKey()->isEqualToString("key-1"));
    EXPECT_TRUE(k->serverURL()->isEqualToString("https://example.test/"));
    EXPECT_FALSE(k->proxyURL());
    k->setApiKey(NSStr("key-2"));  // replaces
    EXPECT_TRUE(k->apiKey()->isEqualToString("key-2"));
    k->setApiKey(nil);
    EXPECT_FALSE(k->apiKey());
    // Each setting is an item of its own, so deleting the key leaves the server address in place.
    EXPECT_TRUE(k->serverURL()->isEqualToString("https://example.test/"));

    // The item is the library's: its service, the setting's name as account, after first unlock on
    // this device only.
    auto q = item(VantoraKeychain::kServiceName, "VANTORA_SERVER_URL");
    // The account is written out as text and not taken from a constant, so a change of the stored
    // name, which would orphan the values already kept, makes this lookup fail.
    q->setObject(NSBool(true), kSecReturnAttributes);
    Ref<objc_object> attrs;
    ASSERT_EQ(SecItemCopyMatching(q, &attrs), errSecSuccess);
    EXPECT_TRUE(objc::dyn<NSDictionary>(attrs.get())
                    ->get<NSString>(kSecAttrAccessible)
                    ->isEqualToString(kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly));
}

TEST_F(KeychainTest, InstancesShareTheItems) {
    auto a = VantoraKeychain::new_();
    auto b = VantoraKeychain::new_();
    a->setProxyURL(NSStr("http://user:pw@proxy.test:8080"));
    // b was created before a stored the value, so it can answer only by reading the item when
    // asked. Values held in an instance would go stale here, and again when b deletes what a then
    // reads.
    ASSERT_TRUE(b->proxyURL());
    EXPECT_TRUE(b->proxyURL()->isEqualToString("http://user:pw@proxy.test:8080"));
    b->setProxyURL(nil);
    EXPECT_FALSE(a->proxyURL());
}

TEST_F(KeychainTest, AccessorsAreRuntimeMessages) {
    // Another part of the library may replace them; what it installs is what callers reach.
    auto k = VantoraKeychain::new_();
    Class cls = VantoraKeychain::class_();
    for (SEL s : {VantoraKeychain::sel::apiKey.sel(), VantoraKeychain::sel::serverURL.sel(),
                  VantoraKeychain::sel::proxyURL.sel(), VantoraKeychain::sel::setApiKey.sel(),
                  VantoraKeychain::sel::setServerURL.sel(), VantoraKeychain::sel::setProxyURL.sel()})
        EXPECT_TRUE(k->respondsToSelector(s)) << objc::sel_getName(s);
    // The class must also be reachable by its plain name at run time, since code that replaces its
    // methods may find it that way.
    EXPECT_TRUE(objc::objc_getClass("VantoraKeychain") == cls);
}

TEST_F(KeychainTest, ValuesNeverReachTheLog) {
    auto k = VantoraKeychain::new_();
    Ref text = NSStr("secret-api-key-7f3a");
    k->setApiKey(text);
    k->apiKey();
    k->setApiKey(nil);
    // The key is given through the environment as well because a messenger with a key writes it to
    // the keychain, so this covers resolution and storing in addition to the plain accessors
    // above.
    Ref environment = NSDictionary::dictionaryWithPairs({{VANTORA_API_KEY, NSStr("secret-api-key-7f3a")}});
    VantoraKeychain::resolveSettings(
        VantoraKeychain::SettingsClient::Messenger,
        environment);
    EXPECT_FALSE(objc::log::contains("secret-api-key-7f3a"));
}

// Settings resolution ------------------------------------------------------------------------------

struct Settings {
    // Null means the setting is absent. An empty string is a different input: it puts an empty
    // value into the environment, and the cases below expect an empty key to count as no key.
    const char* api;
    const char* server;
    const char* proxy;
};

// HOME is always added so that the tests can see whether variables that are not settings pass
// through the resolution unchanged.
Ref<NSDictionary> environmentWith(Settings s) {
    auto env = NSMutableDictionary::dictionary();
    env->setObject(NSStr("/home/app"), NSStr("HOME"));
    if (s.api) env->setObject(NSStr(s.api), VANTORA_API_KEY);
    if (s.server) env->setObject(NSStr(s.server), VANTORA_SERVER_URL);
    if (s.proxy) env->setObject(NSStr(s.proxy), VANTORA_PROXY_URL);
    return env;
}

std::string valueOf(NSDictionary* d, NSString* key) {
    auto* s = objc::dyn<NSString>(d->objectForKey(key));
    return s ? s->utf8() : "<none>";
}

std::string stored(Ref<NSString> s) { return s ? s->utf8() : "<none>"; }

// The API key decides which source is used for all three settings. With a key, the environment
// wins; a messenger also copies it to the keychain and deletes what the environment lacks, so
// {"new", null, null} removes the stored server and proxy, while an uploader leaves the keychain
// alone. Without a key, all three come from the keychain, and an environment server or proxy is
// dropped even if the keychain has none. Sources are not mixed.
TEST_F(KeychainTest, SettingsResolutionCases) {
    using Client = VantoraKeychain::SettingsClient;
    struct Case {
        const char* what;
        Client client;
        Settings keychainBefore;
        Settings environment;
        Settings settingsAfter;  // the resolved dictionary ("<none>" when absent)
        Settings keychainAfter;
    } cases[] = {
        {"messenger with key, no proxy: stored proxy deleted",
         Client::Messenger,
         {"old", "https://old/", "http://proxy:1"},
         {"new", "https://new/", nullptr},
         {"new", "https://new/", nullptr},
         {"new", "https://new/", nullptr}},
        {"messenger with key only: server and proxy deleted",
         Client::Messenger,
         {"old", "https://old/", "http://p:1"},
         {"new", nullptr, nullptr},
         {"new", nullptr, nullptr},
         {"new", nullptr, nullptr}},
        {"messenger without key: keychain fills, env server dropped",
         Client::Messenger,
         {"kept", nullptr, "http://p:2"},
         {nullptr, "https://env/", nullptr},
         {"kept", nullptr, "http://p:2"},
         {"kept", nullptr, "http://p:2"}},
        {"uploader without key: keychain fills, env server dropped",
         Client::Uploader,
         {"kept", nullptr, nullptr},
         {nullptr, "https://env/", nullptr},
         {"kept", nullptr, nullptr},
         {"kept", nullptr, nullptr}},
        {"uploader without key: keychain server replaces env's",
         Client::Uploader,
         {"kept", "https://kc/", nullptr},
         {nullptr, "https://env/", "http://envproxy:3"},
         {"kept", "https://kc/", nullptr},
         {"kept", "https://kc/", nullptr}},
        {"either without key and empty keychain: nothing",
         Client::Uploader,
         {nullptr, nullptr, nullptr},
         {nullptr, nullptr, nullptr},
         {nullptr, nullptr, nullptr},
         {nullptr, nullptr, nullptr}},
        {"messenger with an empty key: counts as none, the keychain's is used and kept",
         Client::Messenger,
         {"kept", nullptr, nullptr},
         {"", "https://env/", nullptr},
         {"kept", nullptr, nullptr},
         {"kept", nullptr, nullptr}},
        {"messenger with an empty key and an empty keychain: no key, nothing stored",
         Client::Messenger,
         {nullptr, nullptr, nullptr},
         {"", "https://env/", nullptr},
         {nullptr, nullptr, nullptr},
         {nullptr, nullptr, nullptr}},
        {"uploader with an empty key: counts as none",
         Client::Uploader,
         {"kept", nullptr, nullptr},
         {"", nullptr, nullptr},
         {"kept", nullptr, nullptr},
         {"kept", nullptr, nullptr}},
        {"uploader with key: environment as it is, keychain untouched",
         Client::Uploader,
         {"kc", "https://kc/", "http://kc:1"},
         {"env", nullptr, "http://env:2"},
         {"env", nullptr, "http://env:2"},
         {"kc", "https://kc/", "http://kc:1"}},
    };
    // The rows share one database, so each sets all three values first. The nil for an absent one
    // deletes what the row before it left behind; without that, the outcome would depend on the
    // order of the rows.
    for (const auto& c : cases) {
        auto k = VantoraKeychain::new_();
        k->setApiKey(c.keychainBefore.api ? NSStr(c.keychainBefore.api) : nil);
        k->setServerURL(c.keychainBefore.server ? NSStr(c.keychainBefore.server) : nil);
        k->setProxyURL(c.keychainBefore.proxy ? NSStr(c.keychainBefore.proxy) : nil);

        // Holds HOME and one entry for each setting that is not null, an empty one included: 3 in
        // the first row. The count is checked again after the resolution to show that the work was
        // done on a separate dictionary.
        Ref<NSDictionary> env = environmentWith(c.environment);
        Ref<NSMutableDictionary> settings = VantoraKeychain::resolveSettings(c.client, env);
        auto text = [](const char* s) { return std::string(s ? s : "<none>"); };
        EXPECT_EQ(valueOf(settings, VANTORA_API_KEY), text(c.settingsAfter.api)) << c.what;
        EXPECT_EQ(valueOf(settings, VANTORA_SERVER_URL), text(c.settingsAfter.server)) << c.what;
        EXPECT_EQ(valueOf(settings, VANTORA_PROXY_URL), text(c.settingsAfter.proxy)) << c.what;
        Ref text2 = NSStr("HOME");
        EXPECT_EQ(valueOf(settings, text2), "/home/app") << c.what;
        // Read through the instance made before the resolution, which must see what the static
        // call stored or deleted.
        EXPECT_EQ(stored(k->apiKey()), text(c.keychainAfter.api)) << c.what;
        EXPECT_EQ(stored(k->serverURL()), text(c.keychainAfter.server)) << c.what;
        EXPECT_EQ(stored(k->proxyURL()), text(c.keychainAfter.proxy)) << c.what;
        // The caller's environment is a copy's source only.
        EXPECT_EQ(env->count(), 1u + (c.environment.api != nullptr) + (c.environment.server != nullptr) +
                                    (c.environment.proxy != nullptr))
            << c.what;
    }
}

TEST_F(KeychainTest, UploaderWithKeyNeverOpensTheKeychain) {
    Ref environment2 = environmentWith({"env", "https://s/", nullptr});
    VantoraKeychain::resolveSettings(VantoraKeychain::SettingsClient::Uploader,
                                     environment2);
    // Opening the database creates its file, so a missing file proves that it was not opened. The
    // second half shows that the check means something: without a key the keychain has to be
    // asked, and even that lookup creates the file.
    EXPECT_FALSE(fs::exists(path));
    Ref environment3 = environmentWith({nullptr, nullptr, nullptr});
    VantoraKeychain::resolveSettings(VantoraKeychain::SettingsClient::Uploader,
                                     environment3);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(KeychainTest, ProcessEnvironmentIsTheDefaultSource) {
    ScopedEnv api("VANTORA_API_KEY", "from-process");
    // Taken out so that values set in the shell running the tests cannot get into the result.
    ScopedEnv server("VANTORA_SERVER_URL", std::nullopt);
    ScopedEnv proxy("VANTORA_PROXY_URL", std::nullopt);
    // No dictionary is passed, so the settings come from the process's own variables. The
    // messenger is used because it also stores the key it finds, which the last check reads back.
    auto settings = VantoraKeychain::resolveSettings(VantoraKeychain::SettingsClient::Messenger);
    EXPECT_EQ(valueOf(settings, VANTORA_API_KEY), "from-process");
    EXPECT_EQ(stored(VantoraKeychain::new_()->apiKey()), "from-process");
}

// Persistence across processes: this test binary, run again with a filter, is the other process.

int runChild(const std::string& action, const std::string& keychainPath, std::string* output) {
    // The action and the paths stand in single quotes for the shell, so none of them may contain
    // one. The error stream is joined to the output so that a failing child's messages appear in
    // the parent's report.
    std::string cmd = "VANTORA_KEYCHAIN_CHILD='" + action + "' KEYCHAIN_PATH='" + keychainPath +
                      "' OBJC_LOG_QUIET=1 '" + fs::read_symlink("/proc/self/exe").string() +
                      "' --gtest_filter=KeychainChild.Act 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    // Appends to the caller's text and does not clear it first. Longer lines arrive in pieces,
    // which makes no difference once they are joined.
    char buf[256];
    while (fgets(buf, sizeof buf, p)) *output += buf;
    int status = pclose(p);
    // A child that did not end by exiting gives -1, the same as one that could not be started, so
    // neither can pass for an exit code of 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A plain TEST and not a KeychainTest: the fixture would set its own KEYCHAIN_PATH and delete the
// folder, while this process has to work on the database its parent named. In an ordinary run the
// variable is missing and the test skips itself.
TEST(KeychainChild, Act) {
    const char* action = std::getenv("VANTORA_KEYCHAIN_CHILD");
    if (!action) GTEST_SKIP() << "runs only as the other process of the persistence test";
    auto k = VantoraKeychain::new_();
    std::string a = action;
    if (a == "write") {
        k->setApiKey(NSStr("written-by-child"));
        k->setServerURL(NSStr("https://child.test/"));
    } else if (a == "check-and-clear") {
        ASSERT_TRUE(k->apiKey());
        EXPECT_TRUE(k->apiKey()->isEqualToString("written-by-parent"));
        EXPECT_FALSE(k->serverURL());
        k->setApiKey(nil);
    } else if (a == "store" || a == "expect") {
        // One app of several (VANTORA_KEYCHAIN_APP names it) storing the library's settings while the
        // others store theirs under the same service and account, or relaunched to read them.
        std::string app = std::getenv("VANTORA_KEYCHAIN_APP");
        // The app's bundle folder, empty for a plain program (this program's tests have a main
        // bundle of their own).
        const char* bundle = std::getenv("VANTORA_KEYCHAIN_BUNDLE");
        // The variable can carry only text, so an empty one stands for no bundle and becomes nil.
        // This happens after k was created, so the test relies on the owner being worked out at
        // the time of each call.
        NSBundle::setMainBundlePath(bundle && *bundle ? NSStr(bundle) : nil);
        // The relaunched process stores nothing itself; whatever it reads was left by the earlier
        // process of the same app.
        if (a == "expect") {
            EXPECT_EQ(stored(k->apiKey()), app + "-last");
            EXPECT_EQ(stored(k->serverURL()), "https://" + app + ".test/");
            return;
        }
        EXPECT_EQ(stored(k->apiKey()), "<none>") << "before this app stored anything";
        // Repeated so that the processes really overlap. Each value is read back at once, so a
        // lost write, or another app's value under the same service and account, is seen in the
        // round where it happens.
        for (int round = 0; round < 12; ++round) {
            std::string value = app + "-" + std::to_string(round);
            k->setApiKey(NSStr(value));
            k->setServerURL(NSStr("https://" + app + ".test/"));
            EXPECT_EQ(stored(k->apiKey()), value);
            EXPECT_EQ(stored(k->serverURL()), "https://" + app + ".test/");
        }
        k->setApiKey(NSStr(app + "-last"));
    } else {
        // A misspelt action must fail, or the parent would take a child that did nothing for a
        // success.
        FAIL() << "unknown action " << a;
    }
}

TEST_F(KeychainTest, ValuesOutliveTheProcessThatWroteThem) {
    std::string out;
    ASSERT_EQ(runChild("write", path, &out), 0) << out;
    // The exit code alone is not enough: gtest also exits with 0 when the test was skipped or the
    // filter matched nothing. Only a test that ran and passed prints this line.
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    auto k = VantoraKeychain::new_();
    EXPECT_EQ(stored(k->apiKey()), "written-by-child");
    EXPECT_EQ(stored(k->serverURL()), "https://child.test/");

    k->setApiKey(NSStr("written-by-parent"));
    k->setServerURL(nil);
    // runChild appends, so the first child's PASSED line would otherwise still be there and
    // satisfy the check for the second.
    out.clear();
    ASSERT_EQ(runChild("check-and-clear", path, &out), 0) << out;
    ASSERT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    // k has read and written the key before, yet must now see that another process deleted it.
    EXPECT_FALSE(k->apiKey());
}

}  // namespace

namespace {

// Apps apart ------------------------------------------------------------------------------------------

// Three apps by their bundle identifiers, and this program, which has none.
struct App {
    // Also used as the value an app stores, as the label in failures and in the names of the log
    // files, so the names must differ.
    const char* name;
    const char* bundle;  // the main bundle's folder; null for a plain program
};
const App kVantoraTestsApp{"tests-app", TEST_SOURCE_DIR "/Vantora/fixtures/AppBundle"};    // com.vantora.tests.Vantora_tests
const App kOtherApp{"other-app", TEST_SOURCE_DIR "/Vantora/fixtures/OtherAppBundle"};      // com.vantora.tests.OtherApp
const App kUnnamedApp{"unnamed-app", TEST_SOURCE_DIR "/Vantora/fixtures/UnnamedBundle"};  // com.vantora.tests.unnamed
// Without a bundle identifier the owner is the full path of the executable, as the owner check
// further down shows.
const App kPlainProgram{"plain-program", nullptr};

// Makes this process the app for the life of the object (this program's tests are otherwise the
// first one).
class AsApp {
public:
    // previous_ has its initializer at the declaration, so it is filled before this body runs and
    // holds the bundle that was in force until now. Reading it after the call would save the new
    // one.
    explicit AsApp(const App& app) { NSBundle::setMainBundlePath(app.bundle ? NSStr(app.bundle) : nil); }
    ~AsApp() { NSBundle::setMainBundlePath(previous_); }

private:
    Ref<NSString> previous_ = NSBundle::mainBundle()->bundlePath();
};

// Symbolic links are resolved, giving the form the keychain uses for an owner without a bundle.
// Empty if the path cannot be resolved.
std::string thisProgram() {
    char real[PATH_MAX];
    return realpath("/proc/self/exe", real) ? real : "";
}

TEST_F(KeychainTest, ItemsBelongToTheAppThatStoredThem) {
    auto value = [](const char* text) { return NSData::dataWithString(text); };
    // Gives the stored text, or "status" and the number when the lookup fails, so one string
    // comparison covers both outcomes.
    auto read = [&](const char* service, const char* account) {
        Ref<objc_object> r;
        OSStatus s = SecItemCopyMatching(with(item(service, account), kSecReturnData, NSBool(true)), &r);
        return s == errSecSuccess ? dataText(r) : "status " + std::to_string(s);
    };
    auto changes = NSMutableDictionary::dictionary();
    changes->setObject(value("changed"), kSecValueData);
    const std::string notFound = "status " + std::to_string(errSecItemNotFound);
    {
        AsApp app(kVantoraTestsApp);
        EXPECT_EQ(security::keychainOwner(), "com.vantora.tests.Vantora_tests");
        ASSERT_EQ(SecItemAdd(with(item("svc", "acct"), kSecValueData, value("first app's")), nullptr), errSecSuccess);
        ASSERT_EQ(SecItemAdd(with(item("svc", "other"), kSecValueData, value("first app's other")), nullptr),
                  errSecSuccess);
    }
    for (const App& other : {kOtherApp, kPlainProgram}) {
        AsApp app(other);
        SCOPED_TRACE(other.name);
        EXPECT_EQ(read("svc", "acct"), notFound);
        Ref<objc_object> all;
        // Asking for all matches when there are none is reported as not found, not as a success
        // with an empty array.
        EXPECT_EQ(SecItemCopyMatching(with(item("svc", nullptr), kSecMatchLimit, kSecMatchLimitAll), &all),
                  errSecItemNotFound);
        // A foreign item looks exactly like a missing one, to update and delete too. The first
        // app's values are checked again below, in case a call changed something and still
        // reported this status.
        EXPECT_EQ(SecItemUpdate(item("svc", "acct"), changes), errSecItemNotFound);
        EXPECT_EQ(SecItemDelete(item("svc", nullptr)), errSecItemNotFound);
        // An item of the same service and account is its own, beside the first app's.
        EXPECT_EQ(SecItemAdd(with(item("svc", "acct"), kSecValueData, value(other.name)), nullptr), errSecSuccess);
        EXPECT_EQ(read("svc", "acct"), other.name);
    }
    {
        AsApp app(kPlainProgram);
        EXPECT_EQ(security::keychainOwner(), thisProgram());
    }
    {
        AsApp app(kVantoraTestsApp);
        // Both values are as first stored, after two other apps tried to update and delete them
        // and added items under the same service and account.
        EXPECT_EQ(read("svc", "acct"), "first app's");
        EXPECT_EQ(read("svc", "other"), "first app's other");
        EXPECT_EQ(SecItemUpdate(item("svc", "acct"), changes), errSecSuccess);
        EXPECT_EQ(SecItemDelete(item("svc", "other")), errSecSuccess);
    }
    {
        AsApp app(kOtherApp);
        EXPECT_EQ(read("svc", "acct"), "other-app");
        EXPECT_EQ(SecItemDelete(item("svc", nullptr)), errSecSuccess);  // its own item only
    }
    {
        AsApp app(kVantoraTestsApp);
        EXPECT_EQ(read("svc", "acct"), "changed");
    }
    // Not in a block of its own, so it lasts to the end of the test. The plain program's item must
    // have survived the other app's delete by service.
    AsApp app(kPlainProgram);
    EXPECT_EQ(read("svc", "acct"), "plain-program");
}

// The database through SQLite, as another process holds it.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const std::string& path) {
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow. A failed open is reported and the test goes on.
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    }
    ~Connection() { sqlite3_close(db); }
    void exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
        // SQLite allocates the message and the caller frees it. Without an error the pointer is
        // still null, which sqlite3_free accepts.
        sqlite3_free(error);
    }
    // The first column of each row, as text, one a line.
    std::string query(const std::string& sql) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        // Compiles only the first statement of the text, unlike exec(), which runs all of them.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        // st stays null if the statement did not compile, and the loop is then skipped.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            // The text belongs to SQLite and lasts only until the next step, so it is copied into
            // out. A null pointer stands for an SQL NULL and is written as "NULL", which keeps it
            // apart from an empty string.
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out += std::string(text ? text : "NULL") + "\n";
        }
        // Needed before the connection closes: sqlite3_close refuses while a statement is still
        // open, and the database would stay held.
        sqlite3_finalize(st);
        return out;
    }
};

// A keychain database as it was kept before items had owners, holding the library's API key.
void makeDatabaseOfTheEarlierLayout(const std::string& path) {
    // No keychain call has run yet to make the folder, and SQLite creates files but not folders.
    fs::create_directories(fs::path(path).parent_path());
    Connection c(path);
    // There is no owner column, and UNIQUE covers service and account only, so two apps could not
    // both keep the same pair. user_version is not set and so reads as 0, which marks this layout.
    c.exec("CREATE TABLE genp (rowid INTEGER PRIMARY KEY, svce TEXT NOT NULL DEFAULT '', acct TEXT NOT NULL "
           "DEFAULT '', pdmn TEXT NOT NULL DEFAULT 'ak', labl TEXT, data BLOB, cdat REAL NOT NULL, mdat REAL NOT "
           "NULL, UNIQUE (svce, acct))");
    // The CAST matters because a column declared BLOB keeps a plain text literal as text, while
    // the keychain's values are bytes.
    c.exec(std::string("INSERT INTO genp (svce, acct, pdmn, data, cdat, mdat) VALUES ('") +
           VantoraKeychain::kServiceName + "', 'VANTORA_API_KEY', 'cku', CAST('key-of-unknown-owner' AS BLOB), 1, 1)");
    c.exec("INSERT INTO genp (svce, acct, data, cdat, mdat) VALUES ('svc', 'acct', CAST('unknown' AS BLOB), 1, 1)");
}

TEST_F(KeychainTest, ADatabaseOfTheEarlierLayoutIsMigratedOnceNobodyWritesAndItsItemsReachNoApp) {
    makeDatabaseOfTheEarlierLayout(path);
    Connection other(path);  // another app holds the database open throughout
    Ref<objc_object> r;
    {
        // Another app writes: the migration waits for it, a bounded while, then the call says so and
        // the database is left as it was; the library reads no value.
        other.exec("BEGIN IMMEDIATE");
        // BEGIN IMMEDIATE takes the write lock but still lets others read, so a mere lookup could
        // have gone ahead. It fails because the tables must be migrated before they can be
        // searched, and that needs the lock.
        EXPECT_EQ(SecItemCopyMatching(with(item("svc", "acct"), kSecReturnData, NSBool(true)), &r),
                  errSecInteractionNotAllowed);
        EXPECT_FALSE(r);
        other.exec("COMMIT");
        EXPECT_EQ(other.query("PRAGMA user_version"), "0\n");
        EXPECT_EQ(other.query("SELECT count(*) FROM genp"), "2\n");
    }
    // The first call in the first round does the migration, now that the lock is free; the second
    // app meets a database that is already migrated. The status changes from
    // errSecInteractionNotAllowed to errSecItemNotFound.
    for (const App& app : {kVantoraTestsApp, kPlainProgram}) {
        AsApp as(app);
        SCOPED_TRACE(app.name);
        EXPECT_EQ(SecItemCopyMatching(with(item("svc", "acct"), kSecReturnData, NSBool(true)), &r), errSecItemNotFound);
        EXPECT_FALSE(VantoraKeychain::new_()->apiKey());
        // A delete by service alone must not reach the items without an owner either; they are
        // counted again below.
        EXPECT_EQ(SecItemDelete(item("svc", nullptr)), errSecItemNotFound);
    }
    // Migrated in place: the items are kept under the empty owner, and each app stores its own beside them.
    EXPECT_EQ(other.query("PRAGMA user_version"), "1\n");
    EXPECT_EQ(other.query("PRAGMA integrity_check"), "ok\n");
    // Each line starts with "/" because the owner is empty. It must be an empty string and not
    // NULL, since joining with NULL gives NULL and the query would then print that word.
    EXPECT_EQ(other.query("SELECT agrp || '/' || svce || '/' || acct FROM genp ORDER BY rowid"),
              std::string("/") + VantoraKeychain::kServiceName + "/VANTORA_API_KEY\n/svc/acct\n");
    VantoraKeychain::new_()->setApiKey(NSStr("mine"));
    EXPECT_EQ(stored(VantoraKeychain::new_()->apiKey()), "mine");
    // The two old items and the new one. The library's old API key has the same service and
    // account as the new one, so they can stand side by side only because the owner is part of
    // what makes an item unique.
    EXPECT_EQ(other.query("SELECT count(*) FROM genp"), "3\n");

    // A process that reads while another holds the whole database waits a bounded while, then has no value.
    other.exec("BEGIN EXCLUSIVE");
    // BEGIN EXCLUSIVE shuts out readers as well, unlike the IMMEDIATE used above. The failure
    // reaches the caller as null and is not remembered: after the ROLLBACK the same value can be
    // read again.
    EXPECT_FALSE(KeychainAccess(VantoraKeychain::kServiceName).getString("VANTORA_API_KEY"));
    other.exec("ROLLBACK");
    EXPECT_EQ(stored(VantoraKeychain::new_()->apiKey()), "mine");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // SQLite itself created this file with its ordinary permissions, so the narrowing applies to a
    // database that was taken over as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KeychainTest, ADatabaseOfALaterLayoutIsLeftAsItIs) {
    fs::create_directories(fs::path(path).parent_path());
    {
        Connection c(path);
        // Version 2 is above the 1 that the migration writes. The table has the same name but none
        // of the columns used now, so treating it as a known layout would fail or damage it.
        c.exec("CREATE TABLE genp (rowid INTEGER PRIMARY KEY, owner BLOB, payload BLOB); PRAGMA user_version = 2");
    }
    Ref<objc_object> r;
    // The add is refused as unavailable, and so is the lookup, so a caller does not take the
    // unreadable store for an empty one.
    EXPECT_EQ(SecItemAdd(with(item("svc", "acct"), kSecValueData, NSData::dataWithString("v")), nullptr),
              errSecNotAvailable);
    EXPECT_EQ(SecItemCopyMatching(item("svc", "acct"), &r), errSecNotAvailable);
    Connection c(path);
    EXPECT_EQ(c.query("PRAGMA user_version"), "2\n");
    // The column names in one row, in table order. Both they and the version must be as they were
    // created, which shows that neither call tried to migrate backwards.
    EXPECT_EQ(c.query("SELECT group_concat(name) FROM pragma_table_info('genp')"), "rowid,owner,payload\n");
}

// A process of the app: this program, its main bundle the app's.
std::unique_ptr<test_support::ChildProcess> startApp(const App& app, const std::string& action,
                                                     const std::string& keychainPath, const fs::path& logs) {
    // An app without a bundle is passed as an empty string, since the map holds only text; the
    // child turns it back into nil.
    std::map<std::string, std::string> set{{"VANTORA_KEYCHAIN_CHILD", action},
                                           {"VANTORA_KEYCHAIN_APP", app.name},
                                           {"KEYCHAIN_PATH", keychainPath},
                                           {"VANTORA_KEYCHAIN_BUNDLE", app.bundle ? app.bundle : ""},
                                           {"OBJC_LOG_QUIET", "1"}};
    // NSBUNDLE_MAIN_PATH is matched whole and VANTORA_ as a prefix, so that neither this process's
    // bundle nor its settings mix with the ones given in set.
    auto drop = [](std::string_view name) { return name == "NSBUNDLE_MAIN_PATH" || name.starts_with("VANTORA_"); };
    return std::make_unique<test_support::ChildProcess>(
        std::vector<std::string>{thisProgram(), "--gtest_filter=KeychainChild.Act"},
        test_support::environmentWith(set, drop), (logs / (std::string(app.name) + "-" + action + ".log")).string());
}

void expectPassed(test_support::ChildProcess& child, const std::string& what) {
    // Waits for the child first, so the log read below is complete. If the child did not end
    // cleanly there is no use in looking for the PASSED line.
    if (!test_support::expectCleanEnding(child.wait(std::chrono::seconds(120)), child.logPath(), what)) return;
    std::ifstream in(child.logPath());
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << what << ":\n" << log;
}

TEST_F(KeychainTest, AppsStoringAtOnceKeepTheirOwnSettingsAndARelaunchReadsThem) {
    struct Case {
        const char* what;
        std::vector<App> apps;
        // Also counts as one extra API key in the final check, for the item without an owner that
        // such a database starts with.
        bool earlierLayout;
    } cases[] = {
        {"two apps on a new database", {kVantoraTestsApp, kOtherApp}, false},
        {"four apps on a database of the earlier layout, migrated as they open it",
         {kVantoraTestsApp, kOtherApp, kUnnamedApp, kPlainProgram},
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, "0" and then "1", for its database and logs, so the second
        // does not start with the first one's items.
        fs::path dir = folder / std::to_string(n++);
        fs::create_directories(dir);
        std::string keychain = (dir / "keychain.db").string();
        if (c.earlierLayout) makeDatabaseOfTheEarlierLayout(keychain);
        std::vector<std::unique_ptr<test_support::ChildProcess>> children;
        // All children are started before any is waited for. Starting and waiting in a single loop
        // would run them one after another and test nothing about storing at once.
        for (const App& app : c.apps) children.push_back(startApp(app, "store", keychain, dir));
        for (size_t i = 0; i < children.size(); ++i) expectPassed(*children[i], c.apps[i].name);
        // The first app relaunched finds what it stored last.
        auto relaunched = startApp(c.apps.front(), "expect", keychain, dir);
        expectPassed(*relaunched, std::string(c.apps.front().name) + " relaunched");
        Connection db(keychain);
        EXPECT_EQ(db.query("PRAGMA integrity_check"), "ok\n");
        // One key for each app, and one more for the ownerless item of the earlier layout, the
        // bool adding 0 or 1: 2 + 0 = 2 in the first case and 4 + 1 = 5 in the second. Fewer would
        // mean that apps shared or lost an item, more that replacing a value added a row.
        EXPECT_EQ(db.query("SELECT count(*) FROM genp WHERE acct = 'VANTORA_API_KEY'"),
                  std::to_string(c.apps.size() + c.earlierLayout) + "\n");
    }
}

}  // namespace
