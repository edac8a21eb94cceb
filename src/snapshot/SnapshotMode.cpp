/*
 * Runs the snapshot modes and returns their exit codes, 0 for success and 1 for failure. batch and
 * single first create the application and give the shared feed runner its fixture producer, then
 * hand the rendering to the Snapshot functions. sections only prints text and needs no
 * application. In the two rendering modes the watchdog may end the process before they return.
 */
#include "snapshot/SnapshotMode.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>

#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "snapshot/SnapshotBatch.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotRender.h"

namespace SnapshotMode {
namespace {

// The off-screen application every snapshot mode runs in. Feeds from outside
// the program come only from the fixture producer, whose canned answers are
// the files of VT_FEED_FIXTURES when that names a folder.
std::unique_ptr<QApplication> offscreenApplication(const std::vector<std::string>& arguments) {
    // Has to come before QApplication, which picks its platform while it is constructed; a value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps referring to argc and argv, so they must outlive this function. Only the
    // program name is passed, which keeps the snapshot switches away from Qt.
    static int argc = 1;
    static std::string program = arguments.empty() ? std::string("ostralyn") : arguments.front();
    static char* argv[] = {program.data(), nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    auto producer = std::make_shared<FixtureProducer>();
    if (const char* folder = std::getenv("VT_FEED_FIXTURES"); folder && *folder) producer->answerFrom(folder);
    FeedRunner::shared().setProducer(producer);
    return application;
}

void printFailure(std::exception_ptr failure) {
    std::string message = Feed::describe(failure) + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
}

}  // namespace

int sections() {
    std::string listing = Snapshot::catalogListing();
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int batch(const std::vector<std::string>& arguments, const std::string& file) {
    // Declared outside the try block so that the application still exists while the jobs render.
    std::unique_ptr<QApplication> application;
    try {
        application = offscreenApplication(arguments);
    } catch (...) {
        printFailure(std::current_exception());
        return 1;
    }
    return Snapshot::batch(file) ? 0 : 1;
}

int single(const std::vector<std::string>& arguments, const Snapshot::Job& job) {
    std::unique_ptr<QApplication> application;
    try {
        application = offscreenApplication(arguments);
        // Batch result lines go to standard output; here the time-out line joins the other
        // failures on standard error.
        Snapshot::startWatchdog(stderr);
        Snapshot::renderWatched(job);
        return 0;
    } catch (...) {
        printFailure(std::current_exception());
        return 1;
    }
}

}  // namespace SnapshotMode
