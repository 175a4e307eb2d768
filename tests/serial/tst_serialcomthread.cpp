/*
 * Tests SerialComThread on real lines: a PseudoTerminal's slavePath is the port the program opens,
 * and on Linux socat joins two pseudo-terminals to act as an adapter that is pulled and plugged
 * back. Tests choose a port with openPort and watch serial_port_opened and new_packet through
 * QSignalSpy. They write to the line through the terminal and read what writePacket sent with
 * readLine. PortUsers counts how often this process holds the device, through /proc/self/fd on
 * Linux and the system handle table on Windows, to show that replaced ports are closed.
 * TerminalSettingsProbe reads back the speed and framing the program set.
 */
#include "serial/serialcomthread.h"

#include "pseudoterminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#include <winternl.h>

#include <vector>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Upper bound for each wait on a signal or on bytes from the line; tests pass it as the timeout of
// QTRY checks and readLine.
constexpr int kWaitMs = 3000;

#ifdef Q_OS_WIN
// The far end of each line is socat's, started outside the suite
// (scripts/windows/with-com-pairs.sh), so the test cannot end it.
constexpr const char kFarEndOutsideTheTest[] =
    "socat, the far end, runs outside the suite; the far end closed and back under Wine is "
    "scripts/windows/wine-line-check.sh's";
// A port name expected not to exist, used for every failed open.
const QString kNoSuchPort = QStringLiteral("COM99");

bool runsUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports wine_get_version and the Windows one does not, so finding it tells the
    // two apart.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
#else
const QString kNoSuchPort = QStringLiteral("/dev/velmora-no-such-port");
#endif

// Reads what the program wrote to the line. The port writes from the event
// loop, so the loop has to run while we wait.
QByteArray readLine(PseudoTerminal &terminal, int timeoutMs, const QByteArray &until = {})
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // Each pass runs the event loop for up to 10 ms and then reads from the terminal, so the
    // port's writes get delivered between reads.
    while (clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        received += terminal.read(10);
        // Stops early only when until is given and the bytes received end with it. With no until
        // it always waits the whole timeout, which tests use to show that nothing arrived.
        if (!until.isEmpty() && received.endsWith(until))
            break;
    }
    return received;
}

#ifdef Q_OS_WIN
// What the system calls the object a handle is open on.
QString objectName(HANDLE handle)
{
    // 512 pointer-sized words give room for the name and keep the buffer aligned for the
    // UNICODE_STRING it is read as; a non-zero status returns an empty name.
    std::vector<ULONG_PTR> buffer(512);
    ULONG length = 0;
    if (::NtQueryObject(handle, ObjectNameInformation, buffer.data(), ULONG(buffer.size() * sizeof(ULONG_PTR)),
                        &length)
        != 0)
        return {};
    const auto *name = reinterpret_cast<const UNICODE_STRING *>(buffer.data());
    // Length counts bytes, not characters, and the buffer need not end in NUL, so the length is
    // divided by the size of wchar_t.
    return QString::fromWCharArray(name->Buffer, int(name->Length / sizeof(wchar_t)));
}

// The device behind a COM port nobody holds, named as handles on it are.
QString deviceOf(const QString &portName)
{
    const std::wstring path = (QStringLiteral("\\\\.\\") + portName).toStdWString();
    // Share mode 0 asks for sole use, so a port someone already holds gives an empty name;
    // handlesOn then returns -1 and PortUsers is invalid.
    const HANDLE port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return {};
    const QString name = objectName(port);
    ::CloseHandle(port);
    return name;
}

