// The certificate handler's internal call over the scripting host's test
// environment: a managed object holding the native handler in its first
// field, as the managed handler does.
#include <gtest/gtest.h>

#include <string>

#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace
{
struct HandlerOwner : System::Object
{
    void* m_Ptr;
    ZERUZ_CLASS(HandlerOwner, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.Tests", "HandlerOwner")
    {
        // Registers the field under its managed name, so the scripting host knows the object's
        // layout.
        b.Field("m_Ptr", &HandlerOwner::m_Ptr, rt::kFieldPrivate);
    }
};

struct Counted : CertificateHandler
{
    // No connection is made in this test, so this answer is not used.
    bool ValidateCertificate(TlsRef) override { return false; }
};

// Looks the call up by its managed signature, as a script's call would be resolved, so
// RegisterAllInternalCalls must have run before.
void Release(void* self)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Networking.CertificateHandler::Release()")(self);
}

TEST(CertificateHandlerBinding, ReleaseDropsOneReferenceAndRefusesAMissingHandler)
{
    RegisterAllInternalCalls();
    Counted* handler = ZERUZ_NEW(Counted, kMemWebRequest);
    // A new handler has one reference and this adds a second. The release through the binding then
    // leaves 1, and the handler is still alive to be asked for its count.
    handler->AddRef();
    HandlerOwner* owner = rt::New<HandlerOwner>();
    owner->m_Ptr = handler;
    Release(owner);
    EXPECT_EQ(handler->GetRefCount(), 1);

    owner->m_Ptr = nullptr;
    // Two ways to have no handler: an object whose field is null, and no object at all. Both must
    // throw the same exception and name the same parameter.
    for (void* self : {static_cast<void*>(owner), static_cast<void*>(nullptr)})
    {
        try
        {
            Release(self);
            // Reached only when Release returned without throwing.
            ADD_FAILURE() << "no exception";
        }
        catch (System::ArgumentNullException* e)
        {
            ASSERT_NE(e->m_paramName.Get(), nullptr);
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self");
        }
    }
    // The refused calls must not have touched the count; the last Release then frees the handler.
    EXPECT_EQ(handler->GetRefCount(), 1);
    handler->Release();
}
}  // namespace

ZERUZ_REGISTER(HandlerOwner)
