#pragma once
// The keyword board's record read straight from the engine's rows: what
// FeedRecord::decode<KWList> makes of the "list" reply, without writing the
// reply's text and reading it again. It fails where that road fails: an
// engine failure as the reply's Feed::Failure, a cell of the wrong type as
// the decoder's DecodeFailure at the same place.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "engine/Engine.h"
#include "feeds/AppRecords.h"

namespace KWListReader {

// The board of a "list" command; nothing for any other command.
std::optional<KWList> read(const Engine::Command& command, EngineDatabase* database = nullptr,
                           std::stop_token stop = {});

// A board is read in parts of no fewer keywords than this.
constexpr std::size_t kKeywordsPerPart = 500;
// The same record, a large board read in up to `parts` runs of keywords side
// by side, each on its own connection to `database`: the same keywords,
// values and failures as read() gives, in about 1/parts of the time where
// as many cores are free. The record is one picture of the database: a
// write that lands while the runs are read has the board read again, at
// last whole in one transaction.
std::optional<KWList> readParts(const Engine::Command& command, const std::filesystem::path& database,
                                std::size_t parts, std::stop_token stop = {},
                                std::size_t minimum = kKeywordsPerPart);
// The parts worth reading a board in here: the cores this process may run on, at most four.
std::size_t partsHere();

}  // namespace KWListReader
