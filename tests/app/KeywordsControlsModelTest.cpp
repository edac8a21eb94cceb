/*
 * Checks how a KeywordsBridge::State becomes the texts and switches of the keyword controls. The
 * tests fill a plain state, pass it to KeywordsControlsModel::of with the showDate and compact
 * flags and a locale, and compare the fields that come back. A running check gives progress texts
 * and bar values; otherwise the interest is in the date, its help and the button states.
 */
#include <gtest/gtest.h>

#include "app/KeywordsControlsModel.h"

namespace {

// Fixed, so that the group separator does not depend on the machine: 1200 reads 1,200 here and
// 1.200 under the German locale used below.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(KeywordsControlsModelTest, ProgressGroupsVisibleDigitsAndSpeaksPlainNumbers) {
    struct Case {
        std::int64_t done, total;
        const char* text;
        const char* spoken;
        // Differs from total in the empty case: with 0 of 0 the bar gets a maximum of 1, so its
        // range is not empty while its value is 0.
        std::int64_t maximum;
    };
    const Case cases[] = {
        {0, 0, "Checking ranks · 0 of 0", "Checking ranks, 0 of 0", 1},
        {1200, 2500, "Checking ranks · 1,200 of 2,500", "Checking ranks, 1200 of 2500", 2500},
        {7, 9, "Checking ranks · 7 of 9", "Checking ranks, 7 of 9", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeywordsBridge::State state;
        state.checking = true;
        state.done = c.done;
        state.total = c.total;
        auto model = KeywordsControlsModel::of(state, true, false, kEnglish);
        EXPECT_TRUE(model.checking);
        // The visible text holds a middle dot and so needs decoding from UTF-8. The spoken text is
        // ASCII, with a comma in place of the dot and ungrouped digits.
        EXPECT_EQ(model.progress, QString::fromUtf8(c.text));
        EXPECT_EQ(model.progressAccessible, c.spoken);
        EXPECT_EQ(model.barValue, c.done);
        EXPECT_EQ(model.barMaximum, c.maximum);
    }
    KeywordsBridge::State state;
    state.checking = true;
    state.done = 1200;
    state.total = 2500;
    // The locale changes the digits alone; the words stay English.
    EXPECT_EQ(KeywordsControlsModel::of(state, true, false, QLocale(QLocale::German)).progress,
              QString::fromUtf8("Checking ranks · 1.200 of 2.500"));
    EXPECT_TRUE(KeywordsControlsModel::of(state, true, false, kEnglish).canCancel);
    // Cancelled: the batch in flight still runs, and the controls say the check is stopping.
    state.stopping = true;
    // checking is still true in this state, so stopping takes precedence in both texts while the
    // counts carry on. canCancel turns false because the cancel has already been given.
    const auto stopping = KeywordsControlsModel::of(state, true, false, kEnglish);
    EXPECT_EQ(stopping.progress, QString::fromUtf8("Stopping the check · 1,200 of 2,500"));
    EXPECT_EQ(stopping.progressAccessible, "Stopping the rank check, 1200 of 2500");
    EXPECT_FALSE(stopping.canCancel);
}

TEST(KeywordsControlsModelTest, DateNeedsShowDateAndACheckAndTakesTheFailedColourAndHelp) {
    struct Case {
        const char* name;
        std::optional<std::string> checked, help;
        bool failed, showDate;
        std::optional<QString> date;
        bool dateFailed;
        QString dateHelp;
    };
    // A date needs both a checked label and showDate. Where it is absent, its help is empty and
    // dateFailed is false even if the state says failed, as in the never checked case, so no
    // failure mark is left without a date to carry it.
    const Case cases[] = {
        {"shown with its help", "Checked 2 h ago", "All 40 keywords checked", false, true, "Checked 2 h ago", false,
         "All 40 keywords checked"},
        {"failed, help falls back to the label", "Checked 2 h ago", std::nullopt, true, true, "Checked 2 h ago", true,
         "Checked 2 h ago"},
        {"showDate off hides it", "Checked 2 h ago", std::nullopt, false, false, std::nullopt, false, ""},
        {"never checked", std::nullopt, std::nullopt, true, true, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsBridge::State state;
        state.checked = c.checked;
        state.checkedHelp = c.help;
        state.failed = c.failed;
        auto model = KeywordsControlsModel::of(state, c.showDate, false, kEnglish);
        EXPECT_FALSE(model.checking);
        EXPECT_EQ(model.date, c.date);
        EXPECT_EQ(model.dateFailed, c.dateFailed);
        EXPECT_EQ(model.dateHelp, c.dateHelp);
    }
}

TEST(KeywordsControlsModelTest, DefaultStateDisablesTheCheckAndOffersToShowThePanel) {
    struct Case {
        const char* name;
        bool canCheck, open, compact;
        const char* toggle;
    };
    // The toggle text names what pressing it would do, so an open panel reads Hide. compact takes
    // away the title of the check button but leaves the check itself allowed.
    const Case cases[] = {
        {"default", false, false, false, "Show Find keywords"},
        {"ready and open", true, true, false, "Hide Find keywords"},
        {"compact", true, false, true, "Show Find keywords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsBridge::State state;
        state.canCheck = c.canCheck;
        state.inspectorOpen = c.open;
        auto model = KeywordsControlsModel::of(state, true, c.compact, kEnglish);
        EXPECT_EQ(model.canCheck, c.canCheck);
        EXPECT_EQ(model.inspectorOpen, c.open);
        EXPECT_EQ(model.checkTitle, !c.compact);
        EXPECT_EQ(model.toggleAccessible, c.toggle);
        // showDate is true in these calls, so the date is missing because the state has no checked
        // label.
        EXPECT_EQ(model.date, std::nullopt);
    }
}

}  // namespace
