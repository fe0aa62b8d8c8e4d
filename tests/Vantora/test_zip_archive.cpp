// KZTZipArchive, read back with python's zipfile: entry names relative to the folder (with or without
// its name in front), empty folders as folder entries, the archive skipped inside its own folder,
// UTF-8 names, modification times and permissions, every file deflated whatever it holds, and entries
// that fail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "Packaging/KZTZipArchive.h"
#include "PackagingTestSupport.h"
#include "support/TestNames.h"

namespace {

using packaging_test::ScratchFolder;
using packaging_test::zipfileListing;

void writeFile(const std::string& path, const std::string& content) {
    Ref<NSString> p = NSStr(path);
    NSFileManager::defaultManager()->createDirectoryAtPath(p->stringByDeletingLastPathComponent(), true, nil);
    NSFileManager::defaultManager()->createFileAtPath(p, NSData::dataWithString(content));
}

// A folder "Doc" holding files at two depths, an empty folder, and a name in Greek.
struct Tree {
    ScratchFolder folder;
    std::string doc = folder / "Doc";
    Tree() {
        writeFile(doc + "/b.txt", "bee");
        writeFile(doc + "/a/inner.json", "{}");
        writeFile(doc + "/\xCE\xB1\xCE\xB2.txt", "alpha beta");
        NSFileManager::defaultManager()->createDirectoryAtPath(NSStr(doc + "/empty"), true, nil);
    }
};

struct DirectoryCase {
    const char* what;
    bool keepDirectoryName;
    std::string listing;
};

const DirectoryCase kDirectoryCases[] = {
    {"entries relative to the folder", false, "a/inner.json\nb.txt\nempty/\n\xCE\xB1\xCE\xB2.txt\n"},
    {"entries with the folder's name in front", true, "Doc/a/inner.json\nDoc/b.txt\nDoc/empty/\nDoc/\xCE\xB1\xCE\xB2.txt\n"},
};

class ZipArchiveDirectories : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ZipArchiveDirectories, ZipsTheFolder) {
    const DirectoryCase& c = GetParam();
    Tree tree;
    std::string archive = tree.folder / "out.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(tree.doc), NSStr(archive), c.keepDirectoryName));
    EXPECT_EQ(zipfileListing(archive), c.listing);
}

INSTANTIATE_TEST_SUITE_P(Table, ZipArchiveDirectories, ::testing::ValuesIn(kDirectoryCases), test_support::NameFromWhat());

TEST(ZipArchive, EntriesCarryTheirNamesTimesAndPermissions) {
    Tree tree;
    chmod((tree.doc + "/b.txt").c_str(), 0640);
    struct timespec times[2] = {{0, 0}, {1600000000, 0}};  // 2020-09-13
    utimensat(AT_FDCWD, (tree.doc + "/b.txt").c_str(), times, 0);
    std::string archive = tree.folder / "out.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(tree.doc), NSStr(archive), false));
    std::string out = dump_test::pythonOnFile(archive, R"PY(
import zipfile, time
z = zipfile.ZipFile(FILE)
b = z.getinfo('b.txt')
local = time.localtime(1600000000)
print(b.create_system, oct((b.external_attr >> 16) & 0o7777), b.compress_type == zipfile.ZIP_DEFLATED)
print(b.date_time[:5] == (local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min))
greek = [i for i in z.infolist() if i.filename.endswith('.txt') and i.filename != 'b.txt'][0]
print(greek.flag_bits & 0x800 != 0, z.read(greek).decode())
print((z.getinfo('empty/').external_attr >> 16) & 0o170000 == 0o040000)
)PY");
    EXPECT_EQ(out, "3 0o640 True\nTrue\nTrue alpha beta\nTrue\n");
}

// Images, archives and packages are deflated like any other file (a reader may rely on every member
// being a deflate entry), and so is a file of 0 bytes.
TEST(ZipArchive, EveryFileIsDeflatedWhateverItHolds) {
    ScratchFolder folder;
    std::string doc = folder / "Doc";
    for (const char* name : {"shot.png", "thumb.JPG", "inner.viewhierarchy.zip", "old.vhs", "doc.json", "png", "a.zip/notes"})
        writeFile(doc + "/" + name, std::string("content of ") + name);
    writeFile(doc + "/empty.png", "");
    std::string archive = folder / "out.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(doc), NSStr(archive), false));
    std::string out = dump_test::pythonOnFile(archive, R"PY(
import zipfile
z = zipfile.ZipFile(FILE)
print(z.testzip())
for i in sorted(z.infolist(), key=lambda i: i.filename):
    expected = b'' if i.filename == 'empty.png' else b'content of ' + i.filename.encode()
    print(i.filename, 'stored' if i.compress_type == zipfile.ZIP_STORED else 'deflated' if i.compress_type == zipfile.ZIP_DEFLATED else i.compress_type, z.read(i) == expected)
)PY");
    EXPECT_EQ(out,
              "None\na.zip/notes deflated True\ndoc.json deflated True\nempty.png deflated True\ninner.viewhierarchy.zip deflated True\n"
              "old.vhs deflated True\npng deflated True\nshot.png deflated True\nthumb.JPG deflated True\n");
}

