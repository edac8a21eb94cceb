#pragma once
// The snapshot renderer's keywords boards: "Keywords" (the live board of
// the board app in "us"), "Keywords state" (the sample app frozen to preview
// tokens) and "Keywords live" (an added app's live board with a chosen
// country and, on request, the find-keywords panel).

#include <optional>
#include <string>

#include "boards/keywords/KeywordsRecords.h"

namespace KeywordsSnapshotState {

struct LiveChoice {
    std::string app;  // an added app's slug or id
    std::string cc = "us";
    KeywordsPreview preview;
};
// The "Keywords live" slug APP[:COUNTRY[:pieces…]]; "inspector" anywhere opens the panel.
std::optional<LiveChoice> live(const std::string& slug);

void install();

}  // namespace KeywordsSnapshotState
