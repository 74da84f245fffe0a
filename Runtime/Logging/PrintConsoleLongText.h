// Printing a text longer than one console line allows.
#pragma once
#include <cstddef>

// Prints `text` through PrintConsole in lines of at most 1023 characters
// (the line end included).
void PrintConsoleLongText(const char* text, size_t length);
