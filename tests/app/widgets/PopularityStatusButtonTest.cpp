/*
 * Checks the popularity status button and its popover: the wording for each status, the compact
 * form, and the actions that the popover runs. The wording functions are tested directly with a
 * fixed locale and time. The popover is built on its own for its rows, then opened through the
 * button to check that it closes before an action runs and that the keep-alive status is read anew
 * on each opening.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/widgets/PopularityStatusButton.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"
#include "WidgetTestSupport.h"

namespace {

using Level = PopularityStatus::Level;

// 10:00 UTC is expected to read "11:00 AM" below, so these tests count on a local time zone one
// hour ahead of UTC on that day.
const auto kSynced = TestKit::utc("2026-03-01T10:00:00");
// Fixed, so that month names, the AM mark and the grouping in 12,345 do not follow the machine's
// own settings.
const QLocale kEnglish("en_US");

// The flag picks either the one fixed sync time or none. An empty signedIn means not yet checked,
// and an empty keyword count means unknown, which is not the same as 0.
PopularityStatus status(Level level, std::optional<bool> signedIn, bool synced, std::optional<std::int64_t> keywords) {
    PopularityStatus out;
    out.level = level;
    out.signedIn = signedIn;
    if (synced) out.synced = kSynced;
    out.keywords = keywords;
    return out;
}

TEST(PopularityStatusButtonTest, StateWordAndDetail) {
    struct Case {
        const char* name;
        PopularityStatus status;
        // Without a sync date the level decides: off gives "signed out", while stale and good both
        // give "not synced".
        const char* word;
        // Joins whichever of count and date are known, so one alone appears without the separator.
        // Only when both are missing does the fixed sentence take their place.
        const char* detail;
    };
    const Case cases[] = {
        {"signed out, never synced", status(Level::off, false, false, std::nullopt), "signed out",
         "Not synced on this computer yet"},
        {"stale, never synced", status(Level::stale, true, false, std::nullopt), "not synced",
         "Not synced on this computer yet"},
        {"good without a date", status(Level::good, true, false, 1), "not synced", "1 keywords"},
        // A known sync date is the word in every level, signed out included.
        {"signed out with a date", status(Level::off, false, true, 4), "Mar 1", "4 keywords · Mar 1, 11:00 AM"},
        {"not yet checked with a date", status(Level::off, std::nullopt, true, std::nullopt), "Mar 1",
         "Mar 1, 11:00 AM"},
        {"not yet checked, never synced", status(Level::off, std::nullopt, false, std::nullopt), "signed out",
         "Not synced on this computer yet"},
        {"stale with a date", status(Level::stale, true, true, 3), "Mar 1", "3 keywords · Mar 1, 11:00 AM"},
        {"count and date", status(Level::good, true, true, 12345), "Mar 1", "12,345 keywords · Mar 1, 11:00 AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopularityStatusButton::stateWord(c.status, kEnglish), c.word);
        EXPECT_EQ(PopularityPopover::detail(c.status, kEnglish), c.detail);
    }
}

TEST(PopularityStatusButtonTest, CompactDropsTheTextButKeepsHelpAndSpokenLabel) {
    KitTestApp::ensure();
    PopularityStatusButton button({});
    button.setStatus(status(Level::stale, true, false, std::nullopt));
    EXPECT_EQ(button.text(), "Popularity · not synced");
    // Measured while the text is still there, as the width the compact form has to beat.
    int wide = button.sizeHint().width();
    button.setCompact(true);
    EXPECT_EQ(button.text(), "");
    EXPECT_LT(button.sizeHint().width(), wide);
    EXPECT_EQ(button.sizeHint().height(), 28);
    // With the text gone, the tooltip and the spoken names are all that still tell the state in
    // words.
    EXPECT_EQ(button.toolTip(), "Popularity not synced yet");
    EXPECT_EQ(button.accessibleName(), "Popularity not fresh");
    EXPECT_EQ(button.accessibleDescription(), "Shows the Apple Ads sync");
}

TEST(PopularityStatusButtonTest, PopoverRowsFollowSignInAndAgent) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        // Three states: empty is not yet checked. It has its own row text but the same main button
        // as signed out.
        std::optional<bool> signedIn;
        KeepAliveStatus::Kind agent;
        const char* ads;
        const char* keepAlive;
        const char* main;
    };
    const Case cases[] = {
        {"not yet checked", std::nullopt, KeepAliveStatus::Kind::unknown, "Checking…", "unknown", "Sign in"},
        {"signed in", true, KeepAliveStatus::Kind::enabled, "Signed in · read-only", "on", "Refresh now"},
        {"signed out", false, KeepAliveStatus::Kind::notRegistered, "Signed out",
         "off until you sign in to Apple Ads", "Sign in"},
        {"needs approval", true, KeepAliveStatus::Kind::needsApproval, "Signed in · read-only",
         "needs your OK in the service manager", "Refresh now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ran;
        // The actions go by position: sign in, refresh, settings. The list outlives the popover
        // because it is declared first.
        PopularityPopover popover(status(Level::stale, c.signedIn, false, std::nullopt), {c.agent},
                                  {[&] { ran.push_back("signIn"); }, [&] { ran.push_back("refresh"); },
                                   [&] { ran.push_back("settings"); }});
        EXPECT_EQ(popover.adsLabel()->text(), c.ads);
        EXPECT_EQ(popover.keepAliveLabel()->text(), c.keepAlive);
        EXPECT_EQ(popover.mainButton()->text(), c.main);
        EXPECT_EQ(popover.settingsButton()->text(), "Settings…");
        popover.mainButton()->click();
        // An empty optional does not equal true, so the unchecked case expects signIn. Comparing
        // the whole list also proves that the other actions stayed quiet.
        EXPECT_EQ(ran, (std::vector<std::string>{c.signedIn == true ? "refresh" : "signIn"}));
    }
}

// Without a service manager the row says so in a sentence, and only that:
// the popover has no disclosure of what systemctl said.
TEST(PopularityStatusButtonTest, AKeepAliveThatCannotRunSaysSoInItsRowAlone) {
    KitTestApp::ensure();
    // Contains the word searched for below, so any label that repeated this message would be
    // caught.
    const std::string said = "Failed to get properties: Process org.freedesktop.systemd1 exited with status 1";
    // The second status carries no message and shows that the same rules hold when the keep-alive
    // works.
    for (const KeepAliveStatus& keepAlive :
         {KeepAliveStatus{KeepAliveStatus::Kind::unavailable, said}, KeepAliveStatus{KeepAliveStatus::Kind::enabled}}) {
        SCOPED_TRACE(keepAlive.label().toStdString());
        PopularityPopover popover(status(Level::stale, true, false, std::nullopt), keepAlive, {});
        // Shown first, so that anything built on showing is included in the two searches.
        popover.show();
        EXPECT_EQ(popover.keepAliveLabel()->text(), keepAlive.label());
        for (const QLabel* label : popover.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains("systemd")) << label->text().toStdString();
        for (const QAbstractButton* button : popover.findChildren<QAbstractButton*>())
            EXPECT_NE(button->text(), "Details");
    }
}

TEST(PopularityStatusButtonTest, ClickOpensThePopoverAndEachActionClosesItFirst) {
    KitTestApp::ensure();
    QWidget window;
    std::vector<std::string> ran;
    int agentReads = 0;
    // Declared before the handlers because they capture it by reference. It is still null when
    // they are made and is read only when one runs, after the assignment below.
    PopularityStatusButton* button = nullptr;
    // Makes a handler that notes whether the popover was still open when it ran, which turns the
    // order of closing and acting into text that can be compared. The name is captured by value
    // because the parameter is gone once this returns.
    auto note = [&](const char* name) {
        return [&, name] { ran.push_back(std::string(name) + (button->isOpen() ? " while open" : " after closing")); };
    };
    button = new PopularityStatusButton({note("signIn"), note("refresh"), note("settings")},
                                        [&] {
                                            ++agentReads;
                                            return KeepAliveStatus{KeepAliveStatus::Kind::enabled};
                                        },
                                        &window);
    // Signed in, so the main button refreshes; the "main" pick must therefore be recorded as
    // refresh.
    button->setStatus(status(Level::good, true, true, 40));
    window.show();
    for (const char* pick : {"settings", "main"}) {
        SCOPED_TRACE(pick);
        button->click();
        ASSERT_TRUE(button->isOpen());
        ASSERT_NE(button->popover(), nullptr);
        EXPECT_EQ(button->popover()->titleLabel()->text(), "Popularity synced");
        (std::string(pick) == "main" ? button->popover()->mainButton() : button->popover()->settingsButton())->click();
        EXPECT_FALSE(button->isOpen());
        // Lets work queued by the closing finish before the button is clicked again.
        WidgetTest::drain();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"settings after closing", "refresh after closing"}));
    // The agent is asked anew each time the popover is built.
    EXPECT_EQ(agentReads, 2);
    // The first click opens the popover once more and the second closes it. This has to follow the
    // count of agent reads, which another opening would raise.
    button->click();
    button->click();
    EXPECT_FALSE(button->isOpen());
}

}  // namespace
