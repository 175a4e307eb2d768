#pragma once

#include <QElapsedTimer>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// How long a reply may be on its way, by default. The timing system's
// operator who sees no answer within a few seconds moves on and asks the next
// thing; a reply that came later would be taken for the answer to that next
// request. A request costs milliseconds, a connection attempt to an absent
// server kConnectTimeoutSeconds (3 s): ten seconds leave room for both and
// still end before an operator has long moved on.
constexpr int kDefaultReplyDeadlineSeconds = 10;

// A request as the bridge took it off the serial line: its command, the line
// it came in on, when (on the monotonic clock, so its age can be told on any
// thread) and how long its reply may take.
struct RequestStamp
{
    QString command;
    quint64 lineNumber = 0;
    QElapsedTimer arrival;
    qint64 replyDeadlineMs = qint64(kDefaultReplyDeadlineSeconds) * 1000;
    quint64 replyNumber = 0; // of a reply to it: the engine's count of replies


    qint64 ageMs() const { return arrival.isValid() ? arrival.elapsed() : 0; }
    bool isPastDeadline() const { return ageMs() > replyDeadlineMs; }
};
Q_DECLARE_METATYPE(RequestStamp)
