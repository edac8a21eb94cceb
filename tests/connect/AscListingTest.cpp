/*
 * Tests reading and changing an app's store listing: names and subtitles belong to the app info,
 * keywords and promotional text to a version. Reading merges live and draft texts into one row per
 * locale. Writing checks its arguments, finds the version or app info that may be edited, then
 * patches an existing localization or creates a missing one. The state of the versions decides
 * where a text goes or why it is refused. All answers come from the fake server, whose recorded
 * requests show what was really sent.
 */
#include "ConnectFixture.h"
#include "ListingFixture.h"
#include "engine/EngineJson.h"

namespace {

using F = Fakes::FakeAppStoreConnect;
using nlohmann::json;

// Builds an answer with one version per pair. The version number is "4." plus the id, so id "e"
// appears as "Version 4.e" in the messages checked below.
json versions(const std::vector<std::pair<std::string, std::string>>& idAndState) {
    std::vector<json> list;
    for (const auto& [id, state] : idAndState)
        list.push_back(F::resource("appStoreVersions", id, {{"versionString", "4." + id}, {"appStoreState", state}}));
    return F::document(list);
}

TEST_F(ConnectTest, ListingMatchesTheHandWrittenReply) {
    ListingFixture::script(fake);
    // Compares the serialized text, so the order of keys and the formatting count as well as the
    // values.
    EXPECT_EQ(Engine::json(ASC::dispatch({"aso", "123"})), ListingFixture::kReply);
    for (const auto& request : fake.requests()) EXPECT_EQ(request.rejected, "") << request.path;
    // The whole listing takes six reads. The two bad commands below come after this count, so it
    // does not cover them.
    EXPECT_EQ(fake.requests().size(), 6u);
    EXPECT_EQ(TestKit::failureOf([] { ASC::dispatch({"aso", "12x"}); }), "app id must be numeric");
    EXPECT_EQ(TestKit::failureOf([] { ASC::dispatch({"aso"}); }), "missing argument 1");
}

TEST_F(ConnectTest, ListingOfANeverReleasedAppHasOnlyDrafts) {
    // The only version is still in preparation, so nothing is live.
    fake.script("GET", "/v1/apps/9/appStoreVersions", {F::json(versions({{"a", "PREPARE_FOR_SUBMISSION"}}))});
    fake.script("GET", "/v1/apps/9/appInfos", {F::json(F::document({F::resource("appInfos", "i", {{"appStoreState", "PREPARE_FOR_SUBMISSION"}})}))});
    fake.script("GET", "/v1/appInfos/i/appInfoLocalizations",
                {F::json(F::document({F::resource("appInfoLocalizations", "l", {{"locale", "en-US"}, {"name", "N"}})}))});
    fake.script("GET", "/v1/appStoreVersions/a/appStoreVersionLocalizations", {F::json(F::document({}))});
    json reply = ASC::dispatch({"aso", "9"});
    EXPECT_EQ(reply["live"], nullptr);
    // The row comes from the app info alone, since the version has no localizations yet. Its name
    // is a draft, and the live fields and missing drafts are null, not empty strings.
    EXPECT_EQ(reply["locales"], json::parse(R"([{"draft_keywords":null,"draft_name":"N","draft_subtitle":null,"keywords":null,"locale":"en-US","name":null,"subtitle":null}])"));
}

TEST_F(ConnectTest, ListingFailsWholeWhenOneReadFails) {
    ListingFixture::script(fake);
    // One failed read is enough to fail the command; no partial listing is returned.
    fake.script("GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations", {F::error(500, "boom", "down")});
    EXPECT_EQ(TestKit::failureOf([] { ASC::dispatch({"aso", "123"}); }), "App Store Connect 500: boom: down");
}

TEST_F(ConnectTest, FieldWriteChecksItsArgumentsBeforeAnyRequest) {
    struct Case {
        std::vector<std::string> command;
        std::string failure;
    };
    // Limits count characters, not bytes: 30 emoji take 120 bytes in UTF-8 but count as 30, and
    // the "x" makes 31. The language part of a locale is in small letters and joined to the region
    // by a hyphen. "12a" is reported even though the value is missing too, so the id is checked
    // earlier. Missing arguments are numbered from the one after the command name, which makes the
    // field number 3.
    const Case cases[] = {
        {{"aso-set", "123", "en-US", "title", "x"}, "field must be name, subtitle, keywords or promotionalText"},
        {{"aso-set", "123", "EN-US", "name", "x"}, "bad locale EN-US"},
        {{"aso-set", "123", "en_US", "name", "x"}, "bad locale en_US"},
        {{"aso-set", "123", "en-US", "keywords", std::string(101, 'k')}, "keywords is 101 characters; the limit is 100"},
        {{"aso-set", "123", "en-US", "name", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀x"}, "name is 31 characters; the limit is 30"},
        {{"aso-set", "12a", "en-US", "name"}, "app id must be numeric"},
        {{"aso-set", "123", "en-US"}, "missing argument 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(TestKit::failureOf([&] { ASC::dispatch(c.command); }), c.failure);
    }
    // One check after the loop covers all the cases, as none may send anything.
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ConnectTest, KeywordsPatchTheExistingLocalizationOfThePreparedVersion) {
    ListingFixture::script(fake);
    fake.script("PATCH", "/v1/appStoreVersionLocalizations/ve-en",
                {F::json({{"data", F::resource("appStoreVersionLocalizations", "ve-en", {{"keywords", "a,b"}})}})});
    // The spaces around the value are trimmed, and both the reply and the request carry "a,b".
    json reply = ASC::dispatch({"aso-set", "123", "en-US", "keywords", " " + std::string("a,b") + " "});
    EXPECT_EQ(reply, (json{{"ok", true}, {"locale", "en-US"}, {"field", "keywords"}, {"value", "a,b"}}));
    auto patches = fake.requests("PATCH", "/v1/appStoreVersionLocalizations/ve-en");
    ASSERT_EQ(patches.size(), 1u);
    // Only the changed field is sent, so the other texts of the localization are not touched.
    EXPECT_EQ(patches[0].json(), json::parse(R"({"data":{"type":"appStoreVersionLocalizations","id":"ve-en","attributes":{"keywords":"a,b"}}})"));
    // Two reads find the localization and the third request changes it.
    EXPECT_EQ(fake.requests().size(), 3u);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(entry(journal()[0]), "PATCH\t/v1/appStoreVersionLocalizations/ve-en\t200");
}

TEST_F(ConnectTest, NamesOfANewLocaleAreCreatedOnThePreparedAppInfo) {
    ListingFixture::script(fake);
    fake.script("POST", "/v1/appInfoLocalizations", {F::json({{"data", F::resource("appInfoLocalizations", "n", json::object())}}, 201)});
    // The words after the field name are joined with a space, so a name can be given without
    // quotes.
    json reply = ASC::dispatch({"aso-set", "123", "it", "name", "My", "App"});
    EXPECT_EQ(reply["value"], "My App");
    auto posts = fake.requests("POST", "/v1/appInfoLocalizations");
    ASSERT_EQ(posts.size(), 1u);
    // The listing has no "it" localization to patch, so one is created. A new one needs its locale
    // and a link to its app info, here "i2", which a patch does not send.
    EXPECT_EQ(posts[0].json(), json::parse(R"({"data":{"type":"appInfoLocalizations","attributes":{"locale":"it","name":"My App"},"relationships":{"appInfo":{"data":{"type":"appInfos","id":"i2"}}}}})"));
}

TEST_F(ConnectTest, VersionStateDecidesWhereTextGoes) {
    struct Case {
        std::string name;
        json versions;
        std::string field;
        std::string failure;       // or empty
        std::string writtenPath;   // the PATCH expected when it succeeds
    };
    // Keywords and names need a version in preparation, and a rejected one counts as such. During
    // review they are refused with the version's number and state. Promotional text goes to the
    // live version instead when the prepared one is in review or missing, and fails only when
    // there is no version at all. In the last case the version could be edited, but the only app
    // info is live, so the name is refused.
    const Case cases[] = {
        {"keywords in review", versions({{"e", "WAITING_FOR_REVIEW"}, {"l", "READY_FOR_SALE"}}), "keywords",
         "Version 4.e is waiting for review; Apple opens its text again once review ends.", ""},
        {"name in review", versions({{"e", "IN_REVIEW"}}), "name",
         "Version 4.e is in review; Apple opens its text again once review ends.", ""},
        {"promotion in review goes live", versions({{"e", "WAITING_FOR_REVIEW"}, {"l", "READY_FOR_SALE"}}),
         "promotionalText", "", "/v1/appStoreVersionLocalizations/loc-l"},
        {"promotion without any prepared version goes live", versions({{"l", "READY_FOR_SALE"}}), "promotionalText", "",
         "/v1/appStoreVersionLocalizations/loc-l"},
        {"keywords without a prepared version", versions({{"l", "READY_FOR_SALE"}}), "keywords",
         "No version in preparation. Create the next version in App Store Connect, then edit keywords here.", ""},
        {"promotion with nothing", versions({}), "promotionalText",
         "No version in preparation. Create the next version in App Store Connect, then edit keywords here.", ""},
        {"rejected is editable", versions({{"e", "METADATA_REJECTED"}}), "keywords", "", "/v1/appStoreVersionLocalizations/loc-e"},
        {"name without prepared app info", versions({{"e", "PREPARE_FOR_SUBMISSION"}}), "name",
         "No version in preparation. Create the next version in App Store Connect, then edit the name and subtitle here.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.script("GET", "/v1/apps/5/appStoreVersions", {F::json(c.versions)});
        fake.script("GET", "/v1/apps/5/appInfos", {F::json(F::document({F::resource("appInfos", "live", {{"appStoreState", "READY_FOR_SALE"}})}))});
        // Both localizations can be patched without error, so a text sent to the wrong version
        // shows up as a wrong path and not as a failed call.
        for (const std::string id : {"e", "l"}) {
            fake.script("GET", "/v1/appStoreVersions/" + id + "/appStoreVersionLocalizations",
                        {F::json(F::document({F::resource("appStoreVersionLocalizations", "loc-" + id, {{"locale", "en-US"}})}))});
            fake.script("PATCH", "/v1/appStoreVersionLocalizations/loc-" + id, {F::json({{"data", json::object()}})});
        }
        // The fake keeps the requests of earlier cases, so each case looks only at those from this
        // index on.
        auto before = fake.requests().size();
        std::string failure = TestKit::failureOf([&] { ASC::dispatch({"aso-set", "5", "en-US", c.field, "text"}); });
        EXPECT_EQ(failure, c.failure.empty() ? "(no failure)" : c.failure);
        auto requests = fake.requests();
        std::vector<std::string> changes;
        for (auto i = before; i < requests.size(); ++i)
            if (requests[i].method != "GET") changes.push_back(requests[i].path);
        // An empty path means no change at all may have been sent, not merely none to a certain
        // path.
        EXPECT_EQ(changes, c.writtenPath.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.writtenPath});
    }
}

}  // namespace
