#pragma once
// Views beside the keyword table: a row of five stars filled to a rating, a
// ring showing the share of keywords in the top 10, and the art of an empty
// state (an animation played once, or its still pictogram).

#include <QAbstractAnimation>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "ui/kit/BrandIcon.h"
#include "ui/kit/Theme.h"

class BrandMotion;
class QVariantAnimation;

// A filled five-pointed star in a `size` × `size` box.
QPainterPath starPath(const QRectF& box);
// Five stars 1 point apart.
QSizeF ratingStarsSize(double size);
// Five faint stars, and over them the same row in the warning colour clipped
// to value / 5 of the row's width.
void paintRatingStars(QPainter& painter, const QPointF& origin, double value, double size, const Theme& theme);
QString ratingStarsLabel(double value);

class RatingStars : public QWidget {
public:
    RatingStars(double value, double size, QWidget* parent = nullptr);
    void setValue(double value);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_;
    double size_;
};

// The faint full circle inscribed in `square` and the accent arc from the top,
// clockwise, over `shown`; strokes 5 wide centred on the outline.
void paintShareRing(QPainter& painter, const QRectF& square, double shown, const Theme& theme);
// The share as a whole percentage, halves away from zero.
QString shareRingLabel(double fraction);
constexpr double kShareRingLine = 5;

// The ring grows from empty to `fraction` when first shown and then follows
// changes of it from the share it shows, with the pulse motion, or at once
// when the context does not animate.
class ShareRing : public QWidget {
public:
    ShareRing(double fraction, double size, QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    double shown() const { return shown_; }
    // The change under way, for a caller to drive or watch.
    QAbstractAnimation* animation() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void moveTo(double target);

    double fraction_;
    double size_;
    double shown_ = 0;
    bool appeared_ = false;
    QVariantAnimation* change_;
};

// The art heading an empty state: the coloured pictogram while nothing may
// move, else the animation played once. Hidden from accessibility.
class EmptyArt : public QWidget {
public:
    EmptyArt(const QString& animation, BrandIcon icon, double size, QWidget* parent = nullptr);
    // Where to look for the animation file instead of the shipped folder.
    EmptyArt(const QString& animation, BrandIcon icon, double size, const QString& root, QWidget* parent = nullptr);

    // The still pictogram, or null while the animation is shown.
    BrandIconView* still() const { return still_; }
    // The animation, or null while the pictogram is shown.
    BrandMotion* motion() const { return motion_; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void build();

    QString animation_;
    BrandIcon icon_;
    double size_;
    QString root_;  // empty: the shipped folder
    BrandIconView* still_ = nullptr;
    BrandMotion* motion_ = nullptr;
};
