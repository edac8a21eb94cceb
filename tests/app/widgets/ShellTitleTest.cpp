/*
 * Two table-driven tests check the texts, tooltips and accessible names of the title and the
 * country pill. Each test keeps one widget through its whole table, so a row also checks that the
 * setter replaces what the row before it left behind.
 */
#include <gtest/gtest.h>

#include "app/widgets/ChromeText.h"
#include "app/widgets/CountryPill.h"
#include "app/widgets/ShellTitle.h"
#include "ui/kit/CountryFlag.h"
#include "WidgetTestSupport.h"

namespace {

TEST(ShellTitle, ShowsTheShortLabelTagsOffSaleAndSpeaksTheFullName) {
    KitTestApp::ensure();
    struct Case {
        std::optional<bool> offSale;
        bool tag;
        const char* spoken;
    };
    // An unknown sale state (nullopt) reads the same as false. True alone shows the tag and adds
    // "off sale" to the spoken name.
    const Case cases[] = {{std::nullopt, false, "App, Lumen: Sleep better"},
                          {false, false, "App, Lumen: Sleep better"},
                          {true, true, "App, Lumen: Sleep better, off sale"}};
    ShellTitle title;
    title.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        title.setApp(AppRow{"1", "added", "Lumen: Sleep better", std::nullopt, std::nullopt, c.offSale, std::nullopt});
        // The visible label stops at the colon, "Lumen: Sleep better" giving "Lumen", while the
        // accessible name below keeps the full one.
        EXPECT_EQ(title.label()->text(), "Lumen");
        // Plain text keeps Qt from reading markup in an app's name.
        EXPECT_EQ(title.label()->textFormat(), Qt::PlainText);
        EXPECT_EQ(title.offSaleTag()->isVisible(), c.tag);
        EXPECT_EQ(title.offSaleTag()->text(), "off sale");
        EXPECT_EQ(title.accessibleName(), c.spoken);
    }
}

TEST(CountryPill, NameUnlessCompactAndTheSameHelpEitherWay) {
    KitTestApp::ensure();
    struct Case {
        const char* cc;
        bool compact;
        const char* name;
    };
    // "qq" has no country name, so the code in capitals stands in for it.
    const Case cases[] = {{"de", false, "Germany"}, {"de", true, "Germany"}, {"qq", false, "QQ"}, {"qq", true, "QQ"}};
    CountryPill pill;
    pill.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cc) + (c.compact ? " compact" : ""));
        pill.setCountry(c.cc, c.compact);
        WidgetTest::drain();
        EXPECT_EQ(pill.flagText()->text().toStdString(), flag(c.cc));
        EXPECT_EQ(pill.nameText()->text(), c.name);
        EXPECT_EQ(pill.nameText()->isVisible(), !c.compact);
        EXPECT_EQ(pill.toolTip(), "Country: type a name or code");
        EXPECT_EQ(pill.accessibleName(), QString("Country, ") + c.name);
        EXPECT_EQ(pill.accessibleDescription(), "Choose another country");
        EXPECT_EQ(pill.height(), 28);
        // Measures this row's form, then switches to the other one. From full to compact the hint
        // must shrink; from compact to full it must not.
        const int full = pill.sizeHint().width();
        pill.setCountry(c.cc, !c.compact);
        EXPECT_EQ(pill.sizeHint().width() < full, !c.compact);  // the name takes room
    }
}

}  // namespace
