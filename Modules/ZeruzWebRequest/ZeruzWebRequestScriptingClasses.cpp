#include "Modules/ZeruzWebRequest/ZeruzWebRequestScriptingClasses.h"

#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

const char* const ZeruzWebRequestScriptingClasses::kAssembly = "ZeruzEngine.ZeruzWebRequestModule.dll";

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
