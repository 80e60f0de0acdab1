#pragma once

#include <QString>

#include "sdk/KelvanePlugin.h"

// A text of the plug-in interface, owned (and freed) by this object.
class TPluginText {
public:
    TPluginText() = default;
    explicit TPluginText(const QString& text);
    ~TPluginText() { kv_text_free(Text); }
    TPluginText(const TPluginText&) = delete;
    TPluginText& operator=(const TPluginText&) = delete;

    // The result variable of a call: whatever a method stores there is freed with this object.
    kv_text* Result() { return &Text; }
    const kv_char* Get() const { return Text; }
    QString ToString() const { return ToString(Text); }
    static QString ToString(const kv_char* text);
    // A new text the receiver frees.
    static kv_text Make(const QString& text);

private:
    kv_text Text = nullptr;
};
