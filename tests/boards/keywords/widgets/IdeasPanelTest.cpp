/*
 * Shows the keyword ideas panel in a host widget and checks that the panel and its IdeasModel stay
 * in step. Control runs both ways: clicks and keys on the panel must change the model, and changes
 * made to the model must show in the labels, buttons and list. Many states are set directly with
 * applyPreview, without a request; tests that ask for ideas go through a FeedRunner with a fixed
 * reply and turn the event loop until the model is no longer busy. Along the way pictures of the
 * host are saved, and some are compared to see whether the look changed.
 */
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "boards/keywords/widgets/IdeasPanel.h"
#include "feeds/FeedRunner.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/kit/SegmentedChoice.h"

namespace {

// The console as far as the panel shows it: its progress text.
class ProgressConsole : public IdeasConsole {
public:
    // Changing this tells nobody: the test has to call the model's consoleChanged afterwards for
    // the panel to pick it up.
    std::optional<std::string> text;
    std::optional<bool> connected() const override { return true; }
    std::optional<std::string> progress() const override { return text; }
    void fetchAndStore(const std::string&, const std::vector<std::string>&, QObject*,
                       std::function<void(std::exception_ptr)>) override {
        // The failure is recorded without ending the test, and the callback is not run, so an
        // unwanted fetch can't pass for a finished one.
        ADD_FAILURE() << "the panel fetched popularity by itself";
    }
};

// Gives each test a runner, a log of engine commands and a log of track requests. The runner and
// the model inputs hold the fixture's address, so a Hosted belongs in the test body, where it is
// gone before the fixture is.
class IdeasPanelTest : public ::testing::Test {
protected:
    IdeasPanelTest() { KitTestApp::ensure(); }

    // The engine call may run on one of the runner's threads, so the log is locked there and again
    // when a test reads it.
    std::mutex callsLock;
    std::vector<Engine::Command> calls;
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          std::lock_guard guard(callsLock);
                          calls.push_back(args);
                          // One reply serves every command: it succeeds with no rows and no hints,
                          // so a request ends without adding ideas.
                          return R"({"ok":true,"rows":[],"hints":[]})";
                      },
                      nullptr};
    std::vector<std::vector<std::string>> tracks;

    // The tracked phrases cover both kinds, one ranked 12 and one without a rank. Sing along is
    // also a seed, which shows that a tracked phrase is still offered as a chip.
    IdeasModel::Inputs inputs(std::vector<std::string> seeds = {"karaoke", "sing along", "duet songs"}) {
        IdeasModel::Inputs in;
        in.app = "6443";
        in.cc = "fr";
        in.tracked = {{"test permis moto", 12}, {"sing along", std::nullopt}};
        in.seeds = std::move(seeds);
        in.connected = true;
        in.track = [this](const std::vector<std::string>& terms, std::function<void(bool)> answer) {
            tracks.push_back(terms);
            // Answers within the call, so a click on Track shows its outcome at once, without a
            // turn of the event loop.
            answer(true);
        };
        return in;
    }
};

// The panel in a host of the given appearance and size, as a side panel is shown.
struct Hosted {
    // Owns the panel as its Qt parent. A test that moves the panel to another host hands that
    // ownership over too, so the panel then goes when the new host does.
    QWidget host;
    IdeasModel model;
    IdeasPanel* panel;

    Hosted(IdeasModel::Inputs in, FeedRunner& runner, int width, Appearance appearance = Appearance::light,
           int height = 520, IdeasConsole* console = nullptr, bool closable = true)
        : model(std::move(in), console, &runner) {
        // The look is set on the host before the panel is built inside it, so it is in place when
        // the panel is created. The fallback belongs to no single host: the Hosted built last
        // decides it.
        UiContext context;
        context.appearance = appearance;
        context.snapshot = true;
        UiContext::set(&host, context);
        UiContext::setFallback(context);
        const Theme& theme = Theme::of(appearance);
        host.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
        host.setAutoFillBackground(true);
        host.setFixedSize(width, height);
        // An empty function in place of a close action makes a panel without a close button.
        panel = new IdeasPanel(model, closable ? std::function<void()>([] {}) : std::function<void()>(), &host);
        panel->setGeometry(0, 0, width, height);
        // Work the model puts off until later is dropped, so nothing delayed can change the panel
        // in the middle of a test or between two pictures.
        model.setLater([](std::chrono::milliseconds, QObject*, std::function<void()>) {});
        host.show();
    }

