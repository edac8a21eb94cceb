#pragma once
// A reply too large to hold in memory, kept in a temporary file that has no
// name until it is whole, so that a failure part way through leaves nothing
// of it behind to be taken for an answer.

#include <string>

namespace Engine {

class StagedReply {
public:
    StagedReply() = default;
    ~StagedReply();
    StagedReply(const StagedReply&) = delete;
    StagedReply& operator=(const StagedReply&) = delete;

    // Adds a piece. Where no temporary file can be made the pieces stay in
    // memory; a file that cannot take them throws Failure.
    void add(const std::string& piece);
    // Forgets what was added.
    void discard();
    // Writes what was added to `fd`: 0, or the errno of the failed write.
    int copyTo(int fd);

private:
    int file_ = -1;
    bool fileTried_ = false;
    std::string memory_;
};

}  // namespace Engine
