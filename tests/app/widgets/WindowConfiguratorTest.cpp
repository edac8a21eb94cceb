/*
 * Checks that a title given to the configurator reaches the window around its host widget, and
 * that configure() returns true only when it changed something. The second test deletes the host
 * first and expects no change.
 */
#include <gtest/gtest.h>

#include <QEvent>

#include "app/widgets/WindowConfigurator.h"
#include "WidgetTestSupport.h"

namespace {

TEST(WindowConfigurator, SetsTheHostWindowsTitleOnlyWhenItDiffers) {
    KitTestApp::ensure();
    QWidget window;
    // The host sits two levels down, so the window has to be found through its ancestors.
    auto* content = new QWidget(&window);
    auto* host = new QWidget(content);
    KitTestApp::EventCount changes(&window, QEvent::WindowTitleChange);
    WindowConfigurator configurator(host);
    struct Step {
        const char* title;
        bool changed;
        // A running total, so a repeated title must leave it as it was.
        int events;  // title changes the window has seen so far
    };
    const Step steps[] = {{"Tide", true, 1}, {"Tide", false, 1}, {"Today", true, 2}, {"Today", false, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        EXPECT_EQ(configurator.configure(step.title), step.changed);
        EXPECT_EQ(window.windowTitle(), step.title);
        EXPECT_EQ(changes.count, step.events);
    }
}

TEST(WindowConfigurator, AGoneHostChangesNothing) {
    KitTestApp::ensure();
    QWidget window;
    window.setWindowTitle("Ostralyn");
    auto* host = new QWidget(&window);
    WindowConfigurator configurator(host);
    // The configurator outlives its host here and must notice that it is gone instead of using the
    // old pointer.
    delete host;
    EXPECT_FALSE(configurator.configure("Tide"));
    EXPECT_EQ(window.windowTitle(), "Ostralyn");
}

}  // namespace
