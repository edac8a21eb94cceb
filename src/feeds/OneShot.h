#pragma once
// A one-shot timer owned by a QObject: runs the work once after the delay
// on the owner's thread; the returned function stops it. Board models use
// it wherever their tests do not inject timers of their own.

#include <chrono>
#include <functional>

class QObject;

namespace OneShot {

std::function<void()> after(QObject* owner, std::chrono::milliseconds delay, std::function<void()> work);

}  // namespace OneShot
