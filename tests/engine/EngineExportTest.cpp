/*
 * Checks the CSV export of an app's keyword board, both as text in the reply and as a written
 * file. exportCsv takes the app, its countries and an optional path; without a path the reply
 * carries the csv text, with one it carries the path instead. Several tests share one seed, whose
 * names, tags and notes hold the characters that force quoting. The file tests then look at where
 * the text lands, which mode the file gets and what a refused target leaves behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "engine/EngineBoard.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "support/TestKit.h"

using Engine::Value;

namespace {

// These twelve columns are fixed. One column for each day with a rank row follows them, oldest
// first, so tests append the days themselves.
const std::string kHeader =
    "keyword,country,popularity,popularity_measured,popularity_source,difficulty,rank,rank_day,rank_7d,leader,tags,note";

// The notes cover each line ending on its own: a line feed, a carriage return, and both together.
// They are built with char() because the seed is SQL text. The NULL rank nine days ago still
// counts as a checked day.
const char* const kSeed = R"(
    INSERT INTO tracked VALUES ('123','us','alpha','d','manual'), ('123','us','beta','d','manual'),
      ('123','us','gamma','d','manual'), ('123','us','delta','d','manual'), ('123','us','epsilon','d','manual'),
      ('123','de','zeta','d','manual');
    INSERT INTO ranks VALUES ('{day:-1}','123','us','alpha',3,10), ('{day:-9}','123','us','alpha',NULL,10),
      ('{day:-2}','123','de','zeta',7,10);
    INSERT INTO serp VALUES ('{day:-1}','us','alpha','[{"name":"Lead, Inc"}]',37.25), ('{day:-1}','us','beta','[]',52.0);
    INSERT INTO meta VALUES ('123','us','alpha',NULL,'Ships on 1, 2 or 3 "days"'),
      ('123','us','beta',NULL,'line' || char(10) || 'break'), ('123','us','gamma',NULL,'cr' || char(13) || 'return'),
      ('123','us','delta',NULL,'both' || char(13) || char(10) || 'ends'), ('123','us','epsilon',NULL,'plain note');
    INSERT INTO tags VALUES ('123','us','alpha','kids'), ('123','us','alpha','learn, fun'), ('123','us','beta','solo');
    INSERT INTO console_pop VALUES ('{day:-1}','us','alpha',42,'console');
)";

TEST(Export, CsvOfSeveralCountries) {
    TestKit::TempDatabase temp;
    temp.seed(kSeed);
    auto db = temp.open();
    // Taken from Engine::day so that they match the days which the seed's placeholders stand for.
    const std::string d1 = Engine::day(-1), d2 = Engine::day(-2), d9 = Engine::day(-9);
    Value reply = Engine::exportCsv(*db, "123", {"US", "de"}, std::nullopt);
    EXPECT_EQ(reply["countries"], (Value{"us", "de"}));
    EXPECT_EQ(reply["rows"], 6);
    EXPECT_EQ(reply.count("path"), 0u);
    // Rows go by country in the order asked, then by keyword, so gamma follows epsilon although it
    // was seeded earlier. Cells are quoted only for a comma, a quote or a line break, and an inner
    // quote is doubled. The alpha row ends in two empty cells and 3, for the days -9, -2 and -1.
    // The score 52.0 is written as 52.
    EXPECT_EQ(reply["csv"], kHeader + "," + d9 + "," + d2 + "," + d1 + "\n" +
                                "alpha,US,42,yes,console,37.25,3," + d1 + ",,\"Lead, Inc\",\"kids; learn, fun\"," +
                                "\"Ships on 1, 2 or 3 \"\"days\"\"\",,,3\n"
                                "beta,US,,,,52,,,,,solo,\"line\nbreak\",,,\n"
                                "delta,US,,,,,,,,,,\"both\r\nends\",,,\n"
                                "epsilon,US,,,,,,,,,,plain note,,,\n"
                                "gamma,US,,,,,,,,,,\"cr\rreturn\",,,\n"
                                "zeta,DE,,,,,7," + d2 + ",,,,,,7,\n");
}

TEST(Export, NothingTracked) {
    TestKit::TempDatabase temp;
    // The pointer returned by open() is a temporary that lives to the end of the full expression,
    // so the database stays open during the call.
    Value reply = Engine::exportCsv(*temp.open(), "9", {}, std::nullopt);
    EXPECT_EQ(Engine::json(reply),
              Engine::json(Value{{"app_id", "9"}, {"countries", Value::array()}, {"csv", kHeader + "\n"}, {"ok", true},
                                 {"rows", 0}}));
    EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"export"}, temp.open().get()); }),
              "IndexError: list index out of range");
}

// Python's csv module reads back exactly the cells of the board.
TEST(Export, EndToEndFileUnderHomeReadsBackInPython) {
    TestKit::TempDatabase temp;
    temp.seed(kSeed);
    TestKit::TempDir home;
    // The tilde is passed on without a shell, so the program itself has to expand it from HOME. It
    // must also create the folder "x".
    auto run = TestKit::ostralyn({"--engine", "export", "123", "us", "de", "--out", "~/x/y.csv"},
                                 {{"VT_DB", temp.path().string()}, {"HOME", home.path().string()}});
    const auto path = home / "x" / "y.csv";
    EXPECT_EQ(run.out, R"({"app_id":"123","countries":["us","de"],"ok":true,"path":")" + path.string() +
                           R"(","rows":6})" + "\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // A newly created file is readable for all and writable for its owner.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // newline="" turns off Python's line-ending translation. Without it the carriage returns
    // inside the notes would be read as line feeds and the comparisons below would fail.
    std::string command = "python3 -c 'import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                          "newline=\"\", encoding=\"utf-8\")))))' '" + path.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // The output counts only if Python ended with status 0; a failed script could leave partial
    // text in the pipe.
    ASSERT_EQ(pclose(pipe), 0);
    Value cells = Value::parse(out);
    // One header row and six keywords.
    ASSERT_EQ(cells.size(), 7u);
    const std::string d1 = Engine::day(-1);
    // Fifteen cells: the twelve fixed columns and three days. The quotes and commas are back as
    // they were before quoting.
    EXPECT_EQ(cells[1], (Value{"alpha", "US", "42", "yes", "console", "37.25", "3", d1, "", "Lead, Inc",
                               "kids; learn, fun", "Ships on 1, 2 or 3 \"days\"", "", "", "3"}));
    EXPECT_EQ(cells[2][11], "line\nbreak");
    EXPECT_EQ(cells[3][11], "both\r\nends");
    EXPECT_EQ(cells[4][11], "plain note");
    EXPECT_EQ(cells[5][11], "cr\rreturn");
    EXPECT_EQ(cells[6][1], "DE");
    // A second export replaces the file whole.
    auto again = TestKit::ostralyn({"--engine", "export", "123", "de", "--out", path.string()},
                                   {{"VT_DB", temp.path().string()}});
    EXPECT_NE(again.out.find(R"("rows":1)"), std::string::npos);
    // Only the day of the de rank is left as a column. The new text is shorter than the old, so
    // this full comparison also shows that no old bytes remain at the end.
    EXPECT_EQ(TestKit::readFile(path), kHeader + "," + Engine::day(-2) + "\nzeta,DE,,,,,7," + Engine::day(-2) + ",,,,,7\n");
}

// The file names in a folder, to see that a refused export leaves nothing behind.
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    // A set makes the comparison independent of the order in which the directory is read.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Export, TargetIsMissingOrARegularFileOrALinkToOne) {
    TestKit::TempDatabase temp;
    auto db = temp.open();
    TestKit::TempDir dir, elsewhere;
    const std::string csv = kHeader + "\n";
    TestKit::writeFile(dir / "old.csv", "old");
    TestKit::writeFile(elsewhere / "real.csv", "old");
    // A file written over keeps its mode, also through a link.
    ::chmod((dir / "old.csv").c_str(), 0640);
    ::chmod((elsewhere / "real.csv").c_str(), 0600);
    std::filesystem::create_symlink(elsewhere / "real.csv", dir / "link.csv");
    // A FIFO without a reader would block an ordinary open for writing, so the export has to look
    // at the type first.
    ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "fifo.csv", dir / "link-to-fifo.csv");
    // Writing through this link would appear to work while the CSV was lost, so it has to be
    // refused.
    std::filesystem::create_symlink("/dev/null", dir / "link-to-null.csv");
    std::filesystem::create_symlink(dir / "absent.csv", dir / "dangling.csv");
    std::filesystem::create_directory(dir / "folder.csv");
    // The same device as /dev/null, made inside the test's folder (root only).
    bool device = ::mknod((dir / "null.csv").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    // symlink_status does not follow links, so a link is seen as a link even when it leads to a
    // regular file.
    auto kind = [](const std::filesystem::path& path) { return std::filesystem::symlink_status(path).type(); };
    using Type = std::filesystem::file_type;
    struct Case {
        std::string name;
        std::string failure;                 // empty: written
        std::filesystem::path written;       // where the CSV lands
        mode_t mode = 0;                     // and the mode it has then
    };
    // A fresh file gets 0644 and its missing folders are made. An existing one keeps the mode set
    // above, for a link that of the file behind it.
    std::vector<Case> cases = {
        {"new/sub/fresh.csv", "", dir / "new" / "sub" / "fresh.csv", 0644},
        {"old.csv", "", dir / "old.csv", 0640},
        {"link.csv", "", elsewhere / "real.csv", 0600},
        {"fifo.csv", "it is not a regular file", {}},
        {"link-to-fifo.csv", "its link leads to something that is not a regular file", {}},
        {"link-to-null.csv", "its link leads to something that is not a regular file", {}},
        {"dangling.csv", "its link leads to no file", {}},
        {"folder.csv", "Is a directory", {}},
    };
    // Making a device needs privileges, so this case is added only where mknod succeeded.
    if (device) cases.push_back({"null.csv", "it is not a regular file", {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call, so that a refusal can be shown to add, remove or replace nothing,
        // temporary files included.
        auto before = namesIn(dir.path());
        auto typeBefore = kind(dir / c.name);
        Value reply;
        std::string failure = TestKit::failureOf([&] { reply = Engine::exportCsv(*db, "1", {"us"}, (dir / c.name).string()); });
        if (!c.failure.empty()) {
            std::string name = std::filesystem::path(c.name).filename().string();
            // The message shows only the file name, not the folder.
            EXPECT_EQ(failure, "The file “" + name + "” couldn’t be saved: " + c.failure + ".");
            EXPECT_EQ(kind(dir / c.name), typeBefore);
            EXPECT_EQ(namesIn(dir.path()), before);
            continue;
        }
        // This is the text TestKit::failureOf returns when nothing was thrown.
        EXPECT_EQ(failure, "(no failure)");
        // The reply names the path that was asked for; for link.csv that is the link and not the
        // file it leads to.
        EXPECT_EQ(reply["path"], (dir / c.name).string());
        EXPECT_EQ(TestKit::readFile(c.written), csv);
        EXPECT_EQ(kind(c.written), Type::regular);
        struct stat info {};
        ASSERT_EQ(::stat(c.written.c_str(), &info), 0);
        // The mask 07777 also covers the set-id and sticky bits, so none of them may appear.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
    // The link survives and still leads to the file it named.
    EXPECT_EQ(kind(dir / "link.csv"), Type::symlink);
    EXPECT_EQ(std::filesystem::read_symlink(dir / "link.csv"), elsewhere / "real.csv");
    // Saving through the link must leave no helper file in the folder of its target either.
    EXPECT_EQ(namesIn(elsewhere.path()), std::set<std::string>{"real.csv"});
}

TEST(Export, UnwritableTargetFailsAndLeavesNoFile) {
    TestKit::TempDatabase temp;
    TestKit::TempDir dir;
    // A regular file stands where the folder should be. This fails for every user, whereas removed
    // write permission would not stop root.
    TestKit::writeFile(dir / "file", "x");
    auto message = TestKit::failureOf(
        [&] { Engine::exportCsv(*temp.open(), "1", {"us"}, (dir / "file" / "y.csv").string()); });
    // Only the start is compared, as the reason after the colon comes from the system. rfind with
    // position 0 is a test for a prefix.
    EXPECT_EQ(message.rfind("The file “y.csv” couldn’t be saved: ", 0), 0u) << message;
    EXPECT_EQ(TestKit::readFile(dir / "file"), "x");
}

}  // namespace
