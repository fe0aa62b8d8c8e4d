// NSFileManager, and the file reading and writing of NSData and NSString, in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Foundation/NSData.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSValue.h"
#include "FoundationTestSupport.h"

namespace {

using foundation_test::s;

// Flattens a listing into one line so that names and order are compared in a single check. A nil
// array gives "<nil>", which keeps a failed call apart from an empty folder, which gives "".
std::string joined(const Ref<NSArray>& a) {
    if (!a) return "<nil>";
    std::string out;
    for (NSString* c : a->of<NSString>()) out += (out.empty() ? "" : ",") + c->utf8();
    return out;
}

// Gives each test a scratch folder of its own. Tests name places relative to it, and p() and ns()
// turn those names into full paths, as a std::string for POSIX calls and as an NSString for
// Foundation calls.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary directory's path ends in a slash, so the name is appended directly.
        // mkdtemp replaces the six X's in place, so tmpl must be a writable buffer and holds the
        // real path afterwards.
        std::string tmpl = NSTemporaryDirectory()->utf8() + "files-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root = NSStr(tmpl);
    }
    void TearDown() override {
        // root is still nil when SetUp could not make the folder; then there is nothing to remove
        // and p() must not be called.
        if (!root) return;
        ::chmod(p("locked").c_str(), 0755);
        // The mode has to be restored before this: a test may leave "locked" at 0555, and its
        // entries could then not be removed by an ordinary user. Where no such folder exists, the
        // chmod fails and its result is ignored.
        fm->removeItemAtPath(root);
    }
    std::string p(std::string_view rel) const { return root->stringByAppendingPathComponent(rel)->utf8(); }
    Ref<NSString> ns(std::string_view rel) const { return NSStr(p(rel)); }
    // Writes in place, not atomically. The text is a view with a length, so it may hold zero
    // bytes. A failed ASSERT here ends only this helper, and the calling test goes on.
    void write(std::string_view rel, std::string_view text) {
        ASSERT_TRUE(NSData::dataWithString(text)->writeToFile(ns(rel), false));
    }
    // Reads through the standard library, so that what Foundation wrote is checked without relying
    // on Foundation's own reading. A missing file gives "", just as an empty one does.
    std::string read(std::string_view rel) {
        std::ifstream in(p(rel));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Checks the domain, the code and the path in the error together. The path is the one the
    // caller asked for. The ASSERT leaves the helper on a nil error, before the lines below would
    // use it.
    static void expectError(const Ref<NSError>& e, long code, const std::string& path) {
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->domain()->isEqualToString("NSCocoaErrorDomain"));
        EXPECT_EQ(e->code(), code);
        EXPECT_EQ(s(Ref<NSString>(e->userInfo()->get<NSString>(NSFilePathErrorKey))), path);
    }

    NSFileManager* fm = NSFileManager::defaultManager();
    Ref<NSString> root;
};

}  // namespace

