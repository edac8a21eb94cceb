/*
 * Draws a wide gradient capsule button with a soft shadow and a one-line title, and a glowing
 * backdrop for the screen behind it. capsule() is the widget's rectangle less the shadow margins;
 * painting, hit testing and title eliding start from it, and both size hints add the same margins
 * back. paintEvent sends an enabled button straight to paintContent and a disabled one through an
 * intermediate image. The shadow is costly to blur, so paintContent keeps the last one together
 * with the key it was made for.
 */
#include "ui/kit/PrimaryButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShortcut>

#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"

namespace {

QFont titleFont() { return Theme::font(15, QFont::DemiBold); }

// Three box blurs of the alpha channel approximate a Gaussian; `radius` is
// the box half-width in pixels.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius) {
    // Each line is copied here before it is overwritten, because the window still has to subtract
    // the original values it leaves behind.
    std::vector<float> line;
    auto pass = [&](int count, int length, auto at) {
        line.resize(size_t(length));
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j) line[size_t(j)] = at(i, j);
            float sum = 0;
            for (int j = -radius; j <= radius; ++j) sum += (j >= 0 && j < length) ? line[size_t(j)] : 0;
            for (int j = 0; j < length; ++j) {
                at(i, j) = sum / float(2 * radius + 1);
                int out = j - radius, in = j + radius + 1;
                if (out >= 0) sum -= line[size_t(out)];
                if (in < length) sum += line[size_t(in)];
            }
        }
    };
    // A box blur is separable: rows first and then columns give the same result as a square
    // window, at far less cost.
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int y, int x) -> float& { return alpha[size_t(y * width + x)]; });
        pass(width, height, [&](int x, int y) -> float& { return alpha[size_t(y * width + x)]; });
    }
}

// The capsule's shadow in `color`, blurred to a radius of 12 points, the
// capsule at `inset` inside the returned image.
QImage blurredShadow(QSizeF capsule, double ratio, QColor color, QPointF inset) {
    // Whole device pixels, rounded up so that a fractional ratio cuts nothing off. A 300 × 46
    // capsule with inset (12, 8) at ratio 1.5 gives 486 × 93.
    QSize pixels(int(std::ceil((capsule.width() + 2 * inset.x()) * ratio)),
                 int(std::ceil((capsule.height() + 2 * inset.y()) * ratio)));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(inset, capsule), PrimaryButton::kRadius, PrimaryButton::kRadius);
    }
    std::vector<float> alpha(size_t(pixels.width() * pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        // Rows are fetched one by one because QImage may pad each scan line; the float buffer has
        // no padding.
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) alpha[size_t(y * pixels.width() + x)] = row[x] / 255.0f;
    }
    // A shadow radius of 12 is a Gaussian of sigma 6; three boxes of width
    // 2r+1 give sigma² = (2r+1)² - 1) / 4.
    boxBlur(alpha, pixels.width(), pixels.height(), std::max(1, int(std::lround(5.5 * ratio))));
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            double a = alpha[size_t(y * pixels.width() + x)] * color.alphaF();
            // The image format expects premultiplied colour. Where the mask is fully covered, a
            // colour alpha of 0.35 gives 89 of 255.
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

}  // namespace

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setAutoDefault(true);
    setDefault(true);
    setFont(titleFont());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // At least 300 × 46 even where the parent is narrower.
    setMinimumSize(minimumSizeHint());
    // The default action of the whole window, not only while focused; a
    // disabled or hidden button's shortcut does not fire, and another button
    // with the focus keeps Return for itself.
    ButtonKeys::pressOnReturn(this);
    // Qt treats the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* returnKey = new QShortcut(QKeySequence(key), this);
        returnKey->setContext(Qt::WindowShortcut);
        connect(returnKey, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible()) click();
        });
    }
}

QSize PrimaryButton::minimumSizeHint() const {
    // The margins come on top of the capsule's minimum: 300 + 12 + 12 by 46 + 8 + 16, so 324 × 70.
    return QSize(kMinWidth, kMinHeight).grownBy(kShadowMargins);
}

