/*
 * Checks the advice to move the program when it runs from an AppImage, a temporary folder or
 * removable media. checkOnce compares the location with the remembered places, writes a new one
 * down and queues the prompt; the question is put, and on a yes the file revealed, only when the
 * queue runs. Harness replaces the preferences, queue, alert and file display with plain members,
 * so a test can look between these steps. The last test uses the real preference functions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MoveToApplications.h"

namespace {

using Paths = std::vector<std::string>;

// The preferences list, the main queue and the alert as plain values.
struct Harness {
    // Reads and writes share this list, so a second checkOnce on the same harness behaves like a
    // later launch.
    Paths asked;
    int writes = 0;
    std::vector<std::function<void()>> queued;
    std::vector<MoveToApplications::Prompt> shown;
    // What the alert returns; true means the file is to be shown.
    bool answer = false;
    Paths revealed;

    // The callbacks hold this, so the harness must outlive them. Calling it again with another
    // location keeps the remembered places, which is how a test moves the program between
    // launches.
    MoveToApplications::Deps deps(ShellRestore::Location location, bool headless = false) {
        MoveToApplications::Deps d;
        d.location = std::move(location);
        d.headless = headless;
        d.readAsked = [this] { return asked; };
        d.writeAsked = [this](const Paths& paths) {
            asked = paths;
            ++writes;
        };
        d.queue = [this](std::function<void()> work) { queued.push_back(std::move(work)); };
        d.ask = [this](const MoveToApplications::Prompt& prompt) {
            shown.push_back(prompt);
            return answer;
        };
        d.reveal = [this](const std::string& path) { revealed.push_back(path); };
        return d;
    }
    void runQueue() {
        // Taken out before running, so work that queues more fills the emptied list for a later
        // run and does not grow the vector being walked.
        auto work = std::move(queued);
        queued.clear();
        for (auto& one : work) one();
    }
};

// Names /tmp explicitly, so the temporary-folder cases do not depend on the machine's own setting.
ShellRestore::Location at(std::string path, std::optional<std::string> appImage = std::nullopt) {
    return {std::move(path), std::move(appImage), {"/tmp"}};
}

TEST(MoveToApplicationsTest, AsksOncePerUnstablePlaceAndNeverWhenStableOrHeadless) {
    struct Case {
        const char* name;
        ShellRestore::Location location;
        bool headless;
        bool asks;
        const char* informative;
    };
    // The AppImage binary also lies under /tmp, yet its text speaks of an AppImage, so that reason
    // comes first. The headless rows repeat unstable places from above, which leaves headless as
    // the one cause of their silence.
    const Case cases[] = {
        {"AppImage", at("/tmp/.mount_Ostr1/usr/bin/ostralyn", "/home/ann/Ostralyn.AppImage"), false, true,
         "Ostralyn is running from an AppImage. Install it or move it to a permanent folder, then open it from "
         "there, so updates and the background popularity refresh work."},
        {"temporary folder", at("/tmp/o/ostralyn"), false, true,
         "Ostralyn is running from the temporary folder. Install it or move it to a permanent folder, then open it "
         "from there, so updates and the background popularity refresh work."},
        {"removable media", at("/media/ann/USB/ostralyn"), false, true,
         "Ostralyn is running from removable media. Install it or move it to a permanent folder, then open it from "
         "there, so updates and the background popularity refresh work."},
        {"installed", at("/usr/bin/ostralyn"), false, false, ""},
        {"headless AppImage", at("/tmp/.mount_Ostr1/usr/bin/ostralyn", "/home/ann/Ostralyn.AppImage"), true, false,
         ""},
        {"headless temporary folder", at("/tmp/o/ostralyn"), true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        EXPECT_EQ(MoveToApplications::checkOnce(h.deps(c.location, c.headless)), c.asks);
        // Needed for the silent cases too, since a wrongly queued prompt would reach shown only
        // now.
        h.runQueue();
        if (!c.asks) {
            EXPECT_TRUE(h.shown.empty());
            EXPECT_EQ(h.writes, 0);
            continue;
        }
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].message, "Move Ostralyn to a permanent place");
        EXPECT_EQ(h.shown[0].informative, c.informative);
        EXPECT_EQ(h.asked, Paths{ShellRestore::moveAskKey(c.location)});
        // A second launch from the same place does not ask again.
        EXPECT_FALSE(MoveToApplications::checkOnce(h.deps(c.location)));
        h.runQueue();
        EXPECT_EQ(h.shown.size(), 1u);
    }
}

TEST(MoveToApplicationsTest, AnAppImageIsRememberedByItsFileNotItsMount) {
    Harness h;
    // The first two launches have different mounts, Ab12 and Zz99, but the same file, so the
    // second stays silent. The third keeps the mount and changes the file, which counts as a new
    // place. The queue is not run, so remembering does not wait for the prompt.
    EXPECT_TRUE(MoveToApplications::checkOnce(h.deps(at("/tmp/.mount_Ab12/usr/bin/ostralyn", "/home/ann/O.AppImage"))));
    EXPECT_FALSE(MoveToApplications::checkOnce(h.deps(at("/tmp/.mount_Zz99/usr/bin/ostralyn", "/home/ann/O.AppImage"))));
    EXPECT_TRUE(MoveToApplications::checkOnce(h.deps(at("/tmp/.mount_Zz99/usr/bin/ostralyn", "/media/ann/O.AppImage"))));
    EXPECT_EQ(h.asked, (Paths{"/home/ann/O.AppImage", "/media/ann/O.AppImage"}));
}

TEST(MoveToApplicationsTest, TheAnswerDecidesWhetherTheFileIsShown) {
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        Harness h;
        h.answer = show;
        ASSERT_TRUE(MoveToApplications::checkOnce(h.deps(at("/tmp/.mount_Ab/usr/bin/ostralyn", "/home/ann/O.AppImage"))));
        // Remembered before the alert comes up, whatever the answer.
        EXPECT_EQ(h.asked, Paths{"/home/ann/O.AppImage"});
        EXPECT_TRUE(h.shown.empty());
        h.runQueue();
        EXPECT_EQ(h.shown.size(), 1u);
        // What is revealed is the AppImage file, not the binary inside the mount.
        EXPECT_EQ(h.revealed, show ? Paths{"/home/ann/O.AppImage"} : Paths{});
    }
}

TEST(MoveToApplicationsTest, KeepsTheLastTwentyPlaces) {
    Harness h;
    // Fills the list to its limit with old0 to old19. The new place would make 21 entries, so old0
    // is dropped from the front and old1 becomes the first.
    for (int i = 0; i < 20; ++i) h.asked.push_back("/tmp/old" + std::to_string(i) + "/ostralyn");
    EXPECT_TRUE(MoveToApplications::checkOnce(h.deps(at("/tmp/new/ostralyn"))));
    ASSERT_EQ(h.asked.size(), 20u);
    EXPECT_EQ(h.asked.front(), "/tmp/old1/ostralyn");
    EXPECT_EQ(h.asked.back(), "/tmp/new/ostralyn");
}

TEST(MoveToApplicationsTest, TheAskedPlacesSurviveInThePreferencesFile) {
    AppTest::PrivatePreferences preferences;
    EXPECT_TRUE(MoveToApplications::readAsked().empty());
    // The comma, space and quote check that the stored form keeps a path whole: "/tmp/a,
    // b/ostralyn" must come back as one entry, not two. The second list starts with the same path
    // as the first, so it would come back with a duplicate if writing appended.
    const std::vector<Paths> lists = {{"/tmp/a, b/ostralyn"}, {"/tmp/a, b/ostralyn", "/home/ann/O.AppImage", "x\"y"}};
    for (const Paths& list : lists) {
        MoveToApplications::writeAsked(list);
        EXPECT_EQ(MoveToApplications::readAsked(), list);
    }
}

}  // namespace
