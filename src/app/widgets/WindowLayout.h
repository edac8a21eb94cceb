#pragma once
// The main window's remembered layout in the preferences file: its frame
// ("x y w h" under "shell.windowFrame": where the window manager placed the
// frame's corner and the size of the window inside it, so it comes back
// where it was left) and the frames of its splitter's panes (a list of
// "x, y, w, h"), saved at quit and restored at start after
// ShellPrefs::clampSplitAutosave dropped the layouts that no longer fit.

#include <optional>

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

#include "app/ShellRestore.h"

class QSplitter;
class QWidget;

namespace WindowLayout {

inline constexpr const char* kFrameKey = ShellRestore::kWindowFramePrefix;
inline constexpr const char* kPanesKey = ShellRestore::kSplitFramesPrefix;

// "x y w h", then the window manager's borders "left top right bottom" when it drew any.
QString frameText(const QRect& frame, const QMargins& decorations = {});
// A frame of at least four numbers with a positive size; none otherwise.
std::optional<QRect> frameFrom(const QString& text);
// The borders saved after the frame; none when absent or not plausible.
QMargins decorationsFrom(const QString& text);
QStringList paneTexts(const QSplitter& split);
// The pane widths, when the texts describe exactly `count` panes.
std::optional<QList<int>> paneSizes(const QStringList& texts, int count);

// The frame moved, and shrunk where it is larger, into the available area
// of the screen it overlaps most (the first screen when it overlaps none);
// a frame inside a screen comes back unchanged.
QRect onScreen(const QRect& frame, const QList<QRect>& screens);
// The available areas of the screens, the primary one first.
QList<QRect> screenAreas();

// Applies the saved layout on one of `screens`; `split` may be null (no root view yet).
void restore(QWidget& window, QSplitter* split, const QList<QRect>& screens);
void save(const QWidget& window, const QSplitter* split);

}  // namespace WindowLayout
