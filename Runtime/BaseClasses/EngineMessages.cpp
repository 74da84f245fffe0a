/*
 * Expands the header's message table into one static MessageIdentifier per row, and again into an
 * array of their addresses that a linear search by name runs over.
 */
#include "Runtime/BaseClasses/EngineMessages.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"

UnbuiltMessageParameterTypes& GetUnbuiltMessageParameterTypes()
{
    // Built on the first call, so the identifiers below can take addresses inside it during static
    // initialisation.
    static UnbuiltMessageParameterTypes s_Types;
    return s_Types;
}

#define ZERUZ_DEFINE_ENGINE_MESSAGE(identifier, name, options, parameterType, scriptTypeName) \
    MessageIdentifier identifier(name, options, parameterType, scriptTypeName);
ZERUZ_ENGINE_MESSAGES(ZERUZ_DEFINE_ENGINE_MESSAGE)
#undef ZERUZ_DEFINE_ENGINE_MESSAGE

MessageIdentifier* FindEngineMessageByName(const char* name)
{
    static MessageIdentifier* const s_All[] = {
#define ZERUZ_LIST_ENGINE_MESSAGE(identifier, name, options, parameterType, scriptTypeName) &identifier,
        ZERUZ_ENGINE_MESSAGES(ZERUZ_LIST_ENGINE_MESSAGE)
#undef ZERUZ_LIST_ENGINE_MESSAGE
    };
    if (name == nullptr)
        return nullptr;
    for (MessageIdentifier* m : s_All)
        if (std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}
