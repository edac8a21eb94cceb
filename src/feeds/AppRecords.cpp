/*
 * Derives the label an app is shown under, trimming only spaces and tabs.
 */
#include "feeds/AppRecords.h"

#include <QString>
#include <QStringList>

std::string AppRow::label() const {
    if (shortName) return *shortName;
    // Empty parts are skipped, so ": Notes" yields "Notes", and a name of nothing but colons is
    // returned whole.
    QStringList pieces = QString::fromStdString(name).split(u':', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return name;
    QString first = pieces.front();
    qsizetype begin = 0, end = first.size();
    while (begin < end && (first[begin] == u' ' || first[begin] == u'\t')) ++begin;
    while (end > begin && (first[end - 1] == u' ' || first[end - 1] == u'\t')) --end;
    return first.mid(begin, end - begin).toStdString();
}
