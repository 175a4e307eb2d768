#pragma once

#include "hytekwire.h"
#include "seasontargets.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// One request the bench times, with what makes its answer right.
struct BenchCommand
{
    QString label;              // as the table shows it
    QByteArray request;         // the request packet
    // Written together with the request when the request itself gets no
    // reply: the reply to this marks the moment the request was handled.
    QByteArray follower;
    QByteArray replyCommand;    // the reply expected first
    // An empty text when the reply is right, else what is wrong with it.
    std::function<QString(const HytekWire::Reply &)> checkReply;
    // Database rows the command leaves, read before and after; an empty
    // function for commands that write nothing.
    std::function<int()> countRows;
    int rowsPerRequest = 0;

    bool hasOwnReply() const { return follower.isEmpty(); }
};

QList<BenchCommand> benchCommands(const SeasonTargets &targets, QSqlDatabase db);

// Data of a "REM" or "RFL" request: the heat's results, one line per runner.
QByteArray remData(const HeatTarget &heat);
QByteArray rflData(const HeatTarget &heat);
