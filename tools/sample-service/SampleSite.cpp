// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleSite.h"

#include <zlib.h>

#include <QCryptographicHash>
#include <QtEndian>

namespace korvelin::sample {

namespace {

// Builds made-up blog content: article texts, album links and the bytes of their pictures. Ids,
// texts, file names and most picture bytes come from SHA-1 digests of the user, number, id or
// path, with no clock or random source, so the same arguments give the same site. generateUser()
// drives the other functions and puts picture bytes into the caller's map; articleBody() later
// wraps an article's content, making the text from its id when there is none.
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

// Writes length, type, data and CRC, in PNG order. The length counts only the data, while the CRC
// covers type and data, so the two are worked out from different buffers.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    QByteArray chunk(type, 4);
    chunk += data;
    uchar length[4], crc[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()))),
        crc);
    png.append(reinterpret_cast<const char*>(length), 4);
    png += chunk;
    png.append(reinterpret_cast<const char*>(crc), 4);
}

}  // namespace

QByteArray samplePng(int width, int height, quint32 rgb) {
    // IHDR is 13 bytes: width, height, then five single bytes; the last three stay zero for
    // deflate, standard filtering and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            rows += char((rgb >> 16) & 0xFF);
            rows += char((rgb >> 8) & 0xFF);
            rows += char(rgb & 0xFF);
        }
    }
    // compressBound() is the worst case, so compress() has room; packedSize goes in as the
    // capacity and comes back as the length used.
    QByteArray packed(int(compressBound(uLong(rows.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()));
    packed.resize(qsizetype(packedSize));
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

QString generatedContent(const QString& id) {
    const QByteArray seed = digest(id);
    QString body;
    // 6 to 15 paragraphs: a first byte of 47 gives 6 + 7 = 13.
    const int paragraphs = 6 + uchar(seed[0]) % 10;
    for (int p = 0; p < paragraphs; ++p) {
        body += QStringLiteral("<p>");
        // p + s reaches at most 14 + 5 = 19, within the 20 bytes of a SHA-1 digest. With p = 3 and
        // s = 2, a value of 40 in seed[5] gives 42 % 6 = 0, the first sentence.
        for (int s = 0; s < 6; ++s)
            body += kSentences[(uchar(seed[(p + s) % seed.size()]) + s) % kSentences.size()];
        body += QStringLiteral("</p>\r\n");
    }
    return body;
}

SampleUser generateUser(const QString& user, int articles, int pictures,
                        std::map<std::string, QByteArray>& files, bool articlePictures,
                        int ownPictures) {
    SampleUser site;
    site.articles.reserve(articles);
    for (int i = articles; i >= 1; --i) {  // newest first: the highest number on top
        // Depends on user and number alone, so a bigger blog of the same user keeps the ids of its
        // lower numbers.
        const QString id = QString::fromLatin1(digest(user + QString::number(i)).toHex().left(24));
        QString content;
        if (articlePictures) {
            // Its own picture by a relative address, the topic's by an absolute path.
            const QByteArray seed = digest(id);
            const QString own = QStringLiteral("photo/%1.png").arg(id);
            const QString shared = QStringLiteral("photo/topic%1.png").arg(i % kTopics.size());
            files[QStringLiteral("/%1/%2").arg(user, own).toStdString()] =
                samplePng(64, 48, (uchar(seed[0]) << 16) | (uchar(seed[1]) << 8) | uchar(seed[2]));
            // Articles 3 and 13 share topic3.png; the later one in the loop stores the same bytes
            // again.
            files[QStringLiteral("/%1/%2").arg(user, shared).toStdString()] =
                samplePng(32, 32, 0x4B2A86 + 0x101010 * quint32(i % kTopics.size()));
            // From /{user}/blog/item/{id}.html, ../../ leads back to /{user}/, under which the
            // picture was stored.
            content = generatedContent(id) +
                      QStringLiteral("<p><img src=\"../../%1\" alt=\"\"> <img src=\"/%2/%3\"></p>")
                          .arg(own, user, shared);
        }
        if (ownPictures > 0) {
            // Content that is not empty turns off the fallback in articleBody(), so the text has
            // to be put in before the pictures.
            if (content.isEmpty()) content = generatedContent(id);
            content += QStringLiteral("<p>");
            for (int k = 1; k <= ownPictures; ++k) {
                const QString path = QStringLiteral("/%1/photo/%2_%3.png").arg(user, id).arg(k);
                // 8 × 8 pixels of a colour of its own: about 80 bytes, cheap enough for thousands.
                const QByteArray seed = digest(path);
                files[path.toStdString()] = samplePng(
                    8, 8, (uchar(seed[0]) << 16) | (uchar(seed[1]) << 8) | uchar(seed[2]));
                content += QStringLiteral("<img src=\"%1\">").arg(path);
            }
            content += QStringLiteral("</p>");
        }
        site.articles.append(
            {id, QStringLiteral("第%1篇 %2").arg(i).arg(kTopics[i % kTopics.size()]), content});
    }
    for (int i = 1; i <= pictures; ++i) {
        const QByteArray hash = digest(user + QStringLiteral("pic") + QString::number(i));
        const QString name = QString::fromLatin1(hash.toHex().left(24)) + QStringLiteral(".jpg");
        site.albumLinks.append(QStringLiteral("/%1/abpic/item/%2").arg(user, name));
        // Binary content with NUL bytes, a JPEG-like header, a few kilobytes.
        QByteArray bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
        // Sizes run from 2048 to 6128 bytes: a first hash byte of 0x10 gives 2048 + 256 = 2304.
        // The factor k + 1 keeps the 20-byte hash from simply repeating.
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
    const QString date = article.date.isEmpty()
                             ? QString()
                             : QStringLiteral("<div class=date>%1</div>").arg(article.date);
    // The two closing tags end blog_text and then m_blog; the optional date stands between their
    // openings.
    return QStringLiteral("<div id=m_blog class=modbox>") + date +
           QStringLiteral("\r\n<div id=blog_text class=cnt>") + content +
           QStringLiteral("</div>\r\n</div>\r\n");
}

}  // namespace korvelin::sample
