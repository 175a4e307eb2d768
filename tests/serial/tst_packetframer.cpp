/*
 * Tests PacketFramer, which cuts a byte stream that arrives in pieces of any size into packets
 * running from a 0x01 start byte to a 0x04 end byte. The framing test feeds each row's reads in
 * order to one framer and collects everything each feed returns. It then compares that with the
 * expected packets and compares pendingBytes with the unfinished bytes still held. Two further
 * tests check that a packet is returned by the feed that brings its end byte. They also check that
 * a packet growing past kMaxPacketSize is dropped with one log line for each such packet.
 */
#include "logcapture.h"
#include "serial/packetframer.h"

#include <QtTest>

namespace {


// Builds from ints so that NUL and bytes above 0x7F can be written as numbers; char(value) keeps
// the low eight bits, so 0xE9 becomes the byte 0xE9.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

// A well-formed packet of exactly `size` bytes: 0x01 "A" 0x02 filler 0x04.
QByteArray packetOfSize(qsizetype size)
{
    // Three header bytes and the end byte take four of the size, so size 10 gives 6 filler bytes;
    // size must be at least 4.
    return QByteArray("\x01" "A\x02") + QByteArray(size - 4, 'x') + QByteArray("\x04");
}

// Splits the stream into pieces of pieceSize bytes, with a shorter last piece: 7 bytes with
// pieceSize 3 give pieces of 3, 3 and 1. An empty stream gives no pieces.
QByteArrayList piecesOf(const QByteArray &stream, qsizetype pieceSize)
{
    QByteArrayList pieces;
    for (qsizetype at = 0; at < stream.size(); at += pieceSize)
        pieces.append(stream.mid(at, pieceSize));
    return pieces;
}

} // namespace

class TestPacketFramer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framing_data();
    void framing();
    void packetIsEmittedWhenItsEndByteArrives();
    void oversizedPacketIsReportedOnce();
};

void TestPacketFramer::framing_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArrayList>("expectedPackets");
    // The bytes of an unfinished packet that the framer still holds after the last read; empty
    // when nothing is waiting.
    QTest::addColumn<QByteArray>("expectedPending");

    const QByteArray simple = bytes({0x01, 0x41, 0x42, 0x02, 0x43, 0x04});
    const QByteArray whm = QByteArray("\x01WHM\x02\x04");
    const QByteArray hfl = QByteArray("\x01HFL\x02\x04");

    QTest::newRow("one packet in one read is emitted whole")
        << QByteArrayList{simple} << QByteArrayList{simple} << QByteArray();
    QTest::newRow("packet split over three reads is emitted once")
        << QByteArrayList{bytes({0x01, 0x41}), bytes({0x42, 0x02}), bytes({0x43, 0x04})}
        << QByteArrayList{simple} << QByteArray();
    QTest::newRow("packet delivered one byte per read")
        << piecesOf(simple, 1) << QByteArrayList{simple} << QByteArray();
    QTest::newRow("garbage before the start byte is dropped")
        << QByteArrayList{bytes({0x78, 0x79, 0x01, 0x41, 0x02, 0x42, 0x04})}
        << QByteArrayList{bytes({0x01, 0x41, 0x02, 0x42, 0x04})} << QByteArray();
    // A 0x01 inside a packet discards what was collected and starts a new packet at that byte.
    QTest::newRow("second start byte restarts the packet")
        << QByteArrayList{bytes({0x01, 0x41, 0x01, 0x42, 0x02, 0x43, 0x04})}
        << QByteArrayList{bytes({0x01, 0x42, 0x02, 0x43, 0x04})} << QByteArray();
    QTest::newRow("second start byte in a later read restarts the packet")
        << QByteArrayList{bytes({0x01, 0x41, 0x02}), bytes({0x01, 0x42, 0x02, 0x04})}
        << QByteArrayList{bytes({0x01, 0x42, 0x02, 0x04})} << QByteArray();
    // Bytes before any start byte are not kept, so an end byte with no start leaves nothing
    // pending.
    QTest::newRow("end byte without a start byte yields nothing and leaves the buffer empty")
        << QByteArrayList{bytes({0x41, 0x42, 0x04})} << QByteArrayList{} << QByteArray();
    QTest::newRow("lone end byte yields nothing")
        << QByteArrayList{bytes({0x04})} << QByteArrayList{} << QByteArray();
    QTest::newRow("two packets in one read come out in arrival order")
        << QByteArrayList{whm + hfl} << QByteArrayList{whm, hfl} << QByteArray();
    QTest::newRow("noise between two packets is dropped")
        << QByteArrayList{whm + QByteArray("\x02zz\x03") + hfl} << QByteArrayList{whm, hfl}
        << QByteArray();
    // The three bytes 0x01, 'A', 'B' stay pending across the empty reads on either side.
    QTest::newRow("empty read changes nothing")
        << QByteArrayList{QByteArray(), simple.left(3), QByteArray()} << QByteArrayList{}
        << simple.left(3);
    QTest::newRow("empty packet of start and end byte is still a packet")
        << QByteArrayList{bytes({0x01, 0x04})} << QByteArrayList{bytes({0x01, 0x04})} << QByteArray();
    // Only 0x01 and 0x04 frame a packet; 0x02 and 0x03 are passed through as content.
    QTest::newRow("STX and ETX are plain content to the framer")
        << QByteArrayList{QByteArray("\x01" "ROK\x02\x03" "CHK=00000205\x04")}
        << QByteArrayList{QByteArray("\x01" "ROK\x02\x03" "CHK=00000205\x04")} << QByteArray();
    QTest::newRow("bytes above 0x7F and NUL pass unchanged")
        << QByteArrayList{bytes({0x01, 0x41, 0x02, 0x00, 0xE9, 0xFF, 0x04})}
        << QByteArrayList{bytes({0x01, 0x41, 0x02, 0x00, 0xE9, 0xFF, 0x04})} << QByteArray();
    QTest::newRow("unfinished packet stays pending")
        << QByteArrayList{whm + QByteArray("\x01SL")} << QByteArrayList{whm} << QByteArray("\x01SL");
    // The limit counts the start and end bytes, as packetOfSize includes them in its size.
    QTest::newRow("packet of exactly the size limit is kept")
        << QByteArrayList{packetOfSize(PacketFramer::kMaxPacketSize)}
        << QByteArrayList{packetOfSize(PacketFramer::kMaxPacketSize)} << QByteArray();
    QTest::newRow("packet one byte over the size limit is dropped")
        << QByteArrayList{packetOfSize(PacketFramer::kMaxPacketSize + 1)} << QByteArrayList{}
        << QByteArray();
    // One start byte followed by three times the limit in filler, in 1000-byte reads. The overlong
    // run must be dropped and whm's own start byte still found.
    QTest::newRow("endless stream without end byte, then a good packet, in small reads")
        << piecesOf(QByteArray("\x01") + QByteArray(3 * PacketFramer::kMaxPacketSize, 'n') + whm, 1000)
        << QByteArrayList{whm} << QByteArray();
    // After a drop, bytes up to the next start byte are ignored, so the end byte of the dropped
    // packet returns nothing and only hfl comes out.
    QTest::newRow("tail of a dropped packet is not emitted at its end byte")
        << QByteArrayList{QByteArray("\x01") + QByteArray(PacketFramer::kMaxPacketSize + 10, 'n')
                          + QByteArray("\x02tail\x04") + hfl}
        << QByteArrayList{hfl} << QByteArray();
    QTest::newRow("huge stream of noise without any start byte keeps nothing")
        << piecesOf(QByteArray(2 * PacketFramer::kMaxPacketSize, 'n'), 4096) << QByteArrayList{}
        << QByteArray();
}

