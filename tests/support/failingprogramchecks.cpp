// Checks that fail on purpose, about a program that dies of a signal after
// saying more than a QVERIFY2 message holds, its crash report last (the line
// in LAST_LINE ends it). tst_programprocess runs one of them by name and reads
// the output as a developer reads a CI log.

#include "programprocess.h"

#include <QTest>

namespace {

const QString kSaysMuchThenCrashes = QStringLiteral(
    "ulimit -c 0; i=1; while [ $i -le 200 ]; do echo \"working, line $i\"; i=$((i + 1)); done >&2; "
    "echo 'velmora-hytek: fatal signal 11 (Segmentation fault)' >&2; "
    "echo '#0 0x00005555 in writeToForbiddenAddress () at crashing.cpp:12' >&2; "
    "printf '%s\\n' \"$1\" >&2; kill -SEGV $$");

} // namespace

class FailingProgramChecks final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkAboutTheProgram();
    void plainCheckWhileItRuns();

private:
    static QStringList crashing();
};

QStringList FailingProgramChecks::crashing()
{
    return {QStringLiteral("-c"), kSaysMuchThenCrashes, QStringLiteral("sh"), qEnvironmentVariable("LAST_LINE")};
}

void FailingProgramChecks::checkAboutTheProgram()
{
    ProgramProcess program(QStringLiteral("/bin/sh"), crashing());
    QVERIFY(program.waitForFinished(20000));
    VERIFY_SHOWING_ERRORS(program, program.endedNormally());
}

// As a test that waits for an answer from a program that has died: the check
// knows nothing of it; the program's report comes as it goes.
void FailingProgramChecks::plainCheckWhileItRuns()
{
    ProgramProcess program(QStringLiteral("/bin/sh"), crashing());
    QVERIFY(program.waitForFinished(20000));
    QVERIFY(program.isRunning());
}

QTEST_GUILESS_MAIN(FailingProgramChecks)
#include "failingprogramchecks.moc"
