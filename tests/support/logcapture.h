#pragma once

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// Collects the messages of one logging category ("velmora.protocol") while it
// lives, for a test that checks what a part reports and in which order. The
// messages of other categories go on as before; the captured ones too when
// passOn is true. Where a test only expects one message to come, prefer
// QTest::ignoreMessage(). One capture at a time; messages of any thread.
class LogCapture final
{
public:
    explicit LogCapture(const char *category, bool passOn = false);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const QByteArray m_category;
    const bool m_passOn;
    mutable QMutex m_mutex;   // the parts under test log from their own threads
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
