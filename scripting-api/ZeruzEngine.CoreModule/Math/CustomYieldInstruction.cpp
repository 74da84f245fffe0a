#include "scripting-api/ZeruzEngine.CoreModule/Math/CustomYieldInstruction.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
namespace
{
float RealtimeSinceStartup()
{
    typedef float (*Fn)();
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Time::get_realtimeSinceStartup()")();
}
}  // namespace

void WaitForSecondsRealtime::Ctor(float time)
{
    m_WaitUntilTime = -1.0f;
    CustomYieldInstruction::Ctor();
    m_WaitTime = time;
}

bool WaitForSecondsRealtime::get_keepWaiting()
{
    if (m_WaitUntilTime < 0.0f)
        m_WaitUntilTime = RealtimeSinceStartup() + m_WaitTime;
    float now = RealtimeSinceStartup();
    bool waiting = now < m_WaitUntilTime;
    if (!waiting)
        m_WaitUntilTime = -1.0f;
    return waiting;
}
}  // namespace ZeruzEngine
