// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace korvelin {

// Brings SIGTERM (a logout) and SIGINT (Ctrl-C where the window was started) to the window's
// thread as received(), so that the window stops its runs as closing it does instead of dying
// with them. A second signal ends the program at once with 128 + its number. One object per
// process; the handlers it replaced come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The first signal seen on the window's thread, 0 when none: for a signal that came before
    // anything was connected to received().
    int receivedSignal() const { return signal_; }

Q_SIGNALS:
    void received(int number);

private:
    void readSignal();

    int sockets_[2] = {-1, -1};  // the handler writes to [1]; [0] is watched
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    int signal_ = 0;
};

}  // namespace korvelin
