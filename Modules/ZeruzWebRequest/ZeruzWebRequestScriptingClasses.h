// The ZeruzWebRequest module's table of the managed classes and methods it reaches by
// name in "ZeruzEngine.ZeruzWebRequestModule.dll": X(slot, is method, lookup, namespace, class, method).
#pragma once
#include <type_traits>

#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Strings/String.h"

#include "Runtime/Scripting/ScriptingClassTable.h"

#define ZERUZ_ZERUZWEBREQUEST_SCRIPTING_CLASSES(X) \
    X(CertificateHandler_ValidateCertificateNative, true, kRequired, "ZeruzEngine.Networking", "CertificateHandler", "ValidateCertificateNative") \
    X(DownloadHandler_ReceiveData, true, kOptional, "ZeruzEngine.Networking", "DownloadHandler", "ReceiveData") \
    X(DownloadHandler_GetProgress, true, kOptional, "ZeruzEngine.Networking", "DownloadHandler", "GetProgress") \
    X(DownloadHandler_CompleteContent, true, kOptional, "ZeruzEngine.Networking", "DownloadHandler", "CompleteContent") \
    X(DownloadHandler_ReceiveContentLength, true, kOptional, "ZeruzEngine.Networking", "DownloadHandler", "ReceiveContentLength") \
    X(ZeruzWebRequestAsyncOperation, false, kOptional, "ZeruzEngine.Networking", "ZeruzWebRequestAsyncOperation", nullptr) \
    X(WebRequestUtils_RedirectTo, true, kRequired, "ZeruzEngineInternal", "WebRequestUtils", "RedirectTo")

struct ZeruzWebRequestScriptingClasses
{
#define ZERUZ_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    ZERUZ_ZERUZWEBREQUEST_SCRIPTING_CLASSES(ZERUZ_TABLE_SLOT)
#undef ZERUZ_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
static_assert(sizeof(ZeruzWebRequestScriptingClasses) == 7 * sizeof(void*), "7 slots");

ZeruzWebRequestScriptingClasses& GetZeruzWebRequestScriptingClasses();
void BuildZeruzWebRequestScriptingClasses();
void ReleaseZeruzWebRequestScriptingClasses();
bool IsZeruzWebRequestScriptingClassesBuilt();

// The managed redirect helper (WebRequestUtils.RedirectTo) from any thread:
// the location as an absolute URL in result, or false with the exception's
// message in error.
bool ResolveRedirectWithScripts(const core::string& url, const core::string& location, core::string& result, core::string& error);

// The native side of a script's certificate handler: hands the leaf's DER
// bytes to the managed handler's ValidateCertificateNative.  The managed
// object holds this handler's reference, so this one holds the managed
// object weakly; once it is gone every certificate is rejected.
class ScriptingCertificateHandler : public CertificateHandler
{
public:
    explicit ScriptingCertificateHandler(ScriptingObjectPtr managed);
    ~ScriptingCertificateHandler() override;
    bool ValidateCertificate(TlsRef certificates) override;

private:
    ScriptingGCHandle m_Managed;
};
