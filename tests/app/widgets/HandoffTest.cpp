#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QProcess>

#include "app/widgets/Handoff.h"
#include "app/widgets/WidgetTestSupport.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;

// A stand-in opener that writes down its argument and ends with `status`.
class FakeOpener {
public:
    explicit FakeOpener(int status) {
        TestKit::writeFile(program(), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir / "asked").string() +
                                          "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(program(), fs::perms::owner_all);
        Handoff::setSetup({QString::fromStdString(program().string()), false});
    }
    ~FakeOpener() { Handoff::setSetup({}); }

    fs::path program() const { return dir / "opener"; }
    std::string asked() const {
        std::ifstream in(dir / "asked");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TestKit::TempDir dir;
};

// The opener runs still waiting to be told of.
qsizetype running() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return qApp->findChildren<QProcess*>().size();
}

TEST(Handoff, AFailureOfTheOpenerIsToldAndASuccessIsNot) {
    KitTestApp::ensure();
    struct Case {
        int status;
        bool failed;
    };
    for (const Case& c : {Case{0, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(c.status);
        FakeOpener opener(c.status);
        int failures = 0;
        Handoff::open(QUrl("https://example.com/help?a=b c"), [&] { ++failures; });
        // The folder of a file goes to the opener when no file manager service is asked.
        TestKit::TempDir files;
        TestKit::writeFile(files / "a.csv", "x");
        FileManager::reveal((files / "a.csv").string(), [&] { ++failures; });
        // Both runs end, and only a failing one is told, once each.
        ASSERT_TRUE(WidgetTest::waitUntil([] { return running() == 0; }));
        EXPECT_EQ(failures, c.failed ? 2 : 0);
        // The two runs may write in either order.
        const std::string asked = opener.asked();
        const std::string folder =
            QUrl::fromLocalFile(QString::fromStdString(files.path().string())).toString().toStdString();
        EXPECT_EQ(asked.size(), std::string("https://example.com/help?a=b%20c\n" + folder + "\n").size()) << asked;
        EXPECT_NE(asked.find("https://example.com/help?a=b%20c\n"), std::string::npos) << asked;
        EXPECT_NE(asked.find(folder + "\n"), std::string::npos) << asked;
    }
}

TEST(Handoff, NoOpenerOnThisComputerIsAFailure) {
    KitTestApp::ensure();
    TestKit::TempDir dir;
    Handoff::setSetup({QString::fromStdString((dir / "missing").string()), false});
    int failures = 0;
    Handoff::open(QUrl("https://example.com/"), [&] { ++failures; });
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return failures == 1; }));
    // Only web and mail addresses leave the program.
    Handoff::open(QUrl("file:///etc/passwd"), [&] { ++failures; });
    EXPECT_EQ(failures, 2);
    Handoff::setSetup({});
}

}  // namespace
