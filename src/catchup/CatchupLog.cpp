#include "catchup/CatchupLog.h"

#include "base/LogFile.h"
#include "engine/EngineDatabase.h"

namespace CatchupLog {

std::filesystem::path location() { return EngineDatabase::defaultURL().parent_path() / "rank-catchup.log"; }

void write(const std::filesystem::path& file, const std::string& message, std::chrono::system_clock::time_point date) {
    // Without the database's folder there is nothing to log about.
    LogFile::append(file, LogFile::timeStamp(date) + " " + message, LogFile::Folder::mustExist, 256000);
}

}  // namespace CatchupLog
