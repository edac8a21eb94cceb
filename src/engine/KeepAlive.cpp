/*
 * Keeps one process-wide atomic flag, so threads can set and read it without a lock.
 */
#include "engine/KeepAlive.h"

#include <atomic>

namespace KeepAlive {
namespace {

std::atomic<bool> running{false};

}  // namespace

void setHeadless(bool headless) { running = headless; }

bool headless() { return running; }

}  // namespace KeepAlive
