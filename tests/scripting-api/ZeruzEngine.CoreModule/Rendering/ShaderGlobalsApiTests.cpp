// Global shader values and keywords, property blocks and passes through the
// managed API over the real engine and its bindings.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/BuiltinPropertyNameTables.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/ComputeShader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/support/ManagedCollect.h"

// The texture library's class registration (its header's names clash with
// the property sheet's).
void RegisterTexture2DClass();

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

System::String* GlobalsText(const char* text)
{
    return rt::NewString(text);
}

// Compares the bits, without tolerance: this suits values that are only passed through, and it
// would tell 0.0 from -0.0. A value that went through arithmetic needs a tolerant comparison
// instead.
bool SameVector(const ShaderVector4f& a, const ShaderVector4f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Fixture for cases that write process-wide shader state. It copies the built-in value store, the
// keyword set and the global property sheet before a case and puts them back afterwards, so cases
// can run in any order. A case that changes other global state, such as the quality manager
// pointer or the console callback, has to undo that itself.
class ShaderGlobalsApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        // The copies are taken after the world reset, so they hold exactly the state the case
        // starts from.
        m_SavedStore = GetBuiltinValueStore();
        m_SavedKeywords = GetDefaultPassContext().keywords;
        m_SavedGlobals.CopyFrom(GetGlobalShaderProperties());
    }
    void TearDown() override
    {
        // Assigning through the returned references overwrites the shared objects in place, so
        // whoever refers to them sees the restored values.
        GetBuiltinValueStore() = m_SavedStore;
        GetDefaultPassContext().keywords = m_SavedKeywords;
        // What a case set globally would otherwise be there for the next one.
        GetGlobalShaderProperties().CopyFrom(m_SavedGlobals);
        behaviourtest::ResetWorld();
    }
    BuiltinValueStore m_SavedStore;
    ShaderKeywordSet m_SavedKeywords;
    // Needs a memory label at construction and is filled with CopyFrom, unlike the two members
    // above, which are plainly assigned.
    ShaderPropertySheet m_SavedGlobals{kMemShader};
};

// The id alone decides where a global value goes. Each half therefore checks both places: the one
// that must change and the one that must stay as it was.
TEST_F(ShaderGlobalsApi, BuiltinIdsWriteTheDeviceTablesAndOtherIdsTheGlobalSheet)
{
    ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    const int32_t cameraPos = Z::Shader::PropertyToID(GlobalsText("_WorldSpaceCameraPos"));
    // Built from the number and not from the text, so the classification below is that of the id
    // the managed call returned.
    const FastPropertyName cameraName = [&] { FastPropertyName n; n.index = cameraPos; return n; }();
    ASSERT_TRUE(cameraName.IsBuiltinVector());
    // Other code may already have put properties in the sheet, so the case compares against this
    // count and not against zero.
    const int sheetProperties = sheet.GetPropertyCount();

    BuiltinValueStore& store = GetBuiltinValueStore();
    // Cleared right before the call, so the 1 read afterwards can only come from this one write.
    store.changed = 0;
    Z::Shader::SetGlobalVector(cameraPos, Z::Vector4(1, 2, 3, 4));
    EXPECT_TRUE(SameVector(store.GetVector(cameraName.BuiltinIndex()), ShaderVector4f{1, 2, 3, 4}));
    EXPECT_EQ(store.changed, 1);
    EXPECT_EQ(sheet.GetPropertyCount(), sheetProperties);
    // The find functions answer with a negative number when the sheet has no such property.
    EXPECT_LT(sheet.FindVectorValue(cameraName), 0);

    // A built-in matrix: the 64 bytes land in the matrix table.
    const char* matrixText = builtin_names::kNames[builtin_names::kPerDrawMatrixCount + builtin_names::kVectorCount];
    // The name is picked by position, just past the per-draw matrices and the vectors in the name
    // table. The assertion that follows confirms that this position really holds a matrix, so a
    // reordered table fails here and not in a confusing way later.
    const int32_t matrixId = Z::Shader::PropertyToID(GlobalsText(matrixText));
    ASSERT_EQ(static_cast<uint32_t>(matrixId) & FastPropertyName::kKindMask, FastPropertyName::kBuiltinMatrixBits) << matrixText;
    store.changed = 0;
    Z::Matrix4x4 m = Z::Matrix4x4::Translate(Z::Vector3(5, 6, 7));
    Z::Shader::SetGlobalMatrix(matrixId, m);
    // The low bits of the id are the position in the matrix table, once the kind bits are masked
    // off.
    EXPECT_EQ(std::memcmp(&store.GetMatrix(static_cast<int>(matrixId & FastPropertyName::kIndexMask)), &m, 64), 0);
    EXPECT_EQ(store.changed, 1);
    EXPECT_EQ(sheet.GetPropertyCount(), sheetProperties);

    // Ordinary ids and -1 (not a built-in despite its top bits) go to the sheet.
    const ShaderVector4f before = store.GetVector(cameraName.BuiltinIndex());
    // The snapshot above is compared after both writes below, which shows that neither an ordinary
    // id nor -1 spilled into the device's vector table.
    const int32_t tint = Z::Shader::PropertyToID(GlobalsText("_ApiGlobalTint"));
    Z::Shader::SetGlobalVector(tint, Z::Vector4(0.5f, 0.25f, 0.125f, 1));
    EXPECT_TRUE(SameVector(sheet.GetVectorByName(FastPropertyName("_ApiGlobalTint")), ShaderVector4f{0.5f, 0.25f, 0.125f, 1}));
    Z::Shader::SetGlobalVector(-1, Z::Vector4(9, 9, 9, 9));
    // A default-constructed name carries the id -1, so it finds the value that was just stored
    // under -1.
    EXPECT_GE(sheet.FindVectorValue(FastPropertyName()), 0);
    EXPECT_TRUE(SameVector(store.GetVector(cameraName.BuiltinIndex()), before));

    // The overload taking a name has to end in the same sheet as the one taking an id.
    Z::Shader::SetGlobalMatrix(GlobalsText("_ApiGlobalMatrix"), m);
    EXPECT_GE(sheet.FindPropertyOfKind(FastPropertyName("_ApiGlobalMatrix"), kShaderPropMatrix), 0);

    Z::Shader::SetGlobalFloat(GlobalsText("_ApiGlobalFloat"), 0.75f);
    // Looks the property up by name and kind together, so a value stored under the right name but
    // as another type would not be found.
    const int floatIndex = sheet.FindPropertyOfKind(FastPropertyName("_ApiGlobalFloat"), kShaderPropFloat);
    ASSERT_GE(floatIndex, 0);
    EXPECT_FLOAT_EQ(sheet.GetFloat(floatIndex), 0.75f);
}