    // Renders the whole host and saves it below gallery in the working directory. A name used
    // twice overwrites the earlier picture, so names have to differ. The returned image lets a
    // test compare two states pixel by pixel.
    QImage grab(const std::string& name) {
        // Nested layouts settle over a few turns of the loop.
        for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
        QImage image = host.grab().toImage();
        std::filesystem::create_directories("gallery");
        EXPECT_TRUE(image.save(QString::fromStdString("gallery/keywords-ideas-" + name + ".png")));
        return image;
    }
};

// The labels stand for the minimums 0, 5, 20, 40 and 60 by position. Clicking segment 2 gives 20,
// the right arrow moves on to 40, and setting 5 on the model moves the choice back to segment 1.
TEST_F(IdeasPanelTest, TheMinimumPopularityIsChosenByClickOrArrowKeyAndFollowsTheModel) {
    Hosted h(inputs(), runner, 340);
    h.model.applyPreview(IdeasPreview::sample());
    SegmentedChoice* choice = h.panel->popChoice();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->labels(), (QStringList{"Any", "5+", "20+", "40+", "60+"}));
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segment(2).center().toPoint());
    EXPECT_EQ(h.model.minPop(), 20);
    choice->setFocus(Qt::TabFocusReason);
    QTest::keyClick(choice, Qt::Key_Right);
    EXPECT_EQ(h.model.minPop(), 40);
    h.model.setMinPop(5);  // "Show all" and the like change it from elsewhere
    EXPECT_EQ(choice->current(), 1);
}

// Qt sends style changes of its own when a widget with a style sheet gets a new parent, so zero is
// not the number to expect. A plain control widget with the same sheet makes the same move, and
// the panel passes if its label got no more events than the control's label.
TEST_F(IdeasPanelTest, MovedToAnotherHostItRestylesOnlyWhenTheLookChanges) {
    Hosted light(inputs(), runner, 340);
    const QImage before = light.grab("moved-before");
    auto* piece = light.panel->findChild<QLabel*>();
    ASSERT_NE(piece, nullptr);
    // Counting starts after the first grab, when the panel has been laid out and painted, so its
    // first polish is not in the count.
    KitTestApp::EventCount changes(piece, QEvent::StyleChange);

    // What Qt itself tells a piece when a widget with the same sheet moves.
    auto* control = new QWidget(&light.host);
    control->setStyleSheet(light.panel->styleSheet());
    auto* controlPiece = new QLabel("piece", control);
    control->show();
    KitTestApp::EventCount qtOwn(controlPiece, QEvent::StyleChange);

    Hosted other(inputs(), runner, 340);
    control->setParent(&other.host);
    light.panel->setParent(&other.host);
    // Qt hides a widget when its parent changes, so each move is followed by new geometry and a
    // show. The new host's own panel fills the same rectangle and is hidden, so that the picture
    // holds only the moved one.
    light.panel->setGeometry(0, 0, 340, 520);
    light.panel->show();
    other.panel->hide();
    EXPECT_EQ(changes.count, qtOwn.count) << "the same look polished every piece again";
    EXPECT_EQ(other.grab("moved-after"), before);

    Hosted dark(inputs(), runner, 340, Appearance::dark);
    light.panel->setParent(&dark.host);
    light.panel->setGeometry(0, 0, 340, 520);
    light.panel->show();
    dark.panel->hide();
    EXPECT_GT(changes.count, 0) << "a dark host restyles the panel";
    EXPECT_NE(dark.grab("moved-dark"), before);
}

