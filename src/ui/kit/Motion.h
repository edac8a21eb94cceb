#pragma once
// Vector animations shipped with the program: finding a file by name, a
// process-wide cache of decoded animations, the player view `MotionView`, and
// `BrandMotion`, which plays an animation or draws the brand pictogram when
// there is no file for it.

#include <memory>
#include <optional>

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/kit/BrandIcon.h"

namespace rlottie {
class Animation;
}

// Decoded animations keyed by file path, shared by the whole process: a file
// is read and decoded once, and one that does not decode stays "nothing".
// Views use it on the GUI thread; the map itself is guarded.
namespace MotionCache {
std::shared_ptr<rlottie::Animation> load(const QString& path);
}

// One frame of `animation`, scaled to fit `size` points at `ratio` device
// pixels per point, centred, keeping the aspect ratio.
QImage renderMotionFrame(rlottie::Animation& animation, int frame, QSize size, double ratio);

// The frame shown while nothing may move: 0.6 of the way for a looping
// animation, the last frame of a one-shot.
int stillMotionFrame(rlottie::Animation& animation, bool loop);

// Plays the animation `name` scaled into whatever rectangle its parent gives
// it; shows nothing when there is no file or it does not decode. Under
// snapshot or reduced motion it shows one still frame instead of playing.
class MotionView : public QWidget {
    Q_OBJECT
public:
    MotionView(const QString& name, bool loop, QWidget* parent = nullptr);
    // Looks for the file under `root` instead of the shipped animations.
    MotionView(const QString& name, bool loop, const QString& root, QWidget* parent = nullptr);
    ~MotionView() override;

    // The shipped animation folder, a compiled-in resource folder.
    static QString folder();
    // The file of `name` in the animation folder, else in its "icons"
    // subfolder; nothing when neither exists or the name is not a plain name.
    static std::optional<QString> url(const QString& name);
    static std::optional<QString> url(const QString& name, const QString& root);

    const QString& name() const { return name_; }
    bool loop() const { return loop_; }
    // Whether a file was found and decoded.
    bool hasAnimation() const { return animation_ != nullptr; }
    bool playing() const { return timer_.isActive(); }
    // The frame the next paint draws, and the animation's frame count.
    int frame() const;
    int frameCount() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void tick();

    QString name_;
    bool loop_;
    std::shared_ptr<rlottie::Animation> animation_;
    QTimer timer_;
    int frame_ = 0;
    bool finished_ = false;
    QImage image_;
    int imageFrame_ = -1;
};

// A `size` × `size` square showing the animation `animation` when its file
// exists (nothing when it does not decode), else the colour pictogram `icon`.
class BrandMotion : public QWidget {
    Q_OBJECT
public:
    BrandMotion(double size, BrandIcon icon, const QString& animation, bool loop, QWidget* parent = nullptr);
    BrandMotion(double size, BrandIcon icon, const QString& animation, bool loop, const QString& root,
                QWidget* parent = nullptr);

    // The player, or null when the pictogram is drawn instead.
    MotionView* motion() const { return motion_; }
    // The pictogram, or null when there is an animation file.
    BrandIconView* pictogram() const { return pictogram_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();

    double size_;
    MotionView* motion_ = nullptr;
    BrandIconView* pictogram_ = nullptr;
};
