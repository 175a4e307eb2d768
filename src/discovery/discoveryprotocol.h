#pragma once

#include "databasedefaults.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The wire format of database server discovery and the server descriptor that
// an answer yields. Pure functions: the socket handling is in ServerDiscovery.

// UDP ports: requests go to the servers' port, answers come back to ours.
constexpr quint16 kDiscoveryRequestPort = 1217;
constexpr quint16 kDiscoveryAnswerPort = 1218;

// 8 raised to the exponent, modulo 863 (exponents 1 to 6 give 8, 64, 512,
// 644, 837 and 655).
quint64 discoveryChallenge(quint32 exponent);

// "VLZENTRAVIK;<challenge>;" for the exponent.
QByteArray discoveryRequest(int exponent);

// The challenge of a request datagram, nullopt when it is not a request.
std::optional<quint64> challengeFromRequest(const QByteArray &datagram);

// Unscrambles an answer's payload: letters shift back by the key taken as an
// unsigned 64-bit number modulo 25 and swap case; other characters stay.
QString descrambleAnswer(const QString &payload, qint64 key);

// The inverse of descrambleAnswer(), for the server side. The shift works on
// 25 letter positions, so a plain "z" or "Z" has a scrambled form only when
// the key is a multiple of 25 (see canScrambleAnswer()).
QString scrambleAnswer(const QString &plain, qint64 key);
bool canScrambleAnswer(const QString &plain, qint64 key);

// "VLZENTRAVIKANSWER;<key>;<scrambled payload>" for the plain payload.
QByteArray discoveryAnswer(const QString &plainPayload, qint64 key);

// The server descriptor of an answer datagram (seven fields joined with ";",
// a ";" or "\" inside a field escaped with "\"), or nullopt when the datagram
// is not a well-formed answer and is to be dropped.
std::optional<QString> descriptorFromAnswer(const QByteArray &datagram);

// The descriptor's fields again, escapes removed.
QStringList descriptorFields(const QString &descriptor);
// Field 0 of the descriptor: the server's display name.
QString displayNameFromDescriptor(const QString &descriptor);

// The database login that a descriptor carries. Missing fields give the
// default login, a port that is not a usable TCP port the default port.
struct ServerLogin
{
    QString userName;
    QString password;
    int port = kDefaultDatabasePort;
};
ServerLogin loginFromDescriptor(const QString &descriptor);

// The IPv4 address in dotted-decimal form ("192.168.1.5").
QString hostText(quint32 address);
