#pragma once
// Reading a file that a command names as its input: only a regular file (a
// link is followed) and only up to a size that fits the job, so a FIFO, a
// device or an endless file never blocks or fills the memory.

#include <cstddef>
#include <string>

namespace Engine {

// The bytes of the regular file at `path`, at most `capMiB` MiB. Anything
// else throws Failure: "The file “PATH” couldn’t be opened: …" when it is
// missing or not a regular file, "… couldn’t be read: …" when it is larger.
std::string readInputFile(const std::string& path, std::size_t capMiB);

// Standard input to its end, at most `capMiB` MiB; more fails as above, with
// "-" as the file's name.
std::string readStandardInput(std::size_t capMiB);

}  // namespace Engine
