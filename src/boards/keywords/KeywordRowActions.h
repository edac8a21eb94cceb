#pragma once
// What the keyword table offers on the rows a context menu was opened on,
// and the engine commands those items and the tag or note sheet send.

#include <set>
#include <string>
#include <vector>

#include "boards/keywords/KWDerived.h"
#include "boards/keywords/KeywordsRecords.h"

struct KWRowAction {
    enum class Kind { editNote, addTag, removeTag, separator, copy, stopTracking };
    Kind kind = Kind::separator;
    std::string title;
    std::vector<std::string> tags;  // removeTag: the submenu's tags, ascending
    bool operator==(const KWRowAction&) const = default;
};

class KWRowActions {
public:
    KWRowActions(std::string app, std::string cc) : app_(std::move(app)), cc_(std::move(cc)) {}

    // The menu for the ids it was opened on; nothing for none. `rows` is every
    // tracked row, filtered or not.
    static std::vector<KWRowAction> menu(const std::set<std::string>& ids, const KWRowList& rows);

    TermEdit noteEdit(const std::string& keyword, const KWRowList& rows) const;
    TermEdit tagEdit(const std::set<std::string>& ids) const;
    std::vector<std::string> untag(const std::string& tag, const std::set<std::string>& ids) const;
    std::vector<std::string> untrack(const std::set<std::string>& ids) const;
    // The keywords joined by "," in ascending order.
    static std::string copyText(const std::set<std::string>& ids);

    // The sheet's Save: the command for the typed text, or nothing to send.
    static std::optional<std::vector<std::string>> save(const TermEdit& edit, const std::string& text);

private:
    std::string app_;
    std::string cc_;
};
