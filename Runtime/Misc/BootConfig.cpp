/*
 * Keeps boot settings as keys that each own a list of text values in the order they were added.
 * ParseText splits text into lines and ApplyArguments walks the command line; both create keys
 * through FindOrCreateEntry, which links them into a list and a hash index over that list. The
 * InitFrom methods clear the store first and apply arguments last, so arguments win over text. The
 * Read functions convert the stored text anew on each call. String results point into the store
 * and die when the key's values are replaced or the store is cleared.
 */
#include "Runtime/Misc/BootConfig.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Strings/StringUtility.h"

// Entries and values live on the C heap: the store is filled before the
// memory manager is initialised and emptied after it is gone.  Key and value
// texts are stored inline after their records.
struct BootConfig::Value
{
    Value* next;
    // The single char already pays for the terminator, so sizeof(Value) plus the text length is
    // enough memory for a record.
    char text[1];
};

struct BootConfig::Entry
{
    // Links entries in creation order. This list owns them; the index just points at them and can
    // be rebuilt from it.
    Entry* next;
    Value* firstValue;
    // Lets AppendValue add at the end without walking the list.
    Value* lastValue;
    size_t keyLength;
    // Cached so that GrowIndex need not hash the keys again and FindEntry can reject most
    // mismatches without comparing text.
    size_t hash;
    char key[1];
};

namespace
{
// Files whose text (with its terminator) fits are read into a stack buffer.
constexpr size_t kStackTextLimit = 1999;
constexpr size_t kMaxPathLength = 4096;

// Maps A to Z alone, whatever the locale, and leaves other bytes as they are.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool AsciiEqualsIgnoreCase(const char* a, size_t aLength, const char* b, size_t bLength)
{
    return EqualsIgnoreAsciiCase(a, aLength, b, bLength);
}

// FNV-1a over the lower-cased key, matching the key comparison.
size_t KeyHash(const char* key, size_t keyLength)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < keyLength; ++i)
    {
        // The unsigned cast keeps bytes above 0x7F from being sign-extended into the upper hash
        // bits. Lower-casing gives "Foo" and "foo" the same hash, without which the index would
        // miss keys that compare equal.
        hash ^= static_cast<unsigned char>(AsciiLower(key[i]));
        hash *= 1099511628211ull;
    }
    // Slots are picked by the low bits, so higher bits are folded into them.
    return static_cast<size_t>(hash ^ (hash >> 29));
}

bool AsciiEqualsIgnoreCase(const char* a, const char* b)
{
    return AsciiEqualsIgnoreCase(a, std::strlen(a), b, std::strlen(b));
}

// Vertical tab, form feed and NUL end a line too, so a value read by ParseText cannot contain
// them.
bool IsLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWhiteSpace(char c)
{
    return IsBlank(c) || IsLineEnd(c);
}

// An argument naming a key: "-" followed by something that is neither a
// decimal digit nor the end of the argument.
bool IsKeyArgument(const char* argument)
{
    // The digit test lets negative numbers through as values: "-5" is a value and "-x" names the
    // key "x". With two dashes the second one stays in the key, so "--x" names "-x".
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}
}

BootConfig::~BootConfig()
{
    Clear();
}

void BootConfig::Clear()
{
    Entry* entry = m_First;
    while (entry != nullptr)
    {
        Entry* next = entry->next;
        FreeValues(entry);
        std::free(entry);
        entry = next;
    }
    // Resetting all the fields leaves a valid empty store, which can be filled again or cleared a
    // second time.
    m_First = nullptr;
    m_Last = nullptr;
    std::free(m_Index);
    m_Index = nullptr;
    m_IndexSize = 0;
    m_Count = 0;
}

void BootConfig::FreeValues(Entry* entry)
{
    Value* value = entry->firstValue;
    while (value != nullptr)
    {
        // Read before the record is freed, since the link lives inside it.
        Value* next = value->next;
        std::free(value);
        value = next;
    }
    entry->firstValue = nullptr;
    entry->lastValue = nullptr;
}

BootConfig::Entry* BootConfig::FindEntry(const char* key, size_t keyLength) const
{
    if (m_Index == nullptr)
    {
        // Only when the index could not be allocated.
        for (Entry* entry = m_First; entry != nullptr; entry = entry->next)
            if (AsciiEqualsIgnoreCase(entry->key, entry->keyLength, key, keyLength))
                return entry;
        return nullptr;
    }
    const size_t hash = KeyHash(key, keyLength);
    const size_t mask = m_IndexSize - 1;
    // Linear probing. Entries are never removed one at a time, so no slot empties in the middle of
    // a chain, and the first empty slot proves that the key is absent.
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        Entry* entry = m_Index[slot];
        if (entry == nullptr)
            return nullptr;
        if (entry->hash == hash && AsciiEqualsIgnoreCase(entry->key, entry->keyLength, key, keyLength))
            return entry;
    }
}

