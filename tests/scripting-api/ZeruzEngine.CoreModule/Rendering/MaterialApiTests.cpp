// Materials through the managed API over the real engine, its bindings and
// the player loop.
#include <gtest/gtest.h>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

System::String* MaterialApiText(const char* text)
{
    return rt::NewString(text);
}

// A built shader of two passes and a float property "_Glow".
::Shader* MakeMaterialApiShader()
{
    ::Shader* shader = static_cast<::Shader*>(
        Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = "Api/Lit";
    SerializedProperty glow;
    glow.m_Name = "_Glow";
    glow.m_Type = 2;
    glow.m_DefValue[0] = 0.25f;
    form.m_PropInfo.m_Props.push_back(glow);
    SerializedSubShader sub;
    for (int p = 0; p < 2; ++p)
    {
        SerializedPass pass;
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram program;
            program.m_GpuProgramType = stage == 1 ? 23 : 24;
            pass.m_Programs[stage].m_SubPrograms.push_back(program);
        }
        sub.m_Passes.push_back(pass);
    }
    form.m_SubShaders.push_back(sub);
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}

class MaterialApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        m_Shader = MakeMaterialApiShader();
        m_ManagedShader = static_cast<Z::Shader*>(static_cast<System::Object*>(BindingObjectResultForTest(m_Shader)));
    }
    void TearDown() override
    {
        behaviourtest::ResetWorld();
        DestroySingleObject(m_Shader);
    }
    static ScriptingObjectPtr BindingObjectResultForTest(Object* o);
    ::Shader* m_Shader = nullptr;
    Ref<Z::Shader> m_ManagedShader;
};
}  // namespace

#include "Runtime/Export/BindingFrame.h"

namespace
{
ScriptingObjectPtr MaterialApi::BindingObjectResultForTest(Object* o)
{
    return BindingObjectResult(o);
}

TEST_F(MaterialApi, MadeForAShaderItReadsAndWritesThroughTheEngine)
{
    ASSERT_TRUE(m_ManagedShader);
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->get_shader()->GetInstanceID(), m_Shader->GetInstanceID());
    EXPECT_TRUE(material->HasProperty(MaterialApiText("_Glow")));
    EXPECT_FLOAT_EQ(material->GetFloat(MaterialApiText("_Glow")), 0.25f);
    material->SetFloat(MaterialApiText("_Glow"), 0.75f);
    ::Material* native = static_cast<::Material*>(material->m_CachedPtr);
    EXPECT_FLOAT_EQ(native->GetSavedProperties().m_Floats.at(FastPropertyName("_Glow").index), 0.75f);
    material->SetColor(MaterialApiText("_Tint"), Z::Color(0.5f, 0.25f, 1, 1));
    EXPECT_FLOAT_EQ(material->GetColor(MaterialApiText("_Tint")).g, 0.25f);
    material->EnableKeyword(MaterialApiText("API_ON"));
    EXPECT_TRUE(material->IsKeywordEnabled(MaterialApiText("API_ON")));
    material->DisableKeyword(MaterialApiText("API_ON"));
    EXPECT_FALSE(material->IsKeywordEnabled(MaterialApiText("API_ON")));
    EXPECT_EQ(material->get_passCount(), 2);

    Ref<Z::Material> copy = rt::New<Z::Material>(material);
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->GetFloat(MaterialApiText("_Glow")), 0.75f);
    Z::Object::DestroyImmediate(copy.Get());
    Z::Object::DestroyImmediate(material.Get());
}

TEST_F(MaterialApi, PassesOutsideTheRangeAreRejectedWithTheMessage)
{
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    static_cast<::Material*>(material->m_CachedPtr)->SetName("ApiMat");
    behaviourtest::LogCapture log;
    EXPECT_FALSE(material->SetPass(3));
    EXPECT_EQ(log.Count("Trying to access pass 3, but material 'ApiMat' subshader (0) has only 2 valid passes."), 1u);
    Z::Object::DestroyImmediate(material.Get());
}

