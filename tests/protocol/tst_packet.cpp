/*
 * Exercises the static packet helpers with no database. buildReply frames a command and its data
 * as SOH, command, STX, data, then optionally ETX and a "CHK=" trailer, then EOT, with the text
 * encoded as Latin-1. splitRequest takes a framed request apart into command and data and fills
 * its outputs only when it accepts the packet. splitFields cuts data at commas. Each helper has a
 * table of rows that is fed to one comparing test.
 */
#include "protocol/packet.h"

#include <QtTest>

class TestPacket final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyBytes_data();
    void replyBytes();
    void requestSplit_data();
    void requestSplit();
    void rejectedRequestLeavesOutputsAlone();
    void fields_data();
    void fields();
};

void TestPacket::replyBytes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("withChecksum");
    QTest::addColumn<QByteArray>("expected");

    // In every checksum row the trailer is the sum of all bytes from SOH up to and including
    // "CHK=", written as eight upper-case hex digits before EOT.
    QTest::newRow("ROK with checksum is the worked example")
        << QStringLiteral("ROK") << QString() << true
        << QByteArray("\x01\x52\x4F\x4B\x02\x03\x43\x48\x4B\x3D" "00000205\x04");
    QTest::newRow("HMM carries the version and its checksum")
        << QStringLiteral("HMM") << QStringLiteral("Velmora version 201508121") << true
        << QByteArray("\x01HMM\x02Velmora version 201508121\x03" "CHK=000009DB\x04");
    // Without a checksum the ETX byte is left out too, and EOT follows the data directly.
    QTest::newRow("WHR goes out without checksum")
        << QStringLiteral("WHR") << QStringLiteral("Velmora - Hytek") << false
        << QByteArray("\x01WHR\x02Velmora - Hytek\x04");
    QTest::newRow("empty data without checksum")
        << QStringLiteral("SCR") << QString() << false << QByteArray("\x01SCR\x02\x04");
    // Worked sum: SOH 1, 'A' 65, 'M' 77, 'B' 66, STX 2, ETX 3, 'C' 67, 'H' 72, 'K' 75 and '=' 61
    // add up to 489, which is 0x1E9.
    QTest::newRow("AMB with empty data and checksum")
        << QStringLiteral("AMB") << QString() << true << QByteArray("\x01" "AMB\x02\x03" "CHK=000001E9\x04");
    // The data bytes 77, 252, 108, 108, 101, 114, 32, 233 and 255 plus the frame's 516 give 1796 =
    // 0x704. Read as signed chars, 252, 233 and 255 would each count 256 less and give 1028.
    QTest::newRow("checksum adds bytes above 0x7F as unsigned values")
        << QStringLiteral("IRP") << QStringLiteral("M\u00fcller \u00e9\u00ff") << true
        << QByteArray("\x01IRP\x02M\xfcller \xe9\xff\x03" "CHK=00000704\x04");
    // 1000 bytes of 0xFF give 255000, and with the frame's 526 that is 255526 = 0x3E626, five hex
    // digits padded to eight.
    QTest::newRow("checksum wider than four digits keeps eight digits")
        << QStringLiteral("SRP") << QString(1000, QChar(0xFF)) << true
        << QByteArray("\x01SRP\x02") + QByteArray(1000, '\xff') + QByteArray("\x03" "CHK=0003E626\x04");
    // Characters outside Latin-1 are sent as '?'.
    QTest::newRow("character outside Latin-1 becomes a question mark")
        << QStringLiteral("IDR") << QStringLiteral("\u20ac5") << false << QByteArray("\x01IDR\x02?5\x04");
    // This character takes two UTF-16 units in a QString but still yields a single '?'.
    QTest::newRow("character beyond the basic plane becomes one question mark")
        << QStringLiteral("IDR") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b") << false
        << QByteArray("\x01IDR\x02" "a?b\x04");
    // The data is not formatted: %1 and %2 stay as written, and the CR LF is not stripped.
    QTest::newRow("line ends and placeholders in the data go out unchanged")
        << QStringLiteral("SCR") << QStringLiteral("1,1,1,0,%1 %2\r\n") << false
        << QByteArray("\x01SCR\x02" "1,1,1,0,%1 %2\r\n\x04");
}

void TestPacket::replyBytes()
{
    QFETCH(QString, command);
    QFETCH(QString, data);
    QFETCH(bool, withChecksum);
    QFETCH(QByteArray, expected);

    QCOMPARE(HytekPacket::buildReply(command, data, withChecksum), expected);
}

