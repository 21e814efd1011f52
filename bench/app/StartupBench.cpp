// Time from process start to the window shown: with no remembered server, and with five
// remembered servers that never answer (listeners on loopback addresses of a private network
// namespace that take the connection but never accept it, so every probe runs into its time
// limit), and with hundreds of dead or broken entries. Prints figures; asserts nothing.
// Usage: bench_app_startup [RUNS]   (root: it makes its own network namespace)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "ModuleDirectory.h"
#include "PrivateNetwork.h"
#include "SavedServers.h"
#include "TestFiles.h"

extern char** environ;

namespace {

long long MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A listener that never accepts: the kernel completes the handshake, the request is taken in
// and nothing ever answers. Left open until the process ends.
bool ListenWithoutAnswering(const std::string& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(80);
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  return bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
         listen(fd, 128) == 0;
}

void Remember(const std::string& directory, const std::vector<std::string>& urls) {
  SetModuleDirectoryForTesting(directory + "/");
  if (!urls.empty()) SaveServers(urls);
  ResetModuleDirectoryForTesting();
}

// Seconds from spawning the probe to its window shown; negative when it did not report.
double TimeToWindow(const std::string& probe, const std::string& directory) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  std::string program = probe;
  std::string argument = directory;
  char* argv[] = {program.data(), argument.data(), nullptr};
  const long long start = MonotonicNanoseconds();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  std::string output;
  char buffer[64];
  for (ssize_t got; spawned == 0 && (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (output.empty()) return -1;
  return static_cast<double>(std::stoll(output) - start) / 1e9;
}

void Report(const char* scenario, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  std::printf("%-46s runs %zu  min %.3f s  median %.3f s  max %.3f s\n", scenario, seconds.size(),
              seconds.front(), seconds[seconds.size() / 2], seconds.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!EnterOwnNetworkNamespace()) {
    std::printf("skipped: needs root for a private network namespace\n");
    return 0;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string probe =
      (std::filesystem::path(argv[0]).parent_path() / "bench_app_shown_probe").string();
  const CTempDirectory settings;
  if (!settings.Created()) return 1;
  const std::string& directory = settings.Path();

  struct Scenario {
    const char* name;
    std::vector<std::string> remembered;
  };
  std::vector<std::string> dead;
  for (int host = 61; host <= 65; ++host) {
    const std::string address = "127.0.0." + std::to_string(host);
    if (!ListenWithoutAnswering(address)) return 1;
    dead.push_back("http://" + address + "/tarvolo");
  }
  std::vector<std::string> many;
  for (int i = 0; i < 200; ++i) many.push_back(dead[i % dead.size()] + "?" + std::to_string(i));
  for (int i = 0; i < 100; ++i) many.push_back("not a url " + std::to_string(i));
  const Scenario scenarios[] = {{"time to window, no remembered server", {}},
                                {"time to window, five dead remembered servers", dead},
                                {"time to window, 200 dead + 100 broken entries", many}};
  std::printf("platform %s, probe %s\n", getenv("QT_QPA_PLATFORM"), probe.c_str());
  for (const Scenario& scenario : scenarios) {
    std::filesystem::remove(directory + "/conf.dat");
    Remember(directory, scenario.remembered);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
      const double elapsed = TimeToWindow(probe, directory);
      if (elapsed >= 0) seconds.push_back(elapsed);
    }
    if (seconds.empty()) {
      std::printf("%-46s no run reported its window\n", scenario.name);
      continue;
    }
    Report(scenario.name, seconds);
  }
  return 0;
}
