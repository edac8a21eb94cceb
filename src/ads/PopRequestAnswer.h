#pragma once
// The errors of a "--pop-request" answer when the session check failed. The
// tool server, which runs that mode as a child, tells the two states apart
// by these sentences.

namespace PopRequestAnswer {

inline constexpr const char* kNotSignedIn = "NOT SIGNED IN to Apple Ads: open Ostralyn > Apple Ads sign-in";
inline constexpr const char* kUnreachable = "Apple Ads unreachable (offline or Apple is down); try again later";

}  // namespace PopRequestAnswer
