// Stack traces as the engine's log shows them: one line per frame,
// "Namespace.Type:Method(ParamType, ...)" and, where the frame knows its file,
// " (at file:line)".
#pragma once
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace System::Diagnostics
{
struct StackFrame : Object
{
    rt::RuntimeMethod* m_Method;
    Ref<String> m_FileName;
    int32_t m_LineNumber;

    void Ctor(rt::RuntimeMethod* method, Ref<String> fileName, int32_t lineNumber)
    {
        m_Method = method;
        m_FileName = fileName;
        m_LineNumber = lineNumber;
    }
    Ref<String> GetFileName() { return m_FileName; }
    int32_t GetFileLineNumber() { return m_LineNumber; }
    ZERUZ_CLASS(StackFrame, Object, "mscorlib.dll", "System.Diagnostics", "StackFrame")
    {
        b.Field("m_FileName", &StackFrame::m_FileName, rt::kFieldPrivate).Field("m_LineNumber", &StackFrame::m_LineNumber, rt::kFieldPrivate);
    }
};

struct StackTrace : Object
{
    Ref<Collections::Generic::List<Ref<StackFrame>>> m_Frames;

    void Ctor() { m_Frames = rt::New<Collections::Generic::List<Ref<StackFrame>>>(); }
    // The methods the calling thread is inside, skipping the innermost
    // `skipFrames` (the runtime knows no file information).
    void Ctor(int32_t skipFrames, bool needFileInfo);
    int32_t get_FrameCount() { return m_Frames->get_Count(); }
    Ref<StackFrame> GetFrame(int32_t index) { return m_Frames->get_Item(index); }
    ZERUZ_CLASS(StackTrace, Object, "mscorlib.dll", "System.Diagnostics", "StackTrace")
    {
        b.Field("m_Frames", &StackTrace::m_Frames, rt::kFieldPrivate);
    }
};
}  // namespace System::Diagnostics

namespace ZeruzEngine
{
namespace StackTraceFormat
{
// The project folder with its separators made uniform ("\\" -> "/").
std::string NormalizeFolder(const std::string& folder);
// The text of a stack trace; file names under projectFolder are shown
// relative to it.
std::string Format(System::Diagnostics::StackTrace* trace, const std::string& projectFolder);
}  // namespace StackTraceFormat
}  // namespace ZeruzEngine
