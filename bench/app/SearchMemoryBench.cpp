// Peak resident memory of the program through a whole search through its window on loopback
// stand-ins: one node-status responder and web server per answering host on 127.0.0.x. With
// "hostile", one more host sends an endless body at full speed, and datagrams from tens of
// thousands of source addresses flood the search port while the window is idle and during the
// search. Prints figures; asserts nothing.
// With 0 answering hosts it is the sweep's pacing through the real window, progress bar included.
// Usage: bench_app_search_memory [ANSWERING_HOSTS] [hostile]   (root: own network namespace)
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "HttpTestServer.h"
#include "MessageBox.h"
#include "ModuleDirectory.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "Search.h"
#include "TestFiles.h"
#include "TrevaskDlg.h"
#include "WindowTexts.h"

namespace {

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes on Linux
}

double ResidentMiB() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

// Sends count node-status-sized datagrams to the search port, each from the next of `senders`
// source addresses in 127.1.0.0/16 (none of them swept), round after round. Returns the number
// sent.
long Flood(long count, int senders, const std::atomic<bool>& stop) {
  std::vector<int> sockets;
  for (int i = 0; i < senders; ++i) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | static_cast<unsigned>(i + 1));
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      if (fd >= 0) close(fd);
      break;
    }
    sockets.push_back(fd);
  }
  sockaddr_in search{};
  search.sin_family = AF_INET;
  search.sin_port = htons(kSearchLocalPort);
  search.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char datagram[100];
  std::memset(datagram, 'n', sizeof datagram);
  long sent = 0;
  for (long i = 0; i < count && !sockets.empty() && !stop; ++i) {
    const int fd = sockets[static_cast<std::size_t>(i) % sockets.size()];
    if (sendto(fd, datagram, sizeof datagram, MSG_DONTWAIT,
               reinterpret_cast<const sockaddr*>(&search), sizeof search) > 0)
      ++sent;
  }
  for (int fd : sockets) close(fd);
  return sent;
}

// Runs the UI thread's events for a while, so that it drains the socket.
void ProcessEventsFor(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

bool SearchCompleted(CTREVASKDlg& dialog) {
  auto* log = qobject_cast<QListWidget*>(dialog.GetDlgItem(kIdLog));
  return log->count() > 0 && log->item(0)->text().toStdString() == kSearchComplete &&
         dialog.GetDlgItem(kIdStartSearch)->isEnabled();
}

}  // namespace

int main(int argc, char** argv) {
  const int hosts = argc > 1 ? std::max(0, std::min(200, std::atoi(argv[1]))) : 20;
  const bool hostile = argc > 2 && std::strcmp(argv[2], "hostile") == 0;
  constexpr long kFloodDatagrams = 200000;
  constexpr int kFloodSenders = 50000;
  if (!EnterOwnNetworkNamespace()) {
    std::printf("skipped: needs root for a private network namespace\n");
    return 0;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("PATH", "/nonexistent", 1);  // the single server found is not handed to a browser
  QApplication application(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SetMessageBoxHandlerForTesting([](const std::string&, const std::string&) {});
  CTempDirectory settings;
  if (!settings.Created()) return 1;
  SetModuleDirectoryForTesting(settings.Path() + "/");
  CreateConfigStore();

  CNodeStatusResponders responders;
  std::vector<std::unique_ptr<CHttpTestServer>> servers;
  for (int host = 0; host < hosts; ++host) {
    const std::string address = "127.0.0." + std::to_string(10 + host);
    responders.Add(address, CNodeStatusResponders::EAnswer::kNodeStatus);
    servers.push_back(std::make_unique<CHttpTestServer>());
    servers.back()->ServeStatus("/tarvolo/version.txt", 200, "1.0.0.1");
    servers.back()->Start(address, 80);
  }
  CHttpTestServer endless;
  if (hostile) {
    responders.Add("127.0.0.250", CNodeStatusResponders::EAnswer::kNodeStatus);
    endless.ServeEndlessBody("/tarvolo/version.txt", 64 * 1024, std::chrono::milliseconds(0));
    endless.Start("127.0.0.250", 80);
  }
  responders.Start();

  const double beforeWindow = PeakResidentMiB();
  const auto start = std::chrono::steady_clock::now();
  {
    CTREVASKDlg dialog;
    dialog.show();
    const double windowOpen = PeakResidentMiB();
    if (hostile) {
      const double idleBefore = ResidentMiB();
      std::atomic<bool> stop{false};
      std::atomic<bool> done{false};
      long sent = 0;
      std::thread flooder([&] {
        sent = Flood(kFloodDatagrams, kFloodSenders, stop);
        done = true;
      });
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!done && std::chrono::steady_clock::now() < limit)
        ProcessEventsFor(std::chrono::milliseconds(50));
      stop = true;
      flooder.join();
      ProcessEventsFor(std::chrono::milliseconds(500));
      std::printf(
          "idle window flooded with %ld datagrams from %d addresses: resident %.1f MiB "
          "before, %.1f MiB after (%+.1f MiB)\n",
          sent, kFloodSenders, idleBefore, ResidentMiB(), ResidentMiB() - idleBefore);
    }
    std::atomic<bool> stopFlood{false};
    long floodedDuringSearch = 0;
    std::thread searchFlooder;
    qobject_cast<QPushButton*>(dialog.GetDlgItem(kIdStartSearch))->click();
    if (hostile) {
      searchFlooder = std::thread(
          [&] { floodedDuringSearch = Flood(kFloodDatagrams, kFloodSenders, stopFlood); });
    }
    const auto limit = start + std::chrono::seconds(120);
    while (!SearchCompleted(dialog) && std::chrono::steady_clock::now() < limit) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (searchFlooder.joinable()) {
      stopFlood = true;
      searchFlooder.join();
      std::printf("flooded during the search with %ld datagrams from %d addresses\n",
                  floodedDuringSearch, kFloodSenders);
    }
    std::printf("answering hosts %d%s, servers listed %d, search %s in %.1f s\n", hosts,
                hostile ? " and one with an endless body" : "",
                qobject_cast<QTableWidget*>(dialog.GetDlgItem(kIdServerList))->rowCount(),
                SearchCompleted(dialog) ? "completed" : "did NOT complete", seconds);
    // The window's own wait per address, 20 ms, over the one /24 of this namespace.
    std::printf("search / nominal sweep waits (254 x 20 ms) = %.4f\n", seconds / (254 * 0.020));
    std::printf(
        "peak resident memory: before the window %.1f MiB, window open %.1f MiB, "
        "after the search %.1f MiB\n",
        beforeWindow, windowOpen, PeakResidentMiB());
  }
  DestroyConfigStore();
  ResetModuleDirectoryForTesting();
  curl_global_cleanup();
  return 0;
}
