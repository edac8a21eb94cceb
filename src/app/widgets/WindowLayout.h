#pragma once
// The main window's remembered layout in the preferences file: its frame
// ("x y w h" under "NSWindow Frame main") and the frames of its splitter's
// panes (a list of "x, y, w, h"), saved at quit and restored at start after
// ShellPrefs::clampSplitAutosave dropped the layouts that no longer fit.

#include <optional>

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QSplitter;
class QWidget;

namespace WindowLayout {

inline constexpr const char* kFrameKey = "NSWindow Frame main";
inline constexpr const char* kPanesKey = "NSSplitView Subview Frames main, root";

QString frameText(const QRect& frame);
// A frame of at least four numbers with a positive size; none otherwise.
std::optional<QRect> frameFrom(const QString& text);
QStringList paneTexts(const QSplitter& split);
// The pane widths, when the texts describe exactly `count` panes.
std::optional<QList<int>> paneSizes(const QStringList& texts, int count);

// Applies the saved layout; `split` may be null (no root view yet).
void restore(QWidget& window, QSplitter* split);
void save(const QWidget& window, const QSplitter* split);

}  // namespace WindowLayout
