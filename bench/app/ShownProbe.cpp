// The program's start-up as it is, with one addition: when its window is first shown, the time
// (CLOCK_MONOTONIC, nanoseconds) goes to standard output and the window is closed.
// Usage: bench_app_shown_probe SETTINGS_DIRECTORY   (run by bench_app_startup)
#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "ModuleDirectory.h"
#include "TrevaskApp.h"

namespace {

class CShownReporter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog != nullptr && event->type() == QEvent::Show && !m_reported) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fflush(stdout);
      m_reported = true;
      QTimer::singleShot(0, dialog, &QDialog::reject);
    }
    return false;
  }

 private:
  bool m_reported = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SetModuleDirectoryForTesting(std::string(argv[1]) + "/");
  QApplication application(argc, argv);
  CShownReporter reporter;
  application.installEventFilter(&reporter);
  CTREVASKApp theApp;
  theApp.InitInstance();
  return 0;
}
