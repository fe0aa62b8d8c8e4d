#include "Packaging/KZTZipArchive.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSFileManager.h"

namespace {

constexpr unsigned long kMadeOnUnix = (3u << 8) | 30u;  // version made by: Unix, zip 3.0
constexpr unsigned long kUTF8Names = 1u << 11;           // general purpose flag bit 11
constexpr unsigned long kDOSDirectory = 0x10;
constexpr size_t kChunk = 256 * 1024;

bool isValidUTF8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

zip_fileinfo fileInfo(const struct stat& st) {
    zip_fileinfo info{};
    struct tm local {};
    time_t when = st.st_mtime;
    localtime_r(&when, &local);
    if (local.tm_year + 1900 < 1980) {  // the format's dates start in 1980
        local = {};
        local.tm_year = 80;
        local.tm_mday = 1;
    }
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    info.dosDate = 0;
    info.external_fa = (static_cast<unsigned long>(st.st_mode) & 0xFFFFu) << 16;
    if (S_ISDIR(st.st_mode)) info.external_fa |= kDOSDirectory;
    return info;
}

// One archive being written: under a hidden name beside its path until it is closed whole, so that
// its path holds the complete archive or what was there before, never part of one (a process that
// ends while it writes leaves nothing of it).
class Writer {
public:
    explicit Writer(const std::string& path) : file_(path) {
        if (file_.error()) return;
        // The archive writes through the hidden file's own descriptor: a file opened again by its name
        // could be made anew after the process's end removed it.
        fd_ = file_.fd();
        zlib_filefunc64_def functions;
        fill_fopen64_filefunc(&functions);
        functions.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf {
            int fd = ::dup(*static_cast<int*>(opaque));
            if (fd < 0) return nullptr;
            FILE* f = ::fdopen(fd, "wb");
            if (!f) ::close(fd);
            return f;
        };
        functions.opaque = &fd_;
        zip_ = zipOpen2_64(file_.path().c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
        struct stat st {};
        if (zip_ && fstat(fd_, &st) == 0) {
            device_ = st.st_dev;
            inode_ = st.st_ino;
        }
    }
    bool isOpen() const { return zip_ != nullptr; }
    bool isArchive(const struct stat& st) const { return st.st_dev == device_ && st.st_ino == inode_; }

    bool addFolder(const std::string& name, const struct stat& st) {
        std::string entry = name.back() == '/' ? name : name + "/";
        zip_fileinfo info = fileInfo(st);
        if (!open(entry, info, false)) return false;
        return zipCloseFileInZip(zip_) == ZIP_OK;
    }

    bool addFile(const std::string& name, const std::string& path, const struct stat& st) {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) return false;
        zip_fileinfo info = fileInfo(st);
        bool ok = open(name, info, static_cast<unsigned long long>(st.st_size) >= 0xFFFFFFFFull);
        if (ok) {
            std::vector<char> buffer(kChunk);
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
                if (zipWriteInFileInZip(zip_, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
                    ok = false;
                    break;
                }
            if (std::ferror(in)) ok = false;
            if (zipCloseFileInZip(zip_) != ZIP_OK) ok = false;
        }
        std::fclose(in);
        return ok;
    }

    // A member deflated beforehand (raw deflate, the archive's own settings): its bytes go in as they
    // are, with the size and checksum of what they came from.
    bool addDeflated(const std::string& name, const struct stat& st, const std::string& deflated, uint32_t crc,
                     unsigned long long size) {
        if (!open(name, fileInfo(st), size >= 0xFFFFFFFFull, true)) return false;
        bool ok = true;
        for (size_t at = 0; ok && at < deflated.size(); at += kChunk) {
            size_t n = std::min(kChunk, deflated.size() - at);
            ok = zipWriteInFileInZip(zip_, deflated.data() + at, static_cast<unsigned>(n)) == ZIP_OK;
        }
        return zipCloseFileInZipRaw64(zip_, size, crc) == ZIP_OK && ok;
    }

    // Closes the archive and puts it at its path; one that did not close is removed.
    bool close() {
        if (!zip_) return false;
        bool ok = zipClose(zip_, nullptr) == ZIP_OK;
        zip_ = nullptr;
        if (!ok) {
            file_.abandon();
            return false;
        }
        return file_.commit() == 0;
    }
    ~Writer() {
        if (zip_) zipClose(zip_, nullptr);
    }

private:
    // `raw`: the bytes written are the member's deflated already.
    bool open(const std::string& name, const zip_fileinfo& info, bool zip64, bool raw = false) {
        unsigned long flags = isValidUTF8(name) ? kUTF8Names : 0;
        return zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                       Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix, flags, zip64 ? 1 : 0) == ZIP_OK;
    }

