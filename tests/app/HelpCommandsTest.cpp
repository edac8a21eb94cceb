/*
 * Runs the help commands against recording callbacks and checks what reaches them: web links and
 * the feedback mail go to open along with a failure sentence, while diagnostics asks for a report
 * and copies its text. Harness supplies the callbacks as HelpCommands::Deps, so no browser, mail
 * program or clipboard is involved. Most expected values are built with the same ShellLinks
 * functions, so the tests check the routing more than the addresses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HelpCommands.h"

namespace {

using Link = AppCommands::Link;

// The lambdas from deps() capture this, so a harness must outlive the Deps made from it. Repeated
// calls to deps() share the same vectors.
struct Harness {
    std::vector<std::string> opened;
    std::vector<std::string> failures;
    std::vector<std::string> copied;
    std::vector<std::optional<int>> asked;

    HelpCommands::Deps deps() {
        HelpCommands::Deps d;
        // Both vectors grow by one per call, so equal indexes belong together. The failure text
        // arrives with the request, before it is known whether opening works.
        d.open = [this](const std::string& url, const std::string& failure) {
            opened.push_back(url);
            failures.push_back(failure);
        };
        d.copy = [this](const std::string& text) { copied.push_back(text); };
        d.report = [this](std::optional<int> count) {
            asked.push_back(count);
            // Fixed apart from the count, so equal counts give equal reports and the copied text
            // can be compared whole.
            ShellLinks::Report r;
            r.about = ShellLinks::About::of("2.0", "9", "Test OS");
            r.locale = "en_US";
            r.timeZone = "UTC";
            r.appCount = count;
            r.keepAlive = "on";
            return r;
        };
        d.about = ShellLinks::About::of("2.0", "9", "Test OS");
        return d;
    }
};

TEST(HelpCommandsTest, WebItemsOpenTheirLinkThroughTheOpener) {
    struct Case {
        Link link;
        std::string url;
    };
    const Case cases[] = {{Link::help, ShellLinks::help()},
                          {Link::releaseNotes, ShellLinks::releaseNotes()},
                          {Link::privacy, ShellLinks::privacy()},
                          {Link::terms, ShellLinks::terms()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Harness h;
        HelpCommands::perform(c.link, 4, h.deps());
        EXPECT_EQ(h.opened, std::vector<std::string>{c.url});
        // Said in the window when no browser takes it, with the address to copy.
        EXPECT_EQ(h.failures, std::vector<std::string>{"No web browser could open " + c.url + "."});
        EXPECT_TRUE(h.copied.empty());
    }
}

TEST(HelpCommandsTest, FeedbackOpensTheMailWithTheWindowsAppCount) {
    for (std::optional<int> count : {std::optional<int>(), std::optional<int>(5)}) {
        SCOPED_TRACE(count.value_or(-1));
        Harness h;
        HelpCommands::perform(Link::feedback, count, h.deps());
        EXPECT_EQ(h.opened, std::vector<std::string>{*ShellLinks::feedbackURL(count, h.deps().about)});
        // A search backwards from position 0 can match only there, which makes this a prefix test.
        EXPECT_EQ(h.opened[0].rfind("mailto:", 0), 0u);
        EXPECT_EQ(h.failures, std::vector<std::string>{"No mail program could start the message. Write to " +
                                                       ShellLinks::supportAddress() + "."});
    }
}

TEST(HelpCommandsTest, DiagnosticsCopiesTheReportAndOpensNothing) {
    Harness h;
    HelpCommands::perform(Link::diagnostics, 2, h.deps());
    EXPECT_TRUE(h.opened.empty());
    ASSERT_EQ(h.copied.size(), 1u);
    // Has to come before the next check, which calls report itself and so adds a second entry to
    // asked.
    EXPECT_EQ(h.asked, std::vector<std::optional<int>>{2});
    EXPECT_EQ(h.copied[0], ShellLinks::diagnostics(h.deps().report(2)));
    EXPECT_EQ(h.copied[0].substr(0, h.copied[0].find('\n')), "Ostralyn 2.0 (build 9)");
}

}  // namespace
