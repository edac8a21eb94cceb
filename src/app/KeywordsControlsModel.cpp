/*
 * Maps one bridge state to the texts, flags and bar values of the controls, without keeping
 * anything between calls. Both the progress and the idle fields are filled whatever the state, and
 * `checking` tells which group applies.
 */
#include "app/KeywordsControlsModel.h"

#include <algorithm>

QString KeywordsControlsModel::progressText(std::int64_t done, std::int64_t total, bool stopping, const QLocale& locale) {
    return QString(stopping ? "Stopping the check · %1 of %2" : "Checking ranks · %1 of %2")
        .arg(locale.toString(qint64(done)), locale.toString(qint64(total)));
}

KeywordsControlsModel KeywordsControlsModel::of(const KeywordsBridge::State& state, bool showDate, bool compact,
                                                const QLocale& locale) {
    KeywordsControlsModel out;
    out.checking = state.checking;
    // After Cancel the batch in flight still runs; the controls say so until it lands.
    out.progress = progressText(state.done, state.total, state.stopping, locale);
    // Unlike the visible text, these numbers carry no group separators: 1200 rather than 1,200.
    out.progressAccessible = QString(state.stopping ? "Stopping the rank check, %1 of %2" : "Checking ranks, %1 of %2")
                                 .arg(state.done)
                                 .arg(state.total);
    out.canCancel = !state.stopping;
    out.barValue = state.done;
    // At least 1, so a total of 0 gives a bar at 0 of 1 and not an empty range.
    out.barMaximum = std::max<std::int64_t>(state.total, 1);
    if (showDate && state.checked) {
        out.date = QString::fromStdString(*state.checked);
        out.dateFailed = state.failed;
        // Without a help text of its own, the date's label serves as one.
        out.dateHelp = QString::fromStdString(state.checkedHelp.value_or(*state.checked));
    }
    out.canCheck = state.canCheck;
    out.checkTitle = !compact;
    out.inspectorOpen = state.inspectorOpen;
    out.toggleAccessible = state.inspectorOpen ? "Hide Find keywords" : "Show Find keywords";
    return out;
}