// Checks what a row says and shows, then how clicks change the picks. The sample starts with one
// phrase picked, code permis moto mobile, which is why a click on row 0 gives two picks and a
// second click goes back to one.
TEST_F(IdeasPanelTest, RowsOfTheSample) {
    Hosted h(inputs(), runner, 340);
    h.model.applyPreview(IdeasPreview::sample());
    QListView* list = h.panel->list();
    ASSERT_EQ(list->model()->rowCount(), 7);
    struct Case {
        int row;
        const char* spoken;
        const char* rankText;
    };
    // Popularity is spoken in three ways: as a number, as unknown, and as no data. The rank text
    // is "new" for an untracked phrase, #12 for the one inputs() ranks, and a dash for a tracked
    // phrase whose rank isn't known.
    const Case cases[] = {
        {0, "code permis moto, popularity 29, new", "new"},
        {2, "code permis moto mobile, popularity unknown, new", "new"},
        {4, "examen permis moto 2026, no popularity data, new", "new"},
        {5, "test permis moto, popularity 5, already tracked", "#12"},
        {6, "etm permis moto, popularity 5, already tracked", "–"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        const QModelIndex index = list->model()->index(c.row, 0);
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString().toStdString(), c.spoken);
        EXPECT_EQ(index.data(IdeaListModel::RankTextRole).toString().toStdString(), c.rankText);
    }
    EXPECT_EQ(h.panel->countLine()->text(), "7 phrases from Apple");
    EXPECT_EQ(h.panel->footerLabel()->text(), "1 selected");
    EXPECT_EQ(h.panel->trackButton()->accessibleName(), "Track 1 keywords");

    // A tracked row does nothing; another row is picked and unpicked.
    h.panel->clickRow(5);
    EXPECT_EQ(h.model.picked().size(), 1u);
    h.panel->clickRow(0);
    EXPECT_EQ(h.model.picked(), (std::set<std::string>{"code permis moto", "code permis moto mobile"}));
    EXPECT_EQ(h.panel->footerLabel()->text(), "2 selected");
    EXPECT_TRUE(list->model()->index(0, 0).data(IdeaListModel::PickedRole).toBool());
    h.panel->clickRow(0);
    EXPECT_EQ(h.model.picked().size(), 1u);

    const QImage light = h.grab("sample-light");
    Hosted dark(inputs(), runner, 340, Appearance::dark);
    dark.model.applyPreview(IdeasPreview::sample());
    EXPECT_NE(dark.grab("sample-dark"), light);
}

// Which rows a screen reader hears as selected (a list's row reads its
// selected state from the list's selection), and which are picked, in row order.
std::vector<bool> spokenSelected(QListView* list) {
    // One entry for each row in row order, as in picked below, so the two results can be compared
    // directly.
    std::vector<bool> out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out.push_back(list->selectionModel()->isSelected(list->model()->index(row, 0)));
    return out;
}
// Looks each row's text up in the model's picks. A pick that has no row in the list leaves no
// trace here.
std::vector<bool> picked(const IdeasModel& model, QListView* list) {
    std::vector<bool> out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out.push_back(model.picked().count(list->model()->index(row, 0).data().toString().toStdString()) > 0);
    return out;
}

