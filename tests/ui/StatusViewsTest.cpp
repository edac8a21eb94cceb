#include "ui/kit/StatusViews.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "engine/EngineDatabase.h"
#include "store/AppStore.h"
#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/FailureDetail.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UserMessage.h"

namespace {

using KitTestApp::desktopTurns;

QImage drawn(QWidget& widget) {
    widget.resize(320, 220);
    widget.show();
    return widget.grab().toImage();
}

QColor messageColor(QWidget& widget, const QString& text) {
    for (auto* label : widget.findChildren<QLabel*>())
        if (label->text() == text) return label->palette().color(QPalette::WindowText);
    ADD_FAILURE() << "no label " << text.toStdString();
    return {};
}

class StatusViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        saved = QApplication::palette();
        UiContext::setFallback(UiContext{});
    }
    void TearDown() override {
        UiContext::setFallback(UiContext{});
        QApplication::setPalette(saved);
    }
    QPalette saved;
};

struct ErrorView {
    const char* what;
    std::function<std::unique_ptr<QWidget>(const std::string&)> build;
    std::string failure;         // the raw failure text the view is given
    QColor Theme::*messageRole;  // the theme colour of its plain sentence
    QString message() const { return QString::fromStdString(UserMessage::plain(failure)); }
};

const ErrorView kViews[] = {
    {"error box", [](const std::string& failure) { return std::make_unique<ErrorBox>(failure, nullptr); },
     "HTTP Error 503: Service Unavailable", &Theme::badText},
    {"error box with retry", [](const std::string& failure) { return std::make_unique<ErrorBox>(failure, [] {}); },
     "URLError: The request timed out.", &Theme::badText},
    {"rivals' error panel", [](const std::string& failure) { return std::make_unique<WatchError>(failure, [] {}); },
     "URLError: The request timed out.", &Theme::secondary},
};

}  // namespace

// A view built in light and switched to dark draws exactly as one built in
// dark, so a screen never shows the light colours it started with.
TEST_F(StatusViewsTest, ErrorViewsTakeTheNewAppearanceWhenTheDesktopChangesIt) {
    for (const auto& view : kViews) {
        SCOPED_TRACE(view.what);
        desktopTurns(Appearance::light);
        auto switched = view.build(view.failure);
        QImage light = drawn(*switched);
        EXPECT_EQ(messageColor(*switched, view.message()), Theme::of(Appearance::light).*view.messageRole);

        desktopTurns(Appearance::dark);
        auto fresh = view.build(view.failure);
        QImage dark = drawn(*fresh);
        EXPECT_EQ(messageColor(*switched, view.message()), Theme::of(Appearance::dark).*view.messageRole);
        EXPECT_NE(light, dark);  // the two appearances differ at all
        EXPECT_EQ(drawn(*switched), dark);

        desktopTurns(Appearance::light);
        EXPECT_EQ(drawn(*switched), light);
    }
}

// Put under a window whose context says dark, a view built for the light
// default takes the window's colours.
TEST_F(StatusViewsTest, ErrorViewsTakeTheColoursOfTheWindowTheyJoin) {
    const Theme& dark = Theme::of(Appearance::dark);
    for (const auto& view : kViews) {
        SCOPED_TRACE(view.what);
        QWidget window;
        UiContext context;
        context.appearance = Appearance::dark;
        UiContext::set(&window, context);
        auto joined = view.build(view.failure);
        EXPECT_EQ(messageColor(*joined, view.message()), Theme::of(Appearance::light).*view.messageRole);
        joined->setParent(&window);
        EXPECT_EQ(messageColor(*joined, view.message()), dark.*view.messageRole);
        joined->setParent(nullptr);
    }
}

// The rivals' panel keeps its title unless a board names its own.
TEST_F(StatusViewsTest, RivalsErrorPanelTitle) {
    struct Case {
        std::optional<QString> title;
        QString shown;
    } cases[] = {
        {std::nullopt, "Couldn't load your rivals"},
        {QString("Couldn't load your countries"), "Couldn't load your countries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        WatchError panel("database is locked", [] {}, nullptr, c.title);
        QStringList texts;
        for (const QLabel* label : panel.findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(c.shown)) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts.contains("Couldn't load your rivals"), !c.title);
    }
}

