// A wrapper whose engine call is not registered raises
// MissingMethodException with the call's signature.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

TEST(IMGUIApiUnbound, AMissingEngineCallRaisesMissingMethodException)
{
    RegisterAllInternalCalls();
    std::string message;
    EXPECT_EQ(apitest::Thrown([] { ZeruzEngine::GUI::get_enabled(); }, &message), "MissingMethodException");
    EXPECT_NE(message.find("ZeruzEngine.GUI::get_enabled"), std::string::npos) << message;
}
