// Zeruz::Component, the base of everything that lives on a GameObject, and
// Behaviour, the base of components that can be switched on and off.
// Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

class GameObject;

namespace Zeruz
{
class Component : public EditorExtension
{
    ZERUZ_OBJECT_TYPE(Component)
    ZERUZ_DECLARE_TRANSFER(Component)
public:
    explicit Component(MemLabelId label) : EditorExtension(label) {}

    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Operations through which the GameObject talks to its components.
    virtual uint32_t GetMessageMask() const { return 0; }
    virtual void MessageMaskChanged(uint32_t mask) { (void)mask; }
    virtual void PrepareForDestroy() {}
    virtual void Deactivate(int operation) { (void)operation; }
    virtual bool HasEnabledState() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // Set by the GameObject's list operations, activation and repair.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // To every component of the owner (nothing without an owner).
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    // To this component alone, when its class handles the message.
    void HandleMessage(const MessageIdentifier& message, MessageData& data);

protected:
    GameObject* m_GameObject = nullptr;
};
}

class Behaviour : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(Behaviour)
    ZERUZ_DECLARE_TRANSFER(Behaviour)
public:
    explicit Behaviour(MemLabelId label) : Zeruz::Component(label) {}

    void AwakeFromLoad(int awakeMode) override;
    void Deactivate(int operation) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // Registers or unregisters with the update list when (active and
    // enabled) differs from the current registration.
    void UpdateEnabledState(bool active);
    bool IsAddedToManager() const { return m_IsAddedToManager != 0; }
    bool GetIsActiveAndEnabled() const { return m_IsAddedToManager != 0; }
    // The stored flag as loading or cloning sets it, without registering.
    void SetEnabledFlagFromData(bool enabled) { m_Enabled = enabled ? 1 : 0; }

private:
    uint8_t m_Enabled = 1;
    uint8_t m_IsAddedToManager = 0;
};
