/*
 * Drives a ReviewsModel through typing, confirming and sending replies, with a FeedRunner callback
 * answering in the engine's place. A send goes from setText through askSend and confirmSend to
 * that callback, which reads the reply file while it still exists and records what it found; the
 * test then spins the event loop until the model has taken in the answer. The recorded calls and
 * the hold flag are shared with the callback under one mutex. The remaining tests check the
 * private folder and how picks, filters and drafts outlive a reload.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "boards/ratings/ReviewsModel.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"

namespace {

namespace fs = std::filesystem;

Review review(std::string id, std::string appId, std::optional<std::int64_t> stars, std::string topic,
              std::optional<std::string> reply = std::nullopt) {
    Review r;
    r.id = std::move(id);
    r.appId = std::move(appId);
    r.app = "App " + r.appId;
    r.stars = stars;
    r.topic = std::move(topic);
    r.reply = std::move(reply);
    r.date = "2026-12-01";
    r.cc = "us";
    return r;
}

QString repeat(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// What the engine saw of one "reply": the file as it was at call time.
struct Seen {
    Engine::Command args;
    std::string text;
    // Both modes stay 0 when stat fails, which matches neither 0600 nor 0700, so a missing file or
    // folder fails the test.
    unsigned fileMode = 0;
    unsigned folderMode = 0;
};

class ReviewsBoard : public ::testing::Test {
protected:
    ReviewsBoard() { TestKit::coreApplication("reviews_tests"); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fs::create_directory(folder);
        // Sets 0700 outright, since the mode create_directory gives depends on the process umask.
        fs::permissions(folder, fs::perms::owner_all);
        // With nothing picked, r1 is the review on show. r3 already has a reply, and "../r4" is an
        // id that would lead out of the folder if it became a file name.
        model.setReviews({review("r1", "10", 1, "bug"), review("r2", "20", 5, "praise"),
                          review("r3", "10", 2, "bug", std::string("Fixed")), review("../r4", "20", 3, "price")});
    }

    // Returns a copy made under the lock, so a test can look at it while the callback adds calls.
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::vector<std::string> filesLeft() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
        return out;
    }
    // Types, confirms and waits until the send has ended.
    void send(const QString& text) {
        model.draft()->setText(text);
        model.askSend();
        // A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_TRUE(model.draft()->confirming());
        model.confirmSend();
        ASSERT_TRUE(TestKit::spinUntil([&] { return !model.draft()->sending(); }));
    }

    // The order of these members matters: folder is built from dir, and runner and model come last
    // so that they are destroyed before the mutex, the calls and the answer that the callback
    // uses.
    QTemporaryDir dir;
    fs::path folder = fs::path(dir.path().toStdString()) / "private";
    std::mutex mutex;
    std::condition_variable released;
    bool hold = false;
    std::vector<Seen> calls;
    std::string answer = R"({"ok":true,"state":"PENDING_PUBLISH"})";
    FeedErrors ring;
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          Seen one{args, {}, 0, 0};
                          std::ifstream in(args.at(2), std::ios::binary);
                          std::stringstream text;
                          text << in.rdbuf();
                          one.text = text.str();
                          struct stat info {};
                          if (::stat(args.at(2).c_str(), &info) == 0) one.fileMode = info.st_mode & 0777;
                          if (::stat(fs::path(args.at(2)).parent_path().c_str(), &info) == 0)
                              one.folderMode = info.st_mode & 0777;
                          std::unique_lock lock(mutex);
                          // Recorded before the wait, so a test can see the call while its answer
                          // is still held back. The wait gives up the mutex, which lets seen() and
                          // the release get in.
                          calls.push_back(one);
                          // Passes at once when hold is false. The twenty seconds bound it, so a
                          // test that stops early cannot leave the callback waiting for good.
                          released.wait_for(lock, std::chrono::seconds(20), [this] { return !hold; });
                          return answer;
                      },
                      nullptr, ring};
    ReviewsModel model{&runner, folder};
};

TEST_F(ReviewsBoard, SendEnabledOnlyWithinTheLimitAndNotBlank) {
    // Three emoji joined by two zero-width joiners: five code points and eight UTF-16 units, yet
    // one character to the counter. 5,970 of them are 47,760 units and still within the limit.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    struct Case {
        const char* name;
        QString text;
        std::size_t count;
        bool enabled;
    };
    // Blank text is counted but cannot be sent: the second row has six characters, all white
    // space. Trailing spaces count too, so 5,969 letters and two spaces make 5,971, one over.
    const Case cases[] = {
        {"empty", "", 0, false},
        {"white space and line breaks only", " \n\t \u3000\n", 6, false},
        {"5,970 emoji of several code points each", repeat(family, 5970), 5970, true},
        {"5,971 emoji", repeat(family, 5971), 5971, false},
        {"5,970 letters", repeat("a", 5970), 5970, true},
        {"over only by its trailing spaces", repeat("a", 5969) + "  ", 5971, false},
        {"one letter", "x", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.draft()->setText(c.text);
        EXPECT_EQ(model.draft()->count(), c.count);
        EXPECT_EQ(model.canSend(), c.enabled);
        // askSend has to refuse whatever canSend refuses, so confirming follows the same flag.
        // cancelSend then clears it for the next row.
        model.askSend();
        EXPECT_EQ(model.draft()->confirming(), c.enabled);
        model.cancelSend();
    }
    EXPECT_TRUE(seen().empty());
}

TEST_F(ReviewsBoard, TheEngineReadsExactlyTheTypedTextFromAPrivateFile) {
    // The spaces and line breaks at both ends show that nothing is trimmed on the way from the
    // draft to the file.
    const QString typed = QString::fromUtf8("  Thanks \xF0\x9F\x99\x8F for the note!\n\nWe fixed it.\n ");
    model.pick("../r4");
    send(typed);
    const auto calls = seen();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0), "reply");
    EXPECT_EQ(calls[0].args.at(1), "../r4");
    EXPECT_EQ(calls[0].text, typed.toStdString());
    EXPECT_EQ(calls[0].fileMode, 0600u);
    EXPECT_EQ(calls[0].folderMode, 0700u);
    const fs::path path = calls[0].args.at(2);
    EXPECT_EQ(path.parent_path(), folder);
    // The id reaches the engine unchanged as an argument but stays out of the file's name, so its
    // "../" cannot move the file elsewhere.
    EXPECT_EQ(path.filename().string().find("r4"), std::string::npos);
    // The file may outlast the end of sending by a moment, so its removal is waited for.
    EXPECT_TRUE(TestKit::spinUntil([&] { return filesLeft().empty(); }));
}

TEST_F(ReviewsBoard, FailureKeepsTheTextAndASuccessClearsTheError) {
    int reloads = 0;
    model.onSent = [&] { ++reloads; };
    // Changed only between sends, when no callback is running to read it.
    answer = R"({"ok":false,"error":"A reply needs 1 to 5,970 characters"})";
    send("Sorry about that");
    EXPECT_EQ(model.draft()->error(), QString("A reply needs 1 to 5,970 characters"));
    EXPECT_EQ(model.draft()->text(), "Sorry about that");
    EXPECT_FALSE(model.draft()->sent());
    EXPECT_TRUE(model.canSend());
    EXPECT_EQ(reloads, 0);

    answer = R"({"ok":true,"state":null})";
    send("Sorry about that");
    EXPECT_EQ(model.draft()->error(), std::nullopt);
    EXPECT_TRUE(model.draft()->sent());
    EXPECT_EQ(model.draft()->text(), "Sorry about that");
    // After a success the text remains but canSend is false, so the same reply cannot go out
    // twice.
    EXPECT_FALSE(model.canSend());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(seen().size(), 2u);
    EXPECT_TRUE(TestKit::spinUntil([&] { return filesLeft().empty(); }));
}

TEST_F(ReviewsBoard, SendStaysDisabledWhileTheReplyIsInFlight) {
    {
        std::lock_guard lock(mutex);
        hold = true;
    }
    model.draft()->setText("On its way");
    model.askSend();
    model.confirmSend();
    // Once the call is recorded the file has been read, so the edit below cannot reach what the
    // engine saw.
    ASSERT_TRUE(TestKit::spinUntil([&] { return seen().size() == 1; }));
    EXPECT_TRUE(model.draft()->sending());
    EXPECT_FALSE(model.canSend());
    model.draft()->setText("Edited meanwhile");  // the editor stays editable
    EXPECT_EQ(seen()[0].text, "On its way");

    // Away and back: a fresh draft, but the review's reply is still in flight.
    model.pick("r2");
    // The new draft's own sending() is false; canSend stays false because inFlight goes by the
    // review's id, not by the draft.
    model.pick("r1");
    model.draft()->setText("Second try");
    EXPECT_FALSE(model.draft()->sending());
    EXPECT_FALSE(model.canSend());
    model.askSend();
    EXPECT_FALSE(model.draft()->confirming());
    {
        // Changed under the mutex so that the callback cannot miss the notification between
        // testing hold and going to sleep.
        std::lock_guard lock(mutex);
        hold = false;
    }
    released.notify_all();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !model.inFlight("r1"); }));
    EXPECT_TRUE(model.canSend());
    EXPECT_EQ(seen().size(), 1u);
}

TEST_F(ReviewsBoard, AFileThatCannotBeWrittenFailsWithoutARequest) {
    const fs::path notAFolder = fs::path(dir.path().toStdString()) / "plain";
    // With a plain file where the folder should be, no file can be created below it.
    std::ofstream(notAFolder) << "x";
    ReviewsModel blocked(&runner, notAFolder);
    blocked.setReviews(model.all());
    blocked.draft()->setText("Hello");
    blocked.askSend();
    blocked.confirmSend();
    // No event loop is spun first: the failure is known by the time confirmSend returns.
    EXPECT_TRUE(blocked.draft()->error().has_value());
    EXPECT_FALSE(blocked.draft()->sending());
    EXPECT_EQ(blocked.draft()->text(), "Hello");
    EXPECT_TRUE(blocked.canSend());
    EXPECT_TRUE(seen().empty());
}

TEST(ReviewsReplyFolder, PrivateUnderTheRuntimeFolderAndNeverALink) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The variable belongs to the whole process, so its value is put back at the end; an empty one
    // is put back as unset.
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const fs::path expected = fs::path(runtime.path().toStdString()) / ("ostralyn-" + std::to_string(::getuid()));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool refused;
    };
    const Case cases[] = {
        {"made when missing", [] {}, false},
        {"an open folder is closed to 0700",
         [&] {
             fs::create_directory(expected);
             // Gives mode 0741, which privateFolder has to bring down to 0700.
             fs::permissions(expected, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
         },
         false},
        {"a link in its place is refused",
         [&] { fs::create_directory_symlink(runtime.path().toStdString(), expected); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all takes away a link itself and not its target, so the runtime folder survives
        // the link row.
        fs::remove_all(expected);
        c.prepare();
        if (c.refused) {
            EXPECT_THROW(ReviewsModel::privateFolder(), std::runtime_error);
            continue;
        }
        EXPECT_EQ(ReviewsModel::privateFolder(), expected);
        struct stat info {};
        // lstat looks at the entry itself, so a link could not pass with its target's mode.
        ASSERT_EQ(::lstat(expected.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    fs::remove_all(expected);
    if (before.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", before);
}

TEST_F(ReviewsBoard, ViewStateAndDraftSurviveAReload) {
    struct Case {
        const char* name;
        std::function<void(ReviewsModel&)> act;
        std::optional<std::string> detail;
        bool needs;
    };
    // In the second row r1 is on show and gets skipped, so it leaves Needs reply and r2 follows.
    // Once r1 is picked, the same skip leaves it in the pane, no longer needing a reply. r3 needs
    // none because it has one.
    const Case cases[] = {
        {"first review by default", [](ReviewsModel&) {}, "r1", true},
        {"skip under Needs reply with nothing picked moves on",
         [](ReviewsModel& m) {
             m.setFilter(ReplyFilter::need);
             m.skip();
         },
         "r2", true},
        {"skip of the picked review keeps it, without the editor",
         [](ReviewsModel& m) {
             m.setFilter(ReplyFilter::need);
             m.pick("r1");
             m.skip();
         },
         "r1", false},
        {"app filter leaves the picked review in the pane",
         [](ReviewsModel& m) {
             m.pick("r3");
             m.tapApp("20");
         },
         "r3", false},
        {"tapping the chosen app clears it",
         [](ReviewsModel& m) {
             m.tapApp("20");
             m.tapApp("20");
         },
         "r1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewsModel fresh(&runner, folder);
        fresh.setReviews(model.all());
        c.act(fresh);
        ASSERT_NE(fresh.detail(), nullptr);
        EXPECT_EQ(fresh.detail()->id, c.detail);
        EXPECT_EQ(fresh.detailNeeds(), c.needs);
    }

    model.setFilter(ReplyFilter::low);
    model.tapTopic(ReviewTopic::bug);
    model.pick("r1");
    model.draft()->setText("Draft");
    // Compared by address below, so a reload that made a new draft with the same text would fail.
    ReplyDraft* before = model.draft();
    std::vector<Review> reloaded = model.all();
    reloaded.push_back(review("r9", "30", 1, "bug"));
    model.setReviews(reloaded);
    EXPECT_EQ(model.state().filter, ReplyFilter::low);
    EXPECT_EQ(model.state().topicFilter, ReviewTopic::bug);
    EXPECT_EQ(model.state().sel, "r1");
    EXPECT_EQ(model.draft(), before);
    EXPECT_EQ(model.draft()->text(), "Draft");
    model.pick("r9");
    EXPECT_TRUE(model.draft()->text().isEmpty());
    // An empty feed leaves no review to draft for, but the picked id is kept.
    model.setReviews({});
    EXPECT_EQ(model.draft(), nullptr);
    EXPECT_EQ(model.state().sel, "r9");
}

}  // namespace
