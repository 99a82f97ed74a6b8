// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace korvelin::test {

struct CliResult {
    int exitCode;
    QStringList lines;  // stdout, one entry per line
    QString errors;
    // stderr, one entry per line: failures, notices and the summary.
    QStringList errorLines() const { return errors.split(u'\n', Qt::SkipEmptyParts); }
};

// The environment korvelin-cli runs in: English, and an empty folder for the user's settings
// file, so that the tester's own settings never count; then `overrides` (an empty value
// removes the variable).
inline QProcessEnvironment cliEnvironment(const QList<QPair<QString, QString>>& overrides = {}) {
    static const QTemporaryDir userConfig;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), userConfig.path());
    for (const auto& [name, value] : overrides) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    return env;
}

// Runs korvelin-cli to the end; `inChild` runs in the child before exec (limits, signals).
inline CliResult runCli(const QStringList& args, std::function<void()> inChild = {},
                        const QProcessEnvironment& environment = cliEnvironment()) {
    QProcess p;
    p.setProgram(QStringLiteral(KORVELIN_CLI));
    p.setArguments(args);
    p.setProcessEnvironment(environment);
    if (inChild) p.setChildProcessModifier(inChild);
    p.start();
    p.waitForFinished(120'000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return {p.exitCode(), out.split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace korvelin::test
