/*
 * Keeps two process-wide stores: request outcomes under a key made from script and arguments, and
 * the added apps as rows. apps() loads through the memo, so a remembered failure is thrown again
 * on later calls, while a good list comes from appsCache.
 */
#include "snapshot/SnapshotData.h"

#include "ui/kit/AppIcons.h"

namespace Snapshot {
namespace {

FeedRunner* chosenRunner = nullptr;
std::optional<std::vector<AppRow>> appsCache;

}  // namespace

std::string requestKey(const std::string& script, const Engine::Command& args) {
    std::string key = script;
    // The separator keeps argument lists apart: "a", "bc" and "ab", "c" get different keys.
    for (const std::string& arg : args) key += "\x1F" + arg;
    return key;
}

std::map<std::string, MemoEntry>& cache() {
    static std::map<std::string, MemoEntry> memo;
    return memo;
}

void resetData() {
    cache().clear();
    appsCache.reset();
}

FeedRunner& runner() { return chosenRunner ? *chosenRunner : FeedRunner::shared(); }
// The pointer is borrowed, null restores the shared runner, and remembered outcomes stay until
// resetData.
void setRunner(FeedRunner* runner) { chosenRunner = runner; }

bool remembered(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Cancelled&) {
        // A request given up has no outcome to remember: a later screen
        // would otherwise show a cancellation as its failure.
        return false;
    } catch (...) {
        return true;
    }
}

std::vector<AppRow> apps() {
    if (appsCache) return *appsCache;
    AddedAppsFeed reply = feed<AddedAppsFeed>({"added-apps"}, "kw_engine.py");
    std::vector<AppRow> rows;
    for (const AddedApp& app : reply.apps.value_or(std::vector<AddedApp>{})) rows.push_back(AppRow::fromAdded(app));
    AppIcons::registerRows(rows);
    appsCache = rows;
    return rows;
}

}  // namespace Snapshot
