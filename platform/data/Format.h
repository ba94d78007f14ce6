#pragma once
// Text formatting over byte strings in the system code page.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

// One argument of Format: an integer, a floating-point number or a string.
class FormatArg {
public:
    FormatArg(int v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<int64_t>(v)) {}
    FormatArg(double v) : value_(static_cast<long double>(v)) {}
    FormatArg(long double v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v)) {}
    FormatArg(std::string v) : value_(std::move(v)) {}

    const std::variant<int64_t, long double, std::string>& Value() const { return value_; }

private:
    std::variant<int64_t, long double, std::string> value_;
};

// Formats with "%[-][width][.precision]type", type one of:
//   d  an integer; the precision is the least number of digits;
//   n  a number with the locale's thousands and decimal separators and
//      `precision` decimals (2 by default), a remaining 5 rounding away
//      from zero;
//   f  the same without thousands separators;
//   s  a string;
//   %  a percent sign.
// The result is right-aligned in `width` bytes, left-aligned with "-".
// Raises Exception for a bad format or an argument of the wrong kind.
std::string Format(const char* format, std::initializer_list<FormatArg> args);

// The text without blanks and control characters at either end.
std::string Trim(const std::string& text);
