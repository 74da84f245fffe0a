/*
 * Supplies the basic services of the platform layer: file access, stored preferences, the bundle's
 * Info.plist, standard folders, the device profile and the pasteboard. The parts build on each
 * other: StandardUserDefaults takes its file name from the bundle identifier and its language list
 * from the current device profile. Each shared state except the folder strings has its own mutex.
 * StandardUserDefaults holds its lock while it takes those of the bundle and the profile, so code
 * holding either of these must not call it.
 */
#include "platform/foundation/Foundation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "Runtime/File/ShellPaths.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/ConsoleText.h"
#include "platform/app/Foundation.h"

namespace foundation
{
// ---- Files -----------------------------------------------------------------
bool ReadWholeFile(const std::string& path, std::string& out)
{
    // out is cleared only once the file is open, so a failed open leaves it alone, while a read
    // error can leave part of the file in it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buffer[16384];
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // close may change errno, and callers such as LoadDeviceProfile print it, so the value
            // from read is kept.
            int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds the
// old content or the new but no mixture. On failure the temporary file is removed, the target
// stays as it was and errno tells the cause.
bool WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    // The temporary file must be in the target's folder, since rename cannot cross file systems.
    // mkstemp replaces the X characters in place, hence the writable copy.
    std::string temp = path + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            int saved = errno;
            ::close(fd);
            ::unlink(name.data());
            errno = saved;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    // Data is flushed before the rename; otherwise a power loss could leave the new name pointing
    // at incomplete content.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
    {
        int saved = errno;
        ::unlink(name.data());
        errno = saved;
        return false;
    }
    if (::rename(name.data(), path.c_str()) != 0)
    {
        int saved = errno;
        ::unlink(name.data());
        errno = saved;
        return false;
    }
    // Make the rename itself durable.
    std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    // A path without a slash lies in the current folder. Failing to open the folder is not an
    // error, as the new file is already in place.
    int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0)
    {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool CreateFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Makes a folder at each slash and at the end: for /a/b it creates /a, then /a/b. Starting at
    // 1 skips the leading slash.
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i != path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported when a plain file has the name, so the final stat confirms that the
    // path really is a folder.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- User defaults ---------------------------------------------------------
UserDefaults::UserDefaults(std::string path) : m_Path(std::move(path))
{
    // A file that cannot be read, as on a first start, simply means no stored preferences.
    std::string text;
    if (!ReadWholeFile(m_Path, text))
        return;
    Value root;
    std::string error;
    if (!ParsePropertyList(text, root, error) || !root.IsDictionary())
    {
        // Parsing can succeed with a root of another type, which leaves error empty.
        if (error.empty())
            error = "the root is not a dictionary";
        // Moving the unreadable file aside keeps its content from being overwritten by the next
        // Synchronize.
        std::string aside = m_Path + ".corrupt";
        ErrorStringMsg("Preferences file %s could not be read (%s); it was moved to %s", m_Path.c_str(), error.c_str(), aside.c_str());
        ::rename(m_Path.c_str(), aside.c_str());
        return;
    }
    m_App = std::move(root.DictionaryValue());
}

// The application's own values hide global ones with the same key. The value is copied out under
// the lock, so later changes do not affect the caller.
bool UserDefaults::ObjectForKey(const std::string& key, Value& out) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto it = m_App.find(key);
    if (it != m_App.end())
    {
        out = it->second;
        return true;
    }
    it = m_Global.find(key);
    if (it != m_Global.end())
    {
        out = it->second;
        return true;
    }
    return false;
}

void UserDefaults::SetObject(const std::string& key, Value value)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_App[key] = std::move(value);
    m_Dirty = true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Only a key that was present marks the preferences as changed. A global value with the same
    // key stays and becomes visible again.
    if (m_App.erase(key) != 0)
        m_Dirty = true;
}

