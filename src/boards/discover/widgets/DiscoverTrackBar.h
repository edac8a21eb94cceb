#pragma once
// The bar under the results: how many phrases on show are ticked and
// which, the outcome of the last tracking, the key hint and the track button.

#include <QWidget>

class AccentButton;
class Spinner;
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
    // Shown while the ticked phrases are being tracked.
    Spinner* spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    static constexpr int kSpinner = 12;
    double statusWidth() const;
    void placeSpinner();
    DiscoverModel& model_;
    AccentButton* button_;
    Spinner* spinner_;
};
