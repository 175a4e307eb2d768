#include "logfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include "programfolders.h"

#include <atomic>

namespace {
// A log names the officials' database and what happened at the meeting:
// for the user who runs the bridge only.
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::atomic<RotatingLogFile *> s_teeFile{nullptr};
std::atomic<QtMessageHandler> s_teePrevious{nullptr};

QLatin1String typeWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QLatin1String("debug");
    case QtInfoMsg:
        return QLatin1String("info");
    case QtWarningMsg:
        return QLatin1String("warning");
    case QtCriticalMsg:
        return QLatin1String("critical");
    case QtFatalMsg:
        return QLatin1String("fatal");
    }
    return QLatin1String("message");
}
} // namespace

RotatingLogFile::RotatingLogFile(const QString &path, qint64 maxBytes, int keptOlderFiles)
    : m_file(path)
    , m_maxBytes(qMax<qint64>(maxBytes, 1))
    , m_keptOlderFiles(qMax(keptOlderFiles, 0))
{
}

QString RotatingLogFile::defaultPath()
{
    return ProgramFolders::logsFolder() + QStringLiteral("/velmora-hytek.log");
}

bool RotatingLogFile::open()
{
    QMutexLocker locker(&m_mutex);
    QDir().mkpath(QFileInfo(m_file.fileName()).absolutePath());
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, kPrivateFile);
}

void RotatingLogFile::writeLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    QMutexLocker locker(&m_mutex);
    if (!m_file.isOpen())
        return;
    // A single line larger than the limit still goes in, alone in its file.
    if (m_file.size() > 0 && m_file.size() + bytes.size() > m_maxBytes)
        rotate();
    m_file.write(bytes);
    m_file.flush();
}

QString RotatingLogFile::olderFileName(int generation) const
{
    return QStringLiteral("%1.%2").arg(m_file.fileName(), QString::number(generation));
}

void RotatingLogFile::rotate()
{
    m_file.close();
    if (m_keptOlderFiles == 0) {
        QFile::remove(m_file.fileName());
    } else {
        QFile::remove(olderFileName(m_keptOlderFiles));
        for (int generation = m_keptOlderFiles - 1; generation >= 1; --generation)
            QFile::rename(olderFileName(generation), olderFileName(generation + 1));
        QFile::rename(m_file.fileName(), olderFileName(1));
    }
    m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, kPrivateFile);
}

LogFileTee::LogFileTee(RotatingLogFile *file)
{
    s_teeFile.store(file);
    m_previous = qInstallMessageHandler(&LogFileTee::handle);
    s_teePrevious.store(m_previous);
}

LogFileTee::~LogFileTee()
{
    qInstallMessageHandler(m_previous);
    s_teeFile.store(nullptr);
}

QString LogFileTee::formatLine(QtMsgType type, const char *category, const QString &message)
{
    const QString when =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    const QLatin1String categoryName(category && *category ? category : "default");
    return QStringLiteral("%1 %2 %3: %4").arg(when, typeWord(type), categoryName, message);
}

void LogFileTee::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (RotatingLogFile *file = s_teeFile.load())
        file->writeLine(formatLine(type, context.category, message));
    // Qt hands back its own default handler when none was installed before.
    if (QtMessageHandler previous = s_teePrevious.load())
        previous(type, context, message);
}
