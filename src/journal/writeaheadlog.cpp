#include "writeaheadlog.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

// The log's layout is SQLite's file format (https://sqlite.org/fileformat.html,
// "The Write-Ahead Log"): a 32-byte header, then frames of a 24-byte header
// and one page each, every frame carrying the header's salts and a checksum
// that runs on from the one before it.

namespace {

constexpr qint64 kLogHeaderSize = 32;
constexpr qint64 kFrameHeaderSize = 24;
constexpr quint32 kMagic = 0x377f0682; // with the low bit set: checksums of big-endian words
constexpr quint32 kFormatVersion = 3007000;

quint32 bigEndianWord(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// SQLite's checksum: two running sums over pairs of 32-bit words.
struct Checksum
{
    bool bigEndianWords = false;
    quint32 first = 0;
    quint32 second = 0;

    void add(const QByteArray &bytes, qsizetype from, qsizetype length)
    {
        for (qsizetype at = from; at + 8 <= from + length; at += 8) {
            const char *words = bytes.constData() + at;
            const quint32 a = bigEndianWords ? qFromBigEndian<quint32>(words) : qFromLittleEndian<quint32>(words);
            const quint32 b =
                bigEndianWords ? qFromBigEndian<quint32>(words + 4) : qFromLittleEndian<quint32>(words + 4);
            first += a + second;
            second += b + first;
        }
    }
    bool matches(const QByteArray &bytes, qsizetype at) const
    {
        return bigEndianWord(bytes, at) == first && bigEndianWord(bytes, at + 4) == second;
    }
};

// A page size as both headers store it (1 for 65536); 0 when it is none.
int pageSizeOf(quint32 stored)
{
    const quint32 size = stored == 1 ? 65536 : stored;
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? int(size) : 0;
}

// From the database's own header, for a log whose header cannot say.
int databasePageSize(const QString &databasePath)
{
    QFile database(databasePath);
    const QByteArray header = database.open(QIODevice::ReadOnly) ? database.read(18) : QByteArray();
    const int size = header.size() == 18 ? pageSizeOf(qFromBigEndian<quint16>(header.constData() + 16)) : 0;
    return size != 0 ? size : 512;
}

} // namespace

bool WriteAheadLog::dropsCommittedFrames(const QString &databasePath)
{
    QFile log(databasePath + QStringLiteral("-wal"));
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = log.read(kLogHeaderSize);
    if (header.size() < kLogHeaderSize)
        return false; // no header written yet: nothing was committed to it
    const quint32 magic = bigEndianWord(header, 0);
    const int pageSize = pageSizeOf(bigEndianWord(header, 8));
    Checksum checksum;
    checksum.bigEndianWords = (magic & 1) != 0;
    checksum.add(header, 0, 24);
    if ((magic & ~1u) != kMagic || bigEndianWord(header, 4) != kFormatVersion || pageSize == 0
        || !checksum.matches(header, 24))
        return log.size() >= kLogHeaderSize + kFrameHeaderSize + databasePageSize(databasePath);

    bool intact = true;
    for (QByteArray frame = log.read(kFrameHeaderSize + pageSize); frame.size() == kFrameHeaderSize + pageSize;
         frame = log.read(kFrameHeaderSize + pageSize)) {
        const bool ours = frame.mid(8, 8) == header.mid(16, 8);
        const bool commits = bigEndianWord(frame, 4) != 0;
        if (!intact) {
            if (ours && commits)
                return true;
            continue;
        }
        checksum.add(frame, 0, 8);
        checksum.add(frame, kFrameHeaderSize, pageSize);
        intact = ours && bigEndianWord(frame, 0) != 0 && checksum.matches(frame, 16);
    }
    return false;
}
