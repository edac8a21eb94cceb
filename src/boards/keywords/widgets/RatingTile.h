#pragma once
// The rating tile of the keywords screen (the app's stars and ratings in the
// board's country, with its loading and failed forms) and the popover it
// opens: every country's rating, a summary line and a live check of all.

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "boards/keywords/KeywordsRecords.h"
#include "boards/keywords/widgets/KeywordTiles.h"
#include "feeds/RatingRecords.h"

class FeedRunner;
class QLabel;
class QPushButton;
class QTableWidget;
class Spinner;

// What the tile shows for a state.
struct RatingTileForm {
    RatingLoad::Kind kind = RatingLoad::Kind::loading;
    QString first;                        // the average, or "–"
    std::optional<double> stars;          // drawn beside the average
    std::optional<std::int64_t> delta;    // ratings gained in 7 days, when not 0
    QString second;                       // count line or explanation
    QString label;                        // spoken
    QString help;                         // the tooltip
    bool operator==(const RatingTileForm&) const = default;
};

namespace RatingText {

RatingTileForm tile(const RatingLoad& state);
// "12,345 ratings · 4.57 stars · 12 new this week"
QString summary(const RatingsFeed& feed);
// Two decimals with a full stop whatever the locale; "–" for none.
QString stars(std::optional<double> value);
// "+0.01" or "-0.02"; nothing below a hundredth.
std::optional<QString> starsChange(std::optional<double> value);
// The flag and the code in upper case: "🇫🇷 FR".
QString country(const std::string& cc);

}  // namespace RatingText

// The popover's content: header with the app's name and "Check all
// countries", then the summary and one line per country. A failed request
// keeps the table on show and says why.
class RatingsPopover : public QWidget {
    Q_OBJECT
public:
    // With `preview` nothing is requested.
    RatingsPopover(std::string appId, FeedRunner& runner, std::optional<RatingsFeed> preview = std::nullopt,
                   QWidget* parent = nullptr);

    // The stored ratings (`live` false) or a fresh check of every country.
    void load(bool live);

    const std::optional<RatingsFeed>& feed() const { return feed_; }
    bool busy() const { return busy_; }
    QString failure() const;
    QLabel* title() const { return title_; }
    QLabel* summaryLine() const { return summary_; }
    QPushButton* checkButton() const { return check_; }
    QTableWidget* table() const { return table_; }
    // The large indicator shown while there is nothing to list yet.
    Spinner* waiting() const { return waiting_; }

signals:
    void loaded();

protected:
    void changeEvent(QEvent* event) override;

private:
    void show(const RatingsFeed& feed);
    void sync();
    void restyle();

    std::string appId_;
    FeedRunner& runner_;
    std::optional<RatingsFeed> feed_;
    bool busy_ = false;
    std::string failure_;
    std::uint64_t generation_ = 0;
    QLabel* title_;
    Spinner* small_;
    QPushButton* check_;
    Spinner* waiting_;
    QLabel* summary_;
    QLabel* message_;
    QTableWidget* table_;
};

class RatingTile : public KWTileFrame {
    Q_OBJECT
public:
    explicit RatingTile(std::string cc, QWidget* parent = nullptr);

    void setState(const RatingLoad& state);
    // What a click on a loaded tile opens; without it the tile only reports the click.
    void setPopoverSource(std::string appId, FeedRunner* runner);
    const RatingTileForm& form() const { return form_; }
    QPushButton* retryButton() const { return retry_; }
    RatingsPopover* popover() const { return popover_; }
    // A click on the tile.
    void press();

signals:
    void retryRequested();
    // The popover opened (true) or closed (false).
    void popoverShown(bool shown);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    std::string cc_;
    RatingTileForm form_;
    std::string appId_;
    FeedRunner* runner_ = nullptr;
    RatingsPopover* popover_ = nullptr;
    QLabel* caption_;
    QWidget* loading_;
    QLabel* loadingText_;
    QLabel* first_;
    QWidget* starsView_;
    QWidget* deltaView_;
    QLabel* second_;
    QWidget* failedRow_;
    QLabel* unavailable_;
    QLabel* failedDot_;
    QPushButton* retry_;
};
