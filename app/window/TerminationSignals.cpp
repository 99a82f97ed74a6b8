// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace korvelin {

namespace {

// Only what a signal handler may touch.
volatile std::sig_atomic_t writeEnd = -1;
volatile std::sig_atomic_t firstSignal = 0;

void onTerminationSignal(int number) {
    // A second signal does not wait for the event loop, which may be stuck. _exit() may be called
    // in a signal handler, while exit() would run destructors and exit handlers; SIGINT, number 2,
    // ends with status 130.
    if (firstSignal != 0) _exit(128 + number);
    firstSignal = number;
    // write() can change errno under the code that was interrupted, which may be about to read it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0)
        return;  // no watcher: the signals keep their default ending
    // Set before the handlers are installed, so that the first signal already finds a socket to
    // write to.
    writeEnd = sockets_[1];
    firstSignal = 0;
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
}

TerminationSignals::~TerminationSignals() {
    // The socket pair was never made, so no handler was installed and there is nothing to restore.
    if (sockets_[0] < 0) return;
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    writeEnd = -1;
    firstSignal = 0;
    // The notifier goes before the socket it watches is closed; left to QObject's child cleanup,
    // it would outlive the descriptor.
    delete notifier_;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void TerminationSignals::readSignal() {
    unsigned char byte = 0;
    if (::read(sockets_[0], &byte, 1) != 1) return;
    if (signal_ != 0) return;
    signal_ = byte;
    Q_EMIT received(signal_);
}

}  // namespace korvelin
