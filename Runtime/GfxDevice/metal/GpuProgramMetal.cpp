/*
 * Turns Metal shader blobs into programs and feeds them their values at draw time. The installed
 * factory reads a blob's header, keeps the source and compiles the unremapped function at once;
 * other remaps are compiled when first asked for and kept in a hash table per program. Pipeline
 * states are cached per program too. Values are packed from a program's parameter table, and
 * ApplyParameters walks the resulting stream with the same table, so packing and reading must
 * agree on order and sizes. The install call at the end hooks both the factory and the packing
 * into the engine.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/PrintConsoleLongText.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/InstancedDrawing.h"
#include "Runtime/Shaders/PropertyValueLookup.h"

namespace
{
constexpr uint32_t kTessellationCapsBit = 0x20000;
// Must be a power of two, because the probing masks with the count minus one. Growth only doubles
// it, which keeps that true.
constexpr size_t kFirstGrowthBuckets = 64;

uint32_t IntegerMix(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    return a;
}

// Puts the word together byte by byte, lowest first, so neither alignment nor the host's byte
// order matters: 10 01 00 00 in hex gives 0x110. The caller must have checked that four bytes are
// there.
uint32_t ReadWord(const uint8_t* bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 | static_cast<uint32_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
}
}

uint32_t MetalRemapHash(uint64_t key)
{
    // Both halves are mixed alike and joined by exclusive or, so keys with swapped halves share a
    // hash. Locate therefore compares the key as well.
    const uint32_t low = IntegerMix(static_cast<uint32_t>(key));
    const uint32_t high = IntegerMix(static_cast<uint32_t>(key >> 32));
    return low ^ (low >> 16) ^ high ^ (high >> 16);
}

// ---- function cache ----

size_t MetalFunctionCache::Locate(uint64_t key, uint32_t hash) const
{
    const size_t count = m_Entries.size();
    // The entry count serves as the answer for "not found", also for a table without storage.
    if (count == 0)
        return count;
    const size_t mask = count - 1;
    size_t bucket = hash & mask;
    // The step grows by one each time. With 64 buckets and a start at 52 the path is 52, 53, 55,
    // 58, 62, 3. For a power of two this reaches every bucket within count steps.
    for (size_t step = 1; step <= count; ++step)
    {
        const Entry& e = m_Entries[bucket];
        // An empty entry ends the search, since an insertion would have used it. A deleted entry
        // does not, because the key may lie further along the path.
        if (e.hash == kEmpty)
            return count;
        if (e.hash == hash && e.key == key)
            return bucket;
        bucket = (bucket + step) & mask;
    }
    return count;
}

MTLFunction* MetalFunctionCache::Find(uint64_t key) const
{
    // The low two bits are cleared to leave values free for the kEmpty and kDeleted marks, which
    // share the hash field. A hash of 0x1237 becomes 0x1234 and starts at bucket 52 of 64. Insert
    // and Erase must mask in the same way.
    const size_t at = Locate(key, MetalRemapHash(key) & ~3u);
    // The pointer is borrowed: the cache keeps the reference, until the entry is replaced, erased
    // or cleared.
    return at < m_Entries.size() ? m_Entries[at].function.get() : nullptr;
}

void MetalFunctionCache::Rehash(size_t buckets)
{
    std::vector<Entry> old;
    old.swap(m_Entries);
    m_Entries.resize(buckets);
    m_Live = 0;
    // Counts the empty entries that may still be filled: 42 of 64. A third stays empty, so the
    // probe loops that look for an empty entry come to an end.
    m_Free = buckets * 2 / 3;
    const size_t mask = buckets - 1;
    for (Entry& e : old)
    {
        // Deleted marks are left behind here, which is how their share of m_Free comes back.
        if (e.hash == kEmpty || e.hash == kDeleted)
            continue;
        size_t bucket = e.hash & mask;
        for (size_t step = 1; m_Entries[bucket].hash != kEmpty; ++step)
            bucket = (bucket + step) & mask;
        m_Entries[bucket] = std::move(e);
        ++m_Live;
        --m_Free;
    }
}

void MetalFunctionCache::Insert(uint64_t key, MTLFunction* function)
{
    const uint32_t hash = MetalRemapHash(key) & ~3u;
    const size_t found = Locate(key, hash);
    if (found < m_Entries.size())
    {
        // A known key only swaps its function; the counters stay as they are.
        m_Entries[found].function = MTLRef<MTLFunction>(function);
        return;
    }
    // Reuse the first deleted entry on the probe path before an empty one.
    size_t bucket = m_Entries.size();
    if (!m_Entries.empty())
    {
        const size_t mask = m_Entries.size() - 1;
        size_t at = hash & mask;
        for (size_t step = 1; step <= m_Entries.size(); ++step)
        {
            // Locate has already shown that the key is absent, so the first deleted entry can be
            // taken without looking further. Its place was already charged to m_Free, which is why
            // that count does not change.
            if (m_Entries[at].hash == kDeleted)
            {
                bucket = at;
                break;
            }
            if (m_Entries[at].hash == kEmpty)
                break;
            at = (at + step) & mask;
        }
    }
    if (bucket == m_Entries.size())
    {
        if (m_Free == 0)
        {
            // Many deleted entries: clean up at the same size; else grow.
            const size_t count = m_Entries.size();
            // With 64 buckets, fewer than 21 live entries mean a rebuild at 64; otherwise the
            // table grows to 128, with 85 places to fill.
            Rehash(count == 0 ? kFirstGrowthBuckets : m_Live < count / 3 ? count : count * 2);
        }
        // Mask and start are worked out again, since Rehash may have changed the size and moved
        // every entry.
        const size_t mask = m_Entries.size() - 1;
        bucket = hash & mask;
        for (size_t step = 1; m_Entries[bucket].hash != kEmpty; ++step)
            bucket = (bucket + step) & mask;
        --m_Free;
    }
    Entry& e = m_Entries[bucket];
    e.hash = hash;
    e.key = key;
    e.function = MTLRef<MTLFunction>(function);
    ++m_Live;
}

bool MetalFunctionCache::Erase(uint64_t key)
{
    const size_t at = Locate(key, MetalRemapHash(key) & ~3u);
    if (at >= m_Entries.size())
        return false;
    // Marked deleted and not empty, or keys placed further along the same path could no longer be
    // found. For the same reason m_Free is not raised.
    m_Entries[at].hash = kDeleted;
    m_Entries[at].function.reset();
    --m_Live;
    return true;
}

void MetalFunctionCache::Clear()
{
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    m_Live = 0;
    // With no storage and no free places, the next Insert goes through Rehash and starts again at
    // the first size.
    m_Free = 0;
}

// ---- blobs, libraries and functions ----

bool ReadMetalProgramBlob(const void* blob, size_t size, MetalProgramBlobHeader& header)
{
    if (blob == nullptr || size < 4)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(blob);
    // Reset first, so that a field the blob does not carry has its default and not a value from an
    // earlier read.
    header = MetalProgramBlobHeader();
    if (ReadWord(bytes, 0) == kMetalProgramBlobMagic)
    {
        // The eight words read below take 32 bytes. From version 2 on a ninth follows, which needs
        // 36.
        if (size < 32)
            return false;
        header.nameOffset = ReadWord(bytes, 4);
        header.version = ReadWord(bytes, 8);
        header.sourceOffset = ReadWord(bytes, 12);
        header.partitionMode = ReadWord(bytes, 16);
        header.windingOrder = ReadWord(bytes, 20);
        header.maxTessFactor = ReadWord(bytes, 24);
        header.patchesPerThreadgroup = ReadWord(bytes, 28);
        if (header.version >= 2)
        {
            if (size < 36)
                return false;
            header.tessBufferIndex = ReadWord(bytes, 32);
        }
    }
    else
    {
        // Without the magic, the first word is itself the source offset and the name follows it
        // directly. A first word of 16 means a name in bytes 4 to 15 and source from byte 16.
        header.sourceOffset = ReadWord(bytes, 0);
        header.nameOffset = 4;
        header.version = 0;
        header.partitionMode = header.windingOrder = header.maxTessFactor = header.patchesPerThreadgroup = 0;
        header.tessBufferIndex = 0;
    }
    // Both offsets lie strictly inside the blob, so the later subtractions from size cannot wrap.
    // The source runs to the blob's end and needs no terminator.
    if (header.sourceOffset >= size || header.nameOffset >= size)
        return false;
    // The name must end inside the blob.
    return std::memchr(bytes + header.nameOffset, 0, size - header.nameOffset) != nullptr;
}

std::string MetalRemapDefines(uint64_t remap)
{
    int in[8], out[8];
    for (int i = 0; i < 8; ++i)
    {
        // Four bits per slot, inputs in the low 32 bits and outputs in the high 32. The remap
        // 0x0000002100000010 gives inputs 0,1,0,... and outputs 1,2,0,...
        in[i] = static_cast<int>((remap >> (4 * i)) & 0xF);
        out[i] = static_cast<int>((remap >> (32 + 4 * i)) & 0xF);
    }
    // No slot exceeds 15, so the two lines take at most 91 characters and are not cut off. The
    // returned length can therefore be used as it is.
    char text[160];
    const int n = std::snprintf(text, sizeof(text),
                                "#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}", in[0], in[1],
                                in[2], in[3], in[4], in[5], in[6], in[7], out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7]);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// The caller owns the library returned and takes it over with Adopt. Null means no device, no
// source or a failed compile.
MTLLibrary* CreateMetalLibrary(const char* source, size_t length, uint64_t remap)
{
    MTLDevice* device = GetMetalMTLDevice();
    if (device == nullptr || source == nullptr)
        return nullptr;
    const std::string text(source, length);
    MTLRef<MTLCompileOptions> options = MTLRef<MTLCompileOptions>::Adopt(new MTLCompileOptions());
    // A shader that needs exact IEEE behaviour says so anywhere in its text.
    options->setFastMathEnabled(text.find("ZERUZ_DISABLE_FASTMATH") == std::string::npos);
    std::string library = text;
    if (remap != kMetalNoRemap)
    {
        // The defines go in front of the text, because the preprocessor must have seen them before
        // the source uses them.
        const std::string defines = MetalRemapDefines(remap);
        if (!defines.empty())
            library = defines + "\n" + text;
    }
    NSError* error = nullptr;
    MTLLibrary* result = device->newLibraryWithSource(library, options.get(), &error);
    // An error can come with a usable library, as warnings do, so it is only printed and the
    // result is returned either way. The text printed lacks the remap defines, so the compiler's
    // line numbers are then two higher than in it.
    if (error != nullptr)
    {
        const std::string& description = error->localizedDescription();
        PrintConsole("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(), error->localizedFailureReason().c_str());
        PrintConsoleLongText(text.c_str(), text.size());
    }
    return result;
}

MTLFunction* GetMetalFunction(MTLLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    MTLFunction* function = library->newFunctionWithName(name);
    if (function == nullptr)
        PrintConsole("Metal: Failed to get shader entry point '%s'\n", name);
    return function;
}

// ---- parameter values ----

namespace
{
enum MetalParamType { kParamFloat = 0, kParamBool = 2, kParamHalf = 3, kParamShort = 4 };

int64_t TruncateToInteger(float value)
{
    // Out of range and NaN values have no integer; they clamp (NaN to 0).
    if (!(value == value))
        return 0;
    // Just under two to the 63rd. Converting a float beyond the integer's range is undefined in
    // C++, so it has to be caught before the cast.
    if (value >= 9.2e18f)
        return INT64_MAX;
    if (value <= -9.2e18f)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

uint32_t ScalarBytes(int dataType)
{
    switch (dataType)
    {
    case kParamBool: return 1;
    case kParamHalf:
    case kParamShort: return 2;
    default: return 4;
    }
}

void ConvertScalar(int dataType, float value, uint8_t* out)
{
    switch (dataType)
    {
    case kParamFloat: std::memcpy(out, &value, 4); break;
    case kParamBool: *out = value != 0.0f ? 1 : 0; break;
    case kParamHalf:
    {
        // Rounded to nearest, ties away from zero, NaN kept: the conversion
        // instanced properties use.
        const uint16_t h = FloatToInstancedHalf(value);
        std::memcpy(out, &h, 2);
        break;
    }
    case kParamShort:
    {
        // Going through a signed 64-bit integer keeps negative values defined, and the low 16 bits
        // remain: -1 gives 0xFFFF and 70000 gives 4464. The 32-bit case below works alike.
        const uint16_t v = static_cast<uint16_t>(TruncateToInteger(value));
        std::memcpy(out, &v, 2);
        break;
    }
    default:
    {
        const uint32_t v = static_cast<uint32_t>(TruncateToInteger(value));
        std::memcpy(out, &v, 4);
        break;
    }
    }
}

// The stride in the packed stream, whatever the data type: a vector of two or three columns still
// takes 16 bytes. ApplyParameters steps by it, so it must match the packing.
uint32_t StreamElementBytes(const ValueParam& p)
{
    if ((p.flags & 1) != 0)
        return 64;
    return p.columns == 1 ? 4 : 16;
}
}

// One value parameter's elements (4 bytes per float, 16 per vector, 64 per
// matrix in the stream) converted to its data type, as the program's buffer
// holds them: each element's bytes go to `write` with their offset from the
// parameter's.  A 3-component vector writes three scalars, since its fourth
// slot may hold the next parameter.
template<class Write>
void MetalConvertValues(const ValueParam& param, int count, const uint8_t* elements, Write&& write)
{
    const bool matrix = (param.flags & 1) != 0;
    // Scalars written per element, and the slots an element takes.
    const uint32_t written = matrix ? 16 : param.columns == 1 ? 1 : param.columns == 2 ? 2 : param.columns == 3 ? 3 : 4;
    // Stride and bytes written differ for three columns. A half vector of three writes 6 bytes per
    // element, with the elements 8 bytes apart, at offsets 0, 8, 16.
    const uint32_t slots = matrix ? 16 : param.columns == 1 ? 1 : param.columns == 2 ? 2 : 4;
    const uint32_t scalar = ScalarBytes(param.dataType);
    const uint32_t source = StreamElementBytes(param);
    // Room for the largest element, a matrix of 16 scalars of 4 bytes.
    uint8_t converted[64];
    for (int e = 0; e < count; ++e)
    {
        for (uint32_t i = 0; i < written; ++i)
        {
            float value = 0.0f;
            std::memcpy(&value, elements + static_cast<size_t>(e) * source + 4 * i, 4);
            ConvertScalar(param.dataType, value, converted + i * scalar);
        }
        write(static_cast<uint32_t>(e) * slots * scalar, converted, written * scalar);
    }
}

const uint8_t* GpuProgramMetal::ApplyParameters(const GpuProgramParameterTable& parameters, const uint8_t* values,
                                                MetalConstantBuffers& constants, GfxDevice* device) const
{
    if (values == nullptr)
        return nullptr;
    // The stream holds the loose values, one list per constant buffer in table order, the textures
    // and then the buffer records. Success returns the position after the last record. Words are
    // read with memcpy, as nothing here ensures their alignment.
    const uint8_t* p = values;
    // One list of records up to its terminator; false when a record names
    // no parameter of the list (its size is then unknown).
    auto readList = [&](const dynamic_array<ValueParam>& list, int buffer) {
        for (;;)
        {
            uint32_t header = 0;
            std::memcpy(&header, p, 4);
            p += 4;
            // The low half is the parameter's index and the high half its element count:
            // 0x00020003 means two elements of parameter 3.
            const uint32_t index = header & 0xFFFFu;
            if (index == 0xFFFFu)
                return true;
            if (index >= list.size())
                return false;
            const ValueParam& param = list[index];
            const int count = static_cast<int>(header >> 16);
            if (buffer >= 0)
                MetalConvertValues(param, count, p, [&](uint32_t offset, const uint8_t* bytes, uint32_t length) {
                    constants.Write(buffer, static_cast<uint32_t>(param.index) + offset, bytes, length);
                });
            p += static_cast<size_t>(count) * StreamElementBytes(param);
        }
    };
    // Loose values belong to no buffer, so -1 makes the reader step over them without writing.
    if (!readList(parameters.values, -1))
        return nullptr;
    for (const ConstantBufferParam& cb : parameters.constantBuffers)
    {
        // A buffer that is not found gives a negative index. Its list is still read, or everything
        // after it would be taken from the wrong place.
        const int buffer = constants.Find(MetalConstantBuffers::MakeKey(static_cast<uint32_t>(cb.nameId), static_cast<uint32_t>(cb.size)));
        if (!readList(cb.values, buffer))
            return nullptr;
    }
    if (device != nullptr)
        p = ApplyTextureSection(p, *device, m_Kind);
    else
    {
        // With no device to bind to, the texture section is skipped by its count so that the
        // buffer records can still be reached.
        uint32_t textures = 0;
        std::memcpy(&textures, p, 4);
        p += 4 + static_cast<size_t>(textures) * sizeof(SamplerTextureBinding);
    }
    // Buffer properties bind the compute buffer they name at the program's
    // bind point for them.
    GfxDeviceMetal* metal = device != nullptr && device == GetMetalDeviceObject() ? GetMetalDeviceObject() : nullptr;
    for (;;)
    {
        uint32_t index = 0;
        std::memcpy(&index, p, 4);
        p += 4;
        // The terminator stands alone, with no handle after it, so it must be tested before the
        // handle is read.
        if (index == kBuffersTerminator)
            break;
        uint32_t handle = 0;
        std::memcpy(&handle, p, 4);
        p += 4;
        // Records are read even when they are not applied: with another device, an unknown index
        // or a negative bind point, only the binding is left out.
        if (metal != nullptr && index < parameters.buffers.size() && parameters.buffers[index].index >= 0)
            metal->MetalUpdateRandomWriteTarget(handle, parameters.buffers[index].index, m_Kind, false);
    }
    return p;
}

// ---- programs ----

namespace
{
// Relaxed order is enough, since only the uniqueness of the numbers matters, also for programs
// made on several threads at once.
std::atomic<uint64_t> g_NextProgramSerial{1};
}

GpuProgramMetal::GpuProgramMetal() : m_Serial(g_NextProgramSerial.fetch_add(1, std::memory_order_relaxed)) {}

GpuProgramMetal::~GpuProgramMetal()
{
    // The cache holds plain pointers, so each pipeline's reference is given back here. The
    // functions are held by MTLRef and release themselves.
    m_Pipelines.Clear([](MTLRenderPipelineState* state) { MTLRelease(state); });
    m_Functions.Clear();
    m_PatchKernel.reset();
}

MTLRenderPipelineState* GpuProgramMetal::GetPipelineState(const metal::PipeKey& key)
{
    // Refused before the lookup, so a key without both programs never gets an entry.
    if (key.vertexProgram == nullptr || key.fragmentProgram == nullptr)
        return nullptr;
    return m_Pipelines.Get(key, [](const metal::PipeKey& k) { return CreateRenderPipelineState(k); });
}

void GpuProgramMetal::TakeSource(int kind, const char* entryName, const char* source, size_t length)
{
    m_Kind = kind;
    stage = kind;
    level = 2;
    // The source is copied, because other remaps are compiled from it long after the blob may be
    // gone. A null source becomes an empty one.
    m_Source.assign(source != nullptr ? source : "", source != nullptr ? length : 0);
    m_EntryName = entryName != nullptr ? entryName : "";
}

void GpuProgramMetal::CreateFromShaderFormSource(int programType, const char* entryName, const char* source, size_t length)
{
    TakeSource(programType == kGpuProgramTypeMetalVertex ? kKindVertex : kKindFragment, entryName, source, length);
    // Compiling right away shows a broken shader at load time, and the result is already cached
    // for the first draw.
    if (GetFunction(kMetalNoRemap) == nullptr)
        notSupported = true;
}

bool GpuProgramMetal::CreateFromSource(int kind, const char* source, size_t length, const char* entryName)
{
    TakeSource(kind == kKindVertex ? kKindVertex : kKindFragment, entryName, source, length);
    // Failure is reported by the result alone; notSupported is left untouched here.
    return GetFunction(kMetalNoRemap) != nullptr;
}

// Compiles a separate library for each remap on first use. A failure is not cached, so asking
// again compiles again.
MTLFunction* GpuProgramMetal::GetFunction(uint64_t remap)
{
    if (MTLFunction* cached = m_Functions.Find(remap))
        return cached;
    MTLRef<MTLLibrary> library = MTLRef<MTLLibrary>::Adopt(CreateMetalLibrary(m_Source.data(), m_Source.size(), remap));
    if (!library)
        return nullptr;
    MTLRef<MTLFunction> function = MTLRef<MTLFunction>::Adopt(GetMetalFunction(library.get(), m_EntryName.c_str()));
    if (!function)
        return nullptr;
    m_Functions.Insert(remap, function.get());

    if (m_Kind == kKindVertex && (GetGraphicsCaps().shaderCapsFlags & kTessellationCapsBit) != 0 &&
        function->patchType() != MTLPatchTypeNone)
    {
        m_PatchType = function->patchType();
        m_ControlPointCount = function->patchControlPointCount();
        // Zero means the blob left the choice open. The fallback aims at 32 control points per
        // group: 3 per patch give 10 patches, 4 give 8. With no control points it stays 0, which
        // avoids a division by zero.
        if (m_Header.patchesPerThreadgroup == 0)
            m_Header.patchesPerThreadgroup = m_ControlPointCount > 0 ? static_cast<uint32_t>(32 / m_ControlPointCount) : 0;
        if (m_Header.maxTessFactor == 0)
            m_Header.maxTessFactor = 64;
        // An odd factor is rounded up to an even one, so 15 becomes 16.
        if (m_Header.maxTessFactor % 2 != 0)
            ++m_Header.maxTessFactor;
        // The kernel that computes the tessellation factors lives beside the
        // vertex function; no message when a program has none.
        if (MTLFunction* kernel = library->newFunctionWithName("patchKernel"))
        {
            // Looked up now because the library is released when this method returns; the kernel
            // lives on through its own reference.
            m_PatchKernel = MTLRef<MTLFunction>::Adopt(kernel);
            m_TessFactorStepFunction = 1;
        }
    }
    // The local reference ends here, so the pointer stays valid through the one the cache took in
    // Insert.
    return function.get();
}

void* GpuProgramMetal::operator new(size_t size)
{
    return NewWithLabel(size, kMemShader, alignof(GpuProgramMetal), __FILE__, __LINE__);
}

void GpuProgramMetal::operator delete(void* p)
{
    // The label must be the one operator new used.
    DeleteWithLabel(p, kMemShader);
}

GpuProgram* CreateGpuProgramMetal(int programType, const void* blob, size_t size)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    MetalProgramBlobHeader header;
    // An empty or unreadable blob still yields a program object, without source, which the factory
    // can go on to configure.
    if (size == 0 || !ReadMetalProgramBlob(blob, size, header))
        return program;
    // The header goes in before the compile, since GetFunction fills its zero tessellation fields;
    // set afterwards, it would wipe them out.
    program->SetHeader(header);
    const char* bytes = static_cast<const char*>(blob);
    program->CreateFromShaderFormSource(programType, bytes + header.nameOffset, bytes + header.sourceOffset, size - header.sourceOffset);
    return program;
}

namespace
{
GpuProgram* MetalProgramFactory(int programType, const void* code, size_t codeSize, GpuProgramCreationParams& params)
{
    GpuProgram* program = CreateGpuProgramMetal(programType, code, codeSize);
    static_cast<GpuProgramMetal*>(program)->SetFirstVertexBufferIndex(MetalFirstVertexBufferIndex(params.parameters));
    static_cast<GpuProgramMetal*>(program)->SetParameters(params.parameters);
    return program;
}

// Without a layout the threaded client sends a stage no values, so every
// constant buffer would stay empty; other back ends' programs keep theirs.
GfxProgramParameterPacking g_OtherProgramPacking;

const void* MetalProgramLayout(const GpuProgram* program)
{
    if (const auto* metal = dynamic_cast<const GpuProgramMetal*>(program))
        return &metal->GetParameters();
    // Programs of another kind are passed to the packing that was installed before this one, or
    // get null if there was none.
    return g_OtherProgramPacking.layoutOf != nullptr ? g_OtherProgramPacking.layoutOf(program) : nullptr;
}
void MetalPackProgramValues(const void* layout, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                            dynamic_array<uint8_t>& buffer, ParameterPatchList* patches)
{
    static_cast<const GpuProgramParameterTable*>(layout)->PackValues(material, global, buffer, 0, patches, nullptr);
}
}

uint16_t MetalFirstVertexBufferIndex(const GpuProgramParameterTable& parameters)
{
    // The first index after the highest bind point in use: bind points 0 and 3 give 4, no buffers
    // give 0. Negative bind points do not count, and the result is capped at the argument limit.
    int next = 0;
    for (const ConstantBufferParam& buffer : parameters.constantBuffers)
        if (buffer.bindPoint >= next)
            next = buffer.bindPoint + 1;
    return static_cast<uint16_t>(next < kMTLMaxBufferArguments ? next : kMTLMaxBufferArguments);
}

void InstallGpuProgramFactoryMetal()
{
    SetGpuProgramFactoryMetal(&MetalProgramFactory);
    const GfxProgramParameterPacking installed = GetGfxProgramParameterPacking();
    // On a second install the current packing is already this one. Saving it as the other would
    // make MetalProgramLayout call itself without end.
    if (installed.layoutOf != &MetalProgramLayout)
        g_OtherProgramPacking = installed;
    GfxProgramParameterPacking packing;
    packing.layoutOf = &MetalProgramLayout;
    packing.pack = &MetalPackProgramValues;
    SetGfxProgramParameterPacking(packing);
}
