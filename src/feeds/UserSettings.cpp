/*
 * Keeps preferences as text in one INI file. Both text() and setText() go through open(), which
 * syncs first, so no value is held between calls.
 */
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

std::optional<std::string> text(const std::string& key) {
    QVariant value = open()->value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

void setText(const std::string& key, const std::string& value) {
    auto settings = open();
    // Empty text deletes the key, so text() then returns nullopt and not an empty string.
    if (value.empty()) settings->remove(QString::fromStdString(key));
    else settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    // Written out before returning, so a process that opens the file next finds the change.
    settings->sync();
}

}  // namespace UserSettings
