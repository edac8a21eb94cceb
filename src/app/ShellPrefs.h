#pragma once
// The main window's stored choices in the preferences file: the window's
// own keys ("shell.app", "shell.section", "shell.cc"; there is one main
// window, so they live beside the keys every window shares) and the per-app
// countries, a JSON object kept as text under "shell.lastCountryByApp".

#include <map>
#include <string>

namespace ShellPrefs {

// The JSON object from app id to country code; text that does not decode
// as an object of texts gives an empty map.
std::map<std::string, std::string> countries(const std::string& json);
// The same text with `app`'s entry set to `cc`; when the map cannot be
// encoded, the text unchanged.
std::string setting(const std::string& json, const std::string& app, const std::string& cc);

// The window's layout keys once bore another desktop's class names
// ("NSWindow Frame main", "NSSplitView Subview Frames main, root"): their
// values move to the plain names unless those are set, and every key of the
// old names goes, so they are read once.
void renameOldWindowKeys();

// Deletes the saved splitter layouts of the main window that no longer fit
// it (ShellRestore::staleSplitKeys), before any window restores them.
void clampSplitAutosave(double screenWidth);

// A stored choice, empty when the key is not set.
std::string read(const std::string& key);
// Stores a choice; an empty text removes the key.
void write(const std::string& key, const std::string& value);

}  // namespace ShellPrefs
