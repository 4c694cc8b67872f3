#include "WineSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Processes.h"

namespace kirva::test {

namespace fs = std::filesystem;

std::vector<std::string> WindowsArchitectures() {
  std::vector<std::string> R;
  std::stringstream S(KIRVA_WIN32_ARCHS);
  std::string A;
  while (std::getline(S, A, ','))
    if (!A.empty()) R.push_back(A);
  return R;
}

std::string WindowsProgram(const std::string& Arch, const std::string& Name) {
  const fs::path P = fs::path(KIRVA_BINARY_DIR) / ("win32-" + Arch) / (Name + ".exe");
  return fs::exists(P) ? P.string() : "";
}

std::string WineOutputDir(const std::string& Name) {
  const fs::path P = fs::path(KIRVA_BINARY_DIR) / "win32-out" / Name;
  fs::create_directories(P);
  return P.string();
}

bool RequireExternal() {
  const char* V = std::getenv("KIRVA_REQUIRE_EXTERNAL");
  return V && std::string(V) == "1";
}

namespace {

bool PreparePrefix(std::string* Error) {
  const fs::path Prefix = fs::path(KIRVA_BINARY_DIR) / "win32-wineprefix";
  setenv("WINEPREFIX", Prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  // No Mono or Gecko: the programs need neither, and installing them would want a network.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  if (fs::exists(Prefix / "system.reg")) return true;
  fs::remove_all(Prefix);
  unsetenv("DISPLAY");
  std::string Out;
  const int Rc = RunProgram(KIRVA_WINE, {"wineboot", "-i"}, &Out, 240000);
  RunProgram(KIRVA_WINESERVER, {"-w"}, nullptr, 60000);
  if (Rc != 0 || !fs::exists(Prefix / "system.reg")) {
    if (Error) *Error = "wineboot failed (" + std::to_string(Rc) + "): " + Out;
    return false;
  }
  return true;
}

}  // namespace

int RunUnderWine(const std::string& Program, const std::vector<std::string>& Args,
                 const std::string& Display, std::string* Output, std::string* Error,
                 int TimeoutMs) {
  if (!PreparePrefix(Error)) return -1;
  if (Display.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", Display.c_str(), 1);
  // A server that stays a few seconds after its last client, started apart, and the
  // program's output through a file: Wine's helper processes linger and would hold a pipe
  // open long after the program ended.
  std::system(("\"" + std::string(KIRVA_WINESERVER) + "\" -p5 </dev/null >/dev/null 2>&1").c_str());
  const fs::path Log = fs::path(KIRVA_BINARY_DIR) / "win32-out" / (fs::path(Program).stem().string() + ".log");
  fs::create_directories(Log.parent_path());
  std::string Command = "exec \"$0\" \"$@\" >\"" + Log.string() + "\" 2>&1";
  std::vector<std::string> All{"-c", Command, KIRVA_WINE, Program};
  All.insert(All.end(), Args.begin(), Args.end());
  const int Rc = RunProgram("/bin/sh", All, nullptr, TimeoutMs);
  if (Output) {
    std::ifstream In(Log);
    std::stringstream Text;
    Text << In.rdbuf();
    *Output = Text.str();
  }
  return Rc;
}

}  // namespace kirva::test