// The failure strip shows one line per failure with its detail behind Details,
// hides without any, and takes the colours of the window it is in.
TEST_F(StatusViewsTest, FailureLinesShowEachLineAndFollowTheAppearance) {
    QWidget window;
    UiContext context;
    context.appearance = Appearance::dark;
    UiContext::set(&window, context);
    auto* strip = new FailureLines(&window);
    (new QVBoxLayout(&window))->addWidget(strip);
    strip->setLines("Reviews didn't load", {{"Pace: App Store Connect 429: Slow down", ""}, {"Offline", "Failed <here>"}});
    window.resize(480, 160);
    window.show();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->texts(), (QStringList{"Pace: App Store Connect 429: Slow down", "Offline"}));
    const Theme& dark = Theme::of(Appearance::dark);
    EXPECT_EQ(messageColor(*strip, "Reviews didn't load"), dark.badText);
    EXPECT_EQ(messageColor(*strip, "Offline"), dark.primary);
    // The detail waits behind Details, as plain text.
    EXPECT_FALSE(strip->detail()->isHidden());
    EXPECT_EQ(strip->detail()->detail(), "Failed <here>");
    EXPECT_EQ(strip->detail()->label()->textFormat(), Qt::PlainText);

    strip->setLines("Reviews didn't load", {});
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(strip->texts().isEmpty());
}

// Retry is the one call to action of an error view, so it wears the accent
// as it does on every board.
TEST_F(StatusViewsTest, RetryIsTheAccentButton) {
    for (const ErrorView& view : kViews) {
        SCOPED_TRACE(view.what);
        std::unique_ptr<QWidget> widget = view.build(view.failure);
        std::vector<ActionButton*> retries;
        for (auto* button : widget->findChildren<ActionButton*>())
            if (button->text() == "Retry") retries.push_back(button);
        if (std::string(view.what) == "error box") {
            EXPECT_TRUE(retries.empty());
            continue;
        }
        ASSERT_EQ(retries.size(), 1u);
        EXPECT_EQ(retries.front()->look(), ActionButton::Look::accent);
    }
}

namespace {

// The texts a user can read without pressing anything.
QStringList shownTexts(QWidget& widget) {
    QStringList out;
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget) && !label->text().isEmpty()) out << label->text();
    return out;
}

// What only the program's own words would show: error kinds, library
// exceptions, status lines, identifiers, program names.
std::string rawWordIn(const QString& text) {
    static const std::regex raw(
        R"((Error:|[Ee]xception|\[json|HTTP Error|\b[A-Za-z0-9]+_[A-Za-z0-9_]+\b|\.py\b|systemd|systemctl|)"
        R"(ostralyn-engine|[Ss]tatus [0-9]+))");
    std::smatch match;
    const std::string value = text.toStdString();
    return std::regex_search(value, match, raw) ? match.str() : std::string();
}