TEST_F(ShaderGlobalsApi, TexturesAndVectorArraysGoToTheGlobalSheet)
{
    ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    // Has to run before the lookup by name below, which can only find registered classes.
    RegisterTexture2DClass();
    const RuntimeTypeRecord* textureType = FindTypeByName("Texture2D");
    ASSERT_NE(textureType, nullptr);
    // Produced from the runtime type record, because the texture class itself is not declared
    // here.
    Object* texture = Object::Produce(textureType, textureType, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(texture, nullptr);
    // Gives the managed object that stands for the native one. The handle keeps it for the calls
    // below, while the native texture is still destroyed by hand.
    Ref<Z::Texture> managed = static_cast<Z::Texture*>(static_cast<System::Object*>(BindingObjectResult(texture)));
    ASSERT_TRUE(managed);
    Z::Shader::SetGlobalTexture(GlobalsText("_ApiGlobalTex"), managed);
    // FindProperty returns an offset into the sheet, which is what GetTextureBindingAtOffset
    // takes. FindPropertyOfKind, used elsewhere in these cases, returns an index for the other
    // getters, and the two must not be mixed.
    const int offset = sheet.FindProperty(FastPropertyName("_ApiGlobalTex"));
    ASSERT_GE(offset, 0);
    // The device's texture, not the instance id (negative for a texture made
    // at run time, which no device texture answers to).
    TextureBindingFacts facts;
    ASSERT_TRUE(GetTextureBindingFacts(texture->GetInstanceID(), facts));
    EXPECT_NE(facts.textureID, 0);
    EXPECT_EQ(sheet.GetTextureBindingAtOffset(offset).textureId, facts.textureID) << "bound as the texture's device texture";
    // Null is accepted for a global texture: the property stays in the sheet, bound to texture id
    // 0. A property block refuses null instead.
    Z::Shader::SetGlobalTexture(GlobalsText("_ApiGlobalTex"), nullptr);
    // The offset is looked up again, so the check does not depend on the sheet keeping its layout
    // across the second write.
    EXPECT_EQ(sheet.GetTextureBindingAtOffset(sheet.FindProperty(FastPropertyName("_ApiGlobalTex"))).textureId, 0);
    DestroySingleObject(texture);

    Ref<rt::Array<Z::Vector4>> values = rt::NewArray<Z::Vector4>(3);
    for (int i = 0; i < 3; ++i)
        (*values)[i] = Z::Vector4(float(i), float(i) + 0.5f, 0, 1);
    const int32_t arrayId = Z::Shader::PropertyToID(GlobalsText("_ApiGlobalArray"));
    Z::Shader::SetGlobalVectorArray(arrayId, values, 3);
    const int index = sheet.FindPropertyOfKind(FastPropertyName("_ApiGlobalArray"), kShaderPropVector);
    ASSERT_GE(index, 0);
    ASSERT_EQ(sheet.GetArraySize(index), 3);
    // The array lies flat with four floats to a vector, so the y component of element 2 is at 2 *
    // 4 + 1 = 9. The loop stored 2 + 0.5 = 2.5 there.
    EXPECT_FLOAT_EQ(sheet.GetFloatValues(index)[2 * 4 + 1], 2.5f);

    // The count is 0 in both calls, yet the exceptions differ: a null array is reported as such,
    // and an empty one is an invalid argument.
    EXPECT_EQ(Thrown([&] { Z::Shader::SetGlobalVectorArray(arrayId, nullptr, 0); }), "ArgumentNullException");
    EXPECT_EQ(Thrown([&] { Z::Shader::SetGlobalVectorArray(arrayId, rt::NewArray<Z::Vector4>(0), 0); }), "ArgumentException");
}

TEST_F(ShaderGlobalsApi, KeywordsToggleTheirBitInTheGlobalSet)
{
    // A reference to the live set, so each check below sees the effect of the call before it.
    ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
    Z::Shader::EnableKeyword(GlobalsText("API_GLOBAL_FOG"));
    // Asking for the same name again gives the keyword the managed call has just enabled, so the
    // test can look at its bit.
    const ShaderKeyword fog = CreateShaderKeyword("API_GLOBAL_FOG");
    EXPECT_TRUE(keywords.IsEnabled(fog));
    Z::Shader::EnableKeyword(GlobalsText("API_GLOBAL_RIM"));
    Z::Shader::DisableKeyword(GlobalsText("API_GLOBAL_FOG"));
    EXPECT_FALSE(keywords.IsEnabled(fog));
    // The second keyword is still on after the first was switched off, so disabling clears one bit
    // and not the whole set.
    EXPECT_TRUE(keywords.IsEnabled(CreateShaderKeyword("API_GLOBAL_RIM")));
    // A name never enabled is registered and stays off.
    Z::Shader::DisableKeyword(GlobalsText("API_GLOBAL_NEVER"));
    EXPECT_FALSE(keywords.IsEnabled(CreateShaderKeyword("API_GLOBAL_NEVER")));
}

// The managed block holds its native sheet as an untyped pointer and owns exactly one counted
// reference to it. The case works on that count directly, without going through Dispose.
TEST_F(ShaderGlobalsApi, PropertyBlocksOwnOneReferenceToAnEmptySheet)
{
    Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
    ASSERT_TRUE(block);
    ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(block->m_Ptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetPropertyCount(), 0);
    EXPECT_EQ(sheet->GetMemoryLabel().identifier, kMemRenderer.identifier);

    // A second owner keeps the sheet alive past the block's release; the
    // last release frees it (the sanitiser checks nothing leaks or is used
    // after).
    sheet->AddRef();
    // Takes the count from 2 to 1. Without the extra reference this call would free the sheet and
    // the lines below would read freed memory.
    Z::MaterialPropertyBlock::DestroyImpl(sheet);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    // Writing to the sheet shows that it is still usable and not merely still counted.
    sheet->SetFloat(FastPropertyName("_ApiBlockFloat"), 0, 1.0f);
    EXPECT_EQ(sheet->GetPropertyCount(), 1);
    sheet->Release();
    // The block's reference is already gone. Were the pointer left in place, the block's own
    // finalizer or a later Dispose would release the sheet a second time.
    block->m_Ptr = nullptr;
    // Releasing null is allowed and does nothing.
    Z::MaterialPropertyBlock::DestroyImpl(nullptr);
}

// A built shader of `passCount` passes.
::Shader* MakeGlobalsApiShader(int passCount = 1)
{
    ::Shader* shader = static_cast<::Shader*>(
        Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The serialized form is filled in by hand in place of loading a shader asset. It has one
    // subshader, and its passes are all alike, so a case can only tell them apart by their index.
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = "Api/Globals";
    SerializedSubShader sub;
    for (int p = 0; p < passCount; ++p)
    {
        SerializedPass pass;
        // Sets bits 1 and 2, the same two stages the loop below gives a program to. Mask and
        // programs have to agree.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram program;
            // The two stages need different program types, so the value follows the stage.
            program.m_GpuProgramType = stage == 1 ? 23 : 24;
            pass.m_Programs[stage].m_SubPrograms.push_back(program);
        }
        // The pass is copied into the subshader, and the subshader into the form below, so each
        // must be complete before it is pushed.
        sub.m_Passes.push_back(pass);
    }
    form.m_SubShaders.push_back(sub);
    // The awake calls come after the form is complete, the threaded one first, and turn it into
    // the parsed shader that SetPass works with. Passes added to the form later would not be part
    // of that.
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    // The caller owns the shader and has to end it with DestroySingleObject.
    return shader;
}

TEST_F(ShaderGlobalsApi, NegativePassIsRejectedWithTheMessage)
{
    ::Shader* shader = MakeGlobalsApiShader();
    Ref<Z::Shader> managedShader = static_cast<Z::Shader*>(static_cast<System::Object*>(BindingObjectResult(shader)));
    Ref<Z::Material> material = rt::New<Z::Material>(managedShader);
    ASSERT_TRUE(material);
    // The message quotes the material's name, so the name is set on the native material to make
    // the expected text exact.
    static_cast<::Material*>(material->m_CachedPtr)->SetName("GlobalsMat");
    // Capturing starts only now, so messages from building the shader and material are not
    // counted.
    behaviourtest::LogCapture log;
    EXPECT_FALSE(material->SetPass(-1));
    // The message names the subshader by index and gives the number of valid passes, here the
    // single pass of the default shader.
    EXPECT_EQ(log.Count("Trying to access pass -1, but material 'GlobalsMat' subshader (0) has only 1 valid passes."), 1u);
    // The material goes before the shader it uses.
    Z::Object::DestroyImmediate(material.Get());
    DestroySingleObject(shader);
}

TEST_F(ShaderGlobalsApi, SoftVegetationPassesAreSkippedWhileTheQualityLevelHasItOff)
{
    ::Shader* shader = MakeGlobalsApiShader(2);
    ParsedShader* parsed = shader->GetParsedShader();
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->subShaders[0]->passes.size(), 2u);
    // Set on the parsed shader directly, since the helper gives its passes no tags. Only pass 0
    // gets the flag, which leaves pass 1 as the reference to compare with.
    parsed->subShaders[0]->passes[0]->passFlags |= 1;  // tagged to need soft vegetation
    Ref<Z::Shader> managedShader = static_cast<Z::Shader*>(static_cast<System::Object*>(BindingObjectResult(shader)));
    Ref<Z::Material> material = rt::New<Z::Material>(managedShader);
    ASSERT_TRUE(material);

    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    QualitySetting levels[QualitySettings::kDefaultLevelCount];
    // Fills the whole array of default levels, so the array has to have the full count even though
    // only the first level is used.
    QualitySettings::InitializeDefaultLevels(levels);
    levels[0].softVegetation = false;
    quality->m_QualitySettings.push_back(levels[0]);
    // An index into the list that was just filled: with a single entry, 0 is the only valid value.
    quality->m_CurrentQuality = 0;
    // The pass check finds the quality level through the manager context, so the settings have to
    // be installed before the first SetPass.
    SetManagerPtrInContext(kQualitySettings, quality);

    // The untagged pass applies; the tagged one only with soft vegetation on.
    const bool untagged = material->SetPass(1);
    EXPECT_TRUE(untagged);
    EXPECT_FALSE(material->SetPass(0));
    // Changes the installed settings in place. The next SetPass must see it at once, without the
    // manager being set again.
    quality->m_QualitySettings[0].softVegetation = true;
    // Compared with the untagged pass's result, so the soft vegetation switch is the only thing
    // that can make a difference.
    EXPECT_EQ(material->SetPass(0), untagged);

    // The context is cleared before the object is destroyed, so it never points at freed settings.
    // The fixture does not restore this pointer.
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(quality);
    Z::Object::DestroyImmediate(material.Get());
    DestroySingleObject(shader);
}
TEST_F(ShaderGlobalsApi, KernelsAreFoundByNameAndAMissingOneRaises)
{
    // The class has to be registered before an object of it can be produced.
    RegisterComputeShaderClass();
    ::ComputeShader* shader = static_cast<::ComputeShader*>(
        Object::Produce(TypeOf<::ComputeShader>(), TypeOf<::ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(shader, nullptr);
    std::vector<ComputeShaderKernel> kernels(2);
    kernels[0].name = FastPropertyName("ApiKernelMain");
    kernels[1].name = FastPropertyName("ApiKernelBlur");
    // A kernel's index is its position in this list, so Main is 0 and Blur is 1. The checks ask
    // for Blur first, so an answer of always 0 would fail.
    shader->SetKernels(kernels);
    Ref<Z::ComputeShader> managed = static_cast<Z::ComputeShader*>(static_cast<System::Object*>(BindingObjectResult(shader)));
    ASSERT_TRUE(managed);
    EXPECT_EQ(managed->FindKernel(GlobalsText("ApiKernelBlur")), 1);
    EXPECT_EQ(managed->FindKernel(GlobalsText("ApiKernelMain")), 0);

    // The script call raises and leaves the log alone; the engine lookup logs.
    behaviourtest::LogCapture log;
    std::string message;
    EXPECT_EQ(Thrown([&] { managed->FindKernel(GlobalsText("ApiKernelNone")); }, &message), "ArgumentException");
    EXPECT_EQ(message, "Kernel 'ApiKernelNone' not found.");
    // A null name is reported with the same exception as an unknown one.
    EXPECT_EQ(Thrown([&] { managed->FindKernel(nullptr); }), "ArgumentException");
    EXPECT_EQ(log.Count("Kernel 'ApiKernelNone' not found"), 0u);
    // The engine's own lookup reports a missing kernel by returning -1 and logging once, which is
    // the message the script call must avoid.
    EXPECT_EQ(shader->FindKernel(FastPropertyName("ApiKernelNone")), -1);
    EXPECT_EQ(log.Count("Kernel 'ApiKernelNone' not found"), 1u);

    DestroySingleObject(shader);
    // The managed object outlives its native shader. Even a kernel name that used to exist must
    // now raise for the missing native object, not for the name.
    EXPECT_EQ(Thrown([&] { managed->FindKernel(GlobalsText("ApiKernelMain")); }), "NullReferenceException");
}
TEST_F(ShaderGlobalsApi, AnAppliedPassIsKeptForImmediateDrawingUntilItsShaderChanges)
{
    ::Shader* shader = MakeGlobalsApiShader();
    ::Shader* other = MakeGlobalsApiShader();
    Ref<Z::Shader> managedShader = static_cast<Z::Shader*>(static_cast<System::Object*>(BindingObjectResult(shader)));
    Ref<Z::Material> material = rt::New<Z::Material>(managedShader);
    ASSERT_TRUE(material);
    // The record is global and not restored by the fixture, so it is emptied first. What is read
    // after SetPass then comes from this case.
    SetCurrentScriptPass(-1, nullptr);
    ASSERT_TRUE(material->SetPass(0));
    // A copy, not a reference, so the later comparisons would notice a change to the live record.
    const ScriptPassRecord applied = GetCurrentScriptPass();
    // A channel value of 0 or more means that a pass is held, and -1 means that there is none.
    EXPECT_GE(applied.channels, 0);
    EXPECT_EQ(applied.shader, shader);

    // A refused pass and another shader's end leave the record alone.
    behaviourtest::LogCapture log;
    // The shader has a single pass, so index 1 is refused. The capture above takes the message
    // this logs.
    EXPECT_FALSE(material->SetPass(1));
    DestroySingleObject(other);
    EXPECT_EQ(GetCurrentScriptPass().channels, applied.channels);
    EXPECT_EQ(GetCurrentScriptPass().shader, applied.shader);

    Z::Object::DestroyImmediate(material.Get());
    DestroySingleObject(shader);
    // Ending the shader must empty the record, or immediate drawing would go on using a pointer to
    // a destroyed shader.
    EXPECT_EQ(GetCurrentScriptPass().channels, -1);
    EXPECT_EQ(GetCurrentScriptPass().shader, nullptr);
}
}  // namespace

namespace
{
// A parameter name an ArgumentNullException carries, "" when none was raised.
template<class F>
std::string GlobalsNullParameter(F&& f)
{
    try
    {
        f();
    }
    catch (System::ArgumentNullException* e)
    {
        // Other exception types are not caught here and pass out to the test. An exception without
        // a parameter name gives "(none)", which keeps it apart from the empty result of a call
        // that raised nothing.
        return e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : std::string("(none)");
    }
    return std::string();
}

TEST_F(ShaderGlobalsApi, VectorArraysAreCheckedBeforeTheEngineAndColoursTravelAsVectors)
{
    ShaderPropertySheet& sheet = GetGlobalShaderProperties();
    const int32_t id = Z::Shader::PropertyToID(GlobalsText("_ApiCheckedArray"));
    Ref<rt::Array<Z::Vector4>> four = rt::NewArray<Z::Vector4>(4);
    for (int i = 0; i < 4; ++i)
        (*four)[i] = Z::Vector4(float(i), 0, 0, 1);
    // The count of 1 does not matter: the array is checked for null before its length is compared
    // with the count.
    EXPECT_EQ(GlobalsNullParameter([&] { Z::Shader::SetGlobalVectorArray(id, nullptr, 1); }), "values");
    EXPECT_EQ(Thrown([&] { Z::Shader::SetGlobalVectorArray(id, rt::NewArray<Z::Vector4>(0), 0); }), "ArgumentException");
    // Five values are asked of an array of four, so the managed check refuses the call.
    EXPECT_EQ(Thrown([&] { Z::Shader::SetGlobalVectorArray(id, four, 5); }), "ArgumentException");
    EXPECT_LT(sheet.FindPropertyOfKind(FastPropertyName("_ApiCheckedArray"), kShaderPropVector), 0) << "nothing reached the sheet";
    // A count below the length is allowed and stores only the first two of the four vectors.
    Z::Shader::SetGlobalVectorArray(id, four, 2);
    const int index = sheet.FindPropertyOfKind(FastPropertyName("_ApiCheckedArray"), kShaderPropVector);
    ASSERT_GE(index, 0);
    EXPECT_EQ(sheet.GetArraySize(index), 2);
    // A count of 0 reaches the engine and sets nothing; one past the array
    // is refused there before anything is read.
    Z::Shader::SetGlobalVectorArray(id, four, 0);
    // The two vectors stored before are still there, so a count of 0 neither empties nor resizes
    // the array.
    EXPECT_EQ(sheet.GetArraySize(sheet.FindPropertyOfKind(FastPropertyName("_ApiCheckedArray"), kShaderPropVector)), 2);
    // Calls the engine binding directly and so skips the managed checks. Asking for 9 of 4 shows
    // that the binding guards the length itself.
    EXPECT_EQ(Thrown([&] { Z::Shader::SetGlobalVectorArrayImpl(id, four.Get(), 9); }), "ArgumentException");

    // By name a null array fails on its length, after the name became an id.
    EXPECT_EQ(Thrown([&] { Z::Shader::SetGlobalVectorArray(GlobalsText("_ApiNamedNullArray"), nullptr); }), "NullReferenceException");
    // This overload takes no count and passes the array's own length, so all four vectors are
    // stored.
    Z::Shader::SetGlobalVectorArray(GlobalsText("_ApiNamedArray"), four);
    const int named = sheet.FindPropertyOfKind(FastPropertyName("_ApiNamedArray"), kShaderPropVector);
    ASSERT_GE(named, 0);
    EXPECT_EQ(sheet.GetArraySize(named), 4);

    const int32_t colour = Z::Shader::PropertyToID(GlobalsText("_ApiGlobalColour"));
    Z::Shader::SetGlobalColor(colour, Z::Color(0.25f, 0.5f, 0.75f, 1));
    // The colour arrives as the same four floats in order, r to x through a to w, with no
    // conversion in this setup.
    EXPECT_TRUE(SameVector(sheet.GetVectorByName(FastPropertyName("_ApiGlobalColour")), ShaderVector4f{0.25f, 0.5f, 0.75f, 1}));
    Z::Shader::SetGlobalFloat(GlobalsText("_ApiSameFloat"), 1.5f);
    // Name and id lead to the same property, so this write replaces 1.5 and does not add a second
    // value.
    Z::Shader::SetGlobalFloat(Z::Shader::PropertyToID(GlobalsText("_ApiSameFloat")), 2.5f);
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyOfKind(FastPropertyName("_ApiSameFloat"), kShaderPropFloat)), 2.5f);
}