// How many handles of this process are open on a device; -1 when the system
// does not tell. Only character devices are asked for their name, as asking a
// pipe that is being read may block.
int handlesOn(const QString &deviceName)
{
    // One entry of the table that the extended handle information class returns, with the fields
    // in the order the system writes them.
    struct HandleEntry
    {
        PVOID object;
        ULONG_PTR processId;
        ULONG_PTR handle;
        ULONG grantedAccess;
        USHORT creatorBackTraceIndex;
        USHORT objectTypeIndex;
        ULONG attributes;
        ULONG reserved;
    };
    struct HandleTable
    {
        ULONG_PTR count;
        ULONG_PTR reserved;
        HandleEntry entries[1];
    };
    constexpr auto kSystemExtendedHandleInformation = SYSTEM_INFORMATION_CLASS(64);
    constexpr auto kInfoLengthMismatch = NTSTATUS(0xC0000004);

    if (deviceName.isEmpty())
        return -1;
    // Starts at 16384 pointer-sized words. On a length mismatch the buffer doubles, or grows to
    // the size asked for plus 1024 words if that is larger, because handles may be opened between
    // two calls.
    std::vector<ULONG_PTR> buffer(1 << 14);
    NTSTATUS status = kInfoLengthMismatch;
    while (status == kInfoLengthMismatch) {
        ULONG needed = 0;
        status = ::NtQuerySystemInformation(kSystemExtendedHandleInformation, buffer.data(),
                                            ULONG(buffer.size() * sizeof(ULONG_PTR)), &needed);
        if (status == kInfoLengthMismatch)
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed / sizeof(ULONG_PTR) + 1024));
    }
    if (status != 0)
        return -1;
    // The count comes first and the entries follow it, so the declared array of one entry is read
    // past its end up to count.
    const auto *table = reinterpret_cast<const HandleTable *>(buffer.data());
    const ULONG_PTR self = ::GetCurrentProcessId();
    int count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        const HandleEntry &entry = table->entries[i];
        const auto handle = reinterpret_cast<HANDLE>(entry.handle);
        // The handle values in the table are this process's own only when the process id matches,
        // so only then can they be passed to GetFileType and objectName.
        if (entry.processId == self && ::GetFileType(handle) == FILE_TYPE_CHAR && objectName(handle) == deviceName)
            ++count;
    }
    return count;
}
#else
// How many descriptors of this process are open on a device.
int descriptorsOpenOn(const QString &devicePath)
{
    int count = 0;
    // Each entry is a link named by a descriptor number that points to the file open on it; a
    // descriptor counts when its target equals the path as given, so the path must be the one the
    // link shows.
    const QFileInfoList entries = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.symLinkTarget() == devicePath)
            ++count;
    }
    return count;
}
#endif

// How many times this process holds a port open beyond what it held when
// this was made (the test's own end, on Linux): descriptors on the device on
// Linux, handles on the device behind the COM port on Windows.
class PortUsers final
{
public:
    // m_device is declared before m_before, so it is set before countNow runs for the baseline;
    // swapping the two declarations would count on an empty device.
    explicit PortUsers(const QString &portName)
#ifdef Q_OS_WIN
        : m_device(deviceOf(portName))
#else
        : m_device(portName)
#endif
        , m_before(countNow())
    {
    }

    // Invalid only when the count could not be taken, which only handlesOn reports with -1.
    bool isValid() const { return m_before >= 0; }
    // With a baseline of 1 for the test's own end and 2 after the program opens the line, added
    // returns 1.
    int added() const { return countNow() - m_before; }

private:
    int countNow() const
    {
#ifdef Q_OS_WIN
        return handlesOn(m_device);
#else
        return descriptorsOpenOn(m_device);
#endif
    }

    const QString m_device;
    const int m_before;
};

#ifdef Q_OS_WIN
using LineSpeed = DWORD;
// Each platform's speed constant under one type lets the same data rows compare the baud rate read
// back.
constexpr LineSpeed kSpeed9600 = CBR_9600;
constexpr LineSpeed kSpeed19200 = CBR_19200;

