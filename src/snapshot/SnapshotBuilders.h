#pragma once
// The screen builder: the one place that knows every section the renderer
// can draw, at which canvas size, with which settle times, and whether the
// view sees the job's width as its board width. Boards plug their builders
// in by section; a section without a builder yields nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSizeF>
#include <QWidget>

#include "feeds/AppRecords.h"
#include "snapshot/SnapshotJob.h"
#include "ui/kit/UiContext.h"

namespace Snapshot {

// One row of the dispatch table.
struct SectionRow {
    std::string section;
    std::optional<double> fixedWidth;  // none: the job's width
    double defaultHeight = 820;
    Settle settle;
    bool boardWidth = false;  // the view sees the job's width as its board width
    bool needsApps = false;   // the board app is resolved before the builder runs
};

// The table, in matching order.
const std::vector<SectionRow>& sections();

struct BuildRequest {
    const Job& job;
    const AppRow* app;  // the board app for sections that need one
    UiContext context;
};
using Builder = std::function<std::unique_ptr<QWidget>(const BuildRequest&)>;

// Gives `section` (a row of the table) its builder.
void registerBuilder(const std::string& section, Builder builder);
// A section outside the table, matched after it (test programs only).
void addSection(SectionRow row, Builder builder);

struct Screen {
    std::unique_ptr<QWidget> view;
    QSizeF size;
    Settle settle;
};

// The canvas size of a row for a job.
QSizeF canvasSize(const SectionRow& row, const Job& job);
// The board app rule: slug or id in list order, "*" for the first, else
// Feed::Failure "no app " + slug.
AppRow boardApp(const std::vector<AppRow>& apps, const std::string& slug);

// The screen of a job, or none for a section without a builder.
std::optional<Screen> make(const Job& job);

}  // namespace Snapshot