// Ticks and unticks ideas by keyboard alone. After each Space three things have to agree: the
// model's picks, the list's selection that a screen reader hears, and the current row, which must
// not move.
TEST_F(IdeasPanelTest, TheKeyboardWalksTheIdeasAndSpaceTicksThem) {
    Hosted h(inputs(), runner, 340);
    h.model.applyPreview(IdeasPreview::sample());
    QListView* list = h.panel->list();
    const auto stops = FocusWalk::tabStops(h.panel->queryField(), 20);
    ASSERT_TRUE(std::find(stops.begin(), stops.end(), list) != stops.end());
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(FocusWalk::currentRowShows(list, "ideas-current-row"));

    // The drawn row follows the arrow.
    const QImage first = list->viewport()->grab().toImage();
    QTest::keyClick(list, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_NE(list->viewport()->grab().toImage(), first);

    auto term = [&](int row) { return list->model()->index(row, 0).data().toString().toStdString(); };
    const std::set<std::string> before = h.model.picked();
    // The first case expects Space to tick row 1, so that row must start unpicked.
    ASSERT_EQ(before.count(term(1)), 0u);
    struct Case {
        const char* name;
        int row;
        bool picked;
    };
    const Case cases[] = {
        {"ticks a new idea", 1, true},
        {"unticks it, the same row still current", 1, false},
        {"ticks the next one", 3, true},
        {"leaves a tracked idea alone", 5, false},
    };
    // The cases build on one another and the loop presses only Down, so their rows must not
    // decrease. Passing over rows 2 and 4 must not tick them, which the comparison of all rows at
    // the end of each case would show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (list->currentIndex().row() < c.row) QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex().row(), c.row);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(h.model.picked().count(term(c.row)), c.picked ? 1u : 0u);
        EXPECT_EQ(list->currentIndex().row(), c.row);
        EXPECT_EQ(spokenSelected(list), picked(h.model, list));
    }
    // Row 1 was ticked and unticked again and row 5 is tracked already, so row 3 is the one
    // lasting change.
    std::set<std::string> after = before;
    after.insert(term(3));
    EXPECT_EQ(h.model.picked(), after);
}

// The footer counts the ticked ideas, or with none ticked the typed phrases that aren't tracked
// yet. "karaoke, Sing Along" is split at the comma, and Sing Along matches the tracked "sing
// along" despite its capitals, so the count is 1. With a count of 0 the button is disabled.
TEST_F(IdeasPanelTest, Footer) {
    struct Case {
        const char* name;
        std::string query;
        std::set<std::string> picked;
        const char* status;
        std::size_t count;
    };
    const Case cases[] = {
        {"two ticked", "", {"a", "b"}, "2 selected", 2},
        {"typed, one already tracked", "karaoke, Sing Along", {}, "Track what you typed", 1},
        {"nothing", "", {}, "Nothing selected", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hosted h(inputs(), runner, 340);
        h.model.applyPreview(IdeasPreview{c.query, {}, c.picked, std::nullopt});
        EXPECT_EQ(h.panel->footerLabel()->text().toStdString(), c.status);
        EXPECT_EQ(h.panel->trackButton()->text(), QStringLiteral("Track %1").arg(c.count));
        EXPECT_EQ(h.panel->trackButton()->isEnabled(), c.count > 0);
    }

    Hosted h(inputs(), runner, 340);
    h.model.applyPreview(IdeasPreview{"", {IdeasPreview::sample().rows}, {"permis moto", "code permis moto"}, std::nullopt});
    QTest::mouseClick(h.panel->trackButton(), Qt::LeftButton);
    // Both phrases go out in a single track request, not one request each.
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0], (std::vector<std::string>{"code permis moto", "permis moto"}));
    EXPECT_FALSE(h.panel->footerLabel()->isVisibleTo(h.panel));
    // The confirmation replaces the footer label and is a different label, so it is looked for by
    // its text among all labels of the panel. It must also be visible, since a hidden label could
    // carry the same text.
    const auto labels = h.panel->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
        return label->text() == "Tracked 2" && label->isVisibleTo(h.panel);
    }));
    EXPECT_FALSE(h.panel->trackButton()->isEnabled());
    h.grab("tracked-light");
    Hosted dark(inputs(), runner, 340, Appearance::dark);
    dark.model.applyPreview(IdeasPreview{"", {IdeasPreview::sample().rows}, {"permis moto", "code permis moto"}, std::nullopt});
    QTest::mouseClick(dark.panel->trackButton(), Qt::LeftButton);
    dark.grab("tracked-dark");
}

