#pragma once
// The summary tiles above the keyword table: the top-10 tile (ring, count,
// weekly change) and the popularity tile (synced count, console state, the
// Refresh button and the sign-in link), the card they stand on and the row
// that lays the three tiles out by board width.

#include <cstdint>
#include <optional>
#include <string>

#include <QString>
#include <QWidget>

#include "boards/keywords/KWDerived.h"
#include "ui/kit/BoardLayout.h"

class BrandIconView;
class RollingCount;
class QLabel;
class QPushButton;
class ShareRing;

// What the tiles say, as plain functions of their inputs.
namespace KWTileText {

// top10 / tracked, 0 when nothing is tracked.
double share(const KWStats& stats);
// top10 − top10WeekAgo, when a week-old count exists.
std::optional<std::int64_t> weekChange(const KWStats& stats);
// "+3 in the top 10 this week", "0 in …", "-2 in …"; empty without a change.
QString top10Help(const KWStats& stats);
// "Top 10: 4 of 22 keywords, 1 at number 1"
QString top10Label(const KWStats& stats);
// "1,234 at #1", grouped in the user's locale.
QString atOne(const KWStats& stats);
// A count grouped in the user's locale.
QString count(std::int64_t value);

}  // namespace KWTileText

// The rounded card every tile stands on: 12 inset, radius 12, the card fill.
class KWTileFrame : public QWidget {
public:
    explicit KWTileFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The top-10 footer: the change with "this week" and "n at #1" on one line,
// the same without "this week", or the two stacked; the first that fits.
class Top10Footer : public QWidget {
public:
    enum class Form { withWeek, withoutWeek, stacked };
    explicit Top10Footer(QWidget* parent = nullptr);
    void setStats(const KWStats& stats);
    Form form() const;
    // The ideal width of a one-line form.
    double lineWidth(bool week) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    KWStats stats_;
};

class Top10Tile : public KWTileFrame {
public:
    explicit Top10Tile(QWidget* parent = nullptr);
    void setStats(const KWStats& stats);

    ShareRing* ring() const { return ring_; }
    QLabel* countLabel() const { return count_; }
    // The count's digits roll to a new value while the tile is on show.
    const RollingCount& countRoll() const { return *roll_; }
    QLabel* ofLabel() const { return of_; }
    Top10Footer* footer() const { return footer_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    ShareRing* ring_;
    QLabel* caption_;
    QLabel* count_;
    RollingCount* roll_;
    bool seen_ = false;  // the last count was set while the tile was on show
    QLabel* of_;
    Top10Footer* footer_;
};

// What the popularity tile shows.
struct PopularityInputs {
    KWStats stats;
    bool connected = false;                     // the preview's, else the console's, true
    bool resolving = false;                     // the screen's popularity refresh runs
    bool previewResolving = false;              // a preview shows popularity as being fetched
    std::optional<std::string> progress;        // the console's progress text
    bool bannerDismissed = false;               // the sign-in banner is put off for today
    double boardWidth = 1400;
    std::optional<std::string> popularityMonth;  // the board's; absent without a board
};

struct PopularityForm {
    bool counted = false;     // the synced count line shows
    bool notConnected = false;  // "Not connected" heads the tile instead
    QString status;           // progress, "Syncing…", "as of …", "Waiting for Apple Ads" or empty
    bool statusAccent = false;  // syncing text in the accent text colour
    bool refresh = false;     // "·" and Refresh
    QString link;             // the sign-in link's title; empty for none
    bool linkAfterDot = false;  // the link follows "as of …" and "·"
    QString label;            // spoken
    bool operator==(const PopularityForm&) const = default;
};

namespace KWTileText {
PopularityForm popularity(const PopularityInputs& in);
}

class PopularityTile : public KWTileFrame {
    Q_OBJECT
public:
    explicit PopularityTile(QWidget* parent = nullptr);
    void setInputs(const PopularityInputs& inputs);
    const PopularityForm& form() const { return form_; }

    QLabel* countLabel() const { return count_; }
    const RollingCount& countRoll() const { return *roll_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* linkButton() const { return link_; }
    // A Refresh click with or without Alt held (the button reads the keyboard).
    void clickRefresh(bool alt);

signals:
    // force: fetch every keyword again (Alt-click).
    void refreshRequested(bool force);
    // The sign-in link: bring the sign-in banner back.
    void signInRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    PopularityInputs inputs_;
    PopularityForm form_;
    BrandIconView* icon_;
    QLabel* caption_;
    QWidget* countRow_;
    QLabel* count_;
    RollingCount* roll_;
    bool seen_ = false;
    QLabel* synced_;
    QLabel* notConnected_;
    QLabel* status_;
    QLabel* dot_;
    QPushButton* refresh_;
    QLabel* linkDot_;
    QPushButton* link_;
};

// The three tiles: stacked below 600 (the top-10 tile across, the other two
// side by side below it), else a tile row for the width class.
class KeywordTilesRow : public QWidget {
public:
    KeywordTilesRow(QWidget* top10, QWidget* popularity, QWidget* rating, QWidget* parent = nullptr);
    void setBoardWidth(double width);
    bool stacked() const { return stacked_; }

private:
    void arrange();

    QWidget* top10_;
    QWidget* popularity_;
    QWidget* rating_;
    double width_ = -1;
    bool stacked_ = false;
    std::optional<WidthClass> wc_;
};
