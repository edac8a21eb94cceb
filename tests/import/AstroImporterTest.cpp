/*
 * Drives AstroImporter through its open, choose and start calls and checks the state and signals
 * it shows, with no real database, dialog or thread. Harness supplies the importer's services as
 * lambdas that record each call and hand back values the test has set. Work given to the
 * background service stays queued until the test calls run(), so a test can look at the importer
 * before, between and after jobs. Results are visible only once run() has also processed the Qt
 * events. Tests about the import itself clear the queued count first, so that the import is the
 * job at index 0.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>
#include <map>

#include "import/AstroImporter.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;
using Path = AstroImporter::Path;
using Phase = AstroImporter::Phase;
using Preview = AstroImporter::Preview;

// Background jobs wait in a list until the test runs them, in the order it
// chooses; results then reach the importer through the event loop.
class Harness {
public:
    // The lambdas capture this and read the fields at call time. A test can therefore change
    // located, chosen or counts after the importer is built, but the harness must stay in place
    // and outlive the importer.
    AstroImporter::Services services() {
        AstroImporter::Services s;
        s.home = home.path();
        s.work = home / "work";
        s.locate = [this] {
            ++locates;
            return located;
        };
        s.choose = [this](const AstroImporter::ChooserRequest& request) {
            requests.push_back(request);
            return chosen;
        };
        s.count = [this](const Path& source, const Path& work) {
            counted.push_back(source);
            EXPECT_EQ(work, home / "work");
            // A source with no entry gets an empty optional from the map, which the importer
            // treats as a failed count.
            return counts[source];
        };
        s.import = [this](const Path& source, const Path& work, const Path& icons,
                          const AstroImport::Progress& progress) {
            EXPECT_EQ(icons, work / "icons");
            imported.push_back(source);
            return importer(progress);
        };
        s.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        return s;
    }

    // Runs the job that was queued `index`-th among those still waiting, then
    // delivers what it posted.
    void run(std::size_t index = 0) {
        // A failed assertion here leaves only run(), not the calling test, so tests check the job
        // count themselves where it matters.
        ASSERT_LT(index, jobs.size());
        // The job is copied and removed before it is called, so jobs holds only waiting work even
        // while this one runs. Later jobs move down by one index.
        auto job = jobs[index];
        jobs.erase(jobs.begin() + static_cast<long>(index));
        job();
        QCoreApplication::processEvents();
    }

    TestKit::TempDir home;
    std::optional<Path> located;
    std::optional<Path> chosen;
    std::map<Path, std::optional<Preview>> counts;
    std::function<AstroImport::Summary(const AstroImport::Progress&)> importer = [](const AstroImport::Progress&) {
        return AstroImport::Summary{};
    };
    int locates = 0;
    std::vector<AstroImporter::ChooserRequest> requests;
    std::vector<Path> counted;
    std::vector<Path> imported;
    std::deque<std::function<void()>> jobs;
};

class AstroImporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, and processEvents() needs it. It is never
        // deleted here, so it stays usable for suites that run later.
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps references to argc and argv, so both must live as long as it
            // does; locals that end with this function would dangle.
            static int argc = 1;
            static char name[] = "import_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    Harness h;
    const Path a = "/astro/a/Model.sqlite";
    const Path b = "/astro/b/Model.sqlite";
};

// firstApp is set only when apps is not zero, so summaryWithApps(0) stands for an import that
// found nothing.
AstroImport::Summary summaryWithApps(std::int64_t apps) {
    AstroImport::Summary summary;
    summary.apps = apps;
    summary.firstApp = apps ? std::optional<std::string>("1234567890") : std::nullopt;
    return summary;
}

TEST_F(AstroImporterTest, ProgressFractionFollowsThePhase) {
    AstroImporter importer(h.services());
    struct Case {
        Phase phase;
        double fraction;
    };
    // The fraction of a running phase depends on its text, and the numbers inside the text do not
    // matter: the line with 3 apps gives 0.55 here, as the one with 2 apps does in the start test.
    // An unknown text such as "Starting" gives 0.05, and a failure goes back to 0.
    const Case cases[] = {
        {Phase::ready(), 0},
        {Phase::running("Copying Astro's database…"), 0.12},
        {Phase::running("Reading apps and keywords…"), 0.3},
        {Phase::running("Importing 3 apps and 1,204 keywords…"), 0.55},
        {Phase::running("Importing rank history…"), 0.8},
        {Phase::running("Starting"), 0.05},
        {Phase::done(summaryWithApps(1)), 1.0},
        {Phase::failed("Copying failed"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase.text.toStdString());
        importer.setPhase(c.phase);
        EXPECT_DOUBLE_EQ(importer.fraction(), c.fraction);
    }
}

TEST_F(AstroImporterTest, OpenLocatesPresentsAndCountsOnce) {
    h.located = a;
    h.counts[a] = Preview{2, 30, 40};
    AstroImporter importer(h.services());
    // Starting from an old failure shows that open() resets the phase to ready.
    importer.setPhase(Phase::failed("earlier"));
    importer.open();
    EXPECT_TRUE(importer.presented());
    EXPECT_EQ(importer.phase(), Phase::ready());
    EXPECT_EQ(importer.source(), a);
    EXPECT_EQ(importer.previewing(), a);
    ASSERT_EQ(h.jobs.size(), 1u);
    importer.open();  // the same file is being counted already
    EXPECT_EQ(h.jobs.size(), 1u);

    h.run();
    EXPECT_EQ(importer.preview(), (Preview{2, 30, 40}));
    EXPECT_EQ(importer.previewing(), std::nullopt);
    importer.open();  // counted already
    EXPECT_TRUE(h.jobs.empty());
    // All three calls of open() looked for the file, though only the first queued a count.
    EXPECT_EQ(h.locates, 3);

    // When nothing is found any more, the old source and its preview must both go, or the sheet
    // would show numbers for a file it cannot import.
    h.located = std::nullopt;
    importer.open();
    EXPECT_EQ(importer.source(), std::nullopt);
    EXPECT_EQ(importer.preview(), std::nullopt);
    EXPECT_TRUE(h.jobs.empty());
}

TEST_F(AstroImporterTest, AStaleCountIsDropped) {
    for (bool staleFirst : {true, false}) {
        SCOPED_TRACE(staleFirst ? "the stale count ends first" : "the stale count ends last");
        // A fresh harness for each pass keeps the jobs and counted lists of the first order out of
        // the second.
        Harness harness;
        harness.located = a;
        harness.chosen = b;
        harness.counts[a] = Preview{1, 1, 1};
        harness.counts[b] = Preview{2, 2, 2};
        AstroImporter importer(harness.services());
        importer.open();
        importer.choose();
        EXPECT_EQ(importer.source(), b);
        ASSERT_EQ(harness.jobs.size(), 2u);
        // The count of a is at index 0 and that of b at index 1. Running 0 and then 0 again ends a
        // first; running 1 and then 0 ends b first and lets the stale result arrive last, where it
        // must not replace {2, 2, 2}.
        harness.run(staleFirst ? 0 : 1);
        harness.run(0);
        EXPECT_EQ(importer.preview(), (Preview{2, 2, 2}));
        EXPECT_FALSE(importer.previewFailed());
        EXPECT_EQ(importer.previewing(), std::nullopt);
        // The stale job still does its counting; only its result is ignored.
        EXPECT_EQ(harness.counted.size(), 2u);
    }
}

TEST_F(AstroImporterTest, ChoosingAsksTheChooserAndKeepsACountedSameFile) {
    h.located = a;
    h.counts[a] = Preview{1, 2, 3};
    AstroImporter importer(h.services());
    importer.open();
    h.run();

    importer.setPhase(Phase::failed("earlier"));
    h.chosen = std::nullopt;  // cancelled
    importer.choose();
    EXPECT_EQ(importer.phase(), Phase::failed("earlier"));
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.requests[0].title, "Choose Astro's database");
    EXPECT_EQ(h.requests[0].message,
              "Pick Model.sqlite in Astro's folder (Library › Containers › Astro › Data › Library › Application "
              "Support › Astro).");
    EXPECT_EQ(h.requests[0].prompt, "Choose");
    // The sandbox folder does not exist yet, so the chooser starts at the containers folder above
    // it.
    EXPECT_EQ(h.requests[0].folder, h.home / "Library/Containers");

    const Path sandbox = h.home / "Library/Containers/tarnwick.it.ASO/Data/Library/Application Support/Astro";
    fs::create_directories(sandbox);
    // Picking the file that is already counted resets the phase but keeps the preview and queues
    // nothing.
    h.chosen = a;
    importer.choose();
    EXPECT_EQ(h.requests.back().folder, sandbox);
    EXPECT_EQ(importer.phase(), Phase::ready());
    EXPECT_EQ(importer.preview(), (Preview{1, 2, 3}));
    EXPECT_TRUE(h.jobs.empty());

    // A picked folder is resolved to the database inside it.
    TestKit::writeFile(sandbox / "Model.sqlite", "db");
    h.chosen = sandbox;
    // The resolved path differs from a, so the old preview is dropped and a new count is queued.
    importer.choose();
    EXPECT_EQ(importer.source(), sandbox / "Model.sqlite");
    EXPECT_EQ(importer.preview(), std::nullopt);
    EXPECT_EQ(h.jobs.size(), 1u);
}

TEST_F(AstroImporterTest, AFailedCountIsCountedAgainOnOpen) {
    h.located = a;
    h.counts[a] = std::nullopt;
    AstroImporter importer(h.services());
    importer.open();
    h.run();
    EXPECT_TRUE(importer.previewFailed());
    EXPECT_EQ(importer.preview(), std::nullopt);

    h.counts[a] = Preview{1, 1, 1};
    // The source is the same, but without a preview for it open() queues another count.
    importer.open();
    ASSERT_EQ(h.jobs.size(), 1u);
    EXPECT_TRUE(importer.previewFailed());  // only a new source clears it
    h.run();
    EXPECT_EQ(importer.preview(), (Preview{1, 1, 1}));
}

TEST_F(AstroImporterTest, StartRunsTheImportAndPublishesEachStage) {
    h.located = a;
    AstroImport::Summary summary = summaryWithApps(2);
    h.importer = [&](const AstroImport::Progress& progress) {
        progress("Reading apps and keywords…");
        progress("Importing 2 apps and 1,204 keywords…");
        progress("Importing rank history…");
        return summary;
    };
    AstroImporter importer(h.services());
    std::vector<std::pair<std::string, double>> seen;
    // The slot reads the importer at the moment of the signal, so every stage must be published on
    // its own; stages merged into one update would leave fewer entries in seen.
    QObject::connect(&importer, &AstroImporter::phaseChanged,
                     [&] { seen.emplace_back(importer.phase().text.toStdString(), importer.fraction()); });
    int finishedSignals = 0;
    QObject::connect(&importer, &AstroImporter::finishedChanged, [&] { ++finishedSignals; });

    importer.start();  // no source yet
    EXPECT_TRUE(seen.empty());
    importer.open();
    h.jobs.clear();  // the preview count is not the subject here
    // Drops whatever open() has published, leaving only the signals from start() onwards.
    seen.clear();
    importer.start();
    importer.start();  // already running
    EXPECT_EQ(h.jobs.size(), 1u);
    h.run();

    // start() itself publishes the first entry before the job runs, the three progress calls give
    // the next ones, and the last text is empty because a done phase carries none.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{{"Copying Astro's database…", 0.12},
                                                                  {"Reading apps and keywords…", 0.3},
                                                                  {"Importing 2 apps and 1,204 keywords…", 0.55},
                                                                  {"Importing rank history…", 0.8},
                                                                  {"", 1.0}}));
    EXPECT_EQ(importer.phase(), Phase::done(summary));
    EXPECT_EQ(importer.last(), summary);
    EXPECT_EQ(importer.finished(), 1);
    EXPECT_EQ(finishedSignals, 1);
    EXPECT_EQ(h.imported, std::vector<Path>{a});
}

TEST_F(AstroImporterTest, OpenDuringAnImportOnlyShowsTheSheet) {
    h.located = a;
    AstroImporter importer(h.services());
    importer.open();
    h.jobs.clear();
    importer.start();
    importer.setPresented(false);
    // If open() searched again during the import, the source would change to b and locates would
    // reach 2.
    h.located = b;
    importer.open();
    EXPECT_TRUE(importer.presented());
    EXPECT_EQ(importer.phase(), Phase::running("Copying Astro's database…"));
    EXPECT_EQ(importer.source(), a);
    EXPECT_EQ(h.locates, 1);
}

TEST_F(AstroImporterTest, AnImportWithoutAppsDoesNotFinish) {
    h.located = a;
    h.importer = [](const AstroImport::Progress&) { return summaryWithApps(0); };
    AstroImporter importer(h.services());
    importer.open();
    h.jobs.clear();
    importer.start();
    h.run();
    EXPECT_EQ(importer.phase(), Phase::done(summaryWithApps(0)));
    EXPECT_EQ(importer.last(), summaryWithApps(0));
    // The phase is done and the summary is kept, but the finished count goes up only for an import
    // that brought in apps.
    EXPECT_EQ(importer.finished(), 0);
}

TEST_F(AstroImporterTest, AFailedImportStaysFailedAndKeepsTheLastResult) {
    const std::string message = "That file isn't an Astro database: it has no apps and keywords in Astro's format.";
    h.located = a;
    AstroImport::Progress late;
    h.importer = [&](const AstroImport::Progress& progress) -> AstroImport::Summary {
        // Keeps a copy of the progress callback so that the test can call it after the job has
        // thrown.
        late = progress;
        throw Engine::Failure(message);
    };
    AstroImporter importer(h.services());
    importer.open();
    h.jobs.clear();
    importer.start();
    h.run();
    EXPECT_EQ(importer.phase(), Phase::failed(QString::fromStdString(message)));
    EXPECT_DOUBLE_EQ(importer.fraction(), 0);
    // No earlier import succeeded in this test, so there is no result to show.
    EXPECT_EQ(importer.last(), std::nullopt);
    EXPECT_EQ(importer.finished(), 0);

    // Progress that arrives after the failure does not bring "running" back.
    ASSERT_TRUE(late);
    late("Importing rank history…");
    // Progress reaches the importer through the event loop, so without this call the check below
    // would pass before the late text had a chance to arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(importer.phase(), Phase::failed(QString::fromStdString(message)));
}

}  // namespace