std::vector<std::string> UserDefaults::DictionaryRepresentationKeys() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<std::string> keys;
    // Lists a key held by both domains once: application keys come first, then the global ones
    // they do not hide.
    for (const auto& entry : m_App)
        keys.push_back(entry.first);
    for (const auto& entry : m_Global)
        if (m_App.find(entry.first) == m_App.end())
            keys.push_back(entry.first);
    return keys;
}

// Takes a snapshot under the lock and writes it after the lock is released, so other threads can
// use the preferences during slow disk work. Without changes it returns true and touches no file.
bool UserDefaults::Synchronize()
{
    std::string bytes;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Dirty)
            return true;
        bytes = WritePropertyList(Value::MakeDictionary(m_App));
        // Cleared before writing, not after. A SetObject that arrives during the write sets it
        // again, so that change goes out with the next call.
        m_Dirty = false;
    }
    // Without a slash, substr returns the whole path, which the folder != m_Path test below
    // recognises as having no folder to create.
    std::string folder = m_Path.substr(0, m_Path.find_last_of('/'));
    if ((!folder.empty() && folder != m_Path && !CreateFolders(folder)) || !WriteFileAtomically(m_Path, bytes))
    {
        ErrorStringMsg("Preferences could not be written to %s: %s", m_Path.c_str(), std::strerror(errno));
        std::lock_guard<std::mutex> guard(m_Lock);
        // Marks the data as unsaved again, so a later call retries.
        m_Dirty = true;
        return false;
    }
    return true;
}

void UserDefaults::SetGlobalDomain(Value::Dictionary values)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Does not set m_Dirty, since only the application domain is written to the file.
    m_Global = std::move(values);
}

namespace
{
std::mutex g_StandardLock;
std::unique_ptr<UserDefaults> g_Standard;
}

UserDefaults& StandardUserDefaults()
{
    std::lock_guard<std::mutex> guard(g_StandardLock);
    if (!g_Standard)
    {
        std::string library = ShellLibraryPath().c_str();
        if (library.empty())
            library = ".";
        std::string id = BundleIdentifier();
        // The identifier becomes a file name, so one with a slash, which would point into another
        // folder, or with a leading dot is replaced by the fixed name.
        if (id.empty() || id.find('/') != std::string::npos || id[0] == '.')
            id = "zeruz.player";
        g_Standard = std::make_unique<UserDefaults>(library + "/Preferences/" + id + ".plist");
        Value::Array languages;
        for (const std::string& l : CurrentDeviceProfile().languages)
            languages.push_back(Value::Str(l));
        Value::Dictionary global;
        global["AppleLanguages"] = Value::MakeArray(std::move(languages));
        g_Standard->SetGlobalDomain(std::move(global));
    }
    return *g_Standard;
}

void ResetStandardUserDefaults()
{
    std::lock_guard<std::mutex> guard(g_StandardLock);
    // Destroys the object, so references obtained from StandardUserDefaults before must not be
    // used again. The next call builds a new one from the file.
    g_Standard.reset();
}

// ---- Bundle ----------------------------------------------------------------
namespace
{
std::mutex g_InfoLock;
std::string g_InfoPath;
bool g_InfoLoaded = false;
Value g_Info = Value::MakeDictionary();

// Loads the dictionary once per bundle path. A missing or unreadable file is remembered too, as an
// empty dictionary, until the path changes or ReloadInfoDictionary is called.
const Value& InfoDictionary()
{
    std::string bundle = app::MainBundlePath();
    std::lock_guard<std::mutex> guard(g_InfoLock);
    if (g_InfoLoaded && g_InfoPath == bundle)
        return g_Info;
    g_InfoLoaded = true;
    g_InfoPath = bundle;
    g_Info = Value::MakeDictionary();
    std::string text;
    if (!ReadWholeFile(bundle + "/Info.plist", text))
        return g_Info;
    Value parsed;
    std::string error;
    if (!ParsePropertyList(text, parsed, error) || !parsed.IsDictionary())
        ErrorStringMsg("The bundle's Info.plist could not be read: %s", error.empty() ? "the root is not a dictionary" : error.c_str());
    else
        g_Info = std::move(parsed);
    return g_Info;
}
}

