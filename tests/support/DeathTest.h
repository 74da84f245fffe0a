// Death tests match what the child wrote to stderr; the engine's console goes
// to stdout, so these forms send the child's stdout to stderr first.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#define ZERUZ_STDOUT_TO_STDERR() (fflush(stdout), dup2(2, 1))

#define ZERUZ_EXPECT_DEATH(statement, regex) \
    EXPECT_DEATH({ ZERUZ_STDOUT_TO_STDERR(); statement; }, regex)
#define ZERUZ_EXPECT_EXIT(statement, predicate, regex) \
    EXPECT_EXIT({ ZERUZ_STDOUT_TO_STDERR(); statement; }, predicate, regex)
