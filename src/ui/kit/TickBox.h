#pragma once
// The kit's check box: a 14-point rounded box, filled with the accent and
// ticked when on, with an optional one-line label after it. A check box to
// Qt's accessibility and keyboard (Space toggles), so screen readers read
// it as one; the label may be hidden while the accessible name keeps it.

#include <QCheckBox>

#include "ui/kit/Theme.h"

class TickBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TickBox(const QString& label = {}, QWidget* parent = nullptr);

    static constexpr double kBox = 14;

    // Keeps the label for screen readers and tooltips but draws the box alone.
    void setLabelHidden(bool hidden);
    bool labelHidden() const { return labelHidden_; }
    // The box inside the widget.
    QRectF box() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool labelHidden_ = false;
};

// The box alone, on or off, in `rect` (a square).
void paintTickBox(QPainter& painter, const QRectF& rect, bool on, bool enabled, const Theme& theme);
