#pragma once
// The reply-draft service client: "ai-draft" checks a review's fields,
// posts them and answers with the draft or a plain sentence.

#include <optional>
#include <set>
#include <string>

#include "engine/Engine.h"

namespace AIDraft {

const std::set<std::string>& commands();
Engine::Reply dispatch(const Engine::Command& command);
// The sentence for a failed draft.
std::string message(long status, const std::optional<std::string>& code);
// A loopback VT_AI_ENDPOINT unchanged, else "https://" + the services
// preference + "/v1/draft"; nothing when no service is set up.
std::optional<std::string> endpoint();

}  // namespace AIDraft