TEST_F(MaterialApi, NullArgumentsAndDestroyedMaterialsRaise)
{
    std::string message;
    EXPECT_EQ(Thrown([] { rt::New<Z::Material>(Ref<Z::Shader>(nullptr)); }), "ArgumentNullException");
    EXPECT_EQ(Thrown([] { rt::New<Z::Material>(Ref<Z::Material>(nullptr)); }), "ArgumentNullException");
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    Z::Object::DestroyImmediate(material.Get());
    EXPECT_EQ(Thrown([&] { material->GetFloat(MaterialApiText("_Glow")); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { material->SetPass(0); }), "NullReferenceException");

    behaviourtest::LogCapture log;
    Ref<Z::Material> fromText = rt::New<Z::Material>(Ref<System::String>(MaterialApiText("Shader \"X\" {}")));
    EXPECT_EQ(log.Count("Trying to create a material from string - this is no longer supported."), 1u);
    if (fromText)
        Z::Object::DestroyImmediate(fromText.Get());
}

// The materials array handed to scripts: each native material appears as
// its wrapper (made when it has none yet), a missing one as null.
TEST_F(MaterialApi, NativeMaterialsBecomeAManagedMaterialArray)
{
    ScriptingClassProxy* proxy = FindScriptingClassProxy("::Scripting::ZeruzEngine::MaterialProxy");
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(proxy->klass, nullptr);
    Ref<Z::Material> wrapped = rt::New<Z::Material>(m_ManagedShader);
    ::Material* first = static_cast<::Material*>(wrapped->m_CachedPtr);
    ::Material* second = static_cast<::Material*>(
        Object::Produce(TypeOf<::Material>(), TypeOf<::Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(second, nullptr);

    Object* natives[] = {first, nullptr, second};
    ScriptingArrayPtr array = ScriptingObjectArrayFromNative(proxy->klass, natives, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassGet(proxy->klass, 1));
    ASSERT_EQ(ScriptingArrayLength(array), 3u);
    auto element = [&](uintptr_t i) { return *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, i, sizeof(void*))); };
    EXPECT_EQ(element(0), static_cast<ScriptingObjectPtr>(static_cast<System::Object*>(wrapped.Get())));
    EXPECT_EQ(element(1), nullptr);
    ASSERT_NE(element(2), nullptr);
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(element(2)), second);
    EXPECT_EQ(ScriptingObjectGetClass(element(2)), proxy->klass);
    EXPECT_EQ(element(2), BindingObjectResult(second)) << "the new wrapper is the material's own";

    EXPECT_EQ(ScriptingArrayLength(ScriptingObjectArrayFromNative(proxy->klass, natives, 0)), 0u);
    std::string message;
    EXPECT_EQ(Thrown([&] { ScriptingObjectArrayFromNative(nullptr, natives, 3); }, &message), "ArgumentException");
    EXPECT_EQ(message, "Cannot unmarshal. No scripting class type for element!");
    DestroySingleObject(second);
    Z::Object::DestroyImmediate(wrapped.Get());
}
}  // namespace

namespace
{
TEST_F(MaterialApi, IntsVectorsAndOffsetsTravelTheirPaths)
{
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    material->SetInt(MaterialApiText("_Glow"), -3);
    EXPECT_EQ(material->GetFloat(Z::Shader::PropertyToID(MaterialApiText("_Glow"))), -3.0f);

    const int32_t tint = Z::Shader::PropertyToID(MaterialApiText("_Tint"));
    material->SetVector(tint, Z::Vector4(1, 2, 3, 4));
    const Z::Color c = material->GetColor(tint);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 2.0f);
    EXPECT_EQ(c.b, 3.0f);
    EXPECT_EQ(c.a, 4.0f);

    const int32_t mainTex = Z::Shader::PropertyToID(MaterialApiText(Z::Material::kMainTextureName));
    material->SetTextureScale(mainTex, Z::Vector2(4, 8));
    material->SetTextureOffset(mainTex, Z::Vector2(0.5f, 0.25f));
    const Z::Vector2 offset = material->GetTextureOffset(mainTex);
    EXPECT_EQ(offset.x, 0.5f);
    EXPECT_EQ(offset.y, 0.25f);
    material->set_mainTextureScale(Z::Vector2(2, 2));
    EXPECT_EQ(material->GetTextureOffset(mainTex).y, 0.25f) << "the scale keeps the offset";

    material->set_color(Z::Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(material->GetColor(MaterialApiText(Z::Material::kMainColorName)).b, 0.75f);
    EXPECT_EQ(material->get_color().g, 0.5f);
    EXPECT_FALSE(material->get_mainTexture());
    Z::Object::DestroyImmediate(material.Get());
}

TEST_F(MaterialApi, ACopyOfADestroyedMaterialRaisesAndBindsNothing)
{
    Ref<Z::Material> source = rt::New<Z::Material>(m_ManagedShader);
    Z::Object::DestroyImmediate(source.Get());
    // The raw object first, then its constructor, as creation runs them.
    Z::Material* copy = static_cast<Z::Material*>(rt::NewObject(rt::ClassOf<Z::Material>()));
    EXPECT_EQ(Thrown([&] { copy->Ctor(source); }), "ArgumentNullException");
    EXPECT_EQ(copy->m_CachedPtr, nullptr);
}

TEST_F(MaterialApi, SetPassAtThePassCountLogsAndFails)
{
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    static_cast<::Material*>(material->m_CachedPtr)->SetName("Counted");
    const int32_t count = material->get_passCount();
    behaviourtest::LogCapture log;
    EXPECT_FALSE(material->SetPass(count));
    EXPECT_EQ(log.Count("Trying to access pass 2, but material 'Counted' subshader (0) has only 2 valid passes."), 1u);
    Z::Object::DestroyImmediate(material.Get());
}
}  // namespace
