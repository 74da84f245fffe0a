// The UI package's dispatch and hit ordering against their plain peers,
// measured in the same process so the figures are ratios:
// - ExecuteHierarchy of a pointer-down up a 10-level chain whose receiver
//   is at the top, against a plain loop of the same GetComponents calls;
// - EventSystem::RaycastAll over 8 raycasters returning 50 hits, against
//   std::sort of the same hits with the same comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ui/EventSystem/EventSystem.h"

namespace
{
using namespace ZeruzUI;
using ::GameObject;
using ::Transform;

// The one handler on the chain. Its body is a single increment, so the benchmarks measure the way
// to the call and not the work done in it.
struct BenchDownReceiver : UIComponentBase, virtual IPointerDownReceiver
{
    int32_t m_Count;
    void OnPointerDown(Ref<PointerEventInfo>) override { ++m_Count; }
    ZERUZ_CLASS(BenchDownReceiver, UIComponentBase, "Game.dll", "UIBench", "BenchDownReceiver")
    {
        b.Field("m_Count", &BenchDownReceiver::m_Count).Implements<IPointerDownReceiver>();
    }
};

// Appends its share of the canned hits.
struct BenchRaycaster : RaycasterBase
{
    // The raycaster's slice of the canned hits: it returns hits m_First to m_First + m_Count - 1.
    // World sets both fields before registering the raycaster.
    int32_t m_First;
    int32_t m_Count;
    Ref<ZeruzEngine::Camera> get_eventCamera() override { return nullptr; }
    void Raycast(Ref<PointerEventInfo> e, Ref<RaycastResultList> results) override;
    ZERUZ_CLASS(BenchRaycaster, RaycasterBase, "Game.dll", "UIBench", "BenchRaycaster") {}
};

// The benchmark names spell these three numbers out, so a change here calls for new names there.
constexpr int kChain = 10;
constexpr int kRaycasters = 8;
constexpr int kHits = 50;

// In static storage, which the collector scans.
Ref<ZeruzEngine::GameObject> s_Leaf;
Ref<PointerEventInfo> s_Record;
Ref<EventSystem> s_System;
// One list shared by the RaycastAll benchmark and by the gathering step of its std::sort peer, so
// both work on hits from the same raycasters.
Ref<RaycastResultList> s_Results;
Ref<ZeruzEngine::GameObject> s_HitObject;
std::vector<GameObject*> g_Chain;

// Makes hit i from i alone, so each run sorts the same data. The keys cycle with periods 11, 5 and
// 3, which first line up again after 165 hits, so no two of the fifty share all three. Hit 12, for
// example, gets distance 444 % 11 = 4, depth 156 % 5 = 1 and sorting order 84 % 3 = 0.
RaycastResult CannedHit(int i)
{
    RaycastResult r{};
    r.m_GameObject = s_HitObject;
    r.distance = static_cast<float>((i * 37) % 11);
    r.depth = (i * 13) % 5;
    r.sortingOrder = (i * 7) % 3;
    r.index = static_cast<float>(i);
    return r;
}

void BenchRaycaster::Raycast(Ref<PointerEventInfo>, Ref<RaycastResultList> results)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        RaycastResult r = CannedHit(m_First + i);
        r.module = this;
        // Replaces the index from CannedHit with the hit's own position in the list. The count is
        // read before Add, so the first hit put into an empty list gets 0.
        r.index = static_cast<float>(results->get_Count());
        results->Add(r);
    }
}

::MonoBehaviour* AddScript(GameObject& go, ScriptingClassPtr klass)
{
    auto* behaviour = static_cast<::MonoBehaviour*>(Object::Produce(nullptr, TypeOf<::MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->Reset();
    behaviour->SetScriptClass(klass);
    // The id is taken before the component is appended, and the returned pointer is looked up from
    // it afterwards, so callers get the object the id stands for once the append is done.
    const int32_t id = behaviour->GetInstanceID();
    go.AppendComponent(behaviour);
    return static_cast<::MonoBehaviour*>(Object::IDToPointer(id));
}

// Gives the script's managed instance as a T. The behaviour must come from AddScript with T's own
// class, as in the calls in World.
template<class T>
T* Managed(::MonoBehaviour* behaviour)
{
    return rt::FromObject<T>(static_cast<System::Object*>(behaviour->GetInstance()));
}

struct World
{
    // Classes are registered and the object model initialized before the first Produce, and the
    // MonoManager has its assembly list and is awake before the first script is added. Keep new
    // scene objects below that point.
    World()
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        const char* const args[] = {""};
        InitializeScriptingRuntime(".", ".", 1, args);
        CreateManagedAttributeManager();
        auto* mono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.UI.dll", "Game.dll"})
            mono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // One entry for each assembly name pushed above, in the same order, so the two lists have
        // to change together.
        mono->m_AssemblyTypes = {2, 2, 1, 1};
        mono->AwakeFromLoad(0);

        // The receiver sits on the top of the chain; the press starts at the leaf.
        GameObject* parent = nullptr;
        // The first object has no parent and gets the receiver; each later one is parented to the
        // one before it. The back of g_Chain is therefore the leaf, and a walk up from it passes
        // nine objects without the receiver before it reaches the tenth.
        for (int i = 0; i < kChain; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("link", true, 0, {"Transform"});
            if (parent != nullptr)
                go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
            else
                AddScript(*go, rt::ClassOf<BenchDownReceiver>());
            g_Chain.push_back(go);
            parent = go;
        }
        s_Leaf = rt::FromObject<ZeruzEngine::GameObject>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(g_Chain.back())));
        // All fifty hits name this one object, so the object itself can't tell them apart when
        // they are ordered.
        s_HitObject = s_Leaf;

        GameObject* es = CreateGameObjectWithHideFlags("events", true, 0, {"Transform"});
        s_System = Managed<EventSystem>(AddScript(*es, rt::ClassOf<EventSystem>()));
        for (int i = 0; i < kRaycasters; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("caster", true, 0, {"Transform"});
            BenchRaycaster* r = Managed<BenchRaycaster>(AddScript(*go, rt::ClassOf<BenchRaycaster>()));
            // Both bounds use the same rounded-down division, so one slice ends where the next
            // begins and the counts add up to kHits. Raycaster 3 starts at 150 / 8 = 18 and ends
            // before 200 / 8 = 25, which gives it 7 hits; raycasters 3 and 7 have 7 and the others
            // 6.
            r->m_First = i * kHits / kRaycasters;
            r->m_Count = (i + 1) * kHits / kRaycasters - r->m_First;
            RaycasterRegistry::AddRaycaster(r);
        }
        // The record is built from the event system, so s_System has to be set by now.
        s_Record = rt::New<PointerEventInfo>(s_System);
        s_Results = rt::New<RaycastResultList>();
    }
};

