#include "connectionrefusal.h"

#include <QRegularExpression>

namespace {

// The first quoted name after `marker` in libpq's message ("...for user \"x\"").
QString quotedAfter(const QString &message, const QString &marker)
{
    const qsizetype at = message.indexOf(marker);
    if (at < 0)
        return QString();
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    const QRegularExpressionMatch match = quoted.match(message, at + marker.size());
    return match.hasMatch() ? match.captured(1) : QString();
}

TranslatableText authorityFile(const DatabaseSettings &settings)
{
    return settings.sslRootCert.isEmpty() ? trLater("ConnectionRefusal", "libpq's default ~/.postgresql/root.crt")
                                          : TranslatableText::plain(settings.sslRootCert);
}

TranslatableText tlsRefusal(const QString &message, const DatabaseSettings &settings)
{
    if (message.contains(QLatin1String("server does not support SSL")))
        return trLater("ConnectionRefusal", "the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one")
            .arg(settings.sslMode.isEmpty() ? QStringLiteral("(PGSSLMODE)") : settings.sslMode);
    if (message.contains(QLatin1String("root certificate file")) && message.contains(QLatin1String("does not exist")))
        return trLater("ConnectionRefusal", "the certificate authority file %1 does not exist; "
                                            "name the site's with --db-sslrootcert to verify the server")
            .arg(quotedAfter(message, QStringLiteral("root certificate file")));
    if (message.contains(QLatin1String("could not read root certificate file")))
        return trLater("ConnectionRefusal", "the certificate authority file %1 cannot be read")
            .arg(quotedAfter(message, QStringLiteral("root certificate file")));
    if (message.contains(QLatin1String("does not match host name"))) {
        const QString certified = quotedAfter(message, QStringLiteral("server certificate for"));
        return trLater("ConnectionRefusal", "the server's certificate is made out to %1, not to %2 (--db-sslmode verify-full)")
            .arg(certified, settings.hostName);
    }
    if (message.contains(QLatin1String("certificate verify failed")))
        return trLater("ConnectionRefusal", "the server's certificate is not signed by the certificate authority in %1: "
                                            "it cannot be trusted")
            .arg(authorityFile(settings));
    if (message.contains(QLatin1String("SSL error")))
        return trLater("ConnectionRefusal", "the encrypted connection (TLS) failed: %1").arg(message.trimmed());
    return {};
}

TranslatableText loginRefusal(const QString &message, const DatabaseSettings &settings)
{
    if (message.contains(QLatin1String("password authentication failed")))
        return trLater("ConnectionRefusal", "the server refused the password of user %1 (--db-password-file, credential db-password)")
            .arg(settings.userName);
    if (message.contains(QLatin1String("no password supplied")))
        return trLater("ConnectionRefusal", "the server asks user %1 for a password and none was given").arg(settings.userName);
    if (message.contains(QLatin1String("no pg_hba.conf entry")))
        return trLater("ConnectionRefusal", "the server admits no such connection (its pg_hba.conf): %1")
            .arg(message.section(QLatin1Char('\n'), 0, 0).trimmed());
    if (message.contains(QLatin1String("role")) && message.contains(QLatin1String("does not exist")))
        return trLater("ConnectionRefusal", "the server has no user %1").arg(settings.userName);
    if (message.contains(QLatin1String("database")) && message.contains(QLatin1String("does not exist")))
        return trLater("ConnectionRefusal", "the server has no database %1").arg(settings.databaseName);
    return {};
}

} // namespace

TranslatableText connectionRefusalReason(const QString &libpqMessage, const DatabaseSettings &settings)
{
    const TranslatableText tls = tlsRefusal(libpqMessage, settings);
    return tls.isEmpty() ? loginRefusal(libpqMessage, settings) : tls;
}
