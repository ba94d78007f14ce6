#pragma once
// The error classes the components raise. A handler that lets one escape ends
// there; the application's error report shows the message and the program
// goes on (see Application.h).
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The media player's errors: device texts, or "No MCI device open".
class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened; the message names the file and the reason.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A control that cannot take what it is given (the memo's capacity).
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
