/*
 * Runs the timing-sim tool as a child process and checks its exit code, its merged output and the
 * bytes it sends. Most cases use runAgainstPeer: the test plays the peer on a pseudo-terminal,
 * reads the tool's single request, then writes back a prepared reply or stays silent. withChecksum
 * builds those replies, so rows can carry a correct, wrong or short checksum. Bad command lines
 * must exit with 2, and failed exchanges with 1. The folder cases use runInFolder: they write a
 * start list, let the tool save a heat, and read the result back with LifFile.
 */
#include "filelink/liffile.h"
#include "pseudoterminal.h"

#include <QTemporaryDir>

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
    void savesAHeatIntoTheSharedFolder();
    void folderWithoutTheHeatFails();
};

namespace {

// Set at build time, so the test always runs the tool built with it rather than one found on the
// PATH.
const QString kTimingSim = QStringLiteral(TIMING_SIM_PATH);

// Builds a reply packet of the form SOH, command and data, ETX, "CHK=", eight upper-case hex
// digits, EOT. Pass `digits` to force a wrong or malformed checksum.
QByteArray withChecksum(const QByteArray &commandAndData, const QByteArray &digits = {})
{
    // The sum covers the leading SOH, the ETX and the "CHK=" text, but not the EOT. For "ROK\x02"
    // the bytes add up to 517, which is 0x205, giving "00000205".
    QByteArray packet = QByteArray("\x01") + commandAndData + "\x03" "CHK=";
    quint32 sum = 0;
    for (const char byte : packet)
        sum += quint8(byte);
    // A non-empty `digits` goes out exactly as given, even if it is short or wrong, so rows can
    // test how the tool rejects bad checksums.
    packet += digits.isEmpty() ? QByteArray::number(sum, 16).toUpper().rightJustified(8, '0') : digits;
    return packet + "\x04";
}

// Result of one run. exitCode stays -1 when the peer line or the process never started, or when
// the process did not exit normally, so it can never match an expected 0 or 1.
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
    // If the pseudo-terminal cannot be opened, the default Run is returned and the comparisons in
    // judgesTheReply then fail on its empty request.
    PseudoTerminal line;
    Run run;
    if (!line.isValid())
        return run;
    QProcess sim;
    // Merged channels let the error texts the rows look for be found in `output`, whether the tool
    // prints them to stdout or stderr.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // The device and the time-out come first and each row's own arguments follow, so rows such as
    // "--no-reply NXE 3,1,2" need not repeat them.
    sim.start(kTimingSim, QStringList{QStringLiteral("--device"), line.slavePath(),
                                      QStringLiteral("--timeout"), QStringLiteral("800")}
                              + arguments);
    if (!sim.waitForStarted(5000))
        return run;
    // The request is read before any reply is written, so the reply cannot arrive before the tool
    // has sent its request. Each expected request below ends with the \x04 passed here.
    run.request = line.read(5000, QByteArray("\x04"));
    // An empty reply means the peer stays silent, which is the input for the "no reply" and
    // "silence expected" rows.
    if (!reply.isEmpty())
        line.write(reply);
    sim.waitForFinished(10000);
    // A crashed or killed tool reports -1 instead of its exit code, so a crash cannot pass as a
    // success or as a judged failure.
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
    // "\\r" in the data argument is an escape: the request carries a real carriage return byte.
    // The expected output quotes the checksum traced in withChecksum.
    QTest::newRow("checksum verified")
        << QStringList{QStringLiteral("RFL"), QStringLiteral("1,1,1\\r")} << withChecksum("ROK\x02")
        << QByteArray("\x01RFL\x02" "1,1,1\r\x04") << 0 << QByteArray("[CHK=00000205 ok]");
    // The checksum digits are well formed but "00000001" does not match the sum, so the tool must
    // report WRONG and exit 1.
    QTest::newRow("wrong checksum fails")
        << whm << withChecksum("HMM\x02Velmora", "00000001") << QByteArray("\x01WHM\x02\x04") << 1
        << QByteArray("WRONG");
    // Only two digits instead of eight: this counts as a malformed reply, not as a wrong checksum.
    QTest::newRow("checksum with too few digits fails")
        << whm << withChecksum("HMM\x02x", "1F") << QByteArray("\x01WHM\x02\x04") << 1
        << QByteArray("malformed reply");
    QTest::newRow("reply without STX fails")
        << whm << QByteArray("\x01WHR\x04") << QByteArray("\x01WHM\x02\x04") << 1
        << QByteArray("malformed reply");
    // The 800 given with --timeout in runAgainstPeer passes with no bytes at all, and that is a
    // failure unless --no-reply was given.
    QTest::newRow("no reply fails")
        << whm << QByteArray() << QByteArray("\x01WHM\x02\x04") << 1 << QByteArray("no reply within");
    QTest::newRow("silence expected and kept")
        << QStringList{QStringLiteral("--no-reply"), QStringLiteral("NXE"), QStringLiteral("3,1,2")}
        << QByteArray() << QByteArray("\x01NXE\x02" "3,1,2\x04") << 0 << QByteArray("no reply, as expected");
    QTest::newRow("reply where silence was expected fails")
        << QStringList{QStringLiteral("--no-reply"), QStringLiteral("NXE"), QStringLiteral("3,1,2")}
        << QByteArray("\x01WHR\x02x\x04") << QByteArray("\x01NXE\x02" "3,1,2\x04") << 1
        << QByteArray("unexpected reply");
    // Bytes before the SOH are reported, but the packet after them is still judged, so the exit
    // code is 0.
    QTest::newRow("noise before the reply is reported, the reply still counts")
        << whm << QByteArray("zz\x01WHR\x02ok\x04") << QByteArray("\x01WHM\x02\x04") << 0
        << QByteArray("bytes outside a packet: zz");
    // "\\xe9" becomes the single byte 0xe9 in the request, not UTF-8. In the other direction, the
    // carriage return in the reply is printed as the escape "\\r".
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
    // The request is checked first: a wrong request makes the reply's verdict meaningless. The
    // full output is attached to the failure so a missing phrase can be seen in context.
    QCOMPARE(run.request, expectedRequest);
    QVERIFY2(run.output.contains(expectedOutput), run.output.constData());
    QCOMPARE(run.exitCode, expectedExit);
}

