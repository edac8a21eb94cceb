#pragma once
// The keyword board's record read straight from the engine's rows: what
// FeedRecord::decode<KWList> makes of the "list" reply, without writing the
// reply's text and reading it again. It fails where that road fails: an
// engine failure as the reply's Feed::Failure, a cell of the wrong type as
// the decoder's DecodeFailure at the same place.

#include <optional>
#include <stop_token>

#include "engine/Engine.h"
#include "feeds/AppRecords.h"

namespace KWListReader {

// The board of a "list" command; nothing for any other command.
std::optional<KWList> read(const Engine::Command& command, EngineDatabase* database = nullptr,
                           std::stop_token stop = {});

}  // namespace KWListReader
