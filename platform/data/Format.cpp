/*
 * Formats a printf-style pattern with a list of variant arguments, and trims blank and control
 * bytes from text. Format walks the pattern once and takes one FormatArg for each conversion, in
 * order. Integers go through formatInteger. Numbers go through formatNumber, which gets its
 * rounded digits from roundedDigits and then adds the locale's separators. A bad spec, or an
 * argument of the wrong kind, ends in badFormat.
 */
#include "platform/data/Format.h"

#include "platform/base/CodePage.h"
#include "platform/base/Exceptions.h"

#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Never returns, so the switch cases that call it need no break and leave no value unset.
[[noreturn]] void badFormat(const char* format)
{
    throw Exception(std::string("Format '") + format + "' invalid or incompatible with argument");
}

// The digits of |value| rounded to `decimals` places, a remaining 5 rounding
// away from zero. Works on the 18 significant decimal digits of the value, as
// a decimal conversion of an extended value gives them, so exact halves such
// as 0.25 round up and nothing is rounded twice in binary.
void roundedDigits(long double value, int decimals, std::string& integerPart, std::string& fraction)
{
    char buffer[64];
    // The sign is dropped here and put back by formatNumber; 17 digits after the point give 18
    // significant digits.
    std::snprintf(buffer, sizeof buffer, "%.17Le", value < 0 ? -value : value);
    // buffer: d.ddddddddddddddddde[+-]xx
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = std::atoi(p + 1);
    // Place the decimal point: `pointAt` digits before it.
    int pointAt = exponent + 1;
    // A value below 0.1 gets leading zeros, so 0.004 (exponent -3, pointAt -2) becomes "004..."
    // with the point at 0.
    if (pointAt < 0) {
        digits.insert(0, static_cast<size_t>(-pointAt), '0');
        pointAt = 0;
    }
    // Padding makes sure the digit after the last kept one always exists to decide the rounding.
    if (static_cast<int>(digits.size()) < pointAt + decimals + 1)
        digits.append(static_cast<size_t>(pointAt + decimals + 1) - digits.size(), '0');
    const size_t keep = static_cast<size_t>(pointAt + decimals);
    // For example, 0.25 to 1 decimal gives digits "25...", pointAt 0 and keep 1; digits[1] is '5',
    // so "2" becomes "3" and the result is 0.3.
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = static_cast<int>(keep) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        // Every kept digit was 9: 99.5 to 0 decimals turns "99" into "00", then a leading 1 makes
        // "100" with the point one place further right.
        if (i < 0) {
            digits.insert(0, 1, '1');
            ++pointAt;
        }
    }
    integerPart = digits.substr(0, static_cast<size_t>(pointAt));
    fraction = digits.substr(static_cast<size_t>(pointAt));
    const auto nonZero = integerPart.find_first_not_of('0');
    integerPart = nonZero == std::string::npos ? "0" : integerPart.substr(nonZero);
}

std::string formatNumber(long double value, int decimals, bool groups)
{
    std::string integerPart, fraction;
    roundedDigits(value, decimals, integerPart, fraction);
    // A negative value that rounds to all zeros, such as -0.001 to 2 decimals, is printed without
    // a minus.
    const bool zero = (integerPart + fraction).find_first_not_of('0') == std::string::npos;
    const QLocale locale;
    if (groups) {
        const std::string separator = ToSystemBytes(locale.groupSeparator());
        // Separators go in from the right, so positions not yet reached do not move: "1234567"
        // gets one at 4, then one at 1, giving "1,234,567".
        for (int i = static_cast<int>(integerPart.size()) - 3; i > 0; i -= 3)
            integerPart.insert(static_cast<size_t>(i), separator);
    }
    std::string text = integerPart;
    if (decimals > 0)
        text += ToSystemBytes(locale.decimalPoint()) + fraction;
    return (value < 0 && !zero) ? "-" + text : text;
}

std::string formatInteger(int64_t value, int precision)
{
    // The value is negated in unsigned arithmetic, so the most negative int64_t gets its magnitude
    // without overflow.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (precision > static_cast<int>(digits.size()))
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    // The sign goes before the zero padding: -42 at precision 5 gives "-00042".
    return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::string Format(const char* format, std::initializer_list<FormatArg> args)
{
    std::string out;
    auto next = args.begin();
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // A lone '%' at the end leaves p on the terminator, which no conversion accepts, so it
        // raises.
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        const bool left = *p == '-';
        if (left)
            ++p;
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9')
                precision = precision * 10 + (*p++ - '0');
        }
        if (next == args.end())
            badFormat(format);
        const auto& value = next->Value();
        ++next;
        std::string text;
        switch (*p) {
        case 'd':
        case 'D':
            if (!std::holds_alternative<int64_t>(value))
                badFormat(format);
            text = formatInteger(std::get<int64_t>(value), precision);
            break;
        case 'n':
        case 'N':
        case 'f':
        case 'F': {
            long double number;
            // The number conversions accept an integer argument, but %d does not accept a
            // floating-point one.
            if (const auto* f = std::get_if<long double>(&value))
                number = *f;
            else if (const auto* i = std::get_if<int64_t>(&value))
                number = static_cast<long double>(*i);
            else
                badFormat(format);
            text = formatNumber(number, precision < 0 ? 2 : precision, *p == 'n' || *p == 'N');
            break;
        }
        case 's':
        case 'S':
            if (!std::holds_alternative<std::string>(value))
                badFormat(format);
            text = std::get<std::string>(value);
            if (precision >= 0 && text.size() > static_cast<size_t>(precision))
                text.resize(static_cast<size_t>(precision));
            break;
        default:
            badFormat(format);
        }
        // Text already as wide as `width` or wider is left as it is, never cut.
        if (text.size() < static_cast<size_t>(width)) {
            const std::string fill(static_cast<size_t>(width) - text.size(), ' ');
            text = left ? text + fill : fill + text;
        }
        out += text;
    }
    return out;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Bytes are compared as unsigned so that bytes of 0x80 and above, parts of multi-byte
    // characters, are kept; only bytes up to the space are cut.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}
