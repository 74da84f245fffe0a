// A wrapper whose engine call is not registered raises
// MissingMethodException with the call's signature.  The program carries
// the engine's GUI bindings, so the case takes the call's entry point away
// once every call is registered.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

TEST(IMGUIApiUnbound, AMissingEngineCallRaisesMissingMethodException)
{
    RegisterAllInternalCalls();
    RegisterInternalCall("ZeruzEngine.GUI::get_enabled", nullptr);
    std::string message;
    EXPECT_EQ(apitest::Thrown([] { ZeruzEngine::GUI::get_enabled(); }, &message), "MissingMethodException");
    EXPECT_NE(message.find("ZeruzEngine.GUI::get_enabled"), std::string::npos) << message;
}
