// The snapshot switches through the real executable, and the batch result
// lines and exit codes through the probe program, which adds a section that
// renders and one that never settles.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/ChildProcess.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

// What a finished child process leaves behind: its exit code and the full text of both output
// streams.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs the probe program to its end with a database path of its own and returns what it left. A
// child that exceeds the time bound is killed and reported as a test failure, but its outcome is
// still returned, so the caller's checks run as well.
Outcome probe(const QStringList& arguments, const std::map<QString, QString>& env = {}) {
    TestKit::TempDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VT_DB", QString::fromStdString((home / "k.sqlite").string()));
    // Applied after VT_DB, so a caller's entry replaces that default or anything inherited from
    // the surrounding environment.
    for (const auto& [key, value] : env) environment.insert(key, value);
    process.setProcessEnvironment(environment);
    process.start(TestKit::snapshotProbeBin(), arguments);
    // Ends the child's standard input, so that a read there would see the end and not wait for the
    // test.
    process.closeWriteChannel();
    // Qt takes milliseconds as an int, while the bound is kept in seconds.
    bool finished = process.waitForFinished(static_cast<int>(std::chrono::milliseconds(TestKit::kChildBound).count()));
    if (!finished) {
        process.kill();
        // kill() only sends the signal. This second wait lets the process end before its exit code
        // and remaining output are read and the QProcess is destroyed.
        process.waitForFinished();
    }
    Outcome outcome{process.exitCode(), process.readAllStandardOutput().toStdString(),
                    process.readAllStandardError().toStdString()};
    // ADD_FAILURE() is used because FAIL() and the ASSERT macros return without a value, which a
    // function that returns an Outcome cannot do.
    if (!finished)
        ADD_FAILURE() << "the probe did not finish within " << TestKit::kChildBound.count()
                      << " s and was killed\nstandard output so far:\n" << TestKit::tail(outcome.out)
                      << "\nstandard error so far:\n" << TestKit::tail(outcome.err);
    return outcome;
}

TEST(SnapshotEntry, SectionsListingThroughTheExecutable) {
    auto run = TestKit::ostralyn({"--snapshot-sections"});
    EXPECT_EQ(run.status, 0);
    // The same 28 lines that the catalogue test counts in process.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 28);
    EXPECT_EQ(run.out.rfind("board\tShell\t*\nboard\tStart\t-\n", 0), 0u);
    EXPECT_TRUE(run.out.ends_with("panel\tOnboarding\tconnect\n"));
}

TEST(SnapshotEntry, SingleJobThroughTheExecutable) {
    TestKit::TempDir dir;
    // The database is new and has no apps, so every app lookup in this test fails, for "-" as well
    // as "*".
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    // Every catalogued section draws; an unknown one needs an app to be matched.
    auto run = TestKit::ostralyn({"--snapshot", "Nowhere", "-", (dir / "s.png").string(), "--appearance", "light"}, env);
    EXPECT_EQ(run.status, 1);
    // Compares only the end, because Qt may print warnings of its own ahead of the program's line.
    EXPECT_TRUE(run.err.ends_with("no app -\n")) << run.err;
    EXPECT_EQ(run.out, "");

    run = TestKit::ostralyn({"--snapshot", "Keywords", "*", (dir / "k.png").string()}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with("no app *\n")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "k.png"));
}

// Qt warns on standard error of a missing XDG_RUNTIME_DIR: these tests read
// the program's own lines there, so they give it one.
std::map<std::string, std::string> quietEnvironment(const TestKit::TempDir& dir) {
    std::filesystem::create_directory(dir / "runtime");
    // Qt also warns when the runtime directory is open to others, so it is limited to its owner.
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    return {{"VT_DB", (dir / "k.sqlite").string()}, {"XDG_RUNTIME_DIR", (dir / "runtime").string()}};
}

TEST(SnapshotEntry, BatchThroughTheExecutable) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env = quietEnvironment(dir);
    std::string missing = (dir / "missing.txt").string();
    auto run = TestKit::ostralyn({"--snapshot-batch", missing}, env);
    EXPECT_EQ(run.status, 1);
    // Full equality is possible here because quietEnvironment() keeps Qt's warnings out of the
    // stream.
    EXPECT_EQ(run.err, "cannot read " + missing + "\n");
    EXPECT_EQ(run.out, "");

    // The line ends in a carriage return and its width has a fraction. The result line shows 900,
    // so the carriage return did not spoil the number and the label cut it.
    TestKit::writeFile(dir / "jobs.txt", "Nowhere\t-\ta.png\t900.5\r\n");
    run = TestKit::ostralyn({"--snapshot-batch", (dir / "jobs.txt").string()}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "fail Nowhere dark 900 a.png: no app -\n");
}

