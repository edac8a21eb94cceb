#pragma once
// The user's preferences: one INI file, $XDG_CONFIG_HOME/Ostralyn/Ostralyn.conf
// (~/.config by default), shared by the windowed program and every headless run.

#include <memory>
#include <optional>
#include <string>

#include <QSettings>
#include <QString>

namespace UserSettings {

QString path();
// The file, read afresh: another process may have written it since.
std::unique_ptr<QSettings> open();
// One key as text; nothing when it is not set.
std::optional<std::string> text(const std::string& key);
// Writes one key at once; an empty value removes it.
void setText(const std::string& key, const std::string& value);

}  // namespace UserSettings
