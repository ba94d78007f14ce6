#include "platform/data/CollationKeys.h"

#include "platform/base/CodePage.h"

#include <unicode/ucol.h>

CollationKeys::CollationKeys(const QLocale& locale)
{
    // Tertiary strength, normalization on, numbers as text, punctuation
    // counted, case-sensitive: QCollator's own set-up.
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    icu_ = ucol_open(locale.bcp47Name().replace(u'-', u'_').toLatin1().constData(), &status);
    if (U_SUCCESS(status)) {
        ucol_setAttribute(icu_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(icu_, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
        ucol_setAttribute(icu_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(icu_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    if (U_FAILURE(status) && icu_) {
        ucol_close(icu_);
        icu_ = nullptr;
    }
}

CollationKeys::~CollationKeys()
{
    if (icu_)
        ucol_close(icu_);
}

// The key leaves out ICU's closing NUL: keys hold no other NUL, so comparing
// their bytes and then their lengths orders them as comparing them as C
// strings would.
size_t CollationKeys::Append(std::string_view value, std::string& keys)
{
    // ASCII is the same in every locale codeset and widens byte by byte.
    bool ascii = true;
    for (const char c : value)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const size_t at = keys.size();
    if (!icu_) {
        // The C locale orders by code points: the text's UTF-8 bytes.
        if (ascii)
            keys.append(value);
        else
            keys.append(FromSystemBytes(value).toStdString());
        return keys.size() - at;
    }
    if (ascii) {
        text_.assign(value.begin(), value.end());
    } else {
        const QString text = FromSystemBytes(value);
        text_.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    }
    const auto length = static_cast<int32_t>(text_.size());
    int32_t room = 16 + 3 * length;
    size_t size = 0;
    for (;;) {
        keys.resize(at + static_cast<size_t>(room));
        const int32_t written = ucol_getSortKey(icu_, reinterpret_cast<const UChar*>(text_.data()), length,
                                                reinterpret_cast<uint8_t*>(keys.data() + at), room);
        if (written <= room) {
            size = written > 0 ? static_cast<size_t>(written) - 1 : 0;
            break;
        }
        room = written;
    }
    keys.resize(at + size);
    return size;
}
