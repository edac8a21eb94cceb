#include "import/AstroCopy.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "base/Files.h"
#include "engine/EngineDatabase.h"

namespace AstroImport {
namespace {

namespace fs = std::filesystem;

// The first 8 characters of a fresh random UUID's text form.
std::string uuidPrefix() {
    static const char digits[] = "0123456789ABCDEF";
    std::random_device random;
    std::string text;
    for (int i = 0; i < 8; ++i) text += digits[random() & 0xf];
    return text;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Copies a regular file into a new file; the text of what went wrong, or empty.
// Opening without blocking and checking the opened file keeps a FIFO or a
// device swapped in at that path from hanging or flooding the copy.
std::string copyFile(const fs::path& from, const fs::path& to) {
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) return std::strerror(errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return from.filename().string() + " is not a regular file";
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) return std::strerror(errno);
    std::string buffer(1 << 20, '\0');
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) break;
        if (int error = Files::writeAll(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return std::strerror(error);
    }
    if (::close(out.release()) != 0) return std::strerror(errno);
    return {};
}

// A file URI for SQLite, so the copy can be opened with mode=ro.
std::string readOnlyUri(const fs::path& file) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xf];
        }
    }
    return uri + "?mode=ro";
}

}  // namespace

AstroCopy::AstroCopy(const fs::path& source, const fs::path& work, const std::string& prefix) {
    // The work folder is the data folder, private like the database in it.
    Files::makePrivateFolders(work);
    fs::create_directories(work);
    // mkdir fails on an existing name, so the folder is always a fresh one of ours.
    for (int attempt = 0;; ++attempt) {
        fs::path folder = work / (prefix + uuidPrefix());
        if (::mkdir(folder.c_str(), 0700) == 0) {
            folder_ = folder;
            break;
        }
        if (errno != EEXIST || attempt == 16)
            throw fs::filesystem_error("cannot create directory", folder, std::error_code(errno, std::generic_category()));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path from = source.string() + suffix;
        if (*suffix) {
            struct stat info {};
            if (::stat(from.c_str(), &info) != 0 && errno == ENOENT) continue;
        }
        std::string problem = copyFile(from, folder_ / (std::string("Model.sqlite") + suffix));
        if (!problem.empty()) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
            throw Engine::Failure("Ostralyn couldn't copy Astro's database: " + problem);
        }
    }
}

AstroCopy::~AstroCopy() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

AstroAttachment::AstroAttachment(EngineDatabase& db, const fs::path& file) : db_(db) {
    Engine::Value trusted = db.scalar("PRAGMA trusted_schema");
    trusted_ = !trusted.is_number_integer() || trusted.get<std::int64_t>() != 0;
    db.script("PRAGMA trusted_schema=OFF");
    try {
        db.query("ATTACH DATABASE ? AS astro", {readOnlyUri(file)});
        attached_ = true;
        if (sqlite3_db_readonly(db.handle(), "astro") != 1)
            throw Engine::Failure("OperationalError: Astro's database could not be opened read-only");
    } catch (...) {
        release();
        throw;
    }
}

AstroAttachment::~AstroAttachment() { release(); }

void AstroAttachment::release() {
    // Clean-up never fails the run; its errors are dropped on purpose.
    try {
        if (attached_) db_.script("DETACH DATABASE astro");
    } catch (const Engine::Failure&) {
    }
    attached_ = false;
    try {
        if (trusted_) db_.script("PRAGMA trusted_schema=ON");
    } catch (const Engine::Failure&) {
    }
}

}  // namespace AstroImport