// Does not look for duplicates and needs a free slot to stop at. The caller makes sure that the
// key is new.
void BootConfig::IndexEntry(Entry* entry)
{
    const size_t mask = m_IndexSize - 1;
    size_t slot = entry->hash & mask;
    while (m_Index[slot] != nullptr)
        slot = (slot + 1) & mask;
    m_Index[slot] = entry;
}

bool BootConfig::GrowIndex()
{
    const size_t size = m_IndexSize == 0 ? 64 : m_IndexSize * 2;
    if (size > SIZE_MAX / sizeof(Entry*))
        return false;
    // The zeroed slots count as empty. The old index is freed after this succeeds, so a failure
    // here leaves it intact for the caller to deal with.
    Entry** index = static_cast<Entry**>(std::calloc(size, sizeof(Entry*)));
    if (index == nullptr)
        return false;
    std::free(m_Index);
    m_Index = index;
    m_IndexSize = size;
    // Slots depend on the mask, so a new size means placing the whole list again.
    for (Entry* entry = m_First; entry != nullptr; entry = entry->next)
        IndexEntry(entry);
    return true;
}

// Returns null when memory runs out or the length would overflow the allocation size; callers then
// drop the setting. A new entry starts without values.
BootConfig::Entry* BootConfig::FindOrCreateEntry(const char* key, size_t keyLength)
{
    if (Entry* entry = FindEntry(key, keyLength))
        return entry;
    if (keyLength > SIZE_MAX - sizeof(Entry))
        return nullptr;
    Entry* entry = static_cast<Entry*>(std::malloc(sizeof(Entry) + keyLength));
    if (entry == nullptr)
        return nullptr;
    entry->next = nullptr;
    entry->firstValue = nullptr;
    entry->lastValue = nullptr;
    entry->keyLength = keyLength;
    entry->hash = KeyHash(key, keyLength);
    std::memcpy(entry->key, key, keyLength);
    entry->key[keyLength] = '\0';
    // Linking has to come before the indexing step, because GrowIndex finds the entries by walking
    // this list.
    if (m_Last != nullptr)
        m_Last->next = entry;
    else
        m_First = entry;
    m_Last = entry;
    ++m_Count;
    // Keeps the index at most half full here: with 64 slots the 32nd key still fits, and the 33rd
    // (66 > 64) makes it grow to 128.
    if (m_Index != nullptr && m_Count * 2 <= m_IndexSize)
        IndexEntry(entry);
    else if (!GrowIndex())  // indexes every entry, this one too
    {
        // No memory for a larger index: lookups walk the list from now on.
        std::free(m_Index);
        m_Index = nullptr;
        m_IndexSize = 0;
    }
    return entry;
}

void BootConfig::AppendValue(Entry* entry, const char* value, size_t valueLength)
{
    // Guards the size sum below against wrapping. On this or a failed allocation the value is
    // dropped silently and the key stays.
    if (valueLength > SIZE_MAX - sizeof(Value))
        return;
    Value* record = static_cast<Value*>(std::malloc(sizeof(Value) + valueLength));
    if (record == nullptr)
        return;
    record->next = nullptr;
    std::memcpy(record->text, value, valueLength);
    record->text[valueLength] = '\0';
    if (entry->lastValue != nullptr)
        entry->lastValue->next = record;
    else
        entry->firstValue = record;
    entry->lastValue = record;
}

bool BootConfig::HasKey(const char* key) const
{
    return key != nullptr && FindEntry(key, std::strlen(key)) != nullptr;
}

// The returned text belongs to the store. Appending more values does not move it, since each value
// has its own allocation, but Set on this key or Clear frees it.
const char* BootConfig::GetValue(const char* key, size_t index) const
{
    if (key == nullptr)
        return nullptr;
    const Entry* entry = FindEntry(key, std::strlen(key));
    if (entry == nullptr)
        return nullptr;
    const Value* value = entry->firstValue;
    // Stops early at the end of the list, so an index past the last value gives null.
    for (size_t i = 0; value != nullptr && i < index; ++i)
        value = value->next;
    return value != nullptr ? value->text : nullptr;
}

size_t BootConfig::GetValueCount(const char* key) const
{
    if (key == nullptr)
        return 0;
    const Entry* entry = FindEntry(key, std::strlen(key));
    size_t count = 0;
    for (const Value* value = entry != nullptr ? entry->firstValue : nullptr; value != nullptr; value = value->next)
        ++count;
    return count;
}

