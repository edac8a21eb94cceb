#pragma once
// The user's preferences: one INI file, $XDG_CONFIG_HOME/Ostralyn/Ostralyn.conf
// (~/.config by default), shared by the windowed program and every headless run.

#include <memory>

#include <QSettings>
#include <QString>

namespace UserSettings {

QString path();
// The file, read afresh: another process may have written it since.
std::unique_ptr<QSettings> open();

}  // namespace UserSettings
