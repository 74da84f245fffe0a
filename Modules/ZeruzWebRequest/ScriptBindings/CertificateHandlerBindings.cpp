// The engine side of the web-request module's internal call: the managed
// certificate handler drops its reference on the native handler it holds
// in its first field ("_zeruz_self" when there is none).
#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
void CertificateHandler_Release(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        if (self == nullptr)
        {
            *exception = CreateArgumentNullException("_zeruz_self");
            return 0;
        }
        if (CertificateHandler* handler = BindingSelfRecord<CertificateHandler>(self, exception))
            handler->Release();
        return 0;
    });
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Networking.CertificateHandler::Release", CertificateHandler_Release)
