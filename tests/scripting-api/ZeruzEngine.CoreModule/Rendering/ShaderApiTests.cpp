/*
 * Checks that a property name passed through the scripting call resolves to the same id as the
 * same text interned directly in the engine, and that special names keep their fixed ids.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/FastPropertyName.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "tests/support/StaticInitializerEnvironment.h"

ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

namespace
{
int32_t EngineId(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name.index;
}

TEST(ShaderApi, PropertyToIDInternsThroughTheEngine)
{
    using ZeruzEngine::Shader;
    // Null yields -1 while the empty string further down yields 0, so callers can tell the two
    // apart.
    EXPECT_EQ(Shader::PropertyToID(nullptr), -1);
    const int32_t colour = Shader::PropertyToID(rt::NewString("_ApiColor"));
    EXPECT_GT(colour, 0);
    EXPECT_EQ(EngineId("_ApiColor"), colour);
    EXPECT_EQ(Shader::PropertyToID(rt::NewString("_ApiColor")), colour);
    EXPECT_EQ(Shader::PropertyToID(rt::NewString("")), 0);
    EXPECT_EQ(static_cast<uint32_t>(Shader::PropertyToID(rt::NewString("glstate_light2_position"))), 0x4000000Au);
    EXPECT_EQ(Shader::PropertyToID(rt::NewString("<noninit>")), -1);
    // Managed text reaches the registry as UTF-8.
    const int32_t accented = Shader::PropertyToID(rt::NewString("_Farbe\xc3\xa9"));
    // Going back from id to name shows that the two-byte character survived the conversion.
    FastPropertyName back;
    back.index = accented;
    EXPECT_STREQ(back.GetName(), "_Farbe\xc3\xa9");
}
} // namespace
