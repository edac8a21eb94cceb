#include "settings/UserSettings.h"

#include <map>
#include <mutex>

#include <QDateTime>
#include <QFileInfo>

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

}  // namespace

QString path() {
    return QString::fromStdString(Folders::configFile().string());
}

std::unique_ptr<QSettings> open() {
    auto settings = std::make_unique<QSettings>(path(), QSettings::IniFormat);
    settings->sync();
    return settings;
}

std::optional<std::string> text(const std::string& key) {
    QString file = path();
    QFileInfo info(file);
    std::lock_guard lock(snapshotLock);
    bool same = snapshot.loaded && snapshot.path == file && snapshot.exists == info.exists() &&
                snapshot.modified == info.lastModified() && snapshot.size == info.size();
    if (!same) {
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
    if (value.empty()) settings->remove(QString::fromStdString(key));
    else settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings->sync();
    std::lock_guard lock(snapshotLock);
    snapshot.loaded = false;
}

}  // namespace UserSettings
