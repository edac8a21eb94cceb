/*
 * Tests the context menu of keyword rows and the commands its items lead to. The menu is built
 * from the selected ids and the rows on the board. Tag removal and untracking give argument lists
 * at once, while notes and new tags first open a TermEdit that is turned into a command when its
 * sheet is saved. Keywords come from a sorted set, so the commands do not depend on the order of
 * selection.
 */
#include <gtest/gtest.h>

#include "boards/keywords/KeywordRowActions.h"
#include "feeds/FeedTestSupport.h"

namespace {

KWRow row(const std::string& json) { return KWRow(FeedTest::decode<KWTerm>(json)); }

// "b" and "B" are separate keywords, and the tags of "b" are stored out of order, so sorting and
// exact matching both show in the results.
std::vector<KWRow> rows() {
    return {row(R"({"term":"b","tags":["y","x"],"note":"old note"})"), row(R"({"term":"a","tags":["y"]})"),
            row(R"({"term":"c"})"), row(R"({"term":"B","tags":["Z"]})")};
}

using Kind = KWRowAction::Kind;

std::vector<std::string> titles(const std::vector<KWRowAction>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.kind == Kind::separator ? "---" : item.title);
    return out;
}

// Editing a note is offered for a single keyword, and removing a tag only if a selected row has
// one. The removable tags are the union over the selection, each listed once: b with y and x, plus
// a with y, gives x and y. A keyword that has left the board still gets the menu of a keyword
// without tags, but an empty selection gets no items.
TEST(KeywordRowActionsTest, MenuFollowsTheKeywordsItWasOpenedOn) {
    struct Case {
        const char* name;
        std::set<std::string> ids;
        std::vector<std::string> titles;
        std::vector<std::string> removable;
    } cases[] = {
        {"outside the rows", {}, {}, {}},
        {"one keyword without tags", {"c"}, {"Edit note…", "Add tag…", "---", "Copy", "---", "Stop tracking “c”"}, {}},
        {"one keyword with tags",
         {"b"},
         {"Edit note…", "Add tag…", "Remove tag", "---", "Copy", "---", "Stop tracking “b”"},
         {"x", "y"}},
        {"two keywords share a tag", {"b", "a"}, {"Add tag…", "Remove tag", "---", "Copy", "---", "Stop tracking 2 keywords"},
         {"x", "y"}},
        {"tags ordered by character codes", {"B", "a"},
         {"Add tag…", "Remove tag", "---", "Copy", "---", "Stop tracking 2 keywords"}, {"Z", "y"}},
        {"three keywords", {"a", "b", "c"},
         {"Add tag…", "Remove tag", "---", "Copy", "---", "Stop tracking 3 keywords"}, {"x", "y"}},
        {"a keyword no longer on the board", {"gone"},
         {"Edit note…", "Add tag…", "---", "Copy", "---", "Stop tracking “gone”"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto items = KWRowActions::menu(c.ids, rows());
        EXPECT_EQ(titles(items), c.titles);
        // Stays empty when the menu has no item for removing tags, which is what those cases
        // expect.
        std::vector<std::string> removable;
        for (const auto& item : items)
            if (item.kind == Kind::removeTag) removable = item.tags;
        EXPECT_EQ(removable, c.removable);
    }
}

TEST(KeywordRowActionsTest, ItemsProduceTheirEditsAndCommands) {
    KWRowActions actions("6443", "fr");
    // Removing a tag sends every keyword, also those without it, in ascending order.
    EXPECT_EQ(actions.untag("x", {"b", "a"}), (std::vector<std::string>{"untag", "6443", "fr", "x", "a", "b"}));
    // The layout is verb, app, country code, then the keywords. Capitals sort before small
    // letters, so "B" comes ahead of "a".
    EXPECT_EQ(actions.untrack({"c", "B", "a"}), (std::vector<std::string>{"untrack", "6443", "fr", "B", "a", "c"}));
    EXPECT_EQ(KWRowActions::copyText({"b", "a"}), "a,b");
    EXPECT_EQ(KWRowActions::copyText({"solo"}), "solo");

    TermEdit note = actions.noteEdit("b", rows());
    EXPECT_EQ(note.kind, TermEdit::Kind::note);
    EXPECT_EQ(note.app, "6443");
    EXPECT_EQ(note.cc, "fr");
    EXPECT_EQ(note.terms, std::vector<std::string>{"b"});
    EXPECT_EQ(note.note, "old note");
    // A keyword without a row opens with an empty note instead of failing.
    EXPECT_EQ(actions.noteEdit("gone", rows()).note, "");

    TermEdit tag = actions.tagEdit({"c", "a"});
    EXPECT_EQ(tag.kind, TermEdit::Kind::tag);
    // The edit already holds its keywords in ascending order, and saving passes them on in that
    // order.
    EXPECT_EQ(tag.terms, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(tag.note, "");
    // Each opening is a new edit.
    EXPECT_NE(actions.tagEdit({"a"}).id, actions.tagEdit({"a"}).id);
}

// Text is trimmed at both ends, line breaks included, before it is judged. Blank text means
// different things for the two kinds: a tag then produces no command, while a note produces one
// that ends after the keyword, which clears the note. A note edit without keywords gives nothing,
// whatever the text.
TEST(KeywordRowActionsTest, SheetSaveBuildsTheCommandOrNothing) {
    TermEdit tag = TermEdit::make(TermEdit::Kind::tag, "6443", "fr", {"a", "b"});
    TermEdit note = TermEdit::make(TermEdit::Kind::note, "6443", "fr", {"b"}, "old");
    TermEdit noTerms = TermEdit::make(TermEdit::Kind::note, "6443", "fr", {});
    using Command = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        // A reference, so the edits above must be declared before the table and outlive it.
        const TermEdit& edit;
        std::string text;
        Command expected;
    } cases[] = {
        {"tag trimmed", tag, "  summer \n", Command({"tag", "6443", "fr", "summer", "a", "b"})},
        {"blank tag sends nothing", tag, " \t\n ", std::nullopt},
        {"empty tag sends nothing", tag, "", std::nullopt},
        {"note with text", note, "\nnew words  ", Command({"note", "6443", "fr", "b", "new words"})},
        {"empty note clears it", note, "   ", Command({"note", "6443", "fr", "b"})},
        {"note keeps inner line breaks", note, "one\ntwo", Command({"note", "6443", "fr", "b", "one\ntwo"})},
        {"note without a keyword sends nothing", noTerms, "text", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KWRowActions::save(c.edit, c.text), c.expected);
    }
}

}  // namespace