std::string failureText(const std::function<void()>& fail) {
    try {
        fail();
    } catch (const Engine::Failure& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

}  // namespace

// Every failure the services, the database and the desktop can hand the
// window reads as a sentence without the program's words; those words wait
// behind "Details", in the box that fills a board and in the strip beside
// content alike.
TEST_F(StatusViewsTest, EveryFailureReadsAsASentenceWithItsOwnWordsBehindDetails) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path damaged = std::filesystem::path(folder.path().toStdString()) / "keywords.sqlite";
    std::ofstream(damaged) << std::string(4096, 'x');
    setenv("VT_DB", damaged.c_str(), 1);

    struct Case {
        const char* what;
        std::string raw;
        std::string behind;  // part of the raw words that Details must hold
    };
    const Case cases[] = {
        {"store 400", Engine::HTTPFailure(400).message(), "HTTP Error 400: Bad Request"},
        {"store 403", Engine::HTTPFailure(403).message(), "HTTP Error 403"},
        {"store 429", Engine::HTTPFailure(429).message(), "HTTP Error 429"},
        {"store 500", Engine::HTTPFailure(500).message(), "HTTP Error 500"},
        {"store 503", Engine::HTTPFailure(503).message(), "HTTP Error 503"},
        {"store 503 as a feed words it", "Discover read no suggestions: the App Store answered 503 for this storefront.",
         "answered 503"},
        {"store page instead of JSON", failureText([] { Engine::jsonObject("<html><body>Sign in</body></html>"); }),
         "correct format"},
        {"store reply cut short", failureText([] { Engine::jsonObject(R"({"results":[{"trackId":)"); }),
         "correct format"},
        {"popularity page instead of JSON", failureText([] { (void)Engine::Value::parse("<!DOCTYPE html>"); }),
         "[json.exception.parse_error.101]"},
        {"popularity reply cut short", failureText([] { (void)Engine::Value::parse(R"({"data":[{"name":)"); }),
         "unexpected end of input"},
        {"store unreachable", failureText([] { Engine::request("http://127.0.0.1:9/lookup", {}, 5); }), "127.0.0.1"},
        {"connect 401", "App Store Connect refused the key (401). Check that it is active and has App Manager access.",
         ""},
        {"connect 403", "App Store Connect 403: Forbidden: The API key in use does not allow this request",
         "App Store Connect 403"},
        {"connect 429", "App Store Connect 429: Rate limit exceeded: The API key has exceeded its rate limit",
         "App Store Connect 429"},
        {"connect 500", "App Store Connect 500: An unexpected error occurred.: The server had a problem.",
         "App Store Connect 500"},
        {"database locked", "kw_engine list failed: database is locked", "kw_engine list failed"},
        {"database damaged", failureText([&] { EngineDatabase database(damaged); }), "file is not a database"},
        {"database read-only", "OperationalError: attempt to write a readonly database", "readonly database"},
        {"no producer", "No feed producer is set up for the adsboard feed.", "adsboard"},
        {"no service manager",
         "no systemd user service manager answers: Failed to get properties: Process org.freedesktop.systemd1 "
         "exited with status 1",
         "org.freedesktop.systemd1"},
        {"unknown library words", "std::bad_alloc exception in engine_main", "bad_alloc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.raw);
        ASSERT_FALSE(c.raw.empty());
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* box = new ErrorBox(c.raw, [] {}, &window);
        auto* strip = new FailureLines(&window);
        strip->setLines("Reviews didn't load", {{QString::fromStdString(UserMessage::plain(c.raw)),
                                                 QString::fromStdString(UserMessage::detail(c.raw))}});
        column->addWidget(box, 1);
        column->addWidget(strip);
        window.resize(700, 400);
        window.show();
        for (QWidget* view : {static_cast<QWidget*>(box), static_cast<QWidget*>(strip)}) {
            for (const QString& text : shownTexts(*view)) EXPECT_EQ(rawWordIn(text), "") << text.toStdString();
            auto* detail = view->findChild<FailureDetail*>();
            ASSERT_TRUE(detail);
            if (c.behind.empty()) {
                // A sentence that says all there is has no Details (the strip's may hold a cut line).
                if (view == box) EXPECT_TRUE(detail->isHidden());
                continue;
            }
            ASSERT_TRUE(detail->isVisibleTo(&window));
            EXPECT_FALSE(shownTexts(*view).join("\n").contains(QString::fromStdString(c.behind)));
            QTest::mouseClick(detail->button(), Qt::LeftButton, {}, detail->button()->rect().center());
            EXPECT_TRUE(shownTexts(*view).join("\n").contains(QString::fromStdString(c.behind)));
        }
        if (const char* pictures = std::getenv("OSTRALYN_FAILURE_PNG_DIR")) {
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                desktopTurns(appearance);
                QApplication::processEvents();
                window.grab().save(QString("%1/%2-%3.png")
                                       .arg(pictures, QString(c.what).replace(' ', '-'),
                                            appearance == Appearance::light ? "light" : "dark"));
            }
            desktopTurns(Appearance::light);
        }
    }
    unsetenv("VT_DB");
}

// The sentence over a damaged database names the file and says it was left alone.
TEST_F(StatusViewsTest, ADamagedDatabaseIsNamedAndLeftUntouched) {
    QTemporaryDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "keywords.sqlite";
    const std::string bytes(4096, 'x');
    std::ofstream(path) << bytes;
    setenv("VT_DB", path.c_str(), 1);
    const std::string raw = failureText([&] { EngineDatabase database(path); });
    const std::string sentence = UserMessage::plain(raw);
    unsetenv("VT_DB");
    EXPECT_NE(sentence.find(path.string()), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("left untouched"), std::string::npos) << sentence;
    // Worded again, the sentence stays as it is.
    EXPECT_EQ(UserMessage::plain(sentence), sentence);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// A line longer than its place is cut after a whole word and ends in "…";
// Details hold it whole. A line that fits is neither cut nor repeated.
TEST_F(StatusViewsTest, ALongFailureLineEndsInAnEllipsisAndShowsWholeUnderDetails) {
    const QString whole = "Lumen: App Store Connect didn't allow this. Check that your API key has App Manager access.";
    struct Case {
        int width;
        bool cut;
    } cases[] = {{260, true}, {900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget window;
        auto* strip = new FailureLines(&window);
        strip->setLines("Some reviews didn't load", {{whole, ""}});
        window.resize(c.width, 200);
        strip->setFixedWidth(c.width);
        window.show();
        QApplication::processEvents();
        ASSERT_EQ(strip->shownTexts().size(), 1);
        EXPECT_EQ(strip->texts(), QStringList{whole});
        const QString shown = strip->shownTexts().front();
        EXPECT_EQ(shown != whole, c.cut);
        EXPECT_EQ(!strip->detail()->isHidden(), c.cut);
        if (!c.cut) continue;
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        const QString kept = shown.chopped(1);
        EXPECT_TRUE(whole.startsWith(kept));
        // Cut between words, never inside one.
        EXPECT_TRUE(whole.at(kept.size()).isSpace() || whole.at(kept.size()).isPunct()) << shown.toStdString();
        EXPECT_EQ(strip->detail()->detail(), whole);
    }
}
