/*
 * Checks how a producer filled from a folder picks its answers: a regular file named by script,
 * blank, command word and .json supplies the reply, and other entries are passed over. Requests go
 * through produced, which turns a feed failure into text, so answers and refusals fit in one
 * table. A second test covers a folder that does not exist.
 */
#include <gtest/gtest.h>

#include "feeds/FeedFailure.h"
#include "feeds/FixtureProducer.h"
#include "support/TestKit.h"

namespace {

std::string produced(FixtureProducer& producer, const std::string& script, const Engine::Command& args) {
    try {
        return producer.produce(script, args, [] { return false; });
    } catch (const Feed::Failure& failure) {
        return "failure: " + failure.message();
    }
}

TEST(FixtureProducer, AnswersFromTheFilesOfAFolder) {
    TestKit::TempDir folder;
    TestKit::writeFile(folder / "today.py today.json", R"({"ok":true,"apps":[]})");
    TestKit::writeFile(folder / "team.py decisions.json", R"({"ok":true,"items":[]})");
    TestKit::writeFile(folder / "feed.py adsboard.txt", "not an answer");
    TestKit::writeFile(folder / "README.json", "no blank: not an answer");
    std::filesystem::create_directories(folder / "feed.py reviews.json");  // a folder, not a file

    FixtureProducer producer;
    producer.answerFrom(folder.path());
    struct Case {
        std::string script;
        Engine::Command args;
        std::string expected;
    };
    // Script and command word count together: decisions exists for team.py but not for today.py.
    // Further arguments such as --all do not affect the choice.
    const Case cases[] = {
        {"today.py", {"today"}, R"({"ok":true,"apps":[]})"},
        {"team.py", {"decisions", "--all"}, R"({"ok":true,"items":[]})"},
        {"today.py", {"decisions"}, "failure: No sample data for today.py decisions."},
        {"feed.py", {"adsboard", "1"}, "failure: No sample data for feed.py adsboard."},
        {"feed.py", {"reviews"}, "failure: No sample data for feed.py reviews."},
        {"README", {""}, "failure: No sample data for README ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " " + c.args.front());
        EXPECT_EQ(produced(producer, c.script, c.args), c.expected);
    }
}

TEST(FixtureProducer, AFolderThatCannotBeReadFails) {
    TestKit::TempDir folder;
    FixtureProducer producer;
    try {
        producer.answerFrom(folder / "missing");
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        // Finding the prefix at position 0 means the message begins with it; the reason that
        // follows is left open.
        EXPECT_EQ(failure.message().rfind("cannot read the feed fixtures in " + (folder / "missing").string(), 0), 0u)
            << failure.message();
    }
}

}  // namespace
