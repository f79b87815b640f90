/*
 * Reports on the event loop when a given process ends: through a pidfd that turns readable at its
 * end where that system call exists, otherwise by probing the process with a null signal every
 * second. alive() is false when the process could not be found at the start, and no watch is set
 * up then.
 */
#include "platform/ParentWatch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace q9 {

ParentWatch::ParentWatch(qint64 pid, QObject* parent) : QObject(parent), pid_(pid)
{
    if (pid <= 0)
        return;
#ifdef SYS_pidfd_open
    pidfd_ = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd_ >= 0) {
        alive_ = true;
        // Readable once the process has ended.
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            notifier_->setEnabled(false);
            alive_ = false;
            emit ended();
        });
        return;
    }
    if (errno == ESRCH)
        return; // gone already
#endif
    // No pidfd: a look once a second costs nothing worth measuring.
    alive_ = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    if (!alive_)
        return;
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // EPERM means the process exists but may not be signalled, so it still counts as alive.
        if (::kill(pid_t(pid_), 0) == 0 || errno == EPERM)
            return;
        timer->stop();
        alive_ = false;
        emit ended();
    });
    timer->start(1000);
}

ParentWatch::~ParentWatch()
{
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

} // namespace q9
