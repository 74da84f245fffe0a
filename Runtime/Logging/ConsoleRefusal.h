// Why the process refuses to go on (a missing or unusable file or folder):
// printed at its own console level, so the print hook sees it as any other
// text (the system log keeps it) and what reaches the terminal goes to
// standard error.
#pragma once

constexpr int kConsoleRefusalLevel = 6;
void PrintConsoleRefusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
