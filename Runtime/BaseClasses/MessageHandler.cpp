/*
 * Collects the engine's message identifiers, numbers them, and dispatches messages to per-class
 * callbacks through one row per runtime type index. Identifiers add themselves to a shared list
 * through static initializers; Initialize sorts that list and assigns each its index. Callbacks
 * and script dispatchers are then registered into rows under those indices, and ResolveCallbacks
 * copies inherited entries down and builds the table of handled bits. After that, HandleMessage
 * and CanHandleMessage need only a row lookup. The order Initialize, register, resolve matters,
 * because registration rejects a message without an index and inheritance is copied, not looked up
 * at dispatch.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>
#include <map>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/Format.h"

namespace
{
// Owns the list but not the identifiers in it, which are the objects that registered themselves.
MessageList* s_MessageList = nullptr;
int s_ImplementedMessageCount = 0;

void CreateMessageList(void*)
{
    if (s_MessageList == nullptr)
        s_MessageList = new MessageList();
}

void DestroyMessageList(void*)
{
    delete s_MessageList;
    s_MessageList = nullptr;
}

void AppendMessage(void* identifier)
{
    // Creating the list on demand makes appending independent of whether the list's own
    // initializer has already run.
    CreateMessageList(nullptr);
    s_MessageList->push_back(static_cast<MessageIdentifier*>(identifier));
}

bool SameText(const char* a, const char* b)
{
    // Null matches only null; strcmp must not be given a null pointer.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
}

ZERUZ_STATIC_INITIALIZER(s_MessageListUnit, CreateMessageList, DestroyMessageList, -1, nullptr);

// Builds the identifier through the unlisted constructor, then registers it for the shared list.
// The list and the record keep this address, so the identifier must not move.
MessageIdentifier::MessageIdentifier(const char* name_, int options_, const RuntimeTypeRecord* parameterType_, const char* scriptParameterTypeName_)
    : MessageIdentifier(name_, options_, parameterType_, scriptParameterTypeName_, Unlisted())
{
    RegisterStaticInitializer(&m_Record, &AppendMessage, nullptr, 0, this);
    UnregisterStaticInitializerAtExit(&m_Record);
}

// Fills in the fields without registering, so the identifier joins no list by itself. Its index
// stays -1, which registration and dispatch reject, until Initialize runs on a list that contains
// it.
MessageIdentifier::MessageIdentifier(const char* name_, int options_, const RuntimeTypeRecord* parameterType_, const char* scriptParameterTypeName_, Unlisted)
    : name(name_)
    , scriptParameterTypeName(scriptParameterTypeName_)
    , parameterType(parameterType_)
    , options(options_)
    , messageIndex(-1)
    , m_Record()
{
}

MessageList* GetMessageList()
{
    return s_MessageList;
}

// Returns null for an index out of range or when there is no list. Indices match messageIndex only
// after Initialize has sorted the list.
MessageIdentifier* GetMessageByIndex(int index)
{
    if (s_MessageList == nullptr || index < 0 || static_cast<size_t>(index) >= s_MessageList->size())
        return nullptr;
    return (*s_MessageList)[static_cast<size_t>(index)];
}

int GetImplementedMessageCount()
{
    return s_ImplementedMessageCount;
}

MessageHandler& MessageHandler::Get()
{
    static MessageHandler s_Handler;
    return s_Handler;
}

// A null list selects the shared one, and a null registry the global one. Indices are reassigned
// here, so callbacks must be registered afterwards: existing rows are not renumbered.
void MessageHandler::Initialize(const RuntimeTypeRecord* rootType, MessageList* list, const RuntimeTypeRegistry* registry)
{
    m_Root = rootType;
    m_Registry = registry != nullptr ? registry : GetRuntimeTypeRegistry();
    const bool global = list == nullptr;
    if (global)
    {
        CreateMessageList(nullptr);
        list = s_MessageList;
    }
    m_List = list;

    // Each later definition of a name is compared with the first one met. Conflicts are only
    // logged; duplicates stay in the list and get an index of their own.
    std::map<std::string, MessageIdentifier*> first;
    for (MessageIdentifier* m : *list)
    {
        auto inserted = first.emplace(m->name, m);
        if (inserted.second)
            continue;
        const MessageIdentifier* d = inserted.first->second;
        const std::string conflict = std::string("There are conflicting definitions of the message: ") + m->name +
            ". The parameter of one message has to be the same across all definitions of that message.";
        if (d->parameterType != m->parameterType)
            ErrorString(conflict.c_str());
        if (!SameText(d->scriptParameterTypeName, m->scriptParameterTypeName))
            ErrorString(conflict.c_str());
        if (d->options != m->options)
            ErrorString((std::string("There are conflicting options of the message: ") + m->name).c_str());
    }

    // Script-tracked messages go first, then names in strcmp order, so the tracked ones occupy
    // indices 0 to m_ImplementedCount - 1. For example, tracked B and C with untracked A become B
    // = 0, C = 1, A = 2, and the count is 2.
    std::stable_sort(list->begin(), list->end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        const bool ta = (a->options & MessageIdentifier::kTrackedInScriptMask) != 0;
        const bool tb = (b->options & MessageIdentifier::kTrackedInScriptMask) != 0;
        if (ta != tb)
            return ta;
        return std::strcmp(a->name, b->name) < 0;
    });
    m_ImplementedCount = 0;
    for (size_t i = 0; i < list->size(); ++i)
    {
        (*list)[i]->messageIndex = static_cast<int>(i);
        if (((*list)[i]->options & MessageIdentifier::kTrackedInScriptMask) != 0)
            ++m_ImplementedCount;
    }
    // A caller's own list leaves the shared count untouched.
    if (global)
        s_ImplementedMessageCount = m_ImplementedCount;
}

// Grows the table to cover the root's descendants as well as the requested type, so classes that
// register nothing still have a row to inherit into. With type index 7, root index 3 and 10
// descendants, max(8, 13) gives 13 rows. Growing may move the rows, so a returned reference must
// not be kept across another call.
MessageHandler::Row& MessageHandler::RowFor(const RuntimeTypeRecord* type)
{
    size_t needed = static_cast<size_t>(type->runtimeTypeIndex) + 1;
    if (m_Root != nullptr && m_Root->runtimeTypeIndex != kRuntimeTypeIndexUnset)
        needed = std::max<size_t>(needed, static_cast<size_t>(m_Root->runtimeTypeIndex) + m_Root->descendantCount);
    if (m_Rows.size() < needed)
        m_Rows.resize(needed);
    return m_Rows[type->runtimeTypeIndex];
}

void MessageHandler::RegisterMessageCallback(const RuntimeTypeRecord* type, const MessageIdentifier& message, MessageCallback callback, const RuntimeTypeRecord* parameterType)
{
    if (type->runtimeTypeIndex == kRuntimeTypeIndexUnset || message.messageIndex < 0)
    {
        ErrorStringMsg("Message %s registered for an unnumbered class or before the message list was built", message.name);
        return;
    }
    Row& row = RowFor(type);
    const size_t index = static_cast<size_t>(message.messageIndex);
    // Both arrays grow together so that one message index is valid in each; the gaps stay null,
    // meaning no callback. Registering the same pair again replaces the earlier entry.
    if (row.callbacks.size() <= index)
    {
        row.callbacks.resize(index + 1, nullptr);
        row.parameterTypes.resize(index + 1, nullptr);
    }
    row.callbacks[index] = callback;
    row.parameterTypes[index] = parameterType;
}

void MessageHandler::SetScriptDispatch(const RuntimeTypeRecord* type, MessageCallback dispatcher, CanHandleMessageCallback canHandle)
{
    if (type->runtimeTypeIndex == kRuntimeTypeIndexUnset)
        return;
    Row& row = RowFor(type);
    row.scriptDispatch = dispatcher;
    row.scriptCanHandle = canHandle;
}

// Must run after the registrations, since a callback added later does not reach derived classes or
// the handled bits until this runs again.
void MessageHandler::ResolveCallbacks()
{
    for (size_t i = 0; i < m_Rows.size(); ++i)
    {
        const RuntimeTypeRecord* record = m_Registry != nullptr ? m_Registry->GetTypeByRuntimeTypeIndex(static_cast<uint32_t>(i)) : nullptr;
        if (record == nullptr)
            continue;
        Row& row = m_Rows[i];
        // Walking from the nearest base outwards and filling only empty entries lets the closest
        // override win. It also makes the order of the rows irrelevant: a base that has already
        // been resolved merely offers the same answers sooner.
        for (const RuntimeTypeRecord* a = record->base; a != nullptr; a = a->base)
        {
            // An ancestor beyond the table has registered nothing, as registering would have grown
            // the table to include it.
            if (a->runtimeTypeIndex >= m_Rows.size())
                continue;
            const Row& ancestor = m_Rows[a->runtimeTypeIndex];
            if (row.callbacks.size() < ancestor.callbacks.size())
            {
                row.callbacks.resize(ancestor.callbacks.size(), nullptr);
                row.parameterTypes.resize(ancestor.callbacks.size(), nullptr);
            }
            for (size_t m = 0; m < ancestor.callbacks.size(); ++m)
            {
                if (row.callbacks[m] == nullptr && ancestor.callbacks[m] != nullptr)
                {
                    row.callbacks[m] = ancestor.callbacks[m];
                    row.parameterTypes[m] = ancestor.parameterTypes[m];
                }
            }
            if (row.scriptDispatch == nullptr)
                row.scriptDispatch = ancestor.scriptDispatch;
        }
    }

    m_NumTypes = static_cast<int>(m_Rows.size());
    m_NumMessages = m_List != nullptr ? static_cast<int>(m_List->size()) : 0;
    const size_t bits = static_cast<size_t>(m_NumTypes) * static_cast<size_t>(m_NumMessages);
    // One bit per message and type, rounded up to whole 64-bit words: 3 messages and 100 types
    // need 300 bits, so 5 words.
    m_Handled.assign((bits + 63) / 64, 0);
    for (int t = 0; t < m_NumTypes; ++t)
    {
        const Row& row = m_Rows[static_cast<size_t>(t)];
        for (int m = 0; m < m_NumMessages; ++m)
        {
            const MessageIdentifier* message = (*m_List)[static_cast<size_t>(m)];
            const bool native = static_cast<size_t>(m) < row.callbacks.size() && row.callbacks[static_cast<size_t>(m)] != nullptr;
            bool handled = native || (row.scriptDispatch != nullptr && (message->options & MessageIdentifier::kSendToScripts) != 0);
            const RuntimeTypeRecord* recorded = native ? row.parameterTypes[static_cast<size_t>(m)] : nullptr;
            // Only a native callback that recorded a parameter type is checked; a null record or a
            // script dispatcher passes. A mismatch is logged and leaves the bit clear.
            if (handled && recorded != nullptr && recorded != message->parameterType)
            {
                char buffer[4096];
                FormatTo(buffer, sizeof(buffer), "The message: %s in the class with type index: %d uses a parameter type that is different from the message's parameter type: %s != %s.",
                    message->name, t, recorded->className, message->parameterType != nullptr ? message->parameterType->className : "null");
                ErrorString(buffer);
                handled = false;
            }
            if (handled)
            {
                // Bits are grouped by message, with the types side by side. With 100 types,
                // message 2 and type 5 give bit 205, which is bit 13 of word 3.
                const size_t bit = static_cast<size_t>(m) * static_cast<size_t>(m_NumTypes) + static_cast<size_t>(t);
                m_Handled[bit / 64] |= uint64_t(1) << (bit % 64);
            }
        }
    }
}

void MessageHandler::Shutdown()
{
    m_Root = nullptr;
    m_Rows.clear();
    m_Handled.clear();
    m_NumTypes = 0;
    m_NumMessages = 0;
}

// A native callback takes precedence and the script dispatcher is the fallback, so at most one of
// them runs. An unknown type or a negative index is ignored silently.
void MessageHandler::HandleMessage(uint32_t runtimeTypeIndex, void* receiver, int messageIndex, MessageData& data) const
{
    if (runtimeTypeIndex >= m_Rows.size() || messageIndex < 0)
        return;
    const Row& row = m_Rows[runtimeTypeIndex];
    const size_t m = static_cast<size_t>(messageIndex);
    if (m < row.callbacks.size() && row.callbacks[m] != nullptr)
        row.callbacks[m](receiver, messageIndex, data);
    else if (row.scriptDispatch != nullptr)
        row.scriptDispatch(receiver, messageIndex, data);
}

bool MessageHandler::CanHandleMessage(void* receiver, uint32_t runtimeTypeIndex, const MessageIdentifier& message) const
{
    if (runtimeTypeIndex >= m_Rows.size() || message.messageIndex < 0)
        return false;
    const Row& row = m_Rows[runtimeTypeIndex];
    const size_t m = static_cast<size_t>(message.messageIndex);
    // A native callback answers for the whole class, so the receiver is not consulted.
    if (m < row.callbacks.size() && row.callbacks[m] != nullptr)
        return true;
    if (row.scriptDispatch != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0 && row.scriptCanHandle != nullptr)
    {
        // Script handling can differ between receivers of one class, so the receiver itself is
        // asked, with an empty payload because nothing is being delivered.
        MessageData empty;
        return row.scriptCanHandle(receiver, message.messageIndex, empty);
    }
    return false;
}
