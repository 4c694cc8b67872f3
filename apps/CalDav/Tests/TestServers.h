// Outside servers for the sync's tests and benchmark: Radicale (Debian radicale) and a small
// Digest-only server of the tests' own, each on a free loopback port with a private folder,
// run as "nobody" when the process is root, stopped by its process id. A missing program
// skips in an ordinary run and fails under KIRVA_REQUIRE_EXTERNAL=1.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kirva::davtest {

inline bool RequireExternal() {
  const char* V = std::getenv("KIRVA_REQUIRE_EXTERNAL");
  return V && std::string(V) == "1";
}

// The Debian interpreter, which has the Debian modules (radicale, caldav).
inline const char* Python() { return "/usr/bin/python3"; }

inline bool HasModule(const std::string& Module) {
  if (access(Python(), X_OK) != 0) return false;
  const std::string Cmd = std::string(Python()) + " -c 'import " + Module + "' >/dev/null 2>&1";
  return std::system(Cmd.c_str()) == 0;
}

inline std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

inline void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

inline int FreePort() {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof A;
  if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
      getsockname(S, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
    close(S);
    throw std::runtime_error("no free port");
  }
  close(S);
  return ntohs(A.sin_port);
}

inline bool Listening(int Port) {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = htons(static_cast<uint16_t>(Port));
  const bool Ok = connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
  close(S);
  return Ok;
}

// A private folder, owned by the unprivileged user the servers run as.
class TServerFolder {
public:
  TServerFolder() {
    char Template[] = "/tmp/kirva-dav-XXXXXX";
    if (!mkdtemp(Template)) throw std::runtime_error("cannot make a temporary folder");
    FDir = Template;
    if (geteuid() == 0) {
      const passwd* Nobody = getpwnam("nobody");
      if (!Nobody) throw std::runtime_error("no user \"nobody\" to run the server as");
      FUid = Nobody->pw_uid;
      FGid = Nobody->pw_gid;
    }
    Own(FDir);
  }
  ~TServerFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  const std::string& Dir() const { return FDir; }
  void Own(const std::string& Path) const {
    if (FUid && chown(Path.c_str(), FUid, FGid) != 0) throw std::runtime_error("cannot hand " + Path + " over");
  }

  // Starts Args as the unprivileged user, output to Log, in the folder.
  pid_t Spawn(const std::vector<std::string>& Args, const std::string& Log) const {
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const pid_t Pid = fork();
    if (Pid < 0) throw std::runtime_error("fork failed");
    if (Pid == 0) {
      const int Fd = open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (Fd >= 0) {
        dup2(Fd, 1);
        dup2(Fd, 2);
        close(Fd);
      }
      if (chdir(FDir.c_str()) != 0) _exit(125);
      if (FUid && (setgroups(0, nullptr) != 0 || setgid(FGid) != 0 || setuid(FUid) != 0)) _exit(126);
      setenv("HOME", FDir.c_str(), 1);
      execv(Argv[0], Argv.data());
      _exit(127);
    }
    return Pid;
  }

private:
  std::string FDir;
  uid_t FUid = 0;
  gid_t FGid = 0;
};

// A server process on a loopback port, stopped by its id.
class TServerProcess {
public:
  ~TServerProcess() { Stop(); }
  void Start(const TServerFolder& Folder, const std::vector<std::string>& Args, int Port, const std::string& Log) {
    FPid = Folder.Spawn(Args, Log);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Listening(Port)) {
      int Status = 0;
      if (waitpid(FPid, &Status, WNOHANG) == FPid) {
        FPid = -1;
        throw std::runtime_error("the server stopped:\n" + ReadFile(Log));
      }
      if (std::chrono::steady_clock::now() > Deadline) throw std::runtime_error("the server did not start:\n" + ReadFile(Log));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    int Status = 0;
    for (int I = 0; I < 500 && waitpid(FPid, &Status, WNOHANG) == 0; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(FPid, &Status, WNOHANG) == 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &Status, 0);
    }
    FPid = -1;
  }
  bool Running() const { return FPid > 0; }

private:
  pid_t FPid = -1;
};

// Radicale with htpasswd users "desk" (password "desk-secret") and "other" ("other-secret"),
// its storage in the folder; with a certificate and key, over TLS.
class TRadicale {
public:
  static constexpr const char* User = "desk";
  static constexpr const char* Password = "desk-secret";

  explicit TRadicale(std::string Certificate = {}, std::string Key = {})
      : FCert(std::move(Certificate)), FKey(std::move(Key)) {
    FPort = FreePort();
    std::filesystem::create_directories(F.Dir() + "/collections");
    F.Own(F.Dir() + "/collections");
    WriteFile(F.Dir() + "/users", "desk:desk-secret\nother:other-secret\n");
    std::string Config = "[server]\nhosts = 127.0.0.1:" + std::to_string(FPort) + "\n";
    if (!FCert.empty()) Config += "ssl = True\ncertificate = " + FCert + "\nkey = " + FKey + "\n";
    Config += "[auth]\ntype = htpasswd\nhtpasswd_filename = " + F.Dir() +
              "/users\nhtpasswd_encryption = plain\ndelay = 0\n"
              "[rights]\ntype = owner_only\n"
              "[storage]\nfilesystem_folder = " + F.Dir() + "/collections\n"
              "[logging]\nlevel = warning\n";
    WriteFile(F.Dir() + "/config", Config);
    Start();
  }
  void Start() {
    P.Start(F, {Python(), "-m", "radicale", "--config", F.Dir() + "/config"}, FPort, F.Dir() + "/radicale.log");
  }
  void Stop() { P.Stop(); }
  int Port() const { return FPort; }
  std::string Base() const {
    return std::string(FCert.empty() ? "http" : "https") + "://" + (FCert.empty() ? "127.0.0.1" : "localhost") + ":" +
           std::to_string(FPort) + "/";
  }
  const TServerFolder& Folder() const { return F; }

private:
  TServerFolder F;
  TServerProcess P;
  std::string FCert, FKey;
  int FPort = 0;
};

}  // namespace kirva::davtest
