/*
 * Asks at most once for each remembered place, by keeping a list of place keys in the settings.
 * checkOnce() compares the current place with that list, stores the longer list and only then
 * queues the question. The last two functions load and save the list.
 */
#include "app/MoveToApplications.h"

#include <algorithm>

#include <QStringList>

#include "settings/UserSettings.h"

namespace MoveToApplications {

Prompt prompt(ShellRestore::Place place) {
    std::string where;
    switch (place) {
        case ShellRestore::Place::appImage: where = "an AppImage"; break;
        case ShellRestore::Place::temporary: where = "the temporary folder"; break;
        case ShellRestore::Place::removable: where = "removable media"; break;
        case ShellRestore::Place::stable: where = "a temporary place"; break;
    }
    return {"Move Ostralyn to a permanent place",
            "Ostralyn is running from " + where +
                ". Install it or move it to a permanent folder, then open it from there, so updates and the "
                "background popularity refresh work."};
}

bool checkOnce(const Deps& deps) {
    if (deps.headless) return false;
    if (!ShellRestore::unstable(deps.location)) return false;
    std::vector<std::string> asked = deps.readAsked();
    std::string key = ShellRestore::moveAskKey(deps.location);
    if (std::find(asked.begin(), asked.end(), key) != asked.end()) return false;
    asked.push_back(key);
    // Drops the oldest keys from the front: with 21 entries the first one goes and 20 stay. A
    // place dropped this way can be asked about again.
    if (asked.size() > kKept) asked.erase(asked.begin(), asked.end() - kKept);
    // Counted as asked from here on, whatever the answer.
    deps.writeAsked(asked);
    Prompt words = prompt(ShellRestore::place(deps.location));
    std::string file = ShellRestore::movable(deps.location);
    // The work runs after this function has returned, so it captures copies of the callbacks, the
    // words and the file and holds no reference to deps.
    deps.queue([ask = deps.ask, reveal = deps.reveal, words, file] {
        if (ask(words)) reveal(file);
    });
    return true;
}

std::vector<std::string> readAsked() {
    auto settings = UserSettings::open();
    QVariant value = settings->value(kAskedKey);
    std::vector<std::string> out;
    // Anything but a list of texts counts as none asked.
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QString) {
        // A list of one text can come back from a settings file as a plain string; toStringList()
        // turns it into a list of one.
        for (const QString& one : value.toStringList()) out.push_back(one.toStdString());
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& one : value.toList()) {
            // One element of another type discards the whole list, including the texts already
            // gathered.
            if (one.typeId() != QMetaType::QString) return {};
            out.push_back(one.toString().toStdString());
        }
    }
    return out;
}

void writeAsked(const std::vector<std::string>& asked) {
    auto settings = UserSettings::open();
    QStringList list;
    for (const std::string& one : asked) list << QString::fromStdString(one);
    if (UserSettings::update(*settings, kAskedKey, list)) settings->sync();
}

}  // namespace MoveToApplications
