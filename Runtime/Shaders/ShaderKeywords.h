// Shader keywords: upper-case names a shader variant was compiled with, held
// at run time as an index (0 to 255) into one process-wide registry, and
// combined into 256-bit keyword sets.  The registry may be used from any
// thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Strings/String.h"

typedef int32_t ShaderKeyword;

inline constexpr int kMaxShaderKeywords = 256;

class ShaderKeywordSet
{
public:
    void Enable(ShaderKeyword keyword) { m_Words[Word(keyword)] |= Bit(keyword); }
    void Disable(ShaderKeyword keyword) { m_Words[Word(keyword)] &= ~Bit(keyword); }
    bool IsEnabled(ShaderKeyword keyword) const { return (m_Words[Word(keyword)] & Bit(keyword)) != 0; }
    void Reset() { m_Words[0] = m_Words[1] = m_Words[2] = m_Words[3] = 0; }
    bool IsEmpty() const { return (m_Words[0] | m_Words[1] | m_Words[2] | m_Words[3]) == 0; }
    int Count() const;
    uint64_t GetWord(int i) const { return m_Words[i]; }
    void SetWord(int i, uint64_t word) { m_Words[i] = word; }

    // Names of the keywords in the set, sorted byte-wise.
    void GetSortedNames(std::vector<core::string>& names) const;

    friend bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
    {
        return a.m_Words[0] == b.m_Words[0] && a.m_Words[1] == b.m_Words[1] && a.m_Words[2] == b.m_Words[2] &&
               a.m_Words[3] == b.m_Words[3];
    }
    friend bool operator!=(const ShaderKeywordSet& a, const ShaderKeywordSet& b) { return !(a == b); }

private:
    static int Word(ShaderKeyword keyword) { return (keyword >> 6) & 3; }
    static uint64_t Bit(ShaderKeyword keyword) { return uint64_t(1) << (keyword & 63); }
    uint64_t m_Words[4] = {0, 0, 0, 0};
};

// The index of the name, registering it when new; at the limit the name is
// not registered, an error naming it is logged once and 255 is returned.
ShaderKeyword CreateShaderKeyword(const char* name);
// The same registry lookup under the name the device code uses.
inline ShaderKeyword GetShaderKeywordIndex(const char* name) { return CreateShaderKeyword(name); }
// The name with that index, or "" when no name has it.
core::string GetShaderKeywordName(ShaderKeyword keyword);
int GetShaderKeywordCount();

// Clears the set, then enables every space-separated word of the text.
void ParseShaderKeywordString(const char* text, ShaderKeywordSet& set);
// The sorted names joined by single spaces.
void ShaderKeywordSetToString(const ShaderKeywordSet& set, core::string& out);

// Registry set-up (the built-in keywords take 0 to 32) and clean-up; run by
// the shader module's start-up record.
void InitShaderKeywords();
void CleanupShaderKeywords();
