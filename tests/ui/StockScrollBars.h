#pragma once
// Finds the scroll bars of a view that would still draw the desktop's stock
// look (arrow buttons at the ends) instead of the kit's thin bar. A bar its
// area never shows (policy always off) does not count; one that shows only
// when the content overflows does, whether or not it overflows now.

#include <string>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace StockScrollBars {

inline bool hasArrowButtons(const QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 10;
    option.rect = bar.orientation() == Qt::Vertical ? QRect(0, 0, 16, 200) : QRect(0, 0, 200, 16);
    for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        if (!bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty()) return true;
    return false;
}

// `root` when it scrolls, and every area under it.
inline QList<QAbstractScrollArea*> areasOf(QWidget& root) {
    QList<QAbstractScrollArea*> areas = root.findChildren<QAbstractScrollArea*>();
    if (auto* self = qobject_cast<QAbstractScrollArea*>(&root)) areas.prepend(self);
    return areas;
}

// The areas under `root` (and `root` itself) whose shown bars have arrow
// buttons, each named by the area's class and the bar's direction, one after
// the other; empty when there are none.
inline std::string in(QWidget& root) {
    std::string found;
    auto add = [&](QAbstractScrollArea* area, const char* direction) {
        found += (found.empty() ? "" : ", ") + std::string(area->metaObject()->className()) + " (" + direction + ")";
    };
    for (QAbstractScrollArea* area : areasOf(root)) {
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && hasArrowButtons(*area->verticalScrollBar()))
            add(area, "vertical");
        if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && hasArrowButtons(*area->horizontalScrollBar()))
            add(area, "horizontal");
    }
    return found;
}

// How many areas under `root` show a bar at all, so a check over a view that
// lost its scrolling fails instead of passing with nothing to look at.
inline int scrollingAreas(QWidget& root) {
    int count = 0;
    for (QAbstractScrollArea* area : areasOf(root))
        count += area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                 area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    return count;
}

}  // namespace StockScrollBars
