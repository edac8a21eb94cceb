/*
 * Checks when AdsShared::webEngineRefusal turns a user away from the web engine. User id, sandbox
 * variable and Chromium flags are passed in as arguments, so the test needs neither root nor a
 * changed environment.
 */
#include "ads/AdsShared.h"

#include <gtest/gtest.h>

namespace {

TEST(AdsSharedTest, OnlyRootWithTheSandboxOnIsRefusedTheWebEngine) {
    struct Case {
        const char* name;
        unsigned user;
        const char* disableSandbox;  // null: unset
        const char* chromiumFlags;
        bool refused;
    };
    // Setting the variable at all lets root through, so an empty string and "0" count like "1".
    // The flags are split at spaces and tabs, and the switch must be a whole word: --no-sandboxes
    // and --js-flags=--no-sandbox leave root refused.
    const Case cases[] = {
        {"a normal user", 1000, nullptr, nullptr, false},
        {"a normal user, flags without the switch", 1000, nullptr, "--disable-gpu", false},
        {"root", 0, nullptr, nullptr, true},
        {"root, sandbox variable 1", 0, "1", nullptr, false},
        {"root, sandbox variable set empty", 0, "", nullptr, false},
        {"root, sandbox variable 0", 0, "0", nullptr, false},
        {"root, the switch alone", 0, nullptr, "--no-sandbox", false},
        {"root, the switch among others", 0, nullptr, " --disable-gpu\t--no-sandbox  --lang=de", false},
        {"root, other flags", 0, nullptr, "--disable-gpu --lang=de", true},
        {"root, a longer switch", 0, nullptr, "--no-sandboxes", true},
        {"root, the switch inside a value", 0, nullptr, "--js-flags=--no-sandbox", true},
        {"root, empty flags", 0, nullptr, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto refusal = AdsShared::webEngineRefusal(c.user, c.disableSandbox, c.chromiumFlags);
        EXPECT_EQ(refusal.has_value(), c.refused);
        // The sentence names the cause and the user's own way round it.
        if (refusal) {
            EXPECT_NE(refusal->find("as root"), std::string::npos) << *refusal;
            EXPECT_NE(refusal->find("QTWEBENGINE_DISABLE_SANDBOX=1"), std::string::npos) << *refusal;
        }
    }
}

}  // namespace