// Members are deflated several at once ahead of the writer: more files than workers, of very
// different sizes (the small ones finish first), come out in the folder's order, each whole, and
// zip's own test of the archive (checksums, sizes) passes.
TEST(ZipArchive, ManyMembersDeflatedAtOnceKeepTheirOrderAndContent) {
    ScratchFolder folder;
    std::string doc = folder / "Doc";
    for (int i = 0; i < 24; ++i) {
        std::string body;
        size_t size = (i % 3 == 0) ? 3'000'000 : static_cast<size_t>(i) * 7;
        for (size_t k = 0; body.size() < size; ++k) body += std::to_string(i * 1'000'003 + k * k) + ",";
        char name[32];
        std::snprintf(name, sizeof name, "m%02d.json", i);
        writeFile(doc + "/" + name, body);
    }
    writeFile(doc + "/shot.png", "deflated too");
    std::string archive = folder / "out.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(doc), NSStr(archive), false));
    std::string out = dump_test::pythonOnFile(archive, R"PY(
import zipfile, os
z = zipfile.ZipFile(FILE)
print(z.testzip())
names = [i.filename for i in z.infolist()]
print(names == sorted(names), len(names))
folder = os.path.join(os.path.dirname(FILE), 'Doc')
print(all(z.read(n) == open(os.path.join(folder, n), 'rb').read() for n in names))
)PY");
    EXPECT_EQ(out, "None\nTrue 25\nTrue\n");
}

// How a member is made ahead of its archive: deflated from its file once written, or written from
// memory and deflated from the same bytes.
struct AheadCase {
    const char* what;
    void (*make)(const std::string& path, const std::string& content);
};

const AheadCase kAheadCases[] = {
    {"deflated from the file",
     [](const std::string& path, const std::string& content) {
         writeFile(path, content);
         KZTZipArchivePrepareMember(path);
     }},
    {"written and deflated from memory",
     [](const std::string& path, const std::string& content) {
         Ref<NSData> data = NSData::dataWithString(content);
         ASSERT_TRUE(KZTZipArchiveWriteMember(path, data.get()));
     }},
};

class ZipArchiveAhead : public ::testing::TestWithParam<AheadCase> {};