void TestTimingSim::playsAScriptAndCountsFailures()
{
    QTemporaryFile script;
    QVERIFY(script.open());
    // The script format as used here: "#" comment lines and blank lines are skipped, each exchange
    // is "request => expected reply", and "\\r" in the expected data stands for a carriage return.
    script.write("# two exchanges, the second expects other data\n"
                 "WHM => WHR Velmora - Hytek\n"
                 "\n"
                 "SLM 3,1,2,7, => SLR 3,1,2,7, Final heat 2\\r\n");
    script.close();

    PseudoTerminal line;
    QVERIFY(line.isValid());
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // The longer time-out here gives the test time to read and answer two exchanges in turn on the
    // same line.
    sim.start(kTimingSim, {QStringLiteral("--device"), line.slavePath(), QStringLiteral("--script"),
                           script.fileName(), QStringLiteral("--timeout"), QStringLiteral("2000")});
    QVERIFY(sim.waitForStarted(5000));
    QCOMPARE(line.read(5000, QByteArray("\x04")), QByteArray("\x01WHM\x02\x04"));
    line.write(QByteArray("\x01WHR\x02Velmora - Hytek\x04"));
    QCOMPARE(line.read(5000, QByteArray("\x04")), QByteArray("\x01SLM\x02" "3,1,2,7,\x04"));
    // The second answer carries "NOK" instead of the expected data. The tool must name the
    // expected data, count one pass and one failure, and exit 1 after the whole script.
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
    // This row gives no device either; the rows that use /dev/null give a readable device so that
    // only the named fault stands.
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
    // Exit code 2 keeps command-line errors apart from the 1 of a judged exchange that failed.
    QCOMPARE(sim.exitCode(), 2);
}

