// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/FleetLines.h"

namespace korvelin::words {

// Supplies the fixed Chinese words of the table that closes a run of many blogs: four column heads
// and one verdict.
QString blogsTableUser() {
    return QStringLiteral("用户");
}
QString blogsTableSaved() {
    return QStringLiteral("保存");
}
QString blogsTableFailed() {
    return QStringLiteral("失败");
}
QString blogsTableVerdict() {
    return QStringLiteral("结果");
}
QString verdictNotStarted() {
    return QStringLiteral("未开始");
}

}  // namespace korvelin::words
