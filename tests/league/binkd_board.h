// A member board on this machine's loopback for the end-to-end league tests: its game
// directory, the mailer's folders and its own binkd, linked to the boards it names. Every wait
// is bounded, and a board stops the daemon it started.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "door_fixture.h"
#include "league/ftn_address.h"
#include "league/signing.h"
#include "league_fixture.h"

namespace corvreel::testing {

inline constexpr const char* kBinkd = "/usr/sbin/binkd";
inline constexpr auto kCarryLimit = std::chrono::seconds(30);
inline constexpr auto kPollPause = std::chrono::milliseconds(100);

// Today as "MM-DD-YYYY" on this machine's clock, which the door's commands read too.
inline std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// A loopback port nobody listens on now.
inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Waits at most kCarryLimit for `done`, looking again after each pause.
inline bool Within(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + kCarryLimit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(kPollPause);
  }
  return done();
}

struct MailBoard {
  std::string address;
  unsigned char seed = 0;
  std::string name;
  std::filesystem::path root;
  int port = FreePort();
  pid_t binkd = -1;

  std::filesystem::path Game() const { return root / "game"; }
  std::filesystem::path Outbound() const { return root / "outb"; }
  std::filesystem::path Inbound() const { return root / "inb"; }
  std::filesystem::path Stranger() const { return root / "inb-nonsecure"; }

  // The game directory and the mailer's folders, the screens and this board's key and
  // LEAGUE.CFG with the members `members` (each "address seed name") and `extra` lines.
  void LayOut(const std::vector<const MailBoard*>& members, const std::string& extra) {
    for (const auto& dir : {Game(), Outbound(), Inbound(), Stranger(), root / "tmp"}) {
      std::filesystem::create_directories(dir);
    }
    for (const char* screen : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
      std::filesystem::copy_file(std::filesystem::path(CORVREEL_SOURCE_DIR) / "assets" / screen,
                                 Game() / screen);
    }
    std::string config = "league Corvanta Cup\naddress " + address + "\noutbound " +
                         Outbound().string() + "\ninbound " + Inbound().string() +
                         "\nsecret LEAGUE.KEY\n" + extra;
    for (const MailBoard* member : members) {
      config += "member " + member->address + " " +
                league::HexText(league::PublicKeyOf(SeedOf(member->seed))) + " " + member->name +
                "\n";
    }
    WriteFile(Game() / "LEAGUE.CFG", config);
    WriteFile(Game() / "LEAGUE.KEY", league::HexText(SeedOf(seed)) + "\n");
    ::chmod((Game() / "LEAGUE.KEY").c_str(), 0600);
  }

  // Starts binkd linked to `links` (with a session password), its own lines `extra` added;
  // `as` runs in the child before binkd starts (another user, another umask).
  void StartMailer(
      const std::vector<const MailBoard*>& links, const std::string& extra = "",
      const std::function<void()>& as = [] {}) {
    const std::filesystem::path config = root / "binkd.cfg";
    std::string text = "domain fidonet " + Outbound().string() + " 21\naddress " + address +
                       "@fidonet\nsysname \"" + name +
                       "\"\nlocation \"Loopback\"\nsysop \"Sysop\"\n"
                       "nodeinfo 115200,TCP,BINKP\nbindaddr 127.0.0.1\niport " +
                       std::to_string(port) + "\ninbound " + Inbound().string() +
                       "\ninbound-nonsecure " + Stranger().string() + "\ntemp-inbound " +
                       (root / "tmp").string() + "\nlog " + (root / "binkd.log").string() +
                       "\nloglevel 4\nconlog 0\npid-file " + (root / "binkd.pid").string() +
                       "\nrescan-delay 1\ncall-delay 1\ntry 1000\n" + extra;
    for (const MailBoard* link : links) {
      text += "node " + link->address + "@fidonet 127.0.0.1:" + std::to_string(link->port) +
              " league-secret\n";
    }
    WriteFile(config, text);
    ::chmod(config.c_str(), 0644);
    binkd = ::fork();
    if (binkd == 0) {
      ::setpgid(0, 0);  // its own group: stopping it stops the children it forks too
      const std::string out = (root / "binkd.out").string();
      FILE* sink = std::freopen(out.c_str(), "w", stdout);
      (void)sink;
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
      as();
      ::execl(kBinkd, "binkd", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(binkd, binkd);
  }

  // Stops the binkd this board started: its process group, politely, then surely.
  void StopMailer() {
    if (binkd <= 0) return;
    ::kill(-binkd, SIGTERM);
    if (!Within([&] { return ::waitpid(binkd, nullptr, WNOHANG) != 0; })) {
      ::kill(-binkd, SIGKILL);
      ::waitpid(binkd, nullptr, 0);
    }
    ::kill(-binkd, SIGKILL);  // children left behind by the group's leader
    binkd = -1;
  }

  // The league's packets of `from` in this board's inbound.
  int PacketsOf(const MailBoard& from) const {
    const std::string key = league::AddressKey(*league::ParseAddress(from.address));
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Inbound())) {
      const std::string file = entry.path().filename().string();
      found += file.ends_with(".crl") && file.find("-" + key + "-") != std::string::npos;
    }
    return found;
  }

  std::string Log() const { return ReadFile(root / "binkd.log"); }

  ~MailBoard() { StopMailer(); }
};

}  // namespace corvreel::testing
