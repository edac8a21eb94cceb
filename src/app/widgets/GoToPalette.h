#pragma once
// A minimal go-to palette laid over the whole window: a dimming layer and a
// card with a search field and its hits (the added apps, the storefront
// countries, and a keyword search in the current app). Choosing a hit hands
// the model its pick and closes; a click on the dimming layer or Escape only
// closes. The navigation chrome's palette replaces its look.

#include <vector>

#include <QWidget>

#include "app/RootModel.h"

class QLineEdit;
class QListWidget;

class GoToPalette : public QWidget {
public:
    GoToPalette(RootModel& model, QWidget* parent);

    // The hits for a search text, in shown order.
    static std::vector<RootModel::QuickPick> hits(const std::vector<AppRow>& apps, bool hasApp,
                                                  const QString& text);

    QLineEdit* field() const { return field_; }
    QListWidget* list() const { return list_; }
    QWidget* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void choose(int row);

    RootModel& model_;
    QWidget* card_ = nullptr;
    QLineEdit* field_ = nullptr;
    QListWidget* list_ = nullptr;
    std::vector<RootModel::QuickPick> shown_;
};
