// Peak resident memory of the program through a whole search through its window on loopback
// stand-ins: one node-status responder and web server per answering host on 127.0.0.x. Prints
// figures; asserts nothing.
// Usage: bench_app_search_memory [ANSWERING_HOSTS]   (root: it makes its own network namespace)
#include <curl/curl.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "HttpTestServer.h"
#include "MessageBox.h"
#include "ModuleDirectoryForTesting.h"
#include "NodeStatusResponders.h"
#include "PrivateNetwork.h"
#include "Search.h"
#include "TrevaskDlg.h"

namespace {

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kibibytes on Linux
}

bool SearchCompleted(CTREVASKDlg& dialog) {
  auto* log = qobject_cast<QListWidget*>(dialog.GetDlgItem(kIdLog));
  return log->count() > 0 && log->item(0)->text().toStdString() == kSearchComplete &&
         dialog.GetDlgItem(kIdStartSearch)->isEnabled();
}

}  // namespace

int main(int argc, char** argv) {
  const int hosts = argc > 1 ? std::max(1, std::min(200, std::atoi(argv[1]))) : 20;
  if (!EnterOwnNetworkNamespace()) {
    std::printf("skipped: needs root for a private network namespace\n");
    return 0;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("PATH", "/nonexistent", 1);  // the single server found is not handed to a browser
  QApplication application(argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SetMessageBoxHandlerForTesting([](const std::string&, const std::string&) {});
  char pattern[] = "/tmp/trevask-bench-memory-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  SetModuleDirectoryForTesting(std::string(pattern) + "/");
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
  responders.Start();

  const double beforeWindow = PeakResidentMiB();
  const auto start = std::chrono::steady_clock::now();
  {
    CTREVASKDlg dialog;
    dialog.show();
    const double windowOpen = PeakResidentMiB();
    qobject_cast<QPushButton*>(dialog.GetDlgItem(kIdStartSearch))->click();
    const auto limit = start + std::chrono::seconds(120);
    while (!SearchCompleted(dialog) && std::chrono::steady_clock::now() < limit) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("answering hosts %d, servers listed %d, search %s in %.1f s\n", hosts,
                qobject_cast<QTableWidget*>(dialog.GetDlgItem(kIdServerList))->rowCount(),
                SearchCompleted(dialog) ? "completed" : "did NOT complete", seconds);
    std::printf(
        "peak resident memory: before the window %.1f MiB, window open %.1f MiB, "
        "after the search %.1f MiB\n",
        beforeWindow, windowOpen, PeakResidentMiB());
  }
  DestroyConfigStore();
  ResetModuleDirectoryForTesting();
  std::filesystem::remove_all(pattern);
  curl_global_cleanup();
  return 0;
}
