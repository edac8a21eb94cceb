#include "settings/UserSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include "base/Folders.h"

namespace UserSettings {
namespace {

// The file's values as last read; read again when the file changes, so a
// key read per request does not parse the file each time.
struct Snapshot {
    QString path;
    bool exists = false;
    QDateTime modified;
    qint64 size = -1;
    std::map<QString, QString> values;
    bool loaded = false;
};

std::mutex snapshotLock;
Snapshot snapshot;

// A file that is not a regular file of at most kCapBytes is renamed out of
// the way with a note on standard error: QSettings would read it whole (or
// block on a FIFO) and write it back escaped, larger each time.
void setAsideUnusable(const QString& file) {
    std::string name = file.toStdString();
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return;
    const char* why = nullptr;
    if (!S_ISREG(info.st_mode)) why = "is not a regular file";
    else if (info.st_size > kCapBytes) why = "is larger than 256 KiB";
    if (!why) return;
    std::string aside =
        name + ".set-aside-" + QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss").toStdString();
    if (::rename(name.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "Ostralyn: the preferences file %s %s; it was set aside as %s and the defaults are in use.\n",
                     name.c_str(), why, aside.c_str());
    else
        std::fprintf(stderr, "Ostralyn: the preferences file %s %s and could not be set aside: %s.\n", name.c_str(),
                     why, std::strerror(errno));
}

bool holds(const QVariant& stored, const QVariant& value) {
    if (stored == value) return true;
    // The INI file gives back a list of one as plain text.
    bool listLike = stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QStringList;
    return value.typeId() == QMetaType::QStringList && listLike && stored.toStringList() == value.toStringList();
}

}  // namespace

QString path() {
    return QString::fromStdString(Folders::configFile().string());
}

std::unique_ptr<QSettings> open() {
    QString file = path();
    setAsideUnusable(file);
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->sync();
    return settings;
}

std::optional<std::string> text(const std::string& key) {
    QString file = path();
    std::lock_guard lock(snapshotLock);
    QFileInfo info(file);
    bool same = snapshot.loaded && snapshot.path == file && snapshot.exists == info.exists() &&
                snapshot.modified == info.lastModified() && snapshot.size == info.size();
    if (!same) {
        setAsideUnusable(file);
        info.refresh();
        snapshot = Snapshot{file, info.exists(), info.lastModified(), info.size(), {}, true};
        QSettings settings(file, QSettings::IniFormat);
        for (const QString& name : settings.allKeys()) snapshot.values[name] = settings.value(name).toString();
    }
    auto found = snapshot.values.find(QString::fromStdString(key));
    if (found == snapshot.values.end()) return std::nullopt;
    return found->second.toStdString();
}

void setText(const std::string& key, const std::string& value) {
    auto settings = open();
    QString name = QString::fromStdString(key);
    bool changed = false;
    if (value.empty()) {
        changed = settings->contains(name);
        if (changed) settings->remove(name);
    } else {
        changed = update(*settings, name, QString::fromStdString(value));
    }
    if (!changed) return;
    settings->sync();
    std::lock_guard lock(snapshotLock);
    snapshot.loaded = false;
}

bool update(QSettings& settings, const QString& key, const QVariant& value) {
    if (settings.contains(key) && holds(settings.value(key), value)) return false;
    settings.setValue(key, value);
    return true;
}

}  // namespace UserSettings
