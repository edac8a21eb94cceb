/*
 * Exercises the import-astro command from outside and inside the process. Some tests start the
 * program through TestKit and compare its printed JSON, while one installs the import function in
 * the engine's services and calls the dispatcher directly. Together they cover how the source and
 * target are chosen, what a repeated import reports, where icons and working folders go, and how a
 * target that cannot be written is refused.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/EngineDatabase.h"
#include "engine/EngineProgress.h"
#include "import/AstroImport.h"
#include "import/AstroModels.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;

std::string golden(const std::string& name) {
    return TestKit::readSourceFile("tests/import/golden/" + name);
}

TEST(AstroImportCommand, EngineModeImportsOnceAndPrintsTheSummary) {
    TestKit::TempDir dir;
    AstroFixture::write(dir / "Model.sqlite", AstroModels::richModel());
    // The folder "target" does not exist yet, so the command has to create it along with the
    // database.
    fs::path target = dir / "target" / "k.sqlite";
    const std::vector<std::string> command = {"--engine", "import-astro", (dir / "Model.sqlite").string(), "--db",
                                              target.string()};

    auto first = TestKit::ostralyn(command);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, golden("import-astro.json"));
    EngineDatabase db(target);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM tracked WHERE source='astro'"), 6);
    EXPECT_EQ(db.scalar("SELECT rank FROM ranks WHERE day='2024-03-09' AND term='photo editor'"), 5);
    // The work folder and icons sit beside the target database.
    EXPECT_EQ(db.scalar("SELECT icon FROM added_apps WHERE app_id='987654321'"),
              (target.parent_path() / "icons" / "astro-987654321.png").string());
    EXPECT_TRUE(fs::exists(target.parent_path() / "icons" / "astro-987654321.png"));

    // The same command over the same files finds its rows already stored, so its summary differs
    // from the first and is compared with a golden file of its own.
    auto again = TestKit::ostralyn(command);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, golden("import-astro-again.json"));
    // Searching backwards from position 0 tests only the start of the name, and npos means that
    // neither run left a working folder.
    for (auto& entry : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("astro-import-", 0), std::string::npos) << entry.path();
}

TEST(AstroImportCommand, FindsTheDatabaseUnderTheHomeFolder) {
    TestKit::TempDir home, data, target;
    fs::create_directories(home / "Library/Application Support/Astro");
    AstroFixture::write(home / "Library/Application Support/Astro/Model.sqlite", AstroModels::smallModel());
    // The command gets neither a source path nor "--db": HOME leads to the source and VT_DB names
    // the target.
    std::map<std::string, std::string> env = {{"HOME", home.path().string()},
                                              {"XDG_DATA_HOME", data.path().string()},
                                              {"VT_DB", (target / "keywords.sqlite").string()}};
    auto run = TestKit::ostralyn({"--engine", "import-astro"}, env);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"apps\":1,\"apps_new\":1,"), std::string::npos) << run.out;
    EngineDatabase db(target / "keywords.sqlite");
    EXPECT_EQ(db.scalar("SELECT term FROM tracked"), "photo editor");

    // With the source gone the command reports an error as JSON and asks for a path, although the
    // target from the first run still exists.
    fs::remove_all(home / "Library");
    auto none = TestKit::ostralyn({"--engine", "import-astro"}, env);
    EXPECT_EQ(none.out,
              "{\"error\":\"Astro's database wasn't found on this computer. Pass the path to Astro's "
              "Model.sqlite.\",\"ok\":false}\n");
}

TEST(AstroImportCommand, ReadsSourceAndTargetFromTheCommand) {
    AstroModels::pinTimeZone();
    TestKit::TempDir dir;
    AstroFixture::write(dir / "Model.sqlite", AstroModels::smallModel());
    // This is a reference to the service slot itself, so assigning to it changes what the
    // dispatcher calls in this process. The copy in previous is put back at the end for tests that
    // run later.
    auto& hook = Engine::services().importAstro;
    auto previous = hook;
    hook = AstroImport::command;

    // The value of "--db" is not the source, wherever the source stands.
    const std::string source = (dir / "Model.sqlite").string();
    Engine::Reply reply = Engine::dispatch({"import-astro", "--db", (dir / "a/k.sqlite").string(), source});
    EXPECT_EQ(reply["keywords"], 1);
    EXPECT_EQ(EngineDatabase(dir / "a/k.sqlite").scalar("SELECT COUNT(*) FROM tracked"), 1);

    // A connection given to the dispatcher is written; "--db" then only places the work folder.
    TestKit::TempDatabase given;
    auto db = given.open();
    reply = Engine::dispatch({"import-astro", source, "--db", (dir / "b/k.sqlite").string()}, db.get());
    EXPECT_EQ(reply["apps_new"], 1);
    EXPECT_EQ(given.rows("SELECT term FROM tracked"), std::vector<std::string>{"photo editor"});
    EXPECT_FALSE(fs::exists(dir / "b/k.sqlite"));

    // A "--db" with nothing after it is answered with an error reply; run returns the JSON text,
    // whereas dispatch above returns the reply as a value.
    EXPECT_EQ(Engine::run({"import-astro", source, "--db"}),
              "{\"error\":\"IndexError: list index out of range\",\"ok\":false}");

    // The progress report of the running thread hears each step.
    std::vector<std::string> steps;
    {
        // The report is current only while this object lives, so the dispatch must happen inside
        // the block. After it, current() is null again.
        Engine::ProgressReport report([&steps](const std::string& label, std::int64_t done, std::int64_t total) {
            steps.push_back(label + " " + std::to_string(done) + "/" + std::to_string(total));
        });
        Engine::dispatch({"import-astro", source, "--db", (dir / "c/k.sqlite").string()});
    }
    // This has to stop the test on failure, because the next lines index the first two steps.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], "Copying Astro's database… 0/0");
    EXPECT_EQ(steps[1], "Reading apps and keywords… 0/0");
    EXPECT_EQ(Engine::ProgressReport::current(), nullptr);
    hook = previous;
}

TEST(AstroImportCommand, ADatabaseThatCannotBeWrittenSaysWhyBeforeCopying) {
    // Root writes anywhere; the engine runs as "nobody" then.
    TestKit::TempDir dir;
    // The unprivileged user must be able to enter this folder and read the source, so that only
    // the target's permissions can cause the refusal.
    fs::permissions(dir.path(), fs::perms(0755));
    AstroFixture::write(dir / "Model.sqlite", AstroModels::smallModel());
    fs::permissions(dir / "Model.sqlite", fs::perms(0644));
    struct Case {
        const char* name;
        fs::perms folder, file;
        const char* why;
    };
    // In the first case both the folder and the file are read-only, and the folder is the reason
    // given. The file is named only when the folder can be written.
    const Case cases[] = {
        {"a read-only folder", fs::perms(0555), fs::perms(0444), "the data folder is read-only"},
        {"a read-only file in a writable folder", fs::perms(0777), fs::perms(0444), "the database file is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.why, target = folder / "k.sqlite";
        fs::create_directories(folder);
        // The temporary database closes at the end of this statement. It must be created and
        // filled before the folder loses its write permission.
        EngineDatabase(target).script("INSERT INTO tracked VALUES ('1','us','kept','2026-12-01','manual')");
        fs::permissions(target, c.file);
        fs::permissions(folder, c.folder);
        auto run = TestKit::ostralynUnprivileged(
            {"--engine", "import-astro", (dir / "Model.sqlite").string(), "--db", target.string()},
            {{"HOME", dir.path().string()}});
        EXPECT_EQ(run.out, "{\"error\":\"Ostralyn can't import into the keyword database: " + std::string(c.why) +
                               ".\",\"ok\":false}\n");
        // Write permission is given back so that the database can be opened normally below and the
        // temporary folder can be removed.
        fs::permissions(folder, fs::perms(0755));
        for (auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind("astro-import-", 0), std::string::npos) << entry.path();
        // Joining the terms shows extra rows as well: an imported keyword would appear beside
        // "kept".
        EXPECT_EQ(EngineDatabase(target).scalar("SELECT group_concat(term) FROM tracked"), "kept");
    }
}

}  // namespace
