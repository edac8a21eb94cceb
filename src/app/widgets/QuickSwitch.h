#pragma once
// The quick switcher: a search field over one list of apps, countries and
// keywords, drawn from a QuickSwitchModel. The card is the palette itself
// (the snapshot draws it alone); the overlay lays it near the top of the
// window over a dimmed backdrop that closes it when clicked.

#include <cstddef>
#include <map>
#include <string>

#include <QWidget>

#include "app/QuickSwitchModel.h"

class AppIcon;
class FeedRunner;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace QuickSwitch {

// The result rows, painted: at most 20, each 30 high with 1 between them.
class HitList : public QWidget {
    Q_OBJECT
public:
    explicit HitList(QuickSwitchModel& model, QWidget* parent = nullptr);

    QuickSwitchModel& model() const { return model_; }
    // A shown row's rectangle in this widget.
    QRect rowRect(std::size_t row) const;

    // The top of a row in this widget.
    static int rowTop(std::size_t row);
    QSize sizeHint() const override;
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int rowAt(const QPoint& point) const;

    QuickSwitchModel& model_;
    std::map<std::string, AppIcon*> icons_;  // by app id, made once per palette
    int pressed_ = -1;
};

class Card : public QWidget {
public:
    // Without a scroll view while the context is a snapshot's. `feeds` null: the program's runner.
    Card(QuickSwitchModel::Inputs inputs, FeedRunner* feeds, QWidget* parent);

    QuickSwitchModel& model() { return *model_; }
    QLineEdit* field() const { return field_; }
    QPushButton* closeButton() const { return esc_; }
    HitList* list() const { return list_; }
    QLabel* emptyLine() const { return empty_; }
    QScrollArea* scroller() const { return scroller_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();
    void refresh();
    void reveal();

    QuickSwitchModel* model_;
    QWidget* queryRow_ = nullptr;
    QLineEdit* field_ = nullptr;
    QPushButton* esc_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    HitList* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

class Overlay : public QWidget {
public:
    Overlay(QuickSwitchModel::Inputs inputs, FeedRunner* feeds, QWidget* parent);

    Card* card() const { return card_; }
    QuickSwitchModel& model() { return card_->model(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Card* card_;
};

// Gives the snapshot renderer the "Quick" builder.
void installSnapshot();

}  // namespace QuickSwitch
