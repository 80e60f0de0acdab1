#pragma once

#include <QString>
#include <memory>

// A text that costs one pointer while it is empty. A record of the download list has many texts that
// nearly every record leaves empty (a login, a referer, a comment, a pending name); a QString would cost
// 24 bytes each even then. It reads as a const QString&; the QString is made when a non-empty text is
// assigned and freed again when an empty one is, so an empty text never holds anything.
class TCompactText {
public:
    TCompactText() = default;
    explicit TCompactText(const QString& text) { Assign(text); }
    TCompactText(const TCompactText& other) { Assign(other.Text()); }
    TCompactText(TCompactText&&) noexcept = default;
    ~TCompactText() = default;

    TCompactText& operator=(const TCompactText& other)
    {
        if (this != &other)
            Assign(other.Text());
        return *this;
    }
    TCompactText& operator=(TCompactText&&) noexcept = default;
    TCompactText& operator=(const QString& text)
    {
        Assign(text);
        return *this;
    }
    TCompactText& operator+=(const QString& text)
    {
        Assign(Text() + text);
        return *this;
    }

    operator const QString&() const { return Text(); }
    const QString& Text() const { return Value ? *Value : EmptyText; }
    bool isEmpty() const { return !Value; }
    qsizetype size() const { return Value ? Value->size() : 0; }
    void clear() { Value.reset(); }

    friend bool operator==(const TCompactText& a, const TCompactText& b) { return a.Text() == b.Text(); }
    friend bool operator==(const TCompactText& a, const QString& b) { return a.Text() == b; }
    friend bool operator==(const TCompactText& a, QLatin1StringView b) { return a.Text() == b; }
    friend bool operator==(const TCompactText& a, const char16_t* b) { return a.Text() == QStringView(b); }

private:
    void Assign(const QString& text)
    {
        if (text.isEmpty())
            Value.reset();
        else if (Value)
            *Value = text;
        else
            Value = std::make_unique<QString>(text);
    }

    static inline const QString EmptyText;
    std::unique_ptr<QString> Value;
};
