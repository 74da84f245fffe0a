// The core library's registrations and its out-of-line members.
#include "platform/managed/Corlib.h"

#include <cstring>

#include "platform/managed/Coroutine.h"
#include "platform/managed/ManagedRuntime.h"

using rt::Ref;

void System::Object::rt_Describe(rt::ClassBuilder<Object>& b)
{
    b.Ctor<&Object::Ctor>();
}
void System::String::rt_Describe(rt::ClassBuilder<String>& b)
{
    // These names are the ones the class description carries, so renaming a C++ member does not
    // rename its managed counterpart: the strings have to be changed separately.
    b.Field("m_stringLength", &String::m_stringLength, rt::kFieldPrivate)
        .Field("m_firstChar", &String::m_firstChar, rt::kFieldPrivate)
        .Method<&String::get_Length>("get_Length");
}
void System::Array::rt_Describe(rt::ClassBuilder<Array>& b)
{
    b.Method<&Array::get_Length>("get_Length");
}
void System::ValueType::rt_Describe(rt::ClassBuilder<ValueType>&) {}

// Mixes in each UTF-16 unit by xor and multiply. The arithmetic is unsigned so that overflow wraps
// with defined results. It depends on the text alone, which keeps it consistent with Equals: equal
// strings hash equally, as dictionary lookup requires.
int32_t System::String::GetHashCode() const
{
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < m_stringLength; ++i)
        h = (h ^ Chars()[i]) * 16777619u;
    return static_cast<int32_t>(h);
}

// A null argument or an object of another class makes the cast yield null, and the result is
// false. Lengths are compared before the memory, so memcmp stays within both strings; the factor 2
// turns UTF-16 units into bytes. Embedded zero characters take part like the others.
bool System::String::Equals(const Object* other) const
{
    auto* s = dynamic_cast<const String*>(other);
    return s && s->m_stringLength == m_stringLength &&
           std::memcmp(s->Chars(), Chars(), 2 * static_cast<size_t>(m_stringLength)) == 0;
}

namespace System
{
namespace Collections
{
// Starts with room for four elements while _size remains the number in use.
void ArrayList::Ctor()
{
    _items = rt::NewArray<Ref<Object>>(4);
}

// The check is against _size and not the array length, so spare slots behind the last element
// cannot be read.
Ref<Object> ArrayList::get_Item(int32_t index)
{
    if (index < 0 || index >= _size)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "index");
    return _items->data()[index];
}

// Returns the index at which the value was stored, which is the size before the call.
int32_t ArrayList::Add(Ref<Object> value)
{
    if (!_items || _size == _items->get_Length())
    {
        // Capacity doubles, going 4, 8, 16. A missing array counts as a request for 4, and the
        // minimum on the next line covers an array of length zero, where doubling would stay at 0.
        int32_t cap = _items ? _items->get_Length() * 2 : 4;
        Ref<rt::Array<Ref<Object>>> bigger = rt::NewArray<Ref<Object>>(cap < 4 ? 4 : cap);
        for (int32_t i = 0; i < _size; ++i)
            bigger->data()[i] = _items->data()[i];
        // Replaced after the old elements have been copied, since the loop above still reads them
        // through _items.
        _items = bigger;
    }
    _items->data()[_size] = value;
    ++_version;
    // Post-increment: the third Add returns 2 and leaves _size at 3.
    return _size++;
}

// The other members use _table without testing it, so this has to run before them.
void Hashtable::Ctor()
{
    _table = rt::New<Generic::Dictionary<Ref<Object>, Ref<Object>>>();
}

// A missing key yields null and raises nothing, unlike Dictionary::get_Item. A caller that must
// tell a stored null from a missing key has to ask ContainsKey.
Ref<Object> Hashtable::get_Item(Ref<Object> key)
{
    if (key.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("key"));
    Ref<Object> v;
    // On a miss TryGetValue stores an empty reference in v, which is what gets returned.
    _table->TryGetValue(key, &v);
    return v;
}

// Adds the key or replaces the value of an existing one. Null keys are refused here although the
// underlying dictionary would accept them.
void Hashtable::set_Item(Ref<Object> key, Ref<Object> value)
{
    if (key.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("key"));
    _table->set_Item(key, value);
}
}  // namespace Collections

