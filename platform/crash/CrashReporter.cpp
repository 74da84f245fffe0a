/*
 * Gathers crash details in fixed global storage while the program runs, so that the signal handler
 * has little left to do but read and write. Ordinary threads fill the slots under g_SlotLock and
 * publish them through atomic flags, which the handler reads without taking a lock. On a signal,
 * Handler lets one caller into WriteReport, which streams records through Writer into a temporary
 * file and renames it, then hands the signal on. InstallCrashHandlers has to run first, because it
 * fills in the paths the handler opens. ReportReader parses the same records, so a change to a
 * record's layout must be made in both halves.
 */
#define UNW_LOCAL_ONLY
#include "platform/crash/CrashReporter.h"

#include <elf.h>
#include <fcntl.h>
#include <libunwind.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace crash
{
const char* const kPendingReportFileName = "pending.crashreport";

namespace
{
// g_Previous is indexed in step with this list: entry i there holds the action that kSignals[i]
// had before installation.
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kPathMax = 4096;
// Bounds the stack walk, so a damaged stack whose frames lead back to each other cannot keep the
// handler busy forever.
constexpr int kMaxFrames = 4096;
// Has to hold the whole handler call chain, including the Writer object with its 4096-byte buffer
// and libunwind's cursor, both of which are locals of WriteReport.
constexpr size_t kAltStackSize = 64 * 1024;

struct sigaction g_Previous[kSignalCount];
std::atomic<bool> g_Installed{false};
// Set to 1 by the first signal that reaches Handler; later ones see it and skip the report, so two
// crashing threads do not write the same temporary file.
std::atomic<int> g_Entered{0};
std::mutex g_InstallLock;
// The paths are plain arrays prepared at installation, because building a std::string inside the
// handler could allocate.
char g_ReportPath[kPathMax];
char g_TempPath[kPathMax];
char g_ExecutablePath[kPathMax];

// Fixed slots: the handler reads them without allocating.
struct ExceptionSlot
{
    // False while the texts below are being replaced. A crash in the middle of an update then
    // finds the flag down and leaves the record out instead of printing half of it.
    std::atomic<bool> valid{false};
    char type[256];
    char message[2048];
    char stackTrace[8192];
};
ExceptionSlot g_Exception;

struct LogSlot
{
    std::atomic<bool> valid{false};
    char message[1024];
    int64_t timeStamp;
    int32_t frameCount;
    int32_t type;
};
constexpr int kLogSlots = 32;
LogSlot g_Logs[kLogSlots];
// Counts the messages added, not a slot: the slot is this value modulo kLogSlots, and the handler
// derives both the oldest and the newest entry from it.
std::atomic<uint32_t> g_LogNext{0};

struct MetaSlot
{
    std::atomic<bool> valid{false};
    char key[128];
    char value[1024];
};
constexpr int kMetaSlots = 32;
MetaSlot g_Meta[kMetaSlots];
std::mutex g_SlotLock;

// Copies at most size - 1 bytes and always terminates, so size must be at least 1. Null counts as
// empty text. With a 128-byte destination, a 200-byte source keeps its first 127 bytes.
void CopyText(char* dst, size_t size, const char* src)
{
    if (src == nullptr)
        src = "";
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// ---- Signal-safe output ----------------------------------------------------
class Writer
{
public:
    // The descriptor is borrowed: Writer writes to it but does not close it, so the caller must
    // keep it open until the last flush.
    explicit Writer(int fd) : m_Fd(fd) {}
    ~Writer() { Flush(); }

    Writer& Str(const char* s)
    {
        while (*s)
            Put(*s++);
        return *this;
    }
    // Tabs separate fields and newlines separate records, so both are replaced by two-character
    // escapes. The backslash is doubled as well, otherwise a text that already holds a backslash
    // followed by n would read back as a newline. Unescape reverses this.
    Writer& Escaped(const char* s)
    {
        for (; *s; ++s)
        {
            if (*s == '\\')
                Str("\\\\");
            else if (*s == '\t')
                Str("\\t");
            else if (*s == '\n')
                Str("\\n");
            else
                Put(*s);
        }
        return *this;
    }
    // Fills the digits from the right and always prints sixteen of them: 42 becomes
    // 0x000000000000002a. That makes 18 characters, the longest form ParseHex accepts.
    Writer& Hex(uint64_t v)
    {
        char digits[17];
        for (int i = 15; i >= 0; --i, v >>= 4)
            digits[i] = "0123456789abcdef"[v & 15];
        digits[16] = 0;
        return Str("0x").Str(digits);
    }
    Writer& Dec(int64_t v)
    {
        char digits[24];
        int n = 0;
        // Negating in unsigned arithmetic keeps the smallest int64_t defined, since its magnitude
        // does not fit the signed type. It comes out as 9223372036854775808.
        uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do
        {
            // Digits come out lowest first and are printed backwards below: 305 is stored as 5, 0,
            // 3. The do loop makes zero print one digit.
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            Put('-');
        while (n > 0)
            Put(digits[--n]);
        return *this;
    }
    Writer& Tab() { Put('\t'); return *this; }
    Writer& End() { Put('\n'); return *this; }
    bool Failed() const { return m_Failed; }

    void Flush()
    {
        size_t done = 0;
        while (done < m_Used)
        {
            // write may take only part of the buffer or be interrupted by another signal, so the
            // loop continues from done and repeats after EINTR.
            ssize_t n = ::write(m_Fd, m_Buffer + done, m_Used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // Stays set for the life of the Writer. Output goes on after a failure, and
                // WriteReport asks once at the end whether the file is whole.
                m_Failed = true;
                break;
            }
            done += static_cast<size_t>(n);
        }
        // Emptied after a failure too, so Put always finds room again and cannot run past the
        // buffer.
        m_Used = 0;
    }

private:
    void Put(char c)
    {
        if (m_Used == sizeof(m_Buffer))
            Flush();
        m_Buffer[m_Used++] = c;
    }
    int m_Fd;
    char m_Buffer[4096];
    size_t m_Used = 0;
    bool m_Failed = false;
};

const char* SignalName(int sig)
{
    switch (sig)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        default: return "UNKNOWN";
    }
}

// Returns null for a code without a name here, and the caller then prints the number. The two
// codes for sent signals are tested first because they can accompany any signal, while the others
// have a meaning only together with their own signal.
const char* SignalCodeName(int sig, int code)
{
    if (code == SI_USER)
        return "SI_USER";
    if (code == SI_TKILL)
        return "SI_TKILL";
    if (sig == SIGSEGV && code == SEGV_MAPERR)
        return "SEGV_MAPERR";
    if (sig == SIGSEGV && code == SEGV_ACCERR)
        return "SEGV_ACCERR";
    if (sig == SIGBUS && code == BUS_ADRALN)
        return "BUS_ADRALN";
    if (sig == SIGBUS && code == BUS_ADRERR)
        return "BUS_ADRERR";
    if (sig == SIGILL && code == ILL_ILLOPC)
        return "ILL_ILLOPC";
    if (sig == SIGFPE && code == FPE_INTDIV)
        return "FPE_INTDIV";
    return nullptr;
}

// Callback for dl_iterate_phdr, run once per loaded object; returning 0 asks for the next one. It
// writes one image record from the program headers in memory, without opening the object's file.
int WriteImage(struct dl_phdr_info* info, size_t, void* arg)
{
    Writer& w = *static_cast<Writer*>(arg);
    // Start as an empty range, so the first PT_LOAD segment sets both ends. Segments at 0x0 with
    // size 0x1000 and at 0x2000 with size 0x500 give low 0 and high 0x2500, gap included.
    uint64_t low = UINT64_MAX, high = 0;
    const unsigned char* buildId = nullptr;
    size_t buildIdSize = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD)
        {
            if (ph.p_vaddr < low)
                low = ph.p_vaddr;
            if (ph.p_vaddr + ph.p_memsz > high)
                high = ph.p_vaddr + ph.p_memsz;
        }
        else if (ph.p_type == PT_NOTE && buildId == nullptr)
        {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
            size_t left = ph.p_memsz;
            while (left >= sizeof(ElfW(Nhdr)))
            {
                const ElfW(Nhdr)* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
                // Name and descriptor are each padded to four bytes in the note: a 4-byte name
                // stays 4, while a 5-byte one takes 8.
                size_t nameSize = (note->n_namesz + 3) & ~size_t(3);
                size_t descSize = (note->n_descsz + 3) & ~size_t(3);
                size_t total = sizeof(ElfW(Nhdr)) + nameSize + descSize;
                // A note that claims more bytes than the segment has left ends the walk, so the
                // reads below stay inside the segment.
                if (total > left)
                    break;
                const char* name = reinterpret_cast<const char*>(p + sizeof(ElfW(Nhdr)));
                // The length of 4 counts the terminating null of "GNU", and memcmp compares that
                // byte too.
                if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
                {
                    buildId = p + sizeof(ElfW(Nhdr)) + nameSize;
                    buildIdSize = note->n_descsz;
                    break;
                }
                p += total;
                left -= total;
            }
        }
    }
    // An object without a loadable segment leaves low above high and gets no record; iteration
    // still goes on.
    if (high <= low)
        return 0;
    // The main program is listed by the loader with an empty name, so the path found at
    // installation stands in for it.
    const char* name = info->dlpi_name != nullptr && info->dlpi_name[0] != 0 ? info->dlpi_name : g_ExecutablePath;
    // Segment addresses are relative to the load address, hence the sum. Loaded at 0x7f0000000000
    // with low 0x1000, the image starts at 0x7f0000001000.
    w.Str("image").Tab().Hex(info->dlpi_addr + low).Tab().Hex(high - low).Tab();
    for (size_t i = 0; i < buildIdSize; ++i)
    {
        char hex[3] = {"0123456789abcdef"[buildId[i] >> 4], "0123456789abcdef"[buildId[i] & 15], 0};
        w.Str(hex);
    }
    // An object without a build-id still gets its empty field here, because the reader expects
    // exactly five fields in an image record.
    w.Tab().Escaped(name).End();
    return 0;
}

// Writes the whole report or leaves none pending: every failure before the rename returns with the
// previous pending file untouched. Record order matters to the reader, which wants the format line
// first, a thread before its frames and the end record last.
void WriteReport(int sig, siginfo_t* info, ucontext_t* context)
{
    // O_TRUNC drops what an earlier interrupted attempt may have left under this name.
    int fd = ::open(g_TempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    {
        Writer w(fd);
        w.Str("zeruz-crash-report").Tab().Str("1").End();
        w.Str("signal").Tab().Str(SignalName(sig)).Tab();
        if (const char* code = SignalCodeName(sig, info->si_code))
            w.Str(code);
        else
            w.Dec(info->si_code);
        w.Tab().Hex(reinterpret_cast<uint64_t>(info->si_addr)).End();
        dl_iterate_phdr(WriteImage, &w);

        w.Str("thread").Tab().Dec(0).Tab().Dec(1).End();
        unw_cursor_t cursor;
        // The context is the one the kernel saved at the signal, so the walk begins in the
        // interrupted code and not in the handler. UNW_INIT_SIGNAL_FRAME tells libunwind that the
        // first address is the interrupted instruction itself, not a return address.
        if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0)
        {
            int frames = 0;
            do
            {
                unw_word_t ip = 0;
                if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
                    break;
                w.Str("frame").Tab().Hex(ip).End();
            } while (++frames < kMaxFrames && unw_step(&cursor) > 0);
        }

        if (g_Exception.valid.load(std::memory_order_acquire))
            w.Str("exception").Tab().Escaped(g_Exception.type).Tab().Escaped(g_Exception.message).Tab().Escaped(g_Exception.stackTrace).End();
        uint32_t next = g_LogNext.load(std::memory_order_acquire);
        // Visits the last 32 messages, oldest first. With next at 40, i runs from 8 to 39 and
        // reads slots 8 to 31, then 0 to 7; with next at 5 it reads slots 0 to 4.
        for (uint32_t i = next > kLogSlots ? next - kLogSlots : 0; i < next; ++i)
        {
            const LogSlot& slot = g_Logs[i % kLogSlots];
            if (!slot.valid.load(std::memory_order_acquire))
                continue;
            w.Str("log").Tab().Dec(slot.timeStamp).Tab().Dec(slot.frameCount).Tab().Dec(slot.type).Tab().Escaped(slot.message).End();
        }
        for (const MetaSlot& slot : g_Meta)
            if (slot.valid.load(std::memory_order_acquire))
                w.Str("meta").Tab().Escaped(slot.key).Tab().Escaped(slot.value).End();
        w.Str("end").End();
        // Flushed by hand so that Failed covers the last bytes as well. It also leaves the buffer
        // empty, so the destructor has nothing to write once the descriptor is closed.
        w.Flush();
        if (w.Failed())
        {
            ::close(fd);
            ::unlink(g_TempPath);
            return;
        }
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(g_TempPath, g_ReportPath);
}

// Writes the report at most once, puts the earlier action back and makes sure the signal arrives
// again. The signal is blocked while its handler runs, so one raised here is delivered to the
// restored action after the return.
void Handler(int sig, siginfo_t* info, void* context)
{
    int index = 0;
    while (index < kSignalCount && kSignals[index] != sig)
        ++index;
    int savedErrno = errno;
    if (g_Entered.exchange(1) == 0)
        WriteReport(sig, info, static_cast<ucontext_t*>(context));
    // Hand the signal on as if this handler had never been there.
    struct sigaction previous = index < kSignalCount ? g_Previous[index] : (struct sigaction){};
    // An ignored signal is given the default action instead, because ignoring it would let the
    // program carry on after a report of its crash was written.
    if (index >= kSignalCount || previous.sa_handler == SIG_IGN)
    {
        previous = {};
        previous.sa_handler = SIG_DFL;
    }
    ::sigaction(sig, &previous, nullptr);
    // Interrupted code may be about to read errno, which the system calls made here can change.
    errno = savedErrno;
    // A fault repeats when the instruction runs again; a sent signal must be
    // sent again.
    if (info->si_code <= 0)
        ::raise(sig);
}

// Non-null once this thread has its alternate stack, which makes a second call on the same thread
// a cheap no-op.
thread_local void* t_AltStack = nullptr;
}

// sigaltstack applies to the calling thread alone, so the stack has to be registered from the
// thread that will use it. On failure the mapping is returned and the thread may try again.
bool InstallAlternateStackForCurrentThread()
{
    if (t_AltStack != nullptr)
        return true;
    void* stack = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    stack_t ss = {};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    if (::sigaltstack(&ss, nullptr) != 0)
    {
        ::munmap(stack, kAltStackSize);
        return false;
    }
    t_AltStack = stack;
    return true;
}

bool InstallCrashHandlers(const std::string& reportsFolder)
{
    std::lock_guard<std::mutex> guard(g_InstallLock);
    std::string report = reportsFolder + "/" + kPendingReportFileName;
    std::string temp = report + ".partial";
    // The temporary path is the longer of the two, so this one test guarantees that neither is cut
    // by CopyText.
    if (temp.size() >= kPathMax)
        return false;
    CopyText(g_ReportPath, kPathMax, report.c_str());
    CopyText(g_TempPath, kPathMax, temp.c_str());
    // readlink does not terminate its result, so one byte is kept free for the zero written next.
    // A failure returns -1 and leaves an empty name.
    ssize_t n = ::readlink("/proc/self/exe", g_ExecutablePath, kPathMax - 1);
    g_ExecutablePath[n > 0 ? n : 0] = 0;
    InstallAlternateStackForCurrentThread();
    // Must come after the paths are set and before the loop. A second pass would store Handler
    // itself in g_Previous, and forwarding a signal would then lead straight back to it.
    if (g_Installed.load(std::memory_order_acquire))
        return true;
    for (int i = 0; i < kSignalCount; ++i)
    {
        struct sigaction action = {};
        action.sa_sigaction = Handler;
        // SA_ONSTACK lets the handler run when the thread's own stack is exhausted; SA_SIGINFO
        // delivers the fault details and the register context that WriteReport needs.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (::sigaction(kSignals[i], &action, &g_Previous[i]) != 0)
            return false;
    }
    // Re-arms the report, so handlers installed again after an uninstall can write a new one.
    g_Entered.store(0);
    g_Installed.store(true, std::memory_order_release);
    return true;
}

void UninstallCrashHandlers()
{
    std::lock_guard<std::mutex> guard(g_InstallLock);
    // The exchange makes a repeated call, or one without a prior installation, do nothing, so
    // actions that were never saved are not applied.
    if (!g_Installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_Previous[i], nullptr);
}

void SetManagedException(const char* type, const char* message, const char* stackTrace)
{
    std::lock_guard<std::mutex> guard(g_SlotLock);
    g_Exception.valid.store(false, std::memory_order_release);
    CopyText(g_Exception.type, sizeof(g_Exception.type), type);
    CopyText(g_Exception.message, sizeof(g_Exception.message), message);
    CopyText(g_Exception.stackTrace, sizeof(g_Exception.stackTrace), stackTrace);
    g_Exception.valid.store(true, std::memory_order_release);
}

void ClearManagedException()
{
    // Lowers the flag only; the old texts stay in the slot, unread, until the next exception
    // overwrites them.
    g_Exception.valid.store(false, std::memory_order_release);
}

void AddLogMessage(const char* message, int64_t timeStamp, int32_t frameCount, int32_t type)
{
    std::lock_guard<std::mutex> guard(g_SlotLock);
    uint32_t index = g_LogNext.load(std::memory_order_relaxed);
    LogSlot& slot = g_Logs[index % kLogSlots];
    slot.valid.store(false, std::memory_order_release);
    CopyText(slot.message, sizeof(slot.message), message);
    slot.timeStamp = timeStamp;
    slot.frameCount = frameCount;
    slot.type = type;
    slot.valid.store(true, std::memory_order_release);
    // Advanced last, after the slot is filled, so the range the handler computes does not take in
    // a message still being copied. Message 33, with index 32, overwrites slot 0.
    g_LogNext.store(index + 1, std::memory_order_release);
}

// Updates the slot that already holds the key or takes the first empty one. When all 32 are in
// use, a new key is dropped while known keys can still change.
void SetUserMetadata(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    std::lock_guard<std::mutex> guard(g_SlotLock);
    MetaSlot* free = nullptr;
    for (MetaSlot& slot : g_Meta)
    {
        // Stored keys are cut to 127 bytes, so only that many are compared. Two longer keys that
        // agree in their first 127 bytes therefore share one slot.
        if (slot.valid.load(std::memory_order_relaxed) && std::strncmp(slot.key, key, sizeof(slot.key) - 1) == 0)
        {
            free = &slot;
            break;
        }
        if (free == nullptr && !slot.valid.load(std::memory_order_relaxed))
            free = &slot;
    }
    if (free == nullptr)
        return;
    free->valid.store(false, std::memory_order_release);
    CopyText(free->key, sizeof(free->key), key);
    CopyText(free->value, sizeof(free->value), value);
    free->valid.store(true, std::memory_order_release);
}

// ---- Reader ----------------------------------------------------------------
namespace
{
// Strict inverse of Writer::Escaped: a lone backslash at the end or an unknown escape fails. After
// a failure, out holds the part decoded so far, so callers must discard it.
bool Unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] != '\\')
        {
            out += in[i];
            continue;
        }
        if (++i == in.size())
            return false;
        if (in[i] == '\\')
            out += '\\';
        else if (in[i] == 't')
            out += '\t';
        else if (in[i] == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

// Accepts the prefix 0x and one to sixteen lower-case digits, which cannot overflow 64 bits: 0x1f
// gives 1, then 1 * 16 + 15 = 31. out is untouched on failure.
bool ParseHex(const std::string& s, uint64_t& out)
{
    if (s.size() < 3 || s.size() > 18 || s[0] != '0' || s[1] != 'x')
        return false;
    uint64_t v = 0;
    for (size_t i = 2; i < s.size(); ++i)
    {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    out = v;
    return true;
}

bool ParseDec(const std::string& s, int64_t lo, int64_t hi, int64_t& out)
{
    // Twenty characters are enough for the longest value, -9223372036854775808.
    if (s.empty() || s.size() > 20)
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old value
    // would look like an error.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Keeps empty fields: two tabs in a row yield an empty string between them, and an empty line
// yields one empty field. The field counts checked by the reader rely on this.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}
}

// Reads line by line and checks the field count before using any field. A failure resets the
// object, so callers see either a full report or an empty one. A second signal or exception record
// matches no branch and is rejected as malformed.
bool ReportReader::CreateFromData(const std::string& data, std::string& error)
{
    *this = ReportReader();
    size_t pos = 0;
    int lineNumber = 0;
    bool sawSignal = false, sawEnd = false;
    auto fail = [&](const char* what) {
        error = std::string(what) + " on line " + std::to_string(lineNumber);
        *this = ReportReader();
        return false;
    };
    while (pos < data.size())
    {
        size_t nl = data.find('\n', pos);
        // Writer ends every record with a newline, so a last line without one means the data was
        // cut off.
        if (nl == std::string::npos)
            return fail("unterminated line");
        std::string line = data.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNumber;
        if (sawEnd)
            return fail("bytes after the end record");
        std::vector<std::string> f = Split(line);
        if (lineNumber == 1)
        {
            if (f.size() != 2 || f[0] != "zeruz-crash-report" || f[1] != "1")
                return fail("not a crash report of a known format");
            continue;
        }
        const std::string& kind = f[0];
        if (kind == "end" && f.size() == 1)
            sawEnd = true;
        else if (kind == "signal" && f.size() == 4 && !sawSignal)
        {
            sawSignal = true;
            signalName = f[1];
            signalCode = f[2];
            if (!ParseHex(f[3], signalAddress))
                return fail("bad signal address");
        }
        else if (kind == "image" && f.size() == 5)
        {
            ReportImage image;
            // The sum test refuses a range that wraps past the top of the address space, so code
            // using the image can add base and size without overflow.
            if (!ParseHex(f[1], image.baseAddress) || !ParseHex(f[2], image.size) || image.baseAddress + image.size < image.baseAddress)
                return fail("bad image range");
            for (char c : f[3])
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                    return fail("bad image identifier");
            image.uuid = f[3];
            if (!Unescape(f[4], image.name))
                return fail("bad image name");
            images.push_back(std::move(image));
        }
        else if (kind == "thread" && f.size() == 3)
        {
            ReportThread thread;
            int64_t number = 0, crashed = 0;
            if (!ParseDec(f[1], INT32_MIN, INT32_MAX, number) || !ParseDec(f[2], 0, 1, crashed))
                return fail("bad thread record");
            thread.number = static_cast<int32_t>(number);
            thread.crashed = crashed != 0;
            threads.push_back(std::move(thread));
        }
        else if (kind == "frame" && f.size() == 2)
        {
            uint64_t ip = 0;
            // A frame belongs to the latest thread record, so one that comes before any thread has
            // no owner.
            if (threads.empty() || !ParseHex(f[1], ip))
                return fail("bad frame record");
            threads.back().frames.push_back(ip);
        }
        else if (kind == "exception" && f.size() == 4 && !hasManagedException)
        {
            if (!Unescape(f[1], exceptionType) || !Unescape(f[2], exceptionMessage) || !Unescape(f[3], exceptionStackTrace))
                return fail("bad exception text");
            hasManagedException = true;
        }
        else if (kind == "log" && f.size() == 5)
        {
            ReportLogMessage m;
            int64_t frame = 0, type = 0;
            if (!ParseDec(f[1], INT64_MIN, INT64_MAX, m.timeStamp) || !ParseDec(f[2], INT32_MIN, INT32_MAX, frame) ||
                !ParseDec(f[3], INT32_MIN, INT32_MAX, type) || !Unescape(f[4], m.message))
                return fail("bad log record");
            m.frameCount = static_cast<int32_t>(frame);
            m.type = static_cast<int32_t>(type);
            logMessages.push_back(std::move(m));
        }
        else if (kind == "meta" && f.size() == 3)
        {
            std::pair<std::string, std::string> kv;
            if (!Unescape(f[1], kv.first) || !Unescape(f[2], kv.second))
                return fail("bad metadata record");
            userMetadata.push_back(std::move(kv));
        }
        else
            return fail("unknown or malformed record");
    }
    if (lineNumber == 0)
        return fail("empty report");
    if (!sawSignal)
        return fail("no signal record");
    // The end record is what tells a complete report from one cut exactly between two lines.
    if (!sawEnd)
        return fail("report is incomplete");
    error.clear();
    return true;
}
}
