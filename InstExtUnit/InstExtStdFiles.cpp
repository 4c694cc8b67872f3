#include "InstExtUnit/InstExtStdFiles.h"

#include <cstdio>
#include <sys/stat.h>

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

bool TInstStdFileSystem::WriteFile(const std::string& FileName, const std::string& Data) {
  std::FILE* F = std::fopen(NativePath(FileName).c_str(), "wb");
  if (!F) return false;
  const bool Written = std::fwrite(Data.data(), 1, Data.size(), F) == Data.size();
  const bool Closed = std::fclose(F) == 0;
  return Written && Closed;
}

}  // namespace kirva
