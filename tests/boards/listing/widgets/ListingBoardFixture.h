#pragma once
// The journal listing answered in process by a feed runner over the fake
// App Store Connect and the fixture database.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../JournalListing.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>

#include "connect/ASC.h"
#include "connect/MemorySecretStore.h"
#include "engine/Engine.h"
#include "fakes/FakeAppStoreConnect.h"
#include "fakes/TestKeys.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/UiContext.h"

namespace ListingBoardFixture {

using JournalListing::kApp;
using JournalListing::kIssuer;
using JournalListing::kKeyId;

class Test : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        ASC::useSecretStore(&store);
        setenv("VT_ASC_ENDPOINT", fake.endpoint().c_str(), 1);
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ASC::save({kIssuer, kKeyId, TestKeys::kFirst});
        Engine::services().asc = ASC::dispatch;
        Engine::services().ascCommands = ASC::commands();
        JournalListing::scriptListing(fake);
        database.seed(JournalListing::seedSql());
    }
    void TearDown() override {
        Engine::services().asc = nullptr;
        Engine::services().ascCommands.clear();
        ASC::useSecretStore(nullptr);
        unsetenv("VT_ASC_ENDPOINT");
        unsetenv("XDG_DATA_HOME");
    }

    // Shows the widget off screen at a size under an appearance, by default
    // as a snapshot (nothing animates or fetches).
    static void present(QWidget& widget, QSize size, Appearance appearance, bool snapshot = true) {
        UiContext context = UiContext::fallback();
        context.snapshot = snapshot;
        context.appearance = appearance;
        context.boardWidth = size.width();
        UiContext::set(&widget, context);
        const Theme& theme = Theme::of(appearance);
        widget.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
        widget.setAutoFillBackground(true);
        widget.resize(size);
        widget.show();
    }

    // The widget's picture once pending layouts ran, also saved as NAME.png.
    QImage grab(QWidget& widget, const std::string& name) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        QImage image = widget.grab().toImage();
        // OSTRALYN_LISTING_PNG names a folder that keeps the pictures for a look.
        const char* keep = std::getenv("OSTRALYN_LISTING_PNG");
        std::filesystem::path folder = keep ? std::filesystem::path(keep) : pictures.path();
        EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
        return image;
    }

    MemorySecretStore store;
    Fakes::FakeAppStoreConnect fake{TestKeys::kFirstPublic, kIssuer, kKeyId};
    TestKit::TempDir data;
    TestKit::TempDir pictures;
    TestKit::TempDatabase database;
    FeedRunner runner{[this](const Engine::Command& args) {
                          auto connection = database.open();
                          return Engine::run(args, connection.get());
                      },
                      nullptr};
};

}  // namespace ListingBoardFixture
