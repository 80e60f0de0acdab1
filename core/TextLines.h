#pragma once

#include <QString>
#include <QStringList>

// Splitting texts into lines in one pass over the text (a chain of replacements of the line breaks moves
// the rest of the text once per thousand breaks, which grows with the square of a long text).

enum class TLineBreaks {
    Any,      // CR LF, a lone LF and a lone CR each end a line
    LineFeed, // CR LF and a lone LF end a line; a lone CR stays in it
};

// The lines of a text. A text that ends in a line break ends with an empty line, as splitting at the
// breaks gives.
QStringList SplitTextLines(const QString& text, TLineBreaks breaks);
// The text with every line break (CR LF, LF or CR) written as CR LF.
QString WithCrLfLineBreaks(const QString& text);
