#pragma once
// The Decisions board: `DecisionsBody` draws one inbox (tiles, navigation,
// table or decided list, detail panel) and routes Tab, Esc and the arrows to
// it; `DecisionsView` loads the decisions feed and keeps the inbox across
// reloads, so the filters, the selection and the hidden items survive them.

#include <optional>
#include <string>

#include <QWidget>

#include "boards/decisions/DecisionsInbox.h"
#include "feeds/FeedRunner.h"
#include "ui/kit/BoardLayout.h"

class LoaderView;
class DecisionsTable;
class DecisionsDetail;

class DecisionsBody : public QWidget {
    Q_OBJECT
public:
    // The width class comes from the context's board width.
    DecisionsBody(DecisionsInbox* inbox, QWidget* parent = nullptr);

    DecisionsInbox& inbox() { return *inbox_; }
    WidthClass widthClass() const;
    QWidget* table() const;
    DecisionsDetail* detail() const { return detail_; }
    // The page's Tab stops follow the board in reading order.
    void orderTabStops();

    // Widths of the navigation column and the detail panel where a wide
    // board holds them beside the table; none where it does not.
    struct WideWidths {
        double nav, detail;
    };
    static std::optional<WideWidths> wideWidths(double boardWidth);
    // The three columns stand side by side and the page does not scroll.
    bool sideBySide() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::string layoutKey() const;
    void rebuild();
    void refresh();
    void selectionMoved();

    DecisionsInbox* inbox_;
    QWidget* content_ = nullptr;
    DecisionsTable* table_ = nullptr;
    DecisionsDetail* detail_ = nullptr;
    QWidget* centre_ = nullptr;  // the list's column, where the board's own stop stands
    QWidget* nav_ = nullptr;
    std::string builtFor_;
};

class DecisionsView : public QWidget {
    Q_OBJECT
public:
    DecisionsView(FeedRunner* feeds = nullptr, QWidget* parent = nullptr);

    DecisionsInbox& inbox() { return *inbox_; }
    LoaderView& loader() { return *loader_; }
    void setReloadToken(int token);

private:
    DecisionsInbox* inbox_;
    LoaderView* loader_;
};
