/*
 * Runs the reviews board as real widgets on a FeedRunner whose callback returns canned JSON for
 * the commands the board sends. A test sets the reviews or reply answer, opens a view or a
 * snapshot screen, works it with mouse and key events, and spins the event loop until the board
 * has caught up. Loads and sends end later than the call that starts them, so checks wait for a
 * visible result first. Rebuilding can replace parts of the board, so several tests fetch the
 * detail pane again after a resize, a pick or a reload.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "boards/ratings/widgets/ReviewList.h"
#include "boards/ratings/widgets/ReviewsBody.h"
#include "boards/ratings/widgets/ReviewsSnapshot.h"
#include "boards/ratings/widgets/ReviewsView.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "snapshot/SnapshotRender.h"
#include "support/EventLoop.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/StatusViews.h"

namespace {

namespace fs = std::filesystem;

// Joins the JSON by hand without escaping, so no argument may hold a quote or a backslash. The
// extra text goes in before the closing brace and has to begin with a comma.
std::string review(const std::string& id, const std::string& appId, const std::string& app, int stars,
                   const std::string& topic, const std::string& date, const std::string& title,
                   const std::string& body, const std::string& extra = "") {
    return R"({"id":")" + id + R"(","app_id":")" + appId + R"(","app":")" + app + R"(","slug":"s","stars":)" +
           std::to_string(stars) + R"(,"title":")" + title + R"(","body":")" + body + R"(","cc":"us","date":")" + date +
           R"(","topic":")" + topic + "\"" + extra + "}";
}

// Three apps, replies live and pending, low and praise, an unknown topic.
std::string threeApps() {
    // The tests below count on these figures: six reviews, of which r1, r2, r4 and r5 have no
    // reply; three for app 111, two for 222 and one for 333. r1 comes first and is the one in the
    // pane when nothing is picked.
    return R"({"ok":true,"reviews":[)" +
           review("r1", "111", "Trailmark: Hiking Maps", 1, "bug", "2026-12-15", "Crashes on start",
                  "Since the last update the app closes as soon as I open a saved trail. Please fix.") +
           "," +
           review("r2", "222", "Pocket Ledger", 5, "praise", "2026-12-14", "Love it",
                  "Simple and quick, exactly what I needed for my budget.") +
           "," +
           review("r3", "111", "Trailmark: Hiking Maps", 2, "price", "2026-12-12", "Too expensive",
                  "The yearly plan doubled in price.", R"(,"reply":"We kept the old price for you.","reply_state":"PUBLISHED")") +
           "," +
           review("r4", "333", "Nightjar Sleep", 4, "content", "2026-12-10", "Missing sounds",
                  "Where did the rain sounds go?") +
           "," +
           review("r5", "222", "Pocket Ledger", 3, "mystery", "2026-12-09", ".", "ok I guess") + "," +
           review("r6", "111", "Trailmark: Hiking Maps", 5, "praise", "2026-11-01", "Great maps",
                  "Offline maps saved my trip.", R"(,"reply":"Thank you!")") +
           "]}";
}

class ReviewsScreens : public ::testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before any widget is made.
        KitTestApp::ensure();
        ASSERT_TRUE(dir.isValid());
        Snapshot::resetData();
        Snapshot::setRunner(&runner);
        ReviewsSnapshot::install();
    }
    void TearDown() override {
        // The snapshot code keeps a pointer to the runner, which is a member of this fixture, so
        // it is cleared before the fixture goes away.
        Snapshot::setRunner(nullptr);
        Snapshot::resetData();
    }

    // Stands in for the engine and chooses by the command's first word. The call is recorded
    // before the choice, so a command that ends in the exception is in the list as well.
    std::string answer(const Engine::Command& args) {
        std::lock_guard lock(mutex);
        calls.push_back(args);
        if (args.at(0) == "added-apps") return R"({"ok":true,"apps":[{"id":"111","name":"Trailmark","cc":"us"}]})";
        if (args.at(0) == "reviews") return reviews;
        if (args.at(0) == "reply") return replyAnswer;
        throw Engine::Failure("unexpected " + args.at(0));
    }
    // Counts from the start of the test, so a test with several sends has to expect a running
    // total.
    int replyCalls() {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& call : calls) n += call.at(0) == "reply" ? 1 : 0;
        return n;
    }
    // Where pictures go: OSTRALYN_REVIEWS_PNG keeps them for a look.
    std::string picture(const std::string& name) const {
        // Without the variable the pictures land in the temporary folder and are deleted with it.
        const char* keep = std::getenv("OSTRALYN_REVIEWS_PNG");
        return (fs::path(keep ? keep : dir.path().toStdString()) / (name + ".png")).string();
    }

    QTemporaryDir dir;
    std::mutex mutex;
    std::vector<Engine::Command> calls;
    std::string reviews = threeApps();
    std::string replyAnswer = R"({"ok":true,"state":"PENDING_PUBLISH"})";
    FeedErrors ring;
    // Declared after everything its callback touches, so it is destroyed first, while the mutex,
    // the calls and the answers still exist.
    FeedRunner runner{[this](const Engine::Command& args) { return answer(args); }, nullptr, ring};

    // The board on a wide window, once its first load came.
    std::unique_ptr<ReviewsView> openWide() {
        // The context is set before the first show, so the board is built for a width of 1400 from
        // the start. The body is null until the first load has come.
        auto view = std::make_unique<ReviewsView>(&runner);
        UiContext context = UiContext::fallback();
        context.boardWidth = 1400;
        UiContext::set(view.get(), context);
        view->resize(1400, 820);
        view->show();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A view is returned even when the wait fails, so callers check body()
        // themselves.
        EXPECT_TRUE(TestKit::spinUntil([&] { return view->body() != nullptr; }));
        return view;
    }
};

TEST_F(ReviewsScreens, BoardPicturesByWidthLightAndDark) {
    struct Case {
        const char* name;
        std::string feed;
        double width;
        WidthClass wc;
        int rows;
        bool detail;
    };
    // The widths cover all three classes: 1400 and 1100 are wide, 900 is medium and 700 is
    // compact. A feed without a "reviews" list behaves like one with an empty list: no rows and no
    // detail pane.
    const Case cases[] = {
        {"wide", threeApps(), 1400, WidthClass::wide, 6, true},
        {"compact", threeApps(), 700, WidthClass::compact, 6, true},
        {"empty", R"({"ok":true,"reviews":[]})", 1100, WidthClass::wide, 0, false},
        {"no list", R"({"ok":true})", 900, WidthClass::medium, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reviews = c.feed;
        // The feed has just changed, so what the snapshots hold is reset before the next screen is
        // made.
        Snapshot::resetData();
        auto screen = Snapshot::make({"Reviews", "*", "r.png", c.width});
        ASSERT_TRUE(screen);
        auto* body = screen->view->findChild<ReviewsBody*>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->widthClass(), c.wc);
        EXPECT_EQ(body->list()->model()->rowCount(), c.rows);
        EXPECT_EQ(body->detail() != nullptr, c.detail);
        // Renders each row twice, which makes eight pictures in all.
        for (Snapshot::Appearance appearance : {Snapshot::Appearance::light, Snapshot::Appearance::dark}) {
            const std::string out =
                picture(std::string("reviews-") + c.name + (appearance == Snapshot::Appearance::dark ? "-dark" : "-light"));
            Snapshot::Job job{"Reviews", "*", out, c.width};
            job.appearance = appearance;
            Snapshot::render(job);
            QImage image(QString::fromStdString(out));
            ASSERT_FALSE(image.isNull());
            // A pixel near the corner is background, so its lightness tells whether the appearance
            // asked for was really used.
            EXPECT_EQ(image.pixelColor(4, 4).lightness() < 128, appearance == Snapshot::Appearance::dark);
        }
    }
}

TEST_F(ReviewsScreens, AnEmptyFeedSaysWhyInsteadOfDrawingEmptyTiles) {
    struct Case {
        const char* name;
        std::string feed;
        bool empty;
        // The usual title, which rows leave out; only the row in which the apps failed gives
        // another.
        const char* title = "No reviews yet";
    };
    const Case cases[] = {
        {"no reviews", R"({"ok":true,"reviews":[]})", true},
        {"no list", R"({"ok":true})", true},
        {"reviews", threeApps(), false},
        // Nothing was read because the apps failed: not "no reviews yet".
        {"every app failed", R"({"ok":true,"reviews":[],"errors":["Sky Notes: App Store Connect 429: Rate limit exceeded"]})",
         true, "No reviews to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reviews = c.feed;
        Snapshot::resetData();
        auto screen = Snapshot::make({"Reviews", "*", "r.png", 1100});
        ASSERT_TRUE(screen);
        auto* body = screen->view->findChild<ReviewsBody*>();
        ASSERT_NE(body, nullptr);
        screen->view->resize(1100, 700);
        screen->view->show();
        // ASSERT, because the checks below use the empty view when one is expected.
        ASSERT_EQ(body->empty() != nullptr, c.empty);
        // isVisibleTo asks only about the widgets up to the body, so the answer does not depend on
        // the window being on screen.
        EXPECT_EQ(body->list()->isVisibleTo(body), !c.empty);
        EXPECT_EQ(body->tiles()->isVisibleTo(body), !c.empty);
        if (c.empty) {
            EXPECT_TRUE(body->empty()->isVisibleTo(body));
            EXPECT_EQ(body->empty()->title(), c.title);
            EXPECT_FALSE(body->empty()->reason().isEmpty());
        }
        screen->view->hide();
    }
}

// A window resized across the classes lays the board out anew each time:
// the list at the width it is given, the pane beside it only when wide, the
// navigation at the bottom only when compact; the draft goes along.
TEST_F(ReviewsScreens, TheBoardFollowsItsWidthClassWhenTheWindowIsResized) {
    auto view = openWide();
    ReviewsBody* body = view->body();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->detail(), nullptr);
    ASSERT_NE(body->detail()->editor(), nullptr);
    // The text is typed once, at the widest class, and has to come through each change of layout
    // below.
    QTest::keyClicks(body->detail()->editor(), "Thanks for writing");

    struct Case {
        int width;
        WidthClass wc;
        bool navAtBottom;
        bool paneBeside;
    };
    // Compact is visited twice, once coming from medium and once from wide, so a piece left behind
    // by another layout would show up.
    const Case cases[] = {
        {1000, WidthClass::medium, false, false},
        {780, WidthClass::compact, true, false},
        {1600, WidthClass::wide, false, true},
        {780, WidthClass::compact, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, 820);
        // The new layout comes after the resize event, so the wait is for the class and for both
        // pieces to be visible. The body stays the same object, while the detail pane is asked for
        // anew each time.
        ASSERT_TRUE(TestKit::spinUntil([&] {
            return body->widthClass() == c.wc && body->detail() && body->detail()->isVisible() &&
                   body->list()->isVisible();
        })) << "a board " << body->width() << " wide";
        // Gives queued layout requests a chance to run before positions are measured.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // The list and the pane can sit in different parents, so both are mapped to the body
        // before they are compared.
        const QRect list(body->list()->mapTo(body, QPoint()), body->list()->size());
        const QRect pane(body->detail()->mapTo(body, QPoint()), body->detail()->size());
        const QWidget* navHolder = body->nav()->parentWidget();
        EXPECT_EQ(navHolder && navHolder->objectName() == "reviewsBottomNav", c.navAtBottom);
        if (c.paneBeside) {
            // QRect::right() is the last column inside the rectangle, so a pane that touches the
            // list passes and one that overlaps it by more than that column does not.
            EXPECT_GE(pane.left(), list.right());
            EXPECT_EQ(pane.width(), 470);
        } else {
            // Below wide the pane goes under the list, which then gets a fixed height.
            EXPECT_GE(pane.top(), list.bottom());
            EXPECT_EQ(list.height(), 380);
        }
        // The list keeps a readable width in every class.
        EXPECT_GE(list.width(), c.paneBeside ? 400 : c.width - 2 * 18 - 230);
        EXPECT_EQ(body->detail()->editor()->toPlainText(), "Thanks for writing");
    }
}

TEST_F(ReviewsScreens, FirstLoadErrorShowsTheBoxWithRetry) {
    reviews = R"({"ok":false,"error":"NOT CONNECTED: add your App Store Connect API key first"})";
    ReviewsView view(&runner);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.loader()->shown() == LoaderView::Shown::error; }));
    // When the first load fails there is no board to keep, so the error box takes its place. A
    // failure after a good load leaves the board standing, as the test of failed apps shows.
    EXPECT_EQ(view.body(), nullptr);
    auto* box = view.findChild<ErrorBox*>();
    ASSERT_NE(box, nullptr);
    view.grab().save(QString::fromStdString(picture("reviews-first-load-error")));

    reviews = threeApps();
    // The same view recovers: its body is made by the first load that succeeds.
    view.loader()->reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    EXPECT_EQ(view.body()->list()->model()->rowCount(), 6);
}

TEST_F(ReviewsScreens, EditorLimitConfirmationAndAnswer) {
    UiContext context = UiContext::fallback();
    context.boardWidth = 1400;
    ReviewsView view(&runner);
    UiContext::set(&view, context);
    view.resize(1400, 820);
    view.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    ReviewDetail* detail = view.body()->detail();
    ASSERT_NE(detail, nullptr);
    // Nothing was picked, so the pane shows the first review, which has no reply and therefore
    // gets the editor.
    ASSERT_EQ(detail->reviewId(), "r1");
    ASSERT_EQ(detail->mode(), ReviewDetail::Mode::editor);

    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    struct Case {
        const char* name;
        QString text;
        QString counter;
        bool enabled;
    };
    // The counter counts white space although such text cannot be sent: three spaces, a line break
    // and one more space make 5. An emoji built from several code points counts as one, so 5,970
    // of them just fit.
    const Case cases[] = {
        {"empty", "", "0 / 5,970", false},
        {"spaces only", "   \n ", "5 / 5,970", false},
        {"at the limit with emoji", QString(family).repeated(5970), "5970 / 5,970", true},
        {"one over", QString(family).repeated(5971), "5971 / 5,970", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the text in the editor is enough to update the counter and the button; no event
        // loop is needed between them.
        detail->editor()->setPlainText(c.text);
        EXPECT_EQ(detail->counter()->text(), c.counter);
        EXPECT_EQ(detail->sendButton()->isEnabled(), c.enabled);
    }

    // Escape on the confirmation sends nothing; Cancel is its default.
    detail->editor()->setPlainText("We are on it, an update is coming.");
    QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
    ASSERT_NE(detail->confirmation(), nullptr);
    AlertDialog* box = detail->confirmation();
    EXPECT_EQ(box->windowTitle(), "Ostralyn");
    ASSERT_NE(box->cancelButton(), nullptr);
    EXPECT_EQ(box->cancelButton()->text(), "Cancel");
    // Sending cannot be undone from this dialog, so the key that accepts the default must not lead
    // to a send.
    EXPECT_EQ(box->defaultButton(), box->cancelButton());
    box->grab().save(QString::fromStdString(picture("reviews-send-confirmation")));
    QTest::keyClick(box, Qt::Key_Escape);
    // The dialog closes through the event loop, so the check for a reply call comes only after it
    // has gone.
    ASSERT_TRUE(TestKit::spinUntil([&] { return detail->confirmation() == nullptr; }));
    EXPECT_EQ(replyCalls(), 0);
    // Return chooses the default, Cancel, so it sends nothing either.
    QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
    ASSERT_NE(detail->confirmation(), nullptr);
    QTest::keyClick(detail->confirmation(), Qt::Key_Return);
    ASSERT_TRUE(TestKit::spinUntil([&] { return detail->confirmation() == nullptr; }));
    EXPECT_EQ(replyCalls(), 0);

    // A refused send keeps the text and shows the message; then over the limit.
    replyAnswer = R"({"ok":false,"error":"App Store Connect refused the key (401). Check that it is active and has App Manager access."})";
    QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
    ASSERT_NE(detail->confirmation(), nullptr);
    // The button is looked up by its text among the dialog's children.
    for (QPushButton* button : detail->confirmation()->findChildren<QPushButton*>())
        if (button->text() == "Send") button->click();
    // Both conditions are needed: the count shows that the engine was asked, and sending() shows
    // that its answer has been taken in.
    ASSERT_TRUE(TestKit::spinUntil([&] { return !view.model().draft()->sending() && replyCalls() == 1; }));
    EXPECT_FALSE(detail->errorLine()->isHidden());
    EXPECT_TRUE(detail->errorLine()->text().startsWith("App Store Connect refused the key"));
    EXPECT_EQ(detail->editor()->toPlainText(), "We are on it, an update is coming.");
    // 6,000 letters are 30 over the limit, which also gives a picture with the error line and the
    // counter in one view.
    detail->editor()->setPlainText(QString("x").repeated(6000));
    EXPECT_FALSE(detail->sendButton()->isEnabled());
    view.grab().save(QString::fromStdString(picture("reviews-editor-over-limit")));

    // A success clears the error, says so, and reloads the feed.
    replyAnswer = R"({"ok":true,"state":null})";
    detail->editor()->setPlainText("Fixed in 2.1, thanks for telling us.");
    QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
    for (QPushButton* button : detail->confirmation()->findChildren<QPushButton*>())
        if (button->text() == "Send") button->click();
    // The second reply call of this test, after the refused one.
    ASSERT_TRUE(TestKit::spinUntil([&] { return replyCalls() == 2 && view.model().draft()->sent(); }));
    // A success reloads the feed and the pane may be built anew, so the old pointer is not used
    // past this point.
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() && view.body()->detail(); }));
    detail = view.body()->detail();
    EXPECT_TRUE(detail->errorLine()->isHidden());
    // The canned feed still has r1 without a reply, so the editor is still there after the reload,
    // and the sent line and the text must have been kept by the model.
    EXPECT_FALSE(detail->sentLine()->isHidden());
    EXPECT_FALSE(detail->sendButton()->isEnabled());
    EXPECT_EQ(detail->editor()->toPlainText(), "Fixed in 2.1, thanks for telling us.");
}

// The apps whose reviews the engine could not read are named on the board,
// each with the user message of what the engine said, and their reviews stay
// under a heading that says only some did not load; a reload that fails as a
// whole says so.
TEST_F(ReviewsScreens, FailedAppsAreNamedAndKeepTheirReviews) {
    std::string feed = threeApps();
    // Cuts off the feed's closing brace, adds the list of errors and closes the object again, so
    // the reviews and the error arrive in one answer.
    reviews = feed.substr(0, feed.size() - 1) + R"(,"errors":["Driftwood: App Store Connect 403: Forbidden: not yours"]})";
    auto opened = openWide();
    ReviewsView& view = *opened;
    ASSERT_NE(view.body(), nullptr);
    EXPECT_FALSE(view.body()->failures()->isHidden());
    EXPECT_EQ(view.body()->failures()->texts(), QStringList{"Driftwood: App Store Connect 403: Forbidden: not yours"});
    EXPECT_EQ(view.body()->failures()->title(), "Some reviews didn't load");

    // Every app fails: a rate limit, a refused key, a refusal.
    reviews = R"({"ok":true,"reviews":[],"errors":[)"
              R"("Trailmark: Hiking Maps: App Store Connect 429: Rate limit exceeded.: Try again later",)"
              R"("Pocket Ledger: App Store Connect refused the key (401). Check that it is active and has App Man",)"
              R"("Nightjar Sleep: URLError: Failed to connect to 127.0.0.1 port 9 after 0 ms"]})";
    view.loader()->reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body()->failures()->texts().size() == 3; }));
    // Only the connection error is put into other words, with the app's name kept in front; the
    // two answers from the service are shown as they came.
    EXPECT_EQ(view.body()->failures()->texts(),
              (QStringList{"Trailmark: Hiking Maps: App Store Connect 429: Rate limit exceeded.: Try again later",
                           "Pocket Ledger: App Store Connect refused the key (401). Check that it is active and has "
                           "App Man",
                           "Nightjar Sleep: You're offline or Apple can't be reached. Check your connection and try "
                           "again."}));
    // The fresh feed is empty, yet all six rows stay, because each app is named in an error and
    // keeps its earlier reviews. Four of them still have no reply.
    EXPECT_EQ(view.body()->list()->model()->rowCount(), 6);
    EXPECT_EQ(view.model().tiles().needing.size(), 4u);
    view.grab().save(QString::fromStdString(picture("reviews-every-app-failed")));

    // The key went meanwhile: the board stays and says so, and only that:
    // the apps the load before could not read are old news.
    reviews = R"({"ok":false,"error":"NOT CONNECTED: add your App Store Connect API key first"})";
    view.loader()->reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.model().loadFailure().has_value(); }));
    // One line and not four: the failure of the whole load replaces the lines for the three apps.
    ASSERT_EQ(view.body()->failures()->texts().size(), 1);
    EXPECT_EQ(view.body()->failures()->texts().front(), "NOT CONNECTED: add your App Store Connect API key first");
    EXPECT_EQ(view.body()->list()->model()->rowCount(), 6);
    // Rebuilt pieces show once their queued show has run.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    view.grab().save(QString::fromStdString(picture("reviews-reload-not-connected")));

    reviews = threeApps();
    view.loader()->reload();
    // A good load has to clear both the failure in the model and the box on the board.
    ASSERT_TRUE(TestKit::spinUntil([&] { return !view.model().loadFailure() && view.body()->failures()->isHidden(); }));
}

// A request that ran out of time reads as a time-out; one that could not
// connect or find its host is still the offline sentence.
TEST_F(ReviewsScreens, AnAppWhoseRequestTimedOutSaysSo) {
    struct Case {
        const char* error;
        const char* line;
    };
    // The words "timed out" do not decide it alone. The first row reached the time limit of the
    // operation and reads as a time-out; the second timed out while still looking up the host and
    // reads as being offline.
    const Case cases[] = {
        {"Driftwood: URLError: Operation timed out after 30001 milliseconds with 0 bytes received",
         "Driftwood: App Store Connect didn't answer in time. Try again in a few minutes."},
        {"Driftwood: URLError: Resolving timed out after 30000 milliseconds",
         "Driftwood: You're offline or Apple can't be reached. Check your connection and try again."},
        {"Driftwood: URLError: Failed to connect to 127.0.0.1 port 9 after 0 ms",
         "Driftwood: You're offline or Apple can't be reached. Check your connection and try again."},
    };
    const std::string feed = threeApps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        reviews = feed.substr(0, feed.size() - 1) + R"(,"errors":[")" + c.error + R"("]})";
        // Each row opens a new view, so its line comes from a first load with nothing left over
        // from the row before.
        auto view = openWide();
        ASSERT_NE(view->body(), nullptr);
        EXPECT_EQ(view->body()->failures()->texts(), QStringList{QString::fromUtf8(c.line)});
    }
    // A reload that timed out as a whole reads the same.
    reviews = feed;
    // Opens with a good feed first, because a failed first load would leave no body whose failures
    // could be read.
    auto view = openWide();
    reviews = R"({"ok":false,"error":"URLError: Operation timed out after 30001 milliseconds with 0 bytes received"})";
    view->loader()->reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->model().loadFailure().has_value(); }));
    // No app is named here, since the load failed as a whole.
    EXPECT_EQ(view->body()->failures()->texts(),
              QStringList{"App Store Connect didn't answer in time. Try again in a few minutes."});
}

// A reply that fails shows the user message of what the engine said.
TEST_F(ReviewsScreens, AFailedReplyReadsAsItsUserMessage) {
    auto opened = openWide();
    ReviewsView& view = *opened;
    ASSERT_TRUE(view.body() && view.body()->detail());
    ReviewDetail* detail = view.body()->detail();
    struct Case {
        std::string error;
        QString shown;
    };
    const Case cases[] = {
        {"URLError: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
         "You're offline or Apple can't be reached. Check your connection and try again."},
        {"App Store Connect 500: An unexpected error occurred.: The server had a problem.",
         "App Store Connect 500: An unexpected error occurred.: The server had a problem."},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Built with the JSON library so that the message is escaped properly whatever it
        // contains.
        replyAnswer = nlohmann::json{{"ok", false}, {"error", c.error}}.dump();
        // The text is set again for each row, and the same pane is used throughout: a failed send
        // does not reload the feed.
        detail->editor()->setPlainText("We are on it.");
        QTest::mouseClick(detail->sendButton(), Qt::LeftButton);
        ASSERT_NE(detail->confirmation(), nullptr);
        for (QPushButton* button : detail->confirmation()->findChildren<QPushButton*>())
            if (button->text() == "Send") button->click();
        ++sent;
        // sent is the running total of replies, so the wait cannot be satisfied by the call of an
        // earlier row.
        ASSERT_TRUE(TestKit::spinUntil([&] { return replyCalls() == sent && !view.model().draft()->sending(); }));
        EXPECT_EQ(detail->errorLine()->text(), c.shown);
        // The line shows the whole message, with nothing more tucked away in a tool tip.
        EXPECT_TRUE(detail->errorLine()->toolTip().isEmpty());
    }
}

TEST_F(ReviewsScreens, NavigationAndRowsDriveTheFilters) {
    UiContext context = UiContext::fallback();
    context.boardWidth = 1400;
    ReviewsView view(&runner);
    UiContext::set(&view, context);
    view.resize(1400, 820);
    view.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    ReviewsNav* nav = view.body()->nav();
    const auto rows = nav->rows();
    // "All apps", three apps by count then name, five topics.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].look.title, "All apps");
    // r1, r2, r4 and r5 have no reply.
    EXPECT_EQ(rows[0].look.needs, 4);
    // The apps come by number of reviews: three, two and one.
    EXPECT_EQ(rows[1].look.title, "Trailmark");
    EXPECT_EQ(rows[1].look.count, 3);
    EXPECT_EQ(rows[2].look.title, "Pocket Ledger");
    EXPECT_EQ(rows[3].look.title, "Nightjar Sleep");
    EXPECT_EQ(rows[5].look.title, "Wrong or missing content");
    // The rows are areas within one widget, so the click is aimed at the middle of the row's
    // rectangle.
    QTest::mouseClick(nav, Qt::LeftButton, {}, rows[2].rect.center().toPoint());
    EXPECT_EQ(view.model().state().appFilter, "222");
    // App 222 has r2 and r5. Neither has a reply, so the filter for Needs reply below leaves the
    // count at two.
    EXPECT_EQ(view.body()->list()->model()->rowCount(), 2);
    view.body()->filter()->choose(0);
    EXPECT_EQ(view.model().state().filter, ReplyFilter::need);
    EXPECT_EQ(view.body()->list()->model()->rowCount(), 2);
    // The rows are fetched again, because the copy taken above dates from before the filters
    // changed.
    QTest::mouseClick(nav, Qt::LeftButton, {}, nav->rows()[6].rect.center().toPoint());  // bug
    EXPECT_EQ(view.model().state().topicFilter, ReviewTopic::bug);
    // Neither review of app 222 is about a bug. Nothing was picked by hand either, so the pane has
    // no review to show.
    EXPECT_EQ(view.body()->list()->model()->rowCount(), 0);
    EXPECT_EQ(view.body()->detail(), nullptr);
}

// The list is one Tab stop that shows its focus; the arrows pick the review
// they move to, as a click does, and Tab does not walk its rows.
TEST_F(ReviewsScreens, TheListIsOneTabStopWhoseArrowsPickTheReview) {
    auto view = openWide();
    // Keyboard focus goes only to the active window, so the test waits for that before it sets
    // focus.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ReviewList* list = view->body()->list();
    list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(FocusWalk::ringShows(list));
    // Starts with the pick before any key, which may be none; the two arrow presses add the second
    // and third entries.
    std::vector<std::optional<std::string>> picked{view->model().state().sel};
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(list, Qt::Key_Down);
        picked.push_back(view->model().state().sel);
    }
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_TRUE(picked[1] && picked[2]);
    EXPECT_NE(picked[1], picked[2]) << "Down picked nothing new";
    // Tab never walks the rows.
    const QModelIndex current = list->currentIndex();
    // The pick and the current row are both compared, since either could move without the other.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex(), current);
    EXPECT_EQ(view->model().state().sel, picked[2]);
}

// Tab reaches the apps and topics and the reply filter, each ringed; the
// arrows move inside them and Return or Space taps the nav's row.
TEST_F(ReviewsScreens, TabReachesTheNavigationAndTheReplyFilter) {
    auto view = openWide();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ReviewsNav* nav = view->body()->nav();
    ReplyFilterPicker* filter = view->body()->filter();
    ReviewList* list = view->body()->list();
    // Tab leaves the reply editor instead of typing a tab into the reply.
    auto* editor = view->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::TabFocusReason);
    // Compared with the text after Tab, so a tab character typed into the reply would be noticed.
    const QString draft = editor->toPlainText();
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->toPlainText(), draft);
    // Backwards from the list.
    std::vector<QWidget*> stops;
    list->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 6; ++i) {
        // Each key goes to whichever widget has the focus by then, so the loop follows the real
        // Tab order backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        stops.push_back(QApplication::focusWidget());
    }
    // Six steps are collected and only searched, so other stops may lie between these two in any
    // order.
    for (QWidget* wanted : std::initializer_list<QWidget*>{nav, filter}) {
        SCOPED_TRACE(wanted->accessibleName().toStdString());
        EXPECT_TRUE(std::find(stops.begin(), stops.end(), wanted) != stops.end());
        EXPECT_TRUE(FocusWalk::ringShows(wanted, wanted->accessibleName()));
    }

    // The ring follows the arrows over the nav's rows; Return and Space tap.
    nav->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(nav->current(), 0);
    // Taken with the ring on the first row, for comparison after the arrows have moved it.
    const QImage first = FocusWalk::around(nav);
    QTest::keyClick(nav, Qt::Key_Down);
    QTest::keyClick(nav, Qt::Key_Down);
    EXPECT_EQ(nav->current(), 2);
    EXPECT_NE(FocusWalk::around(nav), first);
    // Row 2 is Pocket Ledger, app 222. The arrows alone only moved the ring; Return is what sets
    // the filter.
    QTest::keyClick(nav, Qt::Key_Return);
    EXPECT_EQ(view->model().state().appFilter, "222");
    // Home goes back to "All apps", and Space on that row clears the app filter.
    QTest::keyClick(nav, Qt::Key_Home);
    QTest::keyClick(nav, Qt::Key_Space);
    EXPECT_EQ(view->model().state().appFilter, std::nullopt);
    // Up on the first row stays there and does not wrap to the last.
    QTest::keyClick(nav, Qt::Key_Up);
    EXPECT_EQ(nav->current(), 0);

    // The filter's arrows step through its choices and stop at the ends.
    filter->setFocus(Qt::TabFocusReason);
    // Starts from the first choice, so the steps below have a known beginning.
    filter->choose(0);
    struct Case {
        Qt::Key key;
        ReplyFilter filter;
    };
    // Left on the first choice changes nothing; two presses of Right reach the third, where
    // another changes nothing either; Left then goes back to the second.
    const Case cases[] = {{Qt::Key_Left, kReplyFilters[0]},
                          {Qt::Key_Right, kReplyFilters[1]},
                          {Qt::Key_Right, kReplyFilters[2]},
                          {Qt::Key_Right, kReplyFilters[2]},
                          {Qt::Key_Left, kReplyFilters[1]}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QTest::keyClick(filter, cases[i].key);
        EXPECT_EQ(view->model().state().filter, cases[i].filter);
    }
}

TEST_F(ReviewsScreens, TheListTheReplyAndTheEditorScrollWithTheKitsThinBar) {
    auto view = openWide();
    // Makes sure that there is something that scrolls, since a check of scroll bars would
    // otherwise pass with nothing to look at.
    ASSERT_GT(StockScrollBars::scrollingAreas(*view->body()->list()), 0);
    struct Case {
        const char* review;
        // The mode follows from the review: r1 has no reply and gets the editor, r3 has one and
        // shows it.
        ReviewDetail::Mode mode;
    } cases[] = {{"r1", ReviewDetail::Mode::editor}, {"r3", ReviewDetail::Mode::reply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.review);
        view->model().pick(c.review);
        // The wait is for the pane to carry the picked id, as the pane from before the pick may
        // still be there at first.
        ASSERT_TRUE(TestKit::spinUntil([&] {
            ReviewDetail* detail = view->body()->detail();
            return detail && detail->reviewId() == c.review;
        }));
        ReviewDetail* detail = view->body()->detail();
        ASSERT_EQ(detail->mode(), c.mode);
        ASSERT_GT(StockScrollBars::scrollingAreas(*detail), 0);
        // Looks through the whole view and not just the pane, so the list is checked again with
        // each kind of pane beside it.
        EXPECT_EQ(StockScrollBars::in(*view), "");
    }
}

}  // namespace
