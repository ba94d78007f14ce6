#include "platform/base/CodePage.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

namespace {

// The locale's codeset, ASCII when the locale names none.
const char* localeCodeset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

bool isUtf8(const std::string& codeset)
{
    return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
}

// How many bytes the UTF-8 character starting at `at` takes, at least 1.
size_t utf8Length(const char* at, size_t left)
{
    const auto lead = static_cast<unsigned char>(*at);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length < left ? length : left;
}

// One converter per direction, opened for the locale's codeset when first
// needed and kept until the codeset changes. Per thread: a converter holds
// state and must not be shared.
class Converters {
public:
    ~Converters() { closeAll(); }

    // The converters for the current codeset; utf8 is set when it is UTF-8
    // and the conversion is the identity.
    Converters& current()
    {
        const char* codeset = localeCodeset();
        if (codeset_ != codeset) {
            closeAll();
            codeset_ = codeset;
            utf8 = isUtf8(codeset_);
        }
        return *this;
    }
    iconv_t toUtf8() { return open(toUtf8_, "UTF-8", codeset_.c_str()); }
    iconv_t fromUtf8() { return open(fromUtf8_, codeset_.c_str(), "UTF-8"); }

    bool utf8 = true;

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    static iconv_t open(iconv_t& cd, const char* to, const char* from)
    {
        if (cd == kNone)
            cd = iconv_open(to, from);
        else
            iconv(cd, nullptr, nullptr, nullptr, nullptr);   // back to the initial state
        return cd;
    }
    void closeAll()
    {
        for (iconv_t* cd : {&toUtf8_, &fromUtf8_})
            if (*cd != kNone) {
                iconv_close(*cd);
                *cd = kNone;
            }
    }
    std::string codeset_;
    iconv_t toUtf8_ = kNone;
    iconv_t fromUtf8_ = kNone;
};

Converters& converters()
{
    thread_local Converters cache;
    return cache.current();
}

// Converts with iconv, replacing what cannot be converted by `replacement`
// (in the target encoding) and skipping the offending input: a whole
// character when the input is UTF-8, else one byte. Output goes through a
// buffer on the stack, so nothing is filled that is not written.
std::string convert(iconv_t cd, const char* input, size_t length, std::string_view replacement, bool utf8Input)
{
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(input, length);
    std::string out;
    out.reserve(length + length / 2 + 8);
    char buffer[4096];
    char* in = const_cast<char*>(input);
    size_t inLeft = length;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = result == static_cast<size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (error == 0 || error == E2BIG)
            continue;
        // EILSEQ or EINVAL: one bad character; mark it and go on.
        const size_t skip = utf8Input ? utf8Length(in, inLeft) : 1;
        in += skip;
        inLeft -= skip;
        out += replacement;
    }
    return out;
}

// A leading byte-order mark is text like any other: it is kept, not dropped
// as QString::fromUtf8 would.
QString utf8ToString(const char* data, size_t size)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(data, static_cast<qsizetype>(size)));
}

}  // namespace

std::string SystemCodeset()
{
    return localeCodeset();
}

QString FromSystemBytes(std::string_view bytes)
{
    Converters& c = converters();
    if (c.utf8)
        return utf8ToString(bytes.data(), bytes.size());
    const std::string utf8 = convert(c.toUtf8(), bytes.data(), bytes.size(), "\xEF\xBF\xBD", false);
    return utf8ToString(utf8.data(), utf8.size());
}

std::string ToSystemBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Converters& c = converters();
    if (c.utf8)
        return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
    return convert(c.fromUtf8(), utf8.constData(), static_cast<size_t>(utf8.size()), "?", true);
}

std::string SystemText(const char* utf8)
{
    return ToSystemBytes(QString::fromUtf8(utf8));
}
