#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A pseudo-terminal pair: the program opens slavePath() as its serial port,
// the test plays the timing system on the other end.
// On Windows, a pair of COM ports joined by socat outside the test
// (scripts/windows/with-com-pairs.sh, the suite's wrapper under Wine), taken
// from those named in VELMORA_TEST_COM_PAIRS and given back at destruction.
class PseudoTerminal final
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const;
    QString slavePath() const { return m_slavePath; }

    bool write(const QByteArray &bytes);
    // Reads whatever arrives within timeoutMs, returning early once the bytes
    // read so far end with `until` (when given). Runs no event loop.
    QByteArray read(int timeoutMs, const QByteArray &until = {});

private:
#ifdef Q_OS_WIN
    int m_pair = -1;
    void *m_testEnd = nullptr; // a HANDLE
#else
    int m_master = -1;
    int m_slaveKeepAlive = -1;
#endif
    QString m_slavePath;
};
