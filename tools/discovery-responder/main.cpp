// discovery-responder: the server side of database server discovery.
// Listens for "VLZENTRAVIK;<challenge>;" on UDP port 1217 and answers each
// request to the sender's port 1218 with the server's display name and
// database login, scrambled as the protocol wants.

#include "discovery/discoveryprotocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTextStream>
#include <QUdpSocket>

#include <limits>
#include <optional>

namespace {

// Settings fixed at start-up and read for every answer; the payload is built once, not per
// request.
struct Options
{
    QString payload;                  // plain payload, fields joined with "^"
    // When a key is given, it has already been checked against this payload in parseOptions.
    std::optional<qint64> fixedKey;   // nullopt: a fresh random key per answer
    QHostAddress bindAddress;
};

// Function-level statics make one stream each for stdout and stderr, created on first use and
// shared by all callers.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Any character above U+00FF fails, which catches texts that cannot go into the Latin-1 answer.
bool isLatin1(const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() > 0xff)
            return false;
    }
    return true;
}

// name^user^password^fields...^port; the receiver reads the port from the
// last of at least seven fields, so short lists are padded with empty fields.
QString buildPayload(const QString &name, const QString &user, const QString &password,
                     const QStringList &extraFields, quint16 port)
{
    // Name "A", user "u", password "p" and port 5432 with no extra fields are padded to six fields
    // and give "A^u^p^^^^5432". With four or more extra fields no padding is added.
    constexpr int kFieldsBeforePort = 6;
    QStringList fields = {name, user, password};
    fields << extraFields;
    while (fields.size() < kFieldsBeforePort)
        fields << QString();
    fields << QString::number(port);
    return fields.join(QLatin1Char('^'));
}

// A key the receiver reads back (signed 32-bit) that can carry the payload.
qint64 randomKey(const QString &payload)
{
    QRandomGenerator *random = QRandomGenerator::global();
    // The 32-bit value is read as signed, so the key covers the whole qint32 range as the receiver
    // reads it.
    const qint64 key = qint64(qint32(random->generate()));
    if (canScrambleAnswer(payload, key))
        return key;
    // "z" and "Z" survive only a shift of 0: a non-negative multiple of 25.
    return qint64(random->bounded(std::numeric_limits<qint32>::max() / 25)) * 25;
}

