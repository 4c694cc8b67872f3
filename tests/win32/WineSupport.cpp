/*
 * Finds the cross-built Windows programs, runs them under Wine from the native tests and sets up
 * what they need: Wine prefixes, a screen resolution and a private CUPS daemon. Control goes
 * through environment variables of the test process itself, which its children inherit:
 * PreparePrefix points WINEPREFIX at the shared prefix, and the callers then redirect it and set
 * DISPLAY. This shared state makes the order of the calls matter and rules out running these
 * functions from several threads at once.
 */
#include "WineSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>
#include <cstdio>

#include "Processes.h"

namespace kirva::test {

namespace fs = std::filesystem;

// Splits the comma-separated list fixed at build time and skips empty entries: "a,,b" gives a and
// b.
std::vector<std::string> WindowsArchitectures() {
  std::vector<std::string> R;
  std::stringstream S(KIRVA_WIN32_ARCHS);
  std::string A;
  while (std::getline(S, A, ','))
    if (!A.empty()) R.push_back(A);
  return R;
}

// An empty result means that the program was not built; callers have to check for it before
// running anything.
std::string WindowsProgram(const std::string& Arch, const std::string& Name) {
  const fs::path P = fs::path(KIRVA_BINARY_DIR) / ("win32-" + Arch) / (Name + ".exe");
  return fs::exists(P) ? P.string() : "";
}

std::string WineOutputDir(const std::string& Name) {
  const fs::path P = fs::path(KIRVA_BINARY_DIR) / "win32-out" / Name;
  fs::create_directories(P);
  return P.string();
}

// True for exactly "1"; an unset variable or another value such as "true" counts as no.
bool RequireExternal() {
  const char* V = std::getenv("KIRVA_REQUIRE_EXTERNAL");
  return V && std::string(V) == "1";
}

// Wine maps drive Z: to the Unix root by default, so /tmp/a.bin becomes Z:\tmp\a.bin. A relative
// path is taken from the current directory first.
std::string WinePath(const std::string& UnixPath) {
  std::string R = "Z:" + fs::absolute(UnixPath).string();
  for (char& C : R)
    if (C == '/') C = '\\';
  return R;
}

// Returns an empty string once the queue is ready, otherwise the reason it is not. D is wiped and
// rebuilt, so it must be a directory used for nothing else; Daemon has to live as long as the
// queue is needed.
std::string StartCupsQueue(TChildProcess& Daemon, const std::string& D, const std::string& Queue) {
  if (FindProgram("cupsd").empty() || FindProgram("lpadmin").empty()) return "CUPS (cupsd, lpadmin) is not installed";
  std::string Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
  if (!fs::exists(Ppd)) Ppd = "/usr/share/cups/model/CUPS-PDF_opt.ppd";
  if (!fs::exists(Ppd)) return "printer-driver-cups-pdf (its PPD) is not installed";
  fs::remove_all(D);
  for (const char* Sub : {"spool", "cache", "state", "log", "tmp", "root"}) fs::create_directories(D + "/" + Sub);
  // The configuration below runs jobs as the user lp, who must be able to pass through D and to
  // write into its tmp directory.
  fs::permissions(D, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(D + "/tmp", fs::perms::all | fs::perms::sticky_bit);
  std::ofstream Files(D + "/root/cups-files.conf");
  Files << "ServerRoot " << D << "/root\nRequestRoot " << D << "/spool\nCacheDir " << D << "/cache\nStateDir "
        << D << "/state\nTempDir " << D << "/tmp\nAccessLog " << D << "/log/access_log\nErrorLog " << D
        << "/log/error_log\nPageLog " << D << "/log/page_log\nUser lp\nGroup lp\nSystemGroup root lpadmin\n";
  // Closed here, and the second file likewise below, so that the contents are on disk before cupsd
  // reads them.
  Files.close();
  std::ofstream Conf(D + "/root/cupsd.conf");
  Conf << "Listen " << D << "/cups.sock\nLogLevel info\nBrowsing No\nWebInterface No\nPreserveJobFiles Yes\n"
       << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
       << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
       << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  Conf.close();
  // With -f cupsd stays in the foreground, so the child process is the daemon itself and Running
  // tells whether it is still alive.
  if (!Daemon.Start(FindProgram("cupsd"), {"-f", "-c", D + "/root/cupsd.conf", "-s", D + "/root/cups-files.conf"}))
    return "cupsd did not start";
  bool Up = false;
  // Waits up to 500 times 10 ms, five seconds, for the socket, and gives up early when the daemon
  // has ended.
  for (int I = 0; I < 500 && Daemon.Running() && !Up; ++I) {
    Up = fs::exists(D + "/cups.sock");
    if (!Up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Up) return "cupsd did not start";
  // -h addresses this daemon and not the one of the system. -E after -p enables the queue and lets
  // it accept jobs; before -p it would ask for encryption.
  if (RunProgram(FindProgram("lpadmin"), {"-h", D + "/cups.sock", "-p", Queue, "-E", "-v", "cups-pdf:/", "-P", Ppd}) != 0)
    return "lpadmin could not add the queue";
  return "";
}

namespace {

const fs::path SharedPrefix() { return fs::path(KIRVA_BINARY_DIR) / "win32-wineprefix"; }

// Resets WINEPREFIX to the shared prefix on every call, also when nothing has to be created, so a
// caller that wants another prefix must set it afterwards.
bool PreparePrefix(std::string* Error) {
  const fs::path Prefix = SharedPrefix();
  setenv("WINEPREFIX", Prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  // No Mono or Gecko: the programs need neither, and installing them would want a network.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // The registry file serves as the sign of a finished prefix; a directory without it is a
  // leftover and is made again.
  if (fs::exists(Prefix / "system.reg")) return true;
  fs::remove_all(Prefix);
  unsetenv("DISPLAY");
  std::string Out;
  const int Rc = RunProgram(KIRVA_WINE, {"wineboot", "-i"}, &Out, 240000);
  // The server writes the registry when it ends, so the check for the file below has to wait for
  // that.
  RunProgram(KIRVA_WINESERVER, {"-w"}, nullptr, 60000);
  if (Rc != 0 || !fs::exists(Prefix / "system.reg")) {
    if (Error) *Error = "wineboot failed (" + std::to_string(Rc) + "): " + Out;
    return false;
  }
  return true;
}

}  // namespace

std::string PrivatePrefix(const std::string& Name, std::string* Error) {
  if (!PreparePrefix(Error)) return "";
  // Let the shared prefix's server write its registry out before it is copied.
  RunProgram(KIRVA_WINESERVER, {"-w"}, nullptr, 60000);
  const fs::path Own = fs::path(KIRVA_BINARY_DIR) / ("win32-wineprefix-" + Name);
  setenv("WINEPREFIX", Own.c_str(), 1);
  // A server left from an earlier run may still use the old directory; it has to be gone before
  // the directory is removed.
  RunProgram(KIRVA_WINESERVER, {"-k"}, nullptr, 60000);
  RunProgram(KIRVA_WINESERVER, {"-w"}, nullptr, 60000);
  fs::remove_all(Own);
  // Linked, not copied (the prefix is large); the registry, which Wine writes, is copied.
  if (RunProgram("/bin/cp", {"-al", SharedPrefix().string(), Own.string()}) != 0) {
    if (Error) *Error = "cannot make the prefix " + Own.string();
    return "";
  }
  for (const char* Reg : {"system.reg", "user.reg", "userdef.reg"}) {
    // After cp -al the file is a hard link to the shared one. Removing it first breaks the link,
    // so that the copy is a file of its own.
    fs::remove(Own / Reg);
    fs::copy_file(SharedPrefix() / Reg, Own / Reg);
  }
  return Own.string();
}

bool SetWineDpi(const std::string& Prefix, int Dpi) {
  // Every process of the prefix starts again and reads it: the server ends (and is gone)
  // first, and the setting goes straight into the registry file it keeps.
  setenv("WINEPREFIX", Prefix.c_str(), 1);
  RunProgram(KIRVA_WINESERVER, {"-k"}, nullptr, 60000);
  RunProgram(KIRVA_WINESERVER, {"-w"}, nullptr, 60000);
  const fs::path File = fs::path(Prefix) / "user.reg";
  std::ifstream In(File);
  if (!In) return false;
  char Value[32];
  // The registry file holds the number as eight hexadecimal digits: 120 becomes 00000078.
  std::snprintf(Value, sizeof Value, "\"LogPixels\"=dword:%08x", Dpi);
  std::ostringstream Out;
  bool InDesktop = false, Written = false;
  for (std::string L; std::getline(In, L);) {
    if (!L.empty() && L[0] == '[') {
      // The desktop section ended without the value, so it is added before the next header. An
      // existing value is replaced in place further down, and a file that ends without either gets
      // the section appended after the loop.
      if (InDesktop && !Written) {
        Out << Value << "\n";
        Written = true;
      }
      // Compares the beginning of the line only, because Wine writes a time stamp after the
      // closing bracket.
      InDesktop = L.rfind("[Control Panel\\\\Desktop]", 0) == 0;
    } else if (InDesktop && L.rfind("\"LogPixels\"=", 0) == 0) {
      L = Value;
      Written = true;
    }
    Out << L << "\n";
  }
  if (!Written) Out << "\n[Control Panel\\\\Desktop]\n" << Value << "\n";
  In.close();
  std::ofstream(File) << Out.str();
  return true;
}

// Waits for the program and returns its exit code, or -1 when the prefix cannot be prepared. The
// output goes to a log named after the program, which the next run of the same program overwrites.
int RunUnderWine(const std::string& Program, const std::vector<std::string>& Args,
                 const std::string& Display, std::string* Output, std::string* Error,
                 int TimeoutMs, const std::string& Prefix) {
  if (!PreparePrefix(Error)) return -1;
  if (!Prefix.empty()) setenv("WINEPREFIX", Prefix.c_str(), 1);
  if (Display.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", Display.c_str(), 1);
  // A server that stays a few seconds after its last client, started apart, and the
  // program's output through a file: Wine's helper processes linger and would hold a pipe
  // open long after the program ended.
  std::system(("\"" + std::string(KIRVA_WINESERVER) + "\" -p5 </dev/null >/dev/null 2>&1").c_str());
  const fs::path Log = fs::path(KIRVA_BINARY_DIR) / "win32-out" / (fs::path(Program).stem().string() + ".log");
  fs::create_directories(Log.parent_path());
  // The first argument after the command becomes $0, here Wine, and the rest become "$@", so
  // program arguments with spaces need no quoting. exec replaces the shell, and the exit code is
  // that of Wine.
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

namespace kirva::test {

// Like RunUnderWine, but returns while the program is running. The directory of Log must exist,
// since the shell creates just the file. Because of exec, Child stands for Wine and not for a
// shell around it.
bool StartUnderWine(TChildProcess& Child, const std::string& Program, const std::vector<std::string>& Args,
                    const std::string& Display, const std::string& Log, const std::string& Prefix) {
  if (!PreparePrefix(nullptr)) return false;
  if (!Prefix.empty()) setenv("WINEPREFIX", Prefix.c_str(), 1);
  if (Display.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", Display.c_str(), 1);
  std::system(("\"" + std::string(KIRVA_WINESERVER) + "\" -p5 </dev/null >/dev/null 2>&1").c_str());
  std::vector<std::string> All{"-c", "exec \"$0\" \"$@\" >\"" + Log + "\" 2>&1", KIRVA_WINE, Program};
  All.insert(All.end(), Args.begin(), Args.end());
  return Child.Start("/bin/sh", All);
}

// Looks every 50 ms and leaves the child running when time is up. The limit is rounded up to whole
// steps: 120 ms allows three sleeps, 150 ms.
bool WaitForExit(TChildProcess& Child, int TimeoutMs) {
  for (int Waited = 0; Child.Running() && Waited < TimeoutMs; Waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !Child.Running();
}

}  // namespace kirva::test
