/*
 * Checks how Astro's database file is found, using real files in temporary folders. One folder
 * stands for the home folder and another for the data folder, and both are passed in, so the
 * user's own files play no part. candidates() gives the ordered list of possible paths, locate()
 * picks the newest readable one from those places, and resolve() turns a path picked by hand into
 * the database path.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "import/AstroImport.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;

// Both paths are relative to home. The sandbox path comes first in the candidate list, which
// decides between files of equal date.
const char kSandbox[] = "Library/Containers/tarnwick.it.ASO/Data/Library/Application Support/Astro/Model.sqlite";
const char kSupport[] = "Library/Application Support/Astro/Model.sqlite";

void touch(const fs::path& path, int minutesAgo) {
    fs::create_directories(path.parent_path());
    TestKit::writeFile(path, "db");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

// lexically_relative() works on the text of the paths alone, so it also handles candidates that do
// not exist. Paths in the data folder, which lies outside home, come out with leading ".." parts.
std::vector<std::string> relative(const std::vector<fs::path>& paths, const fs::path& base) {
    std::vector<std::string> out;
    for (const auto& path : paths) out.push_back(path.lexically_relative(base).string());
    return out;
}

TEST(AstroLocation, ListsFixedPlacesThenMatchingFoldersWithoutDuplicates) {
    TestKit::TempDir home, data;
    // The fixed places are listed even though none of them exists yet, while locate() finds
    // nothing.
    EXPECT_EQ(relative(AstroImport::candidates(home.path(), data.path()), home.path()),
              (std::vector<std::string>{kSandbox, kSupport, (data.path() / "Astro/Model.sqlite").lexically_relative(home.path())}));
    EXPECT_EQ(AstroImport::locate(home.path(), data.path()), std::nullopt);

    for (const char* folder : {"Library/Containers/tarnwick.it.ASO", "Library/Containers/Foo.ASO.Tool",
                               "Library/Containers/other", "Library/Application Support/Astro",
                               "Library/Application Support/AstroBackup", "Library/Application Support/Other"})
        fs::create_directories(home / folder);
    fs::create_directories(data / "astro-linux");
    fs::create_directories(data / "Ostralyn");
    // Matching folders follow the fixed place of their own parent folder: Foo.ASO.Tool after the
    // sandbox, AstroBackup after Astro. The two fixed folders that now exist are not listed again,
    // and "other", "Other" and "Ostralyn" do not match.
    auto list = AstroImport::candidates(home.path(), data.path());
    EXPECT_EQ(relative(list, home.path()),
              (std::vector<std::string>{kSandbox,
                                        "Library/Containers/Foo.ASO.Tool/Data/Library/Application Support/Astro/Model.sqlite",
                                        kSupport, "Library/Application Support/AstroBackup/Model.sqlite",
                                        (data.path() / "Astro/Model.sqlite").lexically_relative(home.path()),
                                        (data.path() / "astro-linux/Model.sqlite").lexically_relative(home.path())}));
}

TEST(AstroLocation, LocatesTheNewestReadableDatabase) {
    struct Case {
        const char* name;
        int sandboxAge;  // minutes; -1: absent
        int supportAge;
        int dataAge;
        const char* expected;  // "sandbox", "support", "data" or ""
    };
    const Case cases[] = {
        {"none", -1, -1, -1, ""},
        {"only the data folder's", -1, -1, 5, "data"},
        {"the newer one wins", 30, 10, -1, "support"},
        {"on equal dates the first listed wins", 10, 10, 10, "sandbox"},
        {"newest of three", 30, 20, 1, "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir home, data;
        std::map<std::string, fs::path> paths = {
            {"sandbox", home / kSandbox}, {"support", home / kSupport}, {"data", data / "Astro" / "Model.sqlite"}};
        // One shared time for all files makes equal ages exactly equal. With the clock read per
        // file, the 10, 10, 10 case would have slightly different dates and would no longer test
        // the tie.
        auto stamp = fs::file_time_type::clock::now();
        for (auto [key, age] : {std::pair{"sandbox", c.sandboxAge}, {"support", c.supportAge}, {"data", c.dataAge}}) {
            if (age < 0) continue;
            touch(paths[key], 0);
            fs::last_write_time(paths[key], stamp - std::chrono::minutes(age));
        }
        auto found = AstroImport::locate(home.path(), data.path());
        // An empty expected string starts with the null character, so the condition is false and
        // no file is expected.
        EXPECT_EQ(found, *c.expected ? std::optional<fs::path>(paths[c.expected]) : std::nullopt);
    }
}

TEST(AstroLocation, SkipsCandidatesThatCannotBeRead) {
    TestKit::TempDir home, data;
    touch(home / kSupport, 60);
    fs::create_directories((home / kSandbox).parent_path());
    // A link to a missing target is a directory entry that cannot be opened. It sits at the first
    // candidate, so locate() has to pass over it and go on to the older but readable file.
    fs::create_symlink(home / "nowhere", home / kSandbox);
    EXPECT_EQ(AstroImport::locate(home.path(), data.path()), home / kSupport);
}

TEST(AstroLocation, ResolvesPickedFilesAndFolders) {
    TestKit::TempDir root;
    touch(root / "file/Other.sqlite", 0);
    touch(root / "astro/Model.sqlite", 0);
    touch(root / "container/Data/Library/Application Support/Astro/Model.sqlite", 0);
    touch(root / "parent/Astro/Model.sqlite", 0);
    touch(root / "both/Model.sqlite", 0);
    touch(root / "both/Astro/Model.sqlite", 0);
    fs::create_directories(root / "empty");
    struct Case {
        const char* picked;
        const char* expected;
    };
    // A file is returned as it is, whatever its name. For a folder, a Model.sqlite directly inside
    // wins over one in an Astro subfolder, as "both" shows. A folder without a database and a path
    // that does not exist come back unchanged.
    const Case cases[] = {
        {"file/Other.sqlite", "file/Other.sqlite"},
        {"astro", "astro/Model.sqlite"},
        {"container", "container/Data/Library/Application Support/Astro/Model.sqlite"},
        {"parent", "parent/Astro/Model.sqlite"},
        {"both", "both/Model.sqlite"},
        {"empty", "empty"},
        {"missing/Model.sqlite", "missing/Model.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        EXPECT_EQ(AstroImport::resolve(root / c.picked), root / c.expected);
    }
}

}  // namespace
