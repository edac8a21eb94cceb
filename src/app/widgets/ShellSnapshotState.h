#pragma once
// The snapshot renderer's named state "Shell": the whole window around the
// keywords board of an added app, built from the added apps, their top-10
// counts and the popularity status.

#include <optional>
#include <string>
#include <vector>

namespace ShellSnapshotState {

// The pieces of a colon slug: split at every ":", empty pieces dropped.
std::vector<std::string> pieces(const std::string& slug);

struct Choice {
    std::string app;  // an app's slug or id, or "*"
    std::string cc = "us";
    bool measured = false;
    bool operator==(const Choice&) const = default;
};
// The slug read as app, country and flags; none when it has no piece.
std::optional<Choice> choice(const std::string& slug);

// Gives the renderer its "Shell" builder.
void install();

}  // namespace ShellSnapshotState
