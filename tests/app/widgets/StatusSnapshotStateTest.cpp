/*
 * Builds the named snapshot states of the popularity button, its popover and the catch-up strip,
 * and looks for a telling text among the widgets of each. install() comes first, then
 * Snapshot::make turns a section and slug into a screen. An unknown slug must throw, not come back
 * as an empty screen.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/widgets/CatchupStrip.h"
#include "app/widgets/PopularityStatusButton.h"
#include "app/widgets/StatusSnapshotState.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/KitTestApp.h"

namespace {

// Every named state builds at its fixed canvas and shows the state it names.
TEST(StatusSnapshotState, EachNamedStateShowsWhatItNames) {
    KitTestApp::ensure();
    StatusSnapshotState::install();
    struct Case {
        const char* section;
        const char* slug;
        // Empty where there is no text to look for; the compact button is then judged by its
        // compact() flag alone.
        QString shows;  // a text the state must show
    };
    const Case cases[] = {
        {"Popularity button", "compact", ""},
        {"Popularity button", "full", "Popularity · Mar 14"},
        {"Popularity popover", "signed-in", "Refresh now"},
        {"Popularity popover", "signed-out", "Signed out"},
        {"Popularity popover", "checking", "Checking…"},
        {"Catch-up status", "ranks", "Sky Notes DE · 7 of 12"},
        {"Catch-up status", "done", "48 keywords checked · 3 #1 apps found"},
        {"Catch-up status", "failed", "Retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.slug);
        std::optional<Snapshot::Screen> screen = Snapshot::make({c.section, c.slug, "s.png"});
        // Stops here on an empty result or a missing view, since the lines below dereference both.
        ASSERT_TRUE(screen && screen->view);
        QStringList texts;
        // findChildren searches below the view and leaves out the view itself.
        for (auto* label : screen->view->findChildren<QLabel*>()) texts << label->text();
        for (auto* button : screen->view->findChildren<QPushButton*>()) texts << button->text();
        // Only some views hold this button; for the others the block is skipped.
        if (auto* status = screen->view->findChild<PopularityStatusButton*>()) {
            EXPECT_EQ(status->compact(), std::string(c.slug) == "compact");
            texts << status->text();
        }
        // contains() wants a whole entry, not a part of one, and a failure prints every text
        // found.
        if (!c.shows.isEmpty()) EXPECT_TRUE(texts.contains(c.shows)) << texts.join(" | ").toStdString();
    }
}

TEST(StatusSnapshotState, AnUnknownSlugIsAFailure) {
    KitTestApp::ensure();
    StatusSnapshotState::install();
    for (const char* section : {"Popularity button", "Popularity popover", "Catch-up status"}) {
        SCOPED_TRACE(section);
        EXPECT_THROW(Snapshot::make({section, "nope", "s.png"}), Feed::Failure);
    }
}

}  // namespace
