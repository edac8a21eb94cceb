#include <gtest/gtest.h>

#include <QLabel>
#include <QSplitter>
#include <QWidget>

#include "app/AppTestSupport.h"
#include "app/ShellPrefs.h"
#include "app/widgets/WidgetTestSupport.h"
#include "app/widgets/WindowLayout.h"
#include "settings/UserSettings.h"

namespace {

TEST(WindowLayout, FrameTextsParseOnlyWithFourNumbersAndASize) {
    struct Case {
        const char* text;
        std::optional<QRect> frame;
    };
    const Case cases[] = {
        {"10 20 1200 800", QRect(10, 20, 1200, 800)},
        {"10 20 1200 800 0 0 1920 1080", QRect(10, 20, 1200, 800)},
        {"  10  x 20 1200 800", QRect(10, 20, 1200, 800)},
        {"10 20 1200", std::nullopt},
        {"10 20 0 800", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WindowLayout::frameFrom(c.text), c.frame);
    }
    EXPECT_EQ(WindowLayout::frameFrom(WindowLayout::frameText(QRect(5, 6, 700, 500))), QRect(5, 6, 700, 500));
}

TEST(WindowLayout, PaneSizesNeedOneReadableTextPerPane) {
    using Sizes = std::optional<QList<int>>;
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, 240, 800", "241, 0,\t1000 , 800"}, 2), Sizes(QList<int>{240, 1000}));
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, 240, 800"}, 2), std::nullopt);
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, 240", "0, 0, 5, 5"}, 2), std::nullopt);
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, wide, 800", "0, 0, 5, 5"}, 2), std::nullopt);
}

// A window with a two-pane splitter, laid out offscreen.
struct Shown {
    QWidget window;
    QSplitter* split = new QSplitter(Qt::Horizontal, &window);

    Shown() {
        split->addWidget(new QLabel("side"));
        split->addWidget(new QLabel("detail"));
        split->setHandleWidth(1);
        window.resize(1000, 600);
        split->resize(1000, 600);
        window.show();
    }
};

TEST(WindowLayout, SavedPanesComeBackUnlessTheyNoLongerFit) {
    KitTestApp::ensure();
    for (bool narrowed : {false, true}) {
        SCOPED_TRACE(narrowed);
        AppTest::PrivatePreferences preferences;
        {
            Shown first;
            first.split->setSizes({300, 699});
            WindowLayout::save(first.window, first.split);
        }
        EXPECT_EQ(UserSettings::open()->value(WindowLayout::kPanesKey).toStringList().size(), 2);
        // A window saved narrower than its panes (another screen, say) makes them stale.
        if (narrowed) UserSettings::setText(WindowLayout::kFrameKey, "0 0 700 600");
        ShellPrefs::clampSplitAutosave(1440);
        Shown second;
        second.split->setSizes({500, 499});
        WindowLayout::restore(second.window, second.split);
        EXPECT_EQ(second.split->sizes().front(), narrowed ? 500 : 300);
        EXPECT_EQ(second.window.width(), narrowed ? 700 : 1000);
    }
}

}  // namespace