// Members deflated ahead of the archive: one whose file is unchanged goes in as it was made, one whose
// file was replaced (another inode), rewritten in place or removed since is not taken, so every member
// holds its file as the archive finds it; a second archive deflates them anew. A member made ahead is
// what the archive takes, not the file read again: a file changed behind the archive's back (the same
// inode, size and modification time) still goes in as it was made.
TEST_P(ZipArchiveAhead, MembersDeflatedAheadAreTakenOnlyForTheFileTheyWereMadeFrom) {
    const AheadCase& c = GetParam();
    ScratchFolder folder;
    std::string doc = folder / "Doc";
    NSFileManager::defaultManager()->createDirectoryAtPath(NSStr(doc), true, nil);
    const std::pair<const char*, std::string> members[] = {
        {"kept.png", std::string(100'000, 'k')}, {"replaced.json", "the first content"}, {"rewritten.txt", "aaaa"},
        {"gone.zip", "soon gone"},              {"taken.json", "made ahead"}};
    for (const auto& [name, content] : members) c.make(doc + "/" + name, content);
    for (const auto& [name, content] : members) {
        std::FILE* f = std::fopen((doc + "/" + name).c_str(), "rb");
        ASSERT_TRUE(f) << name;
        std::string read(content.size() + 1, '\0');
        read.resize(std::fread(read.data(), 1, read.size(), f));
        std::fclose(f);
        EXPECT_EQ(read, content) << name;
    }
    writeFile(doc + "/replaced.json", "the second content, longer");  // a new file under the name
    auto overwriteInPlace = [](const std::string& path, const char* text, const struct timespec& modified) {
        FILE* f = std::fopen(path.c_str(), "r+b");  // the same file, the same size
        ASSERT_TRUE(f);
        std::fputs(text, f);
        std::fclose(f);
        struct timespec times[2] = {{0, UTIME_OMIT}, modified};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    overwriteInPlace(doc + "/rewritten.txt", "bbbb", {1600000000, 0});
    struct stat taken {};
    ASSERT_EQ(stat((doc + "/taken.json").c_str(), &taken), 0);
    overwriteInPlace(doc + "/taken.json", "MADE AHEAD", taken.st_mtim);
    std::remove((doc + "/gone.zip").c_str());
    const char* script = R"PY(
import zipfile, os
z = zipfile.ZipFile(FILE)
print(z.testzip())
folder = os.path.join(os.path.dirname(FILE), 'Doc')
for i in sorted(z.infolist(), key=lambda i: i.filename):
    print(i.filename, i.compress_type == zipfile.ZIP_DEFLATED, z.read(i) == open(os.path.join(folder, i.filename), 'rb').read(), z.read(i)[:10])
)PY";
    const std::string kept = "kept.png True True b'kkkkkkkkkk'\nreplaced.json True True b'the second'\nrewritten.txt True True b'bbbb'\n";
    std::string archive = folder / "out.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(doc), NSStr(archive), false));
    EXPECT_EQ(dump_test::pythonOnFile(archive, script), "None\n" + kept + "taken.json True False b'made ahead'\n");
    std::string again = folder / "again.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(doc), NSStr(again), false));
    EXPECT_EQ(dump_test::pythonOnFile(again, script), "None\n" + kept + "taken.json True True b'MADE AHEAD'\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ZipArchiveAhead, ::testing::ValuesIn(kAheadCases), test_support::NameFromWhat());

TEST(ZipArchive, TheArchiveInsideItsFolderIsLeftOut) {
    Tree tree;
    std::string archive = tree.doc + "/self.zip";
    ASSERT_TRUE(KZTZipArchive::zipDirectory(NSStr(tree.doc), NSStr(archive), false));
    EXPECT_EQ(zipfileListing(archive).find("self.zip"), std::string::npos);
}

TEST(ZipArchive, FilesGoUnderTheirLastComponentAndAMissingOneFails) {
    Tree tree;
    std::string archive = tree.folder / "list.zip";
    Ref<NSArray> paths = NSArray::of(NSStr(tree.doc + "/a/inner.json"), NSStr(tree.doc + "/missing.png"), NSStr(tree.doc + "/b.txt"));
    EXPECT_FALSE(KZTZipArchive::zipFiles(paths, NSStr(archive)));
    EXPECT_EQ(zipfileListing(archive), "inner.json\nb.txt\n");  // written with what could be added
    Ref<NSArray> good = NSArray::of(NSStr(tree.doc + "/b.txt"));
    EXPECT_TRUE(KZTZipArchive::zipFiles(good, NSStr(archive)));  // an existing archive is replaced
    EXPECT_EQ(zipfileListing(archive), "b.txt\n");
}

TEST(ZipArchive, AFolderThatIsNotThereMakesNoArchive) {
    ScratchFolder folder;
    EXPECT_FALSE(KZTZipArchive::zipDirectory(NSStr(folder / "nothing"), NSStr(folder / "out.zip"), false));
    EXPECT_FALSE(KZTZipArchive::zipDirectory(NSStr(folder.path), NSStr(folder / "no/such/dir/out.zip"), false));
}

// An archive being written when the process ends (by quick_exit, as the app ends, with its workers
// still at work) is complete or absent: never part of one at its path, nor a hidden file left.
TEST(ZipArchive, AnArchiveCutByTheProcesssEndIsNotLeftHalfWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    std::string source = folder / "source", out = folder / "out";
    writeFile(source + "/big.bin", std::string(8 << 20, 'x'));
    writeFile(source + "/small.txt", "small");
    NSFileManager::defaultManager()->createDirectoryAtPath(NSStr(out), true, nil);
    // The death test runs in a new process of this program, which runs the test again up to it: it
    // takes this one's folder from the environment.
    if (!std::getenv("ZIP_CUT_FOLDER")) ::setenv("ZIP_CUT_FOLDER", folder.path.c_str(), 1);
    EXPECT_EXIT(
        {
            std::string root = std::getenv("ZIP_CUT_FOLDER");
            std::thread([root] {
                for (;;) KZTZipArchive::zipDirectory(NSStr(root + "/source"), NSStr(root + "/out/package.vhs"), false);
            }).detach();
            // The process ends as soon as the first archive is under way.
            bool writing = false;
            for (int i = 0; i < 200000 && !writing; ++i) {
                std::error_code ec;
                writing = std::filesystem::directory_iterator(root + "/out", ec) != std::filesystem::directory_iterator();
            }
            std::quick_exit(writing ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("ZIP_CUT_FOLDER");
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        EXPECT_EQ(entry.path().filename(), "package.vhs") << "left behind: " << entry.path();
        if (entry.path().filename() == "package.vhs") {
            EXPECT_EQ(zipfileListing(entry.path().string()), "big.bin\nsmall.txt\n");
        }
    }
}

}  // namespace
