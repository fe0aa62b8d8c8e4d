/*
 * Builds JSON answers, computes digests and random names, writes files through temporary ones and
 * turns untrusted text into bounded values for the HTTP services. Both file writers, the one-shot
 * function and the streamed class, put their bytes under a name carrying the same mark and rename
 * at the end, so one sweep of a folder finds what either left. A streamed file takes its appends
 * first, then gives its digest and is kept; its first error sticks and stops later appends and the
 * keep. JSON text is measured for depth before the parser sees it.
 */
#include "Services/ServiceSupport.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

namespace vantora::services {

LogSink stderrLog() {
    return [](std::string_view line) {
        // The mutex is static, so every sink made here shares it and lines from several threads or
        // services do not mix.
        static std::mutex m;
        std::lock_guard lock(m);
        std::cerr << line << '\n';
    };
}

LogSink silentLog() {
    return [](std::string_view) {};
}

}  // namespace vantora::services

namespace vantora::services::detail {

// Strings in the body must be valid UTF-8, because dump() throws on other bytes.
void sendJSON(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The message is set after extra is copied, so it replaces a "message" in extra. Extra {"code": 7}
// with the message "gone" gives {"error": {"code": 7, "message": "gone"}}. An extra that is not an
// object is dropped.
void sendError(httplib::Response& res, int status, std::string_view message, const json& extra) {
    json error = extra.is_object() ? extra : json::object();
    error["message"] = std::string(message);
    sendJSON(res, status, json{{"error", error}});
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string, which isSHA256Hex refuses because its length is not
    // 64.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xA7 gives 'a' (10), then '7'.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

bool isSHA256Hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Collects the differing bits of all bytes in diff and looks at it once at the end, so the loop
// has no early exit. Two empty texts count as equal.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    // The length is not secret; the contents are.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

static void randomBytes(unsigned char* out, size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
    // The generator failed (no entropy source): fall back to the C++ one rather than stop the service.
    static std::mutex m;
    // The device is shared by all callers, hence the lock around the draws; each draw gives one
    // byte, its low eight bits.
    static std::random_device rd;
    std::lock_guard lock(m);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(rd());
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randomBytes(buf.data(), bytes);
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : buf) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string randomUUID() {
    unsigned char b[16];
    randomBytes(b, sizeof b);
    // The version goes into the high half of byte 6 and the variant into the top two bits of byte
    // 8; the other bits stay random. 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 digits, 4 hyphens and the closing zero byte.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// Refusing a leading dot rules out "." and ".." as well as hidden names, and a slash is not among
// the allowed characters, so a segment cannot leave its folder.
bool isSafeSegment(std::string_view s) {
    if (s.empty() || s.size() > 200 || s.front() == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

std::string header(const httplib::Request& req, const char* name) {
    return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// Parameters are cut off before the trimming, so the space before the semicolon goes too: "
// Text/HTML ; charset=utf-8" gives "text/html".
std::string mediaType(const httplib::Request& req) {
    std::string type = header(req, "Content-Type");
    if (auto semi = type.find(';'); semi != std::string::npos) type.resize(semi);
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
    size_t start = 0;
    while (start < type.size() && std::isspace(static_cast<unsigned char>(type[start]))) ++start;
    type.erase(0, start);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

namespace {
// Marks the temporary files of writeFileAtomically: "<name>.partial-<random>".
const std::string kPartialMark = ".partial-";
}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create the folder: " + ec.message();
        return false;
    }
    // The temporary file lies beside its target, so the rename stays within one file system and
    // replaces the old file in one step. The random part keeps two writers of the same path apart.
    std::string temp = path + kPartialMark + randomHex(6);
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot create the file";
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            if (error) *error = "cannot write the file";
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        // The message is taken first, because the remove below reuses ec.
        if (error) *error = "cannot move the file into place: " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Leaves out as it was when the file cannot be opened; an empty file succeeds with empty text.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

size_t removePartialFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Paths are collected first and removed after the walk, so the folders do not change under the
    // iterator. The mark may stand anywhere in a name, which also catches the "upload.partial-"
    // files of StreamedFile.
    std::vector<fs::path> partial;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().find(kPartialMark) != std::string::npos)
            partial.push_back(it->path());
    size_t removed = 0;
    for (const auto& p : partial) removed += fs::remove(p, ec);
    return removed;
}

// The context may be null when its allocation fails; append and sha256Hex check for that, and
// freeing null does nothing.
struct StreamedFile::Digest {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    Digest() {
        if (context) EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    }
    ~Digest() { EVP_MD_CTX_free(context); }
};

namespace {
constexpr size_t kStreamBuffer = 256 * 1024;
}

StreamedFile::StreamedFile(std::string folder) : folder_(std::move(folder)), digest_(std::make_unique<Digest>()) {}

// After a successful keep, fd_ is -1 and temp_ is empty, so nothing is left to do here. Otherwise
// the unfinished file goes. It is defined here because Digest is incomplete in the header.
StreamedFile::~StreamedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Bytes enter the digest before the buffer, so the digest and size_ do not depend on what has
// reached the disk. With an empty buffer, 300 KiB fills it to 256 KiB, flushes, and leaves 44 KiB
// waiting for the next append or keep.
bool StreamedFile::append(const char* data, size_t size) {
    if (!error_.empty()) return false;
    if (!digest_->context || EVP_DigestUpdate(digest_->context, data, size) != 1) {
        error_ = "cannot compute the digest";
        return false;
    }
    size_ += size;
    if (folder_.empty()) return true;
    if (fd_ < 0 && !openTemporary()) return false;
    while (size > 0) {
        size_t n = std::min(size, kStreamBuffer - buffer_.size());
        buffer_.insert(buffer_.end(), data, data + n);
        data += n;
        size -= n;
        if (buffer_.size() == kStreamBuffer && !flush()) return false;
    }
    return true;
}

bool StreamedFile::openTemporary() {
    if (folder_.empty()) {
        error_ = "no folder to write to";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    temp_ = folder_ + "/upload" + kPartialMark + randomHex(8);
    // O_EXCL makes the open fail rather than reuse an existing file. A folder that could not be
    // created shows up here as a failed open.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = std::string("cannot create the file: ") + std::strerror(errno);
        // Cleared so that the destructor does not unlink a path this object did not create.
        temp_.clear();
        return false;
    }
    buffer_.reserve(kStreamBuffer);
    return true;
}

// One write may take fewer bytes than asked, so the loop goes on from done; a call interrupted by
// a signal is repeated. The buffer is emptied only once all of it is written.
bool StreamedFile::flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = std::string("cannot write the file: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return true;
}

// Finishing ends the context, so no append may follow. Buffered bytes are already counted, so this
// works before keep.
std::string StreamedFile::sha256Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!digest_->context || EVP_DigestFinal_ex(digest_->context, digest, &length) != 1) return {};
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// The path must be on the same file system as the folder, since a rename does not cross from one
// to another. On failure temp_ stays set and the destructor removes the file.
bool StreamedFile::keep(const std::string& path) {
    if (!error_.empty()) return false;
    if (fd_ < 0 && !openTemporary()) return false;  // no bytes came: an empty file
    if (!flush()) return false;
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        error_ = "cannot create the folder: " + ec.message();
        return false;
    }
    std::filesystem::rename(temp_, path, ec);
    if (ec) {
        error_ = "cannot move the file into place: " + ec.message();
        return false;
    }
    temp_.clear();
    return true;
}

// This counts and does not validate: "[}" passes and is left to the parser. With a limit of 2,
// "[[[" fails at its third bracket, while "[][][]" never goes deeper than 1.
bool jsonNestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

json parseBounded(std::string_view text, bool* tooDeep) {
    bool deep = !jsonNestingWithin(text);
    if (tooDeep) *tooDeep = deep;
    if (deep) return json(json::value_t::discarded);
    // The false turns exceptions off, so malformed text also comes back as a discarded value;
    // callers test is_discarded().
    return json::parse(text, nullptr, false);
}

// Takes the status from res, so it belongs after the answer is set.
RequestRecord recordOf(const httplib::Request& req, const httplib::Response& res, size_t bodySize) {
    RequestRecord r;
    r.method = req.method;
    r.path = req.path;
    r.hadApiKey = req.has_header("X-Lumen-Api-Key") || req.has_param("apiKey");
    r.hadAuthToken = req.has_header("X-Auth-Token");
    r.clientID = header(req, "x-vantora-lumen-client");
    r.contentType = header(req, "Content-Type");
    r.blobType = header(req, "x-ms-blob-type");
    r.bodySize = bodySize;
    r.status = res.status;
    return r;
}

bool readMilliseconds(const json& value, long long max, long long& out) {
    if (!value.is_number_integer() && !value.is_number_unsigned()) return false;
    // Unsigned values are capped before the cast, since one above INT64_MAX would turn negative
    // and be refused instead of clamped. Fractions such as 5.0 are refused, and out is written
    // only on success.
    long long v = value.is_number_unsigned()
                      ? static_cast<long long>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                      : value.get<long long>();
    if (v < 0) return false;
    out = std::min(v, max);
    return true;
}

bool readMilliseconds(const std::string& text, long long max, long long& out) {
    // Twelve digits always fit, so stoll cannot overflow. Longer text is refused, not clamped:
    // with max 1000, "5000" gives 1000 but thirteen digits give false. Signs and spaces are
    // refused too.
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::min(std::stoll(text), max);
    return true;
}

}  // namespace vantora::services::detail
