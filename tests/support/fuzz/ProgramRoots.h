// The collector's static roots narrowed to the program's own variables.
//
// By default the collector scans every writable segment of every loaded
// module.  Under the sanitizers and the fuzzer those segments are mostly the
// tools' own records (coverage counters and tables, the undefined-behaviour
// checks' source locations and type descriptors, the sanitizer's stack depot):
// over a hundred megabytes that hold no managed pointer, scanned again by
// every full collection.  For the project's own modules (the program and its
// libzeruz_ libraries) the roots become the extents of the variables their
// symbol tables name, less the tools' own; a project module without a symbol
// table is scanned whole, and the system libraries not at all.  What a
// variable holds is scanned as conservatively as ever.
#pragma once
#include <elf.h>
#include <fcntl.h>
#include <gc/gc.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zeruz_test
{
namespace program_roots
{
using Range = std::pair<uintptr_t, uintptr_t>;

struct State
{
    size_t rootBytes = 0;
    size_t segmentBytes = 0;
};

inline State& Get()
{
    static State* s = new State();  // read by the collector until exit
    return *s;
}

// The sanitizers' and fuzzer's own variables, and the compiler's unnamed
// ones (the address checker's tables of globals, the undefined-behaviour
// checks' records), which no C++ variable is.
inline bool IsToolSymbol(const char* name)
{
    if (std::strncmp(name, "__unnamed_", 10) == 0)
        return true;
    static const char* const kTools[] = {"__sanitizer", "__asan", "__lsan", "__ubsan", "__sancov", "_ZN6fuzzer", "_ZZN6fuzzer", "_ZNK6fuzzer"};
    for (const char* t : kTools)
        if (std::strstr(name, t) != nullptr)
            return true;
    return false;
}

// Extents of the module's own writable variables, relative to its load
// address; empty when the file has no symbol table.
inline std::vector<Range> VariableExtents(const char* path)
{
    std::vector<Range> out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    struct stat st{};
    void* map = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof(Elf64_Ehdr)))
        map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return out;
    const auto* base = static_cast<const unsigned char*>(map);
    const size_t size = static_cast<size_t>(st.st_size);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
    const bool sane = std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 && eh->e_shentsize == sizeof(Elf64_Shdr) &&
                      eh->e_shoff != 0 && eh->e_shoff + uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) <= size && eh->e_shstrndx < eh->e_shnum;
    if (sane)
    {
        const auto* sh = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
        const Elf64_Shdr& names = sh[eh->e_shstrndx];
        auto sectionName = [&](const Elf64_Shdr& s) -> const char* {
            return (names.sh_offset + s.sh_name < size) ? reinterpret_cast<const char*>(base + names.sh_offset + s.sh_name) : "";
        };
        for (unsigned i = 0; i < eh->e_shnum; ++i)
        {
            if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum || sh[i].sh_entsize != sizeof(Elf64_Sym) ||
                sh[i].sh_offset + sh[i].sh_size > size)
                continue;
            const Elf64_Shdr& strings = sh[sh[i].sh_link];
            const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + sh[i].sh_offset);
            const size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
            for (size_t k = 0; k < count; ++k)
            {
                const Elf64_Sym& sym = syms[k];
                const unsigned type = ELF64_ST_TYPE(sym.st_info);
                if ((type != STT_OBJECT && type != STT_NOTYPE) || sym.st_size == 0 || sym.st_shndx == SHN_UNDEF || sym.st_shndx >= eh->e_shnum)
                    continue;
                const Elf64_Shdr& in = sh[sym.st_shndx];
                if ((in.sh_flags & (SHF_WRITE | SHF_ALLOC)) != (SHF_WRITE | SHF_ALLOC) || (in.sh_flags & SHF_TLS) != 0)
                    continue;
                if (std::strncmp(sectionName(in), "__sancov", 8) == 0)
                    continue;
                const char* name = strings.sh_offset + sym.st_name < size ? reinterpret_cast<const char*>(base + strings.sh_offset + sym.st_name) : "";
                if (IsToolSymbol(name))
                    continue;
                out.emplace_back(sym.st_value, sym.st_value + sym.st_size);
            }
        }
    }
    ::munmap(map, size);
    return out;
}

// Joins extents closer than `gap` bytes, so that the collector's table of
// root sets stays small.
inline std::vector<Range> Joined(std::vector<Range> r, uintptr_t gap)
{
    std::sort(r.begin(), r.end());
    std::vector<Range> out;
    for (const Range& e : r)
    {
        if (!out.empty() && e.first <= out.back().second + gap)
            out.back().second = std::max(out.back().second, e.second);
        else
            out.push_back(e);
    }
    return out;
}

inline bool IsProjectModule(const char* name)
{
    return name[0] == '\0' || std::strstr(name, "/libzeruz_") != nullptr;
}

inline int FileModule(dl_phdr_info* info, size_t, void* data)
{
    auto* ranges = static_cast<std::vector<Range>*>(data);
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    const bool program = name[0] == '\0';
    if (!IsProjectModule(name))
        return 0;
    const std::vector<Range> vars = VariableExtents(program ? "/proc/self/exe" : name);
    State& s = Get();
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD || (p.p_flags & PF_W) == 0)
            continue;
        const uintptr_t lo = info->dlpi_addr + p.p_vaddr, hi = lo + p.p_memsz;
        s.segmentBytes += hi - lo;
        // Without a symbol table the module is scanned whole.
        if (vars.empty())
        {
            ranges->emplace_back(lo, hi);
            continue;
        }
        for (const Range& v : vars)
        {
            const uintptr_t a = info->dlpi_addr + v.first, b = info->dlpi_addr + v.second;
            if (a >= lo && b <= hi)
                ranges->emplace_back(a, b);
        }
    }
    return 0;
}

}  // namespace program_roots

// Files the narrowed roots once, after the collector has started; later
// calls do nothing.  Returns the bytes now scanned as the project modules'
// roots.
inline size_t NarrowStaticRoots()
{
    using namespace program_roots;
    static size_t bytes = [] {
        std::vector<Range> ranges;
        dl_iterate_phdr(&FileModule, &ranges);
        // The collector keeps a few thousand root sets: join nearby
        // variables until the table has room to spare.
        std::vector<Range> joined = Joined(ranges, 64);
        for (uintptr_t gap = 128; joined.size() > 1024; gap *= 2)
            joined = Joined(joined, gap);
        size_t total = 0;
        for (const Range& r : joined)
        {
            GC_add_roots(reinterpret_cast<void*>(r.first), reinterpret_cast<void*>(r.second));
            total += r.second - r.first;
        }
        Get().rootBytes = total;
        // The loaded modules' segments are no longer filed whole at each
        // collection.  The system libraries' (the codecs, the graphics
        // driver, the C and C++ runtimes: tens of megabytes) go unscanned:
        // the project hands them no managed pointer to keep in their static
        // storage, and the collector's own data is its own affair.
        GC_set_no_dls(1);
        return total;
    }();
    return bytes;
}

// The bytes of the project modules' writable segments, which the collector
// scanned whole before the roots were narrowed.
inline size_t ProjectSegmentBytes()
{
    return program_roots::Get().segmentBytes;
}
}  // namespace zeruz_test
