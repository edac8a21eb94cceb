/*
 * Trims by way of QString, so each end is judged by Unicode category instead of by byte; text made
 * only of spaces and tabs comes back empty.
 */
#include "boards/keywords/KWText.h"

#include <QString>

namespace KWText {

std::string trimSpaces(const std::string& text) {
    const QString s = QString::fromStdString(text);
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpace(s[begin])) ++begin;
    while (end > begin && isSpace(s[end - 1])) --end;
    return s.mid(begin, end - begin).toStdString();
}

}  // namespace KWText
