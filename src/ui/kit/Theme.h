#pragma once
// The application's look in one place: adaptive colours for light and dark,
// fixed brand and chart colours, the seven named fonts, spacing, motion
// constants, tints, and the text of an optional number.

#include <array>
#include <optional>

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

#include "ui/kit/UiContext.h"

class QPainter;
class QWidget;

// Spacing steps in pixels.
struct ThemeSpacing {
    double xs = 4, sm = 12, md = 22, lg = 30;
};

// The shared animation constants, in seconds and pixels.
struct ThemeMotion {
    struct Spring {
        double response, damping;
    };
    struct Ease {
        double duration;
    };
    Spring snappy{0.18, 0.85};
    Spring smooth{0.32, 0.86};
    Spring gentle{0.5, 0.9};
    Ease pulse{0.6};
    Ease quick{0.12};
    double pause = 1.2;
    double flashOpacity = 0.18;
    double slide = 6.0;
};

struct Theme {
    bool dark = false;

    QColor accent, accentText, good, warn, bad, review;
    QColor goodText, warnText, badText, reviewText;
    QColor canvas, onboardingCard;
    QColor card, cardStroke;
    // Stand-ins of the system's label, separator and window colours.
    QColor primary, secondary, windowBackground;

    static const Theme& of(Appearance appearance);
    static const Theme& of(const QWidget* widget);

    // 0xRRGGBB pair, opaque sRGB.
    static QColor adaptive(QRgb light, QRgb dark, bool isDark);
    // The colour with alpha 0.22 (dark) or 0.14 (light), replacing its own.
    QColor tint(const QColor& color) const;
    // A fainter wash: alpha 0.07 (dark) or 0.10 (light).
    QColor wash(const QColor& color) const;

    struct Blue {
        static constexpr QRgb b400 = 0xFF19B7FA;
        static constexpr QRgb b500 = 0xFF008FF1;
        static constexpr QRgb b600 = 0xFF096FF0;
        static constexpr QRgb b700 = 0xFF1949DE;
    };
    static constexpr QRgb signal = 0xFF6AD0FC;
    static constexpr QRgb glass = 0xFF94A3B8;
    static constexpr QRgb glow = 0xFF8AEFFF;
    static constexpr QRgb badgeAmber = 0xFFA85F00;

    struct Chart {
        static constexpr QRgb blue = 0xFF3B82F6, green = 0xFF22A06B, orange = 0xFFF97316, olive = 0xFF5B8C3A,
                              rose = 0xFFE11D48, violet = 0xFF8B5CF6, sky = 0xFF0EA5E9, slate = 0xFF64748B;
        static constexpr std::array<QRgb, 8> all = {blue, green, orange, olive, rose, violet, sky, slate};
    };

    // The brand ramp from top to bottom, tilted slightly right, over `rect`.
    static QLinearGradient brandGradient(const QRectF& rect);

    // The one family shipped for the interface: equal digit advances, 400-700.
    static constexpr const char* kFamily = "Lato";
    static QFont asMicro();
    static QFont asCaption();
    static QFont asBody();
    static QFont asEmphasis();
    static QFont asTitle();
    static QFont asMetric();
    static QFont asHero();
    static QFont font(double pixelSize, int weight);
    // `font` in the system's fixed-pitch family, for technical words such as a failure's detail.
    static QFont monospaced(QFont font);
    // The family shipped for flags.
    static constexpr const char* kFlagFamily = "Noto Color Emoji";
    // `font` with the flag family next in line, for texts that show a flag:
    // its regional indicators are then found at once, not after a search
    // through every installed family each time the text is laid out.
    static QFont withFlags(QFont font);

    using Spacing = ThemeSpacing;
    static constexpr Spacing space{};

    using Motion = ThemeMotion;
    static constexpr Motion motion{};

    // "–" for none, else the number in the current locale with exactly
    // `digits` fraction digits.
    static QString display(std::optional<double> value, int digits);
};

// The colour at `factor` times its own opacity.
QColor faded(QColor color, double factor);
// The font at another weight.
QFont weighted(QFont font, QFont::Weight weight);

// The rounded card behind a tile: `fill` under a 0.5-point inner border.
void paintTileBackground(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const Theme& theme);

// A dashed capsule standing where a measurement is not taken yet.
void paintPendingBar(QPainter& painter, const QRectF& rect, const Theme& theme);
inline const char* pendingBarLabel() { return "Pending"; }

// A whole number in the current locale, or "–"; secondary colour when none.
QString valueText(std::optional<long long> value);
void paintValueText(QPainter& painter, const QRectF& rect, std::optional<long long> value, const QFont& font,
                    const Theme& theme, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
