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

}  // namespace ExportName
