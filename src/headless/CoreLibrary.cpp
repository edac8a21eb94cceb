// The library the engine executable opens for what it needs of QtCore
// (CoreCalls.h); only its entry is exported.

#include "headless/CoreCalls.h"
#include "settings/UserSettings.h"
#include "ui/kit/UserMessage.h"

extern "C" __attribute__((visibility("default"))) const CoreCalls::Calls* ostralyn_core_calls() {
    static const CoreCalls::Calls calls{UserSettings::text,
                                        static_cast<std::string (*)(std::exception_ptr)>(UserMessage::plain)};
    return &calls;
}
