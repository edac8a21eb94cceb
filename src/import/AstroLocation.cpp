// Where Astro's database lies: its sandbox container and data folders on a
// Mac (a home folder copied from one still works), then the XDG data folder.

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <system_error>

#include "base/Text.h"
#include "import/AstroImport.h"

namespace AstroImport {
namespace {

namespace fs = std::filesystem;

// Relative to a sandbox container, so candidates() appends it to container folders, and resolve()
// also tries it inside a folder the user picked.
const char kAstroFolder[] = "Data/Library/Application Support/Astro/Model.sqlite";

// Entries of `folder` whose lower-cased name contains one of `words`, in listing order.
std::vector<Path> entries(const Path& folder, std::initializer_list<const char*> words) {
    // A missing or unreadable folder gives an empty list instead of an exception, and an error
    // midway keeps the entries found so far.
    std::vector<Path> found;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return found;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::string name = Text::lower(it->path().filename().string());
        for (const char* word : words) {
            if (name.find(word) != std::string::npos) {
                found.push_back(it->path());
                // Stops at the first matching word, so a name that contains both "astro" and "aso"
                // is listed once.
                break;
            }
        }
    }
    return found;
}

// Modification time in nanoseconds; the distant past when it cannot be read.
std::int64_t modified(const Path& path) {
    struct stat info {};
    // INT64_MIN makes an unreadable file lose to one with a real time in locate().
    if (::stat(path.c_str(), &info) != 0) return INT64_MIN;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool present(const Path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

// The order matters: locate() settles equal times in favour of the earlier path. The fixed paths
// are listed without checking that they exist.
std::vector<Path> candidates(const Path& home, const Path& data) {
    std::vector<Path> list;
    const Path containers = home / "Library" / "Containers";
    const Path support = home / "Library" / "Application Support";
    list.push_back(containers / "tarnwick.it.ASO" / kAstroFolder);
    for (const auto& entry : entries(containers, {"astro", "aso"})) list.push_back(entry / kAstroFolder);
    list.push_back(support / "Astro" / "Model.sqlite");
    for (const auto& entry : entries(support, {"astro"})) list.push_back(entry / "Model.sqlite");
    list.push_back(data / "Astro" / "Model.sqlite");
    for (const auto& entry : entries(data, {"astro"})) list.push_back(entry / "Model.sqlite");

    // The folder scans can find the fixed paths again. The first occurrence keeps its place, and
    // paths are compared in normalised form.
    std::vector<Path> unique;
    std::set<std::string> seen;
    for (const auto& path : list)
        if (seen.insert(path.lexically_normal().string()).second) unique.push_back(path);
    return unique;
}

std::optional<Path> locate(const Path& home, const Path& data) {
    std::optional<Path> best;
    for (const auto& path : candidates(home, data)) {
        if (::access(path.c_str(), R_OK) != 0) continue;
        // The newest readable file wins. With times 100, 300 and 300 the second is returned, as
        // the strict comparison lets a tie keep the earlier one.
        if (!best || modified(*best) < modified(path)) best = path;
    }
    return best;
}

// Accepts the database file, its own folder, a container or an Application Support folder. When
// nothing is found inside, the folder itself comes back, and preview() then turns it down because
// it is no regular file.
Path resolve(const Path& url) {
    std::error_code error;
    if (!fs::is_directory(url, error)) return url;
    for (const char* inside : {"Model.sqlite", kAstroFolder, "Astro/Model.sqlite"})
        if (present(url / inside)) return url / inside;
    return url;
}

}  // namespace AstroImport
