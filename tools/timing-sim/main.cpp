// timing-sim: plays the timing system on a serial line, to check a meeting
// bridge from the outside. It writes the Hytek packet layout itself and links
// none of the bridge's protocol code.

#include "console.h"
#include "lynxfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;

// One step of a session: a request and what is expected back.
struct Exchange
{
    QString command;
    QString data;
    bool expectReply = true;
    QString expectedCommand;   // empty: any reply command
    QString expectedData;      // checked only when expectDataGiven
    bool expectDataGiven = false;
};

struct Reply
{
    QString command;
    QString data;
    bool hasChecksum = false;
    bool checksumOk = true;
    QString checksumText;
};

QByteArray requestPacket(const Exchange &exchange)
{
    QByteArray packet;
    packet += SOH;
    packet += exchange.command.toLatin1();
    packet += STX;
    packet += exchange.data.toLatin1();
    packet += EOT;
    return packet;
}

// Turns the escapes of the command line and of script files into bytes:
// \r, \n, \t, \\ and \xHH.
QString unescape(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            result += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('x') && i + 2 < text.size()) {
            bool ok = false;
            const int value = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                result += QChar(value);
                i += 2;
            } else {
                result += QLatin1String("\\x");
            }
        } else {
            result += next;
        }
    }
    return result;
}

