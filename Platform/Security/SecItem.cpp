/*
 * Stores keychain items in an SQLite database and serves the add, find, change and delete calls on
 * them. A call first turns its dictionary into a checked request, then finds out the owner, opens
 * its own connection, and builds one SQL statement whose numbered parameters must be bound in the
 * order in which the text was built. Rows are matched within the calling program's owner, so two
 * programs can hold the same service and account side by side. SQLite result codes are turned into
 * OSStatus values, and the code relies on errSecSuccess being zero when it tests a status with a
 * plain if.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSValue.h"
#include "Security/Security.h"

// Generic passwords are the one class that is stored. The other four are recognised so that a
// request for them gets errSecUnimplemented, while an unknown class string gets errSecParam.
NSString* const kSecClass = "class"_ns;
NSString* const kSecClassGenericPassword = "genp"_ns;
NSString* const kSecClassInternetPassword = "inet"_ns;
NSString* const kSecClassCertificate = "cert"_ns;
NSString* const kSecClassKey = "keys"_ns;
NSString* const kSecClassIdentity = "idnt"_ns;

NSString* const kSecAttrService = "svce"_ns;
NSString* const kSecAttrAccount = "acct"_ns;
NSString* const kSecAttrLabel = "labl"_ns;
// The dates are absent from kTextColumns, so a request that names one is refused with errSecParam;
// they are set by the calls themselves and appear in returned attributes.
NSString* const kSecAttrAccessible = "pdmn"_ns;
NSString* const kSecAttrCreationDate = "cdat"_ns;
NSString* const kSecAttrModificationDate = "mdat"_ns;

// These strings are stored as they are in the pdmn column, whose default in kItemsTable is spelled
// out as 'ak', so the two must stay the same.
NSString* const kSecAttrAccessibleWhenUnlocked = "ak"_ns;
NSString* const kSecAttrAccessibleAfterFirstUnlock = "ck"_ns;
NSString* const kSecAttrAccessibleWhenUnlockedThisDeviceOnly = "aku"_ns;
NSString* const kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly = "cku"_ns;
NSString* const kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly = "akpu"_ns;

NSString* const kSecValueData = "v_Data"_ns;
NSString* const kSecReturnData = "r_Data"_ns;
NSString* const kSecReturnAttributes = "r_Attributes"_ns;
NSString* const kSecMatchLimit = "m_Limit"_ns;
NSString* const kSecMatchLimitOne = "m_LimitOne"_ns;
NSString* const kSecMatchLimitAll = "m_LimitAll"_ns;

namespace {

// The text columns that an item's attributes are kept in, by attribute key.
struct Column {
    NSString* key;
    const char* name;
};
// The column names pasted into SQL text come from this table and not from the caller; the caller's
// values travel as bound parameters. A new entry also needs a column in kItemsTable, and a place
// in kSelectColumns and resultOfRow if it is to be returned.
const Column kTextColumns[] = {
    {kSecAttrService, "svce"},
    {kSecAttrAccount, "acct"},
    {kSecAttrAccessible, "pdmn"},
    {kSecAttrLabel, "labl"},
};

bool isAccessibility(NSString* value) {
    for (NSString* known :
         {kSecAttrAccessibleWhenUnlocked, kSecAttrAccessibleAfterFirstUnlock,
          kSecAttrAccessibleWhenUnlockedThisDeviceOnly, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly,
          kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly})
        if (value->isEqualToString(known)) return true;
    return false;
}

// A key that is not a string matches no constant, so readRequest ends up refusing it as unknown.
bool isKey(id key, NSString* constant) {
    auto* s = objc::dyn<NSString>(key);
    return s && s->isEqualToString(constant);
}

// A request read from a query or attribute dictionary.
struct Request {
    // The order matters: the position of a pair decides its SQL parameter number, both when the
    // statement is written and when it is bound.
    std::vector<std::pair<std::string, std::string>> text;  // column, value
    // Being optional, it tells data that was not given from data that is empty: an update with
    // empty data overwrites the stored bytes, one without data leaves them alone.
    std::optional<std::vector<uint8_t>> data;
    bool returnData = false;
    bool returnAttributes = false;
    bool limitAll = false;
    bool hasClass = false;
    // Set when a return or limit key is present at all, even with the value false, so that
    // SecItemUpdate can refuse the key itself.
    bool hasReturnOrLimit = false;
};

// Reads the dictionary. `allowData`: kSecValueData may appear; `allowResults`: return and limit keys
// may appear; `requireClass`: kSecClass must be present (and is refused when false and present).
OSStatus readRequest(NSDictionary* dict, bool requireClass, bool allowData, bool allowResults, Request& out) {
    if (!dict) return errSecParam;
    OSStatus status = errSecSuccess;
    dict->forEach([&](id key, id value) {
        // The remaining entries are still visited after a failure; returning here keeps the first
        // error from being overwritten.
        if (status != errSecSuccess) return;
        if (isKey(key, kSecClass)) {
            auto* cls = objc::dyn<NSString>(value);
            if (!requireClass || !cls)
                status = errSecParam;
            else if (cls->isEqualToString(kSecClassGenericPassword))
                out.hasClass = true;
            else if (cls->isEqualToString(kSecClassInternetPassword) || cls->isEqualToString(kSecClassCertificate) ||
                     cls->isEqualToString(kSecClassKey) || cls->isEqualToString(kSecClassIdentity))
                status = errSecUnimplemented;
            else
                status = errSecParam;
            return;
        }
        for (const Column& c : kTextColumns) {
            if (!isKey(key, c.key)) continue;
            auto* text = objc::dyn<NSString>(value);
            // The pointer comparison is enough here because c.key comes from kTextColumns, which
            // holds that very constant; the caller's own key was already compared by content.
            if (!text || (c.key == kSecAttrAccessible && !isAccessibility(text)))
                status = errSecParam;
            else
                out.text.emplace_back(c.name, text->utf8());
            return;
        }
        if (isKey(key, kSecValueData)) {
            auto* data = objc::dyn<NSData>(value);
            if (!allowData || !data)
                status = errSecParam;
            else
                out.data = data->vector();
            return;
        }
        if (isKey(key, kSecReturnData) || isKey(key, kSecReturnAttributes)) {
            auto* flag = objc::dyn<NSNumber>(value);
            if (!allowResults || !flag)
                status = errSecParam;
            else
                (isKey(key, kSecReturnData) ? out.returnData : out.returnAttributes) = flag->boolValue();
            out.hasReturnOrLimit = true;
            return;
        }
        if (isKey(key, kSecMatchLimit)) {
            auto* limit = objc::dyn<NSString>(value);
            if (!allowResults || !limit)
                status = errSecParam;
            else if (limit->isEqualToString(kSecMatchLimitAll))
                out.limitAll = true;
            else if (!limit->isEqualToString(kSecMatchLimitOne))
                status = errSecParam;
            out.hasReturnOrLimit = true;
            return;
        }
        status = errSecParam;  // a key this keychain does not know
    });
    // The missing class can only be noticed after the whole dictionary has been read, since its
    // entries come in no promised order.
    if (status == errSecSuccess && requireClass && !out.hasClass) status = errSecParam;
    return status;
}

// The database ------------------------------------------------------------------------------------

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) return false;
    // EEXIST is accepted because another process may have made the folder between the stat above
    // and this mkdir.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The layout of the database, kept in its user_version: 0 is a file made before items had owners
// (items unique by service and account), 1 the layout below.
constexpr int kLayoutVersion = 1;

// The UNIQUE rule is what makes a second add of the same owner, service and account fail. Service
// and account default to '' and not to NULL because SQLite treats NULLs as distinct in a UNIQUE
// rule, which would let items without an account pile up. The label may be NULL, which means none
// was given.
const char* const kItemsTable =
    "CREATE TABLE genp ("
    " rowid INTEGER PRIMARY KEY,"
    " agrp TEXT NOT NULL,"
    " svce TEXT NOT NULL DEFAULT '', acct TEXT NOT NULL DEFAULT '',"
    " pdmn TEXT NOT NULL DEFAULT 'ak', labl TEXT,"
    " data BLOB, cdat REAL NOT NULL, mdat REAL NOT NULL,"
    " UNIQUE (agrp, svce, acct))";

// How long a call waits for another process's transaction on the database before it answers
// errSecInteractionNotAllowed. A keychain call's own transactions last milliseconds.
constexpr int kBusyWaitMilliseconds = 2000;

// The low byte of an SQLite code is its primary code, so extended codes are covered too:
// SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
OSStatus statusOfCode(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return errSecSuccess;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return errSecDuplicateItem;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return errSecInteractionNotAllowed;
    return errSecIO;
}

// Owns one connection for the length of one call. Declare it before any Statement that uses it:
// locals are destroyed in reverse order, and sqlite3_close refuses to close a connection that
// still has unfinalized statements.
class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    ~Database() {
        if (db_) sqlite3_close(db_);
    }

    OSStatus open() {
        std::string path = security::keychainDatabasePath();
        auto slash = path.find_last_of('/');
        if (slash != std::string::npos && !makeFolders(path.substr(0, slash))) return errSecNotAvailable;
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
        // SQLite normally hands back a handle even when opening fails; it is kept in db_, so the
        // destructor releases it on this path as well.
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return errSecNotAvailable;
        // The file is the user's alone, whoever made it and whatever the umask, before anything is
        // written to it; its journal takes its mode. Narrowed by name: a descriptor of our own on the
        // file, once closed, would drop the locks that this process's other connections hold on it.
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return errSecNotAvailable;
        if ((st.st_mode & 0777) != 0600) chmod(path.c_str(), 0600);
        // Must come before the first read, which can already meet another process's lock.
        sqlite3_busy_timeout(db_, kBusyWaitMilliseconds);
        int version = 0;
        if (int rc = readVersion(&version); rc != SQLITE_OK) return statusOfCode(rc);
        // The usual case ends here without taking the write lock; only a new or earlier database
        // goes on to settleLayout.
        if (version == kLayoutVersion) return errSecSuccess;
        return settleLayout();
    }

    sqlite3* handle() const { return db_; }

private:
    int readVersion(int* version) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                *version = sqlite3_column_int(st, 0);
                rc = SQLITE_OK;
            }
        }
        // Finalizing a null statement does nothing, so this also serves the path where preparing
        // failed.
        sqlite3_finalize(st);
        return rc;
    }

    bool hasTable(const char* name) {
        sqlite3_stmt* st = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
            found = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        return found;
    }

    // Makes the table of a new database, or brings one of the earlier layout to this one, in one
    // write transaction: a process that opens the file meanwhile waits for it (as for any write), then
    // finds the work done. Items of the earlier layout have no known owner: they move to the empty
    // owner, which no process has, so no app reads, changes or deletes them.
    OSStatus settleLayout() {
        // IMMEDIATE takes the write lock at the start. The version is then read again under that
        // lock, because another process may have settled the layout after open() read it; in that
        // case the transaction commits with nothing done.
        if (int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
            return statusOfCode(rc);
        int version = 0;
        int rc = readVersion(&version);
        if (rc == SQLITE_OK && version == 0) {
            std::string work;
            // The old table is renamed first to free the name genp for the new one. The copy
            // cannot clash on the new UNIQUE rule, as service and account were already unique and
            // all the rows get the same owner.
            if (hasTable("genp"))
                work = "ALTER TABLE genp RENAME TO genp_unowned;" + std::string(kItemsTable) +
                       ";INSERT INTO genp (rowid, agrp, svce, acct, pdmn, labl, data, cdat, mdat)"
                       " SELECT rowid, '', svce, acct, pdmn, labl, data, cdat, mdat FROM genp_unowned;"
                       "DROP TABLE genp_unowned;";
            else
                work = std::string(kItemsTable) + ";";
            // The version is part of the same transaction, so a failure undoes it together with
            // the tables and the next open starts again from 0.
            work += "PRAGMA user_version = " + std::to_string(kLayoutVersion);
            rc = sqlite3_exec(db_, work.c_str(), nullptr, nullptr, nullptr);
        } else if (rc == SQLITE_OK && version != kLayoutVersion) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return errSecNotAvailable;  // a layout this keychain does not know: left as it is
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // The rollback's own result is ignored so that the caller gets the code of the step
            // that failed.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return statusOfCode(rc);
        }
        return errSecSuccess;
    }

    sqlite3* db_ = nullptr;
};

// Prepares in the constructor and finalizes in the destructor, so early returns leak nothing.
// Check ok() before stepping: after a failed prepare the statement is null.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) == SQLITE_OK;
    }
    Statement(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(st_); }
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return st_; }
    void bindText(int i, const std::string& s) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive this
        // call.
        sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int i, const std::vector<uint8_t>& b) {
        // An empty vector may have a null data pointer, and binding a null pointer stores NULL.
        // The pointer to "" with size 0 stores an empty blob instead.
        sqlite3_bind_blob(st_, i, b.empty() ? "" : static_cast<const void*>(b.data()), static_cast<int>(b.size()),
                          SQLITE_TRANSIENT);
    }
    void bindDouble(int i, double d) { sqlite3_bind_double(st_, i, d); }

private:
    sqlite3_stmt* st_ = nullptr;
    bool ok_ = false;
};

// "WHERE ..." over the owner (parameter `first`) and the request's text attributes (numbered after it).
std::string whereClause(const Request& r, int first) {
    std::string sql = " WHERE agrp = ?" + std::to_string(first);
    for (size_t i = 0; i < r.text.size(); ++i)
        sql += " AND " + r.text[i].first + " = ?" + std::to_string(first + 1 + i);
    return sql;
}

void bindText(Statement& st, const Request& r, int first) {
    for (size_t i = 0; i < r.text.size(); ++i) st.bindText(first + static_cast<int>(i), r.text[i].second);
}

// Counterpart of whereClause: pass the same request and the same `first`, or values land on the
// wrong parameters.
void bindMatches(Statement& st, const std::string& owner, const Request& r, int first) {
    st.bindText(first, owner);
    bindText(st, r, first + 1);
}

double now() { return NSDate::date()->timeIntervalSince1970(); }

// Reads columns by position, so it works only on rows selected through kSelectColumns: 0 to 3 are
// text, 4 is the data, 5 and 6 the dates. The result is null if neither flag is set, the bare data
// if only data is wanted, and otherwise a dictionary.
Ref<objc_object> resultOfRow(sqlite3_stmt* st, bool returnData, bool returnAttributes) {
    auto blob = [&]() -> Ref<NSData> {
        const void* bytes = sqlite3_column_blob(st, 4);
        int n = sqlite3_column_bytes(st, 4);
        return NSData::dataWithBytes(bytes, static_cast<size_t>(n));
    };
    if (!returnAttributes) return returnData ? Ref<objc_object>(blob()) : Ref<objc_object>();
    auto dict = NSMutableDictionary::dictionary();
    dict->setObject(kSecClassGenericPassword, kSecClass);
    NSString* keys[] = {kSecAttrService, kSecAttrAccount, kSecAttrAccessible, kSecAttrLabel};
    for (int i = 0; i < 4; ++i) {
        // A NULL column, such as a label never given, is left out of the dictionary and not
        // returned as an empty string.
        if (sqlite3_column_type(st, i) == SQLITE_NULL) continue;
        // The text is fetched before its byte count, since fetching it may convert the value and
        // so change the count.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        dict->setObject(NSStr(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(st, i)))), keys[i]);
    }
    dict->setObject(NSDate::dateWithTimeIntervalSince1970(sqlite3_column_double(st, 5)), kSecAttrCreationDate);
    dict->setObject(NSDate::dateWithTimeIntervalSince1970(sqlite3_column_double(st, 6)), kSecAttrModificationDate);
    if (returnData) dict->setObject(blob(), kSecValueData);
    return dict;
}

// The column order is a contract with resultOfRow, including its `keys` array; change them
// together.
const char* const kSelectColumns = "SELECT svce, acct, pdmn, labl, data, cdat, mdat FROM genp";

}  // namespace

// A non-empty bundle identifier wins; otherwise the resolved path of the executable is the owner.
// Changing either rule would cut programs off from items stored under the earlier owner string.
std::string security::keychainOwner() {
    if (NSBundle* main = NSBundle::mainBundle())
        if (Ref<NSString> identifier = main->bundleIdentifier(); identifier && identifier->length() > 0)
            return identifier->utf8();
    // Read once: a process's executable does not change (one replaced on disk reads " (deleted)").
    static const std::string* const program = [] {
        std::string path = objc::executablePath();
        constexpr std::string_view replaced = " (deleted)";
        // For example, "/opt/app (deleted)" loses its last 10 characters and becomes "/opt/app",
        // so a running program keeps its owner after its file is replaced.
        if (path.ends_with(replaced)) path.resize(path.size() - replaced.size());
        char real[PATH_MAX];
        // Resolving links gives one owner however the program was started. If realpath fails, the
        // unresolved path is used.
        return new std::string(!path.empty() && realpath(path.c_str(), real) ? std::string(real) : path);
    }();
    return *program;
}

// A non-empty KEYCHAIN_PATH names the database file itself, not a folder; unset or empty falls
// back to the file under the home directory.
std::string security::keychainDatabasePath() {
    const char* env = std::getenv("KEYCHAIN_PATH");
    if (env && *env) return env;
    return NSHomeDirectory()->utf8() + "/Library/Keychains/keychain-2.db";
}

OSStatus SecItemAdd(const Ref<NSDictionary>& attributes, Ref<objc_object>* result) {
    // Cleared before any check, so the caller finds nil there on the error paths.
    if (result) *result = nil;
    Request r;
    if (OSStatus s = readRequest(attributes, true, true, true, r)) return s;
    // An add concerns a single item, so asking for all matches is refused; kSecMatchLimitOne
    // passes.
    if (r.limitAll) return errSecParam;
    std::string owner = security::keychainOwner();
    // The empty owner holds the items carried over from the earlier layout, so a process without
    // an identity must stop here and not act under that name. The other calls do the same.
    if (owner.empty()) return errSecNotAvailable;
    Database db;
    if (OSStatus s = db.open()) return s;
    // Four fixed parameters come first and the text attributes start at ?5. With service and
    // account, the columns end in "svce, acct" and the values in "?5, ?6".
    std::string columns = "agrp, cdat, mdat, data", values = "?1, ?2, ?3, ?4";
    for (size_t i = 0; i < r.text.size(); ++i) {
        columns += ", " + r.text[i].first;
        values += ", ?" + std::to_string(5 + i);
    }
    Statement insert(db.handle(), "INSERT INTO genp (" + columns + ") VALUES (" + values + ")");
    if (!insert.ok()) return errSecIO;
    // One clock reading serves both dates, so a new item's creation and modification times are
    // equal.
    double t = now();
    insert.bindText(1, owner);
    insert.bindDouble(2, t);
    insert.bindDouble(3, t);
    // Without data the parameter stays unbound, which SQLite treats as NULL.
    if (r.data) insert.bindBlob(4, *r.data);
    bindText(insert, r, 5);
    if (OSStatus s = statusOfCode(sqlite3_step(insert.get()))) return s;
    if (result && (r.returnData || r.returnAttributes)) {
        Statement back(db.handle(), std::string(kSelectColumns) + " WHERE rowid = ?1");
        // The last inserted rowid is kept per connection, so adds by other processes cannot change
        // which row is read back.
        sqlite3_bind_int64(back.get(), 1, sqlite3_last_insert_rowid(db.handle()));
        if (back.ok() && sqlite3_step(back.get()) == SQLITE_ROW)
            *result = resultOfRow(back.get(), r.returnData, r.returnAttributes);
    }
    return errSecSuccess;
}

OSStatus SecItemCopyMatching(const Ref<NSDictionary>& query, Ref<objc_object>* result) {
    if (result) *result = nil;
    Request r;
    if (OSStatus s = readRequest(query, true, false, true, r)) return s;
    std::string owner = security::keychainOwner();
    if (owner.empty()) return errSecNotAvailable;
    Database db;
    if (OSStatus s = db.open()) return s;
    // Ordering by rowid makes the single-item answer repeatable: the match with the lowest rowid
    // is returned.
    Statement select(db.handle(),
                     kSelectColumns + whereClause(r, 1) + " ORDER BY rowid" + (r.limitAll ? "" : " LIMIT 1"));
    if (!select.ok()) return errSecIO;
    bindMatches(select, owner, r, 1);
    auto all = NSMutableArray::array();
    int rc;
    // The loop ends on SQLITE_DONE or on an error; rc tells them apart below, and an error
    // discards the rows gathered so far.
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        Ref<objc_object> item = resultOfRow(select.get(), r.returnData, r.returnAttributes);
        if (item)
            all->addObject(item);
        else
            all->addObject(NSNull::null());  // counted, though nothing was asked for
    }
    if (OSStatus s = statusOfCode(rc)) return s;
    if (all->count() == 0) return errSecItemNotFound;
    if (result && (r.returnData || r.returnAttributes)) {
        // With kSecMatchLimitAll the result is an array even for a single match; otherwise it is
        // the item itself.
        if (r.limitAll)
            *result = Ref<objc_object>(all.get());
        else
            *result = all->objectAtIndex(0);
    }
    return errSecSuccess;
}

OSStatus SecItemUpdate(const Ref<NSDictionary>& query, const Ref<NSDictionary>& attributesToUpdate) {
    Request match, change;
    if (OSStatus s = readRequest(query, true, false, true, match)) return s;
    if (match.hasReturnOrLimit) return errSecParam;
    if (OSStatus s = readRequest(attributesToUpdate, false, true, false, change)) return s;
    // An update must change something; otherwise only the modification date would move.
    if (change.text.empty() && !change.data) return errSecParam;
    std::string owner = security::keychainOwner();
    if (owner.empty()) return errSecNotAvailable;
    Database db;
    if (OSStatus s = db.open()) return s;
    // Numbers run through SET and on into WHERE. Changing data and label for a given service gives
    // "mdat = ?1, data = ?2, labl = ?3" and "agrp = ?4 AND svce = ?5", so firstText is 3 and next
    // ends at 4. Without data, the text starts at ?2.
    std::string sets = "mdat = ?1";
    int next = 2;
    if (change.data) sets += ", data = ?" + std::to_string(next++);
    int firstText = next;
    for (const auto& [column, value] : change.text) sets += ", " + column + " = ?" + std::to_string(next++);
    Statement update(db.handle(), "UPDATE genp SET " + sets + whereClause(match, next));
    if (!update.ok()) return errSecIO;
    update.bindDouble(1, now());
    if (change.data) update.bindBlob(2, *change.data);
    bindText(update, change, firstText);
    bindMatches(update, owner, match, next);
    // Changing service or account so that two items would coincide breaks the UNIQUE rule: the
    // answer is errSecDuplicateItem and the statement changes no rows.
    if (OSStatus s = statusOfCode(sqlite3_step(update.get()))) return s;
    // SQLite counts the rows that matched, even if the new values equal the old ones, so zero
    // means that nothing matched.
    return sqlite3_changes(db.handle()) > 0 ? errSecSuccess : errSecItemNotFound;
}

OSStatus SecItemDelete(const Ref<NSDictionary>& query) {
    Request r;
    if (OSStatus s = readRequest(query, true, false, true, r)) return s;
    // Here the flags' values are tested, so a return key set to false is accepted, unlike in
    // SecItemUpdate.
    if (r.returnData || r.returnAttributes) return errSecParam;
    std::string owner = security::keychainOwner();
    if (owner.empty()) return errSecNotAvailable;
    Database db;
    if (OSStatus s = db.open()) return s;
    // All matches go in one statement; a query with the class alone empties the owner's keychain.
    Statement del(db.handle(), "DELETE FROM genp" + whereClause(r, 1));
    if (!del.ok()) return errSecIO;
    bindMatches(del, owner, r, 1);
    if (OSStatus s = statusOfCode(sqlite3_step(del.get()))) return s;
    return sqlite3_changes(db.handle()) > 0 ? errSecSuccess : errSecItemNotFound;
}

Ref<NSString> SecCopyErrorMessageString(OSStatus status, void*) {
    switch (status) {
    case errSecSuccess: return NSStr("No error.");
    case errSecUnimplemented: return NSStr("Function or operation not implemented.");
    case errSecIO: return NSStr("I/O error.");
    case errSecParam: return NSStr("One or more parameters passed to a function were not valid.");
    case errSecAllocate: return NSStr("Failed to allocate memory.");
    case errSecNotAvailable: return NSStr("No keychain is available.");
    case errSecDuplicateItem: return NSStr("The specified item already exists in the keychain.");
    case errSecItemNotFound: return NSStr("The specified item could not be found in the keychain.");
    case errSecInteractionNotAllowed: return NSStr("User interaction is not allowed.");
    case errSecDecode: return NSStr("Unable to decode the provided data.");
    }
    // A status without a text of its own is still reported, by its number.
    return NSString::stringWithFormat("OSStatus %d", static_cast<int>(status));
}
