/*
 * Keeps the main window's choices through UserSettings and tidies its saved layout. The country
 * functions work on text alone, so a caller reads the text, changes it with setting() and writes
 * it back. renameOldWindowKeys() has to run before clampSplitAutosave(), which examines only the
 * new key names and would miss a layout moved afterwards.
 */
#include "app/ShellPrefs.h"

#include <nlohmann/json.hpp>

#include "app/ShellRestore.h"
#include "base/JsonReader.h"
#include "settings/UserSettings.h"

namespace ShellPrefs {

std::map<std::string, std::string> countries(const std::string& json) {
    std::map<std::string, std::string> out;
    nlohmann::json value = JsonReader::parse(json);
    if (!value.is_object()) return out;
    for (const auto& [app, cc] : value.items()) {
        // One entry that is not text makes the whole object undecodable.
        if (!cc.is_string()) return {};
        out[app] = cc.get<std::string>();
    }
    return out;
}

std::string setting(const std::string& json, const std::string& app, const std::string& cc) {
    // Text that does not decode counts as an empty map, so the result then holds just this one
    // entry.
    std::map<std::string, std::string> map = countries(json);
    map[app] = cc;
    try {
        return nlohmann::json(map).dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be encoded; the stored text stays.
        return json;
    }
}

void renameOldWindowKeys() {
    // `prefix` selects the keys to delete; only the value under `oldKey` is carried over to `key`.
    struct Renamed {
        const char* prefix;
        const char* oldKey;
        const char* key;
    };
    static const Renamed kRenamed[] = {
        {"NSWindow Frame ", "NSWindow Frame main", ShellRestore::kWindowFramePrefix},
        {"NSSplitView Subview Frames ", "NSSplitView Subview Frames main, root", ShellRestore::kSplitFramesPrefix},
    };
    auto settings = UserSettings::open();
    bool changed = false;
    // allKeys() returns a list of its own, so removing keys inside the loop does not disturb it.
    for (const QString& key : settings->allKeys())
        for (const Renamed& renamed : kRenamed) {
            if (!key.startsWith(renamed.prefix)) continue;
            // The value has to be copied before the removal below. A value already stored under
            // the new key wins.
            if (key == renamed.oldKey && !settings->contains(renamed.key)) settings->setValue(renamed.key, settings->value(key));
            settings->remove(key);
            changed = true;
        }
    if (changed) settings->sync();
}

void clampSplitAutosave(double screenWidth) {
    auto settings = UserSettings::open();
    // staleSplitKeys() judges a snapshot and deletes nothing itself; the removal happens here.
    QVariantMap defaults;
    for (const QString& key : settings->allKeys()) defaults.insert(key, settings->value(key));
    std::vector<std::string> stale = ShellRestore::staleSplitKeys(defaults, screenWidth);
    if (stale.empty()) return;
    for (const std::string& key : stale) settings->remove(QString::fromStdString(key));
    settings->sync();
}

std::string read(const std::string& key) { return UserSettings::text(key).value_or(""); }

void write(const std::string& key, const std::string& value) { UserSettings::setText(key, value); }

}  // namespace ShellPrefs
