/*
 * Checks how a start of the program derives a D-Bus name from its database, finds the session bus,
 * and then either owns that name or hands its request to the instance that does. The first tests
 * call plain functions with made-up environments; the others get a private bus each. On that bus
 * the test thread plays the running instance and must answer calls, so whatever waits for an
 * answer runs through offThread. Requests are carried out only after their answer, from the event
 * queue, so tests send posted events before looking at what arrived.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <regex>
#include <thread>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include "app/AppInstance.h"
#include "app/AppTestSupport.h"
#include "support/SessionBus.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The returned function holds its own copy of the map, so it can outlive the argument. An absent
// variable gives nullopt and a variable set to nothing gives an empty string, which lets tests
// tell the two apart.
Folders::Environment environment(std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// The D-Bus rules for a well-known name: at most 255 characters and at least two elements joined
// by dots, none starting with a digit. For example, com.0ab is refused and com.Data_0ab is
// accepted.
bool validBusName(const QString& name) {
    static const std::regex element("[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+");
    return name.size() <= 255 && std::regex_match(name.toStdString(), element);
}

// Runs blocking bus work on a thread of its own while this thread serves
// the calls it makes; its result.
template <class Work>
auto offThread(Work work) {
    // The work may capture the caller's locals by reference, because get does not return before
    // the worker is done. An exception on the worker is thrown again there.
    auto result = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(AppTest::waitUntil([&] { return result.wait_for(0ms) == std::future_status::ready; }));
    return result.get();
}

// Leaves onboarding at its default; tests that need it set it themselves.
LaunchRequest asking(bool signIn, std::optional<std::string> section, bool addApp,
                     std::optional<std::string> link = std::nullopt) {
    LaunchRequest request;
    request.signIn = signIn;
    request.section = std::move(section);
    request.addApp = addApp;
    request.addLink = std::move(link);
    return request;
}

struct Received {
    LaunchRequest request;
    QVariantMap platformData;
};

TEST(AppInstanceTest, TheUsualDatabaseGetsTheIdAndAnyOtherANameOfItsOwn) {
    TestKit::TempDir dir;
    // Only folders are made, never a database file, so a name must come out even when the file
    // does not exist yet.
    fs::create_directories(dir / "home/.local/share/Ostralyn");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // Gives folder a second path, so that one database can be reached by two spellings.
    fs::create_directory_symlink(dir / "a", dir / "link");
    const std::string home = (dir / "home").string();
    auto usual = environment({{"HOME", home}});
    auto moved = environment({{"HOME", home}, {"XDG_DATA_HOME", (dir / "a").string()}});
    // The reference for the cases below: every other spelling of this file must give the same
    // name, whatever the data home is. Otherwise two starts could open one database without
    // meeting.
    const QString inA = AppInstance::busName(dir / "a/keywords.sqlite", usual);

    struct Case {
        const char* name;
        fs::path database;
        Folders::Environment env;
        QString expected;  // empty: a name of its own, not the id
    };
    const Case cases[] = {
        {"usual folder", dir / "home/.local/share/Ostralyn/keywords.sqlite", usual, "com.quenfold.ostralyn"},
        // The desktop's start and a start with XDG_DATA_HOME elsewhere still meet over the usual file.
        {"usual file, data home moved", dir / "home/.local/share/Ostralyn/keywords.sqlite", moved,
         "com.quenfold.ostralyn"},
        {"usual file spelt otherwise", dir / "home/.local/share/Ostralyn/../Ostralyn/keywords.sqlite", usual,
         "com.quenfold.ostralyn"},
        {"another database", dir / "a/keywords.sqlite", usual, inA},
        {"the same through a link", dir / "link/keywords.sqlite", usual, inA},
        {"the same, relative spelling", dir / "b/../a/keywords.sqlite", moved, inA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString name = AppInstance::busName(c.database, c.env);
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(validBusName(name)) << name.toStdString();
    }
    // The prefix keeps the last element from starting with a digit, whatever follows it.
    EXPECT_TRUE(inA.startsWith("com.quenfold.ostralyn.Data_")) << inA.toStdString();
    // Both parts of the path count: the same file name in another folder and another file name in
    // the same folder each get a different name.
    EXPECT_NE(inA, AppInstance::busName(dir / "b/keywords.sqlite", usual));
    EXPECT_NE(inA, AppInstance::busName(dir / "a/other.sqlite", usual));
    EXPECT_EQ(AppInstance::objectPath("com.quenfold.ostralyn"), "/com/quenfold/ostralyn");
}

TEST(AppInstanceTest, FindsTheSessionBusOnlyWhereOneIsNamedOrListening) {
    TestKit::TempDir dir;
    fs::create_directories(dir / "listening");
    fs::create_directories(dir / "file");
    fs::create_directories(dir / "empty");
    TestKit::writeFile(dir / "file/bus", "");
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = (dir / "listening/bus").string();
    // The path must fit with room for its final zero, which comes from the zeroed address because
    // copy adds none. A very long temporary folder stops the test here instead of binding a
    // cut-off path.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    // Binding creates the socket file, and that is all the lookup needs to find in this test; no
    // connection is made to it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::optional<QString> expected;
    };
    // A named address wins even when the runtime folder has a socket, and it is returned without
    // being tried. An empty one counts as not named and falls through to the folder. There the
    // file's kind matters: a plain file called bus gives nothing.
    const Case cases[] = {
        {"named",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}, {"XDG_RUNTIME_DIR", (dir / "listening").string()}},
         QString("unix:path=/run/user/1000/bus")},
        {"the runtime folder's socket", {{"XDG_RUNTIME_DIR", (dir / "listening").string()}},
         "unix:path=" + QString::fromStdString(socketPath)},
        {"named empty", {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", (dir / "listening").string()}},
         "unix:path=" + QString::fromStdString(socketPath)},
        {"a plain file is no bus", {{"XDG_RUNTIME_DIR", (dir / "file").string()}}, std::nullopt},
        {"nothing there", {{"XDG_RUNTIME_DIR", (dir / "empty").string()}}, std::nullopt},
        {"nothing named", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppInstance::sessionAddress(environment(c.env)), c.expected);
    }
    ::close(listener);

    EXPECT_EQ(AppInstance::platformData(environment({{"XDG_ACTIVATION_TOKEN", "tok-1"}})),
              (QVariantMap{{"activation-token", "tok-1"}}));
    // An empty token adds no entry at all, rather than an entry with an empty value.
    EXPECT_EQ(AppInstance::platformData(environment({{"XDG_ACTIVATION_TOKEN", ""}})), QVariantMap{});
}

class AppInstanceBusTest : public ::testing::Test {
protected:
    void SetUp() override { AppTest::app(); }

    // Must stay the first member, because the address below is read from it while the fixture is
    // built. Each test gets a new bus, so no name claimed in one test is still held in the next.
    TestKit::SessionBus bus;
    QString address = QString::fromStdString(bus.address());
    QString name = "com.quenfold.ostralyn.Data_0123456789abcdef";
};

TEST_F(AppInstanceBusTest, ALaterStartHandsItsRequestToTheFirstAndEnds) {
    AppInstance first(address, name);
    ASSERT_EQ(first.claim(), AppInstance::Claim::owned);

    const QVariantMap platform{{"activation-token", "tok-7"}};
    // Sets everything a start can ask for at once, to show how a single request is split for the
    // bus.
    LaunchRequest everything = asking(true, "Ratings", true);
    everything.onboarding = true;
    // The later start lives wholly on the worker. Its hand-over waits for answers that only this
    // thread can give, so running it here would block both sides.
    auto handed = offThread([&] {
        AppInstance later(address, name);
        if (later.claim() != AppInstance::Claim::running) return false;
        return later.handOver(everything, platform);
    });
    EXPECT_TRUE(handed);
    // Each request is carried out after its answer, from this thread's queue.
    QCoreApplication::sendPostedEvents();

    // What came before the window could carry it out waits for it, in order.
    std::vector<Received> received;
    // No handler was set when the requests came, so they were held back; serve delivers them
    // during this call, before the checks that follow.
    first.serve([&](const LaunchRequest& request, const QVariantMap& data) { received.push_back({request, data}); });
    LaunchRequest onboarding;
    onboarding.onboarding = true;
    // One start becomes four requests in a fixed order: onboarding, sign-in, section, add an app.
    // Each carries the same platform data, so the activation token is not lost with the first.
    const std::vector<LaunchRequest> expected{onboarding, asking(true, std::nullopt, false),
                                              asking(false, "Ratings", false), asking(false, std::nullopt, true)};
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].request, expected[i]);
        EXPECT_EQ(received[i].platformData, platform);
    }

    // A plain start only brings the window forward; a link opens the sheet with it.
    received.clear();
    EXPECT_TRUE(offThread([&] {
        AppInstance later(address, name);
        later.claim();
        // The second hand-over is sent only if the first was answered, so a true result covers
        // both.
        return later.handOver({}, {}) &&
               later.handOver(asking(false, std::nullopt, true, "https://apps.apple.com/app/id2"), {});
    }));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(received.size(), 2u);
    // An empty request is still delivered, because bringing the window forward is an action of its
    // own.
    EXPECT_TRUE(received[0].request.plain());
    EXPECT_EQ(received[1].request, asking(false, std::nullopt, true, "https://apps.apple.com/app/id2"));
}

TEST_F(AppInstanceBusTest, OtherSendersAreAnsweredAsTheConventionSays) {
    AppInstance first(address, name);
    ASSERT_EQ(first.claim(), AppInstance::Claim::owned);
    std::vector<LaunchRequest> received;
    first.serve([&](const LaunchRequest& request, const QVariantMap&) { received.push_back(request); });
    const std::string path = AppInstance::objectPath(name).toStdString();

    // Separates the answer on the bus from the effect: answered is what the caller sees, request
    // is what reaches the handler, and it is empty when nothing may reach it.
    struct Case {
        const char* name;
        std::vector<std::string> call;  // gdbus's method and arguments
        bool answered;
        std::optional<LaunchRequest> request;
    };
    // The arguments are GVariant text. An empty array has to name its type, hence @av []. A file
    // link is answered without error but brings only the window, while an unknown action or a
    // section without a string title is refused.
    const Case cases[] = {
        // GLib wraps an action's parameter in a variant, as `gapplication action` does.
        {"section from GLib", {"org.freedesktop.Application.ActivateAction", "section", "[<'Watch'>]", "{}"}, true,
         asking(false, "Watch", false)},
        {"sign-in", {"org.freedesktop.Application.ActivateAction", "sign-in", "@av []", "{}"}, true,
         asking(true, std::nullopt, false)},
        {"activate", {"org.freedesktop.Application.Activate", "{}"}, true, LaunchRequest{}},
        {"open a store link", {"org.freedesktop.Application.Open", "['https://apps.apple.com/app/id9']", "{}"}, true,
         asking(false, std::nullopt, true, "https://apps.apple.com/app/id9")},
        {"open a file: only the window", {"org.freedesktop.Application.Open", "['file:///etc/passwd']", "{}"}, true,
         LaunchRequest{}},
        {"unknown action", {"org.freedesktop.Application.ActivateAction", "quit", "@av []", "{}"}, false, std::nullopt},
        {"section without a title", {"org.freedesktop.Application.ActivateAction", "section", "@av []", "{}"}, false,
         std::nullopt},
        {"section with a number", {"org.freedesktop.Application.ActivateAction", "section", "[<7>]", "{}"}, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        std::vector<std::string> argv{"/usr/bin/gdbus", "call", "--session", "--dest", name.toStdString(),
                                      "--object-path", path, "--method"};
        argv.insert(argv.end(), c.call.begin(), c.call.end());
        // gdbus waits for this thread's answer, so it runs on a worker. The environment entry
        // points --session at the private bus instead of the desktop's.
        TestKit::Run run = offThread([&] {
            return TestKit::runProgram(argv, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}, std::nullopt, 30s);
        });
        // Runs the queued requests before the checks; without it an accepted call would seem to
        // have had no effect.
        QCoreApplication::sendPostedEvents();
        // gdbus ends with a status other than 0 when it gets an error reply.
        EXPECT_EQ(run.status == 0, c.answered) << run.out << run.err;
        if (!c.answered) {
            EXPECT_NE(run.err.find("InvalidArgs"), std::string::npos) << run.err;
        }
        if (c.request) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0], *c.request);
        } else {
            // A refused call must not reach the handler, not even as a plain request to show the
            // window.
            EXPECT_TRUE(received.empty());
        }
    }
}

TEST_F(AppInstanceBusTest, EachDatabaseHasItsOwnInstanceAndAQuitFreesTheName) {
    AppInstance first(address, name);
    AppInstance elsewhere(address, "com.quenfold.ostralyn.Data_fedcba9876543210");
    EXPECT_EQ(first.claim(), AppInstance::Claim::owned);
    EXPECT_EQ(elsewhere.claim(), AppInstance::Claim::owned);
    // Ownership belongs to the AppInstance and not to the process: a second one in this same
    // program is told that the name is taken.
    AppInstance second(address, name);
    EXPECT_EQ(second.claim(), AppInstance::Claim::running);
    first.release();
    AppInstance third(address, name);
    // Also shows that second did not wait in line for the name. D-Bus would have passed the name
    // on to a queued claimant at the release, and third would then find it running.
    EXPECT_EQ(third.claim(), AppInstance::Claim::owned);
}

TEST_F(AppInstanceBusTest, WithoutABusOrAnAnsweringOwnerAStartRunsAlone) {
    // With no address there is nothing to claim, so the start runs alone, and a hand-over fails
    // without waiting.
    AppInstance noBus(std::nullopt, name);
    EXPECT_EQ(noBus.claim(), AppInstance::Claim::alone);
    EXPECT_FALSE(noBus.handOver({}, {}));

    TestKit::TempDir dir;
    // An address that leads nowhere counts the same as having none, so a stale setting cannot keep
    // the program from starting.
    AppInstance deadBus("unix:path=" + QString::fromStdString((dir / "none").string()), name);
    EXPECT_EQ(deadBus.claim(), AppInstance::Claim::alone);

    // A name held by something that serves no such interface: the hand-over
    // fails at once instead of waiting.
    QDBusConnection squatter = QDBusConnection::connectToBus(address, "squatter");
    ASSERT_TRUE(squatter.interface()->registerService(name).isValid());
    AppInstance later(address, name);
    // Claiming looks only at whether the name is taken, so the stranger passes for a running
    // instance. That it is none shows only when the hand-over fails, and the caller must be ready
    // for that.
    EXPECT_EQ(later.claim(), AppInstance::Claim::running);
    EXPECT_FALSE(offThread([&] { return later.handOver({}, {}); }));
    // Qt keeps named connections in a list of its own, so this one has to be dropped by name
    // before the bus goes away.
    QDBusConnection::disconnectFromBus("squatter");
}

}  // namespace
