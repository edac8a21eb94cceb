#pragma once
// In-process App Store Connect tests: an in-memory secret store holding the
// first test key, the fake API as endpoint and a private journal folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "connect/ASC.h"
#include "connect/MemorySecretStore.h"
#include "fakes/FakeAppStoreConnect.h"
#include "fakes/TestKeys.h"
#include "support/TestKit.h"

inline constexpr const char* kIssuer = "69a6de7a-1234-47e3-e053-5b8c7c11a4d1";
inline constexpr const char* kKeyId = "ABCDE12345";

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASC::useSecretStore(&store);
        setenv("VT_ASC_ENDPOINT", fake.endpoint().c_str(), 1);
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ASC::save({kIssuer, kKeyId, TestKeys::kFirst});
    }
    void TearDown() override {
        ASC::useSecretStore(nullptr);
        unsetenv("VT_ASC_ENDPOINT");
        unsetenv("XDG_DATA_HOME");
    }
    std::vector<std::string> journal() const {
        std::vector<std::string> lines;
        std::string text = TestKit::readFile(ASC::journalPath());
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // Method, path and status of a journal line, without its time.
    static std::string entry(const std::string& line) { return line.substr(line.find('\t') + 1); }

    MemorySecretStore store;
    Fakes::FakeAppStoreConnect fake{TestKeys::kFirstPublic, kIssuer, kKeyId};
    TestKit::TempDir data;
};
