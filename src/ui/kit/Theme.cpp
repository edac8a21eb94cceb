/*
 * Builds one light and one dark colour set on first use and hands out shared references, picked by
 * the appearance in a widget's UiContext. Fonts and number texts don't depend on that choice, so
 * they are static or free functions. The paint helpers take the theme from their caller and wrap
 * their work in save and restore, so the caller's pen, brush and font survive.
 */
#include "ui/kit/Theme.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace {

Theme make(bool dark) {
    auto a = [dark](QRgb light, QRgb darkValue) { return Theme::adaptive(light, darkValue, dark); };
    Theme t;
    t.dark = dark;
    t.accent = a(0x0A66D6, 0x3D8BFF);
    t.accentText = a(0x0A66D6, 0x589BFF);
    t.good = a(0x2E9E4F, 0x3FBF66);
    t.warn = a(0xE0901F, 0xF0A63A);
    t.bad = a(0xD0453A, 0xF0645A);
    t.review = a(0xC77700, 0xE39A2A);
    t.goodText = a(0x23783C, 0x3FBF66);
    t.warnText = a(0x925E14, 0xF0A63A);
    t.badText = a(0xBB3E34, 0xF2756C);
    t.reviewText = a(0x975A00, 0xE39A2A);
    t.canvas = a(0xF5F5F7, 0x171719);
    t.onboardingCard = a(0xFFFFFF, 0x242426);
    // The desktop's label and separator colours, fixed so pictures are stable.
    t.primary = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    t.secondary = dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    t.windowBackground = dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0xEC, 0xEC, 0xEC);
    t.cardStroke = dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
    // The card is the secondary ink at a fraction of its own opacity, so it must follow the line
    // that sets secondary. In light mode 128/255 times 0.08 is about 0.04, in dark mode 140/255
    // times 0.1 about 0.055: a veil that lets the ground below show through.
    t.card = t.secondary;
    t.card.setAlphaF(t.secondary.alphaF() * (dark ? 0.1 : 0.08));
    return t;
}

}  // namespace

const Theme& Theme::of(Appearance appearance) {
    // Function-local statics are built once, even with several threads calling, and live until the
    // program exits, so callers may hold the reference. A change of appearance doesn't alter a
    // reference already held; it has to be asked for again.
    static const Theme light = make(false);
    static const Theme darkTheme = make(true);
    return appearance == Appearance::dark ? darkTheme : light;
}

const Theme& Theme::of(const QWidget* widget) { return of(UiContext::of(widget).appearance); }

QColor Theme::adaptive(QRgb light, QRgb darkValue, bool isDark) {
    QRgb value = isDark ? darkValue : light;
    // The channels are taken one by one and the alpha byte is ignored, so 0x0A66D6, whose alpha
    // byte is zero, still comes out opaque.
    return QColor(qRed(value), qGreen(value), qBlue(value));
}

QColor Theme::tint(const QColor& color) const {
    // Works on a copy and replaces the alpha, so a colour that was already translucent doesn't get
    // fainter still; faded() is the one that multiplies.
    QColor result = color;
    result.setAlphaF(dark ? 0.22 : 0.14);
    return result;
}

QColor Theme::wash(const QColor& color) const {
    QColor result = color;
    result.setAlphaF(dark ? 0.07 : 0.10);
    return result;
}

QLinearGradient Theme::brandGradient(const QRectF& rect) {
    // Maps fractions of the rectangle to points. Fractions below 0 or above 1 put the ramp's ends
    // outside it: a 100 by 100 rectangle at the origin runs from (28.1, -10.23) to (71.9, 110.23).
    auto at = [&rect](double x, double y) { return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height()); };
    QLinearGradient gradient(at(0.281, -0.1023), at(0.719, 1.1023));
    gradient.setColorAt(0, QColor::fromRgb(Blue::b400));
    gradient.setColorAt(0.37, QColor::fromRgb(Blue::b500));
    gradient.setColorAt(0.74, QColor::fromRgb(Blue::b600));
    gradient.setColorAt(1.0, QColor::fromRgb(Blue::b700));
    return gradient;
}

QFont Theme::font(double pixelSize, int weight) {
    QFont font(kFamily);
    // Qt takes whole pixel sizes, so 12.5 becomes 13.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont Theme::withFlags(QFont font) {
    // The original family stays first, so ordinary letters keep their face and the flag family
    // serves what that face lacks.
    font.setFamilies({font.family(), QString::fromLatin1(kFlagFamily)});
    return font;
}

QFont Theme::monospaced(QFont font) {
    font.setFamily("monospace");
    // The hint steers Qt to another fixed-pitch face where no family answers to "monospace".
    font.setStyleHint(QFont::Monospace);
    return font;
}

namespace {

// The text styles are fixed, so each is made once; cells ask for them on every paint.
template <int PixelSize, QFont::Weight Weight>
QFont textStyle() {
    // Each pair of size and weight is its own instantiation with its own static. Returning a copy
    // is cheap because QFont shares its data, and a caller that alters the copy leaves this one
    // untouched.
    static const QFont made = Theme::font(PixelSize, Weight);
    return made;
}

}  // namespace

QFont Theme::asMicro() { return textStyle<11, QFont::Medium>(); }
QFont Theme::asCaption() { return textStyle<12, QFont::Normal>(); }
QFont Theme::asBody() { return textStyle<13, QFont::Normal>(); }
QFont Theme::asEmphasis() { return textStyle<15, QFont::Medium>(); }
QFont Theme::asTitle() { return textStyle<17, QFont::DemiBold>(); }
QFont Theme::asMetric() { return textStyle<20, QFont::Bold>(); }
QFont Theme::asHero() { return textStyle<26, QFont::Bold>(); }

QString Theme::display(std::optional<double> value, int digits) {
    if (!value) return QStringLiteral("–");
    return QLocale().toString(*value, 'f', digits);
}

void paintTileBackground(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // Drawn inside the edge: the half-width stroke sits a quarter point in.
    QRectF inner = rect.adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme.cardStroke, 0.5));
    // The radius shrinks with the inset to keep both curves concentric; the floor of 0 covers a
    // radius below 0.25.
    painter.drawRoundedRect(inner, std::max(0.0, radius - 0.25), std::max(0.0, radius - 0.25));
    painter.restore();
}

void paintPendingBar(QPainter& painter, const QRectF& rect, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = theme.secondary;
    color.setAlphaF(color.alphaF() * 0.3);
    QPen pen(color, 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, so with a width of 1 this is 2 drawn and 3 left out.
    pen.setDashPattern({2.0, 3.0});
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen so the stroke stays within the rectangle: a height of 10 leaves 9 and
    // a radius of 4.5.
    QRectF capsule = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    double r = capsule.height() / 2;
    painter.drawRoundedRect(capsule, r, r);
    painter.restore();
}

QString valueText(std::optional<long long> value) {
    // Only a missing value gives the dash; a measured zero is shown as "0".
    if (!value) return QStringLiteral("–");
    return QLocale().toString(*value);
}

void paintValueText(QPainter& painter, const QRectF& rect, std::optional<long long> value, const QFont& font,
                    const Theme& theme, Qt::Alignment alignment) {
    painter.save();
    painter.setFont(font);
    painter.setPen(value ? theme.primary : theme.secondary);
    painter.drawText(rect, int(alignment), valueText(value));
    painter.restore();
}

QColor faded(QColor color, double factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}