void TestPacket::requestSplit_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("data");

    QTest::newRow("command and fields")
        << QByteArray("\x01SLM\x02" "1,2,3,0,\x04") << true << QStringLiteral("SLM") << QStringLiteral("1,2,3,0,");
    // Framing alone is not enough: this well-framed four-byte packet is dropped, while the
    // five-byte one in the next row is split.
    QTest::newRow("packet of exactly 4 bytes is dropped")
        << QByteArray("\x01\x41\x02\x04") << false << QString() << QString();
    QTest::newRow("packet of 5 bytes is handled")
        << QByteArray("\x01\x41\x42\x02\x04") << true << QStringLiteral("AB") << QString();
    QTest::newRow("packet without STX is dropped")
        << QByteArray("\x01\x57\x48\x4D\x04") << false << QString() << QString();
    QTest::newRow("packet not starting with SOH is dropped")
        << QByteArray("xWHM\x02\x04") << false << QString() << QString();
    QTest::newRow("packet not ending with EOT is dropped")
        << QByteArray("\x01WHM\x02xy") << false << QString() << QString();
    QTest::newRow("empty packet is dropped") << QByteArray() << false << QString() << QString();
    // ETX itself is dropped, but whatever follows it is appended to the data unless it is a
    // checksum trailer, as in the next rows.
    QTest::newRow("bytes after ETX still count as data")
        << QByteArray("\x01REM\x02" "1,2\x03" "CHK=1234\x04") << true << QStringLiteral("REM")
        << QStringLiteral("1,2CHK=1234");
    // A trailer of "CHK=" and eight hex digits after ETX is removed; the CR between records stays
    // in the data.
    QTest::newRow("checksum trailer of a request is not data")
        << QByteArray("\x01RFL\x02" "1,1,1\r1,2,3,4,5,6,10.52\x03" "CHK=0000ABCD\x04") << true
        << QStringLiteral("RFL") << QStringLiteral("1,1,1\r1,2,3,4,5,6,10.52");
    QTest::newRow("checksum trailer with lower-case digits is not data")
        << QByteArray("\x01NXE\x02" "3,1,2\x03" "CHK=0000abcd\x04") << true << QStringLiteral("NXE")
        << QStringLiteral("3,1,2");
    // 'G' is no hex digit, so this trailer is kept as data.
    QTest::newRow("trailer that is no checksum stays data")
        << QByteArray("\x01NXE\x02" "3,1,2\x03" "CHK=0000ABCG\x04") << true << QStringLiteral("NXE")
        << QStringLiteral("3,1,2CHK=0000ABCG");
    QTest::newRow("second STX keeps data mode")
        << QByteArray("\x01" "A\x02x\x02y\x04") << true << QStringLiteral("A") << QStringLiteral("xy");
    // SOH switches back to collecting the command and appends to it, so "AB" then "C" gives "ABC",
    // while "x" and "y" both go to the data.
    QTest::newRow("SOH inside returns to command mode")
        << QByteArray("\x01" "AB\x02x\x01" "C\x02y\x04") << true << QStringLiteral("ABC") << QStringLiteral("xy");
    QTest::newRow("empty command") << QByteArray("\x01\x02" "abc\x04") << true << QString() << QStringLiteral("abc");
    QTest::newRow("bytes are read as Latin-1")
        << QByteArray("\x01IDM\x02\xe9\xff\x04") << true << QStringLiteral("IDM") << QStringLiteral("\u00e9\u00ff");
    // The explicit length 9 keeps the NUL byte inside the QByteArray; fromLatin1 with length 3
    // builds the matching three-character string.
    QTest::newRow("NUL byte is a character of the data")
        << QByteArray("\x01IDM\x02" "a\x00" "b\x04", 9) << true << QStringLiteral("IDM")
        << QString::fromLatin1("a\0b", 3);
}

void TestPacket::requestSplit()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, accepted);
    QFETCH(QString, command);
    QFETCH(QString, data);

    QString actualCommand;
    QString actualData;
    QCOMPARE(HytekPacket::splitRequest(packet, actualCommand, actualData), accepted);
    QCOMPARE(actualCommand, command);
    QCOMPARE(actualData, data);
}

void TestPacket::rejectedRequestLeavesOutputsAlone()
{
    QString command = QStringLiteral("before");
    QString data = QStringLiteral("before");
    // There is no STX, so the request is refused, and both outputs must keep whatever the caller
    // put in them.
    QVERIFY(!HytekPacket::splitRequest(QByteArray("\x01WHM\x04"), command, data));
    QCOMPARE(command, QStringLiteral("before"));
    QCOMPARE(data, QStringLiteral("before"));
}

void TestPacket::fields_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("expected");

    // Splitting gives one more field than there are commas, so empty text is one empty field.
    QTest::newRow("empty data is one empty field") << QString() << QStringList{QString()};
    QTest::newRow("empty middle field is kept")
        << QStringLiteral("1,,3") << QStringList{QStringLiteral("1"), QString(), QStringLiteral("3")};
    QTest::newRow("trailing comma gives a last empty field")
        << QStringLiteral("1,2,3,0,")
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0"), QString()};
    QTest::newRow("lone comma is two empty fields") << QStringLiteral(",") << QStringList{QString(), QString()};
    // Fields are not trimmed, and CR and LF are not separators.
    QTest::newRow("fields are not trimmed")
        << QStringLiteral(" 1, + ") << QStringList{QStringLiteral(" 1"), QStringLiteral(" + ")};
    QTest::newRow("line ends stay inside fields")
        << QStringLiteral("a\r,b\r\n") << QStringList{QStringLiteral("a\r"), QStringLiteral("b\r\n")};
}

void TestPacket::fields()
{
    QFETCH(QString, data);
    QFETCH(QStringList, expected);

    QCOMPARE(HytekPacket::splitFields(data), expected);
}

QTEST_APPLESS_MAIN(TestPacket)
#include "tst_packet.moc"
