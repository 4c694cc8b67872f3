// Outside programs the external Qt tests start and stop themselves: an X server for the
// screenshot, a private CUPS daemon for the print queue. Each is stopped by the process id
// it was started with.
#pragma once

#include <string>
#include <vector>

namespace kirva::test {

// The program's path when it is installed (PATH, then /usr/sbin and /sbin), else "".
std::string FindProgram(const std::string& Name);
// Runs Program with Args to its end; returns its exit code (-1 when it could not run) and
// its standard output in Output.
int RunProgram(const std::string& Program, const std::vector<std::string>& Args,
               std::string* Output = nullptr, int TimeoutMs = 60000);

// A process started in the background.
class TChildProcess {
public:
  TChildProcess() = default;
  ~TChildProcess() { Stop(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Start(const std::string& Program, const std::vector<std::string>& Args);
  bool Running() const;
  // SIGTERM to the process id, then SIGKILL after a grace period; waits for it.
  void Stop();
  int Pid() const { return FPid; }

private:
  int FPid = 0;
};

// An Xvfb server on a free display; "" when none could be started.
std::string StartXvfb(TChildProcess& Server);

}  // namespace kirva::test
