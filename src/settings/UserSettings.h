#pragma once
// The user's preferences: one INI file, $XDG_CONFIG_HOME/Ostralyn/Ostralyn.conf
// (~/.config by default), shared by the windowed program and every headless run.
// A file that is too large to be preferences, or not a regular file, is set
// aside unread; the file is written only when a value changes.

#include <memory>
#include <optional>
#include <string>

#include <QSettings>
#include <QString>
#include <QVariant>

namespace UserSettings {

// Preferences are a few keys; a file beyond this is damage, not data.
inline constexpr qint64 kCapBytes = 256 * 1024;

QString path();
// The file, read afresh: another process may have written it since.
std::unique_ptr<QSettings> open();
// One key as text; nothing when it is not set.
std::optional<std::string> text(const std::string& key);
// Writes one key at once; an empty value removes it.
void setText(const std::string& key, const std::string& value);
// Sets `key` in `settings` unless it holds that value already, so that an
// unchanged file is not rewritten; true when it changed.
bool update(QSettings& settings, const QString& key, const QVariant& value);

}  // namespace UserSettings
