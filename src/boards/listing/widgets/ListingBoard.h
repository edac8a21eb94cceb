#pragma once
// The listing review board: five ring tiles over the locale list, the
// comparison of the selected locale and the panel of the locales the US
// store reads. `ListingView` loads the listing, then the US keyword list,
// and shows `ListingBody` once both have come.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "boards/listing/ListingSummary.h"
#include "feeds/AppRecords.h"
#include "feeds/ListingRecords.h"
#include "ui/kit/BoardLayout.h"

class FailureLines;
class FeedRunner;
class LoaderView;
class LocaleDiffView;

class RingTileView : public QWidget {
    Q_OBJECT
public:
    explicit RingTileView(RingTile tile, QWidget* parent = nullptr);
    const RingTile& tile() const { return tile_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RingTile tile_;
};

// One clickable row of the locale list.
class LocaleLineView : public QWidget {
    Q_OBJECT
public:
    LocaleLineView(LocaleLine line, bool selected, std::function<void()> pick, QWidget* parent = nullptr);
    const LocaleLine& line() const { return line_; }
    bool selected() const { return selected_; }
    // Where the name, subtitle and keywords limit bars lie, full height.
    std::array<QRectF, 3> barRects() const;
    QSize sizeHint() const override { return {300, 26}; }
    QSize minimumSizeHint() const override { return {0, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LocaleLine line_;
    bool selected_;
    std::function<void()> pick_;
};

// One clickable row of the US panel.
class UsLineView : public QWidget {
    Q_OBJECT
public:
    UsLineView(UsLine line, std::function<void()> pick, QWidget* parent = nullptr);
    const UsLine& line() const { return line_; }
    QSize sizeHint() const override { return {300, 28}; }
    QSize minimumSizeHint() const override { return {0, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    UsLine line_;
    std::function<void()> pick_;
};

class ListingBody : public QWidget {
    Q_OBJECT
public:
    ListingBody(const ASOFeed& feed, std::vector<TrackedTerm> terms, QWidget* parent = nullptr);

    const ListingSummary& summary() const { return summary_; }
    const std::string& selection() const { return sel_; }
    WidthClass widthClass() const { return wc_; }
    // What a click on a row does.
    void select(const std::string& code);
    LocaleDiffView* diff() const { return diff_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* localeList(QWidget* parent);
    QWidget* usPanel(QWidget* parent);

    ListingSummary summary_;
    std::vector<TrackedTerm> terms_;
    std::string sel_ = "en-US";
    WidthClass wc_;
    QPointer<QWidget> content_;
    LocaleDiffView* diff_ = nullptr;
};

// The board of the Listing section for one app.
class ListingView : public QWidget {
    Q_OBJECT
public:
    // `runner` defaults to the program's feed runner.
    explicit ListingView(const AppRow& app, QWidget* parent = nullptr, FeedRunner* runner = nullptr);

    LoaderView* loader() const { return loader_; }
    // Why the listing on screen did not reload; hidden while it did.
    FailureLines* failure() const { return failure_; }

private:
    LoaderView* loader_;
    FailureLines* failure_;
};
