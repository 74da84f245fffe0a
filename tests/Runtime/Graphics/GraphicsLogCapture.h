// Log capture for the graphics tests, with shorthands for the last message.
#pragma once
#include <cstddef>
#include <string>

#include "tests/Runtime/Utilities/LogCapture.h"

// The last captured message, or "" when none was logged.
inline std::string LogLast()
{
    return LogCapture::Entries().empty() ? std::string() : LogCapture::Entries().back().message;
}
inline size_t LogCount() { return LogCapture::Entries().size(); }
