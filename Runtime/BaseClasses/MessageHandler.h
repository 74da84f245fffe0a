// Native messages: identifiers declared once as static objects, per-class
// callback rows, and a bit matrix that answers "does this class handle that
// message" with one bit test.  Built during single-threaded start-up, then
// read-only; messages are sent on the main thread.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Misc/StaticInitializer.h"

// The argument of a message: its type first, then the value (values of up
// to 8 bytes inline, larger ones by pointer).
struct MessageData
{
    const RuntimeTypeRecord* type = nullptr;
    uint64_t data = 0;

    template<class T>
    void SetData(T value, const RuntimeTypeRecord* valueType)
    {
        static_assert(sizeof(T) <= sizeof(data) && std::is_trivially_copyable_v<T>, "pass larger values by pointer");
        data = 0;
        std::memcpy(&data, &value, sizeof(T));
        type = valueType;
    }
    template<class T>
    T GetData() const
    {
        static_assert(sizeof(T) <= sizeof(data) && std::is_trivially_copyable_v<T>, "pass larger values by pointer");
        T value;
        std::memcpy(&value, &data, sizeof(T));
        return value;
    }
};

class MessageIdentifier
{
public:
    enum Options : int
    {
        kNoOptions = 0,
        kSendToScripts = 1,
        kDontSendToDisabled = 4,
        kTrackedInScriptMask = 8,
    };
    struct Unlisted
    {
    };

    // A static identifier: appends itself to the global message list at
    // start-up.
    MessageIdentifier(const char* name, int options, const RuntimeTypeRecord* parameterType = nullptr, const char* scriptParameterTypeName = nullptr);
    // An identifier that joins no global list (own handlers and tests).
    MessageIdentifier(const char* name, int options, const RuntimeTypeRecord* parameterType, const char* scriptParameterTypeName, Unlisted);
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    const char* name;
    const char* scriptParameterTypeName;
    const RuntimeTypeRecord* parameterType;
    int options;
    int messageIndex;

private:
    StaticInitializer m_Record;
};

typedef std::vector<MessageIdentifier*> MessageList;
// The global list (null before the start-up record of order -1 ran).
MessageList* GetMessageList();
MessageIdentifier* GetMessageByIndex(int index);
int GetImplementedMessageCount();

typedef void (*MessageCallback)(void* receiver, int messageIndex, MessageData& data);
typedef bool (*CanHandleMessageCallback)(void* receiver, int messageIndex, MessageData& data);

class MessageHandler
{
public:
    MessageHandler() = default;
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Sorts the list in place and numbers its messages; the list must stay
    // alive while the handler is used.  Null takes the global list.
    void Initialize(const RuntimeTypeRecord* rootType, MessageList* list = nullptr, const RuntimeTypeRegistry* registry = nullptr);
    void RegisterMessageCallback(const RuntimeTypeRecord* type, const MessageIdentifier& message, MessageCallback callback, const RuntimeTypeRecord* parameterType);
    void SetScriptDispatch(const RuntimeTypeRecord* type, MessageCallback dispatcher, CanHandleMessageCallback canHandle);
    void ResolveCallbacks();
    void Shutdown();

    bool HasMessageCallback(uint32_t runtimeTypeIndex, const MessageIdentifier& message) const
    {
        if (runtimeTypeIndex >= static_cast<uint32_t>(m_NumTypes) || message.messageIndex < 0 || message.messageIndex >= m_NumMessages)
            return false;
        const size_t bit = static_cast<size_t>(message.messageIndex) * static_cast<size_t>(m_NumTypes) + runtimeTypeIndex;
        return ((m_Handled[bit / 64] >> (bit % 64)) & 1u) != 0;
    }
    void HandleMessage(uint32_t runtimeTypeIndex, void* receiver, int messageIndex, MessageData& data) const;
    bool CanHandleMessage(void* receiver, uint32_t runtimeTypeIndex, const MessageIdentifier& message) const;

    int GetImplementedMessageCount() const { return m_ImplementedCount; }
    const MessageList* GetList() const { return m_List; }
    int GetNumTypes() const { return m_NumTypes; }

    static MessageHandler& Get();

private:
    struct Row
    {
        std::vector<MessageCallback> callbacks;
        std::vector<const RuntimeTypeRecord*> parameterTypes;
        MessageCallback scriptDispatch = nullptr;
        CanHandleMessageCallback scriptCanHandle = nullptr;
    };
    Row& RowFor(const RuntimeTypeRecord* type);

    const RuntimeTypeRecord* m_Root = nullptr;
    const RuntimeTypeRegistry* m_Registry = nullptr;
    MessageList* m_List = nullptr;
    std::vector<Row> m_Rows;
    std::vector<uint64_t> m_Handled;
    int m_NumTypes = 0;
    int m_NumMessages = 0;
    int m_ImplementedCount = 0;
};