namespace Text
{
// AppendChar reads the array's length straight away, so the array must exist before the first
// append.
void StringBuilder::Ctor()
{
    _chars = rt::NewArray<char16_t>(16);
}

// Returns the builder itself so that calls can be chained.
Ref<StringBuilder> StringBuilder::AppendChar(char16_t c)
{
    if (_length == _chars->get_Length())
    {
        // Doubles and adds 16, giving capacities 16, 48, 112. The added 16 makes the new array
        // larger even when the old length is 0.
        Ref<rt::Array<char16_t>> bigger = rt::NewArray<char16_t>(_length * 2 + 16);
        std::memcpy(bigger->data(), _chars->data(), 2 * static_cast<size_t>(_length));
        _chars = bigger;
    }
    _chars->data()[_length++] = c;
    return this;
}

// Appending null is allowed and changes nothing. Units are copied one at a time through
// AppendChar, which grows the array when needed.
Ref<StringBuilder> StringBuilder::Append(Ref<String> s)
{
    if (s.GetObject() == nullptr)
        return this;
    for (int32_t i = 0; i < s->m_stringLength; ++i)
        AppendChar(s->Chars()[i]);
    return this;
}

Ref<StringBuilder> StringBuilder::AppendUtf8(const char* utf8)
{
    return Append(rt::NewString(utf8));
}

// Passes _length explicitly because the array usually has unused room after the text.
Ref<String> StringBuilder::ToString()
{
    return rt::NewStringUtf16(_chars->data(), _length);
}

// The array length is the number of UTF-8 bytes, which can exceed the string length: U+00E9 is one
// unit but two bytes. An empty string gives an empty array, and the copy is skipped.
Ref<rt::Array<uint8_t>> Encoding::GetBytes(Ref<String> s)
{
    if (s.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("s"));
    std::string u = rt::ToUtf8(s.Get());
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(u.size()));
    if (!u.empty())
        std::memcpy(a->data(), u.data(), u.size());
    return a;
}

Ref<String> Encoding::GetString(Ref<rt::Array<uint8_t>> bytes, int32_t index, int32_t count)
{
    if (bytes.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("bytes"));
    // Subtracting count from the length avoids the overflow that index + count could cause. With
    // 10 bytes and a count of 4 the highest valid index is 6; an index of 10 with count 0 is
    // accepted.
    if (index < 0 || count < 0 || index > bytes->get_Length() - count)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "index");
    return rt::NewString(reinterpret_cast<const char*>(bytes->data()) + index, static_cast<size_t>(count));
}
}  // namespace Text

