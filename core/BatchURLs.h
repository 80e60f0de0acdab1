#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// A series of addresses from one template: every run of "$" takes a counter, as zero-padded digits or
// as one letter (A to Z, then a to z).
struct TBatchTemplate {
    QString Template;
    bool Letters = false;
    int From = 0;
    int To = 0;
    int Step = 1; // kept at 1 or more, so every series ends
    QChar FromChar = u'A';
    QChar ToChar = u'z';
};

// How many candidates the template yields (before invalid ones are dropped).
qint64 BatchSize(const TBatchTemplate& batch);
// The valid addresses in generation order.
QStringList BatchURLs(const TBatchTemplate& batch);