TEST(TemporaryDirectory, FollowsTMPDIRWithATrailingSlash) {
    const char* old = getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp", 1);
    // The slash is added when the variable lacks it: "/var/tmp" becomes "/var/tmp/". As the next
    // value is seen in the same process, the variable is read again after it changes.
    EXPECT_EQ(s(NSTemporaryDirectory()), "/var/tmp/");
    EXPECT_EQ(s(NSFileManager::defaultManager()->temporaryDirectory()->absoluteString()), "file:///var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(s(NSTemporaryDirectory()), "/tmp/");
    // Restored only if it was set before; otherwise it stays unset, as the test found it. The
    // checks above are EXPECTs, so a failing one still lets this line run.
    if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST_F(FilesTest, CreateListAndWalkFolders) {
    Ref<NSError> error;
    EXPECT_TRUE(fm->createDirectoryAtPath(ns("a/b/c"), true, nullptr, &error)) << s(error ? error->description() : nullptr);
    EXPECT_TRUE(fm->createDirectoryAtPath(ns("a/b/c"), true, nullptr, &error));  // existing is fine with intermediates
    // Without intermediates, a folder that already exists is an error, unlike in the call above.
    EXPECT_FALSE(fm->createDirectoryAtPath(ns("a/b/c"), false, nullptr, &error));
    expectError(error, NSFileWriteFileExistsError, p("a/b/c"));
    // The parent "x" is missing and may not be made here. The error still names the whole path
    // asked for, "x/y", and not the parent.
    EXPECT_FALSE(fm->createDirectoryAtPath(ns("x/y"), false, nullptr, &error));
    expectError(error, NSFileNoSuchFileError, p("x/y"));
    EXPECT_TRUE(fm->createDirectoryAtURL(NSURL::fileURLWithPath(ns("u"), true), false, nullptr, &error));

    write("a/z.txt", "z");
    write("a/b.txt", "b");
    write("a/b/c/deep.txt", "deep");
    bool isDir = false;
    EXPECT_TRUE(fm->fileExistsAtPath(ns("a/b"), &isDir));
    EXPECT_TRUE(isDir);
    // isDir is still true from the call above, so the check below shows that the call writes false
    // for a file and does not leave the variable alone.
    EXPECT_TRUE(fm->fileExistsAtPath(ns("a/z.txt"), &isDir));
    EXPECT_FALSE(isDir);
    EXPECT_FALSE(fm->fileExistsAtPath(ns("nope")));

    EXPECT_EQ(joined(fm->contentsOfDirectoryAtPath(ns("a"))), "b,b.txt,z.txt");
    // Sorted in each folder, a folder before what it holds.
    EXPECT_EQ(joined(fm->subpathsOfDirectoryAtPath(ns("a"))), "b,b/c,b/c/deep.txt,b.txt,z.txt");
    // A missing folder gives nil and an error, not an empty array. Its code is the one for
    // reading, which differs from the code that creating below a missing parent gives.
    EXPECT_FALSE(fm->subpathsOfDirectoryAtPath(ns("missing"), &error));
    expectError(error, NSFileReadNoSuchFileError, p("missing"));

    std::vector<std::string> seen;
    // The paths handed to the visitor are relative to the folder walked. A slash is added to
    // folders here so that the dir flag shows up in the expected list.
    fm->enumerateAtPath(ns("a"), [&](NSString* rel, bool dir, bool* skip) {
        seen.push_back(rel->utf8() + (dir ? "/" : ""));
        // Skipping keeps the walk out of this folder but does not hide the folder itself, which
        // has already been recorded.
        if (rel->isEqualToString("b/c")) *skip = true;
        return true;
    });
    // "b/c/deep.txt" is absent because of the skip, while the walk still goes on to "b.txt".
    // Sorting whole paths by byte would put "b.txt" before "b/c", since '.' comes before '/'; here
    // what a folder holds follows it directly.
    EXPECT_EQ(seen, (std::vector<std::string>{"b/", "b/c/", "b.txt", "z.txt"}));
}

TEST_F(FilesTest, CopyMoveAndRemove) {
    Ref<NSError> error;
    fm->createDirectoryAtPath(ns("src/sub"), true, nullptr);
    write("src/one.txt", "1");
    write("src/sub/two.txt", "2");
    ::chmod(p("src/sub/two.txt").c_str(), 0600);

    // "dst" does not exist yet, which a copy requires. The file two levels down shows that the
    // whole tree is copied.
    EXPECT_TRUE(fm->copyItemAtPath(ns("src"), ns("dst"), &error));
    EXPECT_EQ(read("dst/sub/two.txt"), "2");
    struct stat st{};
    ASSERT_EQ(::stat(p("dst/sub/two.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // permissions travel with the copy

    // Copying onto an existing item fails and leaves it alone.
    write("dst/one.txt", "changed");
    EXPECT_FALSE(fm->copyItemAtPath(ns("src/one.txt"), ns("dst/one.txt"), &error));
    // When the destination is taken, the error names the destination; when the source is missing,
    // as further down, it names the source.
    expectError(error, NSFileWriteFileExistsError, p("dst/one.txt"));
    EXPECT_EQ(read("dst/one.txt"), "changed");
    // A folder is not merged into an existing one either: the whole copy is refused.
    EXPECT_FALSE(fm->copyItemAtURL(NSURL::fileURLWithPath(ns("src")), NSURL::fileURLWithPath(ns("dst")), &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    EXPECT_FALSE(fm->copyItemAtPath(ns("nothing"), ns("other"), &error));
    expectError(error, NSFileReadNoSuchFileError, p("nothing"));

    EXPECT_TRUE(fm->moveItemAtPath(ns("dst"), ns("moved"), &error));
    EXPECT_FALSE(fm->fileExistsAtPath(ns("dst")));
    // "changed" was written only into "dst", so this content proves that the moved tree is that
    // one and not a fresh copy of "src".
    EXPECT_EQ(read("moved/one.txt"), "changed");
    // A move follows the same rule as a copy: it does not replace an item already at the
    // destination.
    EXPECT_FALSE(fm->moveItemAtPath(ns("moved"), ns("src"), &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);

    EXPECT_TRUE(fm->removeItemAtURL(NSURL::fileURLWithPath(ns("moved")), &error));
    EXPECT_FALSE(fm->fileExistsAtPath(ns("moved")));
    EXPECT_FALSE(fm->removeItemAtPath(ns("moved"), &error));
    expectError(error, NSFileNoSuchFileError, p("moved"));
    // The Cocoa error carries the system's own error under this key, so the errno value stays
    // available: a missing file is NSFileNoSuchFileError outside and ENOENT inside.
    auto* underlying = error->userInfo()->get<NSError>(NSUnderlyingErrorKey);
    ASSERT_TRUE(underlying);
    EXPECT_TRUE(underlying->domain()->isEqualToString("NSPOSIXErrorDomain"));
    EXPECT_EQ(underlying->code(), ENOENT);
}

TEST_F(FilesTest, UnreadableAndUnwritablePlaces) {
    Ref<NSError> error;
    // sysfs refuses new files to everyone, root included.
    if (fm->fileExistsAtPath("/sys/kernel"_ns)) {
        // Both ways of writing are tried, directly and through a temporary file. Each must report
        // the same code and the path asked for, not that of a temporary file.
        for (unsigned long options : {0ul, static_cast<unsigned long>(NSDataWritingAtomic)}) {
            EXPECT_FALSE(NSData::dataWithString("x")->writeToFile("/sys/kernel/vantora-test"_ns, options, &error));
            expectError(error, NSFileWriteNoPermissionError, "/sys/kernel/vantora-test");
        }
    }
    // Root passes over permission bits, so the refusals expected below would not happen. The skip
    // stands after the sysfs part because that part holds for root too.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not stop root";
    write("secret.txt", "s");
    ::chmod(p("secret.txt").c_str(), 0);
    EXPECT_FALSE(NSData::dataWithContentsOfFile(ns("secret.txt"), &error));
    expectError(error, NSFileReadNoPermissionError, p("secret.txt"));
    ::chmod(p("secret.txt").c_str(), 0644);

    fm->createDirectoryAtPath(ns("locked"), false, nullptr);
    write("locked/inside.txt", "i");
    ::chmod(p("locked").c_str(), 0555);
    // Mode 0555 lets the folder be entered and listed but takes no new entries, so even the
    // temporary file of an atomic write cannot be made there.
    EXPECT_FALSE(NSData::dataWithString("x")->writeToFile(ns("locked/new.txt"), NSDataWritingAtomic, &error));
    expectError(error, NSFileWriteNoPermissionError, p("locked/new.txt"));
    // Removing a file needs write permission on its folder, not on the file, so the file's own
    // mode does not help here.
    EXPECT_FALSE(fm->removeItemAtPath(ns("locked/inside.txt"), &error));
    EXPECT_EQ(error->code(), NSFileWriteNoPermissionError);
}

TEST_F(FilesTest, AtomicWritesReplaceContentAndLeaveNoTemporaryFile) {
    Ref<NSError> error;
    // The old content is longer than the new on purpose: if the file were overwritten without
    // being cut, the tail of the old text would show in the check below.
    write("data.bin", "old content that is longer");
    ::chmod(p("data.bin").c_str(), 0640);
    Ref<NSData> data = NSData::dataWithString("new");
    EXPECT_TRUE(data->writeToURL(NSURL::fileURLWithPath(ns("data.bin")), NSDataWritingAtomic, &error));
    EXPECT_EQ(read("data.bin"), "new");
    EXPECT_EQ(joined(fm->contentsOfDirectoryAtPath(root)), "data.bin");
    struct stat st{};
    ::stat(p("data.bin").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions are kept

    // Without overwriting, an existing file is an error and stays as it was.
    EXPECT_FALSE(data->writeToFile(ns("data.bin"), NSDataWritingWithoutOverwriting | NSDataWritingAtomic, &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    // A missing folder fails, and again nothing is left behind.
    EXPECT_FALSE(data->writeToFile(ns("no/such/file"), NSDataWritingAtomic, &error));
    // The error names the destination asked for, although an atomic write first works under
    // another name.
    expectError(error, NSFileNoSuchFileError, p("no/such/file"));
    EXPECT_EQ(joined(fm->contentsOfDirectoryAtPath(root)), "data.bin");
    // Only file URLs can be written.
    EXPECT_FALSE(data->writeToURL(NSURL::URLWithString("https://h/x"), 0, &error));
    EXPECT_TRUE(error);
}

// A process that ends (exit or quick_exit) while one of its threads writes a file atomically leaves
// that file complete or absent: neither part of it at its path nor the hidden file it was being
// written under.
class AtomicWriteCut : public FilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AtomicWriteCut, ByTheProcesssEndLeavesNothingHalfWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 16 << 20 is 16777216 bytes, enough for a write to last long enough to be seen and cut short
    // by the end of the process.
    constexpr size_t kSize = 16 << 20;
    // quick_exit runs neither the atexit handlers nor the destructors of static objects, while
    // exit runs both, so the two ends give a running writer different conditions.
    bool quick = GetParam();
    std::string folder = p("written");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // The death test runs in a new process of this program, which runs the test again up to it (with
    // a scratch folder of its own): it writes in this one's folder, which it finds in the environment.
    if (!std::getenv("ATOMIC_WRITE_FOLDER")) ::setenv("ATOMIC_WRITE_FOLDER", folder.c_str(), 1);
    // The child ends with 0 only if it saw a temporary file. If 200000 looks find none it ends
    // with 2, so the test fails instead of passing without having cut a write.
    EXPECT_EXIT(
        {
            std::string into = std::getenv("ATOMIC_WRITE_FOLDER");
            std::thread([into] {
                Ref<NSData> bytes = NSData::dataWithString(std::string(kSize, 'x'));
                // The loop has no end, so a new write starts as soon as one is done, until the
                // process ends. The thread can therefore never be joined and is detached, and it
                // holds its own copy of the folder's path.
                for (;;) bytes->writeToFile(NSStr(into + "/big.bin"), NSDataWritingAtomic);
            }).detach();
            // The process ends as soon as a write is under way.
            bool writing = false;
            for (int i = 0; i < 200000 && !writing; ++i) {
                // With an error code, a folder that cannot be opened gives an empty listing for
                // this look instead of an exception.
                std::error_code ec;
                for (const auto& entry : std::filesystem::directory_iterator(into, ec))
                    if (entry.path().filename().string().ends_with(".tmp")) writing = true;
            }
            if (quick) std::quick_exit(writing ? 0 : 2);
            std::exit(writing ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("ATOMIC_WRITE_FOLDER");
    // An empty folder passes, since the process may end before the first write is complete. What
    // is there must be named "big.bin" and have its full size, so the final name may appear only
    // once all the bytes are written.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "big.bin") << "left behind: " << entry.path();
        if (entry.path().filename() == "big.bin") {
            EXPECT_EQ(std::filesystem::file_size(entry.path()), kSize);
        }
    }
}
// Runs the test once for each way of ending. The function gives the cases readable names in place
// of the default numbers.
INSTANTIATE_TEST_SUITE_P(Ends, AtomicWriteCut, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "quick_exit" : "exit"; });

TEST_F(FilesTest, StringsReadAndWriteInAnEncoding) {
    Ref<NSError> error;
    Ref<NSString> text = NSStr("héllo\n");
    EXPECT_TRUE(text->writeToURL(NSURL::fileURLWithPath(ns("t.txt")), true, NSUTF8StringEncoding, &error));
    EXPECT_EQ(s(NSString::stringWithContentsOfFile(ns("t.txt"), NSUTF8StringEncoding, &error)), "héllo\n");
    // The byte 0xFF occurs nowhere in valid UTF-8, so the file can be read but not decoded. That
    // has an error code of its own, apart from the one for a missing file.
    write("bad.txt", "\xFF\xFE\xFD");
    EXPECT_FALSE(NSString::stringWithContentsOfFile(ns("bad.txt"), NSUTF8StringEncoding, &error));
    EXPECT_EQ(error->code(), NSFileReadInapplicableStringEncodingError);
    EXPECT_FALSE(NSString::stringWithContentsOfFile(ns("none.txt"), NSUTF8StringEncoding, &error));
    expectError(error, NSFileReadNoSuchFileError, p("none.txt"));
    EXPECT_FALSE(NSData::dataWithContentsOfFile(root, &error));  // a folder is not a file
    EXPECT_TRUE(error);
    // This local variable hides the fixture's read() for the rest of the test.
    Ref<NSData> read = NSData::dataWithContentsOfURL(NSURL::fileURLWithPath(ns("t.txt")), &error);
    ASSERT_TRUE(read);
    // Seven bytes for six characters: "é" takes two bytes in UTF-8, and the newline counts as one.
    EXPECT_EQ(read->length(), 7u);
}

// A file is read whole whatever its size says: sizes around the reader's steps, and a file of /proc
// whose size says nothing.
TEST_F(FilesTest, DataReadsWholeFilesOfEverySize) {
    // The sizes lie one below, at and one above 65536. 200001 is three times 65536 and 3393 more,
    // so it takes several full steps and a partial one. Size 0 must give empty data, not nil.
    for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200001)}) {
        std::string bytes(size, '\0');
        // The term i * 131 alone repeats every 256 bytes, so each block of 65536 would look the
        // same. Adding i / 251 breaks that: byte 0 is 0, while byte 65536 is 261 & 0xFF, which is
        // 5. A block read twice or out of order therefore shows.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        write("sized.bin", bytes);
        // Declared inside the loop so that each size starts with a nil error, which a successful
        // read must leave nil.
        Ref<NSError> error;
        Ref<NSData> data = NSData::dataWithContentsOfFile(ns("sized.bin"), &error);
        ASSERT_TRUE(data) << size;
        EXPECT_FALSE(error) << size;
        EXPECT_EQ(data->length(), size);
        EXPECT_TRUE(data->view() == bytes) << size;
    }
    struct stat st{};
    ASSERT_EQ(::stat("/proc/self/status", &st), 0);
    // Makes sure of the condition this case depends on: the reported size is 0 although the file
    // has content, so a reader that trusted the size would return nothing.
    ASSERT_EQ(st.st_size, 0);
    Ref<NSData> status = NSData::dataWithContentsOfFile(NSStr("/proc/self/status"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->view().substr(0, 5), "Name:");
    // The newline ties the match to the start of a line, so "PPid:" does not count. Finding this
    // later line shows that the reading went on past the first one.
    EXPECT_NE(status->view().find("\nPid:"), std::string_view::npos);
}

TEST_F(FilesTest, AttributesAndFileCreation) {
    Ref<NSError> error;
    // The permissions are passed along with the content, and 0600 differs from the usual 0644, so
    // the check below can tell that they were applied.
    EXPECT_TRUE(fm->createFileAtPath(ns("f.txt"), NSData::dataWithString("12345"),
                                     NSDictionary::dictionaryWithPairs({{NSFilePosixPermissions, NSInt(0600)}})));
    Ref<NSDictionary> attrs = fm->attributesOfItemAtPath(ns("f.txt"), &error);
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->get<NSNumber>(NSFileSize)->longLongValue(), 5);
    EXPECT_EQ(attrs->get<NSNumber>(NSFilePosixPermissions)->intValue(), 0600);
    EXPECT_EQ(attrs->objectForKey(NSFileType), NSFileTypeRegular);
    auto* modified = attrs->get<NSDate>(NSFileModificationDate);
    ASSERT_TRUE(modified);
    // The file was made a moment ago; 600 seconds leave room for a file system clock that differs
    // from the local one.
    EXPECT_LT(std::abs(modified->timeIntervalSince1970() - static_cast<double>(time(nullptr))), 600.0);

    // The half second shows that the fraction is kept when the date is set and read back. One half
    // has an exact binary form, so the comparison below loses nothing to rounding.
    Ref<NSDate> when = NSDate::dateWithTimeIntervalSince1970(1000000000.5);
    EXPECT_TRUE(fm->setAttributes(NSDictionary::dictionaryWithPairs({{NSFilePosixPermissions, NSInt(0644)},
                                                                      {NSFileModificationDate, when}}),
                                  ns("f.txt"), &error));
    attrs = fm->attributesOfItemAtPath(ns("f.txt"));
    EXPECT_EQ(attrs->get<NSNumber>(NSFilePosixPermissions)->intValue(), 0644);
    EXPECT_DOUBLE_EQ(attrs->get<NSDate>(NSFileModificationDate)->timeIntervalSince1970(), 1000000000.5);
    EXPECT_EQ(fm->attributesOfItemAtPath(root)->objectForKey(NSFileType), NSFileTypeDirectory);
    EXPECT_FALSE(fm->attributesOfItemAtPath(ns("none"), &error));
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);

    EXPECT_EQ(fm->contentsAtPath(ns("f.txt"))->view(), "12345");
    EXPECT_FALSE(fm->contentsAtPath(ns("none")));
    EXPECT_TRUE(fm->createSymbolicLinkAtPath(ns("link"), ns("f.txt")));
    // The attributes are those of the link itself. If the link were followed, the type would be
    // that of "f.txt", a regular file.
    EXPECT_EQ(fm->attributesOfItemAtPath(ns("link"))->objectForKey(NSFileType), NSFileTypeSymbolicLink);
    EXPECT_EQ(s(fm->destinationOfSymbolicLinkAtPath(ns("link"))), p("f.txt"));
}

// What the platform makes at or below a place kept for its owner alone gives the group and others
// nothing, however it is made; elsewhere, and once the place is no longer kept so, files and folders
// get the usual modes.
TEST_F(FilesTest, PlacesKeptForTheirOwnerAloneGetOnlyTheOwnersPermissions) {
    // lstat reports on the item itself and not on a link's target. If it fails, the result is 01,
    // which matches no expected mode, so a missing file shows up as a mismatch.
    auto mode = [this](std::string_view rel) {
        struct stat st {};
        return ::lstat(p(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 01;
    };
    ASSERT_TRUE(fm->createDirectoryAtPath(ns("private"), false, nil));
    ::chmod(p("private").c_str(), 0700);
    write("shared.txt", "0644 before");
    ::chmod(p("shared.txt").c_str(), 0644);
    write("private/old.txt", "0644 before");
    ::chmod(p("private/old.txt").c_str(), 0644);
    ASSERT_TRUE(fm->createDirectoryAtPath(ns("source/inner"), true, nil));
    // The source gets 0664 below, so there are bits for the group and for others that the copy has
    // to drop.
    write("source/inner/a.txt", "a");
    ::chmod(p("source/inner/a.txt").c_str(), 0664);
    {
        // A place counts as kept for its owner from here to the end of the block, when both
        // objects are destroyed. The path may be a folder, which covers everything below it, or a
        // single file that does not exist yet, like "kept.vhs".
        foundation::OwnerOnlyScope privately(p("private"));
        foundation::OwnerOnlyScope oneFile(p("kept.vhs"));
        // Only the path matters, as "private/x" does not exist. Matching goes by whole path
        // components: "private-other" begins with the same letters but is not below "private".
        EXPECT_TRUE(foundation::isOwnerOnly(p("private/x/y")));
        EXPECT_FALSE(foundation::isOwnerOnly(p("private-other/x")));
        ASSERT_TRUE(NSData::dataWithString("atomic")->writeToFile(ns("private/atomic.json"), NSDataWritingAtomic));
        ASSERT_TRUE(NSData::dataWithString("in place")->writeToFile(ns("private/inplace.txt"), false));
        ASSERT_TRUE(fm->createDirectoryAtPath(ns("private/deep/er"), true, nil));
        // Normally permissions travel with a copy. Here the rule of the place wins: "a.txt" goes
        // from 0664 to 0600, and its folders end up at 0700.
        ASSERT_TRUE(fm->copyItemAtPath(ns("source"), ns("private/copy")));
        ASSERT_TRUE(fm->copyItemAtPath(ns("shared.txt"), ns("private/shared-copy.txt")));
        ASSERT_TRUE(NSData::dataWithString("kept")->writeToFile(ns("kept.vhs"), NSDataWritingAtomic));
        // A file replaced there loses what it gave the others.
        ASSERT_TRUE(NSData::dataWithString("again")->writeToFile(ns("private/old.txt"), NSDataWritingAtomic));
        write("private/atomic.json", "rewritten");  // in place, over a file of its own
    }
    struct Expected {
        const char* path;
        unsigned mode;
    };
    const Expected expected[] = {
        {"private/atomic.json", 0600}, {"private/inplace.txt", 0600},       {"private/deep", 0700},
        {"private/deep/er", 0700},     {"private/copy", 0700},              {"private/copy/inner", 0700},
        {"private/copy/inner/a.txt", 0600}, {"private/shared-copy.txt", 0600}, {"private/old.txt", 0600},
        {"kept.vhs", 0600},
    };
    // The modes are looked at after the block has ended, so they also show that the files keep
    // them once the place is released.
    for (const Expected& e : expected) EXPECT_EQ(mode(e.path), e.mode) << e.path;
    // Beside the places, and once they are no longer kept so, the usual modes.
    ASSERT_TRUE(NSData::dataWithString("x")->writeToFile(ns("beside.txt"), NSDataWritingAtomic));
    ASSERT_TRUE(NSData::dataWithString("x")->writeToFile(ns("private/later.txt"), NSDataWritingAtomic));
    // 0022 holds only write bits for the group and others, and 0644 has neither, so the result is
    // 0644. The term follows the usual umask of 022.
    EXPECT_EQ(mode("beside.txt"), 0644u & ~0022u);
    EXPECT_EQ(mode("private/later.txt"), 0644u & ~0022u);
    // The folder itself still has mode 0700 here. What counts is a live OwnerOnlyScope, not the
    // permissions found on disk.
    EXPECT_FALSE(foundation::isOwnerOnly(p("private")));
}

// The hidden file that a writer killed mid-write leaves is removed by the next look at its folder,
// once its process is gone; a live process's, a name that only looks like one, and other files stay.
TEST_F(FilesTest, HiddenFilesOfWritersThatNoLongerLiveAreRemoved) {
    // Gives a process number that was real and is now gone. The child leaves through _exit so that
    // it runs none of the test program's cleanup, and waitpid is needed because an ended child
    // keeps its number until it has been waited for.
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // Builds a name in the writer's pattern: for "mine.vhs" and process 1234 it is
    // ".mine.vhs.1234.23.0a1b2c3d.tmp". The file's own name may contain dots and spaces, as the
    // cases below do.
    auto hidden = [](const std::string& name, pid_t pid) { return "." + name + "." + std::to_string(pid) + ".23.0a1b2c3d.tmp"; };
    struct Left {
        std::string name;
        bool removed;
    };
    // Each case that must stay differs from a removable name in one respect, so a failure points
    // to the part of the pattern or the process check that is too loose.
    const Left left[] = {
        {hidden("App_Plain Table.vhs", gone), true},
        {hidden("viewhierarchy.zip", gone), true},
        {hidden("mine.vhs", ::getpid()), false},   // this process's own
        {hidden("parent.vhs", ::getppid()), false},  // a live process's
        {"." + std::to_string(gone) + ".23.0a1b2c3d.tmp", false},  // no name before the pieces
        {".x.vhs." + std::to_string(gone) + ".23.0A1B2C3D.tmp", false},  // not the writer's digits
        {"x.vhs." + std::to_string(gone) + ".23.0a1b2c3d.tmp", false},   // not hidden
        {"App_Plain Table.vhs", false},
    };
    ASSERT_TRUE(fm->createDirectoryAtPath(ns("out"), false, nil));
    for (const Left& l : left) write("out/" + l.name, "part");
    // The count must equal the number of entries marked true, which is two. The loop below then
    // checks that they were the right two.
    EXPECT_EQ(foundation::removeAbandonedPendingFiles(p("out")), 2u);
    for (const Left& l : left) EXPECT_EQ(fm->fileExistsAtPath(ns("out/" + l.name)), !l.removed) << l.name;
    // A folder that does not exist counts as having nothing to remove.
    EXPECT_EQ(foundation::removeAbandonedPendingFiles(p("no-such-folder")), 0u);
}