    foundation::PendingFile file_;
    int fd_ = -1;
    zipFile zip_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// What goes into an archive, in order.
struct Entry {
    std::string name, path;  // path empty for a folder
    struct stat st {};
};

// A file read and deflated whole.
struct Deflated {
    bool ok = false;
    std::string bytes;
    uint32_t crc = 0;
    unsigned long long size = 0;
};

// Files up to this size are read and deflated whole, several at once (at most a few times this much
// memory at a time); larger ones stream through the archive on the calling thread.
constexpr long long kDeflateWholeLimit = 64ll * 1024 * 1024;

bool deflatesWhole(const Entry& e) {
    return !e.path.empty() && e.st.st_size <= kDeflateWholeLimit;
}

// Bytes deflated whole as a member (raw deflate, the archive's settings). The output goes into memory
// that is not cleared first: deflate writes only what it makes, a small part of the bound for
// documents.
Deflated deflateBytes(const unsigned char* data, size_t length) {
    Deflated out;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    size_t bound = deflateBound(&z, static_cast<uLong>(length));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bound]);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = buffer.get();
    z.avail_out = static_cast<uInt>(bound);
    int status = deflate(&z, Z_FINISH);
    size_t made = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END) return out;
    out.bytes.assign(reinterpret_cast<const char*>(buffer.get()), made);
    out.crc = static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
    out.size = length;
    out.ok = true;
    return out;
}

// A file read whole (in chunks through one buffer: a single read into fresh memory of the file's size
// costs more here, its pages faulted in one by one inside the kernel's copy) and deflated.
Deflated deflateFile(const std::string& path) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return {};
    std::string data;
    std::vector<char> buffer(kChunk);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) data.append(buffer.data(), n);
    bool readOK = !std::ferror(in);
    std::fclose(in);
    if (!readOK) return {};
    return deflateBytes(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// Members deflated ahead of their archive (KZTZipArchivePrepareMember), by path, each with the file
// it was made from: an archive takes one only while the file is that one still.
struct Prepared {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    Deflated deflated;
    bool sameFile(const struct stat& st) const {
        return st.st_dev == device && st.st_ino == inode && st.st_size == size && st.st_mtim.tv_sec == modified.tv_sec &&
               st.st_mtim.tv_nsec == modified.tv_nsec;
    }
};

std::mutex& preparedLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, Prepared>& prepared() {
    static auto* table = new std::map<std::string, Prepared>();  // lives as long as the process
    return *table;
}

// The member made ahead for the file, taken out of the table; none when the file changed since.
std::optional<Deflated> takePrepared(const Entry& e) {
    std::lock_guard<std::mutex> lock(preparedLock());
    auto it = prepared().find(e.path);
    if (it == prepared().end()) return std::nullopt;
    std::optional<Deflated> out;
    if (it->second.sameFile(e.st)) out = std::move(it->second.deflated);
    prepared().erase(it);
    return out;
}

// Members made ahead whose files are gone or changed are of no more use.
void forgetStalePrepared() {
    std::lock_guard<std::mutex> lock(preparedLock());
    for (auto it = prepared().begin(); it != prepared().end();) {
        struct stat st {};
        if (stat(it->first.c_str(), &st) != 0 || !it->second.sameFile(st)) it = prepared().erase(it);
        else ++it;
    }
}

// Writes the entries in order. The files that deflate whole are deflated by a few workers ahead of
// the writer, which takes each as soon as it is ready (without workers, it deflates them itself).
bool writeEntries(Writer& writer, const std::vector<Entry>& entries) {
    std::vector<size_t> jobs;
    std::vector<std::optional<Deflated>> done(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!deflatesWhole(entries[i])) continue;
        if ((done[i] = takePrepared(entries[i]))) continue;
        jobs.push_back(i);
    }
    std::mutex m;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t j; (j = next++) < jobs.size();) {
            Deflated d = deflateFile(entries[jobs[j]].path);
            std::lock_guard<std::mutex> lock(m);
            done[jobs[j]] = std::move(d);
            ready.notify_all();
        }
    };
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    size_t workers = std::min<size_t>({jobs.size(), cores, 4});
    std::vector<std::thread> threads;
    try {
        for (size_t k = 0; k < workers; ++k) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those made do all the work, or none and the writer does it.
    }
    bool ok = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.path.empty()) {
            if (!writer.addFolder(e.name, e.st)) ok = false;
        } else if (!deflatesWhole(e)) {
            if (!writer.addFile(e.name, e.path, e.st)) ok = false;
        } else {
            Deflated d;
            if (threads.empty() && !done[i]) {
                d = deflateFile(e.path);
            } else {
                std::unique_lock<std::mutex> lock(m);
                ready.wait(lock, [&] { return done[i].has_value(); });
                d = std::move(*done[i]);
                done[i].reset();
            }
            if (!d.ok || !writer.addDeflated(e.name, e.st, d.bytes, d.crc, d.size)) ok = false;
        }
    }
    for (auto& t : threads) t.join();
    forgetStalePrepared();
    return ok;
}

