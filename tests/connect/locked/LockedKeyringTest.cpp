// Reads from a keyring that gets locked, on the private session bus that
// with-keyring starts for this program alone (nothing unlocks it again).

#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <optional>
#include <string>

#include "connect/SecretStore.h"

namespace {

using Prompting = SecretStore::Prompting;

// Locks the default collection through the Secret Service, as the desktop
// does when the user locks the keyring.
void lockDefaultCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(collection, nullptr);
    GList* objects = g_list_append(nullptr, collection);
    gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_EQ(locked, 1);
}

// What a read returned, or the code it threw (0 when it returned).
struct Outcome {
    std::optional<std::string> secret;
    int code = 0;
};

Outcome readOnce(SecretStore& store, const std::string& account) {
    Outcome outcome;
    try {
        outcome.secret = store.read("ostralyn-test", account);
    } catch (const SecretStoreError& error) {
        outcome.code = error.code();
    }
    return outcome;
}

TEST(LockedKeyring, TheNonPromptingReadRefusesALockedItemWhereThePromptingOneAsks) {
    SecretStore& prompting = SecretStore::system(Prompting::allowed);
    SecretStore& never = SecretStore::system(Prompting::never);
    prompting.write("ostralyn-test", "a", "label", "sëcret\n ");

    // Unlocked, both reads give the same text and the same absence.
    EXPECT_EQ(never.read("ostralyn-test", "a"), "sëcret\n ");
    EXPECT_EQ(prompting.read("ostralyn-test", "a"), "sëcret\n ");
    EXPECT_EQ(never.read("ostralyn-test", "b"), std::nullopt);
    EXPECT_EQ(never.read("other-service", "a"), std::nullopt);

    lockDefaultCollection();
    // The refusal is its own code, not the deadline cancelling a prompt.
    Outcome refused = readOnce(never, "a");
    EXPECT_EQ(refused.code, SecretStore::kLocked);
    EXPECT_EQ(refused.secret, std::nullopt);
    Outcome missing = readOnce(never, "b");
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(missing.secret, std::nullopt);

    // The prompting read asks the keyring to unlock; with no prompter on this
    // bus the prompt is dismissed and the item looks absent instead.
    Outcome asked = readOnce(prompting, "a");
    EXPECT_NE(asked.code, SecretStore::kLocked);
    EXPECT_EQ(asked.secret, std::nullopt);
    // Nothing unlocked the collection on the way.
    EXPECT_EQ(readOnce(never, "a").code, SecretStore::kLocked);

    // The process-wide choice turns the system store into the one that never asks.
    EXPECT_NE(readOnce(SecretStore::system(), "a").code, SecretStore::kLocked);
    SecretStore::neverPrompt();
    EXPECT_EQ(readOnce(SecretStore::system(), "a").code, SecretStore::kLocked);
    EXPECT_NE(readOnce(prompting, "a").code, SecretStore::kLocked);
}

}  // namespace
