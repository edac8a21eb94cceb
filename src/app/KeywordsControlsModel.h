#pragma once
// What the keyword controls of the tab row show for a bridge state: the
// progress of a running check, or the last-check date, the check button and
// the find-keywords toggle. Texts name the Linux keys.

#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>

#include "shell/KeywordsBridge.h"

struct KeywordsControlsModel {
    bool checking = false;
    // During a check.
    QString progress;            // "Checking ranks · 1,200 of 2,500", "Stopping the check · …" once cancelled
    QString progressAccessible;  // "Checking ranks, 1200 of 2500"
    bool canCancel = true;       // a cancelled check is already stopping
    std::int64_t barValue = 0;
    std::int64_t barMaximum = 1;
    // Otherwise.
    std::optional<QString> date;  // the last-check label when shown
    bool dateFailed = false;      // drawn in the bad text colour
    QString dateHelp;
    bool canCheck = false;
    bool checkTitle = true;  // compact leaves the pictogram alone
    // Always.
    bool inspectorOpen = false;
    QString toggleAccessible;  // "Hide Find keywords" / "Show Find keywords"

    static constexpr const char* kCheckTitle = "Check ranks";
    static constexpr const char* kCheckHint = "Ctrl+R";
    static constexpr const char* kCheckTooltip = "Check today's App Store rank for every keyword (Ctrl+R)";
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kCancelAccessible = "Cancel the rank check";
    static constexpr const char* kToggleTooltip = "Find keywords (Ctrl+Alt+I)";

    // "Checking ranks · 1,200 of 2,500", the numbers grouped by `locale`.
    static QString progressText(std::int64_t done, std::int64_t total, bool stopping,
                                const QLocale& locale = QLocale());
    // `locale` groups the visible numbers.
    static KeywordsControlsModel of(const KeywordsBridge::State& state, bool showDate, bool compact,
                                    const QLocale& locale = QLocale());
};
