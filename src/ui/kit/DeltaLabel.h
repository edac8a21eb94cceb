#pragma once
// A change of a value shown as a small arrow pictogram and the size of the
// change, coloured by whether the change is for the better.

#include <optional>

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "ui/kit/Theme.h"

class QPainter;

// up: changed for the better; down: for the worse; flat: no change;
// unknown: no change is known.
enum class Trend { up, down, flat, unknown };

// For a value where smaller is better (a rank), `higherIsBetter` false makes
// a fall of the number `up`.
Trend trendOf(std::optional<long long> delta, bool higherIsBetter);

namespace DeltaLabels {
constexpr double kIconSize = 11;
constexpr double kSpacing = 2;
}  // namespace DeltaLabels

// The shown text: "–" for none, else the magnitude in the current locale.
QString deltaText(std::optional<long long> delta);
// The spoken text: "Unknown", "No change", "Up 1234", "Down 3".
QString deltaAccessibilityText(std::optional<long long> delta, bool higherIsBetter);

QSizeF deltaLabelSize(std::optional<long long> delta, bool higherIsBetter, const QFont& font);
// The row drawn inside `rect`, placed by `alignment` and centred vertically.
void paintDeltaLabel(QPainter& painter, const QRectF& rect, std::optional<long long> delta, bool higherIsBetter,
                     const QFont& font, const Theme& theme, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

class DeltaLabel : public QWidget {
public:
    DeltaLabel(std::optional<long long> delta, bool higherIsBetter, const QFont& font, QWidget* parent = nullptr);

    void setDelta(std::optional<long long> delta);
    std::optional<long long> delta() const { return delta_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<long long> delta_;
    bool higherIsBetter_;
    QFont font_;
};
