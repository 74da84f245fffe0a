// Boot settings: key=value lines of "boot.config" merged with the process's
// command-line arguments, read by modules through typed parameters.
//
// The store is written on the main thread before other threads exist and is
// read-only afterwards, so reads take no lock.  Values may hold secrets (API
// keys): nothing here logs them.
#pragma once
#include <cstddef>

class BootConfig
{
public:
    template<class T> class Parameter;

    constexpr BootConfig() = default;
    ~BootConfig();
    BootConfig(const BootConfig&) = delete;
    BootConfig& operator=(const BootConfig&) = delete;

    // Formats the path (printf style), reads the file and parses it with
    // InitFromText.  Returns false, leaving the store untouched, when the file
    // cannot be opened, its size cannot be found or reading it fails.
    bool Load(const char* const* arguments, int argumentCount, const char* pathFormat, ...)
        __attribute__((format(printf, 4, 5)));

    // Clears the store, then merges the arguments.
    void InitFromArguments(const char* const* arguments, int argumentCount);
    // Clears the store, parses the NUL-terminated text, merges the arguments.
    void InitFromText(const char* const* arguments, int argumentCount, const char* text);
    // As above for a text of a given length; NUL bytes inside it end lines.
    void InitFromText(const char* const* arguments, int argumentCount, const char* text, size_t length);
    // Merges arguments: "-key" replaces the key's values, other arguments are
    // values of the most recent key (of the empty key before the first one).
    void ApplyArguments(const char* const* arguments, int argumentCount);

    // Keys compare ASCII case-insensitively over their full length.
    bool HasKey(const char* key) const;
    // The index-th value of the key, or null when the key or value is absent.
    const char* GetValue(const char* key, size_t index = 0) const;
    // Number of values the key has (0 when it is absent).
    size_t GetValueCount(const char* key) const;

    // Finds or creates the entry and appends the value when not null.
    void Append(const char* key, const char* value);
    // Finds or creates the entry, drops its values, adds the value when not null.
    void Set(const char* key, const char* value);
    // Removes every entry.
    void Clear();

    // true for null, "", "true", "yes", "1", "on"; false for "false", "no",
    // "0", "off"; the default otherwise (ASCII case-insensitive).
    static bool ParseBool(const char* value, bool defaultValue);

private:
    struct Value;
    struct Entry;

    Entry* FindEntry(const char* key, size_t keyLength) const;
    Entry* FindOrCreateEntry(const char* key, size_t keyLength);
    void AppendValue(Entry* entry, const char* value, size_t valueLength);
    static void FreeValues(Entry* entry);
    void ParseText(const char* text, size_t length);

    void IndexEntry(Entry* entry);
    bool GrowIndex();

    Entry* m_First = nullptr;
    Entry* m_Last = nullptr;
    // Open-addressed index of the entries by key (power-of-two slots, at most
    // half full), so merging many keys stays linear.
    Entry** m_Index = nullptr;
    size_t m_IndexSize = 0;
    size_t m_Count = 0;
};

// The process-wide store.
BootConfig& GetBootConfig();

// A typed boot setting: {store, key, default}.  T is bool, int, unsigned or
// const char*.  Records are normally static objects of the owning module.
template<class T>
class BootConfig::Parameter
{
    static_assert(sizeof(T) == 0, "boot settings are bool, int, unsigned or const char*");
};

namespace BootConfigDetail
{
bool ReadBool(const BootConfig& store, const char* key, bool defaultValue, size_t index);
int ReadInt(const BootConfig& store, const char* key, int defaultValue, size_t index);
unsigned ReadUnsigned(const BootConfig& store, const char* key, unsigned defaultValue, size_t index);
const char* ReadString(const BootConfig& store, const char* key, const char* defaultValue, size_t index);

template<class T, T (*Read)(const BootConfig&, const char*, T, size_t)>
class TypedParameter
{
public:
    TypedParameter(const char* key, T defaultValue) : m_Store(&GetBootConfig()), m_Key(key), m_Default(defaultValue) {}
    TypedParameter(BootConfig& store, const char* key, T defaultValue) : m_Store(&store), m_Key(key), m_Default(defaultValue) {}

    // The default when the key is absent, else the kind's reading of the
    // index-th value.
    T Get(size_t index = 0) const { return Read(*m_Store, m_Key, m_Default, index); }
    T operator[](size_t index) const { return Get(index); }

    const char* GetKey() const { return m_Key; }
    T GetDefault() const { return m_Default; }

private:
    BootConfig* m_Store;
    const char* m_Key;
    T m_Default;
};
}

template<>
class BootConfig::Parameter<bool> : public BootConfigDetail::TypedParameter<bool, &BootConfigDetail::ReadBool>
{
    using TypedParameter::TypedParameter;
};
template<>
class BootConfig::Parameter<int> : public BootConfigDetail::TypedParameter<int, &BootConfigDetail::ReadInt>
{
    using TypedParameter::TypedParameter;
};
template<>
class BootConfig::Parameter<unsigned> : public BootConfigDetail::TypedParameter<unsigned, &BootConfigDetail::ReadUnsigned>
{
    using TypedParameter::TypedParameter;
};
template<>
class BootConfig::Parameter<const char*> : public BootConfigDetail::TypedParameter<const char*, &BootConfigDetail::ReadString>
{
    using TypedParameter::TypedParameter;
};
