#pragma once
// The printing tests read their printouts with the host's tools (poppler, the CUPS clients). A
// Windows test program runs under Wine on that host: a path the tests pass as "/tmp/..." means
// the same file on both sides, and one with a drive ("C:/users/...") is turned into the host's.
// Wine starts a Unix program given by its full path, but hands it none of the caller's pipes and
// reports it finished at once: there the tool runs under the host's shell, which writes its
// output and then its exit status into files that the test reads.
#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#endif

namespace tavelo::testing {

#ifdef _WIN32
// The host's path of a Windows path, by Wine's own mapping; other arguments stay as they are.
inline QString HostPath(const QString& arg) {
    if (arg.size() < 3 || !arg[0].isLetter() || arg[1] != ':' || (arg[2] != '/' && arg[2] != '\\')) return arg;
    using ToUnix = char* (*)(LPCWSTR);
    static const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return arg;
    char* unix = toUnix(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(arg).utf16()));
    if (!unix) return arg;
    const QString path = QString::fromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}
#endif

// What the tool wrote on its standard output; empty when it did not finish within 30 s.
inline QByteArray RunHostTool(const QString& program, const QStringList& args) {
#ifdef _WIN32
    const auto quoted = [](QString word) { return "'" + word.replace("'", R"('\'')") + "'"; };
    // Process ids under Wine repeat from one test program to the next.
    const QString base =
        QStringLiteral("/tmp/tavelo-host-tool-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    QString script = quoted(program);
    for (const QString& arg : args) script += " " + quoted(HostPath(arg));
    script += QStringLiteral(" >%1.out 2>/dev/null; echo $? >%1.tmp && mv %1.tmp %1.rc").arg(base);
    QByteArray output;
    if (QProcess::startDetached(QStringLiteral("Z:/usr/bin/sh"), {"-c", script})) {
        QFile done("Z:" + base + ".rc");
        for (QDeadlineTimer deadline(30000); !done.exists() && !deadline.hasExpired();) QThread::msleep(20);
        QFile out("Z:" + base + ".out");
        if (done.exists() && out.open(QIODevice::ReadOnly)) output = out.readAll();
    }
    QFile::remove("Z:" + base + ".out");
    QFile::remove("Z:" + base + ".rc");
    return output;
#else
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000)) return {};
    return process.readAllStandardOutput();
#endif
}

// A short mark for a test's print jobs, different in each test program (process ids repeat under
// Wine): "m", digits, "x".
inline QString PrintoutMark() {
    static const QString mark = QStringLiteral("m%1x").arg(QRandomGenerator::global()->bounded(1000000));
    return mark;
}

inline QString RunHostToolText(const QString& program, const QStringList& args) {
    return QString::fromLocal8Bit(RunHostTool(program, args));
}

}  // namespace tavelo::testing
