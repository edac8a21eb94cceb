#include "feeds/UserSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace UserSettings {

QString path() {
    // GenericConfigLocation follows XDG_CONFIG_HOME, with ~/.config when it is unset.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Ostralyn/Ostralyn.conf"));
}

std::unique_ptr<QSettings> open() {
    auto settings = std::make_unique<QSettings>(path(), QSettings::IniFormat);
    settings->sync();
    return settings;
}

}  // namespace UserSettings
