#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the program opens slavePath() as its serial port,
// the test plays the timing system on the master side.
class PseudoTerminal final
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    bool write(const QByteArray &bytes);
    // Reads whatever arrives within timeoutMs, returning early once the bytes
    // read so far end with `until` (when given). Runs no event loop.
    QByteArray read(int timeoutMs, const QByteArray &until = {});

private:
    int m_master = -1;
    int m_slaveKeepAlive = -1;
    QString m_slavePath;
};
