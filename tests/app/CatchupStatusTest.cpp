/*
 * Checks what the catch-up card says and offers in each phase, then how it acts as phases change.
 * The text tests call static functions with hand-made phases and need no loop. The flow tests wire
 * a card to a fake loop: set() stores a phase and tells the card, the card answers through the
 * loop's callbacks, and the outcome is read from the fake's phase, armed timer and recorded calls.
 * No real clock runs; a wait ends when a test says so.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/CatchupStatus.h"
#include "app/FakeCatchupLoop.h"

namespace {

using Phase = RankCatchup::Phase;
using Action = CatchupStatus::Action;
using namespace std::chrono_literals;

using FakeLoop = FakeCatchupLoop<CatchupStatus>;

TEST(CatchupStatusTest, TextsAndControlPerPhase) {
    const std::map<std::string, std::string> names = {{"123", "Sky Notes"}};
    struct Case {
        const char* name;
        Phase phase;
        std::optional<QString> title, detail;
        Action action;
    };
    // Zero counts change the text: 12 and 3 give both parts, 5 and 0 only the checked part, and 0
    // and 0 no title, detail or action, as when idle. A failure offers retry unless its message is
    // one of the two read-only ones.
    const Case cases[] = {
        {"ranks", Phase::ranks("123 DE", 3, 10), "Updating ranks", "Sky Notes DE · 3 of 10", Action::stop},
        {"leaders", Phase::leaders("999 US", 0, 0), "Finding the #1 apps", "999 US · 0 of 0", Action::stop},
        {"waiting", Phase::waiting(RankCatchup::kDatabaseBusy), "Ranks are waiting",
         QString(RankCatchup::kDatabaseBusy), Action::none},
        {"done, both", Phase::finished(12, 3), "Ranks are up to date", "12 keywords checked · 3 #1 apps found",
         Action::show},
        {"done, checked only", Phase::finished(5, 0), "Ranks are up to date", "5 keywords checked", Action::show},
        {"done, found only", Phase::finished(0, 1), "Ranks are up to date", "1 #1 apps found", Action::show},
        {"done, nothing", Phase::finished(0, 0), std::nullopt, std::nullopt, Action::none},
        {"failed", Phase::failed("No connection."), "Ranks didn't update", "No connection.", Action::retry},
        {"failed, read-only", Phase::failed(RankCatchup::kReadOnly), "Ranks didn't update",
         QString(RankCatchup::kReadOnly), Action::none},
        {"failed, read-only file", Phase::failed(RankCatchup::kReadOnlyFile), "Ranks didn't update",
         QString(RankCatchup::kReadOnlyFile), Action::none},
        {"idle", Phase::idle(), std::nullopt, std::nullopt, Action::none},
        {"checking", Phase::checking(), std::nullopt, std::nullopt, Action::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatchupStatus::title(c.phase), c.title);
        EXPECT_EQ(CatchupStatus::detail(c.phase, names), c.detail);
        EXPECT_EQ(CatchupStatus::action(c.phase), c.action);
    }
}

// A pass that failed shows its message unchanged under "Ranks didn't update".
TEST(CatchupStatusTest, AFailedPassShowsItsMessageUnchanged) {
    struct Case {
        const char* name;
        Phase phase;
        QString detail;
    };
    const Case cases[] = {
        {"engine", Phase::failed("OperationalError: file is not a database"),
         "OperationalError: file is not a database"},
        {"locked", Phase::failed("database is locked"), "database is locked"},
        {"unanswered", Phase::failed(RankCatchup::unanswered(9)),
         "The App Store didn't answer 9 rank checks. Trying again in a while."},
        {"not failed", Phase::waiting(RankCatchup::kDatabaseBusy), QString(RankCatchup::kDatabaseBusy)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatchupStatus::detail(c.phase, {}), c.detail);
    }
    EXPECT_EQ(CatchupStatus::title(Phase::failed("database is locked")), "Ranks didn't update");
}

TEST(CatchupStatusTest, ProgressLabelNamesTheApp) {
    // The empty key is a trap: a blank label looked up with an empty app id would show "nobody",
    // but blank labels must come back as they are.
    const std::map<std::string, std::string> names = {{"123", "Sky Notes"}, {"", "nobody"}};
    struct Case {
        std::string label;
        QString shown;
    };
    // The first word is looked up as the app id. A known id leaves single spaces between the
    // words, while the label of the unknown 456 keeps its three spaces.
    const Case cases[] = {
        {"123 DE", "Sky Notes DE"},
        {"123   DE  extra", "Sky Notes DE extra"},
        {"456   DE", "456   DE"},
        {"   ", "   "},
        {"", ""},
        {"123", "Sky Notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CatchupStatus::label(c.label, names), c.shown);
    }
}

// The loop's callbacks hold a pointer to fake, so fake is declared first, to be built before card
// and destroyed after it. Without the link made in SetUp(), set() would change the phase and the
// card would never hear of it.
struct CatchupStatusFlow : ::testing::Test {
    FakeLoop fake;
    int shows = 0;
    CatchupStatus card{fake.loop(), [this] { ++shows; }};
    void SetUp() override { fake.card = &card; }
};

TEST_F(CatchupStatusFlow, AResultGoesAwayAfterTwelveSeconds) {
    fake.set(Phase::ranks("123 DE", 1, 2));
    EXPECT_FALSE(fake.armed);
    fake.set(Phase::finished(4, 0));
    ASSERT_EQ(fake.armed, 12000ms);
    EXPECT_EQ(fake.phase.kind, Phase::Kind::done);
    fake.elapse();
    EXPECT_EQ(fake.phase, Phase::idle());
    EXPECT_FALSE(card.waiting());
}

TEST_F(CatchupStatusFlow, AnEmptyResultIsNeitherShownNorCleared) {
    fake.set(Phase::finished(0, 0));
    EXPECT_FALSE(fake.armed);
    // The fake's dismissResult turns a done phase into idle whatever its counts, so the unchanged
    // phase shows that hidden() did not ask for it.
    card.hidden();
    EXPECT_EQ(fake.phase, Phase::finished(0, 0));
}

TEST_F(CatchupStatusFlow, APhaseChangeEndsTheWaitEarly) {
    fake.set(Phase::finished(4, 0));
    fake.set(Phase::checking());
    EXPECT_FALSE(fake.armed);
    EXPECT_FALSE(card.waiting());
    // Work reported after the result is not cleared by the old wait.
    fake.set(Phase::ranks("123 DE", 0, 3));
    // Called by hand to act as a timer that fires although it was disarmed; the fake's
    // dismissResult clears only a done phase.
    card.waitEnded();
    EXPECT_EQ(fake.phase, Phase::ranks("123 DE", 0, 3));
}

TEST_F(CatchupStatusFlow, LeavingTheScreenClearsAShownResult) {
    fake.set(Phase::finished(2, 1));
    card.hidden();
    EXPECT_EQ(fake.phase, Phase::idle());
    EXPECT_FALSE(fake.armed);
}

TEST_F(CatchupStatusFlow, ShowRunsTheOwnersActionOnceAndHidesTheResult) {
    fake.set(Phase::finished(3, 0));
    card.showResult();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(fake.phase, Phase::idle());
    EXPECT_FALSE(fake.armed);
}

TEST_F(CatchupStatusFlow, RetryCancelsAndStartsAFreshPass) {
    fake.set(Phase::failed("No connection."));
    card.retry();
    // Order matters: cancel sets the fake's phase to idle before start is recorded, so the new
    // pass does not begin on top of the failed one.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"cancel", "start"}));
}

TEST_F(CatchupStatusFlow, StopCancelsTheLoop) {
    fake.set(Phase::ranks("123 DE", 1, 2));
    card.stop();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(fake.phase, Phase::idle());
}

}  // namespace