// Shows line ends and control bytes so a reply can be read on a terminal.
QString visible(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            result += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            result += QLatin1String("\\n\n        ");
        else if (c.unicode() < 0x20)
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

// Decodes one reply packet; an error text when it is malformed.
std::optional<Reply> decodeReply(const QByteArray &packet, QString &error)
{
    if (packet.size() < 3 || packet.front() != SOH || packet.back() != EOT) {
        error = QStringLiteral("reply is not framed by 0x01 ... 0x04");
        return std::nullopt;
    }
    const qsizetype stx = packet.indexOf(STX);
    if (stx < 0) {
        error = QStringLiteral("reply has no 0x02 after its command");
        return std::nullopt;
    }
    Reply reply;
    reply.command = QString::fromLatin1(packet.mid(1, stx - 1));
    const qsizetype etx = packet.indexOf(ETX, stx);
    const qsizetype dataEnd = etx >= 0 ? etx : packet.size() - 1;
    reply.data = QString::fromLatin1(packet.mid(stx + 1, dataEnd - stx - 1));
    if (etx >= 0) {
        const QByteArray trailer = packet.mid(etx + 1, packet.size() - etx - 2);
        if (!trailer.startsWith("CHK=") || trailer.size() != 12) {
            error = QStringLiteral("checksum trailer is not CHK= and eight digits");
            return std::nullopt;
        }
        reply.hasChecksum = true;
        reply.checksumText = QString::fromLatin1(trailer.mid(4));
        quint32 sum = 0;
        for (qsizetype i = 0; i < etx + 5; ++i)
            sum += quint8(packet.at(i));
        const QString expected = QStringLiteral("%1").arg(sum, 8, 16, QLatin1Char('0')).toUpper();
        reply.checksumOk = expected == reply.checksumText;
        if (!reply.checksumOk)
            error = QStringLiteral("wrong checksum %1, the bytes add up to %2")
                        .arg(reply.checksumText, expected);
    }
    return reply;
}

class Line
{
public:
    bool open(const QString &device, QString &error)
    {
        m_port.setPortName(device);
        if (!m_port.open(QIODevice::ReadWrite)) {
            error = m_port.errorString();
            return false;
        }
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        return true;
    }

    void send(const QByteArray &bytes)
    {
        m_port.write(bytes);
        m_port.waitForBytesWritten(2000);
    }

    // The next whole packet (0x01 ... 0x04), or nothing within the time-out.
    // Bytes before a 0x01 are kept as noise and reported.
    std::optional<QByteArray> receive(int timeoutMs, QByteArray &noise)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (true) {
            const qsizetype start = m_buffer.indexOf(SOH);
            if (start > 0) {
                noise += m_buffer.left(start);
                m_buffer.remove(0, start);
            }
            const qsizetype end = m_buffer.indexOf(EOT);
            if (start >= 0 && end > 0) {
                const QByteArray packet = m_buffer.left(end + 1);
                m_buffer.remove(0, end + 1);
                return packet;
            }
            if (deadline.hasExpired())
                break;
            if (m_port.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                m_buffer += m_port.readAll();
        }
        noise += m_buffer;
        m_buffer.clear();
        return std::nullopt;
    }

private:
    QSerialPort m_port;
    QByteArray m_buffer;
};

// Script lines: COMMAND [DATA] [=> REPLYCOMMAND [REPLYDATA]] or "=> none".
std::optional<Exchange> parseScriptLine(const QString &rawLine, QString &error)
{
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return std::nullopt;
    Exchange exchange;
    QString request = line;
    const qsizetype arrow = line.indexOf(QLatin1String("=>"));
    if (arrow >= 0) {
        request = line.left(arrow).trimmed();
        const QString expectation = line.mid(arrow + 2).trimmed();
        if (expectation == QLatin1String("none")) {
            exchange.expectReply = false;
        } else {
            const qsizetype space = expectation.indexOf(QLatin1Char(' '));
            exchange.expectedCommand = space < 0 ? expectation : expectation.left(space);
            if (space >= 0) {
                exchange.expectedData = unescape(expectation.mid(space + 1));
                exchange.expectDataGiven = true;
            }
        }
    }
    const qsizetype space = request.indexOf(QLatin1Char(' '));
    exchange.command = space < 0 ? request : request.left(space);
    exchange.data = space < 0 ? QString() : unescape(request.mid(space + 1));
    if (exchange.command.size() != 3) {
        error = QStringLiteral("a command has three letters: %1").arg(rawLine);
        return std::nullopt;
    }
    return exchange;
}

bool play(Line &line, const Exchange &exchange, int timeoutMs)
{
    out() << ">> " << exchange.command << ' ' << visible(exchange.data) << '\n';
    out().flush();
    line.send(requestPacket(exchange));

    QByteArray noise;
    const std::optional<QByteArray> packet =
        line.receive(exchange.expectReply ? timeoutMs : qMin(timeoutMs, 1500), noise);
    if (!noise.isEmpty())
        out() << "   (bytes outside a packet: " << visible(QString::fromLatin1(noise)) << ")\n";

    if (!exchange.expectReply) {
        if (packet) {
            out() << "<< unexpected reply " << visible(QString::fromLatin1(*packet)) << "\n   FAILED\n";
            return false;
        }
        out() << "<< (no reply, as expected)\n";
        return true;
    }
    if (!packet) {
        out() << "<< no reply within " << timeoutMs << " ms\n   FAILED\n";
        return false;
    }

    QString error;
    const std::optional<Reply> reply = decodeReply(*packet, error);
    if (!reply) {
        out() << "<< malformed reply: " << error << '\n'
              << "   bytes: " << visible(QString::fromLatin1(*packet)) << "\n   FAILED\n";
        return false;
    }
    out() << "<< " << reply->command << ' ' << visible(reply->data);
    if (reply->hasChecksum)
        out() << "  [CHK=" << reply->checksumText << (reply->checksumOk ? " ok]" : " WRONG]");
    out() << '\n';

    bool ok = reply->checksumOk;
    if (!reply->checksumOk)
        out() << "   " << error << '\n';
    if (!exchange.expectedCommand.isEmpty() && reply->command != exchange.expectedCommand) {
        out() << "   expected reply command " << exchange.expectedCommand << '\n';
        ok = false;
    }
    if (exchange.expectDataGiven && reply->data != exchange.expectedData) {
        out() << "   expected data " << visible(exchange.expectedData) << '\n';
        ok = false;
    }
    if (!ok)
        out() << "   FAILED\n";
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("timing-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the timing system on a serial line (9600 8N1) and checks the replies.\n"
        "Send one command:   timing-sim --device /dev/ttyUSB0 SLM '3,1,2,7,'\n"
        "Play a script:      timing-sim --device /dev/pts/4 --script morning.txt\n"
        "Save a heat's results into the shared folder, as FinishLynx does:\n"
        "                    timing-sim --folder /srv/lynx --heat 3,1,2 [--dnf BIB]\n"
        "Data and scripts understand \\r, \\n, \\t and \\xHH. A script line reads\n"
        "  COMMAND [DATA] [=> REPLYCOMMAND [REPLYDATA]]   or   COMMAND [DATA] => none\n"
        "Exits 1 when a reply is missing, malformed, has a wrong checksum or differs\n"
        "from the expectation."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption deviceOption(QStringList{QStringLiteral("d"), QStringLiteral("device")},
                                          QStringLiteral("Serial device to use."),
                                          QStringLiteral("path"));
    const QCommandLineOption scriptOption(QStringList{QStringLiteral("s"), QStringLiteral("script")},
                                          QStringLiteral("Play the commands of a script file."),
                                          QStringLiteral("file"));
    const QCommandLineOption timeoutOption(QStringList{QStringLiteral("t"), QStringLiteral("timeout")},
                                           QStringLiteral("Milliseconds to wait for a reply (5000)."),
                                           QStringLiteral("ms"), QStringLiteral("5000"));
    const QCommandLineOption noReplyOption(QStringLiteral("no-reply"),
                                           QStringLiteral("The command expects no reply (NXE)."));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("Folder shared with the meet manager: read its start "
                                                         "lists and save the results of --heat there (.lif)."),
                                          QStringLiteral("path"));
    const QCommandLineOption heatOption(QStringLiteral("heat"),
                                        QStringLiteral("With --folder: the heat as event,round,heat."),
                                        QStringLiteral("e,r,h"));
    const QCommandLineOption timesOption(QStringLiteral("times"),
                                         QStringLiteral("With --folder: the times in lane order, comma-separated."),
                                         QStringLiteral("list"));
    const QCommandLineOption dnfOption(QStringLiteral("dnf"),
                                       QStringLiteral("With --folder: the id (bib) of a runner who did not finish."),
                                       QStringLiteral("id"));
    const QCommandLineOption lifOption(QStringLiteral("lif-name"),
                                       QStringLiteral("With --folder: the results file's name (default: after "
                                                      "the event and heat)."),
                                       QStringLiteral("name"));
    parser.addOptions({deviceOption, scriptOption, timeoutOption, noReplyOption, folderOption, heatOption,
                       timesOption, dnfOption, lifOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("Three-letter command."),
                                 QStringLiteral("[COMMAND"));
    parser.addPositionalArgument(QStringLiteral("data"), QStringLiteral("Its data."),
                                 QStringLiteral("[DATA]]"));
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << parser.errorText() << "\nTry --help.\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "timing-sim 1.0\n";
        return 0;
    }
    if (parser.isSet(folderOption)) {
        const QStringList heat = parser.value(heatOption).split(QLatin1Char(','));
        if (heat.size() != 3) {
            err() << "timing-sim: --folder wants --heat event,round,heat\n";
            return 2;
        }
        FolderHeat request;
        request.folder = parser.value(folderOption);
        request.event = heat.at(0).toInt();
        request.round = heat.at(1).toInt();
        request.heat = heat.at(2).toInt();
        if (parser.isSet(timesOption))
            request.times = parser.value(timesOption).split(QLatin1Char(','));
        request.didNotFinish = parser.value(dnfOption);
        request.fileName = parser.value(lifOption);
        // The start lists may take a few checks of the bridge to appear.
        if (parser.isSet(timeoutOption))
            request.waitMs = qMax(1, parser.value(timeoutOption).toInt());
        return saveHeatResults(request);
    }
    if (!parser.isSet(deviceOption)) {
        err() << "timing-sim: --device is required\n";
        return 2;
    }

    QList<Exchange> exchanges;
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(scriptOption)) {
        QFile file(parser.value(scriptOption));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err() << "timing-sim: cannot read " << file.fileName() << '\n';
            return 2;
        }
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &scriptLine : lines) {
            QString error;
            if (std::optional<Exchange> exchange = parseScriptLine(scriptLine, error))
                exchanges << *exchange;
            else if (!error.isEmpty()) {
                err() << "timing-sim: " << error << '\n';
                return 2;
            }
        }
    } else if (!positional.isEmpty()) {
        Exchange exchange;
        exchange.command = positional.at(0);
        exchange.data = positional.size() > 1 ? unescape(positional.at(1)) : QString();
        exchange.expectReply = !parser.isSet(noReplyOption);
        exchanges << exchange;
    } else {
        err() << "timing-sim: give a command or --script\n";
        return 2;
    }

    bool ok = false;
    const int timeoutMs = parser.value(timeoutOption).toInt(&ok);
    if (!ok || timeoutMs <= 0) {
        err() << "timing-sim: --timeout takes a positive number of milliseconds\n";
        return 2;
    }

    Line line;
    QString error;
    if (!line.open(parser.value(deviceOption), error)) {
        err() << "timing-sim: cannot open " << parser.value(deviceOption) << ": " << error << '\n';
        return 2;
    }

    int failures = 0;
    for (const Exchange &exchange : std::as_const(exchanges))
        if (!play(line, exchange, timeoutMs))
            ++failures;
    out() << exchanges.size() - failures << " passed, " << failures << " failed\n";
    out().flush();
    return failures == 0 ? 0 : 1;
}
