#pragma once

#include <QString>

class TLogList;

// Called inside a catch block: the text of the exception being handled (its what(), or that its type is
// unknown).
QString CaughtExceptionText();

// Called inside a catch block that carries on regardless: says what it swallowed and where, as an error
// line of the download's log when there is one, else as a warning.
void ReportCaughtException(TLogList* log, const char* where);
