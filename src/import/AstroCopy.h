#pragma once
// Astro's database is someone else's file: it is only ever read through a
// private copy, attached read-only so nothing stored inside it can run.

#include <filesystem>
#include <string>

class EngineDatabase;

namespace AstroImport {

// A fresh 0700 folder "<prefix><8 characters>" in `work` holding copies of
// the database and its "-wal" and "-shm" companions; removed on destruction.
class AstroCopy {
public:
    // Throws the file system's error when the folder cannot be made, and
    // Engine::Failure("Ostralyn couldn't copy Astro's database: …") when a copy fails.
    AstroCopy(const std::filesystem::path& source, const std::filesystem::path& work, const std::string& prefix);
    ~AstroCopy();
    AstroCopy(const AstroCopy&) = delete;
    AstroCopy& operator=(const AstroCopy&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / "Model.sqlite"; }

private:
    std::filesystem::path folder_;
};

// The copy attached to a connection as the read-only schema "astro", with
// trusted_schema off while it is attached; detached and restored on destruction.
// The connection must not be inside a transaction that read "astro" by then.
class AstroAttachment {
public:
    // Throws the database layer's Engine::Failure when the attach fails.
    AstroAttachment(EngineDatabase& db, const std::filesystem::path& file);
    ~AstroAttachment();
    AstroAttachment(const AstroAttachment&) = delete;
    AstroAttachment& operator=(const AstroAttachment&) = delete;

private:
    void release();

    EngineDatabase& db_;
    bool trusted_ = true;
    bool attached_ = false;
};

}  // namespace AstroImport