// Covers a panel with nothing fetched yet, one without seeds, and one whose rows are all below the
// chosen minimum. The first is shown at three widths, where 3, 2 and 1 of the three seed chips
// fit.
TEST_F(IdeasPanelTest, EmptyStates) {
    struct Case {
        int width;
        std::size_t chips;
    };
    const Case cases[] = {{360, 3}, {230, 2}, {170, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Hosted h(inputs(), runner, c.width);
        // The chips that fit depend on the laid-out width, so the layout gets a turn of the loop
        // before they are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(h.panel->emptyTitle()->text(), "Pick a source, then Get");
        std::size_t visible = 0;
        // Chips that don't fit are hidden but stay in the list. That is why index 1 can still be
        // asked for its name below, even at width 170 where only one chip shows.
        for (auto* chip : h.panel->seedChips()) visible += chip->isVisibleTo(h.panel) ? 1 : 0;
        EXPECT_EQ(visible, c.chips);
        EXPECT_EQ(h.panel->seedChips()[1]->accessibleName(), "Autocomplete for sing along");
        EXPECT_FALSE(h.panel->showAllButton()->isVisibleTo(h.panel));
        h.grab("empty-" + std::to_string(c.width) + "-light");
        Hosted dark(inputs(), runner, c.width, Appearance::dark);
        dark.grab("empty-" + std::to_string(c.width) + "-dark");
    }

    Hosted bare(inputs({}), runner, 340);
    EXPECT_EQ(bare.panel->emptyTitle()->text(), "Pick a source, then Get");
    EXPECT_TRUE(bare.panel->seedChips().empty());

    // Nothing reaches 20: the title names the step and "Show all" brings the rows back.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        Hosted h(inputs(), runner, 340, appearance);
        auto rows = IdeasPreview::sample().rows;
        // Dropping the first 4 of the 7 sample rows leaves one without popularity data and two at
        // 5. A minimum of 20 hides all three, and going back to 0 has to bring all three back.
        rows.erase(rows.begin(), rows.begin() + 4);  // pops 5 and below only
        h.model.applyPreview(IdeasPreview{"permis", rows, {}, std::nullopt});
        h.model.setMinPop(20);
        EXPECT_EQ(h.panel->emptyTitle()->text(), "Nothing at 20+");
        EXPECT_TRUE(h.panel->showAllButton()->isVisibleTo(h.panel));
        h.grab(std::string("nothing-at-20-") + (appearance == Appearance::dark ? "dark" : "light"));
        QTest::mouseClick(h.panel->showAllButton(), Qt::LeftButton);
        EXPECT_EQ(h.model.minPop(), 0);
        EXPECT_EQ(h.panel->list()->model()->rowCount(), 3);
        EXPECT_EQ(h.panel->countLine()->text(), "3 phrases from Apple");
    }
}