bool folderIsEmpty(NSFileManager* files, const std::string& path) {
    Ref<NSArray> contents = files->contentsOfDirectoryAtPath(NSStr(path));
    return contents && contents->count() == 0;
}

}  // namespace

namespace {

// Keeps what was deflated for the file at the path, made from the file as `st` found it, unless the
// file changed meanwhile.
void keepPrepared(const std::string& path, const struct stat& st, Deflated d) {
    struct stat after {};
    if (!d.ok || stat(path.c_str(), &after) != 0) return;
    Prepared p{st.st_dev, st.st_ino, st.st_size, st.st_mtim, std::move(d)};
    if (!p.sameFile(after)) return;  // changed while it was deflated
    std::lock_guard<std::mutex> lock(preparedLock());
    prepared().insert_or_assign(path, std::move(p));
}

}  // namespace

void KZTZipArchivePrepareMember(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kDeflateWholeLimit) return;
    keepPrepared(path, st, deflateFile(path));
}

bool KZTZipArchiveWriteMember(const std::string& path, NSData* data) {
    if (!data || !data->writeToFile(NSStr(path), NSDataWritingAtomic)) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != data->length() ||
        st.st_size > kDeflateWholeLimit)
        return true;
    keepPrepared(path, st, deflateBytes(data->bytes(), data->length()));
    return true;
}

struct KZTZipArchive::Impl {
    static bool zipDirectory_toArchiveAtPath_keepingDirectoryName(Class, NSString* directory, NSString* archivePath,
                                                                 bool keepDirectoryName) {
        if (!directory || !archivePath) return NO;
        NSFileManager* files = NSFileManager::defaultManager();
        bool isFolder = false;
        if (!files->fileExistsAtPath(Ref<NSString>(directory), &isFolder) || !isFolder) return NO;
        Writer writer(archivePath->utf8());
        if (!writer.isOpen()) return NO;
        std::string root = directory->utf8();
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        std::string prefix = keepDirectoryName ? directory->lastPathComponent()->utf8() + "/" : std::string();
        bool ok = true;
        std::vector<Entry> entries;
        Ref<NSArray> subpaths = files->subpathsOfDirectoryAtPath(Ref<NSString>(directory));
        if (!subpaths) ok = false;
        if (subpaths && subpaths->count() == 0 && keepDirectoryName) {
            struct stat st {};
            if (stat(root.c_str(), &st) == 0) entries.push_back({prefix, "", st});
            else ok = false;
        }
        if (subpaths) {
            for (auto* relative : subpaths->of<NSString>()) {
                if (!relative) continue;
                std::string path = root + "/" + relative->utf8();
                struct stat st {};
                if (stat(path.c_str(), &st) != 0) {
                    ok = false;
                    continue;
                }
                if (writer.isArchive(st)) continue;
                struct stat link {};
                bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
                if (S_ISDIR(st.st_mode)) {
                    if (!isLink && folderIsEmpty(files, path)) entries.push_back({prefix + relative->utf8(), "", st});
                } else {
                    entries.push_back({prefix + relative->utf8(), path, st});
                }
            }
        }
        if (!writeEntries(writer, entries)) ok = false;
        return writer.close() && ok;
    }

    static bool zipFiles_toArchiveAtPath(Class, NSArray* paths, NSString* archivePath) {
        if (!archivePath) return NO;
        Writer writer(archivePath->utf8());
        if (!writer.isOpen()) return NO;
        bool ok = true;
        std::vector<Entry> entries;
        if (paths) {
            for (auto* path : paths->of<NSString>()) {
                struct stat st {};
                if (!path || stat(path->UTF8String(), &st) != 0 || S_ISDIR(st.st_mode)) ok = false;
                else entries.push_back({path->lastPathComponent()->utf8(), path->utf8(), st});
            }
        }
        if (!writeEntries(writer, entries)) ok = false;
        return writer.close() && ok;
    }
};

OBJC_IMPLEMENTATION(KZTZipArchive) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(zipDirectory_toArchiveAtPath_keepingDirectoryName),
        OBJC_CLASS_METHOD(zipFiles_toArchiveAtPath),
    });
}