void TestPacketFramer::framing()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArrayList, expectedPackets);
    QFETCH(QByteArray, expectedPending);

    PacketFramer framer;
    QByteArrayList packets;
    // Packets from every read are gathered in order, since a feed returns only the packets it
    // completed.
    for (const QByteArray &read : reads)
        packets += framer.feed(read);

    QCOMPARE(packets, expectedPackets);
    QCOMPARE(framer.pendingBytes(), expectedPending);
}

void TestPacketFramer::packetIsEmittedWhenItsEndByteArrives()
{
    PacketFramer framer;
    QVERIFY(framer.feed(QByteArray("\x01" "A")).isEmpty());
    QVERIFY(framer.feed(QByteArray("B\x02")).isEmpty());
    // The end byte closes the packet in the middle of this read; the 0x01 'D' after it is kept as
    // the start of the next packet.
    QCOMPARE(framer.feed(QByteArray("C\x04\x01" "D")), QByteArrayList{QByteArray("\x01" "AB\x02" "C\x04")});
    QCOMPARE(framer.pendingBytes(), QByteArray("\x01" "D"));
}

void TestPacketFramer::oversizedPacketIsReportedOnce()
{
    // Collects the log lines of this category while the object lives, so the test can count the
    // drop reports.
    LogCapture log("velmora.serial");
    PacketFramer framer;
    // Four times the limit after one start byte, fed in 512-byte pieces, overflows the limit over
    // many reads but must be reported only once.
    const QByteArray flood = QByteArray("\x01") + QByteArray(4 * PacketFramer::kMaxPacketSize, 'n');
    for (const QByteArray &piece : piecesOf(flood, 512))
        QVERIFY(framer.feed(piece).isEmpty());

    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().constFirst().contains(QLatin1String("dropped a partial packet")),
             qPrintable(log.lines().constFirst()));
    // The dropped bytes are not kept as pending.
    QVERIFY(framer.pendingBytes().isEmpty());

    // A second oversized packet is a second report.
    framer.feed(QByteArray("\x01") + QByteArray(PacketFramer::kMaxPacketSize + 1, 'n'));
    QCOMPARE(log.lines().size(), 2);
}

QTEST_APPLESS_MAIN(TestPacketFramer)
#include "tst_packetframer.moc"