TEST_F(ShaderGlobalsApi, PropertyBlockValuesAndTheirChecks)
{
    Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
    ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(block->m_Ptr);
    const int32_t glow = Z::Shader::PropertyToID(GlobalsText("_ApiBlockGlow"));
    // Reading a property the block does not hold gives zero and raises nothing.
    EXPECT_EQ(block->GetFloat(glow), 0.0f);
    const Z::Color none = block->GetColor(glow);
    EXPECT_EQ(none.r + none.g + none.b + none.a, 0.0f);
    block->SetFloat(GlobalsText("_ApiBlockGlow"), 0.5f);
    EXPECT_EQ(block->GetFloat(glow), 0.5f);
    block->SetVector(GlobalsText("_ApiBlockTint"), Z::Vector4(0.5f, 0.25f, 1, 1));
    // Colours and vectors share one storage, so a value set as a vector can be read as a colour,
    // with g taken from y.
    EXPECT_EQ(block->GetColor(GlobalsText("_ApiBlockTint")).g, 0.25f);
    // Unlike the global setter, which takes null as "unbind", the block's setter raises and names
    // its parameter.
    EXPECT_EQ(GlobalsNullParameter([&] { block->SetTexture(glow, nullptr); }), "value");

    // In linear space a colour is converted and a vector is not.
    SetShaderColorSpaceQuery([] { return 1; });
    block->SetColor(GlobalsText("_ApiBlockColour"), Z::Color(0.5f, 0.5f, 0.5f, 0.5f));
    block->SetVector(GlobalsText("_ApiBlockVector"), Z::Vector4(0.5f, 0.5f, 0.5f, 0.5f));
    // The query is a global hook. It is removed as soon as the two values are stored, so that
    // nothing later converts colours by accident.
    SetShaderColorSpaceQuery(nullptr);
    const ShaderVector4f asColour = sheet->GetVectorByName(FastPropertyName("_ApiBlockColour"));
    const ShaderVector4f asVector = sheet->GetVectorByName(FastPropertyName("_ApiBlockVector"));
    // The conversion is arithmetic, so this check allows a small error. The unconverted values
    // below must match exactly.
    EXPECT_NEAR(asColour.x, GammaToLinearSpace(0.5f), 1e-6f);
    EXPECT_EQ(asColour.w, 0.5f) << "alpha is never converted";
    EXPECT_EQ(asVector.x, 0.5f);

    block->Clear();
    EXPECT_EQ(sheet->GetPropertyCount(), 0);
    EXPECT_EQ(block->m_Ptr, sheet) << "a cleared block stays live";

    // Disposing twice frees the sheet once.
    sheet->AddRef();
    // The block's reference and the test's make 2. Disposing drops the block's and leaves 1, and
    // it also clears the pointer.
    block->Dispose();
    EXPECT_EQ(block->m_Ptr, nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    // The cleared pointer is what makes a second call harmless: the count stays at 1, and the
    // test's own reference is not taken away.
    block->Dispose();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
    // After disposal a setter, a getter and Clear all raise, naming the block itself as the null
    // argument, and never reach the freed sheet.
    EXPECT_EQ(GlobalsNullParameter([&] { block->SetFloat(glow, 1.0f); }), "_zeruz_self");
    EXPECT_EQ(GlobalsNullParameter([&] { block->GetColor(glow); }), "_zeruz_self");
    EXPECT_EQ(GlobalsNullParameter([&] { block->Clear(); }), "_zeruz_self");
}

TEST_F(ShaderGlobalsApi, PropertyBlockTexturesAreBoundByTheTexturesFacts)
{
    RegisterTexture2DClass();
    const RuntimeTypeRecord* textureType = FindTypeByName("Texture2D");
    ASSERT_NE(textureType, nullptr);
    Object* texture = Object::Produce(textureType, textureType, 0, kMemBaseObject, kCreateObjectDefault);
    Ref<Z::Texture> managed = static_cast<Z::Texture*>(static_cast<System::Object*>(BindingObjectResult(texture)));
    Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
    ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(block->m_Ptr);
    // Binding works from the facts recorded for the texture, so the sheet ends up with a device
    // texture id and not with the instance id.
    block->SetTexture(GlobalsText("_ApiBlockTex"), managed);
    const int offset = sheet->FindProperty(FastPropertyName("_ApiBlockTex"));
    ASSERT_GE(offset, 0) << "the property is added";
    TextureBindingFacts facts;
    ASSERT_TRUE(GetTextureBindingFacts(texture->GetInstanceID(), facts));
    EXPECT_NE(facts.textureID, 0);
    EXPECT_EQ(sheet->GetTextureBindingAtOffset(offset).textureId, facts.textureID) << "bound as the texture's device texture";

    // A destroyed texture is as null.
    DestroySingleObject(texture);
    // The managed reference is not null here, only its native object is gone, so the check has to
    // look through the wrapper.
    EXPECT_EQ(GlobalsNullParameter([&] { block->SetTexture(GlobalsText("_ApiBlockTex"), managed); }), "value");
    block->Dispose();
}

// The finalizer releases a block nobody disposed.
TEST_F(ShaderGlobalsApi, AnUndisposedBlockIsFreedByItsFinalizer)
{
    Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
    ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(block->m_Ptr);
    // The extra reference keeps the sheet alive past the finalizer, so the count can still be
    // read.
    sheet->AddRef();
    // Taken from the runtime class, as the collector would find it, so the case does not depend on
    // a collection actually happening.
    void (*finalize)(System::Object*) = block->rt_class->finalize;
    ASSERT_NE(finalize, nullptr);
    // The finalizer ends the object's life: it is not touched afterwards.
    finalize(block.Get());
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release();
}

// Each block's sheet carries one extra reference of the test's, and a weak
// handle tells whether the block itself is still there.
struct GlobalsDroppedBlock
{
    // Valid until GlobalsReleaseBlocks, because of the reference the test added.
    ShaderPropertySheet* sheet;
    // Weak, so that it does not itself stop the block from being collected.
    RuntimeGCHandle handle;
};

// Must not be inlined: the only strong handles to the blocks live in this function's frame, and in
// the caller's frame they could keep the blocks reachable during the collection.
__attribute__((noinline)) void GlobalsDropBlocks(std::vector<GlobalsDroppedBlock>& blocks, int count, bool dispose)
{
    for (int i = 0; i < count; ++i)
    {
        Ref<Z::MaterialPropertyBlock> block = rt::New<Z::MaterialPropertyBlock>();
        ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(block->m_Ptr);
        sheet->AddRef();
        // The sheet's count tells the outcome later: 2 while the block still holds it, 1 once
        // Dispose or the finalizer has let go.
        blocks.push_back({sheet, RuntimeGCHandleNewWeak(block.Get(), true)});
        if (dispose)
            block->Dispose();
    }
}

// Blocks still alive are disposed (no finalizer runs for them later), then
// the test's own references go.
void GlobalsReleaseBlocks(std::vector<GlobalsDroppedBlock>& blocks)
{
    for (GlobalsDroppedBlock& b : blocks)
    {
        // A collected block gives null here, and its finalizer has already dropped its reference.
        if (auto* alive = static_cast<Z::MaterialPropertyBlock*>(RuntimeGCHandleGetTarget(b.handle)))
            alive->Dispose();
        RuntimeGCHandleFree(b.handle);
        // Comes last, since an alive block's Dispose above still needs the sheet. This is normally
        // the release that frees it.
        b.sheet->Release();
    }
}

TEST_F(ShaderGlobalsApi, CollectedBlocksAreFinalizedOnlyWhenNotDisposed)
{
    if (!RuntimeCollectionEnabled())
        GTEST_SKIP() << "collection is off in this build";
    zeruz_test::ScrubStack();
    // A first collection and finalizer run clear out blocks left by earlier cases. Otherwise the
    // count of finalizers below would include them.
    RuntimeGCCollect();
    RuntimeRunFinalizers();
    constexpr int kEach = 32;
    std::vector<GlobalsDroppedBlock> disposed, dropped;
    GlobalsDropBlocks(disposed, kEach, true);
    GlobalsDropBlocks(dropped, kEach, false);
    // Wipes stale pointers from the used part of the stack, which could otherwise keep dropped
    // blocks reachable.
    zeruz_test::ScrubStack();
    RuntimeGCCollect();
    const int ran = RuntimeRunFinalizers();
    int released = 0;
    for (const GlobalsDroppedBlock& b : dropped)
        released += b.sheet->GetRefCount() == 1 ? 1 : 0;
    // Asks for more than half, not for all, since a leftover stack value may still hold a few
    // blocks. With 32 dropped, 17 pass and 16 do not.
    EXPECT_GT(released * 2, kEach) << released << " of " << kEach << " dropped blocks were finalized";
    // If disposed blocks were finalized too, more finalizers would have run than dropped blocks
    // were released.
    EXPECT_EQ(ran, released) << "disposed blocks are never finalized";
    // Their one release came from Dispose, so the count is 1 whether or not the block has been
    // collected.
    for (const GlobalsDroppedBlock& b : disposed)
        EXPECT_EQ(b.sheet->GetRefCount(), 1);
    GlobalsReleaseBlocks(disposed);
    GlobalsReleaseBlocks(dropped);
}
}  // namespace