QSize PrimaryButton::sizeHint() const {
    QFontMetricsF metrics(titleFont());
    // Measured with the same font and padding that shownTitle uses, so a button at its hinted
    // width shows the title whole. An advance of 280.3 needs a capsule of 329, and a widget of
    // 353.
    int width = std::max(kMinWidth, int(std::ceil(metrics.horizontalAdvance(text()) + 2 * kPadding)));
    int height = std::max(kMinHeight, int(std::ceil(metrics.height())));
    return QSize(width, height).grownBy(kShadowMargins);
}

QRectF PrimaryButton::capsule() const { return QRectF(rect().marginsRemoved(kShadowMargins)); }

QString PrimaryButton::shownTitle() const {
    // A capsule narrower than its two paddings leaves no room rather than a negative width; the
    // minimum capsule of 300 leaves 252.
    double room = std::max(0.0, capsule().width() - 2 * kPadding);
    QString single = text();
    single.replace('\n', ' ');
    return QFontMetricsF(titleFont()).elidedText(single, Qt::ElideRight, room);
}

// Uses the painted outline, so presses on the shadow margin or outside the rounded corners do not
// count.
bool PrimaryButton::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(capsule(), kRadius, kRadius);
    return shape.contains(QPointF(pos));
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QRectF box = capsule();
    if (box.isEmpty()) return;
    QPainter painter(this);
    if (isEnabled()) {
        paintContent(painter);
        return;
    }
    // Half opacity applies to the composed picture, shadow and title
    // included, not to each layer on its own.
    double ratio = devicePixelRatioF();
    // The layer has the widget's device pixels and ratio, so paintContent draws in the same
    // coordinates and finds the same cached shadow as in the enabled state.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter inner(&layer);
    paintContent(inner);
    inner.end();
    painter.setOpacity(0.5);
    painter.drawImage(QPointF(0, 0), layer);
}

void PrimaryButton::paintContent(QPainter& painter) {
    const Theme& theme = Theme::of(this);
    QRectF box = capsule();
    painter.setRenderHint(QPainter::Antialiasing);

    QColor shadowColor = theme.accent;
    shadowColor.setAlphaF(0.35);
    QPointF inset(kShadowMargins.left(), kShadowMargins.top());
    double ratio = painter.device()->devicePixelRatioF();
    // The position is not part of the key, since the image is placed relative to the capsule. A
    // theme change shows up through the accent colour.
    ShadowKey key{box.size(), ratio, shadowColor.rgba()};
    if (shadow_.isNull() || !(key == shadowKey_)) {
        shadow_ = blurredShadow(box.size(), ratio, shadowColor, inset);
        shadowKey_ = key;
    }
    // Subtracting the inset lays the blurred capsule over the real one, and the 4 moves it down.
    // The image then reaches 4 above and 12 below the capsule, within the margins of 8 and 16.
    painter.drawImage(box.topLeft() - inset + QPointF(0, 4), shadow_);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::brandGradient(box));
    painter.drawRoundedRect(box, kRadius, kRadius);

    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter | Qt::TextSingleLine, shownTitle());
    // Outside the capsule, in its margin: an accent ring on the accent fill would not show.
    if (showsFocusRing(this)) paintFocusRing(painter, box.adjusted(-4, -4, 4, 4), kRadius + 3, theme);
}

OnboardingCanvas::OnboardingCanvas(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void paintOnboardingCanvas(QPainter& painter, const QRectF& rect, const Theme& theme) {
    painter.save();
    painter.fillRect(rect, theme.canvas);
    QColor glow = QColor::fromRgb(Theme::glow);
    QColor clear = glow;
    glow.setAlphaF(0.18);
    clear.setAlphaF(0);
    // Both stops share one hue, so only the opacity falls, from 0.18 at the top middle to 0 at
    // 520. Beyond that the last stop continues and the plain canvas remains.
    QRadialGradient gradient(QPointF(rect.center().x(), rect.top()), 520);
    gradient.setColorAt(0, glow);
    gradient.setColorAt(1, clear);
    painter.fillRect(rect, gradient);
    painter.restore();
}

void OnboardingCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintOnboardingCanvas(painter, QRectF(rect()), Theme::of(this));
}
