#pragma once

#include <QByteArray>

// Conversions between the five single-byte Cyrillic code pages; only the 64 letters А..Я, а..я move, every
// other byte (Ё, ё, digits, Latin, punctuation) passes unchanged.
enum TCyrillicCodePage { cpCp866 = 0, cpIso88595 = 1, cpKoi8r = 2, cpMacCyrillic = 3, cpWin1251 = 4 };

// Converts one byte from one code page to another.
unsigned char ConvertCyrillicChar(unsigned char c, int fromPage, int toPage);
// The number 1..20 of the conversion from one page to another (0 for the same page).
int CyrillicConversionNumber(int fromPage, int toPage);

unsigned char Cp866ToIso88595Char(unsigned char c);
unsigned char Cp866ToKoi8rChar(unsigned char c);
unsigned char Cp866ToMacCyrillicChar(unsigned char c);
unsigned char Cp866ToWin1251Char(unsigned char c);
unsigned char Iso88595ToCp866Char(unsigned char c);
unsigned char Iso88595ToKoi8rChar(unsigned char c);
unsigned char Iso88595ToMacCyrillicChar(unsigned char c);
unsigned char Iso88595ToWin1251Char(unsigned char c);
unsigned char Koi8rToCp866Char(unsigned char c);
unsigned char Koi8rToIso88595Char(unsigned char c);
unsigned char Koi8rToMacCyrillicChar(unsigned char c);
unsigned char Koi8rToWin1251Char(unsigned char c);
unsigned char MacCyrillicToCp866Char(unsigned char c);
unsigned char MacCyrillicToIso88595Char(unsigned char c);
unsigned char MacCyrillicToKoi8rChar(unsigned char c);
unsigned char MacCyrillicToWin1251Char(unsigned char c);
unsigned char Win1251ToCp866Char(unsigned char c);
unsigned char Win1251ToIso88595Char(unsigned char c);
unsigned char Win1251ToKoi8rChar(unsigned char c);
unsigned char Win1251ToMacCyrillicChar(unsigned char c);

// Applies conversion 1..20 (1-4 from CP866, 5-8 from ISO-8859-5, 9-12 from KOI8-R, 13-16 from Mac
// Cyrillic, 17-20 from Windows-1251, each to the other four pages in page order) to every byte; any other
// number leaves the text unchanged.
QByteArray ConvertCyrillicText(const QByteArray& text, int conversion);
