#include "InstExtUnit/InstExtStdFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kirva {

std::string TInstStdFileSystem::NativePath(const std::string& FileName) {
#ifdef _WIN32
  return FileName;
#else
  std::string P = FileName;
  for (char& C : P)
    if (C == '\\') C = '/';
  return P;
#endif
}

bool TInstStdFileSystem::FileExists(const std::string& FileName) {
  struct stat St;
  return ::stat(NativePath(FileName).c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool TInstStdFileSystem::DeleteFile(const std::string& FileName) {
  return std::remove(NativePath(FileName).c_str()) == 0;
}

bool TInstStdFileSystem::ReadFile(const std::string& FileName, std::string& Data) {
  const std::string P = NativePath(FileName);
  if (!FileExists(FileName)) return false;
  std::FILE* F = std::fopen(P.c_str(), "rb");
  if (!F) return false;
  std::string Result;
  char Buffer[65536];
  std::size_t N;
  while ((N = std::fread(Buffer, 1, sizeof Buffer, F)) > 0) Result.append(Buffer, N);
  const bool OK = !std::ferror(F);
  std::fclose(F);
  if (OK) Data.swap(Result);
  return OK;
}

namespace {

bool WriteAll(int Fd, const std::string& Data) {
  std::size_t Done = 0;
  while (Done < Data.size()) {
    const ::ssize_t N = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

}  // namespace

// The new contents go to a temporary file beside the original, which replaces it (rename,
// atomic within a folder) only once every byte is on disk: a write that fails part-way
// (a full disk, a quota) leaves the help index as it was instead of truncated.
bool TInstStdFileSystem::WriteFile(const std::string& FileName, const std::string& Data) {
  const std::string Path = NativePath(FileName);
  struct stat Old;
  const bool HadFile = ::stat(Path.c_str(), &Old) == 0;
  std::string Temp;
  int Fd = -1;
  for (int Attempt = 0; Attempt < 100 && Fd < 0; ++Attempt) {
    Temp = Path + ".kirva-" + std::to_string(::getpid()) + "-" + std::to_string(Attempt) + ".tmp";
    Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd < 0 && errno != EEXIST) return false;
  }
  if (Fd < 0) return false;
  // The replacement keeps the original's permissions.
  bool OK = (!HadFile || ::fchmod(Fd, Old.st_mode & 07777) == 0) && WriteAll(Fd, Data) &&
            ::fsync(Fd) == 0;
  if (::close(Fd) != 0) OK = false;
  if (OK) OK = ::rename(Temp.c_str(), Path.c_str()) == 0;
  if (!OK) ::unlink(Temp.c_str());
  return OK;
}

}  // namespace kirva
