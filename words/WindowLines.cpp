// SPDX-License-Identifier: GPL-3.0-or-later
#include "words/WindowLines.h"

#include "words/RunLines.h"

namespace korvelin::words {

// Takes the word from backupRun(), so the button and the run's closing lines change together.
QString backupButton() {
    return backupRun();
}
QString albumButton() {
    return QStringLiteral("相册");
}
QString userNameLabel() {
    return QStringLiteral("用户名：");
}

QString makerLink(const QString& home, const QString& shown) {
    // Both values are escaped because the result is HTML; a quote in `home` would otherwise end
    // the href early. The two-argument arg() fills both places in one pass, so a "%2" inside
    // `home` stays literal.
    return QStringLiteral("我的博客：<a href=\"%1\" target=\"_blank\">%2</a>")
        .arg(home.toHtmlEscaped(), shown.toHtmlEscaped());
}

QStringList startNotes(const QString& feedbackPage) {
    return {
        QStringLiteral(">程序不能备份您的私有文章。"),
        QStringLiteral(">含有中文的用户名，请以IE地址栏中的字符串作为准。"),
        QStringLiteral(">相册暂时只能下载默认相册里面的图片。"),
        QStringLiteral(">程序会自动从上一次备份的基础上备份新的文章，如果想全部重新备份，请删掉配置"
                       "文件config.ini。"),
        QStringLiteral(">使用多线程技术，备份更加快速！"),
        QStringLiteral(">问题反馈：") + feedbackPage,
        QString(38, u'='),
    };
}

QString progressCaption(const QString& kind, int done, int found, bool walking, int failed,
                        bool pausing) {
    // The arg() calls run in turn, so `kind` must not contain "%2" or "%3". Kind "备份", 3 of 3,
    // with no flags or failures, gives just "备份 3/3".
    QString text = QStringLiteral("%1 %2/%3").arg(kind).arg(done).arg(found);
    if (walking) text += u'+';
    if (failed > 0) text += QStringLiteral(" 失败 %1").arg(failed);
    if (pausing) text += QStringLiteral(" 等待中");
    return text;
}

}  // namespace korvelin::words
