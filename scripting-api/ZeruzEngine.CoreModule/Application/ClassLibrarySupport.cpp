/*
 * Lets native code read, seek and measure a managed stream, handing results back through an
 * address the caller supplies. Each of the three operations checks that address first and the
 * stream second, so a failed check raises before anything is read, moved or written. The work
 * itself is done on a memory stream. The class library initialiser at the end only starts the log
 * writer.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/ClassLibrarySupport.h"

#include <cstring>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Assertions.h"

namespace ZeruzEngine
{
namespace
{
// Builds the exception by name from the class library, then fills in the parameter name before
// raising it.
void RaiseArgumentNamed(const char* message, const char* paramName)
{
    auto* e = static_cast<System::ArgumentException*>(RuntimeExceptionFromName(RuntimeGetCorlibImage(), "System", "ArgumentException", message));
    e->m_paramName = rt::NewString(paramName);
    rt::RaiseObject(e);
}

// The class library's streams as the stream's own CanRead and CanSeek would
// answer: a memory stream does both; a file stream reads while it is open
// for reading but has no seek; the base stream does neither.
bool CanRead(System::IO::Stream* stream)
{
    if (dynamic_cast<System::IO::MemoryStream*>(stream) != nullptr)
        return true;
    auto* file = dynamic_cast<System::IO::FileStream*>(stream);
    // A file stream open for writing, or one whose descriptor is negative, counts as unreadable.
    return file != nullptr && !file->_writable && file->_fd >= 0;
}

bool CanSeek(System::IO::Stream* stream)
{
    return dynamic_cast<System::IO::MemoryStream*>(stream) != nullptr;
}

// Only a memory stream passes validation, since it alone can seek.
System::IO::MemoryStream* Readable(System::IO::Stream* stream)
{
    // Gives null for other streams. The callers use the result unchecked, so
    // ValidateLoadFromStream has to run before this.
    return dynamic_cast<System::IO::MemoryStream*>(stream);
}

void CheckAddress(void* address)
{
    if (address == nullptr)
        RaiseArgumentNamed("Return value address cannot be 0.", "returnValueAddress");
}
}  // namespace

// Raises for a null stream, then an unreadable one, then one without seek. A file stream open for
// reading passes the second test and is stopped by the third.
void ManagedStreamHelpers::ValidateLoadFromStream(Ref<System::IO::Stream> stream)
{
    if (stream.Get() == nullptr)
    {
        auto* e = static_cast<System::ArgumentException*>(RuntimeArgumentNullException("stream"));
        // Replaces the message text while the exception is still the argument-null kind.
        e->_message = rt::NewString("ManagedStream object must be non-null");
        rt::RaiseObject(e);
    }
    if (!CanRead(stream.Get()))
        RaiseArgumentNamed("ManagedStream object must be readable (the CanRead property must return true)", "stream");
    if (!CanSeek(stream.Get()))
        RaiseArgumentNamed("ManagedStream object must be seekable (the CanSeek property must return true)", "stream");
}

void ManagedStreamHelpers::ManagedStreamRead(Ref<rt::Array<uint8_t>> buffer, int32_t offset, int32_t count, Ref<System::IO::Stream> stream,
                                             void* returnValueAddress)
{
    CheckAddress(returnValueAddress);
    ValidateLoadFromStream(stream);
    if (buffer.Get() == nullptr)
        Api::RaiseArgumentNull("buffer");
    // Subtracting count avoids the overflow that offset + count could have. With length 10 and
    // offset 8, count 2 passes (8 > 8 is false) and count 3 raises (8 > 7).
    if (offset < 0 || count < 0 || offset > buffer->get_Length() - count)
        rt::RaiseNamed("System", "ArgumentException",
                       "Offset and length were out of bounds for the array or count is greater than the number of elements from index to the end of the source collection.");
    int32_t read = Readable(stream.Get())->Read(buffer->data() + offset, count);
    // Four bytes are written here, but eight by seek and length. Copying bytes puts no alignment
    // demand on the address.
    std::memcpy(returnValueAddress, &read, sizeof(read));
}

// Turns offset and origin into an absolute position, moves the stream there and reports it. With
// length 100, origin 2 and offset -10 the result is 90.
void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, uint32_t origin, Ref<System::IO::Stream> stream, void* returnValueAddress)
{
    CheckAddress(returnValueAddress);
    ValidateLoadFromStream(stream);
    System::IO::MemoryStream* s = Readable(stream.Get());
    int64_t base;
    switch (origin)
    {
        case 0: base = 0; break;
        case 1: base = s->get_Position(); break;
        case 2: base = s->get_Length(); break;
        default: rt::RaiseNamed("System", "ArgumentException", "Invalid seek origin."); base = 0;
    }
    const int64_t position = base + offset;
    if (position < 0)
        rt::RaiseNamed("System.IO", "IOException", "An attempt was made to move the position before the beginning of the stream.");
    // set_Position takes an int32_t, so the range is checked before the narrowing cast. Positions
    // past the stream's end are not refused here.
    if (position > INT32_MAX)
        rt::RaiseNamed("System", "ArgumentOutOfRangeException", "offset");
    s->set_Position(static_cast<int32_t>(position));
    std::memcpy(returnValueAddress, &position, sizeof(position));
}

void ManagedStreamHelpers::ManagedStreamLength(Ref<System::IO::Stream> stream, void* returnValueAddress)
{
    CheckAddress(returnValueAddress);
    ValidateLoadFromStream(stream);
    const int64_t length = Readable(stream.Get())->get_Length();
    std::memcpy(returnValueAddress, &length, sizeof(length));
}

void ClassLibraryInitializer::Init()
{
    ZeruzLogWriter::Init();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::ManagedStreamHelpers)
ZERUZ_REGISTER(ZeruzEngine::ClassLibraryInitializer)
ZERUZ_REGISTER(ZeruzEngine::LowerResBlitTexture)
