#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include "app/AppTestSupport.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "boards/keywords/widgets/MotionCases.h"
#include "feeds/FeedTestSupport.h"
#include "ui/KitTestApp.h"
#include "ui/kit/PaintCache.h"

namespace {

KWRow row(const std::string& json) { return KWRow(FeedTest::decode<KWTerm>(json)); }

std::vector<KWRow> sample() {
    return {row(R"({"term":"alpha","rank":3,"rank_7d":5,"popularity":{"pop100":40},"tags":["t1","t2","t3","t4","t5"],"note":"n"})"),
            row(R"({"term":"beta","leader":"Rival"})"), row(R"({"term":"gamma","rank":12,"tags":["t1"]})")};
}

std::vector<std::string> keys(const KWRowList& rows) {
    std::vector<std::string> out;
    for (const KWRow& r : rows) out.push_back(r.id);
    return out;
}

QAction* find(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
        if (action->menu())
            if (QAction* inner = find(action->menu(), text)) return inner;
    }
    return nullptr;
}

class KeywordTableTest : public ::testing::Test {
protected:
    KeywordTableTest() { KitTestApp::ensure(); }
    AppTest::PrivatePreferences config_;
};

TEST_F(KeywordTableTest, HeaderClickAsksForTheColumnsKeyFirst) {
    using K = KWSort::Key;
    struct Case {
        Columns set;
        KWColumn column;
        Qt::SortOrder order;
        std::vector<KWSort> expected;
    } cases[] = {
        {Columns::full, KWColumn::keyword, Qt::AscendingOrder, {{K::term, true}, {K::pop, false}}},
        {Columns::full, KWColumn::popularity, Qt::AscendingOrder, {{K::pop, true}}},
        {Columns::full, KWColumn::history, Qt::DescendingOrder, {{K::rank, false}, {K::pop, false}}},
        {Columns::compact, KWColumn::rank7d, Qt::AscendingOrder, {{K::rank, true}, {K::pop, false}}},
        {Columns::medium, KWColumn::change7d, Qt::DescendingOrder, {{K::delta, false}, {K::pop, false}}},
        {Columns::full, KWColumn::note, Qt::AscendingOrder, {{K::note, true}, {K::pop, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KWColumns::spec(c.column).id);
        KeywordTableModel model;
        model.setColumns(c.set);
        model.setRows(sample());
        QSignalSpy asked(&model, &KeywordTableModel::sortRequested);
        model.sort(*model.sectionOf(c.column), c.order);
        ASSERT_EQ(asked.count(), 1);
        auto sort = asked.at(0).at(0).value<std::vector<KWSort>>();
        ASSERT_EQ(sort.size(), c.expected.size());
        for (std::size_t i = 0; i < sort.size(); ++i) {
            EXPECT_EQ(sort[i].key, c.expected[i].key);
            EXPECT_EQ(sort[i].ascending, c.expected[i].ascending);
        }
        // The model never reorders by itself: the order comes back as rows.
        EXPECT_EQ(keys(model.rows()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    }
    // Clicks on titles: a new column ascending, the leading one flips.
    KeywordTableModel model;
    model.setColumns(Columns::full);
    QSignalSpy asked(&model, &KeywordTableModel::sortRequested);
    model.clickHeader(*model.sectionOf(KWColumn::popularity));  // leads descending: flips
    model.setSortOrder(asked.last().at(0).value<std::vector<KWSort>>());
    EXPECT_TRUE(model.sortOrder().front().ascending);
    model.clickHeader(*model.sectionOf(KWColumn::popularity));
    model.setSortOrder(asked.last().at(0).value<std::vector<KWSort>>());
    EXPECT_FALSE(model.sortOrder().front().ascending);
    model.clickHeader(*model.sectionOf(KWColumn::leader));
    EXPECT_EQ(asked.last().at(0).value<std::vector<KWSort>>().front().key, K::leader);
    EXPECT_TRUE(asked.last().at(0).value<std::vector<KWSort>>().front().ascending);

    // Repeated clicks keep at most three keys, each once.
    auto sort = KeywordTableModel::afterClick({{K::pop, false}, {K::term, true}, {K::rank, true}}, K::term, false);
    ASSERT_EQ(sort.size(), 3u);
    EXPECT_EQ(sort[0].key, K::term);
    EXPECT_FALSE(sort[0].ascending);
    EXPECT_EQ(sort[1].key, K::pop);
    EXPECT_EQ(sort[2].key, K::rank);
    sort = KeywordTableModel::afterClick(sort, K::note, true);
    ASSERT_EQ(sort.size(), 3u);
    EXPECT_EQ(sort[2].key, K::pop);
}

TEST_F(KeywordTableTest, FlashesRedrawOnlyTheRowsThatChanged) {
    KeywordTableModel model;
    QAbstractItemModelTester tester(&model);
    model.setRows(sample());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    struct Case {
        const char* name;
        std::map<std::string, bool> flashes;
        std::vector<int> redrawn;
        std::vector<std::optional<bool>> shown;  // alpha, beta, gamma
    } cases[] = {
        {"two flashes", {{"alpha", true}, {"gamma", false}}, {0, 2}, {true, std::nullopt, false}},
        {"one turns bad, one goes", {{"alpha", false}}, {0, 2}, {false, std::nullopt, std::nullopt}},
        {"same again", {{"alpha", false}}, {}, {false, std::nullopt, std::nullopt}},
        {"a keyword not on show", {{"alpha", false}, {"gone", true}}, {}, {false, std::nullopt, std::nullopt}},
        {"cleared", {}, {0}, {std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        changed.clear();
        model.setFlashes(c.flashes);
        std::vector<int> redrawn;
        for (const auto& signal : changed) {
            auto from = signal.at(0).value<QModelIndex>(), to = signal.at(1).value<QModelIndex>();
            EXPECT_EQ(from.row(), to.row());
            EXPECT_EQ(from.column(), 0);
            EXPECT_EQ(to.column(), model.columnCount() - 1);
            redrawn.push_back(from.row());
        }
        std::sort(redrawn.begin(), redrawn.end());
        EXPECT_EQ(redrawn, c.redrawn);
        for (int r = 0; r < 3; ++r) {
            QVariant flash = model.data(model.index(r, 1), KeywordTableModel::FlashRole);
            EXPECT_EQ(flash.isValid() ? std::optional<bool>(flash.toBool()) : std::nullopt, c.shown[r]) << r;
        }
    }
}

TEST_F(KeywordTableTest, RowsKeyedByKeywordKeepTheSelection) {
    KeywordTable table("6443", "fr");
    table.setRows(sample());
    table.setSelectedKeywords({"beta", "gamma"});
    QSignalSpy resets(&table.tableModel(), &QAbstractItemModel::modelReset);

    // Same keywords, new values: updated in place.
    auto updated = sample();
    updated[1].leader = "Other";
    table.setRows(updated);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(table.selectedKeywords(), (std::set<std::string>{"beta", "gamma"}));
    EXPECT_EQ(table.tableModel().data(table.tableModel().index(1, *table.tableModel().sectionOf(KWColumn::leader)),
                                      Qt::DisplayRole),
              "Other");

    // Reordered and one gone: a reset that keeps what is still there selected.
    table.setRows(std::vector<KWRow>{sample()[2], sample()[0]});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(table.selectedKeywords(), std::set<std::string>{"gamma"});
    EXPECT_EQ(table.tableModel().rowOf("gamma"), 0);
    EXPECT_EQ(table.tableModel().rowOf("beta"), std::nullopt);
    EXPECT_EQ(table.accessibleName(), "Tracked keywords, 2 rows");
}

// The same board read again: the model takes the new board's rows without a
// redraw, and the older board's rows are let go rather than held beside them.
TEST_F(KeywordTableTest, AnEqualBoardReplacesTheHeldRowsQuietly) {
    KeywordTableModel model;
    KWRowList first(sample()), second(sample());
    model.setRows(first);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::weak_ptr<const std::vector<KWRow>> old = first.source();
    first = {};
    model.setRows(second);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(model.rows().source(), second.source());
    // The keyword index reads the rows now held.
    EXPECT_EQ(model.rowOf("gamma"), 2);
    EXPECT_EQ(model.rowOf("alpha"), 0);
    EXPECT_EQ(model.data(model.index(2, 0), KeywordTableModel::KeywordRole), "gamma");
}

// The keyword index over rows in no keyword order, picked by position, a
// keyword twice (the first row holds it), and flashes found through it.
TEST_F(KeywordTableTest, TheKeywordIndexFindsEachRowOfAPickedList) {
    auto rows = std::make_shared<const std::vector<KWRow>>(std::vector<KWRow>{
        row(R"({"term":"delta"})"), row(R"({"term":"beta"})"), row(R"({"term":"alpha"})"),
        row(R"({"term":"beta","rank":4})"), row(R"({"term":"gamma"})")});
    KeywordTableModel model;
    model.setRows(KWRowList(rows, {4, 3, 0, 1}));  // gamma, beta (ranked), delta, beta
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"gamma", 0}, {"beta", 1}, {"delta", 2}, {"alpha", std::nullopt}, {"", std::nullopt}, {"zeta", std::nullopt}};
    for (const auto& [keyword, at] : cases) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(model.rowOf(keyword), at);
    }
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setFlashes({{"delta", true}});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).value<QModelIndex>().row(), 2);
}

TEST_F(KeywordTableTest, CellsReadTheirLabels) {
    KeywordTableModel model;
    model.setColumns(Columns::full);
    model.setRows(sample());
    auto label = [&](int r, KWColumn column) {
        return model.data(model.index(r, *model.sectionOf(column)), Qt::AccessibleTextRole).toString();
    };
    struct Case {
        int row;
        KWColumn column;
        QString expected;
    } cases[] = {
        {0, KWColumn::keyword, "alpha, tagged t1, t2, t3, t4, t5, note: n"},
        {1, KWColumn::keyword, "beta"},
        {0, KWColumn::leader, "Number one today unknown"},
        {1, KWColumn::leader, "Number one today: Rival"},
        {1, KWColumn::tags, "No tags"},
        {2, KWColumn::tags, "Tags: t1"},
        {0, KWColumn::note, "Note: n"},
        {1, KWColumn::note, "No note"},
        {0, KWColumn::rank, "Rank 3"},
        {1, KWColumn::rank, "Not ranked"},
        {0, KWColumn::change7d, "Up 2"},
        {1, KWColumn::popularity, "Popularity waiting for the Apple Ads sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(label(c.row, c.column), c.expected);
    }
    // Only a waiting row reads as syncing while popularity is fetched.
    model.setResolving(true);
    EXPECT_EQ(label(1, KWColumn::popularity), "Popularity syncing");
    EXPECT_EQ(label(0, KWColumn::popularity), "Popularity 40 of 100");
    // The leader shows a dash when unknown.
    EXPECT_EQ(model.data(model.index(0, *model.sectionOf(KWColumn::leader)), Qt::DisplayRole), "\u2013");
}

TEST_F(KeywordTableTest, WidthChoosesTheColumns) {
    KeywordTable table("6443", "fr");
    table.setRows(sample());
    struct Case {
        double width;
        int columns;
        QString last;
    } cases[] = {{659.9, 5, "Difficulty"}, {660, 6, "Difficulty"}, {1150, 7, "#1 today"}, {1350, 9, "Note"},
                 {1349.9, 7, "#1 today"}};
    // The leading sort key marks its column's title.
    EXPECT_EQ(table.tableModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Popularity \u25BE");
    table.setSortOrder({{KWSort::Key::rank, true}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        table.setTableWidth(c.width);
        auto& model = table.tableModel();
        EXPECT_EQ(model.columnCount(), c.columns);
        EXPECT_EQ(model.headerData(c.columns - 1, Qt::Horizontal, Qt::DisplayRole).toString(), c.last);
        // The note shows as the keyword's help only where no note column is.
        QVariant help = model.data(model.index(0, 0), Qt::ToolTipRole);
        EXPECT_EQ(help.isValid(), c.width < 1350);
    }
}

TEST_F(KeywordTableTest, TheSevenDayChangeShowsOnlyUnderATitleThatNamesIt) {
    KeywordTable table("6443", "fr");
    table.setRows(sample());
    for (double width : {659.9, 660.0, 1350.0}) {
        SCOPED_TRACE(width);
        table.setTableWidth(width);
        auto& model = table.tableModel();
        // "alpha" rose from 5 to 3; the cells that draw that change are the
        // split change column and the merged rank column.
        for (int section = 0; section < model.columnCount(); ++section) {
            const KWColumn column = model.column(section);
            const bool showsChange = column == KWColumn::change7d || column == KWColumn::rank7d;
            const QString label = model.data(model.index(0, section), Qt::AccessibleTextRole).toString();
            const QString title = model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            SCOPED_TRACE(label.toStdString());
            EXPECT_EQ(title.contains("7d"), showsChange) << title.toStdString();
        }
    }
}

TEST_F(KeywordTableTest, TitlesFitTheHeadersFont) {
    KeywordTable table("6443", "fr");
    table.setRows(sample());
    QHeaderView* header = table.horizontalHeader();
    QFont large = header->font();
    large.setPixelSize(20);  // a desktop with a larger font
    for (const QFont& font : {header->font(), large}) {
        header->setFont(font);
        for (double width : {659.9, 660.0, 1150.0, 1350.0}) {
            SCOPED_TRACE(std::to_string(font.pixelSize()) + " px at " + std::to_string(width));
            table.setTableWidth(width);
            table.setSortOrder({{KWSort::Key::pop, false}});
            auto& model = table.tableModel();
            const QFontMetricsF metrics(font);
            for (int section = 0; section < model.columnCount(); ++section) {
                if (model.column(section) == KWColumn::keyword) continue;
                const QString title = model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
                // The header style pads each title by 8 on either side.
                EXPECT_GE(header->sectionSize(section), metrics.horizontalAdvance(title) + 16) << title.toStdString();
            }
        }
    }
}

TEST_F(KeywordTableTest, MenuItemsReportTheirEditsAndCommands) {
    KeywordTable table("6443", "fr");
    table.setRows(sample());
    table.setAllRows(sample());
    QSignalSpy commands(&table, &KeywordTable::commandRequested);
    QSignalSpy edits(&table, &KeywordTable::editRequested);

    EXPECT_EQ(table.buildMenu({}, &table), nullptr);

    table.setSelectedKeywords({"gamma", "alpha"});
    EXPECT_EQ(table.menuKeywords(2), (std::set<std::string>{"alpha", "gamma"}));  // on the selection
    EXPECT_EQ(table.menuKeywords(1), std::set<std::string>{"beta"});             // beside it
    EXPECT_EQ(table.menuKeywords(std::nullopt), std::set<std::string>{});

    std::unique_ptr<QMenu> menu(table.buildMenu({"gamma", "alpha"}, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(find(menu.get(), "Edit note\u2026"), nullptr);
    find(menu.get(), "t3")->trigger();
    find(menu.get(), "Stop tracking 2 keywords")->trigger();
    find(menu.get(), "Add tag\u2026")->trigger();
    find(menu.get(), "Copy")->trigger();
    ASSERT_EQ(commands.count(), 2);
    EXPECT_EQ(commands.at(0).at(0).value<std::string>(), "Saving\u2026");
    EXPECT_EQ(commands.at(0).at(1).value<std::vector<std::string>>(),
              (std::vector<std::string>{"untag", "6443", "fr", "t3", "alpha", "gamma"}));
    EXPECT_EQ(commands.at(1).at(0).value<std::string>(), "Removing\u2026");
    EXPECT_EQ(commands.at(1).at(1).value<std::vector<std::string>>(),
              (std::vector<std::string>{"untrack", "6443", "fr", "alpha", "gamma"}));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<TermEdit>().terms, (std::vector<std::string>{"alpha", "gamma"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "alpha,gamma");

    std::unique_ptr<QMenu> single(table.buildMenu({"alpha"}, nullptr));
    find(single.get(), "Edit note\u2026")->trigger();
    ASSERT_EQ(edits.count(), 2);
    TermEdit note = edits.at(1).at(0).value<TermEdit>();
    EXPECT_EQ(note.kind, TermEdit::Kind::note);
    EXPECT_EQ(note.note, "n");
}

// A right-click through the window, as the desktop delivers it: the
// context menu then reaches the table by way of its viewport.
QMenu* rightClick(KeywordTable& table, int row) {
    const QPoint at = table.visualRect(table.tableModel().index(row, 0)).center();
    QTest::mouseClick(table.window()->windowHandle(), Qt::RightButton, {},
                      table.viewport()->mapTo(table.window(), at));
    for (QMenu* menu : table.findChildren<QMenu*>())
        if (menu->isVisible()) return menu;
    return nullptr;
}

TEST_F(KeywordTableTest, RightClickActsOnTheRowUnderThePointer) {
    std::vector<KWRow> rows;
    for (const char* term : {"alpha", "beta", "gamma", "delta", "omega"})
        rows.push_back(row(std::string(R"({"term":")") + term + R"(","note":"about )" + term + R"("})"));
    KeywordTable table("6443", "fr");
    table.setRows(rows);
    table.setAllRows(rows);
    table.resize(700, 400);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    ASSERT_TRUE(table.horizontalHeader()->isVisible());
    ASSERT_GT(table.horizontalHeader()->height(), 0);
    QSignalSpy commands(&table, &KeywordTable::commandRequested);
    QSignalSpy edits(&table, &KeywordTable::editRequested);

    struct Case {
        int row;
        const char* keyword;
    };
    for (const Case& c : {Case{0, "alpha"}, Case{2, "gamma"}, Case{4, "omega"}}) {
        SCOPED_TRACE(c.keyword);
        const QString keyword = QString::fromUtf8(c.keyword);
        QMenu* menu = rightClick(table, c.row);
        ASSERT_NE(menu, nullptr);
        QAction* stop = find(menu, "Stop tracking \u201c" + keyword + "\u201d");
        ASSERT_NE(stop, nullptr);
        find(menu, "Edit note\u2026")->trigger();
        ASSERT_FALSE(edits.isEmpty());
        EXPECT_EQ(edits.takeLast().at(0).value<TermEdit>().note, "about " + std::string(c.keyword));
        stop->trigger();
        ASSERT_EQ(commands.count(), 1);
        EXPECT_EQ(commands.takeFirst().at(1).value<std::vector<std::string>>(),
                  (std::vector<std::string>{"untrack", "6443", "fr", c.keyword}));
        menu->close();
    }

    // On a selected row the menu takes the whole selection; beside it, that row alone.
    table.setSelectedKeywords({"beta", "delta"});
    QMenu* onSelection = rightClick(table, 3);
    ASSERT_NE(onSelection, nullptr);
    EXPECT_NE(find(onSelection, "Stop tracking 2 keywords"), nullptr);
    onSelection->close();
    QMenu* beside = rightClick(table, 4);
    ASSERT_NE(beside, nullptr);
    EXPECT_NE(find(beside, "Stop tracking \u201comega\u201d"), nullptr);
    beside->close();
}

TEST_F(KeywordTableTest, ColumnChoicesPersistButWidthsOnlyForTheirSet) {
    {
        KeywordTable table("6443", "fr");
        table.setTableWidth(800);  // medium
        table.setRows(sample());
        QHeaderView* header = table.horizontalHeader();
        int history = *table.tableModel().sectionOf(KWColumn::history);
        int difficulty = *table.tableModel().sectionOf(KWColumn::difficulty);
        EXPECT_EQ(header->sectionSize(difficulty), 74);
        std::unique_ptr<QMenu> columns(table.buildColumnMenu(nullptr));
        EXPECT_FALSE(find(columns.get(), "Keyword")->isEnabled());
        find(columns.get(), "History")->trigger();
        EXPECT_TRUE(header->isSectionHidden(history));
        header->resizeSection(difficulty, 85);
        header->resizeSection(*table.tableModel().sectionOf(KWColumn::rank), 500);  // past its limit
        EXPECT_EQ(header->sectionSize(*table.tableModel().sectionOf(KWColumn::rank)), 72);
        EXPECT_EQ(table.columnBinding().writtenBy(), Columns::medium);
        KWColumnCustomisation stored = KWColumnCustomisation::load();
        ASSERT_NE(stored.find("history"), nullptr);
        EXPECT_FALSE(stored.find("history")->visible);
        EXPECT_EQ(stored.find("difficulty")->width, 85.0);

        // Another set keeps the hidden column hidden but shows default widths.
        table.setTableWidth(1200);
        EXPECT_TRUE(header->isSectionHidden(*table.tableModel().sectionOf(KWColumn::history)));
        EXPECT_EQ(header->sectionSize(*table.tableModel().sectionOf(KWColumn::difficulty)), 74);
        table.setTableWidth(800);
        EXPECT_EQ(header->sectionSize(*table.tableModel().sectionOf(KWColumn::difficulty)), 85);
    }
    // A new table applies no stored width, even for the same set.
    KeywordTable again("6443", "fr");
    again.setTableWidth(800);
    QHeaderView* header = again.horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(*again.tableModel().sectionOf(KWColumn::history)));
    EXPECT_EQ(header->sectionSize(*again.tableModel().sectionOf(KWColumn::difficulty)), 74);
    EXPECT_EQ(KWColumnCustomisation::load().find("difficulty")->width, 85.0);
}

TEST_F(KeywordTableTest, ShimmerSweepsOnlyWhileFetchingShownAndMoving) {
    struct Case {
        const char* name;
        bool snapshot, reduceMotion, shown, resolving;
        bool sweeps;
    } cases[] = {
        {"fetching on screen", false, false, true, true, true},
        {"not fetching", false, false, true, false, false},
        {"hidden", false, false, false, true, false},
        {"reduce motion", false, true, true, true, false},
        {"snapshot", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        UiContext context;
        context.snapshot = c.snapshot;
        context.reduceMotion = c.reduceMotion;
        UiContext::set(&host, context);
        auto* table = new KeywordTable("6443", "fr", &host);
        table->setRows(sample());
        if (c.shown) host.show();
        table->setResolving(c.resolving);
        EXPECT_EQ(table->sweeping(), c.sweeps);
        if (!c.sweeps) EXPECT_DOUBLE_EQ(table->shimmerPhase(), kShimmerStillPhase);
        table->setResolving(false);
        EXPECT_FALSE(table->sweeping());
    }
}

TEST_F(KeywordTableTest, FlashesComeInQuicklyAndFadeOutTogether) {
    for (const MotionCases::Case& c : MotionCases::all) {
        SCOPED_TRACE(c.name);
        QWidget host;
        MotionCases::apply(host, c);
        auto* table = new KeywordTable("6443", "fr", &host);
        table->setRows(sample());
        host.show();
        QVariantAnimation* fade = table->flashFade().animation();

        table->setFlashes({{"alpha", true}, {"gamma", false}});
        EXPECT_EQ(table->tableModel().flashOf("alpha"), std::optional<bool>(true));
        EXPECT_EQ(table->flashFade().running(), c.moves);
        if (c.moves) {
            EXPECT_EQ(fade->duration(), 180);  // snappy
            EXPECT_DOUBLE_EQ(fade->endValue().toDouble(), 1.0);
            fade->setCurrentTime(fade->duration());
        }
        EXPECT_DOUBLE_EQ(table->flashLevel(), 1.0);
        // The same map again, as every redraw of the screen sends it: nothing restarts.
        table->setFlashes({{"alpha", true}, {"gamma", false}});
        EXPECT_FALSE(table->flashFade().running());

        table->setFlashes({});
        EXPECT_EQ(table->flashFade().running(), c.moves);
        if (c.moves) {
            EXPECT_EQ(fade->duration(), 600);  // pulse
            EXPECT_DOUBLE_EQ(fade->endValue().toDouble(), 0.0);
            // The rows keep their tint while it fades, and lose it at the end.
            EXPECT_EQ(table->tableModel().flashOf("gamma"), std::optional<bool>(false));
            table->setFlashes({});
            EXPECT_TRUE(table->flashFade().running());
            fade->setCurrentTime(fade->duration());
        }
        EXPECT_DOUBLE_EQ(table->flashLevel(), 0.0);
        EXPECT_EQ(table->tableModel().flashOf("alpha"), std::nullopt);
        EXPECT_EQ(table->tableModel().flashOf("gamma"), std::nullopt);
    }
}

TEST_F(KeywordTableTest, NewFlashesDuringTheFadeComeBackFromWhereItStands) {
    QWidget host;
    MotionCases::apply(host, MotionCases::all[0]);
    auto* table = new KeywordTable("6443", "fr", &host);
    table->setRows(sample());
    host.show();
    QVariantAnimation* fade = table->flashFade().animation();
    table->setFlashes({{"alpha", true}});
    fade->setCurrentTime(fade->duration());
    table->setFlashes({});
    fade->setCurrentTime(fade->duration() / 2);
    const double midway = table->flashLevel();
    ASSERT_GT(midway, 0.0);
    ASSERT_LT(midway, 1.0);

    table->setFlashes({{"beta", false}});
    EXPECT_TRUE(table->flashFade().running());
    EXPECT_DOUBLE_EQ(fade->startValue().toDouble(), midway);
    EXPECT_DOUBLE_EQ(fade->endValue().toDouble(), 1.0);
    EXPECT_EQ(table->tableModel().flashOf("alpha"), std::nullopt);
    EXPECT_EQ(table->tableModel().flashOf("beta"), std::optional<bool>(false));
    fade->setCurrentTime(fade->duration());
    // The fade that was cut short does not clear the new flash.
    EXPECT_EQ(table->tableModel().flashOf("beta"), std::optional<bool>(false));
    EXPECT_DOUBLE_EQ(table->flashLevel(), 1.0);
}

// Many rows of every kind: every third waiting for its popularity.
std::vector<KWRow> manyRows(int count, int shift = 0) {
    const KWRowList derived = KWDerived(KWSample::board(count, true)).rows;
    std::vector<KWRow> rows(derived.begin(), derived.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        KWRow& r = rows[i];
        if (i % 3 == 0) r.pop = KWPop{KWPop::Kind::waiting};
        if (shift) {
            if (r.rank) *r.rank += shift;
            if (r.difficulty) *r.difficulty = std::fmod(*r.difficulty + 17 * shift, 100);
            if (!r.spark.empty()) {
                // The same line turned by one point.
                KWSpark turned;
                for (std::size_t p = 1; p <= r.spark.size(); ++p) {
                    const std::optional<double> height = r.spark[p % r.spark.size()];
                    turned.push(height ? std::optional<std::int64_t>(std::llround(*height * 99) + 1) : std::nullopt);
                }
                r.spark = turned;
            }
        }
    }
    return rows;
}

// The cells a delegate painted, as (row, column).
class CountingDelegate : public KeywordCellDelegate {
public:
    using KeywordCellDelegate::KeywordCellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painted.emplace(index.row(), index.column());
        KeywordCellDelegate::paint(painter, option, index);
    }
    std::set<int> rows() const {
        std::set<int> out;
        for (const auto& cell : painted) out.insert(cell.first);
        return out;
    }
    mutable std::set<std::pair<int, int>> painted;
};

// A shown table whose window repaints what was asked for when `flush` runs,
// as the event loop would next.
struct ShownTable {
    explicit ShownTable(UiContext context, std::vector<KWRow> rows) {
        UiContext::set(&host, context);
        host.resize(1200, 400);
        table = new KeywordTable("6443", "fr", &host);
        table->setGeometry(0, 0, 1200, 400);
        table->setTableWidth(1200);
        delegate = new CountingDelegate(table);
        table->setItemDelegate(delegate);
        table->setRows(std::move(rows));
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        flush();
    }
    void flush() {
        QCoreApplication::sendPostedEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&host, &request);
    }
    std::set<int> rowsIn(int top, int bottom) const {
        std::set<int> out;
        for (int row = table->rowAt(top); row >= 0 && row <= table->rowAt(bottom); ++row) out.insert(row);
        return out;
    }
    QWidget host;
    KeywordTable* table;
    CountingDelegate* delegate;
};

UiContext moving(Appearance appearance = Appearance::light) {
    UiContext context;
    context.appearance = appearance;
    return context;
}

TEST_F(KeywordTableTest, ScrollingPaintsOnlyTheRowsItUncovers) {
    ShownTable shown(moving(), manyRows(200));
    QScrollBar* scroll = shown.table->verticalScrollBar();
    scroll->setValue(20 * KeywordTable::kRowHeight);
    shown.flush();
    const int height = shown.table->viewport()->height();
    ASSERT_GT(height, 6 * KeywordTable::kRowHeight);
    struct Case {
        int rows;  // positive scrolls down
    } cases[] = {{1}, {3}, {5}, {-2}, {-4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        shown.delegate->painted.clear();
        scroll->setValue(scroll->value() + c.rows * KeywordTable::kRowHeight);
        shown.flush();
        const int moved = std::abs(c.rows) * KeywordTable::kRowHeight;
        EXPECT_EQ(shown.delegate->rows(),
                  c.rows > 0 ? shown.rowsIn(height - moved, height - 1) : shown.rowsIn(0, moved - 1));
        // Standing still paints nothing.
        shown.delegate->painted.clear();
        shown.flush();
        EXPECT_TRUE(shown.delegate->painted.empty());
    }
}

TEST_F(KeywordTableTest, AnimationFramesPaintOnlyWhatMoves) {
    ShownTable shown(moving(), manyRows(60));
    KeywordTable& table = *shown.table;
    const int pop = *table.tableModel().sectionOf(KWColumn::popularity);
    const KWRowList& rows = table.tableModel().rows();
    const std::set<int> visible = shown.rowsIn(0, table.viewport()->height() - 1);

    // A frame of the shimmer: the popularity cells still waiting, no others.
    table.setResolving(true);
    ASSERT_TRUE(table.sweeping());
    QTimer* sweep = nullptr;
    for (QTimer* timer : table.findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == 33) sweep = timer;
    ASSERT_NE(sweep, nullptr);
    shown.flush();
    shown.delegate->painted.clear();
    QMetaObject::invokeMethod(sweep, "timeout");
    shown.flush();
    std::set<std::pair<int, int>> shimmering;
    for (int row : visible)
        if (rows[static_cast<std::size_t>(row)].pop.kind == KWPop::Kind::waiting) shimmering.emplace(row, pop);
    ASSERT_FALSE(shimmering.empty());
    EXPECT_EQ(shown.delegate->painted, shimmering);
    table.setResolving(false);
    shown.flush();

    // A frame of the flashes' fade: the flashed rows whole, no others.
    table.setFlashes({{rows[1].id, true}, {rows[4].id, false}, {rows[59].id, true}});
    QVariantAnimation* fade = table.flashFade().animation();
    fade->setCurrentTime(fade->duration());
    shown.flush();
    table.setFlashes({});
    shown.flush();
    shown.delegate->painted.clear();
    fade->setCurrentTime(fade->duration() / 2);
    shown.flush();
    EXPECT_EQ(shown.delegate->rows(), (std::set<int>{1, 4}));
    std::size_t shownColumns = 0;
    for (int column = 0; column < table.tableModel().columnCount(); ++column)
        if (!table.isColumnHidden(column)) ++shownColumns;
    EXPECT_EQ(shown.delegate->painted.size(), 2 * shownColumns);

    // Once the fade has ended, nothing paints.
    fade->setCurrentTime(fade->duration());
    shown.flush();
    shown.delegate->painted.clear();
    shown.flush();
    EXPECT_TRUE(shown.delegate->painted.empty());
}

// The delegate's kept texts and shapes paint what fresh ones paint, in both
// appearances, across a change of appearance and a change of the rows.
TEST_F(KeywordTableTest, KeptPaintsMatchFreshOnesPixelForPixel) {
    UiContext still;
    still.snapshot = true;
    ShownTable shown(still, manyRows(40));
    KeywordTable& table = *shown.table;
    table.setFlashes({{table.tableModel().rows()[1].id, true}, {table.tableModel().rows()[2].id, false}});
    table.setResolving(true);
    auto compare = [&](const char* name) {
        SCOPED_TRACE(name);
        PaintCache::setEnabled(false);
        const QImage fresh = table.viewport()->grab().toImage();
        PaintCache::setEnabled(true);
        const QImage first = table.viewport()->grab().toImage();
        const QImage again = table.viewport()->grab().toImage();
        EXPECT_TRUE(first == fresh);
        EXPECT_TRUE(again == fresh);
        return fresh;
    };
    auto turn = [&](Appearance appearance) {
        still.appearance = appearance;
        UiContext::set(&shown.host, still);
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(&table, &change);
    };
    const QImage light = compare("light");
    turn(Appearance::dark);
    const QImage dark = compare("dark");
    EXPECT_FALSE(light == dark);
    table.setRows(manyRows(40, 1));
    const QImage changed = compare("dark, changed rows");
    EXPECT_FALSE(changed == dark);
    turn(Appearance::light);
    compare("light again, changed rows");
}

}  // namespace
