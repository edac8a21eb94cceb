#pragma once
// Label helpers shared by the keywords screen's bar and banners: outside
// text stays plain, and a theme colour and font are set in one call.

#include <QColor>
#include <QFont>
#include <QLabel>

namespace KeywordsLabels {

inline QLabel* plain(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline void ink(QLabel* label, const QColor& color, const QFont& font) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setFont(font);
}

}  // namespace KeywordsLabels
