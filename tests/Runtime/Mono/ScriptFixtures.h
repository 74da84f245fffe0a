// Managed script classes of the tests ("Game.dll"), declared beside the
// core module's classes; their collision messages take the physics
// module's own Collision.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Collision.h"

namespace fixture
{
using rt::Ref;
using ZeruzEngine::MonoBehaviour;
using ZeruzEngine::ScriptableObject;

using ZeruzEngine::Collision;

// Enemy and TestCollider inherit this virtually in C++ and name it once more through Implements in
// the body that describes the class to the runtime.
struct IDamageable
{
    virtual ~IDamageable() {}
    ZERUZ_INTERFACE(IDamageable, "Game.dll", "Game", "IDamageable") {}
};

// The managed class of the engine's TestCollider, found from the engine
// assembly through the module fallback.
struct TestCollider : ZeruzEngine::Component, virtual IDamageable
{
    ZERUZ_CLASS(TestCollider, ZeruzEngine::Component, "ZeruzEngine.PhysicsModule.dll", "ZeruzEngine", "TestCollider")
    {
        b.Implements<IDamageable>();
    }
};

struct Enemy : MonoBehaviour, virtual IDamageable
{
    ZERUZ_CLASS(Enemy, MonoBehaviour, "Game.dll", "Game", "Enemy")
    {
        b.Implements<IDamageable>();
    }
};

// Declares nothing of its own. IDamageable reaches it through Enemy, which makes it the case of an
// interface implemented by a base class.
struct Boss : Enemy
{
    ZERUZ_CLASS(Boss, Enemy, "Game.dll", "Game", "Boss") {}
};

// Two method names whose XXH32 hashes (the lookup cache's seed) are equal.
struct Colliding : MonoBehaviour
{
    void First() {}
    void Second() {}
    ZERUZ_CLASS(Colliding, MonoBehaviour, "Game.dll", "Game", "Colliding")
    {
        // A lookup hashes the strings given here, not the C++ names First and Second, so changing
        // either string ends the collision.
        b.Method<&Colliding::First>("Method16992").Method<&Colliding::Second>("Method120989");
    }
};

// Counts the calls of every script method, by name.
int& Calls(const char* name);
void ResetCalls();

// Covers messages of different shapes: no parameter, an enumerator as result, a collision, a game
// object, an int and a bool. Update is the one that counts its calls; Start returns null, so there
// is no enumerator to run.
struct Player : MonoBehaviour
{
    void Update() { ++Calls("Player.Update"); }
    Ref<System::Collections::IEnumerator> Start() { return nullptr; }
    void OnCollisionEnter(Ref<Collision>) {}
    void OnParticleCollision(Ref<ZeruzEngine::GameObject>) {}
    void OnLevelWasLoaded(int32_t) {}
    void OnApplicationPause(bool) {}
    ZERUZ_CLASS(Player, MonoBehaviour, "Game.dll", "Game", "Player")
    {
        b.Method<&Player::Update>("Update")
            .Method<&Player::Start>("Start")
            .Method<&Player::OnCollisionEnter>("OnCollisionEnter")
            .Method<&Player::OnParticleCollision>("OnParticleCollision")
            .Method<&Player::OnLevelWasLoaded>("OnLevelWasLoaded")
            .Method<&Player::OnApplicationPause>("OnApplicationPause");
    }
};

// Every method here breaks one rule.
struct Broken : MonoBehaviour
{
    Ref<System::Collections::IEnumerator> Update() { return nullptr; }
    void LateUpdate(int32_t) {}
    // The second parameter is an int where Accepted has a second RenderTexture.
    void OnRenderImage(Ref<ZeruzEngine::RenderTexture>, int32_t) {}
    // An int array where Accepted has a float array.
    void OnAudioFilterRead(Ref<rt::Array<int32_t>>, int32_t) {}
    void OnApplicationQuit(int32_t) {}
    // Two bools, while OnApplicationPause in Player takes one.
    void OnApplicationFocus(bool, bool) {}
    // The pointer makes this a reference to the Collision reference, unlike the plain one Player
    // takes.
    void OnCollisionExit(Ref<Collision>*) {}
    // Still an engine object, but a Transform where Player takes a GameObject.
    void OnParticleCollision(Ref<ZeruzEngine::Transform>) {}
    // The empty parameter list is fine; being static is what sets this one apart.
    static void FixedUpdate() {}
    ZERUZ_CLASS(Broken, MonoBehaviour, "Game.dll", "Game", "Broken")
    {
        b.Method<&Broken::Update>("Update")
            .Method<&Broken::LateUpdate>("LateUpdate")
            .Method<&Broken::OnRenderImage>("OnRenderImage")
            .Method<&Broken::OnAudioFilterRead>("OnAudioFilterRead")
            .Method<&Broken::OnApplicationQuit>("OnApplicationQuit")
            .Method<&Broken::OnApplicationFocus>("OnApplicationFocus")
            .Method<&Broken::OnCollisionExit>("OnCollisionExit")
            .Method<&Broken::OnParticleCollision>("OnParticleCollision")
            .Method<&Broken::FixedUpdate>("FixedUpdate");
    }
};

// The counterpart of Broken. Start returns void here and an enumerator in Player, so both forms
// are covered, and OnCollisionStay takes the general System::Object in place of Collision.
struct Accepted : MonoBehaviour
{
    void Start() {}
    void OnRenderImage(Ref<ZeruzEngine::RenderTexture>, Ref<ZeruzEngine::RenderTexture>) {}
    void OnAudioFilterRead(Ref<rt::Array<float>>, int32_t) {}
    void OnCollisionStay(Ref<System::Object>) {}
    ZERUZ_CLASS(Accepted, MonoBehaviour, "Game.dll", "Game", "Accepted")
    {
        b.Method<&Accepted::Start>("Start")
            .Method<&Accepted::OnRenderImage>("OnRenderImage")
            .Method<&Accepted::OnAudioFilterRead>("OnAudioFilterRead")
            .Method<&Accepted::OnCollisionStay>("OnCollisionStay");
    }
};

struct BaseScript : MonoBehaviour
{
    void Update() { ++Calls("BaseScript.Update"); }
    ZERUZ_CLASS(BaseScript, MonoBehaviour, "Game.dll", "Game", "BaseScript")
    {
        b.Method<&BaseScript::Update>("Update", 0x1 /* private */);
    }
};
// Adds no method, so an Update found for this class has to come from BaseScript, where it is
// registered as private, and it counts as BaseScript.Update.
struct InheritsUpdate : BaseScript
{
    ZERUZ_CLASS(InheritsUpdate, BaseScript, "Game.dll", "Game", "InheritsUpdate") {}
};
// Update hides the one in BaseScript and does not override it, as neither is virtual. The two
// count under different names, so a test can tell which of them ran.
struct HidesUpdate : BaseScript
{
    void Update() { ++Calls("HidesUpdate.Update"); }
    ZERUZ_CLASS(HidesUpdate, BaseScript, "Game.dll", "Game", "HidesUpdate")
    {
        b.Method<&HidesUpdate::Update>("Update");
    }
};

struct AbstractScript : MonoBehaviour
{
    // The pure virtual makes the C++ struct abstract, so the class can be registered but not
    // constructed.
    virtual void Run() = 0;
    ZERUZ_CLASS(AbstractScript, MonoBehaviour, "Game.dll", "Game", "AbstractScript") {}
};

struct Settings : ScriptableObject
{
    ZERUZ_CLASS(Settings, ScriptableObject, "Game.dll", "Game", "Settings") {}
};

// Derives straight from System::Object, so it is a managed class that is neither a MonoBehaviour
// nor a ScriptableObject.
struct Plain : System::Object
{
    ZERUZ_CLASS(Plain, System::Object, "Game.dll", "Game", "Plain") {}
};

// Stand-ins for managed helpers the tests put into table slots.
struct Helpers : System::Object
{
    static void Throw();
    static bool ReturnTrue() { return true; }
    static int32_t ExecutionOrderFor(Ref<System::Type> type);
    static Ref<rt::Array<Ref<System::Type>>> RequiredComponentsFor(Ref<System::Type> type);
    static Ref<System::Type> DisallowMultipleFor(Ref<System::Type> type);
    ZERUZ_CLASS(Helpers, System::Object, "Game.dll", "Game", "Helpers")
    {
        // HelperMethod finds these by string. Renaming one here, such as "Throw" or "ReturnTrue",
        // means changing the tests that ask for it.
        b.Method<&Helpers::Throw>("Throw")
            .Method<&Helpers::ReturnTrue>("ReturnTrue")
            .Method<&Helpers::ExecutionOrderFor>("ExecutionOrderFor")
            .Method<&Helpers::RequiredComponentsFor>("RequiredComponentsFor")
            .Method<&Helpers::DisallowMultipleFor>("DisallowMultipleFor");
    }
};

// The result can be stored straight into a method slot of a class table, in place of the engine's
// own method.
ScriptingMethodPtr HelperMethod(const char* name);
}  // namespace fixture
