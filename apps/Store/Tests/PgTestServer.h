// A private PostgreSQL server for the tests and the benchmark of the shared store: a cluster
// made with initdb in a temporary folder, run as an unprivileged user when the process is
// root (the server refuses root), reachable on a Unix socket in that folder and on the
// loopback address only, on a free port, stopped by its process id.
//
// The cluster's superuser reaches it only through the folder's socket; the desks connect
// over TCP as a login role with no rights beyond connecting and owning its own schema in
// each database made for a test.
#pragma once

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kirva::pgtest {

inline bool RequireExternal() {
  const char* V = std::getenv("KIRVA_REQUIRE_EXTERNAL");
  return V && std::string(V) == "1";
}

// The folder of initdb and postgres: pg_config's, else Debian's place; empty when absent.
inline std::string ServerBinDir() {
  namespace fs = std::filesystem;
  std::vector<std::string> Candidates;
  if (FILE* P = popen("pg_config --bindir 2>/dev/null", "r")) {
    char Buf[512] = {};
    if (fgets(Buf, sizeof Buf, P)) {
      std::string S = Buf;
      while (!S.empty() && (S.back() == '\n' || S.back() == ' ')) S.pop_back();
      Candidates.push_back(S);
    }
    pclose(P);
  }
  Candidates.push_back("/usr/lib/postgresql/15/bin");
  for (const std::string& D : Candidates)
    if (fs::exists(fs::path(D) / "initdb") && fs::exists(fs::path(D) / "postgres")) return D;
  return {};
}

class TPgTestServer {
public:
  static constexpr const char* Admin = "kirva_admin";
  static constexpr const char* Desk = "kirva_desk";
  // A role of the same cluster with no rights on the desks' schema: someone else's program.
  static constexpr const char* Other = "kirva_other";

  TPgTestServer() = default;
  ~TPgTestServer() {
    Stop();
    if (!FDir.empty()) {
      std::error_code Ec;
      std::filesystem::remove_all(FDir, Ec);
    }
  }
  TPgTestServer(const TPgTestServer&) = delete;
  TPgTestServer& operator=(const TPgTestServer&) = delete;

  // Makes the cluster and starts it; throws std::runtime_error with the server's log.
  void Create() {
    FBin = ServerBinDir();
    if (FBin.empty()) throw std::runtime_error("PostgreSQL server binaries not found");
    char Template[] = "/tmp/kirva-pg-XXXXXX";
    if (!mkdtemp(Template)) throw std::runtime_error("cannot make a temporary folder");
    FDir = Template;
    if (geteuid() == 0) {
      const passwd* Nobody = getpwnam("nobody");
      if (!Nobody) throw std::runtime_error("no user \"nobody\" to run the server as");
      FUid = Nobody->pw_uid;
      FGid = Nobody->pw_gid;
      if (chown(FDir.c_str(), FUid, FGid) != 0) throw std::runtime_error("cannot hand the folder over");
    }
    chmod(FDir.c_str(), 0700);
    FPassword = RandomHex(24);
    if (Run({FBin + "/initdb", "-D", DataDir(), "-U", Admin, "--auth-local=trust",
             "--auth-host=scram-sha-256", "-E", "UTF8", "--no-locale",
             "--no-sync"},
            FDir + "/initdb.log") != 0)
      throw std::runtime_error("initdb failed:\n" + ReadFile(FDir + "/initdb.log"));
    FPort = FreePort();
    Start();
    Admin_("postgres",
           std::string("CREATE ROLE ") + Desk + " LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE"
           " NOREPLICATION PASSWORD '" + FPassword + "'");
    Admin_("postgres", std::string("CREATE ROLE ") + Other + " LOGIN NOSUPERUSER NOCREATEDB"
           " NOCREATEROLE NOREPLICATION PASSWORD '" + FPassword + "'");
  }

  // Stops every process of the server (SIGSTOP to the postmaster and each of its children,
  // which are session leaders of their own): connections stay open and nothing answers, as
  // with a hung host. Resume lets them go on.
  void Pause() {
    if (FPid <= 0) return;
    FPaused = {FPid};
    for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
      const std::string Name = Entry.path().filename().string();
      if (Name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream Stat(Entry.path() / "stat");
      std::string Line;
      std::getline(Stat, Line);
      const auto Close = Line.rfind(')');
      if (Close == std::string::npos) continue;
      std::istringstream Rest(Line.substr(Close + 2));
      std::string State;
      long Parent = 0;
      Rest >> State >> Parent;
      if (Parent == FPid) FPaused.push_back(static_cast<pid_t>(std::stol(Name)));
    }
    for (pid_t P : FPaused) kill(P, SIGSTOP);
  }
  void Resume() {
    for (pid_t P : FPaused) kill(P, SIGCONT);
    FPaused.clear();
  }

  void Start() {
    if (FPid > 0) return;
    const std::vector<std::string> Args = {FBin + "/postgres", "-D", DataDir(), "-k", FDir,
                                           "-c", "listen_addresses=127.0.0.1", "-p",
                                           std::to_string(FPort), "-c", "fsync=off",
                                           "-c", "max_connections=100"};
    FPid = Spawn(Args, FDir + "/server.log");
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string Ping = AdminInfo("postgres") + " connect_timeout=1";
    while (PQping(Ping.c_str()) != PQPING_OK) {
      int Status = 0;
      if (waitpid(FPid, &Status, WNOHANG) == FPid) {
        FPid = -1;
        throw std::runtime_error("the server stopped:\n" + ReadFile(FDir + "/server.log"));
      }
      if (std::chrono::steady_clock::now() > Deadline)
        throw std::runtime_error("the server did not start:\n" + ReadFile(FDir + "/server.log"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // A fast shutdown: the server ends every session and stops.
  void Stop() {
    if (FPid <= 0) return;
    Resume();
    kill(FPid, SIGINT);
    int Status = 0;
    for (int I = 0; I < 3000 && waitpid(FPid, &Status, WNOHANG) == 0; ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(FPid, &Status, WNOHANG) == 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &Status, 0);
    }
    FPid = -1;
  }

  int Port() const { return FPort; }
  const std::string& Password() const { return FPassword; }
  std::string AdminInfo(const std::string& Db) const {
    return "host=" + FDir + " port=" + std::to_string(FPort) + " user=" + Admin + " dbname=" + Db;
  }
  std::string DeskUri(const std::string& Db) const {
    return std::string("postgresql://") + Desk + ":" + FPassword + "@127.0.0.1:" +
           std::to_string(FPort) + "/" + Db;
  }
  std::string OtherInfo(const std::string& Db) const {
    return std::string("host=127.0.0.1 port=") + std::to_string(FPort) + " user=" + Other +
           " password=" + FPassword + " dbname=" + Db;
  }

  // A database for one test, with the desk role's own schema in it (named after the role,
  // so that it is first in the default search path). With OwnSchema false the role has
  // none: only public, where it may not create anything.
  std::string MakeDatabase(const std::string& Name, bool OwnSchema = true) {
    Admin_("postgres", "DROP DATABASE IF EXISTS " + Name);
    Admin_("postgres", "CREATE DATABASE " + Name);
    if (OwnSchema) Admin_(Name, std::string("CREATE SCHEMA ") + Desk + " AUTHORIZATION " + Desk);
    return DeskUri(Name);
  }

  // Runs Sql as the superuser (fixed texts of the tests only); the first column of the
  // first row, or empty.
  std::string Admin_(const std::string& Db, const std::string& Sql) {
    PGconn* C = PQconnectdb(AdminInfo(Db).c_str());
    if (PQstatus(C) != CONNECTION_OK) {
      const std::string Why = PQerrorMessage(C);
      PQfinish(C);
      throw std::runtime_error("admin connection failed: " + Why);
    }
    PQsetNoticeProcessor(C, [](void*, const char*) {}, nullptr);
    PGresult* R = PQexec(C, Sql.c_str());
    const auto Status = PQresultStatus(R);
    std::string Value;
    if (Status == PGRES_TUPLES_OK && PQntuples(R) > 0) Value = PQgetvalue(R, 0, 0);
    const std::string Why = PQerrorMessage(C);
    PQclear(R);
    PQfinish(C);
    if (Status != PGRES_TUPLES_OK && Status != PGRES_COMMAND_OK)
      throw std::runtime_error(Sql + ": " + Why);
    return Value;
  }

private:
  std::string DataDir() const { return FDir + "/data"; }

  static std::string RandomHex(int N) {
    std::random_device R;
    std::string S;
    for (int I = 0; I < N; ++I) S += "0123456789abcdef"[R() % 16];
    return S;
  }

  static std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }

  static int FreePort() {
    const int S = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = 0;
    socklen_t Len = sizeof A;
    if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
        getsockname(S, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
      close(S);
      throw std::runtime_error("no free port");
    }
    close(S);
    return ntohs(A.sin_port);
  }

  // Starts Args as the unprivileged user (when root), output to Log.
  pid_t Spawn(const std::vector<std::string>& Args, const std::string& Log) const {
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const pid_t Pid = fork();
    if (Pid < 0) throw std::runtime_error("fork failed");
    if (Pid == 0) {
      const int Fd = open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (Fd >= 0) {
        dup2(Fd, 1);
        dup2(Fd, 2);
        close(Fd);
      }
      if (FUid) {
        if (setgroups(0, nullptr) != 0 || setgid(FGid) != 0 || setuid(FUid) != 0) _exit(126);
      }
      execv(Argv[0], Argv.data());
      _exit(127);
    }
    return Pid;
  }

  int Run(const std::vector<std::string>& Args, const std::string& Log) const {
    const pid_t Pid = Spawn(Args, Log);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  std::string FBin;
  std::string FDir;
  std::string FPassword;
  uid_t FUid = 0;
  gid_t FGid = 0;
  int FPort = 0;
  pid_t FPid = -1;
  std::vector<pid_t> FPaused;
};

}  // namespace kirva::pgtest
