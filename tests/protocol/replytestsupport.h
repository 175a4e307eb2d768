#pragma once

#include "database/competitionselection.h"
#include "protocol/hytekengine.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QtGlobal>

// The operator's choice of competition and session, as the window gives it.
class TestSelection final : public CompetitionSelection
{
public:
    int competitionId = 0;
    int sessionId = 0;
    int currentCompetitionId() const override { return competitionId; }
    int currentSessionId() const override { return sessionId; }
};

// A request as the timing system frames it: 0x01, command, 0x02, data, 0x04.
inline QByteArray requestPacket(const QByteArray &command, const QByteArray &data)
{
    return '\x01' + command + '\x02' + data + '\x04';
}

// Hands one request to the engine and returns the reply packets it sent.
inline QList<QByteArray> repliesTo(HytekEngine &engine, const QByteArray &packet)
{
    QSignalSpy spy(&engine, &HytekEngine::replyPacket);
    engine.onHytekCommand(packet);
    QList<QByteArray> replies;
    for (const QList<QVariant> &arguments : spy)
        replies << arguments.at(0).toByteArray();
    return replies;
}

// The data of a reply packet: the bytes between 0x02 and 0x03 (or 0x04 when
// the reply has no checksum). Empty when the packet does not look like a reply.
inline QByteArray replyData(const QByteArray &packet)
{
    const qsizetype start = packet.indexOf('\x02');
    if (!packet.startsWith('\x01') || !packet.endsWith('\x04') || start < 0)
        return {};
    qsizetype end = packet.indexOf('\x03', start);
    if (end < 0)
        end = packet.size() - 1;
    return packet.mid(start + 1, end - start - 1);
}

// Collects what the database connection complains about (failed statements,
// lost connections) while it lives, so a test can tell an answer built from a
// statement that ran from one built from a statement that failed.
class DatabaseComplaints final
{
public:
    DatabaseComplaints()
    {
        complaints().clear();
        m_previous = qInstallMessageHandler(&DatabaseComplaints::collect);
        s_previous = m_previous;
    }
    ~DatabaseComplaints() { qInstallMessageHandler(m_previous); }
    DatabaseComplaints(const DatabaseComplaints &) = delete;
    DatabaseComplaints &operator=(const DatabaseComplaints &) = delete;

    QStringList list() const { return complaints(); }

private:
    static QStringList &complaints()
    {
        static QStringList messages;
        return messages;
    }

    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "velmora.database") == 0)
            complaints() << message;
        if (s_previous)
            s_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};
