#include "run/UserName.h"

namespace korvelin {

QString trimUserName(QStringView typed) {
    qsizetype begin = 0;
    qsizetype end = typed.size();
    while (begin < end && typed[begin].unicode() <= 0x20) ++begin;
    while (end > begin && typed[end - 1].unicode() <= 0x20) --end;
    return typed.mid(begin, end - begin).toString();
}

std::optional<QString> refusalOf(QStringView name) {
    if (name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(QChar(0)))
        return QStringLiteral(">用户名“%1”不能用作文件夹名（不能是 . 或 ..，不能含 / 或 \\）。")
            .arg(name.toString().remove(QChar(0)));
    return std::nullopt;
}

}  // namespace korvelin
