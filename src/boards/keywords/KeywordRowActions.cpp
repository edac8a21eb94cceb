/*
 * Builds the menu for the selected rows and the argument lists that carry out its items: a verb,
 * the app, the cc, then the rest. Keywords arrive in a std::set, so a command names each once and
 * in ascending order. noteEdit and tagEdit send nothing; they make the TermEdit that save later
 * turns, with the typed text, into a command.
 */
#include "boards/keywords/KeywordRowActions.h"

#include <QString>

namespace {

// std::set orders by plain character codes, which is the order asked for.
std::vector<std::string> ordered(const std::set<std::string>& ids) { return {ids.begin(), ids.end()}; }

std::vector<std::string> joined(std::vector<std::string> head, const std::set<std::string>& ids) {
    head.insert(head.end(), ids.begin(), ids.end());
    return head;
}

}  // namespace

std::vector<KWRowAction> KWRowActions::menu(const std::set<std::string>& ids, const KWRowList& rows) {
    using Kind = KWRowAction::Kind;
    std::vector<KWRowAction> items;
    if (ids.empty()) return items;
    // A note is edited for one keyword at a time, so a larger selection does not get this item.
    if (ids.size() == 1) items.push_back({Kind::editNote, "Edit note\u2026", {}});
    items.push_back({Kind::addTag, "Add tag\u2026", {}});
    // The union of the tags on the selected rows: with "a" on one and "b" on another, both are
    // offered. Ids without a row add nothing.
    std::set<std::string> tags;
    for (const KWRow& row : rows)
        if (ids.count(row.id)) tags.insert(row.tags.begin(), row.tags.end());
    if (!tags.empty()) items.push_back({Kind::removeTag, "Remove tag", ordered(tags)});
    items.push_back({Kind::separator, {}, {}});
    items.push_back({Kind::copy, "Copy", {}});
    items.push_back({Kind::separator, {}, {}});
    std::string stop = ids.size() == 1 ? "Stop tracking \u201C" + *ids.begin() + "\u201D"
                                       : "Stop tracking " + std::to_string(ids.size()) + " keywords";
    items.push_back({Kind::stopTracking, stop, {}});
    return items;
}

TermEdit KWRowActions::noteEdit(const std::string& keyword, const KWRowList& rows) const {
    // Stays empty when no row has the keyword; of rows listed twice, the first gives its note.
    std::string note;
    for (const KWRow& row : rows)
        if (row.id == keyword) {
            note = row.note;
            break;
        }
    return TermEdit::make(TermEdit::Kind::note, app_, cc_, {keyword}, note);
}

TermEdit KWRowActions::tagEdit(const std::set<std::string>& ids) const {
    return TermEdit::make(TermEdit::Kind::tag, app_, cc_, ordered(ids));
}

std::vector<std::string> KWRowActions::untag(const std::string& tag, const std::set<std::string>& ids) const {
    return joined({"untag", app_, cc_, tag}, ids);
}

std::vector<std::string> KWRowActions::untrack(const std::set<std::string>& ids) const {
    return joined({"untrack", app_, cc_}, ids);
}

std::string KWRowActions::copyText(const std::set<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) {
        if (!text.empty()) text += ',';
        text += id;
    }
    return text;
}

std::optional<std::vector<std::string>> KWRowActions::save(const TermEdit& edit, const std::string& text) {
    // Unicode white space and line breaks, as the field may hold either.
    std::string value = QString::fromStdString(text).trimmed().toStdString();
    if (edit.kind == TermEdit::Kind::tag) {
        // Empty text means different things: a tag without text sends nothing, while a note
        // without text still sends its command, only without the last argument.
        if (value.empty()) return std::nullopt;
        std::vector<std::string> command{"tag", edit.app, edit.cc, value};
        command.insert(command.end(), edit.terms.begin(), edit.terms.end());
        return command;
    }
    // front() below needs at least one term.
    if (edit.terms.empty()) return std::nullopt;
    std::vector<std::string> command{"note", edit.app, edit.cc, edit.terms.front()};
    if (!value.empty()) command.push_back(value);
    return command;
}
