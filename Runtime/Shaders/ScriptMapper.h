// The project-wide registry of shaders by name: the (shader, name) pairs the
// project ships with, an index from name to shaders, and the old names that
// still find their current shaders.
//
// Thread rule: main thread; lookups never change the registry.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"

class Shader;

struct ShaderPPtrLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.m_InstanceID < b.m_InstanceID; }
};
// Unsigned byte order, a prefix first, case kept.
struct ShaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};

class ScriptMapper : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(ScriptMapper)
    ZERUZ_DECLARE_TRANSFER(ScriptMapper)
public:
    explicit ScriptMapper(MemLabelId label) : GlobalGameManager(label) {}

    Shader* FindShader(const core::string& name) const;
    Shader* FindShaderExact(const core::string& name) const;
    // Registers a pair unless the shader is already listed.
    void AddShader(Shader* shader, const core::string& name);
    void RebuildNameIndex();

    const std::map<PPtr<Shader>, core::string, ShaderPPtrLess>& GetObjectToName() const { return m_ObjectToName; }
    bool preloadShaders = false;

private:
    std::map<PPtr<Shader>, core::string, ShaderPPtrLess> m_ObjectToName;
    std::multimap<core::string, PPtr<Shader>, ShaderNameLess> m_NameToObject;
};

// The manager at its slot of the manager table, or null.
ScriptMapper* GetScriptMapper();
// The current name of an old shader name, or null.
const char* GetLegacyShaderAlias(const core::string& name);
inline constexpr int kLegacyShaderAliasCount = 78;

// A shader named by another one's use-pass, fallback or dependency.  With
// flags 0 the registry finds it and its instance id is appended to the list
// once; with bit 0 set only the listed shaders are searched, and with bit 0
// set nothing is appended.  A found shader waiting to be built is built.
Shader* FindShaderForShaderForm(const core::string& name, std::vector<int32_t>& dependencies, int flags);

void RegisterScriptMapperClass();
