// The Secret Service store on the private session bus that with-keyring starts.

#include <gtest/gtest.h>

#include "connect/SecretStore.h"
#include "support/TestKit.h"

namespace {

// A second way into the keyring, independent of SecretStore.
std::string secretTool(const std::string& arguments) { return TestKit::shellOutput("secret-tool " + arguments + " 2>/dev/null"); }

TEST(SystemSecretStore, WritesReplacesReadsAndRemovesOneItem) {
    SecretStore& store = SecretStore::system();
    // Clears the item first, so the absence checked next does not depend on earlier runs.
    store.remove("ostralyn-test", "a");
    EXPECT_EQ(store.read("ostralyn-test", "a"), std::nullopt);
    store.write("ostralyn-test", "a", "first label", "one");
    // Same service and account but a new label: the item must be replaced, label included.
    store.write("ostralyn-test", "a", "second label", "two ünï");
    EXPECT_EQ(store.read("ostralyn-test", "a"), "two ünï");
    EXPECT_EQ(secretTool("lookup service ostralyn-test account a"), "two ünï");
    // One item, not two: search lists each match.
    std::string found = secretTool("search --all service ostralyn-test account a");
    // The first and the last match are at the same place when the label is listed once.
    EXPECT_EQ(found.find("label = second label"), found.rfind("label = second label"));
    EXPECT_EQ(found.find("first label"), std::string::npos);
    EXPECT_EQ(store.read("ostralyn-test", "b"), std::nullopt);
    store.remove("ostralyn-test", "a");
    EXPECT_EQ(store.read("ostralyn-test", "a"), std::nullopt);
    // Removing an absent item is not an error.
    EXPECT_NO_THROW(store.remove("ostralyn-test", "a"));
}

}  // namespace