namespace
{
// Global because the print callback is a plain function pointer and cannot carry state of its own.
std::string g_GlobalsConsole;

int GlobalsCaptureConsole(int, const char* format, va_list args)
{
    char text[256];
    // Longer text is cut to 255 characters and a terminator, which is enough here, where any
    // output at all fails the case.
    std::vsnprintf(text, sizeof(text), format, args);
    g_GlobalsConsole += text;
    return 1;
}

// The environment's device is the no-graphics one: the warm-up has no
// geometry to draw, so it draws nothing and prints no summary (the counts
// are checked over devices that draw, in the warm-up's own tests).
TEST_F(ShaderGlobalsApi, WarmupOnTheNoGraphicsDeviceDrawsAndPrintsNothing)
{
    // The expectations below hold only for this device, so another renderer stops the case at
    // once.
    ASSERT_EQ(GetGfxDevice().GetRenderer(), 4);
    ::Shader* shader = MakeGlobalsApiShader(3);
    g_GlobalsConsole.clear();
    // Installed after the shader is built and removed right after the call, so only the warm-up's
    // own output is collected.
    SetPrintConsoleCallback(&GlobalsCaptureConsole);
    Z::Shader::WarmupAllShaders();
    SetPrintConsoleCallback(nullptr);
    EXPECT_EQ(g_GlobalsConsole, "");
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame()) << "the frame it began is ended";
    DestroySingleObject(shader);
}
}  // namespace
