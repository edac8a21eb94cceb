#pragma once
// The whole main window drawn as one still view for the snapshot renderer:
// sidebar, toolbar, tab row and board, from the same chrome pieces as the
// window, with fixed values and actions that do nothing.

#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "app/PopularityStatus.h"
#include "feeds/AppRecords.h"
#include "ui/kit/UiContext.h"

class FeedRunner;
class QBoxLayout;
class ShellTabRow;

class ShellSnapshot : public QWidget {
public:
    struct Inputs {
        std::vector<AppRow> apps;
        AppRow app;
        std::string cc;
        std::string section;                   // the selected tab's title
        std::vector<std::string> sections;     // every tab, in order
        std::map<std::string, int> counts;     // app id → keywords in the top 10
        std::map<std::string, int> badges;     // section title → badge
        PopularityStatus status;
        bool live = false;
        bool measured = false;
        double width = 1400;  // of the whole window
        FeedRunner* feeds = nullptr;  // the live board's runner; null: the shared one
    };

    static constexpr double kSidebarWidth = 240;
    static constexpr double kToolbarHeight = 52;

    // The detail width for a window width: width − 240, never negative.
    static double detailWidth(double width);
    // The toolbar's horizontal padding: 12 below 760, else 16.
    static double toolbarPadding(double detailWidth);

    // `context` is the renderer's (appearance, snapshot); the detail area
    // gets its own board width from it.
    ShellSnapshot(Inputs inputs, const UiContext& context, QWidget* parent = nullptr);

    const Inputs& inputs() const { return inputs_; }
    QWidget* detail() const { return detail_; }
    QWidget* board() const { return board_; }
    QBoxLayout* toolbarLayout() const { return toolbar_; }
    ShellTabRow* tabRow() const { return tabs_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    Inputs inputs_;
    QWidget* detail_ = nullptr;
    QWidget* board_ = nullptr;
    QBoxLayout* toolbar_ = nullptr;
    ShellTabRow* tabs_ = nullptr;
};
