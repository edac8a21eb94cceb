/*
 * Checks the pictures of the import sheet at three levels: how a slug and a located file set up an
 * importer, how the installed builder makes the sheet from the shared importer, and what image the
 * program writes when run with --snapshot. The slug picks the phase, and a file found under the
 * home folder becomes the source. The shared importer keeps its state between snapshots, so
 * preparing one has to replace both source and phase, and the tests use a private home.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>

#include <cstdlib>
#include <fstream>

#include "import/widgets/AstroImportSheet.h"
#include "import/widgets/AstroSnapshot.h"
#include "snapshot/SnapshotBuilders.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

namespace fs = std::filesystem;
using Phase = AstroImporter::Phase;

// Only background is given; the other services stay unset. The jobs are kept by reference and
// never run, so the list has to outlive the importer and shows whether anything was queued.
AstroImporter::Services quiet(std::vector<std::function<void()>>& jobs) {
    AstroImporter::Services s;
    s.background = [&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); };
    return s;
}

TEST(AstroSnapshotTest, EveryJobSetsSourceAndPhaseAnew) {
    struct Case {
        const char* slug;
        std::optional<fs::path> located;
        Phase phase;
    };
    const fs::path found = "/home/ada/Library/Model.sqlite";
    // Slugs are compared exactly: "Running" with a capital and the empty slug both fall to the
    // ready phase, and keep whatever source was located.
    const Case cases[] = {
        {"running", found, Phase::running("Importing rank history…")},
        {"ready", std::nullopt, Phase::ready()},
        {"failed", found,
         Phase::failed("That file isn't an Astro database: it has no apps and keywords in Astro's format.")},
        {"Running", found, Phase::ready()},
        {"", std::nullopt, Phase::ready()},
    };
    std::vector<std::function<void()>> jobs;
    AstroImporter importer(quiet(jobs));
    // What a previous job (or the user) left behind.
    importer.setSource(fs::path("/elsewhere/Model.sqlite"));
    importer.setPhase(Phase::failed("old"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        AstroSnapshot::prepare(importer, c.slug, c.located);
        EXPECT_EQ(importer.source(), c.located);
        EXPECT_EQ(importer.phase(), c.phase);
        EXPECT_FALSE(importer.preview());
    }
    EXPECT_TRUE(jobs.empty());  // preparing counts nothing
}

// The shared importer and the builder over a private home.
class AstroSnapshotBuild : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"})
            if (const char* value = std::getenv(name)) saved_[name] = value;
        // The old values are saved first; the variables then point to the private home before the
        // builder is installed or a snapshot is made.
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        KitTestApp::ensure();
        AstroSnapshot::install();
    }
    void TearDown() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            if (saved_.count(name)) setenv(name, saved_[name].c_str(), 1);
            else unsetenv(name);
        }
    }

    TestKit::TempDir home;

private:
    std::map<std::string, std::string> saved_;
};

TEST_F(AstroSnapshotBuild, DrawsTheSheetInTheSlugsPhaseWithTheSourceFoundAtHome) {
    auto draw = [](const std::string& slug) {
        auto screen = Snapshot::make({"Astro", slug, "a.png", 900});
        // EXPECT_ and not ASSERT_, because ASSERT_ returns without a value and this lambda returns
        // the screen; hence the null check before the width is read.
        EXPECT_TRUE(screen);
        if (screen) EXPECT_EQ(screen->size.width(), 420);
        return screen;
    };
    {
        auto screen = draw("ready");
        auto* sheet = dynamic_cast<AstroImportSheet*>(screen->view.get());
        ASSERT_TRUE(sheet);
        screen->view->show();
        EXPECT_TRUE(sheet->texts().contains("Astro's database wasn't found on this computer."));
        EXPECT_FALSE(sheet->button("Import")->isEnabled());
    }
    // A database under the home folder becomes the source; the snapshot never counts it.
    fs::path database = AstroImport::candidates(home.path(), home / "data").front();
    fs::create_directories(database.parent_path());
    // The file only has to exist to be found, so its content needn't be a database.
    std::ofstream(database) << "not sqlite";
    {
        auto screen = draw("running");
        auto* sheet = dynamic_cast<AstroImportSheet*>(screen->view.get());
        ASSERT_TRUE(sheet);
        screen->view->show();
        EXPECT_TRUE(sheet->texts().contains("Importing rank history…"));
        EXPECT_EQ(AstroImporter::shared().source(), database);
    }
    {
        auto screen = draw("ready");
        auto* sheet = dynamic_cast<AstroImportSheet*>(screen->view.get());
        screen->view->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(AstroImporter::shared().previewing());
        // With no count running, the line stays at its waiting text, as the source has neither a
        // result nor a failure.
        EXPECT_TRUE(sheet->texts().contains("Counting apps and keywords…"));
        EXPECT_TRUE(sheet->button("Import")->isEnabled());
    }
}

TEST(AstroSnapshotRun, RendersEachPhaseThroughTheExecutable) {
    for (const char* slug : {"ready", "running", "failed"}) {
        for (const char* appearance : {"light", "dark"}) {
            SCOPED_TRACE(std::string(slug) + " " + appearance);
            TestKit::TempDir home;
            TestKit::TempDatabase database;
            fs::path out = home / "astro.png";
            // The run gets its own database, home and XDG folders through the environment, so it
            // can't pick up a real Astro file or the settings of whoever runs the tests.
            auto run = TestKit::ostralyn(
                {"--snapshot", "Astro", slug, out.string(), "900", "--appearance", appearance},
                {{"VT_DB", database.path().string()},
                 {"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_DATA_HOME", (home / "data").string()},
                 {"XDG_STATE_HOME", (home / "state").string()}});
            ASSERT_EQ(run.status, 0) << run.err;
            QImage image(QString::fromStdString(out.string()));
            ASSERT_FALSE(image.isNull());
            // The image is stored in device pixels, so its size is divided by the ratio: at a
            // ratio of 2, 840 × 500 gives the expected 420 × 250.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(420, 250));
        }
    }
}

}  // namespace
