/*
 * Rethrows the exception being handled to find its type and text, then logs it or prints it as a
 * Qt warning.
 */
#include "core/CaughtException.h"

#include "core/LogList.h"

#include <exception>

QString CaughtExceptionText()
{
    try {
        // Outside a catch block this throw would end the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

void ReportCaughtException(TLogList* log, const char* where)
{
    const QString text =
        QStringLiteral("Internal error in %1: %2").arg(QLatin1String(where), CaughtExceptionText());
    if (log)
        log->Add(0, lkError, text);
    else
        qWarning("%s", qPrintable(text));
}
