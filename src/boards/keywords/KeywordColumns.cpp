/*
 * Holds the fixed table of column specs and turns the user's column changes into JSON and back.
 * The width left to the table picks a set through setFor, and of lists the columns of that set.
 * Stored text goes through fromJson, which checks each entry against the specs, so later code
 * meets only known ids and widths within limits. KWColumnBinding sits on top: it keeps one
 * customisation and the set it was written under, and from these decides whether the widths still
 * apply.
 */
#include "boards/keywords/KeywordColumns.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "settings/UserSettings.h"

namespace {

using Key = KWSort::Key;

// A column without an upper limit still gets one for stored widths, so a
// hand-edited file cannot push the others off screen.
constexpr double kWidestStored = 1200;

QByteArray bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

namespace KWColumns {

// The entries must stand in the order of the KWColumn enumerators, because spec() uses the
// enumerator's value as the index here. The three numbers are the minimum, ideal and maximum
// width.
const std::vector<KWColumnSpec>& all() {
    static const std::vector<KWColumnSpec> columns = {
        {KWColumn::keyword, "keyword", "Keyword", Key::term, 140, 200, std::nullopt, false},
        {KWColumn::popularity, "popularity", "Popularity", Key::pop, 92, 100, 120, true},
        // The merged column shows the 7-day change too, so its title says so.
        {KWColumn::rank7d, "rank7d", "Rank · 7d", Key::rank, 84, 92, 110, true},
        {KWColumn::rank, "rank", "Rank", Key::rank, 52, 58, 72, true},
        {KWColumn::change7d, "7d", "7d", Key::delta, 44, 50, 64, true},
        {KWColumn::history, "history", "History", Key::rank, 64, 76, 96, false},
        {KWColumn::difficulty, "difficulty", "Difficulty", Key::difficulty, 64, 74, 90, true},
        {KWColumn::leader, "leader", "#1 today", Key::leader, 100, 150, std::nullopt, false},
        {KWColumn::tags, "tags", "Tags", Key::tags, 70, 110, std::nullopt, false},
        {KWColumn::note, "note", "Note", Key::note, 90, 160, std::nullopt, false},
    };
    return columns;
}

const KWColumnSpec& spec(KWColumn column) { return all()[static_cast<std::size_t>(column)]; }

std::optional<KWColumn> byId(std::string_view id) {
    for (const KWColumnSpec& s : all())
        if (id == s.id) return s.column;
    return std::nullopt;
}

Columns setFor(double tableWidth) {
    // The negated test also sends a NaN width to compact, since comparisons with NaN are false.
    // Limits belong to the larger set: 660 gives medium, 1150 wide, 1350 full.
    if (!(tableWidth >= 660)) return Columns::compact;
    if (tableWidth >= 1350) return Columns::full;
    if (tableWidth >= 1150) return Columns::wide;
    return Columns::medium;
}

std::vector<KWColumn> of(Columns set) {
    using C = KWColumn;
    switch (set) {
    case Columns::compact: return {C::keyword, C::popularity, C::rank7d, C::history, C::difficulty};
    case Columns::medium: return {C::keyword, C::popularity, C::rank, C::change7d, C::history, C::difficulty};
    case Columns::wide:
        return {C::keyword, C::popularity, C::rank, C::change7d, C::history, C::difficulty, C::leader};
    case Columns::full:
        return {C::keyword,    C::popularity, C::rank, C::change7d, C::history,
                C::difficulty, C::leader,     C::tags, C::note};
    }
    return {};
}

std::string withoutWidths(const std::string& json) {
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes(json), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return json;
    QJsonObject object = document.object();
    if (object.isEmpty()) return json;
    auto member = object.constFind(QStringLiteral("perColumnState"));
    if (member == object.constEnd() || !member->isArray()) return json;
    QJsonArray states = member->toArray();
    for (qsizetype i = 0; i < states.size(); ++i) {
        // Entries that are not objects stay in the array as they are.
        if (!states[i].isObject()) continue;
        QJsonObject state = states[i].toObject();
        state.remove(QStringLiteral("currentWidth"));
        // toObject() and toArray() gave copies, so the changed entry has to be put back into the
        // array, and the array into the object below.
        states[i] = state;
    }
    object.insert(QStringLiteral("perColumnState"), states);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace KWColumns

const KWColumnState* KWColumnCustomisation::find(std::string_view id) const {
    // The pointer leads into perColumn and holds only until that vector changes; null means the
    // column has no entry.
    for (const KWColumnState& state : perColumn)
        if (state.id == id) return &state;
    return nullptr;
}

std::string KWColumnCustomisation::toJson() const {
    QJsonArray states;
    for (const KWColumnState& state : perColumn) {
        QJsonObject object{{QStringLiteral("id"), QString::fromStdString(state.id)},
                           {QStringLiteral("visible"), state.visible}};
        // An unset width is left out altogether, which fromJson reads back as no width of the
        // user's own.
        if (state.width) object.insert(QStringLiteral("currentWidth"), *state.width);
        states.append(object);
    }
    QJsonObject root{{QStringLiteral("perColumnState"), states}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

KWColumnCustomisation KWColumnCustomisation::fromJson(std::string_view text) {
    KWColumnCustomisation columns;
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return columns;
    QJsonValue states = document.object().value(QStringLiteral("perColumnState"));
    if (!states.isArray()) return columns;
    std::set<std::string> seen;
    for (const QJsonValue& value : states.toArray()) {
        if (!value.isObject()) continue;
        QJsonObject object = value.toObject();
        std::string id = object.value(QStringLiteral("id")).toString().toStdString();
        std::optional<KWColumn> column = KWColumns::byId(id);
        // The first entry of a repeated id wins. Unknown ids are dropped before they reach the
        // set.
        if (!column || !seen.insert(id).second) continue;
        const KWColumnSpec& spec = KWColumns::spec(*column);
        KWColumnState state{id, true, std::nullopt};
        QJsonValue visible = object.value(QStringLiteral("visible"));
        // A flag that is missing or not a boolean leaves the column visible, and a stored false
        // for the keyword column is passed over.
        if (visible.isBool() && *column != KWColumn::keyword) state.visible = visible.toBool();
        QJsonValue width = object.value(QStringLiteral("currentWidth"));
        // A history width of 500 becomes 96, its maximum; a keyword width of 5000 becomes 1200, as
        // that column has no maximum of its own.
        if (width.isDouble() && std::isfinite(width.toDouble()))
            state.width = std::clamp(width.toDouble(), spec.minWidth, spec.maxWidth.value_or(kWidestStored));
        columns.perColumn.push_back(std::move(state));
    }
    return columns;
}

KWColumnCustomisation KWColumnCustomisation::withoutWidths() const {
    // Reading the text back applies the checks of fromJson as well, so repeated or unknown ids in
    // this copy are lost along with the widths.
    return fromJson(KWColumns::withoutWidths(toJson()));
}

KWColumnCustomisation KWColumnCustomisation::load() {
    std::optional<std::string> text = UserSettings::text("keywords.columns");
    return text ? fromJson(*text) : KWColumnCustomisation{};
}

void KWColumnCustomisation::save(const KWColumnCustomisation& columns) {
    UserSettings::setText("keywords.columns", columns.perColumn.empty() ? std::string() : columns.toJson());
}

KWColumnCustomisation KWColumnBinding::shownFor(Columns set) const {
    // Before the first write writtenBy_ is empty and equals no set, so loaded widths are stripped.
    // Widths written under wide vanish when the table shrinks to medium and return with wide,
    // because stored_ itself is not touched here.
    return writtenBy_ == set ? stored_ : stored_.withoutWidths();
}

void KWColumnBinding::write(KWColumnCustomisation columns, Columns set) {
    // The new value replaces the old one whole. Writing a copy that shownFor made for another set
    // therefore also discards the widths stored until now.
    stored_ = std::move(columns);
    writtenBy_ = set;
}
