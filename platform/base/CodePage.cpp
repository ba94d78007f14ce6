#include "platform/base/CodePage.h"

#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

namespace {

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

// Converts with iconv, replacing what cannot be converted by `replacement`
// (in the target encoding) and skipping the offending input: a whole
// character when the input is UTF-8, else one byte.
std::string convert(const char* to, const char* from, const char* input, size_t length,
                    const std::string& replacement, bool utf8Input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(input, length);
    std::string out;
    out.resize(length * 4 + 16);
    char* in = const_cast<char*>(input);
    size_t inLeft = length;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: one bad character; mark it and go on.
        const size_t skip = utf8Input ? utf8Length(in, inLeft) : 1;
        in += skip;
        inLeft -= skip;
        if (outLeft < replacement.size() + 16) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2 + replacement.size());
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        outPtr = std::copy(replacement.begin(), replacement.end(), outPtr);
        outLeft -= replacement.size();
    }
    out.resize(out.size() - outLeft);
    iconv_close(cd);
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
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

QString FromSystemBytes(const std::string& bytes)
{
    const std::string codeset = SystemCodeset();
    if (isUtf8(codeset))
        return utf8ToString(bytes.data(), bytes.size());
    const std::string utf8 = convert("UTF-8", codeset.c_str(), bytes.data(), bytes.size(), "\xEF\xBF\xBD", false);
    return utf8ToString(utf8.data(), utf8.size());
}

std::string ToSystemBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string codeset = SystemCodeset();
    if (isUtf8(codeset))
        return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
    return convert(codeset.c_str(), "UTF-8", utf8.constData(), static_cast<size_t>(utf8.size()), "?", true);
}

std::string SystemText(const char* utf8)
{
    return ToSystemBytes(QString::fromUtf8(utf8));
}
