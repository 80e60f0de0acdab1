#pragma once

#include <QHash>
#include <QList>
#include <QString>

class TDownloadFileList;
class TDownloadFileData;

// Lower-cased display names and target paths of a list's records, built once so that trying numbered
// names costs one lookup per attempt instead of a walk over the list.
class TTargetIndex {
public:
    explicit TTargetIndex(const TDownloadFileList& list);
    // Indexes (in list order, without repeats) of the records whose display name is `name` or whose
    // target path is `targetPath`, compared without regard to case.
    QList<int> Candidates(const QString& name, const QString& targetPath) const;

private:
    QHash<QString, QList<int>> ByName;
    QHash<QString, QList<int>> ByTarget;
};

// The numbered form of a display name: "a.zip" -> "a[n].zip"; a base already ending in "[k]" continues
// from k + 1. `number` answers the first number to try.
QString NumberedFileName(const QString& displayName, int& number, QString& base, QString& extension);
