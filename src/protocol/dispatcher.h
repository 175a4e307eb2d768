#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the command table tells about a request before, or instead of, the
// engine: the whole table and its handlers are in dispatcher.cpp.
namespace HytekDispatch {

// A request answered from what the program knows itself ("WHM", "SFM",
// "HFL"): its command and the reply packet.
struct ImmediateReply
{
    QString command;
    QByteArray packet;
};

// The reply to a request that needs no database, with the request's log line
// as the engine writes it; nullopt for any other packet (those go to the
// engine). Safe on any thread, so the serial line's own thread answers them
// while the engine waits on the database.
std::optional<ImmediateReply> replyWithoutDatabase(const QByteArray &request);

// True for a command whose only work is reading the database for its reply
// ("SLM", "IDM", "SCM", "SRQ", "IRQ"): when that reply could no longer be
// sent, running it is of no use. Results and the next-event notice change the
// database and are never left undone.
bool onlyReads(const QString &command);

} // namespace HytekDispatch
