#pragma once
// The 2-pixel line under the tab row while the window reloads: an accent
// capsule sweeping left to right again and again, or a still bar when
// nothing may move. Inactive it draws nothing but keeps its height.

#include <QWidget>

class QVariantAnimation;

class ReloadBar : public QWidget {
public:
    static constexpr int kHeight = 2;

    explicit ReloadBar(QWidget* parent = nullptr);

    void setActive(bool active);
    bool active() const { return active_; }
    // Whether the capsule sweeps (active, motion allowed).
    bool sweeping() const;
    double phase() const { return phase_; }
    // The capsule's rectangle for a width and phase: 0.3 W wide, shifted by
    // 1.3 W × phase − 0.3 W.
    static QRectF capsule(double width, double phase);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void follow();

    bool active_ = false;
    double phase_ = 0;
    QVariantAnimation* sweep_ = nullptr;
};
