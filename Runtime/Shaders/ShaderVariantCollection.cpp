/*
 * Warms listed shader variants by finding the passes each one applies to and handing them to
 * WarmupShaderPass with the variant's keywords. Registering the class also starts a chain of
 * callbacks: graphics initialization schedules a callback for just before the first scene, and
 * that one selects the platform's shader defines and then warms the preloaded collections. A
 * collection keeps a flag so that its work is attempted once.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <utility>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/GpuPrograms/ShaderWarmup.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

RuntimeTypeRecord ShaderVariantCollection::s_TypeRecord;

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label) : NamedObject(label) {}

ShaderVariantCollection::~ShaderVariantCollection() = default;

void ShaderVariantCollection::WarmUp()
{
    // Marked first: a collection that cannot draw now is not tried again.
    if (m_IsWarmedUp)
        return;
    // Set even when the list is empty or no device exists, so variants must be added before the
    // first call; those added later are not drawn.
    m_IsWarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDeviceCreated())
        return;
    // The scope must stay alive through the loops below, as the vertex buffer they draw with is
    // obtained from it.
    WarmupScope scope(GetGfxDevice());
    if (!scope.IsValid() || scope.Geometry() == nullptr)
        return;
    DynamicVBO& buffer = *scope.Geometry();
    PassApplyContext context = GetDefaultPassContext();
    const int maximumLOD = GetGlobalMaximumShaderLOD();
    std::vector<std::pair<int, ParsedPass*>> passes;
    for (const auto& entry : m_Shaders)
    {
        // An id of 0, an object that is not loaded or one of another type gives null here, and the
        // shader's whole variant list is skipped.
        Shader* shader = entry.first != 0 ? dynamic_cast<Shader*>(InstanceIDToObject(entry.first)) : nullptr;
        const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        if (parsed == nullptr)
            continue;
        for (const ShaderVariant& variant : entry.second)
        {
            if (variant.passType < 0 || variant.passType >= kPassTypeCount)
                continue;
            passes.clear();
            for (size_t s = 0; s < parsed->subShaders.size(); ++s)
            {
                // Every subshader within the global LOD limit is searched, not just the first that
                // fits: with a limit of 200, one of LOD 300 is left out and those of 200 and 100
                // both count.
                const ParsedSubShader* sub = parsed->subShaders[s];
                if (sub == nullptr || sub->lod > maximumLOD)
                    continue;
                // Only normal passes whose light mode equals the variant's pass type qualify; a
                // variant may match several passes or none.
                for (ParsedPass* pass : sub->passes)
                    if (pass != nullptr && pass->type == kParsedPassNormal && pass->lightMode == variant.passType)
                        passes.emplace_back(static_cast<int>(s), pass);
            }
            for (const auto& found : passes)
            {
                // One context serves all draws; only its keywords change from variant to variant.
                context.keywords = variant.keywords;
                WarmupShaderPass(*shader, *found.second, context, buffer);
            }
        }
    }
}

void WarmupPreloadedShaders(const GraphicsSettings& settings)
{
    for (const GraphicsVariantCollectionRef& ref : settings.m_PreloadedShaders)
    {
        // References that resolve to nothing or to another class are passed over, and the rest are
        // still warmed.
        Object* object = ref.m_InstanceID != 0 ? InstanceIDToObject(ref.m_InstanceID) : nullptr;
        if (ShaderVariantCollection* collection = dynamic_cast<ShaderVariantCollection*>(object))
            collection->WarmUp();
    }
}

namespace
{
void WarmupPreloadedShadersOfSettings()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    // Without a created device the renderer is peeked instead, so the defines can be selected in
    // either case.
    const int renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : PeekRealGfxDeviceRenderer();
    // Comes before the warm-up, so that the collections are warmed with the running platform's
    // defines already chosen.
    settings->SelectPlatformShaderDefines(static_cast<int>(GetShaderCompilerPlatformForRenderer(renderer)));
    WarmupPreloadedShaders(*settings);
}

// Graphics start-up: the settings' defines of the running renderer are
// chosen and their collections warmed once just before the first scene
// loads.  The settings are looked up then, as the player loads them after
// graphics start.
void ScheduleWarmupOfPreloadedShaders()
{
    // The check keeps a repeated graphics initialization from queuing the warm-up twice.
    CallbackArray& beforeFirstScene = GetEngineCallbackRegistry().beforeFirstScene;
    if (!beforeFirstScene.IsRegistered(&WarmupPreloadedShadersOfSettings))
        beforeFirstScene.Register(&WarmupPreloadedShadersOfSettings);
}
}  // namespace

void RegisterShaderVariantCollectionClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&ShaderVariantCollection::s_TypeRecord,
        {"ShaderVariantCollection", "", 200, TypeOf<NamedObject>(), false, false}, &ProduceObjectOfClass<ShaderVariantCollection>,
        sizeof(ShaderVariantCollection), "Core");
    // Only the scheduling step is hooked here; no settings or shaders are touched during class
    // registration.
    CallbackArray& graphicsInitialized = GetEngineCallbackRegistry().graphicsInitialized;
    if (!graphicsInitialized.IsRegistered(&ScheduleWarmupOfPreloadedShaders))
        graphicsInitialized.Register(&ScheduleWarmupOfPreloadedShaders);
}
