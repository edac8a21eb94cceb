/*
 * Answers two separate questions: which saved splitter layouts are too wide, and what kind of
 * place the program runs from. The first works on a snapshot of preferences passed in, the second
 * on a Location. Only current() reads the process and its environment, so the other functions give
 * the same answer for the same input.
 */
#include "app/ShellRestore.h"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace ShellRestore {
namespace {

// The number a text holds, or none.
std::optional<double> number(const QString& text) {
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The third of at least four space-separated numbers.
std::optional<double> windowWidth(const QString& frame) {
    // Pieces that are not numbers are skipped before counting. "10 20 1200 800" gives 1200.
    std::vector<double> numbers;
    for (const QString& piece : frame.split(u' ', Qt::SkipEmptyParts))
        if (std::optional<double> value = number(piece)) numbers.push_back(*value);
    if (numbers.size() < 4) return std::nullopt;
    return numbers[2];
}

QString trimmed(QString text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    qsizetype end = text.size();
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// A list whose every element is text; none for any other value.
std::optional<QStringList> texts(const QVariant& value) {
    // The stored type is tested first because QVariant would otherwise convert other values to
    // text.
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString) return std::nullopt;
        out << element.toString();
    }
    return out;
}

bool under(const std::string& path, std::string folder) {
    if (folder.empty()) return false;
    // The closing slash makes the match end at a folder name: "/tmp" covers "/tmp/app" but not
    // "/tmpfiles/app".
    if (folder.back() != '/') folder += '/';
    return path.rfind(folder, 0) == 0;
}

}  // namespace

std::optional<double> paneWidth(const QString& frame) {
    // Unlike windowWidth(), this counts fields before reading them, so an unreadable third field
    // gives none instead of shifting the others. "0, 0, 240, 800" gives 240.
    QStringList pieces = frame.split(u',', Qt::SkipEmptyParts);
    if (pieces.size() < 4) return std::nullopt;
    return number(trimmed(pieces[2]));
}

std::vector<std::string> staleSplitKeys(const QVariantMap& defaults, double screenWidth) {
    std::optional<double> widest;
    for (auto entry = defaults.begin(); entry != defaults.end(); ++entry) {
        if (!entry.key().startsWith(kWindowFramePrefix) || entry.value().typeId() != QMetaType::QString) continue;
        if (std::optional<double> width = windowWidth(entry.value().toString()))
            widest = std::max(widest.value_or(*width), *width);
    }
    // The widest readable window frame sets the limit; the screen's width counts only when there
    // is none.
    double limit = widest.value_or(screenWidth);

    std::vector<std::string> stale;
    for (auto entry = defaults.begin(); entry != defaults.end(); ++entry) {
        if (!entry.key().startsWith(kSplitFramesPrefix)) continue;
        std::optional<QStringList> frames = texts(entry.value());
        // A value that is not a list of texts is left alone, neither measured nor reported.
        if (!frames) continue;
        bool damaged = false;
        double sum = 0;
        for (const QString& frame : *frames) {
            std::optional<double> width = paneWidth(frame);
            // One unreadable pane makes the whole layout stale, since its sum can no longer be
            // known.
            if (!width) {
                damaged = true;
                break;
            }
            sum += *width;
        }
        double dividers = frames->isEmpty() ? 0 : static_cast<double>(frames->size() - 1);
        // Each gap between panes counts as 1, and 2 more are tolerated. With a limit of 1200,
        // panes of 240 and 961 make 1202 and stay; 240 and 962 make 1203 and are stale.
        if (damaged || sum + dividers > limit + 2) stale.push_back(entry.key().toStdString());
    }
    std::sort(stale.begin(), stale.end());
    return stale;
}

Place place(const Location& location) {
    // AppImages are tested first, so one stored on removable media or in a temporary folder is
    // still reported as an AppImage.
    if (location.appImage && !location.appImage->empty()) return Place::appImage;
    // An AppImage started some other way still runs from its mount.
    if (location.path.find("/.mount_") != std::string::npos) return Place::appImage;
    for (const char* media : {"/media/", "/run/media/"})
        if (under(location.path, media)) return Place::removable;
    for (const std::string& folder : location.tempFolders)
        if (under(location.path, folder)) return Place::temporary;
    return Place::stable;
}

bool unstable(const Location& location) { return place(location) != Place::stable; }

// Shares its text with movable(), so a change there also changes which places count as already
// asked.
std::string moveAskKey(const Location& location) { return movable(location); }

std::string movable(const Location& location) {
    if (location.appImage && !location.appImage->empty()) return *location.appImage;
    return location.path;
}

// Needs the QCoreApplication to exist, since the executable's path comes from it.
Location current() {
    Location location;
    location.path = QCoreApplication::applicationFilePath().toStdString();
    // An empty variable counts as unset.
    if (const char* image = std::getenv("APPIMAGE"); image && *image) location.appImage = image;
    location.tempFolders = {"/tmp", "/var/tmp"};
    std::string temp = QDir::tempPath().toStdString();
    // The session's folder is often "/tmp" itself, so it is added only when it is new.
    if (std::find(location.tempFolders.begin(), location.tempFolders.end(), temp) == location.tempFolders.end())
        location.tempFolders.push_back(temp);
    return location;
}

}  // namespace ShellRestore
