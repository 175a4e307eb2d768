#include "programprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <sys/types.h>

namespace {

constexpr int kLinesShown = 60;

// Beside the suite in the build tree, where it is still there to read after
// a failure, on a CI machine as well; the last run's only.
QString errorsFolder()
{
    static const QString folder = [] {
        const QFileInfo suite(QCoreApplication::applicationFilePath());
        const QString path = suite.absolutePath() + QLatin1Char('/') + suite.fileName() + QStringLiteral(".stderr");
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// "007-stopsPromptlyAndCleanly-while-the-lists-wait-window.velmora-hytek.stderr":
// in the order started, for the test and row that started it.
QString newErrorsFile(const QString &programName)
{
    static int started = 0;
    QString test = QString::fromLatin1(QTest::currentTestFunction() ? QTest::currentTestFunction() : "suite");
    if (QTest::currentDataTag())
        test += QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag());
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.]+"));
    test.replace(unsafe, QStringLiteral("-"));
    test.truncate(120);
    if (test.endsWith(QLatin1Char('-')))
        test.chop(1);
    return QStringLiteral("%1/%2-%3.%4.stderr")
        .arg(errorsFolder(), QString::number(++started).rightJustified(3, QLatin1Char('0')), test, programName);
}

} // namespace

ProgramProcess::ProgramProcess(const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment, Output output)
    : m_name(QFileInfo(program).fileName())
    , m_errorsFile(newErrorsFile(m_name))
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardErrorFile(m_errorsFile);
    // A pipe nobody reads would stop the program once it is full.
    if (output == Output::Discarded)
        m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start();
}

ProgramProcess::~ProgramProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Whatever check failed, what the program said may tell why.
    if (QTest::currentTestFailed() && !m_reported)
        failureReport();
}

bool ProgramProcess::sendSignal(int signalNumber)
{
    return isRunning() && ::kill(pid_t(m_process.processId()), signalNumber) == 0;
}

int ProgramProcess::exitCode() const
{
    if (m_process.state() != QProcess::NotRunning || m_process.error() == QProcess::FailedToStart
        || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QByteArray ProgramProcess::errors() const
{
    QFile file(m_errorsFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ProgramProcess::waitForErrors(const QByteArray &text, int timeoutMs)
{
    // Once it has ended, the file holds all it will ever say.
    const bool said = QTest::qWaitFor(
        [&] { return errors().contains(text) || m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return said && errors().contains(text);
}

QByteArray ProgramProcess::failureReport()
{
    m_reported = true;
    QByteArrayList lines = errors().split('\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    const qsizetype first = qMax<qsizetype>(0, lines.size() - kLinesShown);
    qInfo("%s; the last %lld of its %lld lines of standard error, all of it in %s:", qPrintable(howItStands()),
          static_cast<long long>(lines.size() - first), static_cast<long long>(lines.size()),
          qPrintable(m_errorsFile));
    for (qsizetype i = first; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        qInfo("| %s", line.constData());
    }
    return (howItStands() + QStringLiteral("; its standard error is in %1 (the last lines above)").arg(m_errorsFile))
        .toLocal8Bit();
}

QString ProgramProcess::howItStands() const
{
    if (m_process.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 did not start: %2").arg(m_name, m_process.errorString());
    if (m_process.state() != QProcess::NotRunning)
        return QStringLiteral("%1 is running").arg(m_name);
    if (m_process.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("%1 died of signal %2 (%3)")
            .arg(m_name, QString::number(m_process.exitCode()),
                 QString::fromLocal8Bit(::strsignal(m_process.exitCode())));
    }
    return QStringLiteral("%1 ended with status %2").arg(m_name, QString::number(m_process.exitCode()));
}
