#include "SampleSite.h"

#include <QCryptographicHash>

namespace korvelin::sample {

namespace {

const QStringList kTopics = {
    QStringLiteral("春天的故事"),     QStringLiteral("读书笔记"),
    QStringLiteral("旅行日记：西湖"), QStringLiteral("编程心得"),
    QStringLiteral("周末随想"),       QStringLiteral("电影《长安》观后感"),
    QStringLiteral("家乡的味道"),     QStringLiteral("Q&A 答读者问"),
    QStringLiteral("雨夜"),           QStringLiteral("关于 C++ 的一点思考"),
};

const QStringList kSentences = {
    QStringLiteral("今天的天气很好，阳光洒在窗台上。"),
    QStringLiteral("我们在湖边走了很久，谈起了小时候的事情。"),
    QStringLiteral("这本书讲的是一个普通人如何面对生活的变化。"),
    QStringLiteral("晚上回家的路上，街灯一盏一盏地亮了起来。"),
    QStringLiteral("写程序和写文章一样，都需要耐心和反复修改。"),
    QStringLiteral("朋友说，慢慢来，比较快。"),
};

QByteArray digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
}

}  // namespace

QString generatedContent(const QString& id) {
    const QByteArray seed = digest(id);
    QString body;
    const int paragraphs = 6 + uchar(seed[0]) % 10;
    for (int p = 0; p < paragraphs; ++p) {
        body += QStringLiteral("<p>");
        for (int s = 0; s < 6; ++s)
            body += kSentences[(uchar(seed[(p + s) % seed.size()]) + s) % kSentences.size()];
        body += QStringLiteral("</p>\r\n");
    }
    return body;
}

SampleUser generateUser(const QString& user, int articles, int pictures,
                        std::map<std::string, QByteArray>& files) {
    SampleUser site;
    site.articles.reserve(articles);
    for (int i = articles; i >= 1; --i) {  // newest first: the highest number on top
        const QString id = QString::fromLatin1(digest(user + QString::number(i)).toHex().left(24));
        site.articles.append(
            {id, QStringLiteral("第%1篇 %2").arg(i).arg(kTopics[i % kTopics.size()]), QString()});
    }
    for (int i = 1; i <= pictures; ++i) {
        const QByteArray hash = digest(user + QStringLiteral("pic") + QString::number(i));
        const QString name = QString::fromLatin1(hash.toHex().left(24)) + QStringLiteral(".jpg");
        site.albumLinks.append(QStringLiteral("/%1/abpic/item/%2").arg(user, name));
        // Binary content with NUL bytes, a JPEG-like header, a few kilobytes.
        QByteArray bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
        for (int k = 0; bytes.size() < 2048 + (uchar(hash[0]) << 4); ++k)
            bytes.append(char((hash[k % hash.size()] * (k + 1)) & 0xFF));
        files[QStringLiteral("/%1/pic/item/%2").arg(user, name).toStdString()] = bytes;
    }
    return site;
}

}  // namespace korvelin::sample

namespace korvelin::sample {

QString articleBody(const SampleArticle& article) {
    const QString content =
        article.content.isEmpty() ? generatedContent(article.id) : article.content;
    return QStringLiteral(
               "<div id=m_blog class=modbox><div class=date>2026-12-01 08:00</div>"
               "\r\n<div id=blog_text class=cnt>") +
           content + QStringLiteral("</div>\r\n</div>\r\n");
}

}  // namespace korvelin::sample