// The line settings of the device behind a COM port, read through a handle of
// the test's own. Only Wine lets a second user open a port the program holds.
class TerminalSettingsProbe final
{
public:
    explicit TerminalSettingsProbe(const QString &portName)
        : m_port(::CreateFileW((QStringLiteral("\\\\.\\") + portName).toStdWString().c_str(),
                               GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~TerminalSettingsProbe()
    {
        if (isValid())
            ::CloseHandle(m_port);
    }
    Q_DISABLE_COPY_MOVE(TerminalSettingsProbe)

    bool isValid() const { return m_port != INVALID_HANDLE_VALUE; }
    // GetCommState needs DCBlength set before the call.
    DCB settings() const
    {
        DCB current{};
        current.DCBlength = sizeof current;
        ::GetCommState(m_port, &current);
        return current;
    }

private:
    HANDLE m_port = INVALID_HANDLE_VALUE;
};
#else
using LineSpeed = speed_t;
constexpr LineSpeed kSpeed9600 = B9600;
constexpr LineSpeed kSpeed19200 = B19200;

// The line settings as the terminal driver holds them, read through a
// descriptor the test opened before the program took the device.
class TerminalSettingsProbe final
{
public:
    // O_NOCTTY keeps the device from becoming this process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting on the line.
    explicit TerminalSettingsProbe(const QString &devicePath)
        : m_fd(::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~TerminalSettingsProbe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(TerminalSettingsProbe)

    bool isValid() const { return m_fd >= 0; }
    termios settings() const
    {
        termios current{};
        ::tcgetattr(m_fd, &current);
        return current;
    }

private:
    int m_fd = -1;
};
#endif

} // namespace

class TestSerialComThread final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openingReportsTheOutcomeOnce_data();
    void openingReportsTheOutcomeOnce();
    void lineSettingsAreApplied_data();
    void lineSettingsAreApplied();
    void bytesOnTheLineArriveAsPackets_data();
    void bytesOnTheLineArriveAsPackets();
    void writtenPacketReachesTheLine();
    void failedOpenDropsWritesUntilAGoodPortIsChosen();
    void choosingAnotherPortClosesTheOldOne();
    void choosingTheOpenPortAgainReopensIt();
    void partialPacketDoesNotCarryOverToTheNewPort();
    void portInUseCannotBeOpened();
    void lineThatHangsUpIsClosedAndReported();
    void replugLineIsReopenedByItself();
    void destroyingStopsTheThread_data();
    void destroyingStopsTheThread();
};

void TestSerialComThread::openingReportsTheOutcomeOnce_data()
{
    // "{terminal}" in a name stands for the pseudo-terminal's.
    QTest::addColumn<QString>("portName");
    QTest::addColumn<bool>("expectedOpen");

#ifdef Q_OS_WIN
    QTest::newRow("COM port by name opens") << QStringLiteral("{terminal}") << true;
    QTest::newRow("COM port by device path opens") << QStringLiteral("\\\\.\\{terminal}") << true;
    QTest::newRow("COM port that does not exist fails") << kNoSuchPort << false;
    // NUL is a device that exists but is not a serial port.
    QTest::newRow("device that is no serial port fails") << QStringLiteral("NUL") << false;
    QTest::newRow("regular file is no serial port") << QStringLiteral("C:\\windows\\win.ini") << false;
#else
    QTest::newRow("pseudo-terminal by full path opens") << QStringLiteral("{terminal}") << true;
    QTest::newRow("device that does not exist fails") << kNoSuchPort << false;
    QTest::newRow("regular file is no serial port") << QStringLiteral("/proc/self/status") << false;
#endif
    // A bare name with no path that exists on neither platform.
    QTest::newRow("short name that does not exist fails") << QStringLiteral("ttyVELMORA9") << false;
    // An empty QString, which the replace in the test leaves empty.
    QTest::newRow("empty name fails") << QString() << false;
}

void TestSerialComThread::openingReportsTheOutcomeOnce()
{
    QFETCH(QString, portName);
    QFETCH(bool, expectedOpen);

    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread thread;
    QSignalSpy opened(&thread, &SerialComThread::serial_port_opened);

    // replace changes portName in place; rows without the placeholder pass through unchanged.
    thread.openPort(portName.replace(QStringLiteral("{terminal}"), terminal.slavePath()),
                    SerialComThread::kDefaultBaudRate);

    // The thread is never started here, so the single report must be sent before openPort returns.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toBool(), expectedOpen);
    QCOMPARE(thread.isPortOpen(), expectedOpen);
}

void TestSerialComThread::lineSettingsAreApplied_data()
{
    QTest::addColumn<qint32>("baudRate");
    QTest::addColumn<LineSpeed>("expectedSpeed");

    QTest::newRow("9600 baud as the timing system uses") << qint32(9600) << kSpeed9600;
    QTest::newRow("another rate is passed through") << qint32(19200) << kSpeed19200;
}

void TestSerialComThread::lineSettingsAreApplied()
{
#ifdef Q_OS_WIN
    if (!runsUnderWine())
        QSKIP("Windows lets nobody else open a COM port the program holds: its settings cannot be read back");
#endif
    QFETCH(qint32, baudRate);
    QFETCH(LineSpeed, expectedSpeed);

    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    // Opened before the program takes the line. Under Wine the program's open still succeeds,
    // since Wine keeps no share mode for devices.
    TerminalSettingsProbe probe(terminal.slavePath());
    QVERIFY(probe.isValid());

    SerialComThread thread;
    thread.openPort(terminal.slavePath(), baudRate);
    QVERIFY(thread.isPortOpen());

#ifdef Q_OS_WIN
    const DCB line = probe.settings();
    QCOMPARE(line.BaudRate, expectedSpeed);
    QCOMPARE(line.ByteSize, BYTE(8));
    QCOMPARE(line.Parity, BYTE(NOPARITY));
    QCOMPARE(line.StopBits, BYTE(ONESTOPBIT));
    QCOMPARE(line.fOutxCtsFlow, DWORD(FALSE));
    // Besides the speed the line must be 8 data bits, no parity and one stop bit, with neither
    // hardware nor XON/XOFF flow control.
    QVERIFY(line.fRtsControl != RTS_CONTROL_HANDSHAKE);
    QCOMPARE(line.fOutX, DWORD(FALSE));
    QCOMPARE(line.fInX, DWORD(FALSE));
#else
    const termios line = probe.settings();
    QCOMPARE(cfgetispeed(&line), expectedSpeed);
    QCOMPARE(cfgetospeed(&line), expectedSpeed);
    // The same framing as on Windows, read from the terminal driver: CS8, no parity, one stop bit,
    // no CRTSCTS, no IXON or IXOFF.
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
#endif
}

void TestSerialComThread::bytesOnTheLineArriveAsPackets_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QByteArrayList>("expectedPackets");

