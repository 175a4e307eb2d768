#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

// A program a test runs as a process of its own, above all the real
// velmora-hytek, started at once and killed when this goes. Its whole
// standard error goes to a file that outlives the suite: a program that dies
// of a signal prints its crash report last, and a QVERIFY2 message is cut at
// about 1 KiB, so the end of what it said would be lost in a message.
//
// The files are in <suite>.stderr/ beside the suite's executable in the
// build tree (build/tests/app/tst_programstop.stderr/), emptied when the
// suite starts, one per program started, named after the test and its row.
// When a test fails while a program runs, whatever the check, the last lines
// of its standard error are shown, one output line each, with the file named.
class ProgramProcess final
{
public:
    enum class Output { Discarded, Read };

    ProgramProcess(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                   Output output = Output::Discarded);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    bool waitForStarted(int timeoutMs = 10000) { return m_process.waitForStarted(timeoutMs); }
    bool waitForFinished(int timeoutMs) { return m_process.waitForFinished(timeoutMs); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    bool sendSignal(int signalNumber);
    // The status it ended with by itself; -1 while it runs, when it did not
    // start, or when a signal ended it.
    int exitCode() const;
    // Ended by itself with status 0: no crash, no sanitizer report.
    bool endedNormally() const { return exitCode() == 0; }

    QString errorsFile() const { return m_errorsFile; }
    // All it has written to standard error so far.
    QByteArray errors() const;
    // Waits, running the event loop, until standard error holds `text` or
    // the program has ended.
    bool waitForErrors(const QByteArray &text, int timeoutMs = 30000);
    // Standard output so far, with Output::Read.
    QByteArray readOutput() { return m_process.readAllStandardOutput(); }

    // For a check about the program that failed: shows the last lines of its
    // standard error and returns a short message saying how it stands and
    // naming the file. Use it through VERIFY_SHOWING_ERRORS.
    QByteArray failureReport();

private:
    QString howItStands() const;

    QProcess m_process;
    const QString m_name;
    const QString m_errorsFile;
    bool m_reported = false;
};

// QVERIFY for a check about a program: on failure its last lines of standard
// error come first, then the failure, whose message names the file with all
// of it. QVERIFY2 would build the message even when the check holds.
#define VERIFY_SHOWING_ERRORS(program, statement)                                                      \
    do {                                                                                               \
        if (statement) {                                                                               \
            if (!QTest::qVerify(true, #statement, "", __FILE__, __LINE__))                             \
                return;                                                                                \
        } else if (!QTest::qVerify(false, #statement, (program).failureReport().constData(), __FILE__, \
                                   __LINE__)) {                                                        \
            return;                                                                                    \
        }                                                                                              \
    } while (false)
