#include "ui/kit/StatusViews.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QLabel>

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

// The failure strip shows one line per failure with its detail behind it,
// hides without any, and takes the colours of the window it is in.
TEST_F(StatusViewsTest, FailureLinesShowEachLineAndFollowTheAppearance) {
    QWidget window;
    UiContext context;
    context.appearance = Appearance::dark;
    UiContext::set(&window, context);
    auto* strip = new FailureLines(&window);
    strip->setLines("Reviews didn't load", {{"Pace: App Store Connect 429: Slow down", ""}, {"Offline", "Failed <here>"}});
    window.resize(480, 160);
    window.show();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->texts(), (QStringList{"Pace: App Store Connect 429: Slow down", "Offline"}));
    const Theme& dark = Theme::of(Appearance::dark);
    EXPECT_EQ(messageColor(*strip, "Reviews didn't load"), dark.badText);
    EXPECT_EQ(messageColor(*strip, "Offline"), dark.primary);
    for (QLabel* label : strip->findChildren<QLabel*>()) {
        if (label->text() == "Offline") {
            EXPECT_EQ(label->toolTip(), "Failed &lt;here&gt;");
        }
    }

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
