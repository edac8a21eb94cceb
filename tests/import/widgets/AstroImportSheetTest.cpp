/*
 * Drives the import sheet through its phases (ready, running, failed, done) and reads back the
 * texts, buttons and progress bar it shows. The importer beneath it is real, but its services are
 * replaced by lambdas that record their calls and put background jobs in a queue. A test therefore
 * decides when a count or an import runs: it opens the importer, builds the sheet, then runs a job
 * or sets a phase directly, and looks at the sheet after the step. Further tests cover the
 * entrance animation, the shortened path and the dialog around the sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLayout>
#include <QVariantAnimation>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <map>

#include "engine/Engine.h"
#include "import/widgets/AstroImportSheet.h"
#include "support/TestKit.h"
#include "ui/DialogOfWindow.h"
#include "ui/KitTestApp.h"
#include "ui/MotionCases.h"
#include "ui/kit/Entrance.h"
#include "ui/kit/UiContext.h"

namespace {

using Path = AstroImporter::Path;
using Phase = AstroImporter::Phase;
using Preview = AstroImporter::Preview;
using Stage = AstroImporter::Stage;

// An importer whose background jobs wait until the test runs them.
class Harness {
public:
    // The services capture this, so a harness has to stay where it was built; moving it would
    // leave them pointing at the old object.
    Harness() {
        AstroImporter::Services s;
        s.home = home.path();
        s.work = home / "work";
        s.locate = [this] { return located; };
        s.choose = [this](const AstroImporter::ChooserRequest& request) {
            requests.push_back(request);
            return chosen;
        };
        s.count = [this](const Path& source, const Path&) {
            counted.push_back(source);
            // A source without an entry gets one holding nullopt, which stands for a count that
            // failed.
            return counts[source];
        };
        s.import = [this](const Path& source, const Path&, const Path&, const AstroImport::Progress& progress) {
            imported.push_back(source);
            return import(progress);
        };
        s.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        importer = std::make_unique<AstroImporter>(std::move(s));
    }

    // Runs the oldest waiting job, then the event loop, so that whatever the job posted back has
    // arrived before the caller looks. The assertion leaves only this function: with an empty
    // queue the test is marked failed but its caller goes on.
    void runJob() {
        ASSERT_FALSE(jobs.empty());
        auto job = jobs.front();
        jobs.pop_front();
        job();
        QCoreApplication::processEvents();
    }

    TestKit::TempDir home;
    std::optional<Path> located;
    std::optional<Path> chosen;
    std::map<Path, std::optional<Preview>> counts;
    std::function<AstroImport::Summary(const AstroImport::Progress&)> import = [](const AstroImport::Progress&) {
        return AstroImport::Summary{};
    };
    std::vector<AstroImporter::ChooserRequest> requests;
    std::vector<Path> counted;
    std::vector<Path> imported;
    std::deque<std::function<void()>> jobs;
    // Declared last, so it is destroyed first, while the members its services refer to still
    // exist.
    std::unique_ptr<AstroImporter> importer;
};

class AstroImportSheetTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }

    // A sheet over the harness's importer; motion off so the bar shows its value at once.
    std::unique_ptr<AstroImportSheet> sheet(bool snapshot = false, AstroImporter* importer = nullptr) {
        // The dismiss callback only counts, so a sheet stays usable after Cancel, Hide or Done and
        // a test can go on pressing its buttons.
        auto made = std::make_unique<AstroImportSheet>(importer ? *importer : *h.importer, [this] { ++dismissed; });
        UiContext context;
        context.snapshot = snapshot;
        context.reduceMotion = true;
        UiContext::set(made.get(), context);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    Harness h;
    int dismissed = 0;
    const Path source = "/astro/Library/Model.sqlite";
};

// Asks for a whole text: QStringList::contains compares complete entries, so part of a line
// doesn't count as shown.
bool shows(const AstroImportSheet& sheet, const QString& text) { return sheet.texts().contains(text); }

TEST_F(AstroImportSheetTest, ReadyWithoutADatabaseOffersOnlyChoosing) {
    h.importer->open();
    auto view = sheet();
    EXPECT_TRUE(shows(*view, "Astro's database wasn't found on this computer."));
    for (const QString& line : view->texts()) {
        EXPECT_FALSE(line.startsWith("Found ")) << line.toStdString();
        EXPECT_NE(line, "Counting apps and keywords…");
    }
    ASSERT_TRUE(view->button("Choose…"));
    ASSERT_TRUE(view->button("Import"));
    EXPECT_FALSE(view->button("Import")->isEnabled());
    EXPECT_TRUE(h.jobs.empty());
}

TEST_F(AstroImportSheetTest, TheReadyPreviewLineFollowsTheCount) {
    struct Case {
        const char* name;
        std::optional<Preview> counted;  // none: the count fails
        bool finish;                     // the count has come back
        QString line;
    };
    const Case cases[] = {
        {"counting", Preview{3, 40, 2}, false, "Counting apps and keywords…"},
        {"singular", Preview{1, 1, 1}, true, "Found 1 app, 1 keywords, 1 day of ranks"},
        {"grouped", Preview{1234, 56789, 1000}, true, "Found 1,234 apps, 56,789 keywords, 1,000 days of ranks"},
        {"failed", std::nullopt, true,
         "Ostralyn couldn't count what's in this file. Import still tries, and says what went wrong."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        fresh.located = source;
        fresh.counts[source] = c.counted;
        fresh.importer->open();
        auto view = sheet(false, fresh.importer.get());
        // Left unrun, the count job stays in the queue and the sheet keeps saying that it is
        // counting.
        if (c.finish) fresh.runJob();
        EXPECT_TRUE(shows(*view, c.line)) << view->texts().join(" | ").toStdString();
        EXPECT_TRUE(shows(*view, source.string().c_str()));
        // Import doesn't wait for the count: it can be pressed while counting and after a failed
        // count too.
        EXPECT_TRUE(view->button("Import")->isEnabled());
    }
}

TEST_F(AstroImportSheetTest, ShowingTheSheetCountsTheSourceButNeverInASnapshot) {
    for (bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot);
        h.counted.clear();
        h.jobs.clear();
        h.importer->setSource(source);
        auto view = sheet(snapshot);
        EXPECT_EQ(h.jobs.size(), snapshot ? 0u : 1u);
        // Another source while shown counts again.
        h.importer->setSource(Path("/astro/other/Model.sqlite"));
        // The first source's job isn't taken back when the source changes, so both wait here and
        // both are counted below.
        EXPECT_EQ(h.jobs.size(), snapshot ? 0u : 2u);
        while (!h.jobs.empty()) h.runJob();
        EXPECT_EQ(h.counted.size(), snapshot ? 0u : 2u);
        h.importer->setSource(std::nullopt);
    }
}

TEST_F(AstroImportSheetTest, RunningShowsTheProgressAndOnlyHides) {
    h.located = source;
    AstroImport::Progress reported;
    h.import = [&](const AstroImport::Progress& progress) {
        reported = progress;
        progress("Importing rank history…");
        return AstroImport::Summary{};
    };
    h.importer->open();
    h.jobs.clear();  // the preview count is not what this test is about
    auto view = sheet();
    // start sets the phase at once and leaves the import itself in the queue, so the sheet shows
    // the first step before any work is done.
    h.importer->start();
    ASSERT_TRUE(view->progressBar());
    EXPECT_EQ(view->progressBar()->value(), 120);
    EXPECT_TRUE(shows(*view, "Copying Astro's database…"));
    QProgressBar* bar = view->progressBar();
    h.importer->setPhase(Phase::running("Importing 2 apps and 30 keywords…"));
    EXPECT_EQ(view->progressBar(), bar);  // the same bar moves on
    // The value follows from the phase's text: 120 for the copying step, 550 for this one. With
    // motion reduced it is reached without an animation to wait for.
    EXPECT_EQ(bar->value(), 550);
    EXPECT_TRUE(shows(*view, "Importing 2 apps and 30 keywords…"));
    for (const char* absent : {"Import", "Try again", "Choose…", "Choose file…", "Cancel", "Done"})
        EXPECT_FALSE(view->button(absent)) << absent;
    ASSERT_TRUE(view->button("Hide"));
    view->button("Hide")->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(h.importer->phase().stage, Stage::Running);  // hiding stops nothing
    EXPECT_TRUE(h.importer->presented());
}

TEST_F(AstroImportSheetTest, ANewPhaseRisesAndFadesInUnlessMotionIsReducedOrStill) {
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(c.name);
        // The rise keeps its fade under reduced motion; a picture shows the phase in place.
        const std::optional<EntranceStyle> style =
            c.snapshot ? std::nullopt : std::optional(c.reduceMotion ? EntranceStyle::fade : EntranceStyle::rise);
        Harness fresh;
        fresh.located = source;
        fresh.counts[source] = Preview{2, 30, 4};
        fresh.importer->open();
        // Built here and not through sheet(), which would set reduced motion and hide the
        // differences between the cases.
        AstroImportSheet view(*fresh.importer, [] {});
        UiContext::set(&view, c.context());
        view.show();
        QCoreApplication::processEvents();
        // Neither the first draw nor the preview arriving within the phase moves.
        EXPECT_FALSE(Entrance::of(view.phaseContent()));
        while (!fresh.jobs.empty()) fresh.runJob();
        EXPECT_FALSE(Entrance::of(view.phaseContent()));

        // Replacing the phase is what starts an entrance; the checks above show that filling in
        // the count within a phase doesn't.
        fresh.importer->setPhase(Phase::failed("The copy failed."));
        QWidget* content = view.phaseContent();
        Entrance* entrance = Entrance::of(content);
        if (!style) {
            EXPECT_FALSE(entrance);
            EXPECT_FALSE(content->graphicsEffect());
            EXPECT_EQ(content->layout()->contentsMargins().top(), 0);
            continue;
        }
        ASSERT_TRUE(entrance);
        EXPECT_EQ(entrance->style(), *style);
        EXPECT_EQ(entrance->animation()->duration(), 320);
        const int below = style == EntranceStyle::rise ? 6 : 0;
        EXPECT_DOUBLE_EQ(entrance->opacity(), 0.0);
        // The rise is carried by the layout's top margin: it starts 6 below and ends at 0, while a
        // fade keeps it at 0 throughout.
        EXPECT_EQ(content->layout()->contentsMargins().top(), below);
        // The time is set by hand, so nothing depends on real waiting. A quarter of 320 ms is 80
        // ms, where the opacity must lie strictly between 0 and 1 and a rise strictly between 0
        // and 6.
        entrance->animation()->setCurrentTime(entrance->animation()->duration() / 4);
        EXPECT_GT(entrance->opacity(), 0.0);
        EXPECT_LT(entrance->opacity(), 1.0);
        if (below) {
            EXPECT_GT(entrance->offset(), 0);
            EXPECT_LT(entrance->offset(), below);
        } else {
            EXPECT_EQ(entrance->offset(), 0);
        }
        // Settled, the content draws in its place without the fade's effect.
        entrance->animation()->setCurrentTime(entrance->animation()->duration());
        EXPECT_FALSE(Entrance::of(content));
        EXPECT_FALSE(content->graphicsEffect());
        EXPECT_EQ(content->layout()->contentsMargins().top(), 0);
    }
}

TEST_F(AstroImportSheetTest, FailedShowsTheMessageAndOffersChoosingAndTryingAgain) {
    h.located = source;
    h.import = [](const AstroImport::Progress&) -> AstroImport::Summary {
        throw Engine::Failure("That file isn't an Astro database.");
    };
    h.importer->open();
    // The count queued on opening has to go: runJob takes the front job, and the one it takes
    // below must be the import.
    h.jobs.clear();
    auto view = sheet();
    h.importer->start();
    h.runJob();
    ASSERT_EQ(h.importer->phase().stage, Stage::Failed);
    EXPECT_TRUE(shows(*view, "That file isn't an Astro database."));
    EXPECT_FALSE(view->button("Import"));
    EXPECT_FALSE(view->button("Hide"));

    ASSERT_TRUE(view->button("Choose file…"));
    view->button("Choose file…")->click();
    // chosen is still empty, so the chooser answers as if the user had cancelled; the request is
    // recorded all the same.
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.requests[0].title, "Choose Astro's database");
    EXPECT_EQ(h.importer->phase().stage, Stage::Failed);  // cancelled: nothing changed

    view->button("Cancel")->click();
    EXPECT_EQ(dismissed, 1);
    ASSERT_TRUE(view->button("Try again"));
    EXPECT_TRUE(view->button("Try again")->isEnabled());
    view->button("Try again")->click();
    EXPECT_EQ(h.importer->phase(), Phase::running("Copying Astro's database…"));
    EXPECT_EQ(h.jobs.size(), 1u);

    // Without a source trying again is offered but cannot be pressed.
    h.importer->setSource(std::nullopt);
    h.importer->setPhase(Phase::failed("gone"));
    EXPECT_FALSE(view->button("Try again")->isEnabled());
}

TEST_F(AstroImportSheetTest, ReadyButtonsChooseStartAndCancel) {
    h.located = source;
    h.chosen = Path("/picked/Model.sqlite");
    h.importer->open();
    // Drops the count of the located source, which leaves the picked one as the only source
    // counted at the end.
    h.jobs.clear();
    auto view = sheet();
    view->button("Choose…")->click();
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_EQ(h.importer->source(), Path("/picked/Model.sqlite"));
    view->button("Cancel")->click();
    EXPECT_EQ(dismissed, 1);
    // Cancel only called the dismiss callback; source and phase are as before, so the same sheet
    // can still start the import.
    view->button("Import")->click();
    EXPECT_EQ(h.importer->phase().stage, Stage::Running);
    while (!h.jobs.empty()) h.runJob();  // the new source's count, then the import
    EXPECT_EQ(h.counted, std::vector<Path>{Path("/picked/Model.sqlite")});
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.imported[0], Path("/picked/Model.sqlite"));
}

TEST_F(AstroImportSheetTest, DoneShowsTheCountTiles) {
    struct Case {
        const char* name;
        AstroImport::Summary summary;
        QStringList shown;
        QStringList absent;
    };
    // The keyword tile adds new and existing ones: 1200 + 34 gives "1,234". The existing 34 are
    // also named in a line of their own, which stays away when there are none.
    AstroImport::Summary many;
    many.apps = 2;
    many.keywords = 1200;
    many.keywordsExisting = 34;
    many.countries = 1;
    many.rankDays = 1;
    many.skippedApps = 2;
    many.skippedPopularity = 1;
    many.skippedDifficulty = 1200;
    many.skippedRatings = 1;
    // Kinds with nothing skipped drop out of the left-out line: here apps and difficulty are 0, so
    // it starts with the popularity values.
    AstroImport::Summary one;
    one.apps = 1;
    one.keywords = 5;
    one.countries = 3;
    one.rankDays = 1500;
    one.skippedPopularity = 3;
    one.skippedRatings = 2;
    // One skipped app and no imported one still makes "Nothing to import", with tiles at 0 and the
    // line on what was left out.
    AstroImport::Summary none;
    none.skippedApps = 1;
    const Case cases[] = {
        {"many", many,
         {"Imported", "2", "apps", "1,234", "keywords", "1", "country", "day of ranks",
          "34 of those keywords were already in Ostralyn and were left as they are.",
          "Left out of Astro's file: 2 apps without a valid App Store id; 1 popularity value that isn't a whole "
          "number from 0 to 100; 1,200 difficulty values outside 0 to 100; 1 day of ratings with an average outside 0 "
          "to 5 or a count that isn't a whole number of 0 or more."},
         {"Nothing to import", "Astro's database has no apps to import."}},
        {"one", one,
         {"Imported", "app", "5", "keywords", "3", "countries", "1,500", "days of ranks",
          "Left out of Astro's file: 3 popularity values that aren't whole numbers from 0 to 100; 2 days of ratings "
          "with an average outside 0 to 5 or a count that isn't a whole number of 0 or more."},
         {"Nothing to import"}},
        {"none", none,
         {"Nothing to import", "0", "apps", "countries", "days of ranks", "Astro's database has no apps to import.",
          "Left out of Astro's file: 1 app without a valid App Store id."},
         {"Imported"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.importer->setPhase(Phase::done(c.summary));
        auto view = sheet();
        QStringList texts = view->texts();
        // contains can't tell how often a text appears: in "many" both countries and rank days are
        // 1, and a single "1" in the list stands for both tiles.
        for (const QString& text : c.shown) EXPECT_TRUE(texts.contains(text)) << text.toStdString();
        for (const QString& text : c.absent) EXPECT_FALSE(texts.contains(text)) << text.toStdString();
        for (const QString& text : texts) EXPECT_FALSE(text.contains("of those keywords") && c.summary.keywordsExisting == 0);
        for (const char* absent : {"Import", "Try again", "Choose…", "Hide"}) EXPECT_FALSE(view->button(absent)) << absent;
        ASSERT_TRUE(view->button("Done"));
        int before = dismissed;
        view->button("Done")->click();
        EXPECT_EQ(dismissed, before + 1);
    }
}

TEST_F(AstroImportSheetTest, ThePathShowsTheHomeFolderAsTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // The home folder must match whole path parts: "/home/ada" is a prefix of
    // "/home/adam/Model.sqlite" as text, yet that path is shown in full. A home of "/" shortens
    // nothing, or else each absolute path would begin with a tilde.
    const Case cases[] = {
        {"/home/ada/Library/Astro/Model.sqlite", "/home/ada", "~/Library/Astro/Model.sqlite"},
        {"/home/adam/Model.sqlite", "/home/ada", "/home/adam/Model.sqlite"},
        {"/srv/Model.sqlite", "/home/ada", "/srv/Model.sqlite"},
        {"/srv/Model.sqlite", "/", "/srv/Model.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AstroImportSheet::shownPath(c.path, c.home), c.shown);
    }
}

TEST_F(AstroImportSheetTest, TheDialogNamesTheProgramAndDismissesThroughReject) {
    QDialog* dialog = AstroImportSheet::dialog(*h.importer, nullptr);
    // With no parent given, nothing else would delete the dialog.
    std::unique_ptr<QDialog> owned(dialog);
    int finished = 0;
    QObject::connect(dialog, &QDialog::finished, [&] { ++finished; });
    dialog->show();
    auto* view = dialog->findChild<AstroImportSheet*>();
    ASSERT_TRUE(view);
    // The page shows the title once; the title bar names the program.
    EXPECT_EQ(dialog->windowTitle(), "Ostralyn");
    int titles = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == "Import from Astro") ++titles;
    EXPECT_EQ(titles, 1);
    view->button("Cancel")->click();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(dialog->isVisible());
}

// A dialog of the window that opened it, modal to it; Esc cancels.
TEST_F(AstroImportSheetTest, TheDialogBelongsToItsWindowAndEscCancels) {
    QWidget window;
    window.show();
    QDialog* dialog = AstroImportSheet::dialog(*h.importer, &window);
    int finished = 0;
    QObject::connect(dialog, &QDialog::finished, [&] { ++finished; });
    dialog->show();
    dialog->activateWindow();
    // Activation arrives through the window system, not at the call, and until then no widget of
    // the dialog has the focus that the key press below looks for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    DialogOfWindow::expect(dialog, &window, false);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The key goes where a real one would, to the focused widget, and passes up to the dialog if
    // that widget leaves it unhandled. Without a focused widget the dialog gets it directly.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
