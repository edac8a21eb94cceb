#pragma once
// The detail pane: one review in full and, while it needs an answer, the
// reply editor whose Send goes through a confirmation whose default is Cancel.

#include <QPointer>
#include <QWidget>

#include "boards/ratings/ReviewsModel.h"
#include "ui/kit/AlertDialog.h"

class QLabel;

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class Spinner;

class ReviewDetail : public QWidget {
    Q_OBJECT
public:
    enum class Mode { reply, editor, none };

    // Built for the board's detail review, which must exist.
    ReviewDetail(ReviewsModel& board, QWidget* parent = nullptr);
    const std::string& reviewId() const { return id_; }
    Mode mode() const { return mode_; }
    // The mode the board's state asks for now.
    static Mode modeFor(const ReviewsModel& board);

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* skipButton() const { return skip_; }
    QLabel* counter() const { return counter_; }
    QLabel* errorLine() const { return error_; }
    QLabel* sentLine() const { return sentNote_; }
    AlertDialog* confirmation() const { return confirmation_; }

    // Redraws the draft's state: counter, bar, error, buttons.
    void sync();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildEditor(QVBoxLayout* column);
    void openConfirmation();

    ReviewsModel& board_;
    std::string id_;
    Mode mode_;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* skip_ = nullptr;
    QLabel* counter_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* sentNote_ = nullptr;
    Spinner* spinner_ = nullptr;
    QPointer<AlertDialog> confirmation_;
};