namespace {

// Start lists as the bridge writes them: a heat with a comma in a name.
const QByteArray kEvents =
    "; lynx.evt\r\n"
    "1,1,1,100m Men Heats\r\n"
    ",11,3,de Vries,Daan,AV Velmora\r\n"
    "3,1,2,100m Final\r\n"
    ",42,3,Bos,Fleur,AV Velmora\r\n"
    ",44,4,\"Dekker, Jr.\",Saar,\"Atletiekclub, Noord\"\r\n"
    ",46,5,Vermeulen,Julia,AV Zuid-Oost\r\n";

// Runs the tool with no peer line. Returns -1 if it does not finish within 20 s or does not exit
// normally, and reads the merged output only after it has finished.
int runInFolder(const QStringList &arguments, QByteArray &output)
{
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(kTimingSim, arguments);
    if (!sim.waitForFinished(20000))
        return -1;
    output = sim.readAll();
    return sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
}

} // namespace

// Read back by the bridge's own reader: the heat, the runners with their
// lanes, times in order, and the one who did not finish without a time.
void TestTimingSim::savesAHeatIntoTheSharedFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile evt(folder.filePath(QStringLiteral("lynx.evt")));
    QVERIFY(evt.open(QIODevice::WriteOnly));
    evt.write(kEvents);
    evt.close();

    QByteArray output;
    // The times follow the start-list order of heat 3/1/2: 42 ran 11.2, 44 ran 10.9, and 46 gets 0
    // together with --dnf 46.
    QCOMPARE(runInFolder({QStringLiteral("--folder"), folder.path(), QStringLiteral("--heat"), QStringLiteral("3,1,2"),
                          QStringLiteral("--times"), QStringLiteral("11.2,10.9,0"), QStringLiteral("--dnf"),
                          QStringLiteral("46")},
                         output),
             0);
    // The file name comes from the event name "100m Final" and heat 2. If it is missing, the
    // tool's output is shown as the reason.
    QFile lif(folder.filePath(QStringLiteral("100m-heat2.lif")));
    QVERIFY2(lif.open(QIODevice::ReadOnly), output.constData());
    const LifResults results = LifFile::read(lif.readAll());
    QVERIFY2(results.readable, qPrintable(results.problem));
    QCOMPARE(heatText(results.eventNumber, results.roundNumber, results.heatNumber), QStringLiteral("3/1/2"));
    QCOMPARE(results.eventName, QStringLiteral("100m Final"));
    QCOMPARE(results.runners.size(), 3);
    // Runners are ordered by time, so 44 (10.9) is placed first ahead of 42 (11.2). Its quoted
    // name and club keep their commas.
    QCOMPARE(results.runners.at(0).id, QStringLiteral("44"));
    QCOMPARE(results.runners.at(0).place, QStringLiteral("1"));
    QCOMPARE(results.runners.at(0).lane, QStringLiteral("4"));
    QCOMPARE(results.runners.at(0).lastName, QStringLiteral("Dekker, Jr."));
    QCOMPARE(results.runners.at(0).affiliation, QStringLiteral("Atletiekclub, Noord"));
    QCOMPARE(results.runners.at(0).time, QStringLiteral("10.9"));
    QCOMPARE(results.runners.at(1).id, QStringLiteral("42"));
    QCOMPARE(results.runners.at(1).time, QStringLiteral("11.2"));
    QCOMPARE(results.runners.at(2).id, QStringLiteral("46"));
    // The runner marked with --dnf is listed last with place "DNF" and no time, even though a time
    // of 0 was passed for them.
    QCOMPARE(results.runners.at(2).place, QStringLiteral("DNF"));
    QCOMPARE(results.runners.at(2).time, QString());
    QVERIFY(output.contains("results saved as"));
}

void TestTimingSim::folderWithoutTheHeatFails()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QByteArray output;
    // The folder is empty, so heat 9/1/1 has no start list. The short time-out keeps the waiting
    // brief.
    QCOMPARE(runInFolder({QStringLiteral("--folder"), folder.path(), QStringLiteral("--heat"), QStringLiteral("9,1,1"),
                          QStringLiteral("--timeout"), QStringLiteral("300")},
                         output),
             1);
    QVERIFY2(output.contains("no start list of heat 9/1/1"), output.constData());
    // No result file may be left behind when the heat is not found.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestTimingSim)
#include "tst_timingsim.moc"