    const QByteArray whm("\x01WHM\x02\x04");
    const QByteArray slm("\x01SLM\x02" "1,1,1,0,\x04");

    QTest::newRow("one packet") << QByteArrayList{whm} << QByteArrayList{whm};
    QTest::newRow("packet in three writes with pauses")
        << QByteArrayList{slm.left(2), slm.mid(2, 5), slm.mid(7)} << QByteArrayList{slm};
    QTest::newRow("two packets in one write, in order")
        << QByteArrayList{slm + whm} << QByteArrayList{slm, whm};
    // The length 4 is passed so that the NUL byte in the noise is kept.
    QTest::newRow("noise before and between packets")
        << QByteArrayList{QByteArray("\xff\x00zz", 4) + whm + QByteArray("\x04junk") + slm}
        << QByteArrayList{whm, slm};
    QTest::newRow("bytes above 0x7F reach the packet unchanged")
        << QByteArrayList{QByteArray("\x01REM\x02M\xfcller\x04")}
        << QByteArrayList{QByteArray("\x01REM\x02M\xfcller\x04")};
}

void TestSerialComThread::bytesOnTheLineArriveAsPackets()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QByteArrayList, expectedPackets);

    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread thread;
    // Started before the port opens, so packets arrive while the thread's loop runs.
    thread.start();
    QSignalSpy packets(&thread, &SerialComThread::new_packet);
    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QVERIFY(thread.isPortOpen());

    for (const QByteArray &write : writes) {
        QVERIFY(terminal.write(write));
        // The pause lets each write reach the program as a read of its own.
        QTest::qWait(30);
    }
    // Waits until the expected count is reached, then 50 ms more, so any extra packet shows up in
    // the check that follows.
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), expectedPackets.size(), kWaitMs);
    QTest::qWait(50);
    QCOMPARE(packets.count(), expectedPackets.size());
    for (int i = 0; i < expectedPackets.size(); ++i)
        QCOMPARE(packets.at(i).at(0).toByteArray(), expectedPackets.at(i));
}

