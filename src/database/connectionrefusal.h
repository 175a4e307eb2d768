#pragma once

#include "databaseconnection.h"
#include "translatabletext.h"

#include <QString>

// Why a server refused a connection or could not be trusted, in words an
// official can act on, from libpq's message of the failed attempt and the
// settings it was made with; empty when the message tells of no refusal (the
// server is down or does not answer: "Database unreachable" says it all).
TranslatableText connectionRefusalReason(const QString &libpqMessage, const DatabaseSettings &settings);