TEST(SnapshotEntry, BatchResultLinesInOrder) {
    TestKit::TempDir dir;
    std::string first = (dir / "one.png").string(), third = (dir / "three.png").string();
    // The middle job must fail, since the probe program has no builder for Start. The batch still
    // goes on to the third job.
    TestKit::writeFile(dir / "jobs.txt", "Probe still\t-\t" + first + "\t320\t\tlight\n" +
                                             "Start\t-\t" + (dir / "two.png").string() + "\n" +
                                             "Probe still\t-\t" + third + "\n");
    auto run = probe({"--snapshot-batch", QString::fromStdString((dir / "jobs.txt").string())});
    // One failed job out of three is enough for exit code 1.
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 3u) << run.out;
    // An ok line ends with the time taken, which differs from run to run, so only its start and
    // the closing "s" are checked.
    EXPECT_EQ(got[0].rfind("ok " + first + " ", 0), 0u);
    EXPECT_TRUE(got[0].ends_with("s"));
    EXPECT_EQ(got[1], "fail Start dark 1400 " + (dir / "two.png").string() + ": no snapshot for Start");
    EXPECT_EQ(got[2].rfind("ok " + third + " ", 0), 0u);
    // The width of 320 comes from the job. Its height column is empty, so 200 is the probe
    // section's own height.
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
    // The report goes to standard error and names the output path; standard output keeps its usual
    // form.
    EXPECT_NE(asked.err.find("settle 1 still " + out + "\n"), std::string::npos) << asked.err;
    EXPECT_EQ(asked.out.rfind("ok " + out + " ", 0), 0u);  // the result lines stay as they are

    // The variable is set but empty here, which counts as not asking.
    auto quiet = probe({"--snapshot-batch", jobs}, {{"VT_SNAPSHOT_STATS", ""}});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err.find("settle "), std::string::npos) << quiet.err;
}

