/*
 * Checks the bridge that passes check, cancel and toggle calls to whichever board is attached and
 * holds that board's state. The board's id decides ownership: attach() takes over from an earlier
 * board, while push() and detach() count only when they carry the current owner's id. This lets
 * two boards overlap during a change without the old one disturbing the new.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/KeywordsBridge.h"

namespace {

// Counts the calls that reach one board. The handlers capture this, so they must not be called
// after the Board is gone, and a copy's calls would still be counted on the original if its
// handlers were taken from there.
struct Board {
    QUuid id = QUuid::createUuid();
    int checks = 0, cancels = 0, toggles = 0;
    KeywordsBridge::Handlers handlers() {
        return {[this] { ++checks; }, [this] { ++cancels; }, [this] { ++toggles; }};
    }
};

KeywordsBridge::State loadedState(const char* checked) {
    KeywordsBridge::State state;
    state.checked = checked;
    state.canCheck = true;
    return state;
}

TEST(KeywordsBridgeTest, AFreshBridgeIsDetachedAndItsActionsDoNothing) {
    KeywordsBridge bridge;
    EXPECT_FALSE(bridge.attached());
    EXPECT_EQ(bridge.owner(), std::nullopt);
    EXPECT_EQ(bridge.state(), KeywordsBridge::State{});
    // With no handlers set, these calls must simply return.
    bridge.check();
    bridge.cancel();
    bridge.toggle();
}

TEST(KeywordsBridgeTest, AnAttachedBoardGetsTheChromesCallsAndPublishesItsState) {
    KeywordsBridge bridge;
    std::vector<bool> published;
    int stateChanges = 0;
    // Connected before attach(), or its signals would be missed.
    QObject::connect(&bridge, &KeywordsBridge::attachedChanged, [&](bool on) { published.push_back(on); });
    QObject::connect(&bridge, &KeywordsBridge::stateChanged, [&] { ++stateChanges; });
    Board a;
    bridge.attach(a.id, a.handlers(), loadedState("Checked today"));
    EXPECT_TRUE(bridge.attached());
    EXPECT_EQ(bridge.owner(), a.id);
    EXPECT_EQ(bridge.state().checked, "Checked today");
    bridge.check();
    bridge.cancel();
    bridge.toggle();
    EXPECT_EQ(a.checks, 1);
    EXPECT_EQ(a.cancels, 1);
    EXPECT_EQ(a.toggles, 1);
    EXPECT_EQ(published, std::vector<bool>{true});
    EXPECT_EQ(stateChanges, 1);
}

TEST(KeywordsBridgeTest, HandOverKeepsTheNewBoardWhenTheOldOneDetachesOrPushesLate) {
    KeywordsBridge bridge;
    std::vector<bool> published;
    QObject::connect(&bridge, &KeywordsBridge::attachedChanged, [&](bool on) { published.push_back(on); });
    Board a, b;
    bridge.attach(a.id, a.handlers(), loadedState("A"));
    bridge.attach(b.id, b.handlers(), loadedState("B"));
    // Both late calls carry A's id, but B owns the bridge by now, so neither may change anything.
    bridge.push(a.id, loadedState("A late"));
    bridge.detach(a.id);
    EXPECT_TRUE(bridge.attached());
    EXPECT_EQ(bridge.owner(), b.id);
    EXPECT_EQ(bridge.state().checked, "B");
    bridge.check();
    EXPECT_EQ(a.checks, 0);
    EXPECT_EQ(b.checks, 1);
    // Attaching over an attached board announces nothing new.
    EXPECT_EQ(published, std::vector<bool>{true});

    bridge.push(b.id, loadedState("B pushed"));
    EXPECT_EQ(bridge.state().checked, "B pushed");
}

TEST(KeywordsBridgeTest, AMatchingDetachResetsEverything) {
    KeywordsBridge bridge;
    Board a;
    bridge.attach(a.id, a.handlers(), loadedState("A"));
    bridge.detach(QUuid::createUuid());
    EXPECT_TRUE(bridge.attached());
    EXPECT_EQ(bridge.state().checked, "A");

    bridge.detach(a.id);
    EXPECT_FALSE(bridge.attached());
    EXPECT_EQ(bridge.owner(), std::nullopt);
    EXPECT_EQ(bridge.state(), KeywordsBridge::State{});
    // The handlers must be dropped along with the state, so this call no longer reaches the board.
    bridge.check();
    EXPECT_EQ(a.checks, 0);
}

}  // namespace
