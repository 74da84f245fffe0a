// The legacy input manager's quit request: set together with the exit code
// by the scripts' quit and read by the shell after each frame.
#pragma once

class InputManager
{
public:
    void RequestQuit(int exitCode)
    {
        m_ShouldQuit = true;
        m_QuitRequested = true;
        m_ExitCode = exitCode;
    }
    bool ShouldQuit() const { return m_ShouldQuit || m_QuitRequested; }
    int GetExitCode() const { return m_ExitCode; }
    void ResetQuit()
    {
        m_ShouldQuit = false;
        m_QuitRequested = false;
        m_ExitCode = 0;
    }

private:
    bool m_ShouldQuit = false;
    bool m_QuitRequested = false;
    int m_ExitCode = 0;
};

InputManager& GetInputManager();