std::optional<Options> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Answers database server discovery requests (UDP port %1) with this server's\n"
        "display name and database login, sent to the asker's port %2.")
                                         .arg(QString::number(kDiscoveryRequestPort),
                                              QString::number(kDiscoveryAnswerPort)));
    parser.addHelpOption();
    const QCommandLineOption nameOption(QStringLiteral("name"),
        QStringLiteral("Display name of the server (default: the host name)."), QStringLiteral("text"));
    const QCommandLineOption userOption(QStringLiteral("user"),
        QStringLiteral("Database user name (default: test)."), QStringLiteral("name"), QStringLiteral("test"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
        QStringLiteral("Database password (default: wirf)."), QStringLiteral("text"), QStringLiteral("wirf"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Database port, the last field of the answer (default: 5432)."),
        QStringLiteral("number"), QString::number(kDefaultDatabasePort));
    const QCommandLineOption fieldOption(QStringLiteral("field"),
        QStringLiteral("An extra field after the password; repeat for more."), QStringLiteral("text"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
        QStringLiteral("Scramble key, a signed 32-bit number (default: random per answer)."),
        QStringLiteral("number"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
        QStringLiteral("Address to listen on (default: 0.0.0.0; a unicast address hears no broadcasts)."),
        QStringLiteral("address"), QStringLiteral("0.0.0.0"));
    parser.addOptions({nameOption, userOption, passwordOption, portOption, fieldOption, keyOption, bindOption});
    // process() handles --help and unknown options itself and ends the program there, before the
    // checks below run.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty()) {
        err() << "discovery-responder: unexpected argument " << parser.positionalArguments().constFirst() << Qt::endl;
        return std::nullopt;
    }

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // toUInt fails on text and on negative numbers. Port 0 and anything above 65535 are refused
    // before the value is cut to quint16.
    if (!ok || port == 0 || port > 65535) {
        err() << "discovery-responder: --port needs a number from 1 to 65535" << Qt::endl;
        return std::nullopt;
    }

    const QString name = parser.isSet(nameOption) ? parser.value(nameOption) : QSysInfo::machineHostName();
    const QStringList extraFields = parser.values(fieldOption);
    // The name, user, password and every extra field are checked before the payload is built, so
    // no field can add a "^" separator or a character outside Latin-1.
    const QStringList texts = QStringList{name, parser.value(userOption), parser.value(passwordOption)} + extraFields;
    for (const QString &text : texts) {
        if (text.contains(QLatin1Char('^'))) {
            err() << "discovery-responder: \"^\" separates the fields and cannot be part of one: " << text << Qt::endl;
            return std::nullopt;
        }
        if (!isLatin1(text)) {
            err() << "discovery-responder: the answer is Latin-1, this text does not fit: " << text << Qt::endl;
            return std::nullopt;
        }
    }

    Options options;
    options.payload = buildPayload(name, parser.value(userOption), parser.value(passwordOption),
                                   extraFields, quint16(port));

    if (parser.isSet(keyOption)) {
        // toInt fails on values outside the signed 32-bit range, so those are refused here.
        const int key = parser.value(keyOption).toInt(&ok);
        if (!ok) {
            err() << "discovery-responder: --key needs a signed 32-bit number" << Qt::endl;
            return std::nullopt;
        }
        // The key is checked against the finished payload: some keys can carry it and others
        // cannot, depending on its text.
        if (!canScrambleAnswer(options.payload, key)) {
            err() << "discovery-responder: with this key the letter z cannot be sent; "
                     "leave --key out or use a multiple of 25" << Qt::endl;
            return std::nullopt;
        }
        options.fixedKey = key;
    }

    // An unparsable address gives a null QHostAddress, which is refused here.
    options.bindAddress = QHostAddress(parser.value(bindOption));
    if (options.bindAddress.isNull()) {
        err() << "discovery-responder: --bind needs an IP address" << Qt::endl;
        return std::nullopt;
    }
    return options;
}

QString senderText(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    // IPv4 senders are shown with hostText; others, such as IPv6, use Qt's own text form.
    return isIPv4 ? hostText(ipv4) : address.toString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("discovery-responder"));

    const std::optional<Options> options = parseOptions(app);
    // Exit code 2 marks a bad command line; a port that cannot be bound gives 1 below.
    if (!options)
        return 2;

    QUdpSocket socket;
    // Sharing the address lets this responder bind the request port together with other sockets on
    // the same host.
    if (!socket.bind(options->bindAddress, kDiscoveryRequestPort,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        err() << "discovery-responder: cannot listen on " << options->bindAddress.toString()
              << " port " << kDiscoveryRequestPort << ": " << socket.errorString() << Qt::endl;
        return 1;
    }

    // `options` is captured by reference; it lives in main until app.exec() returns, so it
    // outlives every readyRead call.
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&socket, &options] {
        // Reads all queued datagrams in one call, since readyRead may be sent once for several of
        // them.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = socket.receiveDatagram();
            if (!request.isValid())
                break;
            const std::optional<quint64> challenge = challengeFromRequest(request.data());
            if (!challenge)
                continue;   // not a discovery request: no answer
            // Without --key each answer gets its own random key.
            const qint64 key = options->fixedKey ? *options->fixedKey : randomKey(options->payload);
            // The answer goes to the sender's address but always to the fixed answer port, not to
            // the port the request came from.
            socket.writeDatagram(discoveryAnswer(options->payload, key), request.senderAddress(),
                                 kDiscoveryAnswerPort);
            out() << "answered " << senderText(request.senderAddress()) << " challenge " << *challenge
                  << " key " << key << Qt::endl;
        }
    });

    out() << "listening on " << options->bindAddress.toString() << " port " << kDiscoveryRequestPort << Qt::endl;
    return app.exec();
}
