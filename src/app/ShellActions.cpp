#include "app/ShellActions.h"

#include <QString>

namespace ExportName {

std::string suggested(const std::string& label, const std::string& cc) {
    std::string name = label + " " + QString::fromStdString(cc).toUpper().toStdString() + " keywords.csv";
    std::string clean;
    for (char c : name)
        if (c != '/' && c != '\0') clean += c;
    // Every leading dot goes: one removed dot must not leave another hidden name.
    std::size_t start = clean.find_first_not_of('.');
    return start == std::string::npos ? std::string() : clean.substr(start);
}

std::string written(std::optional<std::int64_t> rows, const std::string& path) {
    if (!rows) return "Exported the keywords to " + path + ".";
    return "Exported " + std::to_string(*rows) + (*rows == 1 ? " keyword" : " keywords") + " to " + path + ".";
}

}  // namespace ExportName
