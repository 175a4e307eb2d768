#include "discoveryprotocol.h"

namespace {

const QByteArray kRequestPrefix = QByteArrayLiteral("VLZENTRAVIK;");
const QByteArray kAnswerPrefix = QByteArrayLiteral("VLZENTRAVIKANSWER");
constexpr quint64 kChallengeBase = 8;
constexpr quint64 kChallengeModulus = 863;
// The shift works on 25 positions, not 26: "z" shares a position with "a".
constexpr quint64 kScrambleModulus = 25;
constexpr int kMinimumPayloadFields = 4;
constexpr int kPortPayloadFields = 7;
constexpr QChar kDescriptorSeparator = QLatin1Char(';');
constexpr QChar kDescriptorEscape = QLatin1Char('\\');

int scrambleShift(qint64 key)
{
    return int(quint64(key) % kScrambleModulus);
}

bool isAsciiLower(QChar ch) { return ch >= QLatin1Char('a') && ch <= QLatin1Char('z'); }
bool isAsciiUpper(QChar ch) { return ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'); }

// Scrambled position v back to the plain position.
int shiftBack(int v, int shift)
{
    return v >= shift ? v - shift : v + int(kScrambleModulus) - shift;
}

// Plain position p to the scrambled one; p == 25 has no scrambled form
// unless the shift is 0.
int shiftForward(int p, int shift)
{
    if (shift == 0)
        return p;
    return (p + shift) % int(kScrambleModulus);
}

QString escapeDescriptorField(const QString &field)
{
    QString escaped;
    escaped.reserve(field.size());
    for (QChar ch : field) {
        if (ch == kDescriptorSeparator || ch == kDescriptorEscape)
            escaped += kDescriptorEscape;
        escaped += ch;
    }
    return escaped;
}

QString joinDescriptor(const QStringList &fields)
{
    QStringList escaped;
    escaped.reserve(fields.size());
    for (const QString &field : fields)
        escaped << escapeDescriptorField(field);
    return escaped.join(kDescriptorSeparator);
}

// A signed decimal number from a payload field as the unsigned 32-bit number
// it is stored as (-1 gives 4294967295); 0 when it is not a number.
QString unsignedFromSignedField(const QString &field)
{
    return QString::number(quint32(field.toInt()));
}

QString databasePortField(const QStringList &payloadFields)
{
    int port = 0;
    if (payloadFields.size() >= kPortPayloadFields)
        port = payloadFields.constLast().toInt();
    if (port == 0)
        port = kDefaultDatabasePort;
    return QString::number(quint32(port));
}

QString descriptorFromPayloadFields(const QStringList &fields)
{
    const QStringList descriptor = {
        fields.at(0),
        fields.at(1),
        fields.at(2),
        fields.at(3),
        fields.size() >= 5 ? fields.at(4) : QStringLiteral("0"),
        unsignedFromSignedField(fields.at(fields.size() - 3)),
        databasePortField(fields),
    };
    return joinDescriptor(descriptor);
}

} // namespace

quint64 discoveryChallenge(quint32 exponent)
{
    // Square-and-multiply, so any exponent stays cheap and exact.
    quint64 result = 1;
    quint64 base = kChallengeBase % kChallengeModulus;
    for (quint32 e = exponent; e != 0; e >>= 1) {
        if (e & 1u)
            result = result * base % kChallengeModulus;
        base = base * base % kChallengeModulus;
    }
    return result;
}

QByteArray discoveryRequest(int exponent)
{
    return kRequestPrefix + QByteArray::number(discoveryChallenge(quint32(exponent))) + ';';
}

std::optional<quint64> challengeFromRequest(const QByteArray &datagram)
{
    if (!datagram.startsWith(kRequestPrefix) || !datagram.endsWith(';'))
        return std::nullopt;
    const QByteArray digits =
        datagram.mid(kRequestPrefix.size(), datagram.size() - kRequestPrefix.size() - 1);
    if (digits.isEmpty())
        return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const quint64 challenge = digits.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return challenge;
}

QString descrambleAnswer(const QString &payload, qint64 key)
{
    const int shift = scrambleShift(key);
    QString plain;
    plain.reserve(payload.size());
    for (QChar ch : payload) {
        if (isAsciiLower(ch))
            plain += QChar(u'A' + shiftBack(ch.unicode() - u'a', shift));
        else if (isAsciiUpper(ch))
            plain += QChar(u'a' + shiftBack(ch.unicode() - u'A', shift));
        else
            plain += ch;
    }
    return plain;
}

QString scrambleAnswer(const QString &plain, qint64 key)
{
    const int shift = scrambleShift(key);
    QString scrambled;
    scrambled.reserve(plain.size());
    for (QChar ch : plain) {
        if (isAsciiUpper(ch))
            scrambled += QChar(u'a' + shiftForward(ch.unicode() - u'A', shift));
        else if (isAsciiLower(ch))
            scrambled += QChar(u'A' + shiftForward(ch.unicode() - u'a', shift));
        else
            scrambled += ch;
    }
    return scrambled;
}

bool canScrambleAnswer(const QString &plain, qint64 key)
{
    return scrambleShift(key) == 0
        || (!plain.contains(QLatin1Char('z')) && !plain.contains(QLatin1Char('Z')));
}

QByteArray discoveryAnswer(const QString &plainPayload, qint64 key)
{
    return kAnswerPrefix + ';' + QByteArray::number(key) + ';'
        + scrambleAnswer(plainPayload, key).toLatin1();
}

std::optional<QString> descriptorFromAnswer(const QByteArray &datagram)
{
    if (!datagram.startsWith(kAnswerPrefix))
        return std::nullopt;

    // One character per byte, so every datagram converts and lengths match.
    const QString text = QString::fromLatin1(datagram);
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() < 3)
        return std::nullopt;

    const qint64 key = parts.at(1).toInt();
    const QString scrambled = text.mid(parts.at(0).size() + parts.at(1).size() + 2);
    const QStringList fields =
        descrambleAnswer(scrambled, key).split(QLatin1Char('^'), Qt::KeepEmptyParts);
    if (fields.size() < kMinimumPayloadFields)
        return std::nullopt;

    return descriptorFromPayloadFields(fields);
}

QStringList descriptorFields(const QString &descriptor)
{
    QStringList fields;
    QString field;
    bool escaped = false;
    for (QChar ch : descriptor) {
        if (escaped) {
            field += ch;
            escaped = false;
        } else if (ch == kDescriptorEscape) {
            escaped = true;
        } else if (ch == kDescriptorSeparator) {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    fields << field;
    return fields;
}

QString displayNameFromDescriptor(const QString &descriptor)
{
    return descriptorFields(descriptor).constFirst();
}

ServerLogin loginFromDescriptor(const QString &descriptor)
{
    const QStringList fields = descriptorFields(descriptor);
    ServerLogin login;
    login.userName = fields.size() > 1 ? fields.at(1) : QString(kDefaultDatabaseUser);
    login.password = fields.size() > 2 ? fields.at(2) : QString(kDefaultDatabasePassword);

    // Anything that is not a usable TCP port falls back to the default one.
    bool ok = false;
    const uint port = fields.constLast().toUInt(&ok);
    login.port = ok && port > 0 && port <= 65535 ? int(port) : kDefaultDatabasePort;
    return login;
}

QString hostText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QString::number((address >> 24) & 0xffu), QString::number((address >> 16) & 0xffu),
             QString::number((address >> 8) & 0xffu), QString::number(address & 0xffu));
}
