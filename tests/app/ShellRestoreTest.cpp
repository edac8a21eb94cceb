/*
 * Runs tables of cases through the code that decides which saved pane layouts are stale and what
 * kind of place a program path lies in. The first two tests pass a map of saved settings and a
 * screen width to staleSplitKeys and compare the keys it returns. The last builds a Location from
 * a path, an optional AppImage path and a list of temporary folders, then checks its place, its
 * stability and its key. Cases share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QStringList>
#include <QVariantMap>

#include "app/ShellRestore.h"

namespace {

using Keys = std::vector<std::string>;

const char* const kPanes = "shell.windowPanes";

QVariantMap withPanes(QVariant panes) { return {{kPanes, panes}}; }

// Builds two panes side by side, the second starting one point after the first ends, so the row is
// first + 1 + second wide. panes(260, 1000) spans 260 + 1 + 1000 = 1261 points, the figure that
// the window and screen widths below are measured against.
QStringList panes(double first, double second) {
    return {QString("0, 0, %1, 800, NO, NO").arg(first), QString("%1, 0, %2, 800, NO, NO").arg(first + 1).arg(second)};
}

TEST(ShellRestoreTest, StaleSplitKeysClampPanesToTheWidestSavedWindowOrTheScreen) {
    struct Case {
        const char* name;
        QVariantMap defaults;
        double screen;
        Keys expected;
    };
    // The limit is the widest readable window frame, or the screen if there is none. Against panes
    // of 1261, a window of 1200 is too narrow, while 1259 passes because 1259 + 2 = 1261. A window
    // of 1300 wins over a screen of 1024. "0 0 900" has too few numbers, so the screen of 1440
    // decides; "0 x 0 1200 800" loses its "x" and counts as 1200 wide.
    const Case cases[] = {
        {"panes wider than the saved window", {{kPanes, panes(260, 1000)}, {"shell.windowFrame", "0 0 1200 800"}},
         1440, {kPanes}},
        {"panes that fit the saved window", {{kPanes, panes(260, 1000)}, {"shell.windowFrame", "0 0 1300 800"}},
         1440, {}},
        {"within the two points of tolerance",
         {{kPanes, panes(260, 1000)}, {"shell.windowFrame", "0 0 1259 800"}}, 1440, {}},
        {"no saved window: the screen", withPanes(panes(260, 1000)), 1440, {}},
        {"no saved window, narrow screen", withPanes(panes(260, 1000)), 1024, {kPanes}},
        {"the widest of two saved windows",
         {{kPanes, panes(260, 1000)}, {"shell.windowFrame", "0 0 900 800"},
          {"shell.windowFrame2", "10 10 1300 800"}},
         1024, {}},
        {"a window frame of three numbers is no width",
         {{kPanes, panes(260, 1000)}, {"shell.windowFrame", "0 0 900"}}, 1440, {}},
        {"pieces that are not numbers are dropped",
         {{kPanes, panes(260, 1000)}, {"shell.windowFrame", "0 x 0 1200 800"}}, 1440, {kPanes}},
        {"a pane of three fields is damaged", withPanes(QStringList{"0, 0, 200"}), 1440, {kPanes}},
        {"a pane width that is not a number is damaged", withPanes(QStringList{"0, 0, wide, 800"}), 1440, {kPanes}},
        {"fields trimmed of tabs", withPanes(QStringList{"0,\t0 ,\t300\t, 800"}), 1440, {}},
        {"one text instead of a list is never stale", withPanes(QString("0, 0, 9000, 800")), 1440, {}},
        {"a list holding a number is never stale", withPanes(QVariantList{QString("0, 0, 1, 1"), 5}), 1440, {}},
        {"an empty list is not stale", withPanes(QStringList{}), 10, {}},
        {"other windows' keys are left alone",
         {{"shell.otherPanes", panes(2000, 2000)}, {"shell.otherFrame", "0 0 5000 800"}}, 1440,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellRestore::staleSplitKeys(c.defaults, c.screen), c.expected);
    }
}

TEST(ShellRestoreTest, StaleKeysComeSorted) {
    // The C key is missing from the result because its pane can be read and is only 10 wide.
    // QVariantMap is a QMap and iterates by key, so writing B before A here does not change the
    // order the function sees.
    QVariantMap defaults{{"shell.windowPanesB", QStringList{"bad"}},
                         {"shell.windowPanesA", QStringList{"bad"}},
                         {"shell.windowPanesC", QStringList{"0, 0, 10, 10"}}};
    EXPECT_EQ(ShellRestore::staleSplitKeys(defaults, 1440), (Keys{"shell.windowPanesA", "shell.windowPanesB"}));
}

TEST(ShellRestoreTest, PlaceTellsAppImagesTemporaryFoldersAndRemovableMedia) {
    using ShellRestore::Place;
    // One folder has a closing slash and one has not, and both must match whole folder names:
    // "/tmp" covers "/tmp/ostralyn/ostralyn" but not "/tmpfiles/ostralyn".
    const std::vector<std::string> temp = {"/tmp", "/run/user/1000/ostralyn-tmp/"};
    struct Case {
        const char* path;
        std::optional<std::string> appImage;
        Place place;
        std::string key;
    };
    // The AppImage check comes before the temporary one, since an AppImage mounts itself under
    // /tmp. Its mount folder changes from run to run, so the key is the AppImage's own path when
    // that is given and the program path otherwise. An empty AppImage path counts as none.
    const Case cases[] = {
        {"/tmp/.mount_OstralXyz/usr/bin/ostralyn", "/home/ann/Apps/Ostralyn.AppImage", Place::appImage,
         "/home/ann/Apps/Ostralyn.AppImage"},
        {"/tmp/.mount_OstralAbc/usr/bin/ostralyn", std::nullopt, Place::appImage,
         "/tmp/.mount_OstralAbc/usr/bin/ostralyn"},
        {"/tmp/ostralyn/ostralyn", std::nullopt, Place::temporary, "/tmp/ostralyn/ostralyn"},
        {"/run/user/1000/ostralyn-tmp/x/ostralyn", std::nullopt, Place::temporary,
         "/run/user/1000/ostralyn-tmp/x/ostralyn"},
        {"/media/ann/USB/ostralyn", std::nullopt, Place::removable, "/media/ann/USB/ostralyn"},
        {"/run/media/ann/USB/ostralyn", std::nullopt, Place::removable, "/run/media/ann/USB/ostralyn"},
        {"/usr/bin/ostralyn", std::nullopt, Place::stable, "/usr/bin/ostralyn"},
        {"/home/ann/tmp/ostralyn", std::nullopt, Place::stable, "/home/ann/tmp/ostralyn"},
        {"/tmpfiles/ostralyn", std::nullopt, Place::stable, "/tmpfiles/ostralyn"},
        {"/usr/bin/ostralyn", std::string(), Place::stable, "/usr/bin/ostralyn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ShellRestore::Location location{c.path, c.appImage, temp};
        EXPECT_EQ(ShellRestore::place(location), c.place);
        EXPECT_EQ(ShellRestore::unstable(location), c.place != Place::stable);
        EXPECT_EQ(ShellRestore::moveAskKey(location), c.key);
    }
}

}  // namespace
