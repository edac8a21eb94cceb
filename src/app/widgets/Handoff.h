#pragma once
// Hand-offs to other programs of the desktop: a web or mail address to the
// desktop's opener, a file or folder to the file manager. Each runs without
// waiting and calls `failed` later when nothing could take it (the opener
// missing or ending with a failure status, no file manager), so the window
// can say so.

#include <functional>
#include <string>

#include <QString>
#include <QUrl>

namespace Handoff {

using Failed = std::function<void()>;

// Where hand-offs go; tests point them at stand-ins (GUI thread only).
struct Setup {
    // The desktop's opener, found on PATH.
    QString opener = "xdg-open";
    // Whether the session bus's org.freedesktop.FileManager1 is asked first.
    bool fileManagerService = true;
};
void setSetup(const Setup& setup);

// Opens an https, http or mailto address; anything else fails at once.
void open(const QUrl& address, Failed failed);

}  // namespace Handoff

namespace FileManager {

// Shows `path` selected in the file manager through the desktop's
// org.freedesktop.FileManager1 service, else opens its folder.
void reveal(const std::string& path, Handoff::Failed failed);
// The folder address opened when there is no file manager service.
QUrl folderOf(const std::string& path);
// What the window says when nothing could show `path`.
QString notShown(const std::string& path);

}  // namespace FileManager
