#include <cstring>
#include <string>

#include "Runtime/Animation/AnimatedValueWriters.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace animation
{
namespace
{
// Offsets of value-type fields count the boxed header in front of them.
constexpr int kValueTypeFieldHeader = 16;
constexpr uint32_t kStaticFieldFlag = 0x10;  // the runtime's static field flag

// Script classes below these engine bases hold the animated fields; the
// bases' own fields are never animated this way.
bool IsFieldSearchStop(ScriptingClassPtr klass)
{
    const char* name = ScriptingClassGetName(klass);
    const char* ns = ScriptingClassGetNamespace(klass);
    return (std::strcmp(name, "PlayableBehaviour") == 0 && std::strcmp(ns, "ZeruzEngine.Playables") == 0) ||
           (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ns, "ZeruzEngine") == 0);
}

// The first instance field of that name in the class, then in its bases.
ScriptingFieldPtr FindPathField(ScriptingClassPtr klass, const std::string& name)
{
    dynamic_array<ScriptingFieldPtr> fields;
    for (ScriptingClassPtr k = klass; k != nullptr && !IsFieldSearchStop(k); k = ScriptingClassGetParent(k))
    {
        fields.clear();
        ScriptingClassGetFields(k, fields);
        for (ScriptingFieldPtr f : fields)
            if ((ScriptingFieldGetFlags(f) & kStaticFieldFlag) == 0 && name == ScriptingFieldGetName(f))
                return f;
    }
    return nullptr;
}
}  // namespace

bool ResolveFieldPath(const char* path, ScriptingObjectPtr object, FieldAccessor& accessor)
{
    if (path == nullptr || object == nullptr)
        return false;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    uint32_t offset = 0;
    int typeCode = 0;
    const char* part = path;
    for (bool first = true;; first = false)
    {
        const char* dot = std::strchr(part, '.');
        const std::string name = dot != nullptr ? std::string(part, dot) : std::string(part);
        ScriptingFieldPtr field = klass != nullptr ? FindPathField(klass, name) : nullptr;
        if (field == nullptr)
            return false;
        const int at = ScriptingFieldGetOffset(field);
        offset += uint32_t(first ? at : at - kValueTypeFieldHeader);
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        typeCode = ScriptingTypeGetKind(type);
        if (dot == nullptr)
            break;
        // Only a value type's fields lie inside the object; a reference
        // field's would be somewhere else entirely.
        klass = ScriptingTypeGetClassOrElementClass(type);
        if (klass == nullptr || !ScriptingClassIsValueType(klass) || ScriptingClassIsEnum(klass))
            return false;
        part = dot + 1;
    }
    accessor.typeCode = uint32_t(typeCode);
    accessor.offset = offset;
    accessor.reserved = 0;
    return typeCode == kFieldTypeBool || typeCode == kFieldTypeFloat || typeCode == kFieldTypeDouble;
}
}  // namespace animation
