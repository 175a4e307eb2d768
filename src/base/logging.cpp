#include "logging.h"

Q_LOGGING_CATEGORY(lcSerial, "velmora.serial")
Q_LOGGING_CATEGORY(lcProtocol, "velmora.protocol")
Q_LOGGING_CATEGORY(lcDatabase, "velmora.database")
Q_LOGGING_CATEGORY(lcDiscovery, "velmora.discovery")
Q_LOGGING_CATEGORY(lcJournal, "velmora.journal")
Q_LOGGING_CATEGORY(lcBridge, "velmora.bridge")
Q_LOGGING_CATEGORY(lcActivity, "velmora.activity")
