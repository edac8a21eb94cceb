#pragma once
// The Watch board's content for one report: the summary tiles, the table of
// rivals with the app's own line pinned below and the legend, or, with no
// rival rows, the rivals tile over the empty state. It loads the rival icons
// itself unless its creator hands them over.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "feeds/RatingRecords.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/RivalAvatar.h"

class WatchEmpty;
class WatchLineView;

class WatchBody : public QWidget {
    Q_OBJECT
public:
    WatchBody(WatchFeed feed, std::string cc, std::optional<std::string> appID,
              std::optional<std::vector<RivalAvatar>> avatars, bool adding, std::optional<std::string> addFailed,
              std::function<void()> addRivals, QWidget* parent = nullptr);

    // A new report or search state; the icons loaded so far stay.
    void setState(WatchFeed feed, bool adding, std::optional<std::string> addFailed);

    const WatchFeed& feed() const { return feed_; }
    WidthClass widthClass() const { return wc_; }
    // The icons in use: the creator's, else those loaded.
    const std::vector<RivalAvatar>& avatars() const;

    // What is on screen, for tests: the tiles in order, the table lines in
    // order (ours last), the empty state, the rivals tile.
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    const std::vector<WatchLineView*>& lines() const { return lines_; }
    WatchEmpty* empty() const { return empty_; }
    QWidget* rivalsTile() const { return rivalsTile_; }

signals:
    void iconsLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* tilesView(QWidget* parent);
    QWidget* table(QWidget* parent);
    QWidget* makeRivalsTile(bool stacked, bool fill, QWidget* parent);
    void loadIcons();

    WatchFeed feed_;
    std::string cc_;
    std::optional<std::string> appID_;
    std::optional<std::vector<RivalAvatar>> given_;
    std::vector<RivalAvatar> loaded_;
    bool adding_;
    std::optional<std::string> addFailed_;
    std::function<void()> addRivals_;
    WidthClass wc_;
    bool iconTask_ = false;
    QPointer<QWidget> content_;
    std::vector<QWidget*> tiles_;
    std::vector<WatchLineView*> lines_;
    WatchEmpty* empty_ = nullptr;
    QWidget* rivalsTile_ = nullptr;
};