void TestSerialComThread::writtenPacketReachesTheLine()
{
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread thread;
    thread.start();
    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QVERIFY(thread.isPortOpen());

    const QByteArray reply("\x01WHR\x02Velmora - Hytek\x04");
    const QByteArray latin1("\x01IDR\x02\xe9\xff\r\x04");
    thread.writePacket(reply);
    thread.writePacket(latin1);
    // Both packets reach the line in the order written, with nothing between them; reading stops
    // once the bytes end with the second packet.
    QCOMPARE(readLine(terminal, kWaitMs, latin1), reply + latin1);
}

void TestSerialComThread::failedOpenDropsWritesUntilAGoodPortIsChosen()
{
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread thread;
    QSignalSpy opened(&thread, &SerialComThread::serial_port_opened);

    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    // Choosing a missing port after a good one leaves no port open, not the old one.
    thread.openPort(kNoSuchPort, SerialComThread::kDefaultBaudRate);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(1).at(0).toBool(), false);
    QVERIFY(!thread.isPortOpen());

    thread.writePacket(QByteArray("\x01WHR\x02lost\x04"));
    // With no until, readLine waits the full 300 ms; the write made while no port was open must
    // not appear later.
    QCOMPARE(readLine(terminal, 300), QByteArray());

    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QCOMPARE(opened.count(), 3);
    QCOMPARE(opened.at(2).at(0).toBool(), true);
    const QByteArray reply("\x01WHR\x02" "again\x04");
    thread.writePacket(reply);
    QCOMPARE(readLine(terminal, kWaitMs, reply), reply);
}

void TestSerialComThread::choosingAnotherPortClosesTheOldOne()
{
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    SerialComThread thread;
    QSignalSpy packets(&thread, &SerialComThread::new_packet);

    // Made before openPort, so the baseline holds only the test's own end and added counts the
    // program's open.
    const PortUsers firstUsers(first.slavePath());
    QVERIFY(firstUsers.isValid());
    thread.openPort(first.slavePath(), SerialComThread::kDefaultBaudRate);
    QCOMPARE(firstUsers.added(), 1);

    thread.openPort(second.slavePath(), SerialComThread::kDefaultBaudRate);
    QVERIFY(thread.isPortOpen());
    // The switch released the first device completely.
    QCOMPARE(firstUsers.added(), 0);

    // The old line is deaf and mute, the new one works.
    QVERIFY(first.write(QByteArray("\x01WHM\x02\x04")));
    thread.writePacket(QByteArray("\x01WHR\x02new\x04"));
    QCOMPARE(readLine(second, kWaitMs, QByteArray("\x04")), QByteArray("\x01WHR\x02new\x04"));
    QCOMPARE(first.read(100), QByteArray());
    QCOMPARE(packets.count(), 0);

    QVERIFY(second.write(QByteArray("\x01HFL\x02\x04")));
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), 1, kWaitMs);
    QCOMPARE(packets.at(0).at(0).toByteArray(), QByteArray("\x01HFL\x02\x04"));
}

