/*
 * Backs the script fixtures with a call counter kept by name, a few static helpers meant for
 * method slots, and the registration of the fixture classes. The three helpers that take a type
 * bump the counter under their own name before they answer. The counts live in one map shared by
 * the whole test program, so a test that compares numbers should start from ResetCalls.
 */
#include "tests/Runtime/Mono/ScriptFixtures.h"

#include <map>
#include <string>

#include "Runtime/Scripting/ScriptingAPI.h"

namespace fixture
{
namespace
{
std::map<std::string, int>& CallMap()
{
    static std::map<std::string, int> calls;
    return calls;
}
}  // namespace

int& Calls(const char* name)
{
    // A name not seen yet is inserted with 0, so asking for an uncounted method gives 0. The
    // reference stays good until ResetCalls.
    return CallMap()[name];
}

void ResetCalls()
{
    CallMap().clear();
}

void Helpers::Throw()
{
    rt::RaiseObject(rt::New<System::InvalidOperationException>(rt::NewString("helper failed")));
}

int32_t Helpers::ExecutionOrderFor(Ref<System::Type>)
{
    ++Calls("ExecutionOrderFor");
    return 7;
}

Ref<rt::Array<Ref<System::Type>>> Helpers::RequiredComponentsFor(Ref<System::Type>)
{
    ++Calls("RequiredComponentsFor");
    // Index 1 is left unassigned, so the list runs Transform, a gap, Player.
    auto* array = rt::NewArray<Ref<System::Type>>(3);
    (*array)[0] = rt::FromObject<System::Type>(RuntimeTypeGetObject(RuntimeClassGetType(rt::ClassOf<ZeruzEngine::Transform>())));
    (*array)[2] = rt::FromObject<System::Type>(RuntimeTypeGetObject(RuntimeClassGetType(rt::ClassOf<Player>())));
    return array;
}

Ref<System::Type> Helpers::DisallowMultipleFor(Ref<System::Type>)
{
    ++Calls("DisallowMultipleFor");
    return nullptr;
}

ScriptingMethodPtr HelperMethod(const char* name)
{
    return ScriptingClassGetMethodByName(rt::ClassOf<Helpers>(), name);
}
}  // namespace fixture

ZERUZ_REGISTER(fixture::Player)
ZERUZ_REGISTER(fixture::Broken)
ZERUZ_REGISTER(fixture::Accepted)
ZERUZ_REGISTER(fixture::BaseScript)
ZERUZ_REGISTER(fixture::InheritsUpdate)
ZERUZ_REGISTER(fixture::HidesUpdate)
ZERUZ_REGISTER(fixture::AbstractScript)
ZERUZ_REGISTER(fixture::Settings)
ZERUZ_REGISTER(fixture::Plain)
ZERUZ_REGISTER(fixture::Helpers)
ZERUZ_REGISTER(fixture::TestCollider)
ZERUZ_REGISTER(fixture::Enemy)
ZERUZ_REGISTER(fixture::Boss)
ZERUZ_REGISTER(fixture::Colliding)
