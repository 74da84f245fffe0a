#pragma once

#include <cstdlib>
#include <string>

namespace zeruz_test
{
// Points the player's preferences at a folder of the test's own while it
// lives, and puts back what was there before.
class ScopedSandbox
{
public:
    explicit ScopedSandbox(const std::string& root)
    {
        const char* old = getenv("ZERUZ_SANDBOX_ROOT");
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        ::setenv("ZERUZ_SANDBOX_ROOT", root.c_str(), 1);
    }
    ~ScopedSandbox()
    {
        if (m_Had)
            ::setenv("ZERUZ_SANDBOX_ROOT", m_Old.c_str(), 1);
        else
            ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    ScopedSandbox(const ScopedSandbox&) = delete;
    ScopedSandbox& operator=(const ScopedSandbox&) = delete;

private:
    bool m_Had = false;
    std::string m_Old;
};
}  // namespace zeruz_test
