#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"

#include "Modules/Audio/Public/AudioListener.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Constraints/ConstraintComponents.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GameCode/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Camera/LightProbesClass.h"
#include "Runtime/Camera/SceneLighting.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Animation/RectTransformAnimationBinding.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/ProjectSettings/ZeruzConnectSettings.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"

// RectTransform.h and PlayerSettings.h each define the small math types they
// use; this unit needs only the registration function of the former.
namespace UI
{
void RegisterRectTransformClass();
}
// The font and text mesh headers bring the maths colour as well.
namespace TextRendering
{
void RegisterFontClass();
}
namespace TextRenderingPrivate
{
void RegisterTextMeshClass();
}
// The particle system's header meets the same clash.
void RegisterParticleSystemClasses();
// Their headers bring the maths colour, which the player settings define too.
void RegisterLightClass();
void RegisterReflectionProbeClass();
void RegisterRenderSettingsClass();
void InstallLightCullingStage();
void InstallSkyboxDrawing();
void InstallMaterialTextureQuery();
// Command buffers at camera events; a custom pipeline's default materials.
void InstallCameraCommandBufferHooks();
void InstallRenderPipelineHooks();
void InstallBehaviourImageFilters();
// Sprites and atlases; the splash reads sprites through its query.
void RegisterSpriteClass();
void RegisterSpriteAtlasClass();
void InstallSpriteSplashQuery();
// The GUI layer and the abstract GUI element.
void RegisterGUILayerClass();
// The video module's asset and component.
void RegisterVideoClipClass();
void RegisterVideoPlayerClass();
// Lights' halo entries.
void InstallLightHalos();
void InstallLightFlares();

void RegisterAllClasses()
{
    RegisterNonObjectTypes();
    // The order is the list's own; a base may come after the classes that
    // name it (the registry links bases when it numbers the types).
    RegisterBehaviourClass();
    RegisterComponentClass();
    RegisterEditorExtensionClass();
    RegisterNamedObjectClass();
    RegisterPreloadDataClass();
    RegisterGameObjectClass();
    RegisterQualitySettingsClass();
    RegisterGlobalGameManagerClass();
    RegisterGameManagerClass();
    RegisterMonoBehaviourClass();
    RegisterTextAssetClass();
    UI::RegisterRectTransformClass();
    // Clips lay rect transforms out through their setters.
    InstallRectTransformAnimationBinding();
    RegisterTransformClass();
    RegisterTagManagerClass();
    RegisterGraphicsSettingsClass();
    RegisterDelayedCallManagerClass();
    RegisterInputManagerClass();
    RegisterTimeManagerSettingsClass();
    RegisterBuildSettingsClass();
    RegisterPlayerSettingsClass();
    RegisterResourceManagerClass();
    RegisterRuntimeInitializeOnLoadManagerClass();
    RegisterZeruzConnectSettingsClass();
    // With its base, the scripting manager.
    RegisterMonoManagerClass();
    RegisterMonoScriptClass();
    RegisterLevelGameManagerClass();
    // The audio module: its manager, clips, sources, listeners and filters.
    RegisterAudioClasses();
    // Shader and the shader name registry, with the shaders' runtime side.
    RegisterShaderRuntime();
    // Variant collections, warmed before the first scene.
    RegisterShaderVariantCollectionClass();
    // 2D textures and meshes.
    RegisterTexture2DClass();
    // Mip streaming's manager lives as long as the texture class.
    RegisterTextureStreamingManager();
    // Materials bind their textures by the textures' instance ids.
    InstallMaterialTextureQuery();
    // Lights and the per-scene render settings, which own the light list
    // and make the built-in textures when graphics start.
    RegisterLightClass();
    RegisterRenderSettingsClass();
    RegisterReflectionProbeClass();
    // Cameras cull the lights and the forward loop lights its objects.
    InstallLightCullingStage();
    // Lights that draw a halo or a lens flare keep an entry in its list.
    InstallLightHalos();
    InstallLightFlares();
    // Cameras that clear with the sky draw the render settings' sky material.
    InstallSkyboxDrawing();
    // Cameras run the command buffers scripts attach to their events, and
    // materials ask a custom render pipeline for its default first.
    InstallCameraCommandBufferHooks();
    InstallRenderPipelineHooks();
    // Script behaviours with "OnRenderImage" filter their camera's image.
    InstallBehaviourImageFilters();
    RegisterCubemapClass();
    RegisterTexture3DClass();
    RegisterTexture2DArrayClass();
    RegisterCubemapArrayClass();
    RegisterMeshClass();
    // Sprites, their atlases, and the splash's view of sprites.
    RegisterSpriteClass();
    RegisterSpriteAtlasClass();
    InstallSpriteSplashQuery();
    // The screen manager's blit texture (with the texture base) and the
    // lightmap manager.
    RegisterLowerResBlitTextureClass();
    RegisterLightmapSettingsClass();
    // The light probes asset, and the merging of scenes' lighting.
    RegisterLightProbesClass();
    InstallSceneLighting();
    InstallLightProbeProxyVolumeManager();
    // The physics module: its manager, rigidbodies and colliders.
    RegisterPhysicsClasses();
    // Cameras.
    RegisterCameraClass();
    // Render textures made at run time (filter temporaries) reach scripts.
    RegisterRenderTextureClass();
    RegisterGUILayerClass();
    // Meshes, renderers on game objects and mesh filters.
    RegisterRendererClasses();
    // The particle system component.
    RegisterParticleSystemClasses();
    // Animation clips, with their base, the motion; animated values reach
    // script fields through the binding cache's script half.
    RegisterAnimationClipClass();
    // Animator controllers and the override controllers over them.
    RegisterAnimatorControllerClass();
    RegisterAnimatorOverrideControllerClass();
    // The animator component, which plays those controllers.
    RegisterAnimatorClass();
    // The constraint components, with their base (the manager that runs them
    // is made on first use).
    RegisterConstraintClasses();
    // The legacy animation player, with its clip hook and update lists.
    RegisterAnimationClass();
    InstallAnimationScriptBindings();
    // Fonts and the text mesh component drawn with them.
    TextRendering::RegisterFontClass();
    TextRenderingPrivate::RegisterTextMeshClass();
    // Canvases, their renderers and groups (the canvas manager is made when
    // the canvas class starts).
    UI::RegisterUIClasses();
    // Video clips, and the video player, whose type makes the video manager.
    RegisterVideoClipClass();
    RegisterVideoPlayerClass();
}
