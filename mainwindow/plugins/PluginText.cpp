/*
 * Converts between QString and the plug-in interface's texts as UTF-16, with the length passed
 * explicitly in both directions.
 */
#include "mainwindow/plugins/PluginText.h"

TPluginText::TPluginText(const QString& text) : Text(Make(text)) {}

QString TPluginText::ToString(const kv_char* text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qsizetype(kv_text_length(text)));
}

kv_text TPluginText::Make(const QString& text)
{
    return kv_text_alloc(reinterpret_cast<const kv_char*>(text.utf16()), uint32_t(text.size()));
}
