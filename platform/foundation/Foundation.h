// Foundation stand-ins of the shell services: the user defaults file store,
// the main bundle's Info keys and resources, the standard folders, the device
// profile (what the device reports about itself) and the pasteboard.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"

namespace foundation
{
// ---- User defaults ---------------------------------------------------------
// The application's domain lives in one property-list file, rewritten whole
// into a temporary file that is renamed into place, so a crash leaves either
// the old file or the new one.  The global domain (the device's languages)
// is read-only and in memory.  Thread-safe.
class UserDefaults
{
public:
    // Loads the file when it exists; a file that does not parse is logged and
    // moved aside (".corrupt"), and the store starts empty.
    explicit UserDefaults(std::string path);

    const std::string& Path() const { return m_Path; }
    // The value under a key (application domain first, then the global
    // domain); false when none.
    bool ObjectForKey(const std::string& key, Value& out) const;
    void SetObject(const std::string& key, Value value);
    void RemoveObject(const std::string& key);
    // Keys of every domain, as the dictionary representation lists them.
    std::vector<std::string> DictionaryRepresentationKeys() const;
    // Writes the application domain now; false (logged) when it cannot.
    bool Synchronize();

    void SetGlobalDomain(Value::Dictionary values);

private:
    std::string m_Path;
    mutable std::mutex m_Lock;
    Value::Dictionary m_App;
    Value::Dictionary m_Global;
    bool m_Dirty = false;
};

// The standard user defaults: "<Library>/Preferences/<bundle id>.plist",
// created on first use; its global domain carries "AppleLanguages" from the
// device profile.
UserDefaults& StandardUserDefaults();
// Drops the standard store so the next use reloads it (a test's "next run").
void ResetStandardUserDefaults();

// ---- Bundle ----------------------------------------------------------------
// The main bundle is app::MainBundlePath(); its Info keys come from the
// bundle's "Info.plist" (XML form), read once per bundle path.
const Value* InfoDictionaryValue(const std::string& key);
std::string InfoDictionaryString(const std::string& key);  // empty when missing or not a string
std::string BundleIdentifier();                            // "CFBundleIdentifier"
// Path of a resource "name.type" in the bundle folder; empty when absent.
std::string PathForResource(const std::string& name, const std::string& type);
// The running executable.
std::string ExecutablePath();
void ReloadInfoDictionary();

// ---- Standard folders ------------------------------------------------------
// Installs the shell's folders (bundle, Documents, Library, Library/Caches
// below the sandbox root) as the engine's ShellPathProvider, creating them.
void InstallStandardFolders();

// ---- Device profile --------------------------------------------------------
// A text file of "key = value" lines ('#' starts a comment):
//   model = iPhone10,3            hardware model identifier
//   name = Test Phone             device name
//   systemName = iOS
//   systemVersion = 14.4
//   screen = 375x812              screen size in points
//   scale = 3
//   safeArea = 0 44 0 34          left top right bottom, in points
//   refreshRate = 60
//   languages = en-US, fr         preferred languages, most wanted first
//   displayGamut = p3             or srgb
//   vendorIdentifier = 01234567-89AB-CDEF-0123-456789ABCDEF
// Without a profile the device is the machine itself: model = the machine
// name the kernel reports, languages from $LANG.
// The largest screen a profile may give: the largest tablet is 2732 pixels
// a side, and a larger drawable only makes every frame slow and huge (or
// cannot be allocated at all).
constexpr int kMaxScreenPixels = 3072;
constexpr float kMaxScreenScale = 4.0f;

struct DeviceProfile
{
    std::string model;
    std::string name;
    std::string systemName;
    std::string systemVersion;
    int screenWidth = 0;
    int screenHeight = 0;
    float scale = 1.0f;
    float safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
    int refreshRate = 60;
    std::vector<std::string> languages;
    bool displayGamutP3 = false;
    std::string vendorIdentifier;
    // A device without a touch screen is played with a pad alone: the game
    // then offers its stick-driven menus.
    bool touchScreen = true;
};

DeviceProfile DefaultDeviceProfile();
bool ParseDeviceProfile(const std::string& text, DeviceProfile& out, std::string& error);
bool LoadDeviceProfile(const std::string& path, DeviceProfile& out, std::string& error);
// The profile the platform answers from; the host sets it from --device
// before the application starts.
const DeviceProfile& CurrentDeviceProfile();
void SetCurrentDeviceProfile(const DeviceProfile& profile);

// ---- Pasteboard ------------------------------------------------------------
// The general pasteboard's text.  In memory unless a host installs its own
// (the desktop host hands it to its window system).
struct PasteboardBackend
{
    bool (*getText)(std::string& out);  // false: holds no text
    void (*setText)(const std::string& text);
};
void SetPasteboardBackend(const PasteboardBackend* backend);
bool PasteboardGetText(std::string& out);
void PasteboardSetText(const std::string& text);

// ---- Files -----------------------------------------------------------------
// Writes bytes to a temporary file beside the path, flushes it to disk and
// renames it over the path.  False with errno kept when any step fails.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& out);
// Creates a folder and its parents.
bool CreateFolders(const std::string& path);
}
