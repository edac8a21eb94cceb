/*
 * Scans the start's arguments by exact match, in any order, and ignores unknown ones.
 */
#include "app/LaunchRequest.h"

#include <algorithm>

LaunchRequest LaunchRequest::fromArguments(const std::vector<std::string>& arguments) {
    auto has = [&arguments](const char* name) {
        return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
    };
    LaunchRequest request;
    request.onboarding = has("--onboarding");
    request.signIn = has("--sign-in");
    request.addApp = has("--add-app");
    // The next element is taken as it stands, even when it starts with dashes.
    auto at = std::find(arguments.begin(), arguments.end(), "--section");
    if (at != arguments.end() && at + 1 != arguments.end()) request.section = *(at + 1);
    return request;
}