void BootConfig::Append(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    // A null value still creates the key, so HasKey turns true while GetValueCount stays 0.
    Entry* entry = FindOrCreateEntry(key, std::strlen(key));
    if (entry != nullptr && value != nullptr)
        AppendValue(entry, value, std::strlen(value));
}

void BootConfig::Set(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Entry* entry = FindOrCreateEntry(key, std::strlen(key));
    if (entry == nullptr)
        return;
    // The entry itself survives with its place in the list and index, so a null value leaves the
    // key present but without values.
    FreeValues(entry);
    if (value != nullptr)
        AppendValue(entry, value, std::strlen(value));
}

// Reads one setting per round. " a = b c " gives the key "a" and the value "b c"; later '=' signs
// belong to the value. A line without '=' creates a key with no value, and a repeated key collects
// further values instead of replacing the first.
void BootConfig::ParseText(const char* text, size_t length)
{
    const char* p = text;
    const char* const end = text + length;
    while (p < end)
    {
        // Skips blank lines, the previous line's end and indentation together, so "\r\n" needs no
        // special case.
        while (p < end && IsWhiteSpace(*p))
            ++p;
        if (p == end)
            break;

        const char* keyBegin = p;
        while (p < end && *p != '=' && !IsLineEnd(*p))
            ++p;
        const char* keyEnd = p;
        while (keyEnd > keyBegin && IsBlank(keyEnd[-1]))
            --keyEnd;
        // Can be null when memory runs out; the value is still scanned below so that p moves on to
        // the next line.
        Entry* entry = FindOrCreateEntry(keyBegin, static_cast<size_t>(keyEnd - keyBegin));

        if (p < end && *p == '=')
        {
            ++p;
            while (p < end && IsBlank(*p))
                ++p;
            const char* valueBegin = p;
            while (p < end && !IsLineEnd(*p))
                ++p;
            const char* valueEnd = p;
            while (valueEnd > valueBegin && IsBlank(valueEnd[-1]))
                --valueEnd;
            // An empty value is stored as "", so "a=" has one value while a bare "a" has none.
            if (entry != nullptr)
                AppendValue(entry, valueBegin, static_cast<size_t>(valueEnd - valueBegin));
        }
        // p is at a line end or the end of the text; the next round skips it.
    }
}

// For "-a x y -b" the key "a" gets the values "x" and "y", and "b" exists without a value.
// Starting at index 0 means that a program path at the front of the array would become a value of
// the empty key.
void BootConfig::ApplyArguments(const char* const* arguments, int argumentCount)
{
    if (arguments == nullptr)
        return;
    // Values before the first key belong to the empty key.
    const char* currentKey = "";
    for (int i = 0; i < argumentCount; ++i)
    {
        const char* argument = arguments[i];
        if (argument == nullptr)
            continue;
        if (IsKeyArgument(argument))
        {
            currentKey = argument + 1;
            // Drops values from the text or from an earlier use of the same key. With "x=1" in the
            // text, "-x 2" leaves just "2".
            Set(currentKey, nullptr);
        }
        else
        {
            Append(currentKey, argument);
        }
    }
}

void BootConfig::InitFromArguments(const char* const* arguments, int argumentCount)
{
    Clear();
    ApplyArguments(arguments, argumentCount);
}

void BootConfig::InitFromText(const char* const* arguments, int argumentCount, const char* text)
{
    InitFromText(arguments, argumentCount, text, text != nullptr ? std::strlen(text) : 0);
}

void BootConfig::InitFromText(const char* const* arguments, int argumentCount, const char* text, size_t length)
{
    // Runs even for null text, which leaves the arguments as the sole source.
    Clear();
    if (text != nullptr)
        ParseText(text, length);
    ApplyArguments(arguments, argumentCount);
}

