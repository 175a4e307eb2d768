#pragma once

#include <QLatin1String>
#include <QString>

// The login the competition database is installed with, and PostgreSQL's own
// port: what a connection takes when neither the command line nor a server's
// discovery answer names another.
inline constexpr QLatin1String kDefaultDatabaseUser("test");
inline constexpr QLatin1String kDefaultDatabasePassword("wirf");
inline constexpr QLatin1String kDefaultDatabaseName("velmora");
inline constexpr int kDefaultDatabasePort = 5432;

// How this program signs the rows it writes (results, notices): the other
// programs compare it byte for byte.
inline const QString kSystemName = QStringLiteral("hytek emulator");