const Value* InfoDictionaryValue(const std::string& key)
{
    // The pointer leads into the cached dictionary and ends with its next reload;
    // InfoDictionaryString returns a copy instead.
    return InfoDictionary().Find(key);
}

std::string InfoDictionaryString(const std::string& key)
{
    const Value* v = InfoDictionaryValue(key);
    return v != nullptr && v->IsString() ? v->StringValue() : std::string();
}

std::string BundleIdentifier()
{
    return InfoDictionaryString("CFBundleIdentifier");
}

void ReloadInfoDictionary()
{
    std::lock_guard<std::mutex> guard(g_InfoLock);
    g_InfoLoaded = false;
}

// Looks only at the top level of the bundle: a name with a slash is refused. Name level1 with type
// json gives level1.json in the bundle folder, or an empty string unless that is a regular file.
std::string PathForResource(const std::string& name, const std::string& type)
{
    std::string file = type.empty() ? name : name + "." + type;
    if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..")
        return std::string();
    std::string path = app::MainBundlePath() + "/" + file;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

// ---- Standard folders ------------------------------------------------------
namespace
{
// Kept at namespace scope because the functions below hand out pointers into these strings;
// changing a string ends the pointers given out earlier. An empty one is answered with null.
std::string g_FolderBundle, g_FolderDocuments, g_FolderLibrary, g_FolderCaches;
const char* AnswerBundle() { return g_FolderBundle.empty() ? nullptr : g_FolderBundle.c_str(); }
const char* AnswerDocuments() { return g_FolderDocuments.empty() ? nullptr : g_FolderDocuments.c_str(); }
const char* AnswerLibrary() { return g_FolderLibrary.empty() ? nullptr : g_FolderLibrary.c_str(); }
const char* AnswerCaches() { return g_FolderCaches.empty() ? nullptr : g_FolderCaches.c_str(); }
const ShellPathProvider g_FolderProvider = {AnswerBundle, AnswerDocuments, AnswerLibrary, AnswerCaches};
}

void InstallStandardFolders()
{
    std::string root = DefaultSandboxRoot().c_str();
    g_FolderBundle = app::MainBundlePath();
    if (!root.empty())
    {
        g_FolderDocuments = root + "/Documents";
        g_FolderLibrary = root + "/Library";
        g_FolderCaches = root + "/Library/Caches";
        CreateFolders(g_FolderDocuments);
        // Creating Library/Caches makes Library on the way, so that folder needs no call of its
        // own.
        CreateFolders(g_FolderCaches);
    }
    // Registered last, when the strings are filled and the folders have been requested.
    SetShellPathProvider(&g_FolderProvider);
}

// ---- Device profile --------------------------------------------------------
namespace
{
// Strips the carriage return too, so a profile with Windows line ends reads the same.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The whole string must be a number in the range: 60 passes, 60Hz fails because end stops at H.
// out changes only on success.
bool ParseInt(const std::string& s, int lo, int hi, int& out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || errno != 0 || *end != 0 || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool ParseFloats(const std::string& s, float* out, int count)
{
    std::istringstream in(s);
    for (int i = 0; i < count; ++i)
    {
        // Written as a negated range test so that a NaN, for which every comparison is false, is
        // refused as well.
        if (!(in >> out[i]) || !(out[i] >= 0.0f && out[i] <= 100000.0f))
            return false;
    }
    std::string rest;
    // Anything left after the last number makes the list invalid, so five values for safeArea fail
    // just as three do.
    return !(in >> rest);
}

std::mutex g_ProfileLock;
std::unique_ptr<DeviceProfile> g_Profile;
// Profiles replaced while answers taken from them may still be referenced.
std::vector<std::unique_ptr<DeviceProfile>> g_RetiredProfiles;
}

DeviceProfile DefaultDeviceProfile()
{
    DeviceProfile p;
    struct utsname u;
    if (::uname(&u) == 0)
    {
        p.model = u.machine;
        p.name = u.nodename;
        p.systemVersion = u.release;
    }
    p.systemName = "Linux";
    p.screenWidth = 1280;
    p.screenHeight = 720;
    const char* lang = std::getenv("LANG");
    if (lang != nullptr && *lang != 0 && std::strcmp(lang, "C") != 0 && std::strcmp(lang, "POSIX") != 0)
    {
        std::string l(lang);
        // Cuts the encoding and turns the underscore into a hyphen: de_DE.UTF-8 becomes de-DE.
        l = l.substr(0, l.find('.'));
        for (char& c : l)
            if (c == '_')
                c = '-';
        p.languages.push_back(l);
    }
    return p;
}

// Starts from the default profile, so keys absent from the text keep their defaults, except that
// languages starts empty. All work is done on p, and out is assigned only when the whole text is
// valid.
bool ParseDeviceProfile(const std::string& text, DeviceProfile& out, std::string& error)
{
    DeviceProfile p = DefaultDeviceProfile();
    p.languages.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int sizeLine = 0;  // the last line that set the screen size or scale
    while (std::getline(in, line))
    {
        ++number;
        // A hash starts a comment anywhere on the line, so no value can contain one.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
        {
            error = "line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "model")
            p.model = value;
        else if (key == "name")
            p.name = value;
        else if (key == "systemName")
            p.systemName = value;
        else if (key == "systemVersion")
            p.systemVersion = value;
        else if (key == "screen")
        {
            // 1920x1080 splits at the x into width 1920 and height 1080; spaces around either
            // number are allowed.
            size_t x = value.find('x');
            ok = x != std::string::npos && ParseInt(Trim(value.substr(0, x)), 1, kMaxScreenPixels, p.screenWidth) &&
                 ParseInt(Trim(value.substr(x + 1)), 1, kMaxScreenPixels, p.screenHeight);
            sizeLine = number;
        }
        else if (key == "scale")
        {
            ok = ParseFloats(value, &p.scale, 1) && p.scale >= 1.0f && p.scale <= kMaxScreenScale;
            sizeLine = number;
        }
        else if (key == "safeArea")
        {
            float v[4];
            ok = ParseFloats(value, v, 4);
            if (ok)
            {
                p.safeLeft = v[0];
                p.safeTop = v[1];
                p.safeRight = v[2];
                p.safeBottom = v[3];
            }
        }
        else if (key == "refreshRate")
            ok = ParseInt(value, 1, 1000, p.refreshRate);
        else if (key == "languages")
        {
            std::istringstream list(value);
            std::string item;
            while (std::getline(list, item, ','))
                if (!Trim(item).empty())
                    p.languages.push_back(Trim(item));
        }
        else if (key == "displayGamut")
        {
            ok = value == "p3" || value == "srgb";
            p.displayGamutP3 = value == "p3";
        }
        else if (key == "vendorIdentifier")
            p.vendorIdentifier = value;
        else if (key == "touchScreen")
        {
            ok = value == "yes" || value == "no";
            p.touchScreen = value == "yes";
        }
        else
        {
            error = "line " + std::to_string(number) + ": unknown key \"" + key + "\"";
            return false;
        }
        if (!ok)
        {
            error = "line " + std::to_string(number) + ": bad value for \"" + key + "\"";
            return false;
        }
    }
    // Checked after the loop because screen and scale may come in either order. The message names
    // the later of the two lines, where the combination became known. The product is computed in
    // double, so it cannot overflow an int.
    if (sizeLine != 0 && (static_cast<double>(p.screenWidth) * p.scale > kMaxScreenPixels ||
                          static_cast<double>(p.screenHeight) * p.scale > kMaxScreenPixels))
    {
        // The scale is cut to two decimals: 2.5 prints as 2.500000, its point is at index 1, and
        // the first four characters give 2.50.
        error = "line " + std::to_string(sizeLine) + ": a screen of " + std::to_string(p.screenWidth) + "x" + std::to_string(p.screenHeight) +
                " points at scale " + std::to_string(p.scale).substr(0, std::to_string(p.scale).find('.') + 3) + " is larger than " +
                std::to_string(kMaxScreenPixels) + " pixels a side";
        return false;
    }
    // At least part of the screen must remain: on a width of 1280, margins of 44 and 44 leave
    // 1192, while 640 and 640 are refused.
    if (p.safeLeft + p.safeRight >= p.screenWidth || p.safeTop + p.safeBottom >= p.screenHeight)
    {
        error = "the safe area leaves nothing of the screen";
        return false;
    }
    out = std::move(p);
    return true;
}

bool LoadDeviceProfile(const std::string& path, DeviceProfile& out, std::string& error)
{
    struct stat info;
    // A folder can be opened for reading and would fail only at the read, so it is caught first
    // with a message of its own.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        error = "cannot read " + app::EscapeForConsole(path) + ": it is a folder";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, text))
    {
        error = "cannot read " + app::EscapeForConsole(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!ParseDeviceProfile(text, out, error))
    {
        // The file's name leads, as for a file that cannot be read.
        error = app::EscapeForConsole(path) + ": " + app::EscapeForConsole(error);
        return false;
    }
    return true;
}

// Creates the default profile on first use. The reference stays valid after
// SetCurrentDeviceProfile but then shows the replaced profile, so ask again to see the new one.
const DeviceProfile& CurrentDeviceProfile()
{
    std::lock_guard<std::mutex> guard(g_ProfileLock);
    if (!g_Profile)
        g_Profile = std::make_unique<DeviceProfile>(DefaultDeviceProfile());
    return *g_Profile;
}

void SetCurrentDeviceProfile(const DeviceProfile& profile)
{
    std::lock_guard<std::mutex> guard(g_ProfileLock);
    // Retiring the old profile before the copy also covers a caller that passes the current
    // profile itself, as the object stays alive.
    if (g_Profile)
        g_RetiredProfiles.push_back(std::move(g_Profile));
    g_Profile = std::make_unique<DeviceProfile>(profile);
}

// ---- Pasteboard ------------------------------------------------------------
namespace
{
std::mutex g_PasteboardLock;
std::string g_PasteboardText;
// Tells an empty text that was set from no text at all.
bool g_PasteboardHasText = false;
std::atomic<const PasteboardBackend*> g_PasteboardBackend{nullptr};
}

void SetPasteboardBackend(const PasteboardBackend* backend)
{
    // Only the pointer is stored, so the backend must live as long as it is installed. Release
    // here pairs with the acquire loads, which lets other threads see a fully built backend.
    g_PasteboardBackend.store(backend, std::memory_order_release);
}

// With a backend installed, the answer is its own and the local text is not consulted. Otherwise
// out is overwritten even when false is returned, and is then empty.
bool PasteboardGetText(std::string& out)
{
    if (const PasteboardBackend* b = g_PasteboardBackend.load(std::memory_order_acquire))
        return b->getText(out);
    std::lock_guard<std::mutex> guard(g_PasteboardLock);
    out = g_PasteboardText;
    return g_PasteboardHasText;
}

void PasteboardSetText(const std::string& text)
{
    if (const PasteboardBackend* b = g_PasteboardBackend.load(std::memory_order_acquire))
    {
        b->setText(text);
        return;
    }
    std::lock_guard<std::mutex> guard(g_PasteboardLock);
    g_PasteboardText = text;
    g_PasteboardHasText = true;
}
}