namespace IO
{
// An empty array in place of null lets Write and ToArray use _buffer without a null test.
void MemoryStream::Ctor()
{
    _buffer = rt::NewArray<uint8_t>(0);
}

// Wraps the given array without copying it. Writes that fit change the caller's array; a write
// past its end moves the stream to a new one. The length starts as the whole array and the
// position stays at the beginning.
void MemoryStream::Ctor(Ref<rt::Array<uint8_t>> buffer)
{
    if (buffer.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("buffer"));
    _buffer = buffer;
    _length = buffer->get_Length();
}

// Writes at the current position, overwriting what is there and extending the stream when the end
// is passed.
void MemoryStream::Write(const uint8_t* bytes, int32_t count)
{
    if (count <= 0)
        return;
    // Computed in 64 bits so the sum cannot overflow before it is compared with the limit. Raising
    // here leaves the stream unchanged.
    int64_t end = static_cast<int64_t>(_position) + count;
    if (end > INT32_MAX)
        rt::RaiseNamed("System.IO", "IOException", "Stream was too long.");
    if (end > _buffer->get_Length())
    {
        // Doubles the room, but takes at least what the write needs and at least 256 bytes when
        // that need is smaller. Ten bytes into an empty stream allocate 256; a thousand allocate
        // 1000; one byte past a full 256 gives 512.
        int64_t cap = _buffer->get_Length() * 2;
        if (cap < end)
            cap = end < 256 ? 256 : end;
        Ref<rt::Array<uint8_t>> bigger = rt::NewArray<uint8_t>(cap > INT32_MAX ? INT32_MAX : cap);
        // Copies the valid _length bytes and leaves the spare capacity behind.
        std::memcpy(bigger->data(), _buffer->data(), static_cast<size_t>(_length));
        _buffer = bigger;
    }
    std::memcpy(_buffer->data() + _position, bytes, static_cast<size_t>(count));
    _position = static_cast<int32_t>(end);
    // Overwriting inside the stream must not shorten it, so the length moves only when the
    // position passes it.
    if (_position > _length)
        _length = _position;
}

// Gives fewer bytes than asked near the end, and 0 at the end.
int32_t MemoryStream::Read(uint8_t* bytes, int32_t count)
{
    // Becomes negative when the position was set beyond the length; the test below turns that into
    // 0 bytes.
    int32_t n = _length - _position;
    if (n > count)
        n = count;
    if (n <= 0)
        return 0;
    std::memcpy(bytes, _buffer->data() + _position, static_cast<size_t>(n));
    _position += n;
    return n;
}

// Positions past the end are accepted: Read then returns 0, and a later Write extends the stream
// from there.
void MemoryStream::set_Position(int32_t p)
{
    if (p < 0)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "value");
    _position = p;
}

// Returns a new array of exactly _length bytes, without the spare capacity and regardless of the
// position.
Ref<rt::Array<uint8_t>> MemoryStream::ToArray()
{
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(_length);
    if (_length > 0)
        std::memcpy(a->data(), _buffer->data(), static_cast<size_t>(_length));
    return a;
}

// Sends a value's bytes lowest first. The bits are copied and not converted, so a float keeps its
// exact pattern. On a little-endian machine the copy fills the low bytes of bits, and 0x01020304
// is written as 04 03 02 01.
template<class V>
static void PutLE(MemoryStream* s, V v)
{
    uint8_t b[sizeof(V)];
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(V));
    for (size_t i = 0; i < sizeof(V); ++i)
        b[i] = static_cast<uint8_t>(bits >> (8 * i));
    s->Write(b, sizeof(V));
}

// The writer keeps the stream for its whole life, and the Write methods use it without a null
// test, so null is refused here.
void BinaryWriter::Ctor(Ref<MemoryStream> stream)
{
    if (stream.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("output"));
    OutStream = stream;
}
void BinaryWriter::WriteInt32(int32_t v) { PutLE(OutStream.operator->(), v); }
void BinaryWriter::WriteInt64(int64_t v) { PutLE(OutStream.operator->(), v); }
void BinaryWriter::WriteSingle(float v) { PutLE(OutStream.operator->(), v); }
void BinaryWriter::WriteDouble(double v) { PutLE(OutStream.operator->(), v); }
void BinaryWriter::WriteByte(uint8_t v) { OutStream->Write(&v, 1); }
void BinaryWriter::WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
// The prefix counts UTF-8 bytes, not characters. An empty string is written as a single zero byte.
void BinaryWriter::WriteString(Ref<String> s)
{
    if (s.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("value"));
    std::string u = rt::ToUtf8(s.Get());
    uint32_t n = static_cast<uint32_t>(u.size());
    // Emits seven bits per byte, lowest group first, with the top bit meaning that more follows. A
    // length of 300 becomes 0xAC then 0x02: 300 & 0x7F is 0x2C, plus the flag 0x80, and 300 >> 7
    // is 2.
    while (n >= 0x80)
    {
        WriteByte(static_cast<uint8_t>(n | 0x80));
        n >>= 7;
    }
    WriteByte(static_cast<uint8_t>(n));
    OutStream->Write(reinterpret_cast<const uint8_t*>(u.data()), static_cast<int32_t>(u.size()));
}

