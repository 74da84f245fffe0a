// Shader property names as 32-bit ids.  Every name is interned once; sheets,
// materials and programs then store and compare only the id.
//
// Id encoding: -1 is "not initialised"; otherwise the top two bits give the
// family and the low 30 bits an index:
//   00 an interned name (its position in the interned-name list),
//   01 a built-in vector, 10 a built-in matrix, 11 a built-in texture
//   (the index into that built-in table; the device keeps their values).
// -1 also has the top bits 11, so decoders test for -1 first.
//
// Interning and name lookups may run on any thread.
#pragma once
#include <cstdint>

struct FastPropertyName
{
    enum : uint32_t
    {
        kKindMask = 0xC0000000u,
        kIndexMask = 0x3FFFFFFFu,
        kBuiltinVectorBits = 0x40000000u,
        kBuiltinMatrixBits = 0x80000000u,
        kBuiltinTextureBits = 0xC0000000u,
    };

    int32_t index = -1;

    FastPropertyName() = default;
    // Interns the text.  Before the registry's set-up (static construction)
    // the text is recorded and the object takes at once the id set-up will
    // give it, so such objects may be copied, moved or destroyed freely.
    explicit FastPropertyName(const char* name) { Init(name); }

    // Interns the text and stores its id; "<noninit>" gives -1.
    void Init(const char* name);
    // The text of the id: "<noninit>" for -1 and unknown ids.  Lives until
    // shutdown.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    uint32_t Bits() const { return static_cast<uint32_t>(index); }
    bool IsBuiltin() const { return index != -1 && (Bits() & kKindMask) != 0; }
    bool IsBuiltinVector() const { return (Bits() & kKindMask) == kBuiltinVectorBits; }
    bool IsBuiltinMatrix() const { return (Bits() & kKindMask) == kBuiltinMatrixBits; }
    bool IsBuiltinTexture() const { return index != -1 && (Bits() & kKindMask) == kBuiltinTextureBits; }
    int BuiltinIndex() const { return static_cast<int>(Bits() & kIndexMask); }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

// Set-up and shutdown of the registry.  Registered as one static-initialiser
// record of order 0; exposed for the start-up code and for tests.  Set-up
// builds the built-in tables, interns "" (id 0), then the names recorded
// before it, in recording order.
void InitPropertyNames(void* userData = nullptr);
void CleanupPropertyNames(void* userData = nullptr);
bool ArePropertyNamesInitialized();
// The next number an interned name would receive.
int32_t GetInternedPropertyNameCount();
// Names recorded before set-up that wait for their ids.
int GetPendingPropertyNameCount();

// Standard CRC-32 of the text masked to 28 bits (animation bindings keep
// flags in the top four bits).
uint32_t ComputePropertyNameHash(const char* name);
// The id of a known name with that hash (the last in text order), else -1.
int32_t FindPropertyNameByHash(uint32_t hash);

// Built-in tables: binary searches, true with the index when found.
bool FindBuiltinVectorName(const char* name, int* index);
bool FindBuiltinMatrixName(const char* name, int* index);
bool FindBuiltinTextureName(const char* name, int* index);
bool FindPerDrawMatrixName(const char* name, int* index);
// Canonical texts; "<noninit>" beyond the table.
const char* BuiltinVectorName(int index);
const char* BuiltinMatrixName(int index);
const char* BuiltinTextureName(int index);
const char* PerDrawMatrixName(int index);
// Element count of a built-in vector or matrix (1 unless it starts an array).
int BuiltinVectorArraySize(int index);
int BuiltinMatrixArraySize(int index);

inline constexpr int kBuiltinVectorCount = 121;
inline constexpr int kBuiltinMatrixCount = 21;
inline constexpr int kBuiltinTextureCount = 25;
inline constexpr int kPerDrawMatrixCount = 6;

// Id of a text for callers outside the shader code (the scripting entry
// among them): null gives -1.
int32_t ShaderPropertyNameToID(const char* name);
