// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The words of the window's table that closes a run of many blogs: its column heads and the
// verdict of a blog never started (the others are the closing lines' verdicts).
namespace korvelin::words {

QString blogsTableUser();
QString blogsTableSaved();
QString blogsTableFailed();
QString blogsTableVerdict();
QString verdictNotStarted();

}  // namespace korvelin::words
