#include "engine/EngineProgress.h"

#include <utility>

#include "base/Text.h"

namespace Engine {
namespace {

// Per thread, so the feed runner's and the tool server's commands on other
// threads never report into the command mode's terminal.
thread_local LabelledProgress installed;

}  // namespace

ProgressReport::ProgressReport(LabelledProgress report) : previous_(std::exchange(installed, std::move(report))) {}

ProgressReport::~ProgressReport() { installed = std::move(previous_); }

const LabelledProgress& ProgressReport::current() { return installed; }

Progress pairProgress(const LabelledProgress& report, const std::string& app, const std::string& cc) {
    if (!report) return {};
    return [report, label = app + " " + Text::upper(cc)](std::int64_t done, std::int64_t total) {
        report(label, done, total);
    };
}

}  // namespace Engine
