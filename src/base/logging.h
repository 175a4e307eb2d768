#pragma once

#include <QLoggingCategory>

// One category per subsystem, so an operator can silence or enable each with
// QT_LOGGING_RULES (for example "velmora.serial.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcSerial)
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcJournal)
Q_DECLARE_LOGGING_CATEGORY(lcBridge)
// What the operator's activity list shows, one line per event.
Q_DECLARE_LOGGING_CATEGORY(lcActivity)
