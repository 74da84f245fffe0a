// The demo scripts' log lines: a fixed prefix, then printf-style text,
// through the engine's log so that player tests can pick them out.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
inline void DemoLogV(const char* prefix, const char* format, va_list args)
{
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%s", prefix);
    std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, args);
    ZeruzEngine::Debug::Log(rt::NewString(line));
}

// A float as printf's variadic arguments take it.
inline double DemoLogNumber(float v)
{
    return static_cast<double>(v);
}

__attribute__((format(printf, 2, 3))) inline void DemoLogF(const char* prefix, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DemoLogV(prefix, format, args);
    va_end(args);
}
}  // namespace Game
