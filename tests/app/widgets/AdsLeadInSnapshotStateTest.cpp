#include <gtest/gtest.h>

#include <QPushButton>

#include "ads/AdsLoginView.h"
#include "ads/AdsShared.h"
#include "app/widgets/AdsLeadInSnapshotState.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/KitTestApp.h"

namespace {

// The lead-in draws on its own at the job's width, whatever the slug, and
// neither its drawing nor its buttons make the ads console.
TEST(AdsLeadInSnapshotState, DrawsTheLeadInWithoutTheConsole) {
    KitTestApp::ensure();
    AdsLeadInSnapshotState::install();
    struct Case {
        Snapshot::Job job;
        QSizeF size;
    };
    const Case cases[] = {
        {{"Ads lead-in", "-", "a.png"}, {1400, 680}},
        {{"Ads lead-in", "anything", "a.png", 900, 500.0}, {900, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job.slug);
        auto screen = Snapshot::make(c.job);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->size, c.size);
        EXPECT_EQ(screen->settle.min, 1.5);
        EXPECT_EQ(screen->settle.max, 6);
        auto* leadIn = dynamic_cast<AdsLeadIn*>(screen->view.get());
        ASSERT_TRUE(leadIn);
        EXPECT_TRUE(UiContext::of(leadIn).snapshot);
        leadIn->signInButton()->click();
        leadIn->createAccountButton()->click();
        EXPECT_FALSE(AdsShared::made());
    }
}

}  // namespace
