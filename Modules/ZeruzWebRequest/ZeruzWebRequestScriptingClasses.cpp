/*
 * Builds the module's table of managed classes and methods from the header's macro list and uses
 * it for two calls from native code into scripts. One turns a redirect location into a URL, the
 * other asks a managed handler whether it accepts a leaf certificate. Both attach the current
 * thread to the scripting domain before they touch managed objects, take their method from the
 * table, and turn a managed exception into false.
 */
#include "Modules/ZeruzWebRequest/ZeruzWebRequestScriptingClasses.h"

#include <cstring>
#include <vector>

#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

const char* const ZeruzWebRequestScriptingClasses::kAssembly = "ZeruzEngine.ZeruzWebRequestModule.dll";

// The same macro list declares the struct's members in the header, so row n here describes member
// n; adding or moving a line there changes both together.
const ScriptingClassSlot ZeruzWebRequestScriptingClasses::kSlots[] = {
#define ZERUZ_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    ZERUZ_ZERUZWEBREQUEST_SCRIPTING_CLASSES(ZERUZ_TABLE_ROW)
#undef ZERUZ_TABLE_ROW
};
const size_t ZeruzWebRequestScriptingClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);

typedef ScriptingClassTableHolder<ZeruzWebRequestScriptingClasses> Table;

ZeruzWebRequestScriptingClasses& GetZeruzWebRequestScriptingClasses() { return Table::Get(); }
void BuildZeruzWebRequestScriptingClasses() { Table::Build(); }
void ReleaseZeruzWebRequestScriptingClasses() { Table::Release(); }
bool IsZeruzWebRequestScriptingClassesBuilt() { return Table::IsBuilt(); }

bool ResolveRedirectWithScripts(const core::string& url, const core::string& location, core::string& result, core::string& error)
{
    // Runs on a background job: the thread joins the scripting domain for
    // the call.
    ScriptingThreadAttachScope attach;
    ScriptingMethodPtr method = GetZeruzWebRequestScriptingClasses().WebRequestUtils_RedirectTo;
    if (method == nullptr)
    {
        error = "WebRequestUtils.RedirectTo is missing";
        return false;
    }
    ScriptingInvocation call(method);
    call.AddString(url.c_str());
    call.AddString(location.c_str());
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr text = InvokeClassTableMethod(call, &exception);
    // Tested before the null check below, so that the caller gets the script's own message and not
    // the general one about a missing URL.
    if (exception != nullptr)
    {
        ScriptingExceptionInfo info;
        ExtractStringFromException(exception, info);
        error = info.message;
        return false;
    }
    if (text == nullptr)
    {
        error = "WebRequestUtils.RedirectTo gave no URL";
        return false;
    }
    result = ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(text));
    return true;
}

ScriptingCertificateHandler::ScriptingCertificateHandler(ScriptingObjectPtr managed)
{
    // A null object leaves the handle empty; ValidateCertificate then finds no target and rejects.
    if (managed != nullptr)
        ScriptingGCHandleOps::Acquire(m_Managed, managed, kScriptingGCHandleWeak);
}

ScriptingCertificateHandler::~ScriptingCertificateHandler()
{
    if (m_Managed.HasTarget())
        ScriptingGCHandleOps::Release(m_Managed);
}

bool ScriptingCertificateHandler::ValidateCertificate(TlsRef certificates)
{
    TlsErrorState error = TlsErrorStateCreate();
    const TlsRef leaf = TlsCertListGetX509(certificates, 0, &error);
    // The export without a buffer only asks for the size, the next one fills it. An absent leaf
    // makes the first export raise an error, the second then does nothing, and the test below
    // rejects.
    std::vector<uint8_t> der(TlsX509ExportDer(leaf, nullptr, 0, &error));
    TlsX509ExportDer(leaf, der.data(), der.size(), &error);
    if (error.code != 0 || der.empty())
        return false;
    // The shell asks on its connection thread.
    ScriptingThreadAttachScope attach;
    ScriptingObjectPtr managed = m_Managed.HasTarget() ? ScriptingGCHandleOps::GetTarget(m_Managed) : nullptr;
    ScriptingMethodPtr method = GetZeruzWebRequestScriptingClasses().CertificateHandler_ValidateCertificateNative;
    ScriptingClassPtr byteClass = RequireCorlibClass("System", "Byte");
    if (managed == nullptr || method == nullptr || byteClass == nullptr)
        return false;
    ScriptingArrayPtr bytes = ScriptingArrayNew(byteClass, 1, der.size());
    std::memcpy(ScriptingArrayElementPtr(bytes, 0, 1), der.data(), der.size());
    ScriptingInvocation call(managed, method);
    call.AddArray(bytes);
    ScriptingExceptionPtr exception = nullptr;
    const bool accepted = InvokeClassTableMethodBool(call, &exception);
    // A script that threw has given no answer, so the exception is logged and counts as a
    // rejection whatever accepted holds.
    if (exception != nullptr)
    {
        LogScriptingException(exception, 0, nullptr, false);
        return false;
    }
    return accepted;
}
