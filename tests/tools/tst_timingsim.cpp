#include "pseudoterminal.h"

#include <QProcess>
#include <QtTest>

// timing-sim judges a bridge from outside: here it talks to a scripted peer
// on a pseudo-terminal, which answers well, badly or not at all.
class TestTimingSim final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judgesTheReply_data();
    void judgesTheReply();
    void playsAScriptAndCountsFailures();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
};

namespace {

const QString kTimingSim = QStringLiteral(TIMING_SIM_PATH);

QByteArray withChecksum(const QByteArray &commandAndData, const QByteArray &digits = {})
{
    QByteArray packet = QByteArray("\x01") + commandAndData + "\x03" "CHK=";
    quint32 sum = 0;
    for (const char byte : packet)
        sum += quint8(byte);
    packet += digits.isEmpty() ? QByteArray::number(sum, 16).toUpper().rightJustified(8, '0') : digits;
    return packet + "\x04";
}

struct Run
{
    int exitCode = -1;
    QByteArray output;
    QByteArray request;
};

// Starts timing-sim on the pseudo-terminal, answers its first request with
// `reply` (nothing when empty) and waits for it to finish.
Run runAgainstPeer(const QStringList &arguments, const QByteArray &reply)
{
    PseudoTerminal line;
    Run run;
    if (!line.isValid())
        return run;
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(kTimingSim, QStringList{QStringLiteral("--device"), line.slavePath(),
                                      QStringLiteral("--timeout"), QStringLiteral("800")}
                              + arguments);
    if (!sim.waitForStarted(5000))
        return run;
    run.request = line.read(5000, QByteArray("\x04"));
    if (!reply.isEmpty())
        line.write(reply);
    sim.waitForFinished(10000);
    run.exitCode = sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
    run.output = sim.readAll();
    return run;
}

} // namespace

void TestTimingSim::judgesTheReply_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("expectedRequest");
    QTest::addColumn<int>("expectedExit");
    QTest::addColumn<QByteArray>("expectedOutput");

    const QStringList whm{QStringLiteral("WHM")};
    QTest::newRow("plain reply accepted")
        << whm << QByteArray("\x01WHR\x02Velmora - Hytek\x04") << QByteArray("\x01WHM\x02\x04") << 0
        << QByteArray("<< WHR Velmora - Hytek");
    QTest::newRow("checksum verified")
        << QStringList{QStringLiteral("RFL"), QStringLiteral("1,1,1\\r")} << withChecksum("ROK\x02")
        << QByteArray("\x01RFL\x02" "1,1,1\r\x04") << 0 << QByteArray("[CHK=00000205 ok]");
    QTest::newRow("wrong checksum fails")
        << whm << withChecksum("HMM\x02Velmora", "00000001") << QByteArray("\x01WHM\x02\x04") << 1
        << QByteArray("WRONG");
    QTest::newRow("checksum with too few digits fails")
        << whm << withChecksum("HMM\x02x", "1F") << QByteArray("\x01WHM\x02\x04") << 1
        << QByteArray("malformed reply");
    QTest::newRow("reply without STX fails")
        << whm << QByteArray("\x01WHR\x04") << QByteArray("\x01WHM\x02\x04") << 1
        << QByteArray("malformed reply");
    QTest::newRow("no reply fails")
        << whm << QByteArray() << QByteArray("\x01WHM\x02\x04") << 1 << QByteArray("no reply within");
    QTest::newRow("silence expected and kept")
        << QStringList{QStringLiteral("--no-reply"), QStringLiteral("NXE"), QStringLiteral("3,1,2")}
        << QByteArray() << QByteArray("\x01NXE\x02" "3,1,2\x04") << 0 << QByteArray("no reply, as expected");
    QTest::newRow("reply where silence was expected fails")
        << QStringList{QStringLiteral("--no-reply"), QStringLiteral("NXE"), QStringLiteral("3,1,2")}
        << QByteArray("\x01WHR\x02x\x04") << QByteArray("\x01NXE\x02" "3,1,2\x04") << 1
        << QByteArray("unexpected reply");
    QTest::newRow("noise before the reply is reported, the reply still counts")
        << whm << QByteArray("zz\x01WHR\x02ok\x04") << QByteArray("\x01WHM\x02\x04") << 0
        << QByteArray("bytes outside a packet: zz");
    QTest::newRow("latin-1 data and escapes go out as bytes")
        << QStringList{QStringLiteral("IDM"), QStringLiteral("\\xe9,M")} << QByteArray("\x01IDR\x02\r\x04")
        << QByteArray("\x01IDM\x02\xe9,M\x04") << 0 << QByteArray("<< IDR \\r");
}

void TestTimingSim::judgesTheReply()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, expectedRequest);
    QFETCH(int, expectedExit);
    QFETCH(QByteArray, expectedOutput);

    const Run run = runAgainstPeer(arguments, reply);
    QCOMPARE(run.request, expectedRequest);
    QVERIFY2(run.output.contains(expectedOutput), run.output.constData());
    QCOMPARE(run.exitCode, expectedExit);
}

void TestTimingSim::playsAScriptAndCountsFailures()
{
    QTemporaryFile script;
    QVERIFY(script.open());
    script.write("# two exchanges, the second expects other data\n"
                 "WHM => WHR Velmora - Hytek\n"
                 "\n"
                 "SLM 3,1,2,7, => SLR 3,1,2,7, Final heat 2\\r\n");
    script.close();

    PseudoTerminal line;
    QVERIFY(line.isValid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(kTimingSim, {QStringLiteral("--device"), line.slavePath(), QStringLiteral("--script"),
                           script.fileName(), QStringLiteral("--timeout"), QStringLiteral("2000")});
    QVERIFY(sim.waitForStarted(5000));
    QCOMPARE(line.read(5000, QByteArray("\x04")), QByteArray("\x01WHM\x02\x04"));
    line.write(QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    QCOMPARE(line.read(5000, QByteArray("\x04")), QByteArray("\x01SLM\x02" "3,1,2,7,\x04"));
    line.write(QByteArray("\x01SLR\x02NOK\x04"));
    QVERIFY(sim.waitForFinished(10000));
    const QByteArray output = sim.readAll();
    QVERIFY2(output.contains("expected data 3,1,2,7, Final heat 2\\r"), output.constData());
    QVERIFY2(output.contains("1 passed, 1 failed"), output.constData());
    QCOMPARE(sim.exitCode(), 1);
}

void TestTimingSim::refusesBadCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no device") << QStringList{QStringLiteral("WHM")};
    QTest::newRow("no command") << QStringList{QStringLiteral("--device"), QStringLiteral("/dev/null")};
    QTest::newRow("device that does not exist")
        << QStringList{QStringLiteral("--device"), QStringLiteral("/nonexistent/tty"), QStringLiteral("WHM")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")};
    QTest::newRow("script that does not exist")
        << QStringList{QStringLiteral("--device"), QStringLiteral("/dev/null"), QStringLiteral("--script"),
                       QStringLiteral("/nonexistent/script")};
    QTest::newRow("zero time-out")
        << QStringList{QStringLiteral("--device"), QStringLiteral("/dev/null"), QStringLiteral("--timeout"),
                       QStringLiteral("0"), QStringLiteral("WHM")};
}

void TestTimingSim::refusesBadCommandLines()
{
    QFETCH(QStringList, arguments);
    QProcess sim;
    sim.start(kTimingSim, arguments);
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestTimingSim)
#include "tst_timingsim.moc"
