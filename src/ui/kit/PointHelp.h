#pragma once
// Tooltips of painted views: the help text under the pointer, escaped.

#include <functional>

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

// Answers a tooltip event with `helpAt` of its position; false for other events.
inline bool showPointHelp(QWidget* widget, QEvent* event, const std::function<QString(QPointF)>& helpAt) {
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QString text = helpAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), widget);
    return true;
}
