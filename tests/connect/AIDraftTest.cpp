/*
 * Runs the ai-draft command against a fake reply service and checks three stages: arguments are
 * refused before anything is sent, accepted ones become a JSON request with a bearer credential,
 * and each answer becomes either a filled-in reply or one fixed sentence. A test scripts the
 * service's answer, dispatches a command, then compares the result and the recorded request. The
 * service lives as long as the process, while the secret store with the credential is new for each
 * test. The last test checks which endpoint addresses count as loopback and needs neither.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "connect/AIDraft.h"
#include "connect/ASC.h"
#include "connect/MemorySecretStore.h"
#include "fakes/FakeReplyDraft.h"
#include "http/HttpRequest.h"
#include "support/TestKit.h"

namespace {

using nlohmann::json;
using Answer = Fakes::FakeReplyDraft::Answer;

// The endpoint is read once per process, so every test shares one service.
Fakes::FakeReplyDraft& service() {
    // The lambda runs on the first call only, and the fake is never deleted, so its endpoint stays
    // valid for later tests. The variable has to be set before the first dispatch, because a value
    // set later would no longer be read.
    static Fakes::FakeReplyDraft* fake = [] {
        auto* made = new Fakes::FakeReplyDraft();
        setenv("VT_AI_ENDPOINT", made->endpoint().c_str(), 1);
        return made;
    }();
    return *fake;
}

class AIDraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its side effect: it starts the fake and sets the endpoint before the test
        // body can dispatch.
        service();
        store.write("com.quenfold.ostralyn.ai-draft", "default", "credential", "cred-1");
        ASC::useSecretStore(&store);
    }
    // The store is a member of the test and dies with it, so the global pointer to it must be
    // cleared first.
    void TearDown() override { ASC::useSecretStore(nullptr); }
    MemorySecretStore store;
};

Engine::Command draft(std::vector<std::string> extra) {
    Engine::Command command{"ai-draft"};
    command.insert(command.end(), extra.begin(), extra.end());
    return command;
}

TEST_F(AIDraftTest, ArgumentsAreCheckedBeforeAnyRequest) {
    const std::string combined =
        "A draft needs the app name (1-60), the review text (1-6,000) and a title up to 200 characters";
    struct Case {
        std::vector<std::string> arguments;
        std::string failure;
    };
    // Lengths sit one past their limits: 61, 6,001 and 201 characters. App, body and title share
    // one sentence, whichever of them is wrong. A rating that is missing, has no value, is out of
    // range or is not whole gives the same failure. The language and tone cases are valid in
    // everything else, so their own check must be the one that fails.
    const Case cases[] = {
        {{"--body", "b", "--rating", "5"}, combined},
        {{"--app", "A", "--rating", "5"}, combined},
        {{"--app", std::string(61, 'a'), "--body", "b", "--rating", "5"}, combined},
        {{"--app", "A", "--body", std::string(6001, 'b'), "--rating", "5"}, combined},
        {{"--app", "A", "--body", "b", "--title", std::string(201, 't'), "--rating", "5"}, combined},
        {{"--app", "A", "--body", "b"}, "rating must be 1 to 5"},
        {{"--app", "A", "--body", "b", "--rating", "0"}, "rating must be 1 to 5"},
        {{"--app", "A", "--body", "b", "--rating", "6"}, "rating must be 1 to 5"},
        {{"--app", "A", "--body", "b", "--rating", "3.5"}, "rating must be 1 to 5"},
        {{"--app", "A", "--body", "b", "--rating"}, "rating must be 1 to 5"},
        {{"--app", "A", "--body", "b", "--rating", "5", "--lang", "EN"}, "bad language EN"},
        {{"--app", "A", "--body", "b", "--rating", "5", "--lang", "e"}, "bad language e"},
        {{"--app", "A", "--body", "b", "--rating", "5", "--lang", "en_US"}, "bad language en_US"},
        {{"--app", "A", "--body", "b", "--rating", "5", "--tone", "Friendly"}, "tone must be friendly, formal or short"},
    };
    // Other tests use the same service and may have left requests, so the count is compared with
    // its earlier value and not with zero.
    auto before = service().requests().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(TestKit::failureOf([&] { AIDraft::dispatch(draft(c.arguments)); }), c.failure);
    }
    EXPECT_EQ(service().requests().size(), before);
}

TEST_F(AIDraftTest, DeliveredDraftAndWhatWasSent) {
    // One scripted answer serves all three dispatches below.
    service().script({{200, R"({"ok":true,"draft":"Thanks!","flags":["short"],"provider":"p","sentiment":"positive"})"}});
    struct Case {
        std::vector<std::string> arguments;
        json sent;
    };
    // The first case sits exactly on the limits, 60, 6,000 and 200 characters, and must pass
    // unshortened. In the second, "+3" is sent as the number 3 and the first of two --app values
    // wins. A missing title is sent as an empty string, while a missing language or tone is left
    // out of the request.
    const Case cases[] = {
        {{"--app", std::string(60, 'a'), "--body", std::string(6000, 'b'), "--title", std::string(200, 't'), "--rating", "5"},
         {{"app", std::string(60, 'a')}, {"body", std::string(6000, 'b')}, {"title", std::string(200, 't')}, {"rating", 5}}},
        {{"--rating", "+3", "--app", "A", "--app", "B", "--body", "b", "--lang", "pt-BR", "--tone", "short"},
         {{"app", "A"}, {"body", "b"}, {"title", ""}, {"rating", 3}, {"lang", "pt-BR"}, {"tone", "short"}}},
        {{"--app", "A", "--body", "b", "--rating", "1", "--lang", "zh-Hant"},
         {{"app", "A"}, {"body", "b"}, {"title", ""}, {"rating", 1}, {"lang", "zh-Hant"}}},
    };
    for (const auto& c : cases) {
        json reply = AIDraft::dispatch(draft(c.arguments));
        // The scripted answer names no language, so the reply fills in "und".
        EXPECT_EQ(reply, (json{{"ok", true}, {"draft", "Thanks!"}, {"flags", {"short"}}, {"provider", "p"},
                               {"language", "und"}, {"sentiment", "positive"}}));
        auto request = service().requests().back();
        EXPECT_EQ(request.rejected, "");
        EXPECT_EQ(request.authorization, "Bearer cred-1");
        EXPECT_EQ(json::parse(request.body), c.sent);
    }
    // A flag that is not a string is dropped, so [1] becomes an empty list. Missing provider and
    // sentiment become empty strings, and a language that was given is kept.
    service().script({{200, R"({"ok":true,"draft":"D","flags":[1],"language":"de"})"}});
    EXPECT_EQ(AIDraft::dispatch(draft({"--app", "A", "--body", "b", "--rating", "2"})),
              (json{{"ok", true}, {"draft", "D"}, {"flags", json::array()}, {"provider", ""}, {"language", "de"}, {"sentiment", ""}}));
}

TEST_F(AIDraftTest, EveryFailureHasItsSentence) {
    struct Case {
        Answer answer;
        std::string failure;
    };
    // The error code in the body picks the sentence, not the status: four answers with 429 give
    // four different ones, and a 200 with "ok":false still reports its limit. Codes must match in
    // case. The general sentence with the status covers the rest, including a 201 and a 200 whose
    // draft is not a string.
    const Case cases[] = {
        {{429, R"({"ok":false,"error":"limit_minute"})"}, "Too many drafts in a minute. Try again shortly."},
        {{429, R"({"ok":false,"error":"limit_day"})"}, "Today's AI drafts are used up. They come back tomorrow."},
        {{429, R"({"ok":false,"error":"limit_month"})"}, "This month's AI drafts are used up."},
        {{503, R"({"ok":false,"error":"ai_paused"})"}, "AI drafts are paused for a while. Write the reply yourself or try later."},
        {{503, R"({"ok":false,"error":"ai_busy"})"}, "AI drafts are paused for a while. Write the reply yourself or try later."},
        {{429, R"({"error":"too_many_requests"})"}, "Too many requests from this network. Try again in a minute."},
        {{503, "<html>busy</html>"}, "The AI draft failed (503). Try again or write the reply yourself."},
        {{201, R"({"ok":true,"draft":"D"})"}, "The AI draft failed (201). Try again or write the reply yourself."},
        {{200, R"({"ok":true,"draft":5})"}, "The AI draft failed (200). Try again or write the reply yourself."},
        {{200, R"({"ok":false,"draft":"D","error":"limit_day"})"}, "Today's AI drafts are used up. They come back tomorrow."},
        {{400, R"({"ok":false,"error":"LIMIT_DAY"})"}, "The AI draft failed (400). Try again or write the reply yourself."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        service().script({c.answer});
        EXPECT_EQ(TestKit::failureOf([] { AIDraft::dispatch(draft({"--app", "A", "--body", "b", "--rating", "4"})); }),
                  c.failure);
    }
}

TEST(AIDraftEndpoint, OnlyLoopbackHttpUrlsOverride) {
    struct Case {
        const char* url;
        bool loopback;
    };
    const Case cases[] = {{"http://127.0.0.1:8787/v1/draft", true}, {"https://localhost/x", true},
                          {"http://example.com/v1/draft", false},   {"ftp://127.0.0.1/v1/draft", false},
                          {"http://127.0.0.2/", false},             {"not a url", false}};
    for (const auto& c : cases) EXPECT_EQ(Engine::isLoopbackUrl(c.url), c.loopback) << c.url;
}

}  // namespace
