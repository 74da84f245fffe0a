// Programming errors of the shell: an assertion failure names the method, the
// source file and a description, then stops the process.
#pragma once

[[noreturn]] void ShellAssertionFailure(const char* method, const char* sourceFile, const char* description);

#define ZERUZ_SHELL_ASSERT(cond, method, sourceFile, description) \
    do                                                            \
    {                                                             \
        if (!(cond))                                              \
            ShellAssertionFailure(method, sourceFile, description); \
    } while (0)
