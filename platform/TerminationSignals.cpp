/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Qt signal requested(): the handler only writes the
 * signal number as one byte to a socket pair, and a notifier on the read end emits it from the
 * event loop.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace q9 {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signo)
{
    const int saved = errno;
    // A second one while the first is handled: the default action, now.
    std::signal(signo, SIG_DFL);
    const unsigned char b = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &b, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // The pair is created only while none exists, then shared by every later watch in the process.
    if (pipeFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int s : kSignals)
        std::signal(s, SIG_DFL);
}

void TerminationSignals::readPending()
{
    unsigned char b = 0;
    // Reads until the non-blocking end is empty, one emission per byte received.
    while (::read(pipeFds[0], &b, 1) == 1)
        emit requested(int(b));
}

} // namespace q9
