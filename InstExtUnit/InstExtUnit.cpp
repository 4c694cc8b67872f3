/*
 * Wraps TKIRVAInstaller in C functions, each of which builds a short-lived installer over the
 * current registry and file system. What lasts between calls is the pair of environment pointers,
 * the default objects and the buffer for the returned path. Exceptions end here as 0 or an empty
 * string.
 */
#include "InstExtUnit/InstExtUnit.h"

#include <string>

#ifdef _WIN32
#include "InstExtUnit/InstExtWin32.h"
#else
#include "InstExtUnit/InstExtMemRegistry.h"
#include "InstExtUnit/InstExtStdFiles.h"
#endif

namespace kirva {

namespace {

#ifdef _WIN32
using TDefaultRegistry = TInstWin32Registry;
using TDefaultFileSystem = TInstWin32FileSystem;
#else
using TDefaultRegistry = TInstMemRegistry;
using TDefaultFileSystem = TInstStdFileSystem;
#endif

// Null means the built-in default. The pointers are not owned, so the objects must outlive the
// calls that use them.
TInstRegistry* GRegistry = nullptr;
TInstFileSystem* GFiles = nullptr;

TInstRegistry& Registry() {
  // Built on the first call and kept, so later calls without a replacement share one registry
  // object.
  static TDefaultRegistry Default;
  return GRegistry ? *GRegistry : Default;
}

TInstFileSystem& Files() {
  static TDefaultFileSystem Default;
  return GFiles ? *GFiles : Default;
}

// Shared by every call of GetIDEPkgPath; a std::string holds any directory the registry
// can hand back.
std::string& PkgPathBuffer() {
  static std::string Buffer;
  return Buffer;
}

}  // namespace

void SetInstallEnvironment(TInstRegistry* Registry, TInstFileSystem* Files) {
  GRegistry = Registry;
  GFiles = Files;
}

}  // namespace kirva

using kirva::TKIRVAInstaller;

// Nothing may escape an export: the caller is a setup program that knows no C++ exceptions.
extern "C" {

unsigned char KIRVA_INSTEXT_STDCALL InstallPkgs(const char* Path, std::int32_t Version) {
  // Building a std::string from a null pointer is undefined, so this is tested before the
  // conversion.
  if (!Path) return 0;
  try {
    TKIRVAInstaller Installer(kirva::Registry(), kirva::Files());
    return Installer.InstallPkgs(Path, Version) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const char* KIRVA_INSTEXT_STDCALL GetIDEPkgPath(std::int32_t Version) {
  // Fetched outside the try block so the handler can clear it; otherwise a failed call would
  // return the previous call's path.
  std::string& Buffer = kirva::PkgPathBuffer();
  try {
    TKIRVAInstaller Installer(kirva::Registry(), kirva::Files());
    Buffer = Installer.GetIDEPkgPath(Version);
  } catch (...) {
    Buffer.clear();
  }
  return Buffer.c_str();
}

unsigned char KIRVA_INSTEXT_STDCALL CheckPathConflict(std::int32_t Version) {
  try {
    TKIRVAInstaller Installer(kirva::Registry(), kirva::Files());
    return Installer.CheckPathConflict(Version) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

unsigned char KIRVA_INSTEXT_STDCALL InstallHelp(std::int32_t Version) {
  try {
    TKIRVAInstaller Installer(kirva::Registry(), kirva::Files());
    return Installer.InstallHelp(Version) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