void TestSerialComThread::choosingTheOpenPortAgainReopensIt()
{
    // Works only when the old port is closed before the new one is opened:
    // the device admits one user at a time.
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread thread;
    QSignalSpy opened(&thread, &SerialComThread::serial_port_opened);
    QSignalSpy packets(&thread, &SerialComThread::new_packet);
    const PortUsers users(terminal.slavePath());
    QVERIFY(users.isValid());

    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(1).at(0).toBool(), true);
    // One program user after two opens shows that the first was closed and not kept beside the
    // second.
    QCOMPARE(users.added(), 1);

    QVERIFY(terminal.write(QByteArray("\x01WHM\x02\x04")));
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), 1, kWaitMs);
    const QByteArray reply("\x01WHR\x02Velmora - Hytek\x04");
    thread.writePacket(reply);
    QCOMPARE(readLine(terminal, kWaitMs, reply), reply);
}

void TestSerialComThread::partialPacketDoesNotCarryOverToTheNewPort()
{
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    SerialComThread thread;
    QSignalSpy packets(&thread, &SerialComThread::new_packet);

    thread.openPort(first.slavePath(), SerialComThread::kDefaultBaudRate);
    // The whole packet in front shows that the unfinished one has been read.
    QVERIFY(first.write(QByteArray("\x01HFL\x02\x04\x01WH")));
    // The count of 1 and the 50 ms pause let the unfinished bytes reach the program before the
    // switch.
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), 1, kWaitMs);
    QTest::qWait(50);
    thread.openPort(second.slavePath(), SerialComThread::kDefaultBaudRate);

    // The rest of the old packet on the new line must not complete it.
    QVERIFY(second.write(QByteArray("M\x02\x04")));
    // 200 ms is given for a wrongly completed packet to appear before the count is checked.
    QTest::qWait(200);
    QCOMPARE(packets.count(), 1);

    QVERIFY(second.write(QByteArray("\x01SFM\x02\x04")));
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), 2, kWaitMs);
    QCOMPARE(packets.at(1).at(0).toByteArray(), QByteArray("\x01SFM\x02\x04"));
}

void TestSerialComThread::portInUseCannotBeOpened()
{
#ifdef Q_OS_WIN
    if (runsUnderWine())
        QSKIP("Wine keeps no share mode for devices: a COM port that one user holds opens again");
#endif
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    SerialComThread holder;
    // The holder keeps the line open for the rest of the test, so the second thread's open meets a
    // port in use.
    holder.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QVERIFY(holder.isPortOpen());

    SerialComThread thread;
    QSignalSpy opened(&thread, &SerialComThread::serial_port_opened);
    thread.openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toBool(), false);
    QVERIFY(!thread.isPortOpen());
}

void TestSerialComThread::lineThatHangsUpIsClosedAndReported()
{
#ifdef Q_OS_WIN
    QSKIP(kFarEndOutsideTheTest);
#else
    // Closing the far end hangs the line up, as pulling a USB adapter does.
    auto *farEnd = new PseudoTerminal;
    QVERIFY(farEnd->isValid());
    // Kept because the path is needed after the terminal is gone.
    const QString devicePath = farEnd->slavePath();
    SerialComThread thread;
    QSignalSpy opened(&thread, &SerialComThread::serial_port_opened);
    QSignalSpy packets(&thread, &SerialComThread::new_packet);
    thread.openPort(devicePath, SerialComThread::kDefaultBaudRate);
    QVERIFY(thread.isPortOpen());
    QVERIFY(farEnd->write(QByteArray("\x01WHM\x02\x04")));
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), 1, kWaitMs);

    delete farEnd;

    // The hang-up is noticed later, not during delete, hence the QTRY wait for the second report.
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, kWaitMs);
    QCOMPARE(opened.at(1).at(0).toBool(), false);
    QVERIFY(!thread.isPortOpen());
    // Nothing of this process holds the dead device any more.
    QCOMPARE(descriptorsOpenOn(devicePath), 0);

    // Reported once, and a reply for the dead line is dropped quietly.
    thread.writePacket(QByteArray("\x01WHR\x02lost\x04"));
    // 200 ms is given for any second report or stray packet to appear.
    QTest::qWait(200);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(packets.count(), 1);

    // A working line chosen afterwards is used again.
    PseudoTerminal replacement;
    QVERIFY(replacement.isValid());
    thread.openPort(replacement.slavePath(), SerialComThread::kDefaultBaudRate);
    QCOMPARE(opened.count(), 3);
    QCOMPARE(opened.at(2).at(0).toBool(), true);
    const QByteArray reply("\x01WHR\x02" "again\x04");
    thread.writePacket(reply);
    QCOMPARE(readLine(replacement, kWaitMs, reply), reply);
