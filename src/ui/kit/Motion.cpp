/*
 * Finds animation files by name, decodes them through rlottie and plays them frame by frame in a
 * widget. MotionView's constructor resolves the name and sets the timer to the animation's own
 * frame rate; showing the view starts it, each tick moves frame_ on, and painting keeps its
 * rendered image until frame, size or pixel ratio changes. When UiContext says nothing may
 * animate, a still frame takes the counter's place. BrandMotion puts either such a player or a
 * pictogram in a fixed square.
 */
#include "ui/kit/Motion.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <rlottie.h>

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>

#include "ui/kit/UiContext.h"

// Outside any namespace, as Q_INIT_RESOURCE requires; the resources live in a
// static library, so nothing would pull them in otherwise.
static void initMotionResources() { Q_INIT_RESOURCE(animations); }

namespace {

// Animation files are small; anything larger is not one of ours.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// url() joins the name into a path, so separators and dot names are refused to keep the lookup
// inside its root.
bool plainName(const QString& name) {
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

}  // namespace

namespace MotionCache {

// The lock stays held through reading and decoding, so two threads asking for one path decode it
// once, while requests for other paths wait too. Failures are stored as null and not retried.
std::shared_ptr<rlottie::Animation> load(const QString& path) {
    static std::mutex lock;
    static std::map<QString, std::shared_ptr<rlottie::Animation>> cache;
    std::lock_guard guard(lock);
    if (auto found = cache.find(path); found != cache.end()) return found->second;

    std::shared_ptr<rlottie::Animation> animation;
    QFile file(path);
    if (file.size() <= kMaxFileSize && file.open(QIODevice::ReadOnly)) {
        QByteArray data = file.readAll();
        // The model is held here, so rlottie need not keep a second copy.
        std::unique_ptr<rlottie::Animation> decoded =
            rlottie::Animation::loadFromData(data.toStdString(), path.toStdString(), "", false);
        // An animation without frames or area counts as undecoded, so a view holding one has at
        // least one frame.
        size_t width = 0, height = 0;
        if (decoded) decoded->size(width, height);
        if (decoded && decoded->totalFrame() > 0 && width > 0 && height > 0) animation = std::move(decoded);
    }
    cache.emplace(path, animation);
    return animation;
}

}  // namespace MotionCache

QImage renderMotionFrame(rlottie::Animation& animation, int frame, QSize size, double ratio) {
    // At a ratio of 1.5, 25 points become 37.5 and round to 38 pixels.
    QSize pixels(std::lround(size.width() * ratio), std::lround(size.height() * ratio));
    if (pixels.isEmpty()) return {};
    // rlottie draws premultiplied ARGB in native byte order, the layout of
    // this QImage format.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(pixels.width()),
                             size_t(pixels.height()), size_t(image.bytesPerLine()));
    animation.renderSync(size_t(std::max(0, frame)), surface, true);
    image.setDevicePixelRatio(ratio);
    return image;
}

int stillMotionFrame(rlottie::Animation& animation, bool loop) {
    return int(animation.frameAtPos(loop ? 0.6 : 1.0));
}

MotionView::MotionView(const QString& name, bool loop, QWidget* parent)
    : MotionView(name, loop, folder(), parent) {}

MotionView::MotionView(const QString& name, bool loop, const QString& root, QWidget* parent)
    : QWidget(parent), name_(name), loop_(loop) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (std::optional<QString> path = url(name, root)) animation_ = MotionCache::load(*path);
    if (animation_) {
        timer_.setTimerType(Qt::PreciseTimer);
        // 60 frames a second give 16.67, so 17 ms. The inner bound treats rates below 1 as 1,
        // which also rules out dividing by zero; the outer one keeps the interval off 0.
        timer_.setInterval(std::max(1, int(std::lround(1000.0 / std::max(1.0, animation_->frameRate())))));
        connect(&timer_, &QTimer::timeout, this, &MotionView::tick);
    }
}

MotionView::~MotionView() = default;

QString MotionView::folder() {
    static std::once_flag once;
    // Registers the resources before the path is handed out, since a lookup in them would fail
    // until then.
    std::call_once(once, initMotionResources);
    return QStringLiteral(":/animations");
}

std::optional<QString> MotionView::url(const QString& name) { return url(name, folder()); }

std::optional<QString> MotionView::url(const QString& name, const QString& root) {
    if (root.isEmpty() || !plainName(name)) return std::nullopt;
    for (const QString& candidate : {root + "/" + name + ".json", root + "/icons/" + name + ".json"})
        if (QFileInfo::exists(candidate)) return candidate;
    return std::nullopt;
}

int MotionView::frame() const {
    if (!animation_) return 0;
    if (!UiContext::of(this).animates()) return stillMotionFrame(*animation_, loop_);
    return frame_;
}

int MotionView::frameCount() const { return animation_ ? int(animation_->totalFrame()) : 0; }

// Moves one frame per timeout whatever time has passed, so late ticks slow playback instead of
// skipping frames. A one-shot of 3 frames shows 0, 1, 2 and finishes on the tick after; a loop
// returns to 0.
void MotionView::tick() {
    // Motion turned off while playing: the still frame from now on.
    if (!UiContext::of(this).animates()) {
        timer_.stop();
        update();
        return;
    }
    int last = frameCount() - 1;
    if (frame_ < last) {
        ++frame_;
    } else if (loop_) {
        frame_ = 0;
    } else {
        finished_ = true;
        timer_.stop();
    }
    update();
}

// frame_ survives hiding, so playback resumes where it stopped, and a finished one-shot stays on
// its last frame.
void MotionView::showEvent(QShowEvent*) {
    if (!animation_ || !UiContext::of(this).animates()) return;
    if (!finished_) timer_.start();
}

void MotionView::hideEvent(QHideEvent*) { timer_.stop(); }

void MotionView::paintEvent(QPaintEvent*) {
    if (!animation_) return;
    int shown = frame();
    double ratio = devicePixelRatioF();
    if (imageFrame_ != shown || image_.size() != size() * ratio || image_.devicePixelRatio() != ratio) {
        image_ = renderMotionFrame(*animation_, shown, size(), ratio);
        imageFrame_ = shown;
    }
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image_);
}

BrandMotion::BrandMotion(double size, BrandIcon icon, const QString& animation, bool loop, QWidget* parent)
    : BrandMotion(size, icon, animation, loop, MotionView::folder(), parent) {}

BrandMotion::BrandMotion(double size, BrandIcon icon, const QString& animation, bool loop, const QString& root,
                         QWidget* parent)
    : QWidget(parent), size_(size) {
    int side = int(std::ceil(size));
    setFixedSize(side, side);
    // A file that exists but does not decode shows nothing: no pictogram then.
    if (MotionView::url(animation, root))
        motion_ = new MotionView(animation, loop, root, this);
    else
        pictogram_ = new BrandIconView(icon, size, BrandIconStyle::color, this);
    // The children were created after setFixedSize(), and a resize event may not come until the
    // widget is shown, so they are placed here.
    place();
}

void BrandMotion::resizeEvent(QResizeEvent*) { place(); }

void BrandMotion::place() {
    QRect square(0, 0, int(std::ceil(size_)), int(std::ceil(size_)));
    square.moveCenter(rect().center());
    if (motion_) motion_->setGeometry(square);
    if (pictogram_) pictogram_->setGeometry(square);
}
