/*
 * Turns the raw fields of a decision record into what the inbox shows: labels, chip values, colour
 * indexes and yes or no answers about filters and files. Nothing is stored here, so results depend
 * on the arguments, plus the locale for short days and the disk for the file check. Texts with
 * several parts go through one shared splitter.
 */
#include "boards/decisions/DecisionRules.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QString>

namespace DecisionRules {

std::string filterLabel(DecisionsFilter filter) {
    switch (filter) {
        case DecisionsFilter::forYou: return "For you";
        case DecisionsFilter::money: return "Money at stake";
        case DecisionsFilter::dead: return "Deadlines";
        case DecisionsFilter::opp: return "Opportunities";
        case DecisionsFilter::fix: return "Repairs";
        case DecisionsFilter::keep: return "Upkeep";
        case DecisionsFilter::stale: return "Older than 14 days";
        case DecisionsFilter::decided: return "Decided";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point at a newly added filter.
    return {};
}

bool stale(const DecisionItem& item) { return item.age && *item.age > 14; }

// Kinds are matched exactly, so an item of some other kind passes only "For you", "Decided" and,
// once it is old enough, the stale filter. The stale filter ignores the kind, so one item can pass
// several filters.
bool passes(const DecisionItem& item, DecisionsFilter filter) {
    switch (filter) {
        case DecisionsFilter::forYou:
        case DecisionsFilter::decided: return true;
        case DecisionsFilter::money: return item.kind == "money";
        case DecisionsFilter::dead: return item.kind == "dead";
        case DecisionsFilter::opp: return item.kind == "opp";
        case DecisionsFilter::fix: return item.kind == "fix";
        case DecisionsFilter::keep: return item.kind == "keep";
        case DecisionsFilter::stale: return stale(item);
    }
    return false;
}

std::string kindName(const std::string& kind) {
    if (kind == "money") return "Money";
    if (kind == "dead") return "Deadline";
    if (kind == "fix") return "Repair";
    if (kind == "keep") return "Upkeep";
    return "Opportunity";
}

// Lower-cases everything first, then raises each letter that starts a word. An apostrophe or a
// digit does not open a new word, so "don't" gives "Don't" and "3rd" stays "3rd", while "co-op"
// gives "Co-Op".
std::string capitalised(const std::string& text) {
    QString in = QString::fromStdString(text).toLower();
    bool start = true;
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in.at(i);
        if (c.isLetter()) {
            if (start) in[i] = c.toUpper();
            start = false;
        } else {
            start = !c.isLetterOrNumber() && c != '\'';
        }
    }
    return in.toStdString();
}

Who who(const std::optional<std::string>& from) {
    if (from && *from == "rule") return {"", "Rule check"};
    // Must come before the first character is read below, because text.at(0) needs a non-empty
    // string.
    if (!from || from->empty()) return {"?", "unknown"};
    QString text = QString::fromStdString(*from);
    // The first character, a whole surrogate pair when it is one.
    QString first = text.left(text.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    return {first.toStdString(), capitalised(*from)};
}

std::optional<std::size_t> appTintIndex(const std::string& slug, std::size_t colours) {
    if (slug == "portfolio") return std::nullopt;
    std::uint32_t h = 0;
    // Reduced at each step, h stays below 65536, so h * 31 + scalar fits in 32 bits. With 8
    // colours, "ab" gives 97 * 31 + 98 = 3105 and index 1. The index changes with the palette
    // size, which must not be zero.
    for (char32_t scalar : QString::fromStdString(slug).toUcs4()) h = (h * 31 + scalar) % 65536;
    return h % colours;
}

std::string shortDay(const std::string& text) {
    // A calendar day with no time of day: nothing to shift between zones.
    QDate day = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return text;
    return QLocale().toString(day, QStringLiteral("MMM d")).toStdString();
}

namespace {

std::string trimmed(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The first non-empty piece of `text` split at `separator`, if any.
std::optional<std::string> firstPiece(const std::string& text, char separator) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        // Empty pieces are skipped: ";;a;b" split at ";" gives "a". A text that is empty or all
        // separators leaves the loop with no piece.
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string stake(const std::optional<std::string>& cost) {
    if (!cost || cost->empty()) return "—";
    // "$40 ; monthly" gives "$40". A cost made only of separators has no piece and is shown whole.
    return trimmed(firstPiece(*cost, ';').value_or(*cost));
}

std::string choiceLabel(const std::string& choice) {
    if (choice == "approve") return "Approve";
    if (choice == "later") return "Later";
    if (choice == "dismiss-never") return "Never";
    if (choice == "dismiss-wrong") return "Wrong";
    return "Not now";
}

std::string ageShort(const std::optional<std::int64_t>& age) {
    if (!age) return "—";
    if (*age == 0) return "today";
    return std::to_string(*age) + "d";
}

std::string ageLong(const std::optional<std::int64_t>& age) {
    if (!age) return "";
    if (*age == 0) return "today";
    if (*age == 1) return "1 day";
    return std::to_string(*age) + " days";
}

std::pair<std::string, std::string> costFact(const std::optional<std::string>& cost) {
    if (!cost) return {"—", "Cost: not stated"};
    return {firstPiece(*cost, ';').value_or(""), "Cost: " + *cost};
}

std::pair<std::string, std::string> undoFact(const std::optional<std::string>& reversible) {
    if (!reversible) return {"—", "Undo: not stated"};
    return {capitalised(firstPiece(*reversible, ',').value_or("")), "Undo: " + *reversible};
}

std::pair<std::string, std::string> confidenceFact(const std::optional<std::string>& confidence) {
    if (!confidence) return {"—", "Confidence: not stated"};
    // Split at a space, so "high because tested" shows "High" while the help text keeps the whole
    // sentence.
    return {capitalised(firstPiece(*confidence, ' ').value_or("")), "Confidence: " + *confidence};
}

bool openableProposal(const std::string& path) {
    QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.isAbsolute()) return false;
    // Follows a link to what it names: the target must pass the same checks.
    if (!info.exists() || !info.isFile() || info.isExecutable()) return false;
    // Both names are checked: a link called notes.txt that leads to a .desktop file is refused by
    // its canonical path, and a link called x.desktop by its own name.
    return !info.canonicalFilePath().endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive) &&
           !info.fileName().endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive);
}

}  // namespace DecisionRules