void BinaryReader::Ctor(Ref<MemoryStream> stream)
{
    if (stream.GetObject() == nullptr)
        RuntimeRaise(RuntimeArgumentNullException("input"));
    m_stream = stream;
}

// Turns a short read into an exception so the typed readers need no checks of their own. The bytes
// that were left have been consumed by then. A count of 0 succeeds even at the end, which
// ReadString needs for an empty string.
void BinaryReader::ReadExactly(uint8_t* out, int32_t count)
{
    if (m_stream->Read(out, count) != count)
        rt::RaiseNamed("System.IO", "EndOfStreamException", "Unable to read beyond the end of the stream.");
}

// The inverse of PutLE: rebuilds the number from its bytes, lowest first, then copies the bit
// pattern into the value. Each byte is widened before the shift, since shifting by up to 56 bits
// needs a 64-bit operand.
template<class V>
static V GetLE(const uint8_t* b)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(V); ++i)
        bits |= static_cast<uint64_t>(b[i]) << (8 * i);
    V v;
    std::memcpy(&v, &bits, sizeof(V));
    return v;
}

int32_t BinaryReader::ReadInt32()
{
    uint8_t b[4];
    ReadExactly(b, 4);
    return GetLE<int32_t>(b);
}
int64_t BinaryReader::ReadInt64()
{
    uint8_t b[8];
    ReadExactly(b, 8);
    return GetLE<int64_t>(b);
}
float BinaryReader::ReadSingle()
{
    uint8_t b[4];
    ReadExactly(b, 4);
    return GetLE<float>(b);
}
double BinaryReader::ReadDouble()
{
    uint8_t b[8];
    ReadExactly(b, 8);
    return GetLE<double>(b);
}
uint8_t BinaryReader::ReadByte()
{
    uint8_t b;
    ReadExactly(&b, 1);
    return b;
}
bool BinaryReader::ReadBoolean() { return ReadByte() != 0; }
// Reads what WriteString wrote: the length in seven-bit groups, then that many UTF-8 bytes.
Ref<String> BinaryReader::ReadString()
{
    uint32_t n = 0;
    for (int shift = 0;; shift += 7)
    {
        // Shifts 0, 7, 14, 21 and 28 allow five bytes, enough for 32 bits. A sixth would need a
        // shift of 35, which is undefined for a 32-bit value.
        if (shift > 28)
            rt::RaiseNamed("System", "FormatException", "Too many bytes in what should have been a 7 bit encoded Int32.");
        uint8_t b = ReadByte();
        // Drops the continuation flag and puts the group in place: 0xAC, 0x02 gives 0x2C + (2 <<
        // 7) = 300.
        n |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    // The length is untrusted: check it against what the stream holds.
    if (n > static_cast<uint32_t>(m_stream->_length - m_stream->_position))
        rt::RaiseNamed("System.IO", "EndOfStreamException", "Unable to read beyond the end of the stream.");
    // Allocated after the length check above, so a huge prefix on a short stream raises and does
    // not reserve memory for it.
    std::string bytes(n, '\0');
    ReadExactly(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(n));
    return rt::NewString(bytes.data(), bytes.size());
}
}  // namespace IO
}  // namespace System

