#pragma once
// The bar under the results: how many phrases on show are ticked and
// which, the outcome of the last tracking, the key hint and the track button.

#include <QWidget>

class AccentButton;
class DiscoverModel;

class DiscoverTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit DiscoverTrackBar(DiscoverModel& model, QWidget* parent = nullptr);

    void refresh();
    AccentButton* button() const { return button_; }
    // Texts as drawn, for tests.
    QString selectionText() const;
    QString statusText() const;
    bool hintShown() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double statusWidth() const;
    DiscoverModel& model_;
    AccentButton* button_;
};
