// The "Listing" picture through the real executable: the key in the Secret
// Service of the test session, the listing from the fake App Store Connect,
// the keywords from a fixture database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include "../JournalListing.h"
#include "fakes/TestKeys.h"
#include "support/TestKit.h"

namespace {

using F = Fakes::FakeAppStoreConnect;

class ListingSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        fake.script("GET", "/v1/apps",
                    {F::json(F::document({F::resource("apps", JournalListing::kApp, {{"name", "Sky Notes"}, {"bundleId", "s"}})}))});
        JournalListing::scriptListing(fake);
        database.seed(JournalListing::seedSql());
        auto connected = run({"--engine", "asc-connect", JournalListing::kIssuer, JournalListing::kKeyId, "-"},
                             std::string(TestKeys::kFirst));
        ASSERT_EQ(connected.out, "{\"apps\":1,\"connected\":true,\"ok\":true}\n") << connected.err;
    }
    void TearDown() override { run({"--engine", "asc-disconnect"}); }

    TestKit::Run run(const std::vector<std::string>& arguments, const std::optional<std::string>& input = std::nullopt) {
        return TestKit::ostralyn(arguments,
                                 {{"VT_ASC_ENDPOINT", fake.endpoint()},
                                  {"VT_DB", database.path().string()},
                                  {"XDG_CONFIG_HOME", (home / "config").string()},
                                  {"XDG_DATA_HOME", (home / "data").string()},
                                  {"XDG_STATE_HOME", (home / "state").string()}},
                                 input);
    }

    F fake{TestKeys::kFirstPublic, JournalListing::kIssuer, JournalListing::kKeyId};
    TestKit::TempDir home;
    TestKit::TempDatabase database;
};

TEST_F(ListingSnapshot, RendersTheBoardAppsListingLightAndDark) {
    // OSTRALYN_LISTING_PNG names a folder that keeps the pictures for a look.
    const char* keep = std::getenv("OSTRALYN_LISTING_PNG");
    const std::filesystem::path folder = keep ? std::filesystem::path(keep) : home.path();
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const std::filesystem::path out = folder / (std::string("snapshot-listing-") + appearance + ".png");
        auto rendered = run({"--snapshot", "Listing", JournalListing::kApp, out.string(), "1400", "--appearance", appearance});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1400, 820));
    }
    // The listing was read from App Store Connect, each request once.
    EXPECT_EQ(fake.requests("GET", std::string("/v1/apps/") + JournalListing::kApp + "/appStoreVersions").size(), 2u);

    // An app that is not added fails the job with the renderer's message.
    auto unknown = run({"--snapshot", "Listing", "999", (folder / "none.png").string(), "1400"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("no app 999"), std::string::npos) << unknown.err;
}

}  // namespace