// A template can be listed here just as a concrete instantiation. The Dictionary of object
// references is the one Hashtable wraps.
ZERUZ_REGISTER(System::Object)
ZERUZ_REGISTER(System::ValueType)
ZERUZ_REGISTER(System::Enum)
ZERUZ_REGISTER(System::Type)
ZERUZ_REGISTER(System::String)
ZERUZ_REGISTER(System::Array)
ZERUZ_REGISTER(System::IntPtr)
ZERUZ_REGISTER(System::DateTime)
ZERUZ_REGISTER(System::Guid)
ZERUZ_REGISTER(System::Attribute)
ZERUZ_REGISTER(System::AttributeUsageAttribute)
ZERUZ_REGISTER(System::SerializableAttribute)
ZERUZ_REGISTER(System::ObsoleteAttribute)
ZERUZ_REGISTER(System::NonSerializedAttribute)
ZERUZ_REGISTER(System::Runtime::CompilerServices::FixedBufferAttribute)
ZERUZ_REGISTER(System::Delegate)
ZERUZ_REGISTER(System::MulticastDelegate)
ZERUZ_REGISTER(System::Exception)
ZERUZ_REGISTER(System::SystemException)
ZERUZ_REGISTER(System::ArgumentException)
ZERUZ_REGISTER(System::ArgumentNullException)
ZERUZ_REGISTER(System::ArgumentOutOfRangeException)
ZERUZ_REGISTER(System::InvalidOperationException)
ZERUZ_REGISTER(System::ObjectDisposedException)
ZERUZ_REGISTER(System::IndexOutOfRangeException)
ZERUZ_REGISTER(System::NullReferenceException)
ZERUZ_REGISTER(System::InvalidCastException)
ZERUZ_REGISTER(System::NotSupportedException)
ZERUZ_REGISTER(System::NotImplementedException)
ZERUZ_REGISTER(System::FormatException)
ZERUZ_REGISTER(System::OverflowException)
ZERUZ_REGISTER(System::OutOfMemoryException)
ZERUZ_REGISTER(System::MemberAccessException)
ZERUZ_REGISTER(System::MissingMemberException)
ZERUZ_REGISTER(System::MissingMethodException)
ZERUZ_REGISTER(System::MissingFieldException)
ZERUZ_REGISTER(System::IO::IOException)
ZERUZ_REGISTER(System::IO::EndOfStreamException)
ZERUZ_REGISTER(System::Collections::Generic::KeyNotFoundException)
ZERUZ_REGISTER(System::IDisposable)
ZERUZ_REGISTER(System::Collections::IEnumerator)
ZERUZ_REGISTER(System::Collections::IEnumerable)
ZERUZ_REGISTER(System::Collections::ICollection)
ZERUZ_REGISTER(System::Collections::IList)
ZERUZ_REGISTER(System::Collections::IDictionary)
ZERUZ_REGISTER(System::Collections::Generic::List<Ref<System::Object>>)
ZERUZ_REGISTER(System::Collections::Generic::Dictionary<Ref<System::Object>, Ref<System::Object>>)
ZERUZ_REGISTER(System::Collections::ArrayList)
ZERUZ_REGISTER(System::Collections::Hashtable)
ZERUZ_REGISTER(System::Text::StringBuilder)
ZERUZ_REGISTER(System::Text::Encoding)
ZERUZ_REGISTER(System::Text::UTF8Encoding)
ZERUZ_REGISTER(System::IO::Stream)
ZERUZ_REGISTER(System::IO::MemoryStream)
ZERUZ_REGISTER(System::IO::BinaryWriter)
ZERUZ_REGISTER(System::IO::BinaryReader)
ZERUZ_REGISTER(rt::CoroutineEnumerator)

namespace rt
{
// A call to this function makes the linker keep this file's object code, and with it the
// registrations above, even when the library is linked statically.
void CorlibAnchor()
{
    // The primitive boxes and the array class of Single are made here so the
    // core image lists them from the start.
    static const int kinds[] = {kTypeBoolean, kTypeChar, kTypeI1, kTypeU1, kTypeI2, kTypeU2, kTypeI4,
                                kTypeU4,      kTypeI8,   kTypeU8, kTypeR4, kTypeR8, kTypeI,  kTypeU};
    for (int k : kinds)
        PrimitiveClass(k);
    // Takes the element class made by the loop above and asks for its array class of rank 1.
    ArrayClassOf(PrimitiveClass(kTypeR4), 1);
}

RuntimeClass* EnumClass()
{
    return ClassOf<System::Enum>();
}
}  // namespace rt
