// SPDX-License-Identifier: GPL-3.0-or-later
#include "Connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvelin::sample {

namespace {

// httplib hides its connections; find ours by its local and peer ports.
int findConnection(int localPort, int remotePort) {
    for (int fd = 3; fd < 65536; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t len = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
        if (local.sin_family != AF_INET || ntohs(local.sin_port) != localPort) continue;
        len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 &&
            ntohs(peer.sin_port) == remotePort)
            return fd;
    }
    return -1;
}

}  // namespace

// Disconnecting with AF_UNSPEC aborts the connection.
void resetConnection(int localPort, int remotePort) {
    const int fd = findConnection(localPort, remotePort);
    if (fd < 0) return;
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    if (connect(fd, &unspec, sizeof unspec) != 0) shutdown(fd, SHUT_RDWR);
}

}  // namespace korvelin::sample
