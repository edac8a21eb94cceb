/*
 * Checks the links and texts that the shell hands out: the version facts, the feedback mail, the
 * web pages and the diagnostics report. The version facts in kAbout go into both the mail and the
 * report. Mail links are compared in their encoded form and also decoded through Qt, to show that
 * the encoding loses nothing. The report tests start from a nearly empty Report and fill in fields
 * to see which text each one changes.
 */
#include <gtest/gtest.h>

#include <string>

#include <QUrl>
#include <QUrlQuery>

#include "app/ShellLinks.h"

namespace {

// Built before main runs, so About::of must not depend on globals of other source files, whose
// construction order is not fixed.
const ShellLinks::About kAbout = ShellLinks::About::of("1.4", "", "Debian GNU/Linux 12 (bookworm)");

// Version and build fall back separately: a build of 77 is kept although the version beside it
// becomes "dev".
TEST(ShellLinksTest, AboutFallsBackToDev) {
    EXPECT_EQ(kAbout.version, "1.4");
    EXPECT_EQ(kAbout.build, "dev");
    EXPECT_EQ(ShellLinks::About::of("", "77", "x").version, "dev");
    EXPECT_EQ(ShellLinks::About::of("", "77", "x").build, "77");
}

// An unknown count and a count of 0 give different endings, "apps unknown" and "0 apps".
TEST(ShellLinksTest, FeedbackIsAMailToTheSupportAddressWithSubjectAndBody) {
    struct Case {
        std::optional<int> apps;
        const char* tail;
    };
    const Case cases[] = {{std::nullopt, "apps unknown"}, {3, "3 apps"}, {0, "0 apps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::optional<std::string> link = ShellLinks::feedbackURL(c.apps, kAbout);
        ASSERT_TRUE(link);
        // The expected text is spelled out by hand so that it does not share the encoder under
        // test: %0A is a line feed, %20 a space, %2F a slash and %C2%B7 the two UTF-8 bytes of the
        // middle dot.
        std::string expectedBody = std::string("%0A%0A---%0AOstralyn%201.4%20%28dev%29%20%C2%B7%20Debian%20GNU%2FLinux%2012%20"
                                               "%28bookworm%29%20%C2%B7%20") +
                                   QString(c.tail).replace(" ", "%20").toStdString();
        EXPECT_EQ(*link, "mailto:" + ShellLinks::supportAddress() + "?subject=Ostralyn%20feedback&body=" + expectedBody);
        // A mail client decodes it back to the Part's text.
        QUrlQuery query(QUrl(QString::fromStdString(*link)));
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Ostralyn feedback");
        EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
                  "\n\n---\nOstralyn 1.4 (dev) \u00b7 Debian GNU/Linux 12 (bookworm) \u00b7 " + std::string(c.tail));
    }
}

// The system name contains &, =, ? and #. Left unencoded, the & would start a third query item and
// the # would end the query, so exactly two items and an unchanged body show that they were
// encoded.
TEST(ShellLinksTest, FeedbackBodyCannotBreakOutOfItsQueryItem) {
    auto about = ShellLinks::About::of("1.4", "7", "Odd&body=x?#");
    std::optional<std::string> link = ShellLinks::feedbackURL(2, about);
    ASSERT_TRUE(link);
    QUrlQuery query(QUrl(QString::fromStdString(*link)));
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded).toStdString(),
              "\n\n---\nOstralyn 1.4 (7) \u00b7 Odd&body=x?# \u00b7 2 apps");
}

TEST(ShellLinksTest, WebLinksAreAbsoluteSecureAddresses) {
    for (const std::string& link :
         {ShellLinks::help(), ShellLinks::releaseNotes(), ShellLinks::privacy(), ShellLinks::terms()}) {
        SCOPED_TRACE(link);
        // StrictMode makes QUrl reject a malformed address, where its default mode would try to
        // correct it.
        QUrl url(QString::fromStdString(link), QUrl::StrictMode);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_FALSE(url.host().isEmpty());
    }
}

// Leaves the app count, sign-in state, sync time and keyword count unset, which the report must
// print as "unknown" or "never".
ShellLinks::Report report() {
    ShellLinks::Report r;
    r.about = kAbout;
    r.locale = "de_DE";
    r.timeZone = "Europe/Berlin";
    r.keepAlive = "unknown";
    return r;
}

TEST(ShellLinksTest, DiagnosticsWithNothingKnown) {
    EXPECT_EQ(ShellLinks::diagnostics(report()),
              "Ostralyn 1.4 (build dev)\n"
              "Debian GNU/Linux 12 (bookworm) \u00b7 de_DE \u00b7 Europe/Berlin\n"
              "apps: unknown\n"
              "Apple Ads: unknown \u00b7 popularity synced: never \u00b7 keywords: unknown\n"
              "Keep-alive: unknown\n"
              "Location: ok\n"
              "Recent errors (0):\n"
              "  none\n"
              "Engine errors (0, last 20, arguments masked):\n"
              "  none");
}

TEST(ShellLinksTest, DiagnosticsWithStatusErrorsAndAnUnstablePlace) {
    ShellLinks::Report r = report();
    r.appCount = 3;
    r.connected = true;
    r.synced = "Mar 4, 9:05 AM";
    r.keywords = 412;
    r.keepAlive = "on";
    r.unstable = true;
    // A run of 40 letters stands for a secret inside an error text. The report replaces it with
    // "[redacted]" and keeps the words around it.
    const std::string token(40, 'A');
    r.shellErrors = {"09:00:01 sign in: cookie " + token + " refused", "09:00:02 load apps: offline"};
    r.feedErrors = {"09:01:00 engine ranks: The database is busy."};
    // The numbers in the two error headings follow the lists: two shell errors and one feed error.
    EXPECT_EQ(ShellLinks::diagnostics(r),
              "Ostralyn 1.4 (build dev)\n"
              "Debian GNU/Linux 12 (bookworm) \u00b7 de_DE \u00b7 Europe/Berlin\n"
              "apps: 3\n"
              "Apple Ads: signed in \u00b7 popularity synced: Mar 4, 9:05 AM \u00b7 keywords: 412\n"
              "Keep-alive: on\n"
              "Location: not in a permanent place\n"
              "Recent errors (2):\n"
              "  09:00:01 sign in: cookie [redacted] refused\n"
              "  09:00:02 load apps: offline\n"
              "Engine errors (1, last 20, arguments masked):\n"
              "  09:01:00 engine ranks: The database is busy.");
    // The sign-in state has three values: unset prints "unknown", true "signed in" and false
    // "signed out". The leading line feed in the search ties the match to the start of a line.
    r.connected = false;
    EXPECT_NE(ShellLinks::diagnostics(r).find("\nApple Ads: signed out \u00b7"), std::string::npos);
}

}  // namespace
