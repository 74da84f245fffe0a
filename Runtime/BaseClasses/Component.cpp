#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Format.h"

RuntimeTypeRecord Zeruz::Component::s_TypeRecord;
RuntimeTypeRecord Behaviour::s_TypeRecord;

namespace Zeruz
{
void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->FindComponentIndex(this) != -1)
        return;
    const core::string message = Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName());
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, m_GameObject->GetInstanceID());
    m_GameObject->AppendComponent(this);
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool)
{
    WarningStringMsg("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.", GetClassName());
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

void Component::HandleMessage(const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& handler = MessageHandler::Get();
    if (handler.HasMessageCallback(GetRuntimeTypeIndex(), message))
        handler.HandleMessage(GetRuntimeTypeIndex(), this, message.messageIndex, data);
}
}

void Behaviour::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    UpdateEnabledState(m_GameObject != nullptr && m_GameObject->IsActive());
}

void Behaviour::Deactivate(int)
{
    if (m_IsAddedToManager == 0)
        return;
    m_IsAddedToManager = 0;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(m_GameObject != nullptr && m_GameObject->IsActive());
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldBeAdded = active && m_Enabled != 0;
    if (shouldBeAdded == (m_IsAddedToManager != 0))
        return;
    if (shouldBeAdded)
    {
        m_IsAddedToManager = 1;
        AddToManager();
    }
    else
    {
        m_IsAddedToManager = 0;
        RemoveFromManager();
    }
}

// ---------------------------------------------------------------------------
// Transfers

template<class TransferFunction>
void Zeruz::Component::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    // Copies keep the owner link made while producing them.
    if (!transfer.IsCloning())
        transfer.Transfer(m_GameObject, "m_GameObject", kHideInEditorMask | kCollectReferencesFlag);
}
ZERUZ_IMPLEMENT_TRANSFER(Zeruz::Component)

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(Behaviour)
