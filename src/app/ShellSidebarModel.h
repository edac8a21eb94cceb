#pragma once
// The sidebar's rules without a display: the order the arrow keys walk, the
// numbered shortcuts, stepping, type-to-select and what each app row shows.
// Selection and data belong to the root view; the model keeps only the
// type-to-select buffer.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <Qt>

#include "feeds/AppRecords.h"
#include "feeds/TodayRecords.h"

// One titled group of app rows; a dimmed group's rows are drawn faint.
struct ShellSidebarGroup {
    std::string title;
    std::vector<AppRow> apps;
    bool dimmed = false;

    bool operator==(const ShellSidebarGroup&) const = default;
};

// What one app row shows, beyond the app itself.
struct ShellSidebarRow {
    // The number at the row's end: a card's top 10 (cards win) or the count.
    struct Figure {
        std::int64_t value = 0;
        QString tip;

        bool operator==(const Figure&) const = default;
    };
    // The return chip beside a card's figure, shown when the card has spend.
    struct Chip {
        std::optional<double> roas;  // none: the revenue is not joined
        QString tip;

        bool operator==(const Chip&) const = default;
    };

    AppRow app;
    QString label;
    bool selected = false;
    bool dimmed = false;
    std::optional<QString> shortcut;  // "Ctrl+Alt+<n>" for the first nine on sale
    std::optional<Figure> figure;
    std::optional<Chip> chip;
    bool offSale = false;             // "off sale" stands where no figure is
    bool removable = false;           // the context menu offers "Remove app"
    QString accessibleName;

    bool operator==(const ShellSidebarRow&) const = default;
};

class ShellSidebarModel {
public:
    using Clock = std::chrono::steady_clock;

    struct Inputs {
        std::vector<ShellSidebarGroup> groups;
        std::optional<std::string> selection;  // an app id, "today" or none
        std::map<std::string, std::int64_t> counts;
        std::map<std::string, TodayApp> cards;
        bool canRemove = false;  // the owner offers removal

        bool operator==(const Inputs&) const = default;
    };

    // A key's outcome: whether the list consumed it, and the id to select.
    struct Outcome {
        bool handled = false;
        std::optional<std::string> select;

        bool operator==(const Outcome&) const = default;
    };

    static constexpr const char* kToday = "today";
    static constexpr const char* kTodayShortcut = "Ctrl+Alt+0";

    void setInputs(Inputs inputs) { inputs_ = std::move(inputs); }
    const Inputs& inputs() const { return inputs_; }

    // "today", then every app of every group in list order.
    std::vector<std::string> order() const;
    // The ids that own Ctrl+Alt+1 … Ctrl+Alt+9.
    std::vector<std::string> numbered() const;
    // The groups with at least one app, which alone get a heading.
    std::vector<const ShellSidebarGroup*> shownGroups() const;
    // Every app row, group by group.
    std::vector<ShellSidebarRow> rows() const;

    // ↑ (-1) or ↓ (+1): never wraps; the ends keep the selection.
    Outcome step(int delta) const;
    // A key press: letters and digits (and spaces after them) extend the
    // buffer when they follow the last accepted key within a second.
    Outcome typeSelect(const QString& text, Qt::KeyboardModifiers modifiers, Clock::time_point now);
    const QString& typed() const { return typed_; }

private:
    std::vector<AppRow> allApps() const;

    Inputs inputs_;
    QString typed_;
    std::optional<Clock::time_point> typedAt_;
};
