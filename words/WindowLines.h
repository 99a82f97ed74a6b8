// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The window's own Chinese texts: its controls, the notes it opens with and its caption's
// figures. The lines of a run come from the run's own catalogue, as on the command line.
namespace korvelin::words {

QString backupButton();
QString albumButton();
QString userNameLabel();
// The maker's link under the log: `home` opens, `shown` is what the link reads.
QString makerLink(const QString& home, const QString& shown);
// The notes the log opens with, ending in a rule; `feedbackPage` where problems go.
QStringList startNotes(const QString& feedbackPage);
// The caption's figures while a run goes: "备份 120/500+ 失败 2 等待中".
QString progressCaption(const QString& kind, int done, int found, bool walking, int failed,
                        bool pausing);

}  // namespace korvelin::words
