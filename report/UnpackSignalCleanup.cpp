#include "report/UnpackSignalCleanup.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include "common/NativePath.h"

namespace UnpackSignalCleanup {
namespace {
// The marked name, written only while gArmed is false and read by the
// handler only while it is true.
char gPath[PATH_MAX + 1];
std::atomic<bool> gArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

void onSignal(int aSignal) {
  if (gArmed.load(std::memory_order_acquire)) ::unlink(gPath);
  // The handler was reset to the default action when it was called
  // (SA_RESETHAND), and the signal is blocked until it returns: then the
  // process ends by it as it would have without this handler.
  ::raise(aSignal);
}
}  // namespace

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) != 0) continue;
    // Only where the signal would end the process anyway: the handler then
    // changes nothing but the file it removes.
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) ::sigaction(signal, &action, nullptr);
  }
}

TArmed::TArmed(const QString& aPath) {
  const QByteArray bytes = NativePath::ToBytes(aPath);
  if (bytes.size() > PATH_MAX) return;  // such a name could not have been created
  gArmed.store(false, std::memory_order_release);
  std::memcpy(gPath, bytes.constData(), size_t(bytes.size()) + 1);
  gArmed.store(true, std::memory_order_release);
  InstallHandlers();
}

TArmed::~TArmed() { gArmed.store(false, std::memory_order_release); }

}  // namespace UnpackSignalCleanup
