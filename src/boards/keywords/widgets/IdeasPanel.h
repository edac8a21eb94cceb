#pragma once
// The find-keywords side panel: a source, a query or genre, the popularity
// steps, the ideas as a list view with a row delegate, an empty state with
// seed chips, and the footer that tracks the picked or typed terms. It only
// draws its IdeasModel and forwards the user's actions to it.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include "boards/keywords/IdeasModel.h"

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class SegmentedChoice;
class QStackedWidget;
class QVBoxLayout;

// The rows of `shown`, for the list view.
class IdeaListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, TrackedRole, PickedRole, RankTextRole };

    explicit IdeaListModel(const IdeasModel& ideas, QObject* parent = nullptr);
    void refresh();
    const std::vector<IdeaRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const IdeasModel& ideas_;
    std::vector<IdeaRow> rows_;
};

// One result row: checkbox, term, popularity cell and bar, tracked state.
class IdeaRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

namespace IdeasPanelText {

// "car karaoke, popularity 42, new"
std::string rowLabel(const IdeaRow& row, bool done);
// "#12", or "–" without a stored rank.
std::string rankText(const std::map<std::string, std::optional<std::int64_t>>& tracked, const std::string& term);
// "2 selected", "Track what you typed" or "Nothing selected".
std::string footerStatus(const IdeasModel& ideas);
// The placeholder of the query field for the source; empty for most searched.
std::string placeholder(IdeaTool tool);

}  // namespace IdeasPanelText

class IdeasPanel : public QWidget {
    Q_OBJECT
public:
    // `close` empty: no close button.
    IdeasPanel(IdeasModel& model, std::function<void()> close = {}, QWidget* parent = nullptr);

    IdeasModel& model() { return model_; }
    QListView* list() const { return list_; }

    // For tests: the parts a user reads and presses.
    QPushButton* getButton() const { return get_; }
    QPushButton* trackButton() const { return track_; }
    QLabel* footerLabel() const { return footerStatus_; }
    QLabel* statusLine() const { return status_; }
    // Shown beside the status text while a request or a popularity fetch runs.
    QProgressBar* busyIndicator() const { return busyBar_; }
    QPushButton* scoreButton() const { return score_; }
    QComboBox* genrePicker() const { return genre_; }
    QLabel* countLine() const { return count_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QPushButton* showAllButton() const { return showAll_; }
    // The minimum popularity choices, "Any" to "60+".
    SegmentedChoice* popChoice() const { return stops_; }
    std::vector<QPushButton*> seedChips() const;
    QComboBox* sourcePicker() const { return source_; }
    QLineEdit* queryField() const { return query_; }

    // A click on the row of `shown` at `index` (as the list reports it).
    void clickRow(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader(std::function<void()> close);
    QWidget* buildForm();
    QWidget* buildEmpty();
    QWidget* buildFooter();
    void sync();
    void makeSeedChips();
    void placeSeeds();
    void restyle();

    IdeasModel& model_;
    IdeaListModel* rows_ = nullptr;
    QComboBox* source_ = nullptr;
    QFrame* queryBox_ = nullptr;
    QLineEdit* query_ = nullptr;
    QLabel* genreCaption_ = nullptr;
    QComboBox* genre_ = nullptr;
    QPushButton* get_ = nullptr;
    SegmentedChoice* stops_ = nullptr;
    QPushButton* score_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QProgressBar* busyBar_ = nullptr;
    QLabel* status_ = nullptr;
    QStackedWidget* results_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* trackedCount_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* seedHint_ = nullptr;
    QWidget* seedRow_ = nullptr;
    QHBoxLayout* seedLayout_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QLabel* footerStatus_ = nullptr;
    QWidget* addedGroup_ = nullptr;
    QLabel* addedText_ = nullptr;
    QPushButton* track_ = nullptr;
    std::vector<QPushButton*> chips_;
    std::vector<std::string> chipSeeds_;  // the seeds the chips were made for
    std::vector<std::string> genresShown_;
};
