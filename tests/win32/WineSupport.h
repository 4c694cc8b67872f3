// Running the cross-built programs under Wine: one 64-bit prefix (which runs the 32-bit
// programs too) under the build folder, made on first use, and the programs of each
// architecture's build.
#pragma once

#include <string>
#include <vector>

namespace kirva::test {

class TChildProcess;

// The architectures cross-built ("i686", "x86_64").
std::vector<std::string> WindowsArchitectures();
// The path of a program of one architecture's build ("" when it was not built).
std::string WindowsProgram(const std::string& Arch, const std::string& Name);
// A folder for one test's output files.
std::string WineOutputDir(const std::string& Name);
// Runs Program under Wine with Args (DISPLAY as given: "" for none); returns its exit code
// and its standard output in Output. Makes the prefix first when it does not exist; Error
// gets what went wrong when the prefix cannot be made.
// Prefix, when given, is a prefix of the test's own (PrivatePrefix) instead of the shared one.
int RunUnderWine(const std::string& Program, const std::vector<std::string>& Args,
                 const std::string& Display, std::string* Output, std::string* Error = nullptr,
                 int TimeoutMs = 120000, const std::string& Prefix = "");
// A prefix of one test's own under the build folder, made afresh from the shared one (its
// files linked, its registry copied): what the test changes in it stays there. "" when the
// shared prefix cannot be made (Error says why).
std::string PrivatePrefix(const std::string& Name, std::string* Error);
// The screen's DPI of the programs that start in Prefix from now on (Wine's LogPixels).
bool SetWineDpi(const std::string& Prefix, int Dpi);
// Starts Program under Wine in the background (as RunUnderWine, its output going to Log);
// false when it could not be started.
bool StartUnderWine(TChildProcess& Child, const std::string& Program, const std::vector<std::string>& Args,
                    const std::string& Display, const std::string& Log, const std::string& Prefix = "");
// Waits up to TimeoutMs for Child to end; false when it is still running.
bool WaitForExit(TChildProcess& Child, int TimeoutMs);
// True when the full run demands the outside programs (a missing one fails the test).
bool RequireExternal();
// The Windows path of a file of ours, as Wine's Z: drive shows it.
std::string WinePath(const std::string& UnixPath);

// A CUPS daemon of our own under Dir, listening on Dir/cups.sock, with one queue named
// Queue (the cups-pdf driver's PPD, so that Wine's PostScript driver has a PPD to read),
// keeping every job's file under Dir/spool (d<job>-001); "" when it runs, else what is
// missing or went wrong.
std::string StartCupsQueue(TChildProcess& Daemon, const std::string& Dir, const std::string& Queue);

}  // namespace kirva::test
