#pragma once
// The kit's on/off control: a title on the leading side and a switch on the
// trailing side (an accent capsule with the knob on the right when on). The
// whole row is the button, so a click on the title flips it too.

#include <QAbstractButton>

struct Theme;

class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(const QString& title, QWidget* parent = nullptr);

    // The switch's capsule inside the row.
    QRectF track() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kTrackWidth = 32, kTrackHeight = 18;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The capsule and its knob, on or off.
void paintSwitch(QPainter& painter, const QRectF& track, bool on, const Theme& theme);
