// The abstract bases of manager objects.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"

class GameManager : public EditorExtension
{
    ZERUZ_OBJECT_TYPE(GameManager)
public:
    explicit GameManager(MemLabelId label) : EditorExtension(label) {}
    // Removes the manager from every slot that holds it.
    void CleanupBeforeDestroy() override;

    virtual bool ShouldIgnoreInGarbageDependencyTracking() { return true; }
    virtual void ManagerAwake() {}
    virtual void ManagerCleanup() {}
};

class GlobalGameManager : public GameManager
{
    ZERUZ_OBJECT_TYPE(GlobalGameManager)
public:
    explicit GlobalGameManager(MemLabelId label) : GameManager(label) {}
    // A manager is named after its class.
    const char* GetName() const override { return GetType()->className; }
};

class LevelGameManager : public GameManager
{
    ZERUZ_OBJECT_TYPE(LevelGameManager)
public:
    explicit LevelGameManager(MemLabelId label) : GameManager(label) {}
    const char* GetName() const override { return GetType()->className; }
};
