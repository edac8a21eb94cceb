#include "feeds/DataChanges.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "base/Text.h"

bool DataChange::touches(const std::string& app, const std::optional<std::string>& cc) const {
    if (this->app && *this->app != app) return false;
    return !this->cc || !cc || Text::lower(*this->cc) == Text::lower(*cc);
}

std::optional<DataChange> DataChange::of(const std::string& script, const Engine::Command& args,
                                         const Engine::Value& reply) {
    if (args.empty()) return std::nullopt;
    const std::string& word = args.front();
    auto item = [&args](std::size_t at) { return at < args.size() ? args[at] : std::string(); };
    // The engine answers the country words under either script.
    if (word == "track-country" && (script == "today.py" || script == "kw_engine.py"))
        return DataChange{item(1), Text::lower(item(2))};
    if (script == "kw_engine.py") {
        // The keyword edits: app and country come first, as the engine reads them.
        if (word == "track" || word == "untrack") {
            std::vector<std::string> terms;
            for (std::size_t at = 3; at < args.size(); ++at)
                if (std::string term = Engine::norm(args[at]); !term.empty()) terms.push_back(std::move(term));
            DataChange change{item(1), Text::lower(item(2))};
            (word == "track" ? change.tracked : change.untracked) = std::move(terms);
            return change;
        }
        if (word == "note" || word == "tag" || word == "untag")
            return DataChange{item(1), Text::lower(item(2)), DataChange::Kind::notes};
        if (word == "remove-app") return DataChange{item(1), std::nullopt};
        // Every step of adding an app writes; the reply names the app the link stood for.
        if (word == "add-app") {
            if (reply.is_object())
                if (auto id = reply.find("app_id"); id != reply.end() && id->is_string())
                    return DataChange{id->get<std::string>(), std::nullopt};
            return DataChange{};
        }
        if (word == "import-astro") return DataChange{};
    }
    return std::nullopt;
}

DataChanges::DataChanges(QObject* parent) : QObject(parent) {
    // The boards listen on the GUI thread, whichever thread made the runner first.
    if (!parent && QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
}

void DataChanges::mark(const DataChange& change) {
    QMetaObject::invokeMethod(this, [this, change] { emit changed(change); }, Qt::QueuedConnection);
}
