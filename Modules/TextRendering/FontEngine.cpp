// FreeType under the engine's memory manager, the installed-font tables
// built from the shell's font records, and the process-wide fallback list.
#include <map>
#include <mutex>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "Classes/Services/PathsAndFonts.h"
#include "Classes/Services/SystemFonts.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace TextRendering
{
namespace
{
FT_Library s_FontLibrary = nullptr;
FT_Memory s_FontMemory = nullptr;

void* FontEngineAlloc(FT_Memory, long size)
{
    return MallocWithLabel(size_t(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void FontEngineFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}
void* FontEngineRealloc(FT_Memory, long, long newSize, void* block)
{
    return ReallocWithLabel(block, size_t(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

typedef std::map<std::pair<std::string, int32_t>, SystemFontEntry> SystemFontMap;
SystemFontMap* s_SystemFonts = nullptr;
std::set<std::string>* s_ScannedFontFiles = nullptr;

SystemFontMap& SystemFonts()
{
    if (s_SystemFonts == nullptr)
        s_SystemFonts = new SystemFontMap();
    return *s_SystemFonts;
}
} // namespace

bool InitializeFontEngine()
{
    if (s_FontLibrary != nullptr)
        return true;
    s_FontMemory = static_cast<FT_Memory>(MallocWithLabel(sizeof(*s_FontMemory), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                                                          __FILE__, __LINE__));
    if (s_FontMemory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return false;
    }
    s_FontMemory->user = nullptr;
    s_FontMemory->alloc = &FontEngineAlloc;
    s_FontMemory->free = &FontEngineFree;
    s_FontMemory->realloc = &FontEngineRealloc;
    if (FT_New_Library(s_FontMemory, &s_FontLibrary) != 0)
    {
        ErrorString("Could not initialize FreeType");
        FreeWithLabel(s_FontMemory, kMemFont);
        s_FontMemory = nullptr;
        s_FontLibrary = nullptr;
        return false;
    }
    FT_Add_Default_Modules(s_FontLibrary);
    return true;
}

void ReleaseSharedGlyphBitmap();

void ShutdownFontEngine()
{
    ReleaseSharedGlyphBitmap();
    if (s_FontLibrary != nullptr)
        FT_Done_Library(s_FontLibrary);
    s_FontLibrary = nullptr;
    if (s_FontMemory != nullptr)
        FreeWithLabel(s_FontMemory, kMemFont);
    s_FontMemory = nullptr;
    ResetSystemFontTable();
    ReleaseSystemFonts();
}

FT_Library GetFontLibrary()
{
    if (s_FontLibrary == nullptr)
        InitializeFontEngine();
    return s_FontLibrary;
}

int32_t FaceStyleBits(FT_Face face)
{
    int32_t bits = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        bits |= kFontStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        bits |= kFontStyleItalic;
    return bits;
}

void ResetSystemFontTable()
{
    delete s_SystemFonts;
    s_SystemFonts = nullptr;
    delete s_ScannedFontFiles;
    s_ScannedFontFiles = nullptr;
}

void RegisterSystemFont(const std::string& family, int32_t style, const std::string& path, int32_t faceIndex)
{
    SystemFontEntry& entry = SystemFonts()[{family, style}];
    // A face that was read from its file is never replaced.
    if (entry.faceIndex != -1 && !entry.path.empty())
        return;
    entry.path = path;
    entry.faceIndex = faceIndex;
}

const SystemFontEntry* FindSystemFontEntry(const std::string& family, int32_t style)
{
    const SystemFontMap& fonts = SystemFonts();
    auto it = fonts.find({family, style});
    return it != fonts.end() ? &it->second : nullptr;
}

namespace
{
// Opens each face of a font file in turn (at most 4096) and hands it to the
// visitor, which answers whether to go on; the face is closed afterwards.
template<typename Visit>
void ForEachFileFace(const std::string& path, Visit visit)
{
    FT_Library library = GetFontLibrary();
    if (library == nullptr)
        return;
    FT_Face first = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &first) != 0)
        return;
    const FT_Long count = first->num_faces;
    FT_Done_Face(first);
    bool more = true;
    for (FT_Long i = 0; i < count && i < 4096 && more; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            continue;
        more = visit(face, int32_t(i));
        FT_Done_Face(face);
    }
}
} // namespace

void ScanFontFile(const std::string& path)
{
    ForEachFileFace(path, [&](FT_Face face, int32_t index) {
        if (FT_IS_SCALABLE(face) && face->family_name != nullptr)
            RegisterSystemFont(face->family_name, FaceStyleBits(face), path, index);
        return true;
    });
}

namespace
{
// Whether a face of the file carries the family name: FreeType's reading,
// not the table, since the table also holds names copied onto the file's faces.
bool FileHoldsFamily(const std::string& path, const std::string& family)
{
    bool holds = false;
    ForEachFileFace(path, [&](FT_Face face, int32_t) {
        holds = face->family_name != nullptr && family == face->family_name;
        return !holds;
    });
    return holds;
}

// The face for a name the platform answers under a family of its own ("System
// Font"): the scanned face of the answered file with the answered style bits,
// else its first scanned face.  Unavailable when the file holds faces of that
// very family (the family is real and only lacks the style) or none at all.
SystemFontEntry FaceOfFile(const std::string& path, const std::string& family, int32_t style)
{
    const SystemFontEntry unavailable{std::string(), -1};
    if (FileHoldsFamily(path, family))
        return unavailable;
    SystemFontEntry first = unavailable;
    for (const auto& [key, entry] : SystemFonts())
    {
        if (entry.path != path || entry.faceIndex == -1)
            continue;
        if (key.second == style)
            return entry;
        if (first.faceIndex == -1 || entry.faceIndex < first.faceIndex)
            first = entry;
    }
    return first;
}

bool& SystemFontTableBuilt()
{
    static bool s_Built = false;
    return s_Built;
}
} // namespace

// The face for (name, style) from the installed fonts, opened into the
// font's face table.
FT_Face FontImpl::OpenSystemFace(const core::string& name, int32_t style)
{
    FT_Library library = GetFontLibrary();
    if (library == nullptr)
        return nullptr;
    if (s_SystemFonts == nullptr)
        SystemFontTableBuilt() = false;
    if (!SystemFontTableBuilt())
    {
        SystemFontTableBuilt() = true;
        for (const SystemFontInfo& record : EnumerateSystemFonts())
            if (!record.family.empty())
                RegisterSystemFont(std::string(record.family.c_str(), record.family.size()),
                                   (record.bold ? kFontStyleBold : 0) | (record.italic ? kFontStyleItalic : 0),
                                   std::string(record.path.c_str(), record.path.size()), -1);
    }
    if (s_ScannedFontFiles == nullptr)
        s_ScannedFontFiles = new std::set<std::string>();
    const std::string family(name.c_str(), name.size());
    const SystemFontEntry* entry = FindSystemFontEntry(family, style);
    if (entry == nullptr || entry->faceIndex == -1)
    {
        const SystemFontInfo answer = FindSystemFont(name, (style & kFontStyleBold) != 0, (style & kFontStyleItalic) != 0);
        const std::string answerPath(answer.path.c_str(), answer.path.size());
        const std::string answerFamily(answer.family.c_str(), answer.family.size());
        const int32_t answeredStyle = (answer.bold ? kFontStyleBold : 0) | (answer.italic ? kFontStyleItalic : 0);
        if (!answerPath.empty())
        {
            if (s_ScannedFontFiles->insert(answerPath).second)
                ScanFontFile(answerPath);
            if (answerFamily == family)
            {
                entry = FindSystemFontEntry(family, style);
                if (entry == nullptr || entry->faceIndex == -1 || entry->path.empty())
                {
                    SystemFontEntry named = FaceOfFile(answerPath, family, answeredStyle);
                    SystemFontEntry& target = SystemFonts()[{family, style}];
                    target = named;
                    entry = &target;
                }
            }
            else
            {
                const SystemFontEntry* found = FindSystemFontEntry(answerFamily, answeredStyle);
                if (found != nullptr && found->faceIndex != -1 && !found->path.empty())
                {
                    const SystemFontEntry copy = *found;
                    SystemFontEntry& target = SystemFonts()[{family, style}];
                    target = copy;
                    entry = &target;
                }
                else
                {
                    SystemFonts()[{answerFamily, answeredStyle}] = SystemFontEntry{std::string(), -1};
                    SystemFontEntry& unavailable = SystemFonts()[{family, style}];
                    unavailable = SystemFontEntry{std::string(), -1};
                    entry = &unavailable;
                }
            }
        }
        else
        {
            SystemFontEntry& unavailable = SystemFonts()[{family, style}];
            unavailable = SystemFontEntry{std::string(), -1};
            entry = &unavailable;
        }
    }
    if (entry == nullptr || entry->path.empty() || entry->faceIndex < 0)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, entry->path.c_str(), entry->faceIndex, &face) != 0)
        return nullptr;
    const auto key = std::make_pair(name, style);
    auto it = m_FaceTable.find(key);
    if (it != m_FaceTable.end())
    {
        FT_Done_Face(face);
        return it->second;
    }
    m_FaceTable.emplace(key, face);
    return face;
}

const std::vector<core::string>& GetFallbackFontNames()
{
    // The shell orders its fallback fonts by the preferred language and
    // answers one fixed list per order, so a list is built once per order and
    // kept: a caller may go on walking a list it was given.
    static std::mutex s_Lock;
    static std::map<const char* const*, std::vector<core::string>> s_Lists;
    const char* const* order = GetCJKFontFallbackOrder();
    std::lock_guard<std::mutex> guard(s_Lock);
    auto found = s_Lists.find(order);
    if (found != s_Lists.end())
        return found->second;
    std::vector<core::string> names;
    for (const char* n : {"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei", "Malgun Gothic",
                          "Gulim", "MS Gothic", "Nirmala UI"})
        names.emplace_back(n);
    for (const char* const* p = order; p != nullptr && *p != nullptr; ++p)
        names.emplace_back(*p);
    names.emplace_back("LastResort");
    return s_Lists.emplace(order, std::move(names)).first->second;
}
} // namespace TextRendering
