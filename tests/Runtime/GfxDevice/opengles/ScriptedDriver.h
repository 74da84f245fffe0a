// A scripted GL driver: the query entries of a function table answer chosen
// strings, extension lists and limits; the name look-up answers a distinct
// fake address for each exported name.
#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"

#include <cstdarg>

#include <map>
#include <set>
#include <string>
#include <vector>

// GL entries are plain functions with no user pointer, so the static members find their answers
// through Current. The constructor installs the driver and the destructor removes it, so keep one
// alive at a time and call a table's entries only while it lives. The fields may be changed
// between calls, and the next query sees the new values.
struct ScriptedDriver
{
    std::string vendor = "Scripted";
    std::string renderer = "Scripted Renderer";
    std::string version = "OpenGL ES 2.0";
    std::string extensionString;                // GL_EXTENSIONS through glGetString
    std::vector<std::string> indexedExtensions;  // through glGetStringi
    // A name that is not in the map answers 0.
    std::map<GLenum, GLint> integers;
    std::set<std::string> exported;              // names the look-up finds
    std::vector<std::string> lookedUp;           // every name asked for, in order
    // Makes GL_EXTENSIONS answer null, which differs from the empty string an untouched
    // extensionString gives.
    bool noExtensionString = false;

    // A function-local static returned by reference, so the header needs no separate definition
    // and callers can assign through it.
    static ScriptedDriver*& Current()
    {
        static ScriptedDriver* driver = nullptr;
        return driver;
    }

    static const GLubyte* GL_APIENTRY GetString(GLenum name)
    {
        ScriptedDriver& d = *Current();
        const std::string* s = nullptr;
        switch (name)
        {
            case GL_VENDOR: s = &d.vendor; break;
            case GL_RENDERER: s = &d.renderer; break;
            case GL_VERSION: s = &d.version; break;
            case GL_EXTENSIONS:
                if (d.noExtensionString)
                    return nullptr;
                s = &d.extensionString;
                break;
            default: return nullptr;
        }
        // The pointer leads into the driver's own string, so it holds only until that string is
        // changed or the driver goes.
        return reinterpret_cast<const GLubyte*>(s->c_str());
    }
    static void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
    {
        ScriptedDriver& d = *Current();
        // Counted from the list itself, so the number agrees with what GetStringi serves; an entry
        // for this name in `integers` is never consulted.
        if (name == GL_NUM_EXTENSIONS)
        {
            *value = static_cast<GLint>(d.indexedExtensions.size());
            return;
        }
        auto it = d.integers.find(name);
        *value = it != d.integers.end() ? it->second : 0;
    }
    static const GLubyte* GL_APIENTRY GetStringi(GLenum name, GLuint index)
    {
        ScriptedDriver& d = *Current();
        // With two extensions, indices 0 and 1 answer and 2 gives null.
        if (name != GL_EXTENSIONS || index >= d.indexedExtensions.size())
            return nullptr;
        return reinterpret_cast<const GLubyte*>(d.indexedExtensions[index].c_str());
    }
    static bool Quiet(int, const char*, va_list) { return false; }
    static void* Resolve(const char* name, bool)
    {
        ScriptedDriver& d = *Current();
        // Noted before the check against `exported`, so names that are not found are listed as
        // well, and repeated requests appear repeatedly.
        d.lookedUp.push_back(name);
        return d.exported.count(name) ? Address(name) : nullptr;
    }
    // A fake, never-called address that identifies the name.
    static void* Address(const std::string& name)
    {
        // Map nodes do not move when others are added, so a name keeps one address for the whole
        // process, whichever driver is current, and different names never share one.
        static std::map<std::string, char> slots;
        return &slots[name];
    }

    ScriptedDriver()
    {
        Current() = this;
        SetGlProcResolver(&Resolve);
        SetConsolePrintCallback(&Quiet);
    }
    ~ScriptedDriver()
    {
        // The resolver is removed before Current becomes null, because Resolve dereferences it.
        SetGlProcResolver(nullptr);
        SetConsolePrintCallback(nullptr);
        Current() = nullptr;
        ClearGlExtensionBits();
    }

    // Sets just the three query entries; the others stay as a new GlesFunctionTable has them.
    GlesFunctionTable Table() const
    {
        GlesFunctionTable table;
        table.glGetString = &GetString;
        table.glGetIntegerv = &GetIntegerv;
        table.glGetStringi = &GetStringi;
        return table;
    }
    // Reads the list at a level and builds the bits, as device creation does.
    GlExtensionList ReadExtensions(const GlesFunctionTable& table, int level)
    {
        // The level goes into the global capabilities before the query, the order LoadGlesTable
        // keeps too.
        GetGraphicsCaps().gles.level = level;
        GlExtensionList list;
        QueryGlExtensions(table, list);
        InitGlExtensionBits(list);
        return list;
    }
};

// Process arguments for a test; the previous (empty) ones come back after.
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<std::string> arguments) : m_Texts(std::move(arguments))
    {
        // The program name takes the first place, as in a real argument list: one given argument
        // yields a count of 2.
        m_Texts.insert(m_Texts.begin(), "test");
        // The pointers are collected only once the vector has its final size, since the insertion
        // can move the strings and, with them, the text of short ones.
        for (std::string& t : m_Texts)
            m_Pointers.push_back(t.data());
        ParseCommandLine(static_cast<int>(m_Pointers.size()), m_Pointers.data());
    }
    ~ScopedCommandLine()
    {
        // Static storage keeps these arguments valid after the destructor returns, even if the
        // parser holds on to the pointers.
        static char program[] = "test";
        static char* none[] = {program};
        ParseCommandLine(1, none);
    }

private:
    // Owns the characters that m_Pointers refers to, so it must not change once the constructor
    // has filled both.
    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;
};
