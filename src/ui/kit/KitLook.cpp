/*
 * Gives tooltips and scroll bars an appearance drawn from the theme. For tooltips, an event filter
 * on the application refreshes the shared QToolTip palette and font when a widget is asked for its
 * tip, then wraps the tip's label if it comes out too wide. For scroll bars, one shared proxy
 * style over Fusion is set bar by bar; its painting, hit testing and page areas all start from the
 * same thumb rectangle, so they agree with one another. Both the filter and the style are parented
 * to the application, so it should exist before either is set up.
 */
#include "ui/kit/KitLook.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolTip>

#include "ui/kit/Theme.h"

namespace {

// Sits on the application, so it sees a ToolTip event before the widget that answers it, and the
// tip opens with that widget's theme. QToolTip's palette and font are global, hence the check on
// each event rather than once at start.
class ToolTipFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            const Theme& theme = Theme::of(static_cast<QWidget*>(watched));
            QPalette wanted = toolTipPalette(theme);
            if (QToolTip::palette() != wanted) QToolTip::setPalette(wanted);
            if (QToolTip::font() != Theme::asCaption()) QToolTip::setFont(Theme::asCaption());
        } else if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("qtooltip_label")) {
            // Qt wraps a plain tooltip only past most of the screen's width:
            // a help sentence would run as one line across a wide screen.
            auto* tip = qobject_cast<QLabel*>(watched);
            // The resize below sends a nested Resize event through this same filter; its width
            // then equals the limit, fails this strict test and ends the recursion.
            if (tip && tip->width() > kToolTipWidth) {
                tip->setWordWrap(true);
                tip->resize(kToolTipWidth, tip->heightForWidth(kToolTipWidth));
            }
        }
        // The event must travel on, or the widget would not show its tip.
        return false;
    }
};

constexpr int kExtent = 10;
constexpr int kThumbMin = 24;

// The thumb takes the page's share of the whole content: a 200 px track with range 0 to 300 and
// page step 100 gives 200 * 100 / 400 = 50 px, and position 150 puts its start at 75 of the 150 px
// left to travel. With no range it fills the track.
QRect thumbRect(const QStyleOptionSlider& bar) {
    const bool across = bar.orientation == Qt::Horizontal;
    const int length = across ? bar.rect.width() : bar.rect.height();
    // Widened first, since the span between two ints, or length times page step, can overflow an
    // int.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumb = length;
    if (range > 0) thumb = std::max(kThumbMin, int(qint64(length) * bar.pageStep / (range + bar.pageStep)));
    // Comes after the minimum so that a track shorter than kThumbMin gets a thumb of its own
    // length, not one that sticks out.
    thumb = std::min(thumb, length);
    const int start =
        QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - thumb, bar.upsideDown);
    return across ? QRect(bar.rect.x() + start, bar.rect.y(), thumb, bar.rect.height())
                  : QRect(bar.rect.x(), bar.rect.y() + start, bar.rect.width(), thumb);
}

// QProxyStyle takes ownership of the Fusion style; whatever is not overridden here falls through
// to it.
class ScrollBarStyle : public QProxyStyle {
public:
    ScrollBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return kExtent;
        if (metric == PM_ScrollBarSliderMin) return kThumbMin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Thumb and page areas tile the bar without gap or overlap. QRect::right() is the last pixel
    // inside, so a thumb over 75 to 124 in a bar over 0 to 199 leaves 75 px before it and 199 -
    // 124 = 75 px after it.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect thumb = thumbRect(*bar);
        const bool across = bar->orientation == Qt::Horizontal;
        switch (sub) {
        case SC_ScrollBarGroove: return bar->rect;
        case SC_ScrollBarSlider: return thumb;
        case SC_ScrollBarSubPage:
            return across ? QRect(bar->rect.left(), bar->rect.top(), thumb.left() - bar->rect.left(), bar->rect.height())
                          : QRect(bar->rect.left(), bar->rect.top(), bar->rect.width(), thumb.top() - bar->rect.top());
        case SC_ScrollBarAddPage:
            return across ? QRect(thumb.right() + 1, bar->rect.top(), bar->rect.right() - thumb.right(), bar->rect.height())
                          : QRect(bar->rect.left(), thumb.bottom() + 1, bar->rect.width(), bar->rect.bottom() - thumb.bottom());
        default: return {};  // no arrow buttons, no first or last buttons
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const Theme& theme = Theme::of(widget);
        // Nothing to scroll, nothing painted; the track itself is never drawn either.
        if (bar->maximum <= bar->minimum) return;
        // Hover counts only over the thumb, not the empty track; a press strengthens the colour
        // with or without it.
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
        const bool held = bar->state & State_Sunken;
        // The inset trims a 10 px bar to a 6 px pill with radius 3. Hit testing keeps the full
        // rectangle, so the thumb is easier to grab than it looks.
        QRectF thumb = QRectF(thumbRect(*bar)).adjusted(2, 2, -2, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const double radius = std::min(thumb.width(), thumb.height()) / 2;
        QPainterPath shape;
        shape.addRoundedRect(thumb, radius, radius);
        painter->fillPath(shape, faded(theme.secondary, held || active ? 0.7 : 0.45));
        painter->restore();
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        // The groove is left out because it covers the whole bar and would overlap the other
        // three.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sub, widget).contains(point)) return sub;
        return SC_None;
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // A click on the track jumps there, as on other desktops' thin bars.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return true;
        if (hint == SH_ScrollBar_ContextMenu) return false;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

// Starts from the current tooltip palette so that roles not set here survive, and so that a repeat
// call for the same theme compares equal in the event filter.
QPalette toolTipPalette(const Theme& theme) {
    QPalette palette = QToolTip::palette();
    const QColor base = theme.dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, theme.primary);
    palette.setColor(QPalette::Window, base);
    palette.setColor(QPalette::WindowText, theme.primary);
    return palette;
}

// Setting a sheet makes Qt restyle the widget and its children even when the text is unchanged, so
// equal sheets are skipped.
void setStyleSheetIfNew(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

void installKitToolTips() {
    static bool installed = false;
    // A call made before the application exists leaves the flag unset, so a later call can still
    // install the filter.
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(new ToolTipFollower(qApp));
}

QStyle* kitScrollBarStyle() {
    // Owned by the application, so a program that makes a second one (tests)
    // gets a fresh style rather than a dangling one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ScrollBarStyle;
        style->setParent(qApp);
    }
    return style;
}

// QWidget::setStyle does not take ownership, which lets one style serve many bars. A null bar is
// ignored, and a bar that already has the style is not polished again.
void useKitScrollBar(QScrollBar* bar) {
    if (bar && bar->style() != kitScrollBarStyle()) bar->setStyle(kitScrollBarStyle());
}

// The area must not be null. Other scrolling widgets, such as item views and text editors, are not
// QScrollArea and keep their focus policy.
void useKitScrollBars(QAbstractScrollArea* area) {
    useKitScrollBar(area->verticalScrollBar());
    useKitScrollBar(area->horizontalScrollBar());
    // A page's scroll area is no Tab stop of its own, where nothing would show
    // the focus: the controls on the page are, and it scrolls them into sight.
    if (qobject_cast<QScrollArea*>(area)) area->setFocusPolicy(Qt::NoFocus);
}
