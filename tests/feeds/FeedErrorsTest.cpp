/*
 * Checks the short log of feed failures and the cleaning of its messages. `command` picks a word
 * fit for a log line from a command's arguments, `scrub` masks arguments and long tokens and
 * limits the length, and `note` combines both with time and source into a line that `lines`
 * returns. The first tests call the two helpers directly, the later ones go through a `FeedErrors`
 * object, at the end from eight threads at once.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "feeds/FeedErrors.h"

namespace {

using namespace std::chrono;

// One character but three bytes in UTF-8, which matters where lengths are compared: the limit
// tested below counts characters.
const std::string kEllipsis = "\u2026";

// 2026-01-02 23:59:59 UTC.
const system_clock::time_point kLateEvening = system_clock::time_point(seconds(1767398399));

TEST(FeedErrors, CommandWordForLogs) {
    struct Case {
        Engine::Command args;
        std::string expected;
    };
    // The first argument is used only if it starts with a lower-case letter, goes on with
    // lower-case letters, digits or hyphens, and has at most 32 characters. Anything else,
    // including no arguments at all, becomes "feed", so a stray value in first place does not
    // reach the log.
    const Case cases[] = {
        {{"list", "1", "us"}, "list"},
        {{"add-app"}, "add-app"},
        {{"track-country", "1"}, "track-country"},
        {{std::string(32, 'a')}, std::string(32, 'a')},
        {{"a1-"}, "a1-"},
        {{}, "feed"},
        {{"List"}, "feed"},
        {{"1list"}, "feed"},
        {{"--cc", "us"}, "feed"},
        {{std::string(33, 'a')}, "feed"},
        {{""}, "feed"},
        {{"list_all"}, "feed"},
        {{"liste\xc3\xa9"}, "feed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(empty)" : c.args[0]);
        EXPECT_EQ(FeedErrors::command(c.args), c.expected);
    }
}

TEST(FeedErrors, ScrubMasksArgumentsTokensAndWhitespace) {
    struct Case {
        const char* name;
        std::string message;
        Engine::Command args;
        std::string expected;
    };
    // At 40 characters this would be redacted as a token on its own. The row that also passes it
    // as an argument expects "…", which shows that arguments are masked before tokens are looked
    // for.
    const std::string token40(40, 'Z');
    // The first argument is the command word and stays readable; later ones are masked wherever
    // they occur, even inside a word, if they have two or more characters. Longer ones go first:
    // masking "ab" before "abc" would leave "…c …". A line break turns into a space even when
    // alone, while a tab is replaced only as part of a run. Token characters are redacted from 32
    // in a row.
    const Case cases[] = {
        {"arguments anywhere, any case", "No app 123456 in US", {"list", "123456", "us"}, "No app … in …"},
        {"longer argument first", "abc ab", {"track", "ab", "abc"}, "… …"},
        {"no word boundaries", "status", {"list", "us"}, "stat…"},
        {"command word never masked", "list failed", {"list"}, "list failed"},
        {"one-character arguments skipped", "key x", {"list", "x"}, "key x"},
        {"empty argument skipped", "key x", {"list", ""}, "key x"},
        {"line feed", "two\nwords", {"list"}, "two words"},
        {"carriage return and line feed", "two\r\nwords", {"list"}, "two words"},
        {"nothing trimmed", "\nword", {"list"}, " word"},
        {"whitespace runs fold, single tab stays", "a  b\t\tc\td", {"list"}, "a b c\td"},
        {"argument that is a token", "key " + token40 + " refused", {"put-pop", token40}, "key … refused"},
        {"31 token characters stay", std::string(31, 'k'), {"list"}, std::string(31, 'k')},
        {"32 become redacted", "x " + std::string(32, 'k') + " y", {"list"}, "x [redacted] y"},
        {"100 become one redacted", std::string(100, 'a'), {"list"}, "[redacted]"},
        {"token characters include +/=.-_", "Bearer abc.DEF-ghi_jkl+mno/pqr=stu.vwx-yz0123456", {"list"},
         "Bearer [redacted]"},
        {"regex characters are literal", "pattern a.c and abc", {"list", "a.c"}, "pattern … and abc"},
        {"non-ASCII case-insensitive", "Keine App für MÜNCHEN", {"list", "münchen"}, "Keine App für …"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedErrors::scrub(c.message, c.args), c.expected);
    }
}

TEST(FeedErrors, ScrubCutsAtTwoHundredFortyCharacters) {
    std::string exact;
    for (int i = 0; i < 48; ++i) exact += "word ";  // 240 characters, no token runs
    // Exactly 240 characters pass unchanged, including the space at the end.
    EXPECT_EQ(FeedErrors::scrub(exact, {"list"}), exact);
    std::string longer = exact + "x";
    std::string cut = FeedErrors::scrub(longer, {"list"});
    // At 241 characters the text is cut to 239, and the ellipsis brings it back to 240, so the
    // limit includes the mark of the cut.
    EXPECT_EQ(cut, exact.substr(0, 239) + kEllipsis);

    // Characters, not bytes: 241 flags are cut to 239 flags and the ellipsis.
    std::string flags;
    // A flag is two code points and eight bytes but is seen as one character. Counting either of
    // the smaller units would cut far too early or split a flag in half.
    for (int i = 0; i < 241; ++i) flags += "\U0001F1E9\U0001F1EA";
    std::string flagsCut = FeedErrors::scrub(flags, {"list"});
    std::string expected;
    for (int i = 0; i < 239; ++i) expected += "\U0001F1E9\U0001F1EA";
    EXPECT_EQ(flagsCut, expected + kEllipsis);
}

// Lines carry the time of day without a date. The start is one second before midnight, so one
// second later reads 00:00:00 and five hours later 04:59:59. When the flag is true the source is
// printed as "engine", otherwise the script's name is used, and the message passes through the
// scrubbing, which takes out "d-17" and the line break.
TEST(FeedErrors, LinesNameTimeSourceAndCommand) {
    FeedErrors ring;
    ring.note("kw_engine.py", {}, true, "IndexError: list index out of range", kLateEvening);
    ring.note("team.py", {"decide", "d-17", "approve"}, false, "producer said d-17\nis gone", kLateEvening + seconds(1));
    ring.note("feed.py", {"aso", "123456"}, true, "App 123456 not found", kLateEvening + hours(5));
    EXPECT_EQ(ring.lines(), (std::vector<std::string>{
                                "23:59:59 engine feed: IndexError: list index out of range",
                                "00:00:00 team.py decide: producer said … is gone",
                                "04:59:59 engine aso: App … not found",
                            }));
}

TEST(FeedErrors, RingKeepsTheLastTwenty) {
    FeedErrors ring;
    for (int i = 1; i <= 20; ++i) ring.note("today.py", {"today"}, false, "note " + std::to_string(i), kLateEvening);
    ASSERT_EQ(ring.lines().size(), 20u);
    // Lines run from oldest to newest, and twenty still fit without loss.
    EXPECT_EQ(ring.lines().front(), "23:59:59 today.py today: note 1");
    ring.note("today.py", {"today"}, false, "note 21", kLateEvening);
    auto lines = ring.lines();
    ASSERT_EQ(lines.size(), 20u);
    // Note 21 has pushed out note 1, so position 0 holds note 2 and position 19 holds note 21.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lines[i], "23:59:59 today.py today: note " + std::to_string(i + 2));
}

TEST(FeedErrors, ConcurrentNotesLeaveWellFormedLines) {
    FeedErrors ring;
    std::vector<std::thread> threads;
    // Each thread copies its number `t`, since the loop variable goes on changing; the ring is
    // shared by reference, which is what the test is about.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&ring, t] {
            for (int i = 0; i < 1000; ++i)
                ring.note("kw_engine.py", {"list", "app" + std::to_string(t)}, true,
                          "thread " + std::to_string(t) + " line " + std::to_string(i), kLateEvening);
        });
    // All writers must have finished before the lines are read, and before the ring goes out of
    // scope.
    for (auto& thread : threads) thread.join();
    auto lines = ring.lines();
    ASSERT_EQ(lines.size(), 20u);
    // Which twenty of the 8000 notes remain depends on how the threads were scheduled, so only the
    // form is checked. The whole line has to match, with a thread from 0 to 7 and a count from 0
    // to 999; two notes mixed into one line would not.
    const std::regex shape(R"(23:59:59 engine list: thread [0-7] line \d{1,3})");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

}  // namespace