TEST(SnapshotEntry, WatchdogStopsARestlessJobWithExitCodeThree) {
    TestKit::TempDir dir;
    std::string out = (dir / "r.png").string();
    // Both jobs name the same picture. If the second one ran after the timeout, the file would
    // exist and a second result line would appear.
    TestKit::writeFile(dir / "jobs.txt", "Probe restless\t-\t" + out + "\nProbe still\t-\t" + out + "\n");
    auto run = probe({"--snapshot-batch", QString::fromStdString((dir / "jobs.txt").string())},
                     {{"VT_SNAPSHOT_TIMEOUT", "0.5"}});
    // Exit code 3 sets a timeout apart from the 1 of an ordinary failed job.
    EXPECT_EQ(run.status, 3);
    // The limit of 0.5 seconds is cut to a whole number in the message, hence "0s".
    EXPECT_EQ(run.out, "fail Probe restless dark 1400 " + out + ": timeout after 0s\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(SnapshotEntry, SingleProbeJobWritesItsPicture) {
    TestKit::TempDir dir;
    std::string out = (dir / "p.png").string();
    auto run = probe({"--snapshot", "Probe still", "-", QString::fromStdString(out), "480", "--height", "120"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Both sides come from the command line; without --height the picture would be 200 high.
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(480, 120));
}

// Every place a picture cannot land, refused before anything is drawn, and
// left as it was. A FIFO stands for every file that is not a regular one: a
// real device is no target for a test that may run against a broken build.
TEST(SnapshotEntry, OutputOnlyOverNothingARegularFileOrTheFileALinkLeadsTo) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    // Opening a FIFO for writing normally blocks until a reader appears, so a program that opened
    // this path before looking at it would hang. The test stops if the FIFO cannot be made, as its
    // case would then point at nothing.
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");
    // The link leads into a folder that does not exist. The check for "gone" at the end shows that
    // the program does not create it.
    std::filesystem::create_symlink(dir / "gone" / "x.png", dir / "dangling.png");
    std::filesystem::create_symlink(dir / "fifo.png", dir / "to-fifo.png");
    // The same device as /dev/null, made inside the test's folder (root only).
    bool device = ::mknod((dir / "null.png").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    std::filesystem::create_symlink(dir / "null.png", dir / "to-device.png");
    struct Case {
        std::string out;
        std::string why;
    };
    std::vector<Case> cases = {
        {(dir / "fifo.png").string(), "it is not a regular file"},
        {(dir / "folder.png").string(), "Is a directory"},
        {(dir / "dangling.png").string(), "its link leads to no file"},
        {(dir / "to-fifo.png").string(), "its link leads to something that is not a regular file"},
    };
    if (device) {
        cases.push_back({(dir / "null.png").string(), "it is not a regular file"});
        cases.push_back({(dir / "to-device.png").string(), "its link leads to something that is not a regular file"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string name = std::filesystem::path(c.out).filename().string();
        // The message names only the last part of the path. It carries its own newline, which also
        // ends the batch result line below.
        std::string message = "The file “" + name + "” couldn’t be saved: " + c.why + ".\n";
        // Start needs no app, so the database without apps cannot fail the job before the output
        // path is judged.
        auto run = TestKit::ostralyn({"--snapshot", "Start", "-", c.out}, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.ends_with(message)) << run.err;

        TestKit::writeFile(dir / "jobs.txt", "Start\t-\t" + c.out + "\n");
        run = TestKit::ostralyn({"--snapshot-batch", (dir / "jobs.txt").string()}, env);
        EXPECT_EQ(run.status, 1);
        // A batch reports the same message on standard output, after the job's label, where the
        // single job used standard error.
        EXPECT_EQ(run.out, "fail Start dark 1400 " + c.out + ": " + message) << run.err;
    }
    // Each refused target must still be the kind of thing it was, neither replaced nor removed.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    if (device) EXPECT_TRUE(std::filesystem::is_character_file(dir / "null.png"));
}

TEST(SnapshotEntry, OutputThroughALinkAndOverAFileKeepsTheirShape) {
    TestKit::TempDir dir;
    std::string kept = (dir / "kept.png").string();
    // The old content is no picture, so an image 300 wide read from this path later proves that it
    // was overwritten.
    TestKit::writeFile(kept, "old");
    // 0600 differs from the 0644 that a new file gets at the end of this test, so the check can
    // tell kept permissions from fresh ones.
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    std::filesystem::create_symlink(kept, dir / "link.png");
    auto run = probe({"--snapshot", "Probe still", "-", QString::fromStdString((dir / "link.png").string()), "300"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The picture goes to the file behind the link, and the link itself stays a link.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
    EXPECT_EQ(QImage(QString::fromStdString(kept)).width(), 300);
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    std::string fresh = (dir / "fresh.png").string();
    run = probe({"--snapshot", "Probe still", "-", QString::fromStdString(fresh)});
    EXPECT_EQ(run.status, 0) << run.err;
    // With no earlier file to take permissions from, the picture is readable by everyone and
    // writable by its owner.
    EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
}

TEST(SnapshotEntry, WaitMustBeAFiniteNumberOfSecondsUpToTenMinutes) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    const std::string message = "cannot wait for the screen: --wait takes a number of seconds from 0 to 600\n";
    // 600.5 lies just above the limit. 2147484 seconds would be 2147484000 milliseconds, more than
    // a 32-bit int holds (2147483647). "abc" and the empty text are no numbers, but they must be
    // refused too and not treated as a missing --wait.
    for (std::string wait : {"abc", "-1", "600.5", "86400", "2147484", "inf", "nan", ""}) {
        SCOPED_TRACE(wait);
        auto run = TestKit::ostralyn({"--snapshot", "Start", "-", (dir / "w.png").string(), "--wait", wait}, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.ends_with(message)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "w.png"));
    }
    // A wait inside the range is accepted and the picture is written, so the refusals above are
    // due to the value and not to the switch.
    auto run = probe({"--snapshot", "Probe still", "-", QString::fromStdString((dir / "w.png").string()), "--wait",
                      "0.1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "w.png"));
}

TEST(SnapshotEntry, SingleJobHasTheBatchWatchdog) {
    TestKit::TempDir dir;
    std::string out = (dir / "r.png").string();
    auto run = probe({"--snapshot", "Probe restless", "-", QString::fromStdString(out)},
                     {{"VT_SNAPSHOT_TIMEOUT", "0.5"}});
    EXPECT_EQ(run.status, 3);
    // The line has the batch's wording, but a single job writes it to standard error and leaves
    // standard output empty.
    EXPECT_TRUE(run.err.ends_with("fail Probe restless dark 1400 " + out + ": timeout after 0s\n")) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A batch file that cannot be read, or that the program will not read (not
// a regular file, larger than 4 MiB, not UTF-8), fails before any job with
// "cannot read " and its path; one without job lines has nothing to fail.
TEST(SnapshotEntry, BatchFileThatCannotBeReadFailsBeforeAnyJob) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env = quietEnvironment(dir);
    // If it were read, this would be one long comment without jobs and the run would end with 0,
    // so only the size limit can make it fail.
    TestKit::writeFile(dir / "huge.txt", std::string(5 * 1024 * 1024, '#'));
    // The byte 0xE9 opens a three-byte sequence in UTF-8, and the dot after it cannot continue
    // one, so the text is invalid.
    TestKit::writeFile(dir / "latin1.txt", "Start\t*\t\xe9.png\n");
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    // A directory, a FIFO without a writer and an endless device: reading the FIFO would block and
    // reading /dev/zero would never reach an end, so the kind of file has to be checked first.
    for (const std::filesystem::path& file :
         {dir.path(), dir / "fifo.txt", std::filesystem::path("/dev/zero"), dir / "huge.txt", dir / "latin1.txt"}) {
        SCOPED_TRACE(file.string());
        auto run = TestKit::ostralyn({"--snapshot-batch", file.string()}, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "cannot read " + file.string() + "\n");
    }

    TestKit::writeFile(dir / "empty.txt", "");
    // A comment, a blank line and a line with two columns: none of them is a job, so the run
    // succeeds without a word.
    TestKit::writeFile(dir / "comments.txt", "# nothing to draw\n\nStart\tonly two\n");
    for (const char* name : {"empty.txt", "comments.txt"}) {
        SCOPED_TRACE(name);
        auto run = TestKit::ostralyn({"--snapshot-batch", (dir / name).string()}, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
