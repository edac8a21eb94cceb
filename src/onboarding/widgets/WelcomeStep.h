#pragma once
// The first screen of the first run: the logo, the promise, "Get started",
// the Astro import link and "Skip setup". Title and buttons appear a second
// after the logo starts, at once in a picture or under reduced motion.

#include <functional>

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QVBoxLayout;
class PrimaryButton;

class WelcomeStep : public QWidget {
public:
    // `openImporter` replaces the Astro import link's default action (tests).
    WelcomeStep(std::function<void()> next, std::function<void()> skip, QWidget* parent = nullptr,
                std::function<void()> openImporter = {});

    bool shown() const { return shown_; }
    // How far title and buttons are revealed, 0 to 1.
    double revealed() const { return revealed_; }
    PrimaryButton* startButton() const { return start_; }
    QAbstractButton* skipButton() const { return skip_; }
    // None in a picture.
    QAbstractButton* importLink() const { return import_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void reveal(double t);

    bool shown_ = false;
    bool started_ = false;
    double revealed_ = 0;
    bool slides_ = true;
    QWidget* logo_ = nullptr;
    QVBoxLayout* titleBlock_ = nullptr;
    QGraphicsOpacityEffect* titleFade_ = nullptr;
    QGraphicsOpacityEffect* actionFade_ = nullptr;
    PrimaryButton* start_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    QAbstractButton* import_ = nullptr;
    QVariantAnimation animation_;
};
