/*
 * Checks the static rules of DecisionRules: which filters admit an item, and how proposers, kinds,
 * days, ages, costs and file paths turn into text, an index or a yes/no. Each test walks a table
 * of inputs and expected results, calling the rule once or more per row. SCOPED_TRACE names the
 * row, and the EXPECT macros let the loop go on after a failure. The tests share no state; the
 * last one works on real files in a temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QDir>
#include <QTemporaryDir>

#include "boards/decisions/DecisionRules.h"

namespace {

// Builds an item where just kind and age vary, with a fixed id, so a filter result in the table
// can be traced to those two values.
DecisionItem aged(std::string kind, std::optional<std::int64_t> age) {
    DecisionItem item;
    item.id = "x";
    item.kind = std::move(kind);
    item.age = age;
    return item;
}

TEST(DecisionRules, FiltersByKindAndAge) {
    using F = DecisionsFilter;
    struct Case {
        const char* name;
        DecisionItem item;
        // The complete set of filters that must admit the item; a filter left out of the list is
        // expected to reject it.
        std::vector<F> under;
    };
    // The stale boundary lies between 14 and 15 days, and an item without an age is not stale. An
    // unknown kind matches no kind filter, and the capital in "Money" shows that kinds are
    // compared case-sensitively.
    const Case cases[] = {
        {"money, fresh", aged("money", 3), {F::forYou, F::money, F::decided}},
        {"deadline at 14 is not stale", aged("dead", 14), {F::forYou, F::dead, F::decided}},
        {"repair at 15 is stale", aged("fix", 15), {F::forYou, F::fix, F::stale, F::decided}},
        {"unknown kind, old", aged("grow", 40), {F::forYou, F::stale, F::decided}},
        {"unknown kind, no age", aged("Money", std::nullopt), {F::forYou, F::decided}},
        {"upkeep", aged("keep", 0), {F::forYou, F::keep, F::decided}},
        {"opportunity", aged("opp", 1), {F::forYou, F::opp, F::decided}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Walking the whole filter list tests rejection as well as admission, so a rule that lets
        // too much through fails too.
        for (F filter : kDecisionsFilters) {
            bool expected = std::find(c.under.begin(), c.under.end(), filter) != c.under.end();
            EXPECT_EQ(DecisionRules::passes(c.item, filter), expected) << DecisionRules::filterLabel(filter);
        }
    }
}

TEST(DecisionRules, ProposerNames) {
    struct Case {
        std::optional<std::string> from;
        std::string glyph, name;
    };
    // An absent and an empty proposer give the same result. Names are recased word by word: "SEO"
    // becomes "Seo", the letter after a hyphen is raised, and "éva" needs uppercasing beyond
    // ASCII.
    const Case cases[] = {
        {"rule", "", "Rule check"},   {std::nullopt, "?", "unknown"}, {"", "?", "unknown"},
        {"data team", "D", "Data Team"}, {"SEO", "S", "Seo"},           {"éva", "É", "Éva"},
        {"ads-bot", "A", "Ads-Bot"},
    };
    for (const Case& c : cases) {
        // The placeholder keeps an absent value distinct from an empty string in the failure
        // trace.
        SCOPED_TRACE(c.from.value_or("<absent>"));
        auto who = DecisionRules::who(c.from);
        EXPECT_EQ(who.glyph, c.glyph);
        EXPECT_EQ(who.name, c.name);
    }
}

TEST(DecisionRules, KindNamesAndChoiceLabels) {
    struct Case {
        std::string text, kind, choice;
    };
    // Each text goes through both functions, so a row also covers the fallbacks: an unrecognised
    // kind reads "Opportunity" and an unrecognised choice "Not now". "approve", for example, is a
    // known choice but an unknown kind.
    const Case cases[] = {
        {"money", "Money", "Not now"},         {"dead", "Deadline", "Not now"},
        {"fix", "Repair", "Not now"},          {"keep", "Upkeep", "Not now"},
        {"opp", "Opportunity", "Not now"},     {"approve", "Opportunity", "Approve"},
        {"later", "Opportunity", "Later"},     {"dismiss-never", "Opportunity", "Never"},
        {"dismiss-wrong", "Opportunity", "Wrong"}, {"dismiss-now", "Opportunity", "Not now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecisionRules::kindName(c.text), c.kind);
        EXPECT_EQ(DecisionRules::choiceLabel(c.text), c.choice);
    }
}

// The slug "portfolio" gets no index, while an empty slug hashes to 0. The "é" row shows that code
// points are hashed, not UTF-8 bytes: 0xE9 is 233, and 233 mod 8 = 1, whereas the bytes 0xC3 0xA9
// would give 6214 mod 8 = 6.
TEST(DecisionRules, AppTintHashesTheSlug) {
    struct Case {
        std::string slug;
        std::optional<std::size_t> index;
    };
    // "ab": (97 × 31 + 98) mod 65536 = 3105, mod 8 = 1.
    const Case cases[] = {
        {"portfolio", std::nullopt},
        {"", 0},
        {"a", 97 % 8},
        {"ab", 1},
        // 31 scalars push h past 65536, where the modulus must hold.
        {"zzzzzzzzzz", [] {
             std::uint32_t h = 0;
             for (int i = 0; i < 10; ++i) h = (h * 31 + 'z') % 65536;
             return std::size_t(h % 8);
         }()},
        {"é", 0xE9 % 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        EXPECT_EQ(DecisionRules::appTintIndex(c.slug, 8), c.index);
    }
}

TEST(DecisionRules, ShortDayAndAges) {
    struct Case {
        std::string day, shortDay;
    };
    // Text that is not a plain date with a valid month comes back unchanged, including month 13
    // and a date with a time attached. A leading zero in the day is dropped.
    const Case days[] = {
        {"2024-06-18", "Jun 18"}, {"2025-06-25", "Jun 25"}, {"2026-01-01", "Jan 1"},
        {"soon", "soon"},         {"2024-13-01", "2024-13-01"}, {"2024-06-18T10:00", "2024-06-18T10:00"},
        {"", ""},
    };
    for (const Case& c : days) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(DecisionRules::shortDay(c.day), c.shortDay);
    }
    struct Age {
        std::optional<std::int64_t> age;
        std::string shortText, longText;
    };
    // A missing age is a dash in the short form but empty in the long one; the long form also
    // switches from "day" to "days" after 1.
    const Age ages[] = {{std::nullopt, "—", ""}, {0, "today", "today"}, {1, "1d", "1 day"}, {12, "12d", "12 days"}};
    for (const Age& c : ages) {
        SCOPED_TRACE(c.shortText);
        EXPECT_EQ(DecisionRules::ageShort(c.age), c.shortText);
        EXPECT_EQ(DecisionRules::ageLong(c.age), c.longText);
    }
}

TEST(DecisionRules, StakeAndFacts) {
    struct Case {
        std::optional<std::string> cost;
        std::string stake, costValue, costHelp;
    };
    // The stake is the first non-empty part between semicolons, trimmed; the cost value keeps its
    // surrounding whitespace, and the help text quotes the whole input. With ";" alone there is no
    // such part, so the stake falls back to the full text while the value stays empty. An empty
    // cost still counts as stated in the help text, unlike an absent one.
    const Case cases[] = {
        {"  $40 a day; cap $200", "$40 a day", "  $40 a day", "Cost:   $40 a day; cap $200"},
        {";", ";", "", "Cost: ;"},
        {";;$5", "$5", "$5", "Cost: ;;$5"},
        {"", "—", "", "Cost: "},
        {std::nullopt, "—", "—", "Cost: not stated"},
        {"\t$9\t", "$9", "\t$9\t", "Cost: \t$9\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cost.value_or("<absent>"));
        EXPECT_EQ(DecisionRules::stake(c.cost), c.stake);
        auto [value, help] = DecisionRules::costFact(c.cost);
        EXPECT_EQ(value, c.costValue);
        EXPECT_EQ(help, c.costHelp);
    }
    // The value shortens the text to its capitalised opening word, while the help keeps the full
    // wording.
    EXPECT_EQ(DecisionRules::undoFact("yes, within a day"),
              std::make_pair(std::string("Yes"), std::string("Undo: yes, within a day")));
    EXPECT_EQ(DecisionRules::undoFact(std::nullopt),
              std::make_pair(std::string("—"), std::string("Undo: not stated")));
    EXPECT_EQ(DecisionRules::confidenceFact("high because the trend held"),
              std::make_pair(std::string("High"), std::string("Confidence: high because the trend held")));
}

TEST(DecisionRules, AskWhyOpensOnlyPlainFiles) {
    // Declared first so that the directory outlives the paths below; its destructor removes the
    // files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    namespace fs = std::filesystem;
    fs::path root = dir.path().toStdString();
    auto write = [&](const char* name, fs::perms perms) {
        // The temporary stream closes at the end of this statement, so the content is written
        // before the permissions change.
        std::ofstream(root / name) << "x";
        // Replaces the mode outright, so the result does not depend on the process umask.
        fs::permissions(root / name, perms);
        return (root / name).string();
    };
    auto rw = fs::perms::owner_read | fs::perms::owner_write;
    std::string plain = write("proposal.md", rw);
    std::string script = write("run.sh", rw | fs::perms::owner_exec);
    // Same content and mode as the plain file, so a refusal here can come from the name alone; the
    // uppercase twin shows that letter case does not matter.
    std::string launcher = write("evil.desktop", rw);
    std::string upper = write("EVIL.DESKTOP", rw);
    // A link is judged by its target: this harmless name must be refused, while the link to the
    // plain file is accepted.
    fs::create_symlink(launcher, root / "innocent.md");
    fs::create_symlink(plain, root / "link.md");
    struct Case {
        std::string path;
        bool open;
    };
    // Directories, missing files, relative paths and the empty string are refused as well.
    const Case cases[] = {
        {plain, true},
        {(root / "link.md").string(), true},
        {script, false},
        {launcher, false},
        {upper, false},
        {(root / "innocent.md").string(), false},
        {root.string(), false},
        {(root / "missing.md").string(), false},
        {"proposal.md", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DecisionRules::openableProposal(c.path), c.open);
    }
}

}  // namespace
