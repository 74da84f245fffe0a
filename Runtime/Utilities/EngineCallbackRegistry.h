// Process-wide engine events: one CallbackArray per event.  Modules register
// their handlers when they start and unregister when they shut down; the code
// that reaches the moment invokes the event.  Main thread only, except
// preloadThreadTick (the loading thread) and graphicsDeviceEvent (the thread
// on which the graphics device raises it); there is no lock.
#pragma once
#include <cstdint>

#include "Runtime/Utilities/CallbackArray.h"

class AwakeFromLoadQueue;
class BaseRenderer;
class Camera;
class GameObject;
struct RendererPrepareContext;

// Renderer types select their visibility list by the low bits of their type.
enum { kRendererVisibilityListCount = 14 };

typedef CallbackArray3<int, AwakeFromLoadQueue&, int> SceneAwakeCallbackArray; // scene, awake queue, load mode
typedef CallbackArray2<int, int> ScenePairCallbackArray;
typedef CallbackArray2<const void*, const void*> CullingCallbackArray; // visible lists, node sources
typedef CallbackArray2<GameObject*, int> GameObjectSceneCallbackArray; // object, previous scene

// (member, array type): the registry's events in registry order.
#define ZERUZ_ENGINE_CALLBACK_EVENTS(X)                                                          \
    /* scene loading and unloading */                                                            \
    X(timeReset, CallbackArray)                                                                  \
    X(sceneUnloaded, CallbackArray1<int>)                          /* scene handle */            \
    X(preloadThreadTick, CallbackArray)                            /* on the loading thread */   \
    X(beforeSceneAwake, SceneAwakeCallbackArray)                                        \
    X(beforeSceneAwakeKind6, SceneAwakeCallbackArray)                      \
    X(afterSceneAwake, SceneAwakeCallbackArray)                            \
    X(activeSceneChanging, ScenePairCallbackArray)               /* previous, next scene */    \
    X(scriptCacheCreated, CallbackArray1<const void*>)             /* scripting class */         \
    X(sceneActivated, CallbackArray)                                                             \
    /* engine start-up and shutdown */                                                           \
    X(firstManagersLoaded, CallbackArray)                                                        \
    X(beforeGraphicsDevice, CallbackArray)                                                       \
    X(graphicsInitialized, CallbackArray)                                                        \
    X(playerGraphicsInitialized, CallbackArray)                                                  \
    X(beforeObjectsDestroyed, CallbackArray)                                                     \
    X(afterSceneObjectsDestroyed, CallbackArray)                                                 \
    X(afterAllObjectsDestroyed, CallbackArray)                                                   \
    X(domainSetUp, CallbackArray)                                  /* scripting domain is up */  \
    X(beforeDomainUnload, CallbackArray)                                                         \
    X(audioConfigurationChanged, CallbackArray1<bool>)             /* device was changed */      \
    X(pauseStateChanged, CallbackArray1<int>)                      /* 0 playing, 2 paused */     \
    X(lowMemory, CallbackArray)                                                                  \
    X(playerQuit, CallbackArray)                                                                 \
    X(graphicsSettingsChanged, CallbackArray)                                                    \
    X(beforeFirstScene, CallbackArray)                                                           \
    /* rendering */                                                                              \
    X(cameraRenderStarting, CallbackArray1<Camera*>)               /* every Camera::Render */    \
    X(cameraRenderedOnDemand, CallbackArray1<Camera*>)             /* script and capture renders */ \
    X(cameraRendered, CallbackArray1<Camera*>)                                                   \
    X(cullingFinished, CullingCallbackArray)   /* visible lists, sources */  \
    X(activeSceneChanged, ScenePairCallbackArray)                /* previous, new scene */     \
    X(lightProbesUpdated, CallbackArray)                                                         \
    X(graphicsDeviceEvent, CallbackArray1<int>)                    /* device event type */       \
    /* fired by the scene code for its modules */                                                \
    /* the loaded scene is integrated, before the time manager hears of it */                    \
    X(levelWasLoaded, CallbackArray)                                                             \
    /* the old world and its assets are gone ("UnloadTime" follows) */                           \
    X(worldDestroyedForSceneLoad, CallbackArray)                                                 \
    X(gameObjectChangedScene, GameObjectSceneCallbackArray)    /* object, previous scene */  \
    X(rendererSceneKeyChanged, CallbackArray1<GameObject*>)                                      \
    /* unused-asset sweep: listeners mark what they keep, before the roots are walked */         \
    X(collectUnloadRoots, CallbackArray1<void*>)                   /* marking context */         \
    X(scenesMerged, ScenePairCallbackArray)                      /* source, destination */     \
    X(loadingBusy, CallbackArray1<bool>)                           /* at each step of a load */  \
    /* events of the registering modules */                                                      \
    X(canvasWillRender, CallbackArray)                                                           \
    X(canvasRendered, CallbackArray)                                                             \
    X(xrInputTrackingReset, CallbackArray)                                                       \
    X(xrDeviceChanged, CallbackArray)                                                            \
    X(physicsSceneCreated, CallbackArray1<const void*>)                                          \
    X(physicsSceneDestroyed, CallbackArray1<const void*>)                                        \
    X(physicsSettingsChanged, CallbackArray)                                                     \
    X(audioOutputReset, CallbackArray)                                                           \
    X(audioListenerChanged, CallbackArray)                                                       \
    X(soundChannelsStopped, CallbackArray)                                                       \
    X(soundInstancesReleased, CallbackArray)                                                     \
    X(fontTexturesRebuilt, CallbackArray1<const void*>)            /* font */                    \
    X(textSettingsChanged, CallbackArray)                                                        \
    X(animatorControllersReleased, CallbackArray)                                                \
    X(animationClipsChanged, CallbackArray)                                                      \
    X(buildSettingsLoaded, CallbackArray)                                                        \
    /* application events for cloud services; raised by no component yet */                     \
    X(applicationEvent, CallbackArray1<int>)                       /* event code */              \
    X(logHookReattachUnlessPlaying, CallbackArray)

struct EngineCallbackRegistry
{
#define ZERUZ_DECLARE_ENGINE_EVENT(name, type) type name;
    ZERUZ_ENGINE_CALLBACK_EVENTS(ZERUZ_DECLARE_ENGINE_EVENT)
#undef ZERUZ_DECLARE_ENGINE_EVENT
    // One list per renderer type (BaseRenderer::InvokeVisibilityCallbacks):
    // renderer, became visible.
    CallbackArray2<BaseRenderer*, bool> rendererVisibility[kRendererVisibilityListCount];
    // One list per renderer type, called once per camera render and once
    // per shadow-caster pass before that view's render nodes are made:
    // the view's visible renderers of the type, their count, the view.
    CallbackArray3<BaseRenderer* const*, int, const RendererPrepareContext*> rendererTypePrepare[kRendererVisibilityListCount];
};

#define ZERUZ_COUNT_ENGINE_EVENT(name, type) +1
enum { kEngineCallbackEventCount = 0 ZERUZ_ENGINE_CALLBACK_EVENTS(ZERUZ_COUNT_ENGINE_EVENT) + 2 * kRendererVisibilityListCount };
#undef ZERUZ_COUNT_ENGINE_EVENT
static_assert(kEngineCallbackEventCount == 84, "the registry holds 84 event lists");

// The registry: constant-initialised, so usable from static-initialisation
// time on, and never destroyed.
EngineCallbackRegistry& GetEngineCallbackRegistry();
