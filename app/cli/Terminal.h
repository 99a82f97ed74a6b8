// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

namespace korvelin::cli {

// What a status line needs from a terminal: the bytes that move to the start of the line and
// clear it, and the current width, so that the line never wraps (a wrapped line can no longer
// be cleared in place).
struct LineControls {
    QByteArray clearLine;
    std::function<int()> width;  // in columns
};

// The controls of the terminal on fd, from its terminfo entry; nothing when fd is not a
// terminal, TERM is unset, "dumb" or unknown, or the terminal cannot clear to the end of a line.
std::optional<LineControls> terminalControls(int fd);

}  // namespace korvelin::cli
