// Writes the seed inputs of the header fuzz target: names and values the
// checks accept and refuse, and "Content-Length" texts.
#include <cstdio>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    const char* const headers[][2] = {
        {"X-Test", "a value"},
        {"content-length", "5"},
        {"Content-Length", "5"},
        {"Sec-X", "1"},
        {"From", "me (a comment)"},
        {"Accept-Language", "en (comment)"},
        {"X-Quoted", "\"a \\\" b\""},
        {"X-Folded", "one\r\n two"},
        {"X-Bare", "one\ntwo"},
        {"X-Tab", "a\tb"},
        {"X-Utf8", "caf\xc3\xa9"},
        {"Bad Name", "v"},
        {"X-Open", "(unclosed"},
    };
    for (const auto& h : headers)
        seeds.Add(0, std::string(h[0]) + std::string(1, '\0') + h[1]);
    for (const char* length : {"42", "  42abc", "-5", "+7", "18446744073709551616", ""})
        seeds.Add(1, length);
    return seeds.Ok() ? 0 : 1;
}
