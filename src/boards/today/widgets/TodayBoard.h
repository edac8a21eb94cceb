#pragma once
// The Today board: `TodayBody` lays out the pulse, the event and app grids
// and the legend (or the error or empty panel) for one feed; `TodayView`
// loads the today feed through its model and shows the skeleton, the body
// or the error, and rebuilds when the board's width class changes.

#include <cstdint>
#include <optional>
#include <string>

#include <QWidget>

#include "boards/today/TodayState.h"
#include "boards/today/widgets/TodayPieces.h"

class TodayBody : public QWidget {
    Q_OBJECT
public:
    // The width class and board width come from the parent's context.
    TodayBody(const TodayFeed& feed, OpenApp open, std::optional<std::int64_t> waiting,
              std::optional<std::int64_t> needReply, OpenSection openSection, std::optional<std::string> failure,
              std::function<void()> retry, QWidget* parent);
};

class TodayView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        OpenApp open;
        OpenSection openSection;
    };

    TodayView(Actions actions, std::optional<std::int64_t> waiting, std::optional<std::int64_t> needReply,
              std::optional<TodayState> preset, TodayModel::Deps deps = {}, QWidget* parent = nullptr);

    TodayModel& model() { return *model_; }
    void setCounts(std::optional<std::int64_t> waiting, std::optional<std::int64_t> needReply);
    void setReloadToken(int token) { model_->reloadTokenChanged(token); }
    // What is on screen: the skeleton, the body, or nothing yet.
    QWidget* content() const { return content_; }

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    std::string layoutKey() const;

    Actions actions_;
    std::optional<std::int64_t> waiting_, needReply_;
    TodayModel* model_;
    QWidget* content_ = nullptr;
    std::string builtFor_;
};
