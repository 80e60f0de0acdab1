#pragma once

#include <QString>

class TOptionsForm;
class QWidget;

// The page of the virus scanner run on finished downloads.
void BuildAntivirusPage(TOptionsForm& form, QWidget* sheet);

// The parameters a known scanner takes for a program path, found by its file name; empty for others.
QString KnownScannerParameters(const QString& program);
