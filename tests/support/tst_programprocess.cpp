// What the suites that run a program show of it when a check fails: the end
// of its standard error, where the crash report of a program that died of a
// signal is, whole and line by line, and the file that keeps all of it.

#include "programprocess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

const QString kFailingChecks = QStringLiteral(VELMORA_FAILING_CHECKS);
const QByteArray kLastLine = "#9 0x00007f3a in main (argc=5) at src/app/main.cpp:214: the end of the report";

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProgramProcess final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureShowsTheEndOfWhatACrashedProgramSaid_data();
    void failureShowsTheEndOfWhatACrashedProgramSaid();
    void killedWhenItGoesWithWhatItSaidKept();
};

void TestProgramProcess::failureShowsTheEndOfWhatACrashedProgramSaid_data()
{
    QTest::addColumn<QString>("check");
    QTest::newRow("a check about the program") << QStringLiteral("checkAboutTheProgram");
    QTest::newRow("a plain check while it runs") << QStringLiteral("plainCheckWhileItRuns");
}

void TestProgramProcess::failureShowsTheEndOfWhatACrashedProgramSaid()
{
    QFETCH(QString, check);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LAST_LINE"), QString::fromLatin1(kLastLine));
    ProgramProcess checks(kFailingChecks, {check}, environment, ProgramProcess::Output::Read);
    VERIFY_SHOWING_ERRORS(checks, checks.waitForFinished(60000));
    // A suite's status is the number of its tests that failed.
    VERIFY_SHOWING_ERRORS(checks, checks.exitCode() == 1);
    const QByteArray output = checks.readOutput();
    const QByteArrayList lines = output.split('\n');

    // The failure says how the program ended and names the file.
    const QByteArray failPrefix = "FAIL!  : FailingProgramChecks::" + check.toLatin1() + "() ";
    const auto fail = std::find_if(lines.cbegin(), lines.cend(),
                                   [&](const QByteArray &line) { return line.startsWith(failPrefix); });
    QVERIFY2(fail != lines.cend(), output.constData());
    if (check == QLatin1String("checkAboutTheProgram"))
        QVERIFY2(fail->contains("sh died of signal 11 (Segmentation fault)"), fail->constData());
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral(" in (/\\S+\\.stderr)")).match(QString::fromLocal8Bit(output));
    QVERIFY2(named.hasMatch(), output.constData());
    const QByteArray kept = fileContents(named.captured(1));
    QVERIFY2(kept.startsWith("working, line 1\n"), named.captured(1).toLocal8Bit().constData());
    QVERIFY2(kept.endsWith("\n" + kLastLine + "\n"), named.captured(1).toLocal8Bit().constData());

    // The end of the file, each line whole on an output line of its own, in
    // order, the last line last.
    const QByteArray shownPrefix = "QINFO  : FailingProgramChecks::" + check.toLatin1() + "() | ";
    QByteArrayList shown;
    for (const QByteArray &line : lines) {
        if (line.startsWith(shownPrefix))
            shown.append(line.mid(shownPrefix.size()));
    }
    QByteArrayList keptLines = kept.split('\n');
    keptLines.removeLast();
    QVERIFY2(shown.size() >= 50, output.constData());
    QCOMPARE(shown, keptLines.mid(keptLines.size() - shown.size()));
    QCOMPARE(shown.constLast(), kLastLine);
}

// However the test ends, the program does not outlive it; what it said stays.
void TestProgramProcess::killedWhenItGoesWithWhatItSaidKept()
{
    qint64 pid = 0;
    QString file;
    {
        ProgramProcess sleeper(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("echo asleep >&2; exec sleep 600")});
        VERIFY_SHOWING_ERRORS(sleeper, sleeper.waitForErrors("asleep"));
        pid = sleeper.processId();
        file = sleeper.errorsFile();
    }
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    QCOMPARE(errno, ESRCH);
    QCOMPARE(fileContents(file), QByteArray("asleep\n"));
}

QTEST_GUILESS_MAIN(TestProgramProcess)
#include "tst_programprocess.moc"
