/*
 * Registers the core classes and drives start-up and shutdown of the object model. Each
 * registration passes the address of the class's record, its ID, base and size, and where needed a
 * factory and type callbacks. InitializeObjectModel turns the registered set into numbered types
 * and sets up the message handler on top of them. The graphics step and shutdown then run the
 * remaining callbacks through the same registry.
 */
#include "Runtime/BaseClasses/ObjectModel.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace
{
void GameObjectTypeInit()
{
    CreateActiveGameObjectLists();
}

void GameObjectTypeCleanup()
{
    DestroyActiveGameObjectLists();
}
}

namespace
{
const char* const kCoreModule = "Core";
}

void RegisterNonObjectTypes()
{
    // RegisterMessageParameterTypes uses the registry pointer without a null check, so the
    // structures have to be created first.
    CreateObjectModelStructures();
    RegisterMessageParameterTypes();
}

void RegisterBehaviourClass()
{
    RegisterObjectClass(&Behaviour::s_TypeRecord, {"Behaviour", "", 8, TypeOf<Zeruz::Component>(), true, false}, nullptr, sizeof(Behaviour),
        kCoreModule, &CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers);
}

void RegisterComponentClass()
{
    RegisterObjectClass(&Zeruz::Component::s_TypeRecord, {"Component", "Zeruz", 2, TypeOf<EditorExtension>(), false, false},
        &ProduceObjectOfClass<Zeruz::Component>, sizeof(Zeruz::Component), kCoreModule);
}

void RegisterEditorExtensionClass()
{
    RegisterObjectClass(&EditorExtension::s_TypeRecord, {"EditorExtension", "", 18, TypeOf<Object>(), true, false}, nullptr, sizeof(EditorExtension),
        kCoreModule);
}

void RegisterNamedObjectClass()
{
    RegisterObjectClass(&NamedObject::s_TypeRecord, {"NamedObject", "", 130, TypeOf<EditorExtension>(), true, false}, nullptr, sizeof(NamedObject),
        kCoreModule);
}

void RegisterGameObjectClass()
{
    // Callbacks run by class ID, not in registration order: GameObject (1) creates its lists
    // before Behaviour (8) creates its managers, and cleanup goes the other way round.
    RegisterObjectClass(&GameObject::s_TypeRecord, {"GameObject", "", 1, TypeOf<EditorExtension>(), false, false},
        &ProduceObjectOfClass<GameObject>, sizeof(GameObject), kCoreModule, &GameObjectTypeInit, nullptr, &GameObjectTypeCleanup);
}

void RegisterGlobalGameManagerClass()
{
    RegisterObjectClass(&GlobalGameManager::s_TypeRecord, {"GlobalGameManager", "", 6, TypeOf<GameManager>(), true, false}, nullptr,
        sizeof(GlobalGameManager), kCoreModule);
}

void RegisterGameManagerClass()
{
    RegisterObjectClass(&GameManager::s_TypeRecord, {"GameManager", "", 9, TypeOf<EditorExtension>(), true, false}, nullptr, sizeof(GameManager),
        kCoreModule);
}

void RegisterLevelGameManagerClass()
{
    RegisterObjectClass(&LevelGameManager::s_TypeRecord, {"LevelGameManager", "", 3, TypeOf<GameManager>(), true, false}, nullptr,
        sizeof(LevelGameManager), kCoreModule);
}

void RegisterTagManagerClass()
{
    RegisterObjectClass(&TagManager::s_TypeRecord, {"TagManager", "", 78, TypeOf<GlobalGameManager>(), false, true},
        &ProduceObjectOfClass<TagManager>, sizeof(TagManager), kCoreModule);
}

void RegisterCoreModuleTypes()
{
    RegisterNonObjectTypes();
    // A base is passed as the address of its record, so it need not be registered before its
    // derived classes; numbering follows the base links later.
    RegisterEditorExtensionClass();
    RegisterNamedObjectClass();
    RegisterGameObjectClass();
    RegisterComponentClass();
    RegisterBehaviourClass();
    RegisterGameManagerClass();
    RegisterGlobalGameManagerClass();
    RegisterLevelGameManagerClass();
    RegisterTagManagerClass();
}

void InitializeObjectModel()
{
    RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
    // Numbering comes first because the message handler looks classes up by runtime type index.
    // The init callbacks come last, so they find the types numbered and the handler initialised.
    registry->FinishRegistration();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    FillManagerClassTable();
    registry->RunInitCallbacks();
}

void InitializeObjectModelGraphics()
{
    GetRuntimeTypeRegistry()->RunPostInitCallbacks();
    MessageHandler::Get().ResolveCallbacks();
}

void ShutdownObjectModel()
{
    // The registry may be absent here, but the handler is shut down either way. Cleanup callbacks
    // run before that.
    if (RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry())
        registry->RunCleanupCallbacks();
    MessageHandler::Get().Shutdown();
}
