#include "app/widgets/WindowLayout.h"

#include <QSplitter>
#include <QWidget>

#include "app/ShellRestore.h"
#include "settings/UserSettings.h"

namespace WindowLayout {

QString frameText(const QRect& frame) {
    return QString("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

std::optional<QRect> frameFrom(const QString& text) {
    QList<int> numbers;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        double value = piece.toDouble(&ok);
        if (ok) numbers << static_cast<int>(value);
    }
    if (numbers.size() < 4 || numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QStringList paneTexts(const QSplitter& split) {
    QStringList out;
    for (int i = 0; i < split.count(); ++i) {
        QRect pane = split.widget(i)->geometry();
        out << QString("%1, %2, %3, %4").arg(pane.x()).arg(pane.y()).arg(pane.width()).arg(pane.height());
    }
    return out;
}

std::optional<QList<int>> paneSizes(const QStringList& texts, int count) {
    if (texts.size() != count) return std::nullopt;
    QList<int> sizes;
    for (const QString& text : texts) {
        std::optional<double> width = ShellRestore::paneWidth(text);
        if (!width || *width < 1) return std::nullopt;
        sizes << static_cast<int>(*width);
    }
    return sizes;
}

void restore(QWidget& window, QSplitter* split) {
    auto settings = UserSettings::open();
    if (std::optional<QRect> frame = frameFrom(settings->value(kFrameKey).toString())) {
        // The stored frame is the client area (save() writes geometry()); move()
        // would place the window manager's frame there, one title bar lower each start.
        window.setGeometry(*frame);
    }
    if (!split) return;
    if (std::optional<QList<int>> sizes = paneSizes(settings->value(kPanesKey).toStringList(), split->count()))
        split->setSizes(*sizes);
}

void save(const QWidget& window, const QSplitter* split) {
    auto settings = UserSettings::open();
    bool changed = UserSettings::update(*settings, kFrameKey, frameText(window.geometry()));
    if (split && UserSettings::update(*settings, kPanesKey, paneTexts(*split))) changed = true;
    if (changed) settings->sync();
}

}  // namespace WindowLayout
