#pragma once
// The application's own pictograms: vector art on a 24-unit grid, kept as path
// texts in a small path language and drawn in layers (glass fill, outline
// strokes, dashed strokes, a signal accent), in colour or as a template.

#include <array>
#include <optional>
#include <string_view>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

class QPainter;

enum class BrandIcon {
    tabKeywords,
    tabDiscover,
    tabWatch,
    tabRatings,
    globeMeridian,
    termTracked,
    stepWords,
    stepRanks,
    stepPopularity,
    popGauge,
    popGaugeDashed,
    rankUp,
    rankDown,
    importAstro,
    adsSignal,
    appAdd,
    ranksCheck,
    goalDownloads,
    goalRank,
    goalRival,
    goalIdeas,
    emptyWatch,
    emptyIdeas,
    emptyFilter,
    emptyKeywords,
};

// `templateStyle`: hierarchical shades of one ink, for monochrome use and
// template images. `color`: the brand colours.
enum class BrandIconStyle { templateStyle, color };

// The five path texts of a pictogram and its tint; an empty text is a layer
// that is absent.
struct BrandIconGeometry {
    enum class Tint { brand, good, bad };

    std::string_view strokes;        // stroked solid in the ink
    std::string_view dashed;         // stroked dashed in the ink
    std::string_view glass;          // filled with translucent glass
    std::string_view signal;         // filled with the signal colour
    std::string_view signalStrokes;  // stroked solid in the signal colour
    Tint tint = Tint::brand;
};

// One row of the pictogram table (BrandIconData.cpp).
struct BrandIconRow {
    BrandIcon icon;
    const char* rawValue;
    const char* label;
    BrandIconGeometry::Tint tint;
    const char* strokes;
    const char* dashed;
    const char* glass;
    const char* signal;
    const char* signalStrokes;
};

// A path of the pictogram language: the upper-case commands "M x y", "L x y",
// "C x1 y1 x2 y2 x y" and "Z" with absolute grid coordinates, tokens split at
// spaces only. A token that is not a number reads as 0; any other token where
// a command is expected ends the reading.
struct BrandIconPath {
    QString d;

    // The outline in grid units (the 24-unit box at the origin).
    static QPainterPath parse(QStringView d);
    // A grid-unit outline scaled by min(width, height) / 24 and centred in `rect`.
    static QPainterPath fit(const QPainterPath& grid, const QRectF& rect);
    // The outline of `d` fitted into `rect`.
    QPainterPath path(const QRectF& rect) const { return fit(parse(d), rect); }
};

namespace BrandIcons {

constexpr int kCount = 25;

// Every case in table order.
const std::array<BrandIcon, kCount>& allCases();
QString rawValue(BrandIcon icon);
// The case whose raw value equals `text` exactly.
std::optional<BrandIcon> fromRawValue(QStringView text);
// The accessibility text.
QString label(BrandIcon icon);
BrandIconGeometry geometry(BrandIcon icon);

// The layers parsed once per pictogram, in grid units.
struct Layers {
    QPainterPath strokes, dashed, glass, signal, signalStrokes;
};
const Layers& layers(BrandIcon icon);

// Solid line width for a pictogram drawn `size` wide: max(1.2, 1.75 size / 24).
double lineWidth(double size);
// The dash pattern in pixels, as [on, off].
std::array<double, 2> dashPattern(double size);
// The width of the glass outline: max(0.75, size / 24).
double glassLineWidth(double size);

// Image metadata keys: the accessibility text and whether the image is a
// template (the ink to be replaced by the user of the image).
inline constexpr const char* kLabelKey = "Description";
inline constexpr const char* kTemplateKey = "Template";

}  // namespace BrandIcons

// Draws the pictogram into `square` (centred at min(width, height)). A
// template draws with `templateInk` and its fainter shades; an invalid colour
// means `theme.primary`.
void paintBrandIcon(QPainter& painter, const QRectF& square, BrandIcon icon, BrandIconStyle style, const Theme& theme,
                    QColor templateInk = QColor());

// The pictogram rendered off screen: `size` × `size` points at `pixelRatio`
// (the primary screen's, or 2 without a screen, when left out), template ink
// black. Never fails: a rendering that does not come about gives an empty
// transparent image of the size. Carries the label and the template flag as
// image texts. Cached per icon, size, style, pixel ratio and appearance.
QImage brandIconImage(BrandIcon icon, double size, BrandIconStyle style, double pixelRatio = 0,
                      Appearance appearance = Appearance::light);

// A QIcon for menus and tabs, with 1x and 2x renderings; a mask icon in the
// template style.
QIcon brandIconQIcon(BrandIcon icon, double size, BrandIconStyle style, Appearance appearance = Appearance::light);

// A pictogram in a `size` × `size` square; one accessible element named by
// the label.
class BrandIconView : public QWidget {
public:
    BrandIconView(BrandIcon icon, double size, BrandIconStyle style, QWidget* parent = nullptr);

    BrandIcon icon() const { return icon_; }
    double iconSize() const { return size_; }
    BrandIconStyle iconStyle() const { return style_; }
    void setIcon(BrandIcon icon);
    void setIconSize(double size);
    void setIconStyle(BrandIconStyle style);
    // The template ink; an invalid colour follows the theme's primary colour.
    void setTemplateInk(const QColor& ink);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BrandIcon icon_;
    double size_;
    BrandIconStyle style_;
    QColor templateInk_;
};