#endif
}

#ifndef Q_OS_WIN
namespace {

// A serial line made by socat: two pseudo-terminals joined, reached through
// links that exist only while socat runs. Ending socat is pulling the
// adapter; starting it again is plugging it back in.
class SocatLine final
{
public:
    // Both links are placed in the caller's directory, so each test gets its own names.
    explicit SocatLine(const QString &dir)
        : programLink(dir + QStringLiteral("/program-line")), timingLink(dir + QStringLiteral("/timing-line"))
    {
    }
    ~SocatLine() { unplug(); }
    Q_DISABLE_COPY_MOVE(SocatLine)

    bool plug()
    {
        // Each argument asks socat for a raw pseudo-terminal without echo, reachable through a
        // symbolic link at the given path.
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("pty,raw,echo=0,link=%1").arg(programLink),
                       QStringLiteral("pty,raw,echo=0,link=%1").arg(timingLink)});
        if (!m_socat.waitForStarted(kWaitMs))
            return false;
        QElapsedTimer clock;
        clock.start();
        // waitForStarted only says that socat runs; the links appear later, so plug polls every 10
        // ms until both exist or kWaitMs runs out.
        while (clock.elapsed() < kWaitMs) {
            if (QFileInfo::exists(programLink) && QFileInfo::exists(timingLink))
                return true;
            QTest::qSleep(10);
        }
        return false;
    }

    // Does nothing when socat is not running, so the destructor may call it after the test has
    // already unplugged.
    void unplug()
    {
        if (m_socat.state() == QProcess::NotRunning)
            return;
        m_socat.terminate();
        m_socat.waitForFinished(kWaitMs);
    }

    const QString programLink;
    const QString timingLink;

private:
    QProcess m_socat;
};

// The far end of the line, opened raw as the timing system would.
class FarEnd final
{
public:
    explicit FarEnd(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~FarEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(FarEnd)

    bool isValid() const { return m_fd >= 0; }
    // True only when one write call takes every byte.
    bool write(const QByteArray &bytes) { return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    QByteArray readUntil(const QByteArray &until, int timeoutMs)
    {
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && !received.endsWith(until)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            char buffer[256];
            // The descriptor is non-blocking, so an empty line gives no bytes and the loop goes on
            // until the bytes end with until or the time runs out.
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0)
                received.append(buffer, got);
        }
        return received;
    }

private:
    int m_fd = -1;
};

} // namespace
#endif

