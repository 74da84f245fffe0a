// The core module's classes and methods that the engine reaches by name, in
// table order: X_CLASS(slot, namespace, class, lookup) and
// X_METHOD(slot, namespace, class, method, lookup).  A "/" in a class name
// walks nested classes.  All live in "ZeruzEngine.CoreModule.dll".
#pragma once

#define ZERUZ_CORE_SCRIPTING_CLASSES(X_CLASS, X_METHOD) \
    X_CLASS(Allocator, "Zeruz.Collections", "Allocator", kOptional) \
    X_CLASS(DeallocateOnJobCompletionAttribute, "Zeruz.Collections", "DeallocateOnJobCompletionAttribute", kRequired) \
    X_CLASS(NativeContainerAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerAttribute", kRequired) \
    X_CLASS(NativeContainerIsAtomicWriteOnlyAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerIsAtomicWriteOnlyAttribute", kRequired) \
    X_CLASS(NativeContainerIsReadOnlyAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerIsReadOnlyAttribute", kRequired) \
    X_CLASS(NativeContainerNeedsThreadIndexAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerNeedsThreadIndexAttribute", kRequired) \
    X_CLASS(NativeContainerSupportsDeallocateOnJobCompletionAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", kRequired) \
    X_CLASS(NativeContainerSupportsDeferredConvertListToArray, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeferredConvertListToArray", kRequired) \
    X_CLASS(NativeContainerSupportsMinMaxWriteRestrictionAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", kRequired) \
    X_CLASS(NativeDisableContainerSafetyRestrictionAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeDisableContainerSafetyRestrictionAttribute", kRequired) \
    X_CLASS(NativeDisableUnsafePtrRestrictionAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeDisableUnsafePtrRestrictionAttribute", kRequired) \
    X_CLASS(NativeSetClassTypeToNullOnScheduleAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeSetClassTypeToNullOnScheduleAttribute", kRequired) \
    X_CLASS(NativeSetThreadIndexAttribute, "Zeruz.Collections.LowLevel.Unsafe", "NativeSetThreadIndexAttribute", kRequired) \
    X_CLASS(NativeDisableParallelForRestrictionAttribute, "Zeruz.Collections", "NativeDisableParallelForRestrictionAttribute", kRequired) \
    X_CLASS(NativeFixedLengthAttribute, "Zeruz.Collections", "NativeFixedLengthAttribute", kRequired) \
    X_CLASS(NativeMatchesParallelForLengthAttribute, "Zeruz.Collections", "NativeMatchesParallelForLengthAttribute", kRequired) \
    X_CLASS(ReadOnlyAttribute, "Zeruz.Collections", "ReadOnlyAttribute", kRequired) \
    X_CLASS(WriteOnlyAttribute, "Zeruz.Collections", "WriteOnlyAttribute", kRequired) \
    X_CLASS(ProfilerMarker, "Zeruz.Profiling", "ProfilerMarker", kOptional) \
    X_CLASS(ProfilerMarker_AutoScope, "Zeruz.Profiling", "ProfilerMarker/AutoScope", kOptional) \
    X_CLASS(Permission, "ZeruzEngine.Android", "Permission", kOptional) \
    X_CLASS(AnimationCurve, "ZeruzEngine", "AnimationCurve", kRequired) \
    X_METHOD(Application_Internal_ApplicationWantsToQuit, "ZeruzEngine", "Application", "Internal_ApplicationWantsToQuit", kRequired) \
    X_METHOD(Application_CallLogCallback, "ZeruzEngine", "Application", "CallLogCallback", kRequired) \
    X_METHOD(Application_CallLowMemory, "ZeruzEngine", "Application", "CallLowMemory", kRequired) \
    X_METHOD(Application_Internal_ApplicationQuit, "ZeruzEngine", "Application", "Internal_ApplicationQuit", kRequired) \
    X_METHOD(Application_InvokeFocusChanged, "ZeruzEngine", "Application", "InvokeFocusChanged", kRequired) \
    X_METHOD(Application_InvokeOnBeforeRender, "ZeruzEngine", "Application", "InvokeOnBeforeRender", kRequired) \
    X_CLASS(AssemblyIsEditorAssembly, "ZeruzEngine", "AssemblyIsEditorAssembly", kRequired) \
    X_CLASS(AsyncOperation, "ZeruzEngine", "AsyncOperation", kRequired) \
    X_METHOD(AsyncOperation_InvokeCompletionEvent, "ZeruzEngine", "AsyncOperation", "InvokeCompletionEvent", kRequired) \
    X_METHOD(AttributeHelperEngine_CheckIsEditorScript, "ZeruzEngine", "AttributeHelperEngine", "CheckIsEditorScript", kRequired) \
    X_METHOD(AttributeHelperEngine_GetDefaultExecutionOrderFor, "ZeruzEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", kRequired) \
    X_METHOD(AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "ZeruzEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", kRequired) \
    X_METHOD(AttributeHelperEngine_GetRequiredComponents, "ZeruzEngine", "AttributeHelperEngine", "GetRequiredComponents", kRequired) \
    X_CLASS(Behaviour, "ZeruzEngine", "Behaviour", kOptional) \
    X_CLASS(BoneWeight, "ZeruzEngine", "BoneWeight", kOptional) \
    X_METHOD(BootConfigData_WrapBootConfigData, "ZeruzEngine", "BootConfigData", "WrapBootConfigData", kRequired) \
    X_CLASS(Bounds, "ZeruzEngine", "Bounds", kOptional) \
    X_CLASS(BoundsInt, "ZeruzEngine", "BoundsInt", kOptional) \
    X_CLASS(CachedAssetBundle, "ZeruzEngine", "CachedAssetBundle", kOptional) \
    X_CLASS(CacheIndex, "ZeruzEngine", "CacheIndex", kOptional) \
    X_CLASS(Camera, "ZeruzEngine", "Camera", kOptional) \
    X_METHOD(Camera_FireOnPostRender, "ZeruzEngine", "Camera", "FireOnPostRender", kRequired) \
    X_METHOD(Camera_FireOnPreCull, "ZeruzEngine", "Camera", "FireOnPreCull", kRequired) \
    X_METHOD(Camera_FireOnPreRender, "ZeruzEngine", "Camera", "FireOnPreRender", kRequired) \
    X_METHOD(ClassLibraryInitializer_Init, "ZeruzEngine", "ClassLibraryInitializer", "Init", kRequired) \
    X_CLASS(Color, "ZeruzEngine", "Color", kOptional) \
    X_CLASS(Color32, "ZeruzEngine", "Color32", kOptional) \
    X_CLASS(ColorGamut, "ZeruzEngine", "ColorGamut", kOptional) \
    X_CLASS(Component, "ZeruzEngine", "Component", kRequired) \
    X_CLASS(ComputeBuffer, "ZeruzEngine", "ComputeBuffer", kOptional) \
    X_CLASS(ComputeShader, "ZeruzEngine", "ComputeShader", kOptional) \
    X_METHOD(ComputeShader_FindKernel, "ZeruzEngine", "ComputeShader", "FindKernel", kRequired) \
    X_CLASS(ContextMenu, "ZeruzEngine", "ContextMenu", kRequired) \
    X_CLASS(Coroutine, "ZeruzEngine", "Coroutine", kRequired) \
    X_METHOD(CullingGroup_SendEvents, "ZeruzEngine", "CullingGroup", "SendEvents", kRequired) \
    X_CLASS(CustomRenderTexture, "ZeruzEngine", "CustomRenderTexture", kOptional) \
    X_CLASS(CustomRenderTextureUpdateZone, "ZeruzEngine", "CustomRenderTextureUpdateZone", kOptional) \
    X_CLASS(DefaultExecutionOrder, "ZeruzEngine", "DefaultExecutionOrder", kOptional) \
    X_CLASS(DiagnosticSwitch, "ZeruzEngine", "DiagnosticSwitch", kOptional) \
    X_METHOD(DiagnosticSwitch_AppendDiagnosticSwitchToList, "ZeruzEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", kOptional) \
    X_CLASS(Display, "ZeruzEngine", "Display", kOptional) \
    X_METHOD(Display_FireDisplaysUpdated, "ZeruzEngine", "Display", "FireDisplaysUpdated", kRequired) \
    X_METHOD(Display_RecreateDisplayList, "ZeruzEngine", "Display", "RecreateDisplayList", kRequired) \
    X_METHOD(EnumInfo_CreateEnumInfoFromNativeEnum, "ZeruzEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", kOptional) \
    X_CLASS(ZeruzEventBase, "ZeruzEngine.Events", "ZeruzEventBase", kOptional) \
    X_CLASS(ExcludeFromObjectFactoryAttribute, "ZeruzEngine", "ExcludeFromObjectFactoryAttribute", kOptional) \
    X_CLASS(ExcludeFromPresetAttribute, "ZeruzEngine", "ExcludeFromPresetAttribute", kOptional) \
    X_CLASS(ExecuteAlways, "ZeruzEngine", "ExecuteAlways", kOptional) \
    X_CLASS(ExecuteInEditMode, "ZeruzEngine", "ExecuteInEditMode", kOptional) \
    X_CLASS(LightDataGI, "ZeruzEngine.Experimental.GlobalIllumination", "LightDataGI", kOptional) \
    X_METHOD(Lightmapping_RequestLights, "ZeruzEngine.Experimental.GlobalIllumination", "Lightmapping", "RequestLights", kOptional) \
    X_CLASS(PlayerLoopSystemInternal, "ZeruzEngine.Experimental.LowLevel", "PlayerLoopSystemInternal", kRequired) \
    X_CLASS(CameraPlayable, "ZeruzEngine.Experimental.Playables", "CameraPlayable", kRequired) \
    X_CLASS(MaterialEffectPlayable, "ZeruzEngine.Experimental.Playables", "MaterialEffectPlayable", kRequired) \
    X_CLASS(TextureMixerPlayable, "ZeruzEngine.Experimental.Playables", "TextureMixerPlayable", kRequired) \
    X_CLASS(TexturePlayableOutput, "ZeruzEngine.Experimental.Playables", "TexturePlayableOutput", kRequired) \
    X_CLASS(EarlyUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate", kRequired) \
    X_CLASS(EarlyUpdate_AnalyticsCoreStatsUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/AnalyticsCoreStatsUpdate", kRequired) \
    X_CLASS(EarlyUpdate_ClearIntermediateRenderers, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearIntermediateRenderers", kRequired) \
    X_CLASS(EarlyUpdate_ClearLines, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearLines", kRequired) \
    X_CLASS(EarlyUpdate_DeliverIosPlatformEvents, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/DeliverIosPlatformEvents", kRequired) \
    X_CLASS(EarlyUpdate_DirectorSampleTime, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/DirectorSampleTime", kRequired) \
    X_CLASS(EarlyUpdate_DispatchEventQueueEvents, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/DispatchEventQueueEvents", kRequired) \
    X_CLASS(EarlyUpdate_ExecuteMainThreadJobs, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ExecuteMainThreadJobs", kRequired) \
    X_CLASS(EarlyUpdate_GpuTimestamp, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/GpuTimestamp", kRequired) \
    X_CLASS(EarlyUpdate_PerformanceAnalyticsUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/PerformanceAnalyticsUpdate", kRequired) \
    X_CLASS(EarlyUpdate_PhysicsResetInterpolatedTransformPosition, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/PhysicsResetInterpolatedTransformPosition", kRequired) \
    X_CLASS(EarlyUpdate_PlayerCleanupCachedData, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/PlayerCleanupCachedData", kRequired) \
    X_CLASS(EarlyUpdate_PollHtcsPlayerConnection, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/PollHtcsPlayerConnection", kRequired) \
    X_CLASS(EarlyUpdate_PollPlayerConnection, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/PollPlayerConnection", kRequired) \
    X_CLASS(EarlyUpdate_PresentBeforeUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/PresentBeforeUpdate", kRequired) \
    X_CLASS(EarlyUpdate_ProcessMouseInWindow, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessMouseInWindow", kRequired) \
    X_CLASS(EarlyUpdate_ProcessRemoteInput, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessRemoteInput", kRequired) \
    X_CLASS(EarlyUpdate_ProfilerStartFrame, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ProfilerStartFrame", kRequired) \
    X_CLASS(EarlyUpdate_RendererNotifyInvisible, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/RendererNotifyInvisible", kRequired) \
    X_CLASS(EarlyUpdate_ResetFrameStatsAfterPresent, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ResetFrameStatsAfterPresent", kRequired) \
    X_CLASS(EarlyUpdate_ScriptRunDelayedStartupFrame, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ScriptRunDelayedStartupFrame", kRequired) \
    X_CLASS(EarlyUpdate_SpriteAtlasManagerUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/SpriteAtlasManagerUpdate", kRequired) \
    X_CLASS(EarlyUpdate_TangoUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/TangoUpdate", kRequired) \
    X_CLASS(EarlyUpdate_ZeruzWebRequestUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/ZeruzWebRequestUpdate", kRequired) \
    X_CLASS(EarlyUpdate_UpdateAllZeruzWebStreams, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateAllZeruzWebStreams", kRequired) \
    X_CLASS(EarlyUpdate_UpdateAsyncReadbackManager, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateAsyncReadbackManager", kRequired) \
    X_CLASS(EarlyUpdate_UpdateCanvasRectTransform, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateCanvasRectTransform", kRequired) \
    X_CLASS(EarlyUpdate_UpdateInputManager, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateInputManager", kRequired) \
    X_CLASS(EarlyUpdate_UpdateKinect, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateKinect", kRequired) \
    X_CLASS(EarlyUpdate_UpdateMainGameViewRect, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateMainGameViewRect", kRequired) \
    X_CLASS(EarlyUpdate_UpdatePreloading, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdatePreloading", kRequired) \
    X_CLASS(EarlyUpdate_UpdateStreamingManager, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateStreamingManager", kRequired) \
    X_CLASS(EarlyUpdate_UpdateTextureStreamingManager, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateTextureStreamingManager", kRequired) \
    X_CLASS(EarlyUpdate_XRUpdate, "ZeruzEngine.Experimental.PlayerLoop", "EarlyUpdate/XRUpdate", kRequired) \
    X_CLASS(FixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_AudioFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/AudioFixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_ClearLines, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/ClearLines", kRequired) \
    X_CLASS(FixedUpdate_DirectorFixedSampleTime, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedSampleTime", kRequired) \
    X_CLASS(FixedUpdate_DirectorFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_DirectorFixedUpdatePostPhysics, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdatePostPhysics", kRequired) \
    X_CLASS(FixedUpdate_LegacyFixedAnimationUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/LegacyFixedAnimationUpdate", kRequired) \
    X_CLASS(FixedUpdate_NewInputFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/NewInputFixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_Physics2DFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/Physics2DFixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_PhysicsFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/PhysicsFixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_ScriptRunBehaviourFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunBehaviourFixedUpdate", kRequired) \
    X_CLASS(FixedUpdate_ScriptRunDelayedFixedFrameRate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunDelayedFixedFrameRate", kRequired) \
    X_CLASS(FixedUpdate_XRFixedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "FixedUpdate/XRFixedUpdate", kRequired) \
    X_CLASS(Initialization, "ZeruzEngine.Experimental.PlayerLoop", "Initialization", kRequired) \
    X_CLASS(Initialization_AsyncUploadTimeSlicedUpdate, "ZeruzEngine.Experimental.PlayerLoop", "Initialization/AsyncUploadTimeSlicedUpdate", kRequired) \
    X_CLASS(Initialization_PlayerUpdateTime, "ZeruzEngine.Experimental.PlayerLoop", "Initialization/PlayerUpdateTime", kRequired) \
    X_CLASS(Initialization_SynchronizeInputs, "ZeruzEngine.Experimental.PlayerLoop", "Initialization/SynchronizeInputs", kRequired) \
    X_CLASS(Initialization_SynchronizeState, "ZeruzEngine.Experimental.PlayerLoop", "Initialization/SynchronizeState", kRequired) \
    X_CLASS(Initialization_XREarlyUpdate, "ZeruzEngine.Experimental.PlayerLoop", "Initialization/XREarlyUpdate", kRequired) \
    X_CLASS(PostLateUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate", kRequired) \
    X_CLASS(PostLateUpdate_BatchModeUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/BatchModeUpdate", kRequired) \
    X_CLASS(PostLateUpdate_ClearImmediateRenderers, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ClearImmediateRenderers", kRequired) \
    X_CLASS(PostLateUpdate_DirectorLateUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorLateUpdate", kRequired) \
    X_CLASS(PostLateUpdate_DirectorRenderImage, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorRenderImage", kRequired) \
    X_CLASS(PostLateUpdate_EndGraphicsJobsAfterScriptLateUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/EndGraphicsJobsAfterScriptLateUpdate", kRequired) \
    X_CLASS(PostLateUpdate_EnlightenRuntimeUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/EnlightenRuntimeUpdate", kRequired) \
    X_CLASS(PostLateUpdate_ExecuteGameCenterCallbacks, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ExecuteGameCenterCallbacks", kRequired) \
    X_CLASS(PostLateUpdate_FinishFrameRendering, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/FinishFrameRendering", kRequired) \
    X_CLASS(PostLateUpdate_GUIClearEvents, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/GUIClearEvents", kRequired) \
    X_CLASS(PostLateUpdate_InputEndFrame, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/InputEndFrame", kRequired) \
    X_CLASS(PostLateUpdate_MemoryFrameMaintenance, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/MemoryFrameMaintenance", kRequired) \
    X_CLASS(PostLateUpdate_ParticleSystemEndUpdateAll, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ParticleSystemEndUpdateAll", kRequired) \
    X_CLASS(PostLateUpdate_PhysicsSkinnedClothBeginUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothBeginUpdate", kRequired) \
    X_CLASS(PostLateUpdate_PhysicsSkinnedClothFinishUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothFinishUpdate", kRequired) \
    X_CLASS(PostLateUpdate_PlayerEmitCanvasGeometry, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerEmitCanvasGeometry", kRequired) \
    X_CLASS(PostLateUpdate_PlayerSendFrameComplete, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameComplete", kRequired) \
    X_CLASS(PostLateUpdate_PlayerSendFramePostPresent, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFramePostPresent", kRequired) \
    X_CLASS(PostLateUpdate_PlayerSendFrameStarted, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameStarted", kRequired) \
    X_CLASS(PostLateUpdate_PlayerUpdateCanvases, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerUpdateCanvases", kRequired) \
    X_CLASS(PostLateUpdate_PresentAfterDraw, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/PresentAfterDraw", kRequired) \
    X_CLASS(PostLateUpdate_ProcessWebSendMessages, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ProcessWebSendMessages", kRequired) \
    X_CLASS(PostLateUpdate_ProfilerEndFrame, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerEndFrame", kRequired) \
    X_CLASS(PostLateUpdate_ProfilerSynchronizeStats, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerSynchronizeStats", kRequired) \
    X_CLASS(PostLateUpdate_ResetInputAxis, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ResetInputAxis", kRequired) \
    X_CLASS(PostLateUpdate_ScriptRunDelayedDynamicFrameRate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ScriptRunDelayedDynamicFrameRate", kRequired) \
    X_CLASS(PostLateUpdate_ShaderHandleErrors, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ShaderHandleErrors", kRequired) \
    X_CLASS(PostLateUpdate_SortingGroupsUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/SortingGroupsUpdate", kRequired) \
    X_CLASS(PostLateUpdate_ThreadedLoadingDebug, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/ThreadedLoadingDebug", kRequired) \
    X_CLASS(PostLateUpdate_TriggerEndOfFrameCallbacks, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/TriggerEndOfFrameCallbacks", kRequired) \
    X_CLASS(PostLateUpdate_UpdateAllRenderers, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllRenderers", kRequired) \
    X_CLASS(PostLateUpdate_UpdateAllSkinnedMeshes, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllSkinnedMeshes", kRequired) \
    X_CLASS(PostLateUpdate_UpdateAudio, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAudio", kRequired) \
    X_CLASS(PostLateUpdate_UpdateCanvasRectTransform, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCanvasRectTransform", kRequired) \
    X_CLASS(PostLateUpdate_UpdateCaptureScreenshot, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCaptureScreenshot", kRequired) \
    X_CLASS(PostLateUpdate_UpdateCustomRenderTextures, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCustomRenderTextures", kRequired) \
    X_CLASS(PostLateUpdate_UpdateRectTransform, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateRectTransform", kRequired) \
    X_CLASS(PostLateUpdate_UpdateResolution, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateResolution", kRequired) \
    X_CLASS(PostLateUpdate_UpdateSubstance, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateSubstance", kRequired) \
    X_CLASS(PostLateUpdate_UpdateVideo, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideo", kRequired) \
    X_CLASS(PostLateUpdate_UpdateVideoTextures, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideoTextures", kRequired) \
    X_CLASS(PostLateUpdate_VFXUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/VFXUpdate", kRequired) \
    X_CLASS(PostLateUpdate_XRPostPresent, "ZeruzEngine.Experimental.PlayerLoop", "PostLateUpdate/XRPostPresent", kRequired) \
    X_CLASS(PreLateUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate", kRequired) \
    X_CLASS(PreLateUpdate_AIUpdatePostScript, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/AIUpdatePostScript", kRequired) \
    X_CLASS(PreLateUpdate_ConstraintManagerUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/ConstraintManagerUpdate", kRequired) \
    X_CLASS(PreLateUpdate_DirectorDeferredEvaluate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorDeferredEvaluate", kRequired) \
    X_CLASS(PreLateUpdate_DirectorUpdateAnimationBegin, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationBegin", kRequired) \
    X_CLASS(PreLateUpdate_DirectorUpdateAnimationEnd, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationEnd", kRequired) \
    X_CLASS(PreLateUpdate_EndGraphicsJobsAfterScriptUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/EndGraphicsJobsAfterScriptUpdate", kRequired) \
    X_CLASS(PreLateUpdate_LegacyAnimationUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/LegacyAnimationUpdate", kRequired) \
    X_CLASS(PreLateUpdate_ParticleSystemBeginUpdateAll, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/ParticleSystemBeginUpdateAll", kRequired) \
    X_CLASS(PreLateUpdate_ScriptRunBehaviourLateUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/ScriptRunBehaviourLateUpdate", kRequired) \
    X_CLASS(PreLateUpdate_VAdeUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/VAdeUpdate", kRequired) \
    X_CLASS(PreLateUpdate_UpdateMasterServerInterface, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateMasterServerInterface", kRequired) \
    X_CLASS(PreLateUpdate_UpdateNetworkManager, "ZeruzEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateNetworkManager", kRequired) \
    X_CLASS(PreUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate", kRequired) \
    X_CLASS(PreUpdate_AIUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/AIUpdate", kRequired) \
    X_CLASS(PreUpdate_CheckTexFieldInput, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/CheckTexFieldInput", kRequired) \
    X_CLASS(PreUpdate_IMGUISendQueuedEvents, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/IMGUISendQueuedEvents", kRequired) \
    X_CLASS(PreUpdate_NewInputUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/NewInputUpdate", kRequired) \
    X_CLASS(PreUpdate_Physics2DUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/Physics2DUpdate", kRequired) \
    X_CLASS(PreUpdate_PhysicsUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/PhysicsUpdate", kRequired) \
    X_CLASS(PreUpdate_SendMouseEvents, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/SendMouseEvents", kRequired) \
    X_CLASS(PreUpdate_UpdateVideo, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/UpdateVideo", kRequired) \
    X_CLASS(PreUpdate_WindUpdate, "ZeruzEngine.Experimental.PlayerLoop", "PreUpdate/WindUpdate", kRequired) \
    X_CLASS(Update, "ZeruzEngine.Experimental.PlayerLoop", "Update", kRequired) \
    X_CLASS(Update_DirectorUpdate, "ZeruzEngine.Experimental.PlayerLoop", "Update/DirectorUpdate", kRequired) \
    X_CLASS(Update_ScriptRunBehaviourUpdate, "ZeruzEngine.Experimental.PlayerLoop", "Update/ScriptRunBehaviourUpdate", kRequired) \
    X_CLASS(Update_ScriptRunDelayedDynamicFrameRate, "ZeruzEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedDynamicFrameRate", kRequired) \
    X_CLASS(Update_ScriptRunDelayedTasks, "ZeruzEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedTasks", kRequired) \
    X_METHOD(BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New, "ZeruzEngine.Experimental.Rendering", "BuiltinRuntimeReflectionSystem", "Internal_BuiltinRuntimeReflectionSystem_New", kRequired) \
    X_CLASS(CameraProperties, "ZeruzEngine.Experimental.Rendering", "CameraProperties", kOptional) \
    X_CLASS(CoreCameraValues, "ZeruzEngine.Experimental.Rendering", "CoreCameraValues", kOptional) \
    X_CLASS(CullResults, "ZeruzEngine.Experimental.Rendering", "CullResults", kOptional) \
    X_CLASS(DrawShadowsSettings, "ZeruzEngine.Experimental.Rendering", "DrawShadowsSettings", kOptional) \
    X_METHOD(RenderPipelineManager_CleanupRenderPipeline, "ZeruzEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", kRequired) \
    X_METHOD(RenderPipelineManager_DoRenderLoop_Internal, "ZeruzEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", kRequired) \
    X_CLASS(ScriptableCullingParameters, "ZeruzEngine.Experimental.Rendering", "ScriptableCullingParameters", kOptional) \
    X_CLASS(ScriptableRuntimeReflectionSystemSettings, "ZeruzEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", kRequired) \
    X_METHOD(ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system, "ZeruzEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", "set_Internal_ScriptableRuntimeReflectionSystemSettings_system", kRequired) \
    X_METHOD(ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance, "ZeruzEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", "get_Internal_ScriptableRuntimeReflectionSystemSettings_instance", kRequired) \
    X_CLASS(ScriptableRuntimeReflectionSystemWrapper, "ZeruzEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemWrapper", kRequired) \
    X_METHOD(ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes, "ZeruzEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemWrapper", "Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes", kRequired) \
    X_CLASS(ShadowSplitData, "ZeruzEngine.Experimental.Rendering", "ShadowSplitData", kOptional) \
    X_METHOD(SupportedRenderingFeatures_FallbackMixedLightingModeByRef, "ZeruzEngine.Experimental.Rendering", "SupportedRenderingFeatures", "FallbackMixedLightingModeByRef", kRequired) \
    X_METHOD(SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef, "ZeruzEngine.Experimental.Rendering", "SupportedRenderingFeatures", "IsLightmapBakeTypeSupportedByRef", kRequired) \
    X_METHOD(SupportedRenderingFeatures_IsLightmapsModeSupportedByRef, "ZeruzEngine.Experimental.Rendering", "SupportedRenderingFeatures", "IsLightmapsModeSupportedByRef", kRequired) \
    X_METHOD(SupportedRenderingFeatures_IsMixedLightingModeSupportedByRef, "ZeruzEngine.Experimental.Rendering", "SupportedRenderingFeatures", "IsMixedLightingModeSupportedByRef", kRequired) \
    X_CLASS(VisibleLight, "ZeruzEngine.Experimental.Rendering", "VisibleLight", kOptional) \
    X_CLASS(VisibleReflectionProbe, "ZeruzEngine.Experimental.Rendering", "VisibleReflectionProbe", kOptional) \
    X_CLASS(SpriteBone, "ZeruzEngine.Experimental.U2D", "SpriteBone", kRequired) \
    X_CLASS(ExposedReference_1, "ZeruzEngine", "ExposedReference`1", kOptional) \
    X_CLASS(ExtensionOfNativeClassAttribute, "ZeruzEngine", "ExtensionOfNativeClassAttribute", kRequired) \
    X_CLASS(FailedToLoadScriptObject, "ZeruzEngine", "FailedToLoadScriptObject", kRequired) \
    X_CLASS(GameObject, "ZeruzEngine", "GameObject", kOptional) \
    X_CLASS(Gradient, "ZeruzEngine", "Gradient", kRequired) \
    X_CLASS(GradientAlphaKey, "ZeruzEngine", "GradientAlphaKey", kOptional) \
    X_CLASS(GradientColorKey, "ZeruzEngine", "GradientColorKey", kOptional) \
    X_CLASS(Hash128, "ZeruzEngine", "Hash128", kOptional) \
    X_CLASS(HelpURLAttribute, "ZeruzEngine", "HelpURLAttribute", kOptional) \
    X_CLASS(HideInInspector, "ZeruzEngine", "HideInInspector", kOptional) \
    X_CLASS(ImageEffectAfterScale, "ZeruzEngine", "ImageEffectAfterScale", kOptional) \
    X_CLASS(ImageEffectOpaque, "ZeruzEngine", "ImageEffectOpaque", kOptional) \
    X_CLASS(ImageEffectTransformsToLDR, "ZeruzEngine", "ImageEffectTransformsToLDR", kOptional) \
    X_CLASS(LocalNotification, "ZeruzEngine.iOS", "LocalNotification", kRequired) \
    X_CLASS(OnDemandResourcesRequest, "ZeruzEngine.iOS", "OnDemandResourcesRequest", kOptional) \
    X_CLASS(RemoteNotification, "ZeruzEngine.iOS", "RemoteNotification", kRequired) \
    X_CLASS(ISerializationCallbackReceiver, "ZeruzEngine", "ISerializationCallbackReceiver", kRequired) \
    X_METHOD(ISerializationCallbackReceiver_OnAfterDeserialize, "ZeruzEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", kRequired) \
    X_METHOD(ISerializationCallbackReceiver_OnBeforeSerialize, "ZeruzEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", kRequired) \
    X_CLASS(Keyframe, "ZeruzEngine", "Keyframe", kRequired) \
    X_CLASS(LayerMask, "ZeruzEngine", "LayerMask", kOptional) \
    X_CLASS(LightmapData, "ZeruzEngine", "LightmapData", kOptional) \
    X_CLASS(LOD, "ZeruzEngine", "LOD", kOptional) \
    X_METHOD(LowerResBlitTexture_LowerResBlitTextureDontStripMe, "ZeruzEngine", "LowerResBlitTexture", "LowerResBlitTextureDontStripMe", kRequired) \
    X_METHOD(ManagedStreamHelpers_ManagedStreamLength, "ZeruzEngine", "ManagedStreamHelpers", "ManagedStreamLength", kRequired) \
    X_METHOD(ManagedStreamHelpers_ManagedStreamRead, "ZeruzEngine", "ManagedStreamHelpers", "ManagedStreamRead", kRequired) \
    X_METHOD(ManagedStreamHelpers_ManagedStreamSeek, "ZeruzEngine", "ManagedStreamHelpers", "ManagedStreamSeek", kRequired) \
    X_CLASS(Matrix4x4, "ZeruzEngine", "Matrix4x4", kOptional) \
    X_CLASS(Mesh, "ZeruzEngine", "Mesh", kRequired) \
    X_METHOD(MeshFilter_DontStripMeshFilter, "ZeruzEngine", "MeshFilter", "DontStripMeshFilter", kRequired) \
    X_METHOD(MeshRenderer_DontStripMeshRenderer, "ZeruzEngine", "MeshRenderer", "DontStripMeshRenderer", kRequired) \
    X_CLASS(MonoBehaviour, "ZeruzEngine", "MonoBehaviour", kRequired) \
    X_METHOD(PlayerConnection_ConnectedCallbackInternal, "ZeruzEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", kRequired) \
    X_METHOD(PlayerConnection_DisconnectedCallback, "ZeruzEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", kRequired) \
    X_METHOD(PlayerConnection_MessageCallbackInternal, "ZeruzEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", kRequired) \
    X_CLASS(Object, "ZeruzEngine", "Object", kRequired) \
    X_CLASS(Plane, "ZeruzEngine", "Plane", kOptional) \
    X_CLASS(INotificationReceiver, "ZeruzEngine.Playables", "INotificationReceiver", kRequired) \
    X_METHOD(IPlayableBehaviour_OnBehaviourPause, "ZeruzEngine.Playables", "IPlayableBehaviour", "OnBehaviourPause", kRequired) \
    X_METHOD(IPlayableBehaviour_OnBehaviourPlay, "ZeruzEngine.Playables", "IPlayableBehaviour", "OnBehaviourPlay", kRequired) \
    X_METHOD(IPlayableBehaviour_OnGraphStart, "ZeruzEngine.Playables", "IPlayableBehaviour", "OnGraphStart", kRequired) \
    X_METHOD(IPlayableBehaviour_OnGraphStop, "ZeruzEngine.Playables", "IPlayableBehaviour", "OnGraphStop", kRequired) \
    X_METHOD(IPlayableBehaviour_OnPlayableCreate, "ZeruzEngine.Playables", "IPlayableBehaviour", "OnPlayableCreate", kRequired) \
    X_METHOD(IPlayableBehaviour_OnPlayableDestroy, "ZeruzEngine.Playables", "IPlayableBehaviour", "OnPlayableDestroy", kRequired) \
    X_METHOD(IPlayableBehaviour_PrepareFrame, "ZeruzEngine.Playables", "IPlayableBehaviour", "PrepareFrame", kRequired) \
    X_METHOD(IPlayableBehaviour_ProcessFrame, "ZeruzEngine.Playables", "IPlayableBehaviour", "ProcessFrame", kRequired) \
    X_CLASS(Playable, "ZeruzEngine.Playables", "Playable", kRequired) \
    X_CLASS(PlayableAsset, "ZeruzEngine.Playables", "PlayableAsset", kRequired) \
    X_METHOD(PlayableAsset_Internal_CreatePlayable, "ZeruzEngine.Playables", "PlayableAsset", "Internal_CreatePlayable", kRequired) \
    X_METHOD(PlayableAsset_Internal_GetPlayableAssetDuration, "ZeruzEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration", kRequired) \
    X_CLASS(PlayableBehaviour, "ZeruzEngine.Playables", "PlayableBehaviour", kRequired) \
    X_CLASS(PlayableGraph, "ZeruzEngine.Playables", "PlayableGraph", kOptional) \
    X_CLASS(PlayableHandle, "ZeruzEngine.Playables", "PlayableHandle", kOptional) \
    X_CLASS(PlayableOutput, "ZeruzEngine.Playables", "PlayableOutput", kRequired) \
    X_CLASS(PlayableOutputHandle, "ZeruzEngine.Playables", "PlayableOutputHandle", kOptional) \
    X_CLASS(ScriptPlayableOutput, "ZeruzEngine.Playables", "ScriptPlayableOutput", kRequired) \
    X_CLASS(PreferBinarySerialization, "ZeruzEngine", "PreferBinarySerialization", kRequired) \
    X_METHOD(PreloadData_PreloadDataDontStripMe, "ZeruzEngine", "PreloadData", "PreloadDataDontStripMe", kRequired) \
    X_CLASS(CustomSampler, "ZeruzEngine.Profiling", "CustomSampler", kOptional) \
    X_METHOD(MemoryProfiler_PrepareMetadata, "ZeruzEngine.Profiling.Memory.Experimental", "MemoryProfiler", "PrepareMetadata", kRequired) \
    X_METHOD(MemoryProfiler_FinalizeSnapshot, "ZeruzEngine.Profiling.Memory.Experimental", "MemoryProfiler", "FinalizeSnapshot", kRequired) \
    X_CLASS(Profiler, "ZeruzEngine.Profiling", "Profiler", kOptional) \
    X_CLASS(Recorder, "ZeruzEngine.Profiling", "Recorder", kOptional) \
    X_CLASS(Sampler, "ZeruzEngine.Profiling", "Sampler", kOptional) \
    X_CLASS(PropertyName, "ZeruzEngine", "PropertyName", kOptional) \
    X_CLASS(Quaternion, "ZeruzEngine", "Quaternion", kOptional) \
    X_CLASS(Rect, "ZeruzEngine", "Rect", kOptional) \
    X_CLASS(RectInt, "ZeruzEngine", "RectInt", kOptional) \
    X_CLASS(RectOffset, "ZeruzEngine", "RectOffset", kOptional) \
    X_METHOD(RectTransform_SendReapplyDrivenProperties, "ZeruzEngine", "RectTransform", "SendReapplyDrivenProperties", kRequired) \
    X_METHOD(ReflectionProbe_CallReflectionProbeEvent, "ZeruzEngine", "ReflectionProbe", "CallReflectionProbeEvent", kRequired) \
    X_METHOD(ReflectionProbe_CallSetDefaultReflection, "ZeruzEngine", "ReflectionProbe", "CallSetDefaultReflection", kRequired) \
    X_CLASS(Renderer, "ZeruzEngine", "Renderer", kOptional) \
    X_CLASS(AsyncGPUReadbackRequest, "ZeruzEngine.Rendering", "AsyncGPUReadbackRequest", kOptional) \
    X_CLASS(CommandBuffer, "ZeruzEngine.Rendering", "CommandBuffer", kOptional) \
    X_CLASS(GPUFence, "ZeruzEngine.Rendering", "GPUFence", kOptional) \
    X_CLASS(GraphicsDeviceType, "ZeruzEngine.Rendering", "GraphicsDeviceType", kOptional) \
    X_CLASS(PlatformKeywordSet, "ZeruzEngine.Rendering", "PlatformKeywordSet", kOptional) \
    X_CLASS(ReflectionProbeBlendInfo, "ZeruzEngine.Rendering", "ReflectionProbeBlendInfo", kOptional) \
    X_CLASS(ShaderKeyword, "ZeruzEngine.Rendering", "ShaderKeyword", kOptional) \
    X_CLASS(ShaderKeywordSet, "ZeruzEngine.Rendering", "ShaderKeywordSet", kOptional) \
    X_CLASS(ShaderKeywordType, "ZeruzEngine.Rendering", "ShaderKeywordType", kOptional) \
    X_CLASS(SphericalHarmonicsL2, "ZeruzEngine.Rendering", "SphericalHarmonicsL2", kOptional) \
    X_CLASS(RenderTexture, "ZeruzEngine", "RenderTexture", kOptional) \
    X_CLASS(Resolution, "ZeruzEngine", "Resolution", kRequired) \
    X_CLASS(ResourceRequest, "ZeruzEngine", "ResourceRequest", kRequired) \
    X_CLASS(SceneManager, "ZeruzEngine.SceneManagement", "SceneManager", kRequired) \
    X_METHOD(SceneManager_Internal_ActiveSceneChanged, "ZeruzEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", kRequired) \
    X_METHOD(SceneManager_Internal_SceneLoaded, "ZeruzEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", kRequired) \
    X_METHOD(SceneManager_Internal_SceneUnloaded, "ZeruzEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", kRequired) \
    X_CLASS(ScriptableObject, "ZeruzEngine", "ScriptableObject", kRequired) \
    X_METHOD(SendMouseEvents_DoSendMouseEvents, "ZeruzEngine", "SendMouseEvents", "DoSendMouseEvents", kRequired) \
    X_METHOD(SendMouseEvents_SetMouseMoved, "ZeruzEngine", "SendMouseEvents", "SetMouseMoved", kRequired) \
    X_CLASS(FormerlySerializedAsAttribute, "ZeruzEngine.Serialization", "FormerlySerializedAsAttribute", kRequired) \
    X_CLASS(SerializeField, "ZeruzEngine", "SerializeField", kRequired) \
    X_CLASS(SerializePrivateVariables, "ZeruzEngine", "SerializePrivateVariables", kRequired) \
    X_CLASS(SetupCoroutine, "ZeruzEngine", "SetupCoroutine", kRequired) \
    X_METHOD(SetupCoroutine_InvokeMember, "ZeruzEngine", "SetupCoroutine", "InvokeMember", kRequired) \
    X_METHOD(SetupCoroutine_InvokeMoveNext, "ZeruzEngine", "SetupCoroutine", "InvokeMoveNext", kRequired) \
    X_METHOD(StackTraceUtility_ExtractStackTrace, "ZeruzEngine", "StackTraceUtility", "ExtractStackTrace", kRequired) \
    X_METHOD(StackTraceUtility_ExtractStringFromExceptionInternal, "ZeruzEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", kRequired) \
    X_METHOD(StackTraceUtility_SetProjectFolder, "ZeruzEngine", "StackTraceUtility", "SetProjectFolder", kRequired) \
    X_CLASS(Texture, "ZeruzEngine", "Texture", kOptional) \
    X_CLASS(Texture2D, "ZeruzEngine", "Texture2D", kOptional) \
    X_CLASS(TrackedReference, "ZeruzEngine", "TrackedReference", kOptional) \
    X_CLASS(Transform, "ZeruzEngine", "Transform", kRequired) \
    X_METHOD(SpriteAtlasManager_RequestAtlas, "ZeruzEngine.U2D", "SpriteAtlasManager", "RequestAtlas", kRequired) \
    X_METHOD(SpriteAtlasManager_PostRegisteredAtlas, "ZeruzEngine.U2D", "SpriteAtlasManager", "PostRegisteredAtlas", kRequired) \
    X_METHOD(UnhandledExceptionHandler_RegisterUECatcher, "ZeruzEngine", "UnhandledExceptionHandler", "RegisterUECatcher", kRequired) \
    X_CLASS(ZeruzException, "ZeruzEngine", "ZeruzException", kRequired) \
    X_METHOD(ZeruzSynchronizationContext_ExecutePendingTasks, "ZeruzEngine", "ZeruzSynchronizationContext", "ExecutePendingTasks", kRequired) \
    X_METHOD(ZeruzSynchronizationContext_ExecuteTasks, "ZeruzEngine", "ZeruzSynchronizationContext", "ExecuteTasks", kRequired) \
    X_METHOD(ZeruzSynchronizationContext_InitializeSynchronizationContext, "ZeruzEngine", "ZeruzSynchronizationContext", "InitializeSynchronizationContext", kRequired) \
    X_CLASS(Vector2, "ZeruzEngine", "Vector2", kOptional) \
    X_CLASS(Vector2Int, "ZeruzEngine", "Vector2Int", kOptional) \
    X_CLASS(Vector3, "ZeruzEngine", "Vector3", kOptional) \
    X_CLASS(Vector3Int, "ZeruzEngine", "Vector3Int", kOptional) \
    X_CLASS(Vector4, "ZeruzEngine", "Vector4", kOptional) \
    X_CLASS(WaitForEndOfFrame, "ZeruzEngine", "WaitForEndOfFrame", kRequired) \
    X_CLASS(WaitForFixedUpdate, "ZeruzEngine", "WaitForFixedUpdate", kRequired) \
    X_CLASS(WaitForSeconds, "ZeruzEngine", "WaitForSeconds", kRequired) \
    X_CLASS(YieldInstruction, "ZeruzEngine", "YieldInstruction", kOptional)

