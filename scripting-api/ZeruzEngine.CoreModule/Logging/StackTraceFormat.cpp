/*
 * Captures managed call stacks and renders them as text, one line per frame. The StackTrace
 * constructor gathers the runtime's current frames without file data; Format walks any trace and
 * adds a source location where a frame has a file name. Format expects projectFolder to use
 * forward slashes already, which is what NormalizeFolder produces.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Logging/StackTraceFormat.h"

#include "platform/managed/ManagedRuntime.h"

namespace System::Diagnostics
{
void StackTrace::Ctor(int32_t skipFrames, bool needFileInfo)
{
    (void)needFileInfo;
    Ctor();
    const std::vector<rt::RuntimeMethod*> frames = RuntimeGetInvocationFrames();
    // A negative skipFrames counts as zero, and one beyond the stack depth leaves the trace empty.
    for (size_t i = skipFrames > 0 ? static_cast<size_t>(skipFrames) : 0; i < frames.size(); ++i)
        m_Frames->Add(rt::New<StackFrame>(frames[i], Ref<String>(nullptr), 0));
}
}  // namespace System::Diagnostics

namespace ZeruzEngine
{
namespace StackTraceFormat
{
namespace
{
const char kNamespaceSeparator[] = ".";
const char kMemberSeparator[] = ":";  // also between file and line
const char kOpen[] = " (";
const char kListSeparator[] = ", ";
const char kClose[] = ")";  // also after the location
const char kLocationOpen[] = " (at ";
const char kLineEnd[] = "\n";

// Frames of the logging machinery itself get no location.
bool Excluded(const rt::RuntimeClass* type, const rt::RuntimeMethod* method)
{
    const std::string& name = type->name;
    const std::string& ns = type->ns;
    // Matches by exact namespace and class name, so a renamed logging class has to be renamed here
    // too.
    if (ns == "ZeruzEngine" && (name == "Debug" || name == "Logger" || name == "DebugLogHandler"))
        return true;
    if (ns == "ZeruzEngine.Assertions" && name == "Assert")
        return true;
    return ns == "ZeruzEngine" && name == "Application" && method->name == "CallLogCallback";
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement is not scanned again. from must
    // not be empty, or the loop would not end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}
}  // namespace

std::string NormalizeFolder(const std::string& folder)
{
    std::string s = folder;
    ReplaceAll(s, "\\", "/");
    return s;
}

// A frame comes out as "Game.Player:Hit (Int32, String) (at Assets/Player.cs:12)" and a line end.
// Parameter types appear without their namespace.
std::string Format(System::Diagnostics::StackTrace* trace, const std::string& projectFolder)
{
    std::string out;
    out.reserve(255);
    if (trace == nullptr)
        Api::RaiseNullReference();
    for (int32_t i = 0; i < trace->get_FrameCount(); ++i)
    {
        System::Diagnostics::StackFrame* frame = trace->GetFrame(i).Get();
        // Frames without a method or class are left out entirely, so the text can have fewer lines
        // than the trace has frames.
        if (frame == nullptr || frame->m_Method == nullptr)
            continue;
        const rt::RuntimeMethod* method = frame->m_Method;
        const rt::RuntimeClass* type = method->klass;
        if (type == nullptr)
            continue;
        if (!type->ns.empty())
            out += type->ns + kNamespaceSeparator;
        out += type->name + kMemberSeparator + method->name + kOpen;
        for (size_t p = 0; p < method->params.size(); ++p)
        {
            if (p > 0)
                out += kListSeparator;
            const rt::RuntimeType* t = method->params[p];
            out += t != nullptr && t->klass != nullptr ? t->klass->name : std::string("?");
        }
        out += kClose;
        std::string file = Api::Text(frame->m_FileName.Get());
        if (!file.empty() && !Excluded(type, method))
        {
            // Only the comparison uses the normalised path. Swapping one slash for another keeps
            // the length, so the same count can be cut from the original: "C:\proj\Assets\A.cs"
            // with folder "C:/proj/" leaves "Assets\A.cs".
            if (!projectFolder.empty() && NormalizeFolder(file).compare(0, projectFolder.size(), projectFolder) == 0)
                file = file.substr(projectFolder.size());
            out += kLocationOpen + file + kMemberSeparator + std::to_string(frame->m_LineNumber) + kClose;
        }
        out += kLineEnd;
    }
    return out;
}
}  // namespace StackTraceFormat
}  // namespace ZeruzEngine

ZERUZ_REGISTER(System::Diagnostics::StackFrame)
ZERUZ_REGISTER(System::Diagnostics::StackTrace)
