#pragma once
// Collation keys for byte strings in the system code page, in the user's
// locale order. They come from ICU itself, set up as QCollator sets it up,
// so they order exactly as QCollator would, without a QString and a key
// object per value; comparing two keys' bytes compares their texts.
#include <QLocale>

#include <string>
#include <string_view>

struct UCollator;

class CollationKeys {
public:
    explicit CollationKeys(const QLocale& locale);
    ~CollationKeys();
    CollationKeys(const CollationKeys&) = delete;
    CollationKeys& operator=(const CollationKeys&) = delete;

    // Appends the key of `value` to `keys` and returns its length.
    size_t Append(std::string_view value, std::string& keys);

private:
    UCollator* icu_ = nullptr;   // none in the C locale
    std::u16string text_;        // a value as UTF-16 while its key is built
};
