/*
 * Tests how customer reviews are collected, classified and answered. Collecting reads the app list
 * first, then the reviews of each app, and turns them into flat rows with country, stars, topic
 * and any reply, the newest day first. An app that fails adds an error line, but a failing app
 * list fails the whole command. Answering reads the text from a file, trims and measures it, then
 * posts it. The topic rules and the country table are also tested on their own.
 */
#include <fstream>

#include "ConnectFixture.h"
#include "base/Text.h"
#include "connect/ISO3166.h"

namespace {

using F = Fakes::FakeAppStoreConnect;
using nlohmann::json;

// A response id adds just the link to the response. Its text has to come in the "included" part of
// the same answer.
json review(const std::string& id, json attributes, const std::string& response = "") {
    json resource = F::resource("customerReviews", id, std::move(attributes));
    if (!response.empty())
        resource["relationships"] = {{"response", {{"data", {{"type", "customerReviewResponses"}, {"id", response}}}}}};
    return resource;
}

void scriptApps(F& fake, const std::vector<std::pair<std::string, std::string>>& apps) {
    std::vector<json> list;
    for (const auto& [id, name] : apps) list.push_back(F::resource("apps", id, {{"name", name}, {"bundleId", "b." + id}}));
    fake.script("GET", "/v1/apps", {F::json(F::document(list))});
}

TEST_F(ConnectTest, ReviewsAskForTheCountClampedToOneTo200) {
    scriptApps(fake, {{"1", "Alpha"}});
    fake.script("GET", "/v1/apps/1/customerReviews", {F::json(F::document({}))});
    struct Case {
        std::vector<std::string> command;
        std::string limit;
    };
    // Text that is not a whole number, such as "x" or "1.5", falls back to 50 and is not rounded.
    // Whole numbers are brought into the range: 0 and -4 become 1, 500 becomes 200.
    const Case cases[] = {{{"reviews"}, "50"},         {{"reviews", "x"}, "50"}, {{"reviews", "10"}, "10"},
                          {{"reviews", "0"}, "1"},     {{"reviews", "-4"}, "1"}, {{"reviews", "500"}, "200"},
                          {{"reviews", "+7"}, "7"},    {{"reviews", "1.5"}, "50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Text::join(c.command, " "));
        EXPECT_EQ(ASC::dispatch(c.command), json::parse(R"({"errors":[],"ok":true,"reviews":[]})"));
        auto requests = fake.requests("GET", "/v1/apps/1/customerReviews");
        ASSERT_FALSE(requests.empty());
        // The fake keeps earlier requests, so the last one belongs to this case.
        EXPECT_EQ(requests.back().value("limit"), c.limit);
        EXPECT_EQ(requests.back().rejected, "");
    }
}

TEST_F(ConnectTest, ReviewsOfAllAppsNewestDayFirstWithOneErrorLinePerFailingApp) {
    // The apps are listed out of order, so the expected order cannot come from the server.
    scriptApps(fake, {{"3", "charlie"}, {"1", "Alpha"}, {"2", "Beta"}});
    // Two included items share the id "resp1", so a reply must be matched by type and id together,
    // or "wrong" could be taken. The second review has no rating and gets 3 stars.
    fake.script("GET", "/v1/apps/1/customerReviews",
                {F::json({{"data",
                           {review("a1", {{"rating", 5}, {"title", "Great"}, {"body", "love it"}, {"territory", "USA"},
                                          {"createdDate", "2025-03-02T10:00:00-08:00"}},
                                   "resp1"),
                            review("a2", {{"body", "meh"}, {"territory", "BEN"}, {"createdDate", "2025-03-01T09:00:00Z"}})}},
                          {"included",
                           {{{"type", "customerReviewResponses"}, {"id", "resp1"}, {"attributes", {{"responseBody", "Thanks!"}, {"state", "PUBLISHED"}}}},
                            {{"type", "other"}, {"id", "resp1"}, {"attributes", {{"responseBody", "wrong"}}}}}}})});
    fake.script("GET", "/v1/apps/2/customerReviews", {F::error(500, "Server", "down")});
    // The second review has no date and an unknown country code. It sorts last with an empty date,
    // and its country falls back to the first two letters: "XYZ" becomes "xy". The first has no
    // body, so its topic "bug" comes from the title.
    fake.script("GET", "/v1/apps/3/customerReviews",
                {F::json(F::document({review("c1", {{"rating", 2}, {"title", "It CRASHES"}, {"territory", "COG"},
                                                    {"createdDate", "2025-03-02T01:00:00Z"}}),
                                      review("c2", {{"rating", 1}, {"territory", "XYZ"}})}))});
    json reply = ASC::dispatch({"reviews"});
    json expected = json::parse(R"({"errors":["Beta: App Store Connect 500: Server: down"],"ok":true,"reviews":[
      {"app":"Alpha","app_id":"1","body":"love it","cc":"us","date":"2025-03-02","id":"a1","reply":"Thanks!","reply_state":"PUBLISHED","slug":"1","stars":5,"title":"Great","topic":"praise"},
      {"app":"charlie","app_id":"3","body":"","cc":"cg","date":"2025-03-02","id":"c1","reply":null,"reply_state":null,"slug":"3","stars":2,"title":"It CRASHES","topic":"bug"},
      {"app":"Alpha","app_id":"1","body":"meh","cc":"bj","date":"2025-03-01","id":"a2","reply":null,"reply_state":null,"slug":"1","stars":3,"title":"","topic":"other"},
      {"app":"charlie","app_id":"3","body":"","cc":"xy","date":"","id":"c2","reply":null,"reply_state":null,"slug":"3","stars":1,"title":"","topic":"other"}]})");
    // Beta's failure becomes one line that starts with the app's name, and the reviews of the
    // other two apps are still returned.
    EXPECT_EQ(reply, expected);
}

