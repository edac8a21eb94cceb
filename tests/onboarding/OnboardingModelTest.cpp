/*
 * Checks how the onboarding model writes the pick and the ads choice to UserSettings as text and
 * reads them back, how it derives a country code from a locale, and when it emits changed. Tests
 * that touch stored settings construct an OnboardingPrefs first, so that reads and writes land in
 * a temporary folder for as long as that object lives. The others work on a model in memory or on
 * the built-in sample and need no such guard.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingPrefs.h"
#include "settings/UserSettings.h"

namespace {

TEST(OnboardingModelTest, APickSurvivesSaveAndRestoreWithOrWithoutItsOptionals) {
    const OnboardingPick full{"123", "Gearline", "Utilities", "https://img.example/a.png"};
    // The quotes and the check mark put JSON escaping and UTF-8 into the round trip.
    const OnboardingPick bare{"456", "Tide \"Log\" ✓", std::nullopt, std::nullopt};
    for (const auto& pick : {full, bare}) {
        SCOPED_TRACE(pick.name);
        // Made anew for each pick, so the bare one cannot read back a genre or icon that the full
        // one stored.
        OnboardingPrefs prefs;
        OnboardingModel model;
        model.setApp(pick);
        model.setAds(true);
        model.save();
        auto back = OnboardingModel::restored();
        ASSERT_TRUE(back->app());
        EXPECT_EQ(*back->app(), pick);
        EXPECT_TRUE(back->ads());
    }
    // Absent optionals are left out of the stored object, not written as null.
    EXPECT_EQ(OnboardingModel::pickJson(bare).find("genre"), std::string::npos);
    EXPECT_EQ(OnboardingModel::pickJson(bare).find("icon"), std::string::npos);
}

TEST(OnboardingModelTest, StoredTextRestoresAsDocumented) {
    struct Case {
        const char* name;
        std::optional<std::string> pick, ads;
        bool hasPick;
        bool adsOn;
    };
    // Only the exact text "yes" turns ads on; "true", "YES", "yes " with a trailing space and an
    // empty text all read as off. A pick needs a JSON object whose id and name are both text.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false, false},
        {"yes", R"({"id":"1","name":"A"})", "yes", true, true},
        {"extra keys ignored", R"({"id":"1","name":"A","rating":4})", "no", true, false},
        {"not json", "{broken", "true", false, false},
        {"name missing", R"({"id":"1"})", "YES", false, false},
        {"id not text", R"({"id":1,"name":"A"})", "yes ", false, false},
        {"an array", R"([{"id":"1","name":"A"}])", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingPrefs prefs;
        // A case without a value leaves its key unwritten, which is a different state from the
        // empty text stored in the last case.
        if (c.pick) UserSettings::setText("onboarding.pick", *c.pick);
        if (c.ads) UserSettings::setText("onboarding.ads", *c.ads);
        auto model = OnboardingModel::restored();
        EXPECT_EQ(model->app().has_value(), c.hasPick);
        EXPECT_EQ(model->ads(), c.adsOn);
        EXPECT_EQ(model->keywords(), 0);
        EXPECT_TRUE(model->terms().empty());
    }
}

TEST(OnboardingModelTest, SavingWithoutAPickKeepsTheEarlierOneAndForgetRemovesBothKeys) {
    OnboardingPrefs prefs;
    UserSettings::setText("onboarding.pick", R"({"id":"9","name":"Kept"})");
    OnboardingModel model;
    // This model holds no pick, so save() writes "no" for ads and must leave the stored pick
    // exactly as it was.
    model.save();
    EXPECT_EQ(UserSettings::text("onboarding.pick"), std::optional<std::string>(R"({"id":"9","name":"Kept"})"));
    EXPECT_EQ(UserSettings::text("onboarding.ads"), std::optional<std::string>("no"));
    // A third onboarding key, written to show that forget() removes its own two keys and not
    // everything with the same prefix.
    UserSettings::setText("onboarding.goal", "rank");
    OnboardingModel::forget();
    EXPECT_FALSE(UserSettings::text("onboarding.pick"));
    EXPECT_FALSE(UserSettings::text("onboarding.ads"));
    EXPECT_EQ(UserSettings::text("onboarding.goal"), std::optional<std::string>("rank"));
}

TEST(OnboardingModelTest, TheCountryComesFromTheLocalesRegion) {
    struct Case {
        QLocale locale;
        const char* cc;
    };
    // Latin America, World and the C locale have no two-letter country code, so they fall back to
    // "us".
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "gb"},
        {QLocale(QLocale::German, QLocale::Germany), "de"},
        {QLocale(QLocale::Spanish, QLocale::LatinAmerica), "us"},
        {QLocale(QLocale::English, QLocale::World), "us"},
        {QLocale::c(), "us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(OnboardingModel::countryOf(c.locale), c.cc);
    }
}

TEST(OnboardingModelTest, NameAndChangesFollowThePick) {
    OnboardingModel model;
    EXPECT_EQ(model.name(), "Your app");
    QSignalSpy changed(&model, &OnboardingModel::changed);
    model.setApp(OnboardingPick{"1", "Gearline", std::nullopt, std::nullopt});
    // Equal to the pick already held, so the three setter calls are expected to give two signals.
    model.setApp(OnboardingPick{"1", "Gearline", std::nullopt, std::nullopt});
    model.setCc("de");
    EXPECT_EQ(model.name(), "Gearline");
    EXPECT_EQ(changed.count(), 2);
}

TEST(OnboardingModelTest, TheSampleIsFilledAndItsLastTermHasNoRank) {
    auto sample = OnboardingModel::sample();
    ASSERT_TRUE(sample->app());
    EXPECT_EQ(sample->app()->name, "Stillwater");
    EXPECT_FALSE(sample->app()->icon);
    EXPECT_TRUE(sample->ads());
    EXPECT_EQ(sample->countries(), 38);
    // An assertion that ends the test, since front(), [3] and back() below would read out of range
    // on a shorter list.
    ASSERT_EQ(sample->terms().size(), 6u);
    EXPECT_EQ(sample->terms().front().term, "stillwater");
    EXPECT_EQ(sample->terms().front().rank, std::optional<std::int64_t>(1));
    EXPECT_EQ(sample->terms()[3].rank, std::optional<std::int64_t>(14));
    EXPECT_EQ(sample->terms().back().term, "open water");
    EXPECT_FALSE(sample->terms().back().rank);
    // A new sample each time: changing one leaves the next untouched.
    sample->setKeywords(1);
    EXPECT_EQ(OnboardingModel::sample()->keywords(), 10);
}

}  // namespace
