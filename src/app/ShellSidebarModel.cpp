/*
 * Turns the sidebar's inputs into rows and answers its keyboard moves. The groups, flattened in
 * their given order, are the common base: numbering, stepping and type-to-select all follow it,
 * and rows() walks the groups in the same order, so shortcuts and moves match what is listed.
 * Results are worked out anew on each call. Only typeSelect() changes state, remembering the typed
 * text and the time of its last character.
 */
#include "app/ShellSidebarModel.h"

#include <algorithm>

#include <QLocale>

#include "app/ShellShortcuts.h"
#include "base/Countries.h"

namespace {

// Dollars with exactly two fraction digits in the user's locale, as the
// kit's money text with cents writes them.
QString dollars(double amount) { return "$" + QLocale().toString(amount, 'f', 2); }

}  // namespace

std::vector<AppRow> ShellSidebarModel::allApps() const {
    std::vector<AppRow> out;
    for (const ShellSidebarGroup& group : inputs_.groups) out.insert(out.end(), group.apps.begin(), group.apps.end());
    return out;
}

std::vector<std::string> ShellSidebarModel::order() const {
    // Today comes first, so stepping can reach it, though it is no app and takes no number from
    // numbered().
    std::vector<std::string> out{kToday};
    for (const AppRow& app : allApps()) out.push_back(app.id);
    return out;
}

std::vector<std::string> ShellSidebarModel::numbered() const {
    std::vector<std::string> out;
    for (const AppRow& app : ShellShortcuts::numbered(allApps())) out.push_back(app.id);
    return out;
}

// The pointers lead into `inputs_.groups` and hold only as long as that list is not changed.
std::vector<const ShellSidebarGroup*> ShellSidebarModel::shownGroups() const {
    std::vector<const ShellSidebarGroup*> out;
    for (const ShellSidebarGroup& group : inputs_.groups)
        if (!group.apps.empty()) out.push_back(&group);
    return out;
}

std::vector<ShellSidebarRow> ShellSidebarModel::rows() const {
    // Worked out once for the whole list, because the numbers run on across groups.
    const std::vector<std::string> shortcuts = numbered();
    std::vector<ShellSidebarRow> out;
    for (const ShellSidebarGroup& group : inputs_.groups) {
        for (const AppRow& app : group.apps) {
            ShellSidebarRow row;
            row.app = app;
            row.label = QString::fromStdString(app.label());
            row.selected = inputs_.selection == app.id;
            row.dimmed = group.dimmed;
            auto number = std::find(shortcuts.begin(), shortcuts.end(), app.id);
            // The position in the numbered list gives the digit: the third entry shows Ctrl+Alt+3.
            // An app that is off sale or beyond the ninth is not found and gets no hint.
            if (number != shortcuts.end())
                row.shortcut = "Ctrl+Alt+" + QString::number(number - shortcuts.begin() + 1);
            std::optional<std::int64_t> top10;
            // A card wins over a bare count, and the off-sale mark is set only when the app has
            // neither, so it does not appear beside a figure.
            if (auto card = inputs_.cards.find(app.id); card != inputs_.cards.end()) {
                const TodayApp& c = card->second;
                top10 = c.top10;
                const QString country = QString::fromStdString(Countries::name(c.cc));
                row.figure = ShellSidebarRow::Figure{
                    c.top10, QString("%1 of %2 keywords in the top 10 · %3").arg(c.top10).arg(c.tracked).arg(country)};
                // Spend above zero is required for the division below. Revenue of 30 on a spend of
                // 20 gives 1.5; with revenue unknown the chip still appears, without a ratio.
                if (c.spend && *c.spend > 0) {
                    std::optional<double> roas;
                    if (c.rev) roas = *c.rev / *c.spend;
                    const QString revenue = c.rev ? dollars(*c.rev) : QString("revenue not joined");
                    row.chip = ShellSidebarRow::Chip{
                        roas, "Apple Ads, 7 days: " + dollars(*c.spend) + " out · " + revenue + " in"};
                }
            } else if (auto count = inputs_.counts.find(app.id); count != inputs_.counts.end()) {
                top10 = count->second;
                row.figure = ShellSidebarRow::Figure{count->second,
                                                     QString("%1 keywords in the top 10").arg(count->second)};
            } else {
                row.offSale = app.offSale.value_or(false);
            }
            row.removable = inputs_.canRemove && app.slug == "added";
            const QString name = QString::fromStdString(app.name);
            // Speaks the app's full name where the row shows its label, and adds the figure from
            // the card or the count, if there was one.
            row.accessibleName = top10 ? QString("%1, %2 in the top 10").arg(name).arg(*top10) : name;
            out.push_back(std::move(row));
        }
    }
    return out;
}

ShellSidebarModel::Outcome ShellSidebarModel::step(int delta) const {
    const std::vector<std::string> ids = order();
    if (ids.empty()) return {};
    const int n = static_cast<int>(ids.size());
    auto at = inputs_.selection ? std::find(ids.begin(), ids.end(), *inputs_.selection) : ids.end();
    // With nothing selected, or a selection no longer listed, the start lies just outside the
    // list: -1 going forward, so +1 lands on the first entry, and n going back, so -1 lands on the
    // last.
    const int current = at != ids.end() ? static_cast<int>(at - ids.begin()) : (delta < 0 ? n : -1);
    // Steps stop at the ends and do not wrap around.
    const int target = std::clamp(current + delta, 0, n - 1);
    if (target == current) return {true, std::nullopt};
    return {true, ids[target]};
}

ShellSidebarModel::Outcome ShellSidebarModel::typeSelect(const QString& text, Qt::KeyboardModifiers modifiers,
                                                         Clock::time_point now) {
    // Shortcuts belong to the menus; Shift only picks the letter's case.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    // Whole code points are needed because a letter may take two UTF-16 units; only the first code
    // point of the text is used.
    const auto points = text.toUcs4();
    if (points.isEmpty()) return {};
    const char32_t c = char32_t(points.front());
    const bool accepted = QChar::isLetterOrNumber(c) || (c == U' ' && !typed_.isEmpty());
    if (!accepted) return {};
    const QString piece = QString::fromUcs4(&c, 1);
    // The second runs from the last accepted character, not from the first. "n" and then "o" half
    // a second later search for "no"; after a longer pause the search is for "o" alone.
    if (typedAt_ && now - *typedAt_ < std::chrono::seconds(1)) typed_ += piece;
    else typed_ = piece;
    typedAt_ = now;

    const QString prefix = typed_.toLower();
    const std::vector<AppRow> apps = allApps();
    for (const AppRow& app : apps)
        if (QString::fromStdString(app.label()).toLower().startsWith(prefix)) return {true, app.id};
    // Names are tried only after every label has failed, so a label match far down the list beats
    // a name match near the top.
    for (const AppRow& app : apps)
        if (QString::fromStdString(app.name).toLower().startsWith(prefix)) return {true, app.id};
    // Without a match the typed text is kept, so the next quick character still extends it.
    return {true, std::nullopt};
}