bool BootConfig::Load(const char* const* arguments, int argumentCount, const char* pathFormat, ...)
{
    if (pathFormat == nullptr)
        return false;
    char path[kMaxPathLength];
    va_list args;
    va_start(args, pathFormat);
    // vsnprintf returns the length the whole path would need, so a result of sizeof(path) or more
    // means it was cut short.
    const int pathLength = std::vsnprintf(path, sizeof(path), pathFormat, args);
    va_end(args);
    // A path that does not fit could not be opened anyway.
    if (pathLength < 0 || static_cast<size_t>(pathLength) >= sizeof(path))
        return false;

    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;

    // A file whose size cannot be found counts as missing; so does anything
    // that is not a regular file (a folder reports no usable size).
    long fileSize = -1;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        fileSize = std::ftell(file);
    if (fileSize < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return false;
    }
    const size_t size = static_cast<size_t>(fileSize);
    // Keeps size + 1 below from wrapping to 0.
    if (size >= SIZE_MAX)
    {
        std::fclose(file);
        return false;
    }

    char stackText[kStackTextLimit];
    char* text = stackText;
    // The extra byte holds the terminator: 1998 bytes of text still fit on the stack, and 1999 go
    // to the heap.
    if (size + 1 > kStackTextLimit)
    {
        text = static_cast<char*>(MallocWithLabel(size + 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (text == nullptr)
        {
            std::fclose(file);
            return false;
        }
    }

    // Only the bytes actually read are parsed: a file that shrank since its
    // size was taken leaves no stale buffer bytes in the text.
    const size_t bytesRead = size > 0 ? std::fread(text, 1, size, file) : 0;
    // Must be asked before fclose, after which the stream may not be used. A short read alone is
    // no error.
    const bool readFailed = std::ferror(file) != 0;
    text[bytesRead] = '\0';
    std::fclose(file);

    // The store is first touched here, which is why the earlier exits leave its old contents in
    // place.
    if (!readFailed)
        InitFromText(arguments, argumentCount, text, bytesRead);

    if (text != stackText)
        FreeWithLabel(text, kMemTempAlloc);
    return !readFailed;
}

// No value counts as true so that a bare "-flag" switches a setting on. The default is for unknown
// words: "maybe" returns it.
bool BootConfig::ParseBool(const char* value, bool defaultValue)
{
    if (value == nullptr || value[0] == '\0')
        return true;
    static const char* const kTrue[] = {"true", "yes", "1", "on"};
    static const char* const kFalse[] = {"false", "no", "0", "off"};
    for (const char* word : kTrue)
    {
        if (AsciiEqualsIgnoreCase(value, word))
            return true;
    }
    for (const char* word : kFalse)
    {
        if (AsciiEqualsIgnoreCase(value, word))
            return false;
    }
    return defaultValue;
}

namespace
{
// Constant-initialised, so modules' static constructors may use it in any
// order; its destructor empties it at process exit.
constinit BootConfig s_BootConfig;
}

// Hands out a static that needs no construction at run time, so a Parameter built by another
// static constructor can take its address.
BootConfig& GetBootConfig()
{
    return s_BootConfig;
}

namespace BootConfigDetail
{
bool ReadBool(const BootConfig& store, const char* key, bool defaultValue, size_t index)
{
    if (!store.HasKey(key))
        return defaultValue;
    // GetValue gives null for a key without values and also for an index past the last one;
    // ParseBool reads both as true.
    return BootConfig::ParseBool(store.GetValue(key, index), defaultValue);
}

int ReadInt(const BootConfig& store, const char* key, int defaultValue, size_t index)
{
    if (!store.HasKey(key))
        return defaultValue;
    // "%d" conversion (leading white space, sign, digits, anything after
    // ignored); a number outside the int range keeps the default instead of
    // an undefined value.
    const char* value = store.GetValue(key, index);
    if (value == nullptr)
        return defaultValue;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // spoil a valid number.
    errno = 0;
    const long long result = std::strtoll(value, &end, 10);
    // end == value means no digits were found. The wider type makes the int limits testable:
    // "12abc" gives 12, while "3000000000" keeps the default.
    if (end == value || errno == ERANGE || result < INT_MIN || result > INT_MAX)
        return defaultValue;
    return static_cast<int>(result);
}

unsigned ReadUnsigned(const BootConfig& store, const char* key, unsigned defaultValue, size_t index)
{
    if (!store.HasKey(key))
        return defaultValue;
    // "%u" conversion: a leading minus negates in unsigned arithmetic, as the
    // C conversion does; numbers beyond 32 bits keep the default.
    const char* value = store.GetValue(key, index);
    if (value == nullptr)
        return defaultValue;
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    // Steps over either sign and remembers just the minus.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!(*p >= '0' && *p <= '9'))
        return defaultValue;
    unsigned long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        // Testing after each digit keeps the next multiplication far inside 64 bits, however long
        // the number is. "4294967296" stops here with the default.
        if (magnitude > UINT_MAX)
            return defaultValue;
    }
    const unsigned result = static_cast<unsigned>(magnitude);
    // Unsigned subtraction wraps by definition, so "-1" gives 4294967295 for a 32-bit unsigned.
    return negative ? 0u - result : result;
}

// The default covers just an absent key. A key without a value at this index gives null, which
// callers have to expect.
const char* ReadString(const BootConfig& store, const char* key, const char* defaultValue, size_t index)
{
    if (!store.HasKey(key))
        return defaultValue;
    return store.GetValue(key, index);
}
}
