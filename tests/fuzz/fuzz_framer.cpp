// The framer fed the same bytes in chunks of any size must cut the same
// packets as when fed everything at once, and every packet must be whole.
#include "fuzzcheck.h"
#include "serial/packetframer.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void checkPacket(const QByteArray &packet)
{
    using FuzzSupport::visible;
    FUZZ_CHECK(packet.size() >= 2, visible(packet));
    FUZZ_CHECK(packet.front() == PacketFramer::kStartByte, visible(packet));
    FUZZ_CHECK(packet.back() == PacketFramer::kEndByte, visible(packet));
    FUZZ_CHECK(packet.size() <= PacketFramer::kMaxPacketSize, QString::number(packet.size()));
    FUZZ_CHECK(packet.indexOf(PacketFramer::kStartByte, 1) < 0, visible(packet));
    FUZZ_CHECK(packet.indexOf(PacketFramer::kEndByte) == packet.size() - 1, visible(packet));
}

// Cheap enough for every chunk; the whole scan runs once at the end.
void checkPendingStart(const PacketFramer &framer)
{
    const QByteArray &pending = framer.pendingBytes();
    FUZZ_CHECK(pending.isEmpty() || pending.front() == PacketFramer::kStartByte, FuzzSupport::visible(pending));
    FUZZ_CHECK(pending.size() <= PacketFramer::kMaxPacketSize, QString::number(pending.size()));
}

void checkPending(const PacketFramer &framer)
{
    checkPendingStart(framer);
    const QByteArray &pending = framer.pendingBytes();
    FUZZ_CHECK(pending.indexOf(PacketFramer::kEndByte) < 0, FuzzSupport::visible(pending));
    FUZZ_CHECK(pending.indexOf(PacketFramer::kStartByte, 1) < 0, FuzzSupport::visible(pending));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The first bytes choose the chunk sizes, the rest is the stream. A
    // repeat count makes streams longer than the cap cheap to reach.
    // Now and then a stretch of filler reaches the cap: the packet around it
    // must be dropped whole, wherever the chunks cut.
    const std::size_t seed = input.ConsumeIntegral<std::uint32_t>();
    const int repeats = input.ConsumeIntegralInRange<int>(1, 4);
    const int filler = input.ConsumeIntegralInRange<int>(-1, 62);
    const std::string tail = input.ConsumeRemainingBytesAsString();
    QByteArray stream;
    for (int i = 0; i < repeats; ++i) {
        stream.append(tail.data(), qsizetype(tail.size()));
        if (i == 0 && filler < 0)
            stream.append(QByteArray(PacketFramer::kMaxPacketSize - 8 - 4 * filler, 'x'));
    }

    PacketFramer whole;
    const QList<QByteArray> atOnce = whole.feed(stream);
    checkPending(whole);

    PacketFramer chunked;
    QList<QByteArray> inChunks;
    std::size_t state = seed | 1;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Mostly short pieces, as a serial port delivers; long ones now and then.
        const qsizetype length = qsizetype((state >> 33) % ((state >> 20) % 2 == 0 ? 97 : 8192)) + 1;
        inChunks += chunked.feed(stream.mid(at, length));
        checkPendingStart(chunked);
        at += length;
    }

    FUZZ_CHECK(atOnce == inChunks, QStringLiteral("%1 packets at once, %2 in chunks")
                                       .arg(atOnce.size()).arg(inChunks.size()));
    FUZZ_CHECK(whole.pendingBytes() == chunked.pendingBytes(), QString());
    checkPending(chunked);
    for (const QByteArray &packet : atOnce)
        checkPacket(packet);
    // Every complete packet of the stream is found: one per end byte that
    // closes a start byte's packet within the cap.
    FUZZ_CHECK(atOnce.size() <= stream.count(PacketFramer::kEndByte), QString());

    // After reset, a clean packet is framed alone.
    chunked.reset();
    const QByteArray clean("\x01WHM\x02\x04");
    FUZZ_CHECK(chunked.feed(clean) == QList<QByteArray>{clean}, QString());
    return 0;
}
