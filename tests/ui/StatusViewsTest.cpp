#include "ui/kit/StatusViews.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "engine/EngineDatabase.h"
#include "engine/Engine.h"
#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"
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

// The failure strip shows one line per failure, hides without any, and takes
// the colours of the window it is in.
TEST_F(StatusViewsTest, FailureLinesShowEachLineAndFollowTheAppearance) {
    QWidget window;
    UiContext context;
    context.appearance = Appearance::dark;
    UiContext::set(&window, context);
    auto* strip = new FailureLines(&window);
    (new QVBoxLayout(&window))->addWidget(strip);
    strip->setLines("Reviews didn't load", {"Pace: App Store Connect 429: Slow down", "Offline <here>"});
    window.resize(480, 160);
    window.show();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->texts(), (QStringList{"Pace: App Store Connect 429: Slow down", "Offline <here>"}));
    const Theme& dark = Theme::of(Appearance::dark);
    EXPECT_EQ(messageColor(*strip, "Reviews didn't load"), dark.badText);
    EXPECT_EQ(messageColor(*strip, "Offline <here>"), dark.primary);
    for (auto* label : strip->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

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

// The error box, the rivals' panel and the strip beside content show the
// user message of what they are given, whole, with nothing behind a
// disclosure: a text no rule words is shown as it came.
TEST_F(StatusViewsTest, EachErrorViewShowsTheUserMessageAndNoDetails) {
    struct Case {
        std::string raw, shown;
    };
    const Case cases[] = {
        {"HTTP Error 503: Service Unavailable", "Apple's servers didn't answer. Try again in a few minutes."},
        {"http error 50", "http error 50"},
        {"typeerror: x", "typeerror: x"},
        {"ValueError: unknown command foo", "Unknown command foo"},
        {"App Store Connect 403: Forbidden: The API key in use does not allow this request",
         "App Store Connect 403: Forbidden: The API key in use does not allow this request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* box = new ErrorBox(c.raw, [] {}, &window);
        auto* rivals = new WatchError(c.raw, [] {}, &window);
        auto* strip = new FailureLines(&window);
        strip->setLines("Reviews didn't load", {QString::fromStdString(UserMessage::plain(c.raw))});
        for (QWidget* view : {static_cast<QWidget*>(box), static_cast<QWidget*>(rivals), static_cast<QWidget*>(strip)})
            column->addWidget(view);
        window.resize(700, 600);
        window.show();
        for (QWidget* view : {static_cast<QWidget*>(box), static_cast<QWidget*>(rivals), static_cast<QWidget*>(strip)}) {
            EXPECT_TRUE(shownTexts(*view).contains(QString::fromStdString(c.shown))) << shownTexts(*view).join(" | ").toStdString();
            for (auto* button : view->findChildren<QAbstractButton*>()) EXPECT_NE(button->text(), "Details");
        }
    }
}

// Opening a damaged database leaves the file as it was, and the window says
// what SQLite said of it.
TEST_F(StatusViewsTest, ADamagedDatabaseIsLeftUntouched) {
    QTemporaryDir folder;
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "keywords.sqlite";
    const std::string bytes(4096, 'x');
    std::ofstream(path) << bytes;
    setenv("VT_DB", path.c_str(), 1);
    const std::string raw = failureText([&] { EngineDatabase database(path); });
    unsetenv("VT_DB");
    EXPECT_EQ(UserMessage::plain(raw), "File is not a database") << raw;
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// A line longer than its place wraps and stays whole.
TEST_F(StatusViewsTest, ALongFailureLineWrapsWhole) {
    const QString whole = "Lumen: App Store Connect 403: Forbidden: The API key in use does not allow this request";
    QWidget window;
    auto* strip = new FailureLines(&window);
    (new QVBoxLayout(&window))->addWidget(strip);
    strip->setLines("Some reviews didn't load", {whole});
    window.resize(260, 300);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(shownTexts(*strip), (QStringList{"Some reviews didn't load", whole}));
    QLabel* line = nullptr;
    for (auto* label : strip->findChildren<QLabel*>())
        if (label->text() == whole) line = label;
    ASSERT_TRUE(line);
    EXPECT_GT(line->height(), 2 * QFontMetrics(line->font()).lineSpacing() - 1);
}
