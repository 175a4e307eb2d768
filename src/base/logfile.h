#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// A log file that an operator can send after a meeting. Lines are appended and
// flushed one by one, so a crash keeps everything written before it. When the
// next line would make the file larger than maxBytes, the file becomes
// "<name>.1", an older "<name>.1" becomes "<name>.2" and so on; the oldest of
// keptOlderFiles is dropped, so the files never take more than a few MB.
class RotatingLogFile final
{
public:
    static constexpr qint64 kDefaultMaxBytes = 2 * 1024 * 1024;
    static constexpr int kDefaultKeptOlderFiles = 4;

    explicit RotatingLogFile(const QString &path, qint64 maxBytes = kDefaultMaxBytes,
                             int keptOlderFiles = kDefaultKeptOlderFiles);

    // Opens (creating the folder) for appending; false with errorString() set
    // when the file cannot be written.
    bool open();
    // Appends one line (a newline is added). Thread-safe.
    void writeLine(const QString &line);

    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_file.errorString(); }

    // "velmora-hytek.log" in the logs folder (ProgramFolders::logsFolder()).
    static QString defaultPath();

private:
    Q_DISABLE_COPY_MOVE(RotatingLogFile)

    void rotate();
    QString olderFileName(int generation) const;

    QMutex m_mutex;
    QFile m_file;
    qint64 m_maxBytes;
    int m_keptOlderFiles;
};

// Sends every log message that passes the logging rules (QT_LOGGING_RULES) to
// the file as well as to wherever it went before (standard error). One at a
// time: installing a second one replaces the first. The file must outlive it.
class LogFileTee final
{
public:
    explicit LogFileTee(RotatingLogFile *file);
    ~LogFileTee();

    // "2026-06-13 10:15:02.125 warning velmora.database: <message>".
    static QString formatLine(QtMsgType type, const char *category, const QString &message);

private:
    Q_DISABLE_COPY_MOVE(LogFileTee)

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
};
