#pragma once
// The large call-to-action of the onboarding screens, and their backdrop.

#include <QImage>
#include <QPushButton>
#include <QWidget>

#include "ui/kit/Theme.h"

// A brand-gradient capsule with a white one-line title; Return anywhere in
// its window presses it. Half-opaque and inert while disabled (its own state
// or an ancestor's). The widget keeps a margin around the capsule for its
// shadow; only the capsule takes clicks.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);

    static constexpr double kRadius = 12;
    static constexpr double kPadding = 24;
    static constexpr int kMinWidth = 300;
    static constexpr int kMinHeight = 46;
    // Room for the shadow (radius 12, 4 down) around the capsule.
    static constexpr QMargins kShadowMargins{12, 8, 12, 16};

    // The capsule inside the widget.
    QRectF capsule() const;
    // The title as drawn: elided to the capsule, never wrapped.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void paintContent(QPainter& painter);

    // The blurred shadow is redrawn only when its size, ratio or colour change.
    struct ShadowKey {
        QSizeF size;
        double ratio = 0;
        QRgb color = 0;
        bool operator==(const ShadowKey&) const = default;
    };
    QImage shadow_;
    ShadowKey shadowKey_;
};

// The onboarding backdrop: the canvas colour under a soft glow from the middle
// of the top edge (radius 520).
class OnboardingCanvas : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingCanvas(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

void paintOnboardingCanvas(QPainter& painter, const QRectF& rect, const Theme& theme);
