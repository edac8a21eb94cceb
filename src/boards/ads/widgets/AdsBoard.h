#pragma once
// The Apple Ads board: the week's spend against revenue, installs and the
// share of each country on top; below, the countries and the keywords of the
// chosen country. `AdsView` loads the producer's "adsboard" feed; `AdsBody`
// draws one reply and keeps the only state, the country the user clicked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "boards/ads/AdsFigures.h"
#include "feeds/AppRecords.h"
#include "feeds/DecisionRecords.h"
#include "ui/kit/BoardLayout.h"

class FeedRunner;

// A widget whose help text depends on where the pointer rests.
class AdsHelpWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QString helpAt(const QPointF& point) const = 0;

protected:
    bool event(QEvent* event) override;
};

class AdsHeroTile : public AdsHelpWidget {
    Q_OBJECT
public:
    AdsHeroTile(AdsFigures::Hero hero, QWidget* parent = nullptr);
    const AdsFigures::Hero& hero() const { return hero_; }
    QString helpAt(const QPointF&) const override { return hero_.help; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdsFigures::Hero hero_;
};

class AdsInstallsTile : public AdsHelpWidget {
    Q_OBJECT
public:
    AdsInstallsTile(AdsFigures::InstallsTile tile, QWidget* parent = nullptr);
    const AdsFigures::InstallsTile& tile() const { return tile_; }
    QString helpAt(const QPointF& point) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF payingRect() const;
    AdsFigures::InstallsTile tile_;
};

class AdsShareBlock : public AdsHelpWidget {
    Q_OBJECT
public:
    AdsShareBlock(AdsFigures::ShareRow spend, AdsFigures::ShareRow installs, QWidget* parent = nullptr);
    const AdsFigures::ShareRow& spendRow() const { return spend_; }
    const AdsFigures::ShareRow& installRow() const { return installs_; }
    QString helpAt(const QPointF& point) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Segment {
        QRectF bar;
        std::optional<std::size_t> share;  // none: the remainder
    };
    std::vector<Segment> segments(const AdsFigures::ShareRow& row, const QRectF& area) const;
    QRectF rowArea(int index) const;

    AdsFigures::ShareRow spend_, installs_;
};

// The room a keyword row keeps for its word before its spend column narrows.
constexpr double kKeywordRoom = 180;
// The spend column of a keyword row of that width: 230, down to 150.
double keywordSpendWidth(double rowWidth);
// The countries list's width beside the keywords list on a wide board.
double wideCountriesWidth(double boardWidth);

// One column of a heading or a row: a fixed width, or the free width (< 0).
struct AdsColumn {
    QString text;
    double width = -1;
    Qt::Alignment align = Qt::AlignLeft;
    QString help;
    bool keywordSpend = false;  // as wide as the keyword rows' spend column
};

class AdsColumnHead : public AdsHelpWidget {
    Q_OBJECT
public:
    AdsColumnHead(std::vector<AdsColumn> columns, QWidget* parent = nullptr);
    QString helpAt(const QPointF& point) const override;
    QSize sizeHint() const override { return {200, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<AdsColumn> columns_;
};

class AdsCountryRow : public AdsHelpWidget {
    Q_OBJECT
public:
    AdsCountryRow(AdsCountry country, double largest, bool highlighted, std::function<void()> pick,
                  QWidget* parent = nullptr);
    const AdsCountry& country() const { return country_; }
    bool highlighted() const { return highlighted_; }
    QString helpAt(const QPointF&) const override;
    QSize sizeHint() const override { return {400, 46}; }
    // What a click does.
    void click();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AdsCountry country_;
    double largest_;
    bool highlighted_;
    std::function<void()> pick_;
};

class AdsKeywordRow : public AdsHelpWidget {
    Q_OBJECT
public:
    AdsKeywordRow(AdsKeyword keyword, QWidget* parent = nullptr);
    const AdsKeyword& keyword() const { return keyword_; }
    bool flagged() const { return flagged_; }
    QString helpAt(const QPointF& point) const override;
    QSize sizeHint() const override { return {400, 46}; }
    // Where the word stands.
    QRectF termRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRectF organicRect() const;
    AdsKeyword keyword_;
    bool flagged_;
};

class AdsBody : public QWidget {
    Q_OBJECT
public:
    AdsBody(AdsBoardFeed feed, QWidget* parent = nullptr);

    const AdsBoardFeed& feed() const { return feed_; }
    const std::optional<std::string>& chosen() const { return chosen_; }
    WidthClass widthClass() const { return wc_; }
    // A board built for a wider class never holds its host wider: the next
    // resize picks the class that fits.
    QSize minimumSizeHint() const override { return {0, 0}; }
    // The country a click on its row picks.
    void select(const std::string& cc);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* tiles(QWidget* parent);
    QWidget* countriesList(QWidget* parent);
    QWidget* keywordsList(const std::string& cc, QWidget* parent);

    AdsBoardFeed feed_;
    std::optional<std::string> chosen_;
    WidthClass wc_;
    QPointer<QWidget> content_;
    QPointer<QWidget> countries_;
    QPointer<QWidget> countryKeys_;  // the countries list's keys
};

// The board of the "Apple Ads" section. `runner` defaults to the program's feed runner.
class AdsView : public QWidget {
    Q_OBJECT
public:
    AdsView(const AppRow& app, QWidget* parent = nullptr, FeedRunner* runner = nullptr);
};
