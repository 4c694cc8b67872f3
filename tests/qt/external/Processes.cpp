/*
 * Finds outside programs, runs them to completion or keeps them in the background, and puts a
 * virtual X server on a display that nobody else holds. Both ways of starting a process build
 * their argument list with Argv and spawn with the caller's environment, so variables set earlier
 * reach the child. A background child is known by its process id alone, and waitpid both tests
 * whether it lives and collects it. StartXvfb combines the search, the background process and
 * polling for the server's socket.
 */
#include "Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

extern char** environ;

namespace kirva::test {

std::string FindProgram(const std::string& Name) {
  namespace fs = std::filesystem;
  std::string Path = getenv("PATH") ? getenv("PATH") : "";
  // The system directories go last, so a program on the caller's PATH wins. With PATH unset the
  // string begins with a colon, and that empty first piece is skipped below.
  Path += ":/usr/sbin:/sbin:/usr/bin";
  std::size_t Start = 0;
  while (Start <= Path.size()) {
    std::size_t End = Path.find(':', Start);
    if (End == std::string::npos) End = Path.size();
    const fs::path Candidate = fs::path(Path.substr(Start, End - Start)) / Name;
    if (!Path.substr(Start, End - Start).empty() && access(Candidate.c_str(), X_OK) == 0)
      return Candidate.string();
    Start = End + 1;
  }
  return "";
}

namespace {
// The result points into Program and Args, so both must outlive it. posix_spawn finds the end of
// the list by the closing null pointer.
std::vector<char*> Argv(const std::string& Program, const std::vector<std::string>& Args) {
  std::vector<char*> V;
  V.push_back(const_cast<char*>(Program.c_str()));
  for (const auto& A : Args) V.push_back(const_cast<char*>(A.c_str()));
  V.push_back(nullptr);
  return V;
}
}  // namespace

int RunProgram(const std::string& Program, const std::vector<std::string>& Args,
               std::string* Output, int TimeoutMs) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  auto V = Argv(Program, Args);
  pid_t Pid = 0;
  const int Err = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, V.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  // The parent must give up its write end before reading: while it stayed open, read would never
  // report the end of the output and the loop below would hang.
  close(Pipe[1]);
  if (Err != 0) {
    close(Pipe[0]);
    return -1;
  }
  std::string Out;
  char Buf[4096];
  for (;;) {
    const ssize_t N = read(Pipe[0], Buf, sizeof Buf);
    if (N <= 0) break;
    Out.append(Buf, static_cast<std::size_t>(N));
  }
  close(Pipe[0]);
  int Status = 0;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  // waitpid with WNOHANG gives 0 while the child runs. Past the deadline the child is killed and
  // then collected, so it does not remain as a zombie.
  while (waitpid(Pid, &Status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > Deadline) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (Output) *Output = Out;
  // A child ended by a signal has no exit code and gives -1, like one that could not be started.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

bool TChildProcess::Start(const std::string& Program, const std::vector<std::string>& Args) {
  // One object holds at most one child, so an earlier one is ended before its id is overwritten.
  Stop();
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  auto V = Argv(Program, Args);
  pid_t Pid = 0;
  const int Err = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, V.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Err != 0) return false;
  FPid = Pid;
  return true;
}

bool TChildProcess::Running() const {
  if (FPid <= 0) return false;
  int Status = 0;
  // When the child has ended, this call also collects it. FPid keeps its value until Stop resets
  // it.
  return waitpid(FPid, &Status, WNOHANG) == 0;
}

void TChildProcess::Stop() {
  if (FPid <= 0) return;
  int Status = 0;
  // Only a result of 0 means the child still runs. If Running has already collected it, waitpid
  // gives -1 and no signal goes to an id that is no longer ours.
  if (waitpid(FPid, &Status, WNOHANG) == 0) {
    kill(FPid, SIGTERM);
    for (int I = 0; I < 300; ++I) {  // three seconds
      if (waitpid(FPid, &Status, WNOHANG) != 0) {
        FPid = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(FPid, SIGKILL);
    waitpid(FPid, &Status, 0);
  }
  FPid = 0;
}

std::string StartXvfb(TChildProcess& Server) {
  namespace fs = std::filesystem;
  const std::string Xvfb = FindProgram("Xvfb");
  if (Xvfb.empty()) return "";
  // Tests of one run start their servers at the same moment: each begins its search at a
  // place of its own, so that they seldom reach for the same display.
  const int First = 91 + static_cast<int>(getpid() % 49);
  for (int Step = 0; Step < 49; ++Step) {
    // Walks 91 to 139 once, wrapping at the end. Process id 1000 gives First = 111: steps 0 to 28
    // try 111 to 139, steps 29 to 48 try 91 to 110.
    const int N = 91 + (First - 91 + Step) % 49;
    const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(N);
    const std::string Lock = "/tmp/.X" + std::to_string(N) + "-lock";
    if (fs::exists(Socket) || fs::exists(Lock)) continue;
    const std::string Display = ":" + std::to_string(N);
    if (!Server.Start(Xvfb, {Display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"})) return "";
    bool Up = false;
    for (int I = 0; I < 500 && Server.Running() && !Up; ++I) {  // five seconds
      Up = fs::exists(Socket);
      if (!Up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The socket may be another server's that took the display first: ours then stops at
    // once ("already active"), and the next display is tried.
    if (Up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (Server.Running()) return Display;
    }
    Server.Stop();
  }
  return "";
}

}  // namespace kirva::test