// Steps through the sources and checks that button, placeholder and picker follow. Autocomplete
// needs a word, and two spaces don't count as one; suggestions and most searched can be asked for
// with an empty query.
TEST_F(IdeasPanelTest, SourcesAndGet) {
    Hosted h(inputs(), runner, 340);
    struct Case {
        IdeaTool tool;
        std::string query;
        bool enabled;
        const char* spoken;
        const char* placeholder;
    };
    const Case cases[] = {
        {IdeaTool::hints, "  ", false, "Get autocomplete", "A word people search"},
        {IdeaTool::suggest, "", true, "Get suggestions", "Optional seed word"},
        {IdeaTool::top, "", true, "Get most searched", ""},
        {IdeaTool::rivals, "car", true, "Get competitors", "A keyword, e.g. car karaoke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoken);
        h.model.setTool(c.tool);
        h.model.setQuery(c.query);
        EXPECT_EQ(h.panel->getButton()->isEnabled(), c.enabled);
        EXPECT_EQ(h.panel->getButton()->accessibleName().toStdString(), c.spoken);
        EXPECT_EQ(h.panel->queryField()->placeholderText().toStdString(), c.placeholder);
        EXPECT_EQ(h.panel->sourcePicker()->currentText().toStdString(), IdeaToolText::rawValue(c.tool));
    }
    // Choosing a source in the picker clears the results and keeps the query.
    h.model.applyPreview(IdeasPreview::sample());
    h.panel->sourcePicker()->setCurrentIndex(1);
    // Qt emits activated only when a user chooses an item, not for setCurrentIndex, so the test
    // emits it to act as the user.
    emit h.panel->sourcePicker()->activated(1);
    EXPECT_EQ(h.model.tool(), IdeaTool::suggest);
    EXPECT_TRUE(h.model.rows().empty());
    EXPECT_EQ(h.panel->queryField()->text(), "permis moto");
}

// One line serves several sources, and the test walks through which of them wins: progress from
// the console covers the note, and the note shows again once the console has none. The busy
// indicator goes with progress, not with a note.
TEST_F(IdeasPanelTest, StatusLine) {
    ProgressConsole console;
    Hosted h(inputs(), runner, 340, Appearance::light, 520, &console);
    EXPECT_FALSE(h.panel->statusLine()->isVisibleTo(h.panel));

    h.model.applyPreview(IdeasPreview{"", {}, {}, "40 phrases checked · Apple Ads, 2026-10"});
    EXPECT_TRUE(h.panel->statusLine()->isVisibleTo(h.panel));
    EXPECT_EQ(h.panel->statusLine()->text(), "40 phrases checked · Apple Ads, 2026-10");
    EXPECT_FALSE(h.panel->busyIndicator()->isVisibleTo(h.panel));
    EXPECT_TRUE(h.panel->statusLine()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // A fetch started elsewhere shows its progress while the panel is idle, over the note.
    console.text = "Reading popularity 100 of 300…";
    h.model.consoleChanged();
    EXPECT_EQ(h.panel->statusLine()->text(), "Reading popularity 100 of 300…");
    EXPECT_TRUE(h.panel->busyIndicator()->isVisibleTo(h.panel));
    console.text.reset();
    h.model.consoleChanged();
    EXPECT_EQ(h.panel->statusLine()->text(), "40 phrases checked · Apple Ads, 2026-10");

    // The panel's own request: its busy text, then the note is back.
    h.model.setTool(IdeaTool::suggest);
    h.model.get();
    // Read right after get, before the event loop turns, while the request is still under way.
    EXPECT_EQ(h.panel->statusLine()->text(), "Asking Apple Ads…");
    EXPECT_FALSE(h.panel->getButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.model.busy(); }, 5000));
    // Once the empty reply is in, the line is hidden: neither the busy text nor the note from the
    // preview is left.
    EXPECT_FALSE(h.panel->statusLine()->isVisibleTo(h.panel));
}

// A note longer than the panel is wide reads whole on as many lines as it
// needs, inside the panel, rather than cut off in the middle of a word.
TEST_F(IdeasPanelTest, ALongNoteWrapsInsideThePanel) {
    const std::string note = "Most searched comes from Apple Ads' monthly search report, which needs an Apple Ads API "
                             "connection. It isn't available for FR yet.";
    for (int width : {300, 340, 520}) {
        SCOPED_TRACE(width);
        Hosted h(inputs(), runner, width);
        h.model.applyPreview(IdeasPreview{"", {}, {}, note});
        // Called for its turns of the event loop as much as for the picture: the label has to have
        // its final size before it is measured below.
        h.grab("long-note-" + std::to_string(width));
        QLabel* line = h.panel->statusLine();
        ASSERT_TRUE(line->isVisibleTo(h.panel));
        // The label's text area in the panel's coordinates, so that it can be compared with the
        // panel's own rectangle.
        const QRect shown(line->mapTo(h.panel, line->contentsRect().topLeft()), line->contentsRect().size());
        EXPECT_TRUE(h.panel->rect().contains(shown));
        // What the label's own width holds of the text: every line of it.
        const QFontMetrics metrics(line->font());
        // Measured the way the label draws: without word wrap the note is one long line, and the
        // width check below fails. With wrap, the tall rectangle of 10000 leaves the height free,
        // so the result is the height that all the lines need.
        const int flags = line->wordWrap() ? int(Qt::TextWordWrap) : 0;
        const QRect needed = metrics.boundingRect(QRect(0, 0, shown.width(), 10000), flags, QString::fromStdString(note));
        EXPECT_LE(needed.width(), shown.width());
        EXPECT_LE(needed.height(), shown.height());
        EXPECT_GT(needed.height(), metrics.height()) << "the note fits one line: the case shows nothing";
    }
}

