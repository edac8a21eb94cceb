#pragma once
// The Discover board: the prefix field, status line and popularity filter
// over the central area (empty state, skeleton, error card, no phrases or
// the table and chart) and the track bar. It draws its model's state.

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "boards/discover/DiscoverModel.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class DiscoverChartView;
class DiscoverTableView;
class DiscoverTrackBar;
class Spinner;

class DiscoverView : public QWidget {
    Q_OBJECT
public:
    // `openSignIn` opens the window "ads-login"; null does nothing.
    DiscoverView(AppRow app, std::string cc, std::optional<DiscoverModel::Preset> preset, DiscoverModel::Deps deps,
                 std::function<void()> openSignIn = {}, QWidget* parent = nullptr);
    ~DiscoverView() override;

    DiscoverModel& model() { return *model_; }
    // Which central state is on show: "empty", "error", "skeleton", "results" or "none".
    QString content() const { return content_; }
    QLineEdit* field() const { return field_; }
    QLabel* status() const { return status_; }
    Spinner* askingSpinner() const { return asking_; }

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void refreshControls();
    QWidget* buildContent();
    // Tab: the search field, the phrases, the track bar, then the popularity filter.
    void orderStops();
    // The central state the model calls for now.
    QString nextContent() const;
    std::string resultsShape() const;
    QWidget* emptyState();
    QWidget* errorState(const DiscoverModel::Phase& phase);
    QWidget* noPhrases();
    QWidget* results();

    std::unique_ptr<DiscoverModel> model_;
    std::function<void()> openSignIn_;
    QLineEdit* field_ = nullptr;
    QWidget* fieldFrame_ = nullptr;
    QLabel* status_ = nullptr;
    Spinner* asking_ = nullptr;  // beside "Asking Apple…"
    QWidget* popFilter_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* contentWidget_ = nullptr;
    DiscoverTrackBar* trackBar_ = nullptr;
    QString content_;
    bool appeared_ = false;
    bool focusOnly_ = false;
    double builtFor_ = 0;  // the board width the content was built for
    std::string builtShape_;
    QPointer<DiscoverTableView> table_;
    QPointer<DiscoverChartView> chart_;
};
