// A check inside a scenario that runs in a child process (an exit or death
// expectation): a failed check names its line and ends the child with
// status 10, which the parent's expectation then reports.
#pragma once
#include <cstdio>
#include <cstdlib>

#define CHECK(cond)                                                            \
    do                                                                         \
    {                                                                          \
        if (!(cond))                                                           \
        {                                                                      \
            fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond); \
            exit(10);                                                          \
        }                                                                      \
    } while (0)