// Return in the field takes another way than the Get button: with only spaces typed the button is
// disabled, yet the request still goes out.
TEST_F(IdeasPanelTest, ReturnAsksEvenWhileGetIsDisabled) {
    Hosted h(inputs(), runner, 340);
    QWidget* box = h.panel->queryField()->parentWidget();
    EXPECT_FALSE(box->property("focused").toBool());
    // The box's border follows the field's focus (an off-screen window never
    // becomes active, so the focus changes are sent to the field).
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(h.panel->queryField(), &in);
    EXPECT_TRUE(box->property("focused").toBool());
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(h.panel->queryField(), &out);
    EXPECT_FALSE(box->property("focused").toBool());
    h.panel->queryField()->setFocus();
    QTest::keyClicks(h.panel->queryField(), "  ");
    EXPECT_EQ(h.model.query(), "  ");
    EXPECT_FALSE(h.panel->getButton()->isEnabled());
    QTest::keyClick(h.panel->queryField(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.model.busy(); }, 5000));
    std::lock_guard guard(callsLock);
    ASSERT_EQ(calls.size(), 1u);
    // The query goes to the engine as typed, with both spaces kept, next to the country.
    EXPECT_EQ(calls[0], (Engine::Command{"hints", "fr", "  "}));
}

// The parts of the form depend on the source and on the rows. The score button needs rows, so it
// is hidden for suggestions until a preview brings some. Most searched hides it along with the
// query field and shows the genre picker.
TEST_F(IdeasPanelTest, FormFollowsTheSource) {
    Hosted h(inputs(), runner, 340, Appearance::light, 520, nullptr, false);
    const auto buttons = h.panel->findChildren<QPushButton*>();
    EXPECT_TRUE(std::none_of(buttons.begin(), buttons.end(),
                             [](QPushButton* b) { return b->accessibleName() == "Close Find keywords"; }));

    h.model.setTool(IdeaTool::suggest);
    EXPECT_FALSE(h.panel->scoreButton()->isVisibleTo(h.panel));
    h.model.applyPreview(IdeasPreview{"", {IdeasPreview::sample().rows}, {}, std::nullopt});
    EXPECT_TRUE(h.panel->scoreButton()->isVisibleTo(h.panel));
    h.model.setTool(IdeaTool::top);
    EXPECT_FALSE(h.panel->scoreButton()->isVisibleTo(h.panel));
    EXPECT_FALSE(h.panel->queryField()->isVisibleTo(h.panel));
    EXPECT_TRUE(h.panel->genrePicker()->isVisibleTo(h.panel));

    // Genres read capitalised and stand for the report's text unchanged.
    KitTestApp::ensure();
    // A runner of its own, because the fixture's fixed reply has no genres. It is declared before
    // the Hosted that uses it and so outlives it.
    FeedRunner genres([](const Engine::Command&) -> std::string {
        return R"({"ok":true,"rows":[],"genres":["music","health & FITNESS"]})";
    }, nullptr);
    Hosted g(inputs(), genres, 340);
    g.model.setTool(IdeaTool::top);
    g.model.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g.model.busy(); }, 5000));
    QComboBox* picker = g.panel->genrePicker();
    // The two genres of the reply plus "All genres" in front, which is why the second genre sits
    // at index 2.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "All genres");
    EXPECT_EQ(picker->itemText(2), "Health & Fitness");
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    // The picker shows "Health & Fitness", but the model must keep the spelling of the reply, so
    // the shown text can't be used as the genre.
    EXPECT_EQ(g.model.genre(), "health & FITNESS");
}

}  // namespace