void BM_ExecuteHierarchyUpTenLevels(benchmark::State& state)
{
    for (auto _ : state)
    {
        Ref<ZeruzEngine::GameObject> handled =
            EventDispatch::ExecuteHierarchy<IPointerDownReceiver>(s_Leaf, s_Record.Get(), EventDispatch::get_pointerDownFunction());
        // Using the result keeps the compiler from dropping the dispatch as dead code.
        benchmark::DoNotOptimize(handled.Get());
    }
}
BENCHMARK(BM_ExecuteHierarchyUpTenLevels);

// The same component lookups from the leaf up, and the same call at the
// top, without pools, checks or the chain list.
void BM_PlainGetComponentsLoop(benchmark::State& state)
{
    // Made once outside the timed loop and reused at each level, so the loop doesn't pay for a new
    // list each time.
    Ref<ComponentList> components = rt::New<ComponentList>();
    for (auto _ : state)
    {
        // Starts at the leaf's own transform and ends at the first level with a receiver, or past
        // the root when get_parent gives null. Here the receiver is on the root, so ten levels are
        // visited.
        for (Ref<ZeruzEngine::Transform> t = s_Leaf->get_transform(); !t.IsNull(); t = t->get_parent())
        {
            Ref<ZeruzEngine::GameObject> go = t->get_gameObject();
            go->GetComponents<ZeruzEngine::Component>(components.Get());
            bool found = false;
            for (int32_t i = 0; i < components->get_Count(); ++i)
                if (auto* r = dynamic_cast<IPointerDownReceiver*>(static_cast<System::Object*>(components->get_Item(i).Get())))
                {
                    r->OnPointerDown(s_Record);
                    found = true;
                }
            // Cleared before the break as well, so the next iteration starts with an empty list
            // and the last level's components aren't held on to.
            components->Clear();
            if (found)
                break;
        }
        // Makes the compiler treat the receiver's counter as read, so its increments have to be
        // stored.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainGetComponentsLoop);

void BM_RaycastAllEightRaycastersFiftyHits(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_System->RaycastAll(s_Record, s_Results);
        benchmark::DoNotOptimize(s_Results->get_Count());
    }
}
BENCHMARK(BM_RaycastAllEightRaycastersFiftyHits);

// The same fifty hits, gathered once, copied and sorted with the same
// comparison each time.
void BM_StdSortOfTheSameHits(benchmark::State& state)
{
    // Runs before the timed loop; only the copy and the sort below are measured.
    s_System->RaycastAll(s_Record, s_Results);
    std::vector<RaycastResult> gathered;
    for (int32_t i = 0; i < s_Results->get_Count(); ++i)
        gathered.push_back(s_Results->get_Item(i));
    // Turned round so that std::sort doesn't start from the very order RaycastAll returned.
    std::reverse(gathered.begin(), gathered.end());
    std::vector<RaycastResult> hits;
    for (auto _ : state)
    {
        // Each iteration needs the unsorted hits again, so the copy is part of the measured time.
        // After the first iteration the vector already has room for them.
        hits = gathered;
        // RaycastComparer gives a signed result, negative when a goes first, while std::sort wants
        // a yes or no, hence the test against zero. Equal hits give false both ways, as std::sort
        // requires.
        std::sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) { return EventSystem::RaycastComparer(a, b) < 0; });
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_StdSortOfTheSameHits);
}  // namespace

ZERUZ_REGISTER(BenchDownReceiver)
ZERUZ_REGISTER(BenchRaycaster)

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try
    {
        // Built after the command line is read and before any benchmark runs, since they all use
        // the statics it fills. It is never deleted, so no teardown of it runs at exit.
        static World* world = new World();
        (void)world;
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (System::Exception* e)
    {
        // Managed exceptions are thrown as pointers. One without a message prints its class name
        // and an empty text.
        std::fprintf(stderr, "%s: %s\n", e->rt_class->name.c_str(), e->_message.Get() ? rt::ToUtf8(e->_message.Get()).c_str() : "");
        return 1;
    }
    return 0;
}
