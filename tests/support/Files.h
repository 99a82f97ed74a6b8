// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <map>

namespace korvelin::test {

// A file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The names of a folder's files, hidden ones too, sorted.
inline QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Every file under a folder by its path relative to the folder, with its bytes.
inline std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

// The line every command gives when DIR holds Alice/ and alice/: two folders of one blog.
inline QString caseTwinRefusal(const QString& dir) {
    return QStringLiteral(
               ">文件夹 %1/Alice 和 %1/alice 只有大小写不同，是同一个博客的备份，本次不运行。"
               "请把它们合并为一个文件夹，或把多余的移出 %1。")
        .arg(dir);
}

}  // namespace korvelin::test
