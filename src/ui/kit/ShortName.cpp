/*
 * Cuts an app name at the earliest of five separator characters, then at the first spaced hyphen
 * in what is left, and trims spaces and tabs.
 */
#include "ui/kit/ShortName.h"

#include <QString>

std::string shortName(const std::string& name) {
    QString text = QString::fromStdString(name);
    qsizetype cut = text.size();
    for (QChar separator : {QChar(u':'), QChar(u'|'), QChar(u'\u2013'), QChar(u'\u2014'), QChar(u'\u30FB')}) {
        qsizetype at = text.indexOf(separator);
        if (at >= 0 && at < cut) cut = at;
    }
    text = text.left(cut);
    // The hyphen needs a space on both sides, so "Wi-Fi Map - Finder" gives "Wi-Fi Map".
    qsizetype dash = text.indexOf(QStringLiteral(" - "));
    if (dash >= 0) text = text.left(dash);
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.mid(begin, end - begin).toStdString();
}
