// The snapshot switches through the real executable, and the batch result
// lines and exit codes through the probe program, which adds a section that
// renders and one that never settles.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/ChildProcess.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

Outcome probe(const QStringList& arguments, const std::map<QString, QString>& env = {}) {
    TestKit::TempDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VT_DB", QString::fromStdString((home / "k.sqlite").string()));
    for (const auto& [key, value] : env) environment.insert(key, value);
    process.setProcessEnvironment(environment);
    process.start(TestKit::snapshotProbeBin(), arguments);
    process.closeWriteChannel();
    bool finished = process.waitForFinished(static_cast<int>(std::chrono::milliseconds(TestKit::kChildBound).count()));
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    Outcome outcome{process.exitCode(), process.readAllStandardOutput().toStdString(),
                    process.readAllStandardError().toStdString()};
    if (!finished)
        ADD_FAILURE() << "the probe did not finish within " << TestKit::kChildBound.count()
                      << " s and was killed\nstandard output so far:\n" << TestKit::tail(outcome.out)
                      << "\nstandard error so far:\n" << TestKit::tail(outcome.err);
    return outcome;
}

TEST(SnapshotEntry, SectionsListingThroughTheExecutable) {
    auto run = TestKit::ostralyn({"--snapshot-sections"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 28);
    EXPECT_EQ(run.out.rfind("board\tShell\t*\nboard\tStart\t-\n", 0), 0u);
    EXPECT_TRUE(run.out.ends_with("panel\tOnboarding\tconnect\n"));
}

TEST(SnapshotEntry, SingleJobThroughTheExecutable) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    // Every catalogued section draws; an unknown one needs an app to be matched.
    auto run = TestKit::ostralyn({"--snapshot", "Nowhere", "-", (dir / "s.png").string(), "--appearance", "light"}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with("no app -\n")) << run.err;
    EXPECT_EQ(run.out, "");

    run = TestKit::ostralyn({"--snapshot", "Keywords", "*", (dir / "k.png").string()}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with("no app *\n")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "k.png"));
}

TEST(SnapshotEntry, BatchThroughTheExecutable) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    TestKit::writeFile(dir / "empty.txt", "# nothing to draw\n\n");
    auto run = TestKit::ostralyn({"--snapshot-batch", (dir / "empty.txt").string()}, env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    std::string missing = (dir / "missing.txt").string();
    run = TestKit::ostralyn({"--snapshot-batch", missing}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with("cannot read " + missing + "\n")) << run.err;

    TestKit::writeFile(dir / "jobs.txt", "Nowhere\t-\ta.png\t900.5\r\n");
    run = TestKit::ostralyn({"--snapshot-batch", (dir / "jobs.txt").string()}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "fail Nowhere dark 900 a.png: no app -\n");
}

TEST(SnapshotEntry, BatchResultLinesInOrder) {
    TestKit::TempDir dir;
    std::string first = (dir / "one.png").string(), third = (dir / "three.png").string();
    TestKit::writeFile(dir / "jobs.txt", "Probe still\t-\t" + first + "\t320\t\tlight\n" +
                                             "Start\t-\t" + (dir / "two.png").string() + "\n" +
                                             "Probe still\t-\t" + third + "\n");
    auto run = probe({"--snapshot-batch", QString::fromStdString((dir / "jobs.txt").string())});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 3u) << run.out;
    EXPECT_EQ(got[0].rfind("ok " + first + " ", 0), 0u);
    EXPECT_TRUE(got[0].ends_with("s"));
    EXPECT_EQ(got[1], "fail Start dark 1400 " + (dir / "two.png").string() + ": no snapshot for Start");
    EXPECT_EQ(got[2].rfind("ok " + third + " ", 0), 0u);
    EXPECT_EQ(QImage(QString::fromStdString(first)).size(), QSize(320, 200));

    TestKit::writeFile(dir / "good.txt", "Probe still\t-\t" + first + "\n");
    EXPECT_EQ(probe({"--snapshot-batch", QString::fromStdString((dir / "good.txt").string())}).status, 0);
}

TEST(SnapshotEntry, BatchTellsHowEachWaitEndedOnlyWhenAsked) {
    TestKit::TempDir dir;
    std::string out = (dir / "s.png").string();
    TestKit::writeFile(dir / "jobs.txt", "Probe still\t-\t" + out + "\n");
    const QString jobs = QString::fromStdString((dir / "jobs.txt").string());
    auto asked = probe({"--snapshot-batch", jobs}, {{"VT_SNAPSHOT_STATS", "1"}});
    EXPECT_EQ(asked.status, 0);
    EXPECT_NE(asked.err.find("settle 1 still " + out + "\n"), std::string::npos) << asked.err;
    EXPECT_EQ(asked.out.rfind("ok " + out + " ", 0), 0u);  // the result lines stay as they are

    auto quiet = probe({"--snapshot-batch", jobs}, {{"VT_SNAPSHOT_STATS", ""}});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err.find("settle "), std::string::npos) << quiet.err;
}

TEST(SnapshotEntry, WatchdogStopsARestlessJobWithExitCodeThree) {
    TestKit::TempDir dir;
    std::string out = (dir / "r.png").string();
    TestKit::writeFile(dir / "jobs.txt", "Probe restless\t-\t" + out + "\nProbe still\t-\t" + out + "\n");
    auto run = probe({"--snapshot-batch", QString::fromStdString((dir / "jobs.txt").string())},
                     {{"VT_SNAPSHOT_TIMEOUT", "0.5"}});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "fail Probe restless dark 1400 " + out + ": timeout after 0s\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(SnapshotEntry, SingleProbeJobWritesItsPicture) {
    TestKit::TempDir dir;
    std::string out = (dir / "p.png").string();
    auto run = probe({"--snapshot", "Probe still", "-", QString::fromStdString(out), "480", "--height", "120"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(480, 120));
}

}  // namespace