TEST_F(ConnectTest, ReviewsFailWholeWhenTheAppListFails) {
    // Without the app list there is nothing to collect, so this failure is thrown and not added to
    // the error list.
    fake.script("GET", "/v1/apps", {F::error(401, "NOT_AUTHORIZED", "x")});
    EXPECT_EQ(TestKit::failureOf([] { ASC::dispatch({"reviews"}); }),
              "App Store Connect refused the key (401). Check that it is active and has App Manager access.");
}

TEST_F(ConnectTest, AppsAreSortedByNameIgnoringCase) {
    scriptApps(fake, {{"3", "charlie"}, {"1", "Alpha"}, {"2", "beta"}});
    EXPECT_EQ(ASC::dispatch({"asc-apps"}), json::parse(R"({"apps":[
      {"bundle_id":"b.1","id":"1","name":"Alpha"},{"bundle_id":"b.2","id":"2","name":"beta"},{"bundle_id":"b.3","id":"3","name":"charlie"}],"ok":true})"));
    // The request asks for the sku as well, although the reply does not pass it on.
    EXPECT_EQ(fake.requests()[0].value("fields[apps]"), "name,bundleId,sku");
}

TEST(AscTopic, FirstWordInListOrderDecides) {
    struct Case {
        int stars;
        std::string text, topic;
    };
    // Words outrank stars: "it crashes" is a bug even with 5 stars, and "wrong price" is about the
    // price, though "Wrong data" is about the content. Stars count when no word decides: "nice" is
    // praise with 4 stars but "other" with 3. Capital letters make no difference.
    const Case cases[] = {
        {5, "something missing", "praise"}, {5, "it crashes", "bug"},       {4, "wrong price", "price"},
        {4, "nice", "praise"},              {3, "nice", "other"},           {2, "tell me about it", "price"},
        {1, "IT CRASHED", "bug"},           {2, "Wrong data", "content"},   {3, "costs 5 €", "price"},
        {2, "won't open", "bug"},           {5, "ÜBERTEUER", "price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ASC::topic(c.stars, c.text), c.topic);
    }
}

TEST(ISO3166, ParseKeepsWellFormedItemsAndFirstValues) {
    // An item needs exactly one colon with text on both sides. BBB has none, CCC has two, ":ee"
    // lacks the key and "FFF:" the value, so all four are dropped. The second AAA does not replace
    // the first. Spaces and line breaks both separate items.
    EXPECT_EQ(ISO3166::parse(" AAA:aa\nBBB  CCC:cc:c DDD:dd AAA:zz :ee FFF: "),
              (std::map<std::string, std::string>{{"AAA", "aa"}, {"DDD", "dd"}}));
    const auto& table = ISO3166::table();
    // ISO 3166-1 assigns 249 country codes, so a lost or malformed table entry shows up here.
    EXPECT_EQ(table.size(), 249u);
    struct Case {
        const char* alpha3;
        const char* alpha2;
    };
    // For most of these codes the first two letters would give a wrong answer: MAC is "mo" and not
    // "ma", AUT is "at" and not "au". They show that the table is used and not the fallback for
    // unknown codes.
    for (auto c : {Case{"USA", "us"}, Case{"MAC", "mo"}, Case{"BEN", "bj"}, Case{"COG", "cg"}, Case{"GBR", "gb"},
                   Case{"CHE", "ch"}, Case{"AUT", "at"}, Case{"KOR", "kr"}, Case{"MNE", "me"}})
        EXPECT_EQ(table.at(c.alpha3), c.alpha2) << c.alpha3;
}

TEST_F(ConnectTest, ReplyPostsTheTrimmedTextOfTheFile) {
    auto file = data / "reply.txt";
    fake.script("POST", "/v1/customerReviewResponses",
                {F::json({{"data", F::resource("customerReviewResponses", "r9", {{"state", "PENDING_PUBLISH"}})}}, 201)});
    // The raw text has 5,978 characters, 4 of them blank on each side. It passes because the limit
    // of 5,970 applies after trimming.
    std::string longest = "\n\n  " + std::string(5970, 'y') + "  \n\n";
    struct Case {
        std::string content;
        std::string failure;
    };
    // The third text is blank and has no characters left after trimming. The fourth is one over
    // the limit. Both get the same sentence.
    const Case cases[] = {
        {" \n Thank you for writing! \n", ""},
        {longest, ""},
        {" \n\t \n", "A reply needs 1 to 5,970 characters"},
        {std::string(5971, 'y'), "A reply needs 1 to 5,970 characters"},
    };
    for (const auto& c : cases) {
        // Cut to 30 characters, or a failure would print thousands of letters.
        SCOPED_TRACE(c.content.substr(0, 30));
        TestKit::writeFile(file, c.content);
        auto before = fake.requests().size();
        json result;
        std::string failure = TestKit::failureOf([&] { result = ASC::dispatch({"reply", "R1", file.string()}); });
        EXPECT_EQ(failure, c.failure.empty() ? "(no failure)" : c.failure);
        auto requests = fake.requests();
        if (!c.failure.empty()) {
            // A refused text must not reach the server, since a posted reply is public.
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        EXPECT_EQ(result, (json{{"ok", true}, {"state", "PENDING_PUBLISH"}}));
        ASSERT_EQ(requests.size(), before + 1);
        // The request links the reply to its review by the id from the command line, and the text
        // is sent trimmed.
        EXPECT_EQ(requests.back().json(),
                  (json{{"data",
                         {{"type", "customerReviewResponses"},
                          {"attributes", {{"responseBody", Text::trim(c.content)}}},
                          {"relationships", {{"review", {{"data", {{"type", "customerReviews"}, {"id", "R1"}}}}}}}}}}));
    }
    EXPECT_EQ(TestKit::failureOf([] { ASC::dispatch({"reply", "R1"}); }), "missing argument 2");
    // Any failure will do here; the wording for a missing file is checked in the next test.
    EXPECT_NE(TestKit::failureOf([&] { ASC::dispatch({"reply", "R1", (data / "absent").string()}); }), "(no failure)");
}

TEST_F(ConnectTest, ReplyTextComesOnlyFromARegularFileOfUpTo4MiB) {
    fake.script("POST", "/v1/customerReviewResponses",
                {F::json({{"data", F::resource("customerReviewResponses", "r9", {{"state", "PENDING_PUBLISH"}})}}, 201)});
    TestKit::writeFile(data / "reply.txt", "Thanks!");
    // The link points to a regular file. Links are followed, so what counts is the file at the
    // end.
    std::filesystem::create_symlink(data / "reply.txt", data / "link.txt");
    std::filesystem::create_directory(data / "folder");
    // Blank but for its last character, so only the size can refuse it.
    TestKit::writeFile(data / "huge.txt", std::string(4 * 1024 * 1024, ' ') + "y");
    struct Case {
        std::filesystem::path path;
        std::string failure;
    };
    // Builds the expected message, which puts the full path in curly quotes and ends with the
    // reason and a full stop.
    auto opened = [](const std::filesystem::path& path, const std::string& why) {
        return "The file “" + path.string() + "” couldn’t be opened: " + why + ".";
    };
    // The reason says which check refused the path. /dev/null can be opened and reads as empty, so
    // without the file type check it would be reported as a reply that is too short. The huge file
    // is a single byte over 4 MiB and gets the sentence for reading, not the one for opening.
    const Case cases[] = {
        {data / "link.txt", ""},
        {"/dev/null", opened("/dev/null", "it is not a regular file")},
        {data / "folder", opened(data / "folder", "Is a directory")},
        {data / "absent", opened(data / "absent", "No such file or directory")},
        {data / "huge.txt", "The file “" + (data / "huge.txt").string() + "” couldn’t be read: it is larger than 4 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto before = fake.requests().size();
        std::string failure = TestKit::failureOf([&] { ASC::dispatch({"reply", "R1", c.path.string()}); });
        EXPECT_EQ(failure, c.failure.empty() ? "(no failure)" : c.failure);
        // Exactly one request for the linked file and none for the refused paths.
        EXPECT_EQ(fake.requests().size(), before + (c.failure.empty() ? 1 : 0));
    }
}

}  // namespace
