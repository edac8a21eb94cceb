#pragma once
// The keywords screen: the board bar, the sign-in and action banners, the
// tiles and the keyword table (or the load-error panel or the loading
// placeholder), and the find-keywords panel docked beside the content on
// wide boards and floating over it on narrow ones. It draws its
// controller's state and hands the user's actions to it.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QPointer>
#include <QWidget>

#include "boards/keywords/KeywordsController.h"
#include "ui/kit/BoardLayout.h"

class IdeasConsole;
class IdeasModel;
class IdeasPanel;
class KeywordTable;
class KeywordTableArea;
class RatingTile;
class KeywordTilesRow;
class KeywordsActionBanner;
class KeywordsAdsBanner;
class KeywordsBar;
class KeywordsLoadError;
class PopularityTile;
class Presence;
class QFrame;
class QVBoxLayout;
class TermEditSheet;
class Top10Tile;

class KeywordsView : public QWidget {
public:
    struct Deps {
        KeywordsController::Deps controller;
        IdeasConsole* ideasConsole = nullptr;  // the find-keywords panel's console; null: never connected
        std::function<void()> openSignIn;      // opens the "ads-login" window
        std::shared_ptr<void> owned;           // what the deps above point into, kept for the view's life
    };

    KeywordsView(AppRow app, std::string cc, std::string query, std::optional<KeywordsPreview> preview, Deps deps,
                 QWidget* parent = nullptr);
    ~KeywordsView() override;

    KeywordsController& controller() { return *controller_; }
    // The ads console published: the banner, tiles and panel read it again.
    void consoleChanged();
    KeywordsBar* bar() const { return bar_; }
    KeywordsAdsBanner* adsBanner() const { return adsBanner_; }
    KeywordsActionBanner* actionBanner() const { return actionBanner_; }
    KeywordsLoadError* loadErrorView() const { return loadError_; }
    QWidget* placeholder() const { return placeholder_; }
    KeywordTilesRow* tiles() const { return tiles_; }
    KeywordTable* table() const { return table_; }
    KeywordTableArea* tableArea() const { return area_; }
    RatingTile* ratingTile() const { return rating_; }
    IdeasPanel* ideasPanel() const { return panel_; }
    QWidget* dockedInspector() const { return dock_; }
    QFrame* floatingInspector() const { return float_; }
    QWidget* mainColumn() const { return main_; }
    // How the two inspectors and the two banners come and go (see KeywordsMotion).
    const Presence& dockedMotion() const { return *dockFade_; }
    const Presence& floatingMotion() const { return *floatFade_; }
    const Presence& adsBannerMotion() const { return *adsFade_; }
    const Presence& actionBannerMotion() const { return *actionFade_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void syncRows();
    void placeInspector();
    void ensurePanel(QWidget* host);
    void placeFloating();
    void dropClosedPanel();
    void openSheet();
    // Whether a change seen now may move: on show, outside snapshots and reduced motion.
    bool animates() const;

    class FadingShadow;

    Deps deps_;
    KeywordsController* controller_;
    QWidget* main_;
    QVBoxLayout* column_;
    KeywordsBar* bar_;
    KeywordsAdsBanner* adsBanner_;
    KeywordsActionBanner* actionBanner_;
    KeywordsLoadError* loadError_;
    QWidget* placeholder_;
    Top10Tile* top10_;
    PopularityTile* popularity_;
    RatingTile* rating_;
    KeywordTableArea* area_;
    WidthClass placeholderClass_;
    KeywordTilesRow* tiles_;
    KeywordTable* table_;
    QFrame* divider_;
    QWidget* dock_;
    QFrame* float_;
    FadingShadow* shadow_;
    Presence* dockFade_;
    Presence* floatFade_;
    Presence* adsFade_;
    Presence* actionFade_;
    std::optional<bool> openShown_;  // the inspector's open state at the last layout
    std::unique_ptr<IdeasModel> ideas_;
    IdeasPanel* panel_ = nullptr;
    QPointer<TermEditSheet> sheet_;
    bool started_ = false;
    bool rowsNoted_ = false;  // the first rows of this app are a benchmark's moment
};