void TestSerialComThread::replugLineIsReopenedByItself()
{
#ifdef Q_OS_WIN
    QSKIP(kFarEndOutsideTheTest);
#else
    // Skipped rather than failed when socat is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed (scripts/install-deps.sh)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SocatLine line(dir.path());
    QVERIFY(line.plug());

    SerialComThread thread;
    QSignalSpy opened(&thread, &SerialComThread::serial_port_opened);
    QSignalSpy packets(&thread, &SerialComThread::new_packet);
    thread.openPort(line.programLink, SerialComThread::kDefaultBaudRate);
    QVERIFY(thread.isPortOpen());

    {
        FarEnd timing(line.timingLink);
        QVERIFY(timing.isValid());
        // Half a packet before the adapter is pulled must not join the next one.
        QVERIFY(timing.write(QByteArray("\x01SLM\x02" "3,1")));
        QTest::qWait(200);
    }
    // Ending socat removes both pseudo-terminals, as pulling the adapter would.
    line.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, kWaitMs);
    QCOMPARE(opened.at(1).at(0).toBool(), false);
    QVERIFY(!thread.isPortOpen());

    // Unplugged for a while: looking for it does not report again.
    QTest::qWait(SerialComThread::kReopenIntervalMs + 500);
    QCOMPARE(opened.count(), 2);

    QVERIFY(line.plug());
    QElapsedTimer sincePlugged;
    sincePlugged.start();
    // Reopening happens on the thread's own retry, so this waits up to one retry interval plus the
    // usual kWaitMs.
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 3, SerialComThread::kReopenIntervalMs + kWaitMs);
    const qint64 recoveryMs = sincePlugged.elapsed();
    qInfo("line back %lld ms after it was plugged in again", static_cast<long long>(recoveryMs));
    QCOMPARE(opened.at(2).at(0).toBool(), true);
    QVERIFY(thread.isPortOpen());
    // The measured time must stay within one retry interval plus one second.
    QVERIFY2(recoveryMs <= SerialComThread::kReopenIntervalMs + 1000, qPrintable(QString::number(recoveryMs)));

    // The line works both ways again, and the old half packet is gone.
    FarEnd timing(line.timingLink);
    QVERIFY(timing.isValid());
    // The rest of the half packet sent before the unplug comes first. Without its start byte it
    // must be dropped, so only the next packet counts.
    QVERIFY(timing.write(QByteArray(",2,7,\x04")));
    QVERIFY(timing.write(QByteArray("\x01WHM\x02\x04")));
    QTRY_COMPARE_WITH_TIMEOUT(packets.count(), 1, kWaitMs);
    // 100 ms more lets a packet wrongly joined from the old half show up as a second one.
    QTest::qWait(100);
    QCOMPARE(packets.count(), 1);
    QCOMPARE(packets.at(0).at(0).toByteArray(), QByteArray("\x01WHM\x02\x04"));
    const QByteArray reply("\x01WHR\x02" "back\x04");
    thread.writePacket(reply);
    QCOMPARE(timing.readUntil(reply, kWaitMs), reply);
#endif
}

void TestSerialComThread::destroyingStopsTheThread_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("waitUntilRunning");
    QTest::addColumn<bool>("withOpenPort");

    // The rows cover a thread never started, one deleted before its loop may run, one deleted
    // while running, and one deleted while running with the port open.
    QTest::newRow("never started") << false << false << false;
    QTest::newRow("destroyed right after start") << true << false << false;
    QTest::newRow("destroyed while its loop runs") << true << true << false;
    QTest::newRow("destroyed while its loop runs and the port is open") << true << true << true;
}

void TestSerialComThread::destroyingStopsTheThread()
{
    QFETCH(bool, start);
    QFETCH(bool, waitUntilRunning);
    QFETCH(bool, withOpenPort);

    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    const PortUsers users(terminal.slavePath());
    QVERIFY(users.isValid());

    // On the heap so that the delete itself can be timed.
    auto *thread = new SerialComThread;
    // SerialComThread is a QThread, so its finished signal tells whether the thread ran and
    // stopped.
    QSignalSpy finished(thread, &QThread::finished);
    if (withOpenPort) {
        thread->openPort(terminal.slavePath(), SerialComThread::kDefaultBaudRate);
        QVERIFY(thread->isPortOpen());
    }
    if (start)
        thread->start();
    if (waitUntilRunning)
        QTRY_VERIFY_WITH_TIMEOUT(thread->isRunning(), kWaitMs);

    QElapsedTimer clock;
    clock.start();
    // Deleting must stop a running thread and close the port within kWaitMs.
    delete thread;
    QVERIFY2(clock.elapsed() < kWaitMs, "destroying the thread object took too long");
    // finished fires once only when the thread was started; a thread never started must not report
    // it.
    QCOMPARE(finished.count(), start ? 1 : 0);
    // The port opened before start is no longer held after the delete.
    QCOMPARE(users.added(), 0);
}

QTEST_GUILESS_MAIN(TestSerialComThread)
#include "tst_serialcomthread.moc"
