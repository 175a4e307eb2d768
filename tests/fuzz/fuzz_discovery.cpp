// A discovery answer, to the server descriptor, to the login the bridge uses.
#include "discovery/discoveryprotocol.h"
#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// A parsed descriptor must split into seven fields. Field 0 is the display name, fields 1 and 2
// are the login's user and password, and the port must lie in 1 to 65535.
void checkDescriptor(const QString &descriptor, const QByteArray &datagram)
{
    using FuzzSupport::visible;
    const QStringList fields = descriptorFields(descriptor);
    FUZZ_CHECK(fields.size() == 7, visible(datagram) + QStringLiteral(" -> ") + descriptor);
    FUZZ_CHECK(displayNameFromDescriptor(descriptor) == fields.at(0), descriptor);
    const ServerLogin login = loginFromDescriptor(descriptor);
    FUZZ_CHECK(login.port >= 1 && login.port <= 65535, descriptor);
    FUZZ_CHECK(login.userName == fields.at(1) && login.password == fields.at(2), descriptor);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::silenceLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    using FuzzSupport::visible;
    // The raw bytes are tried both as an answer and as a request; neither parse may fail a check
    // or crash.
    const QByteArray datagram(reinterpret_cast<const char *>(bytes), qsizetype(size));
    if (const std::optional<QString> descriptor = descriptorFromAnswer(datagram))
        checkDescriptor(*descriptor, datagram);
    // The result is discarded; only the parse itself is exercised.
    challengeFromRequest(datagram);

    // An answer a server builds from its fields is read back with them.
    FuzzedDataProvider input(bytes, size);
    // From here on, the same bytes are used to build an answer instead of being parsed directly.
    const qint64 key = input.ConsumeIntegralInRange<qint64>(0, 1000000);
    QStringList plain;
    for (int i = 0; i < 7; ++i) {
        QString field = QString::fromLatin1(QByteArray::fromStdString(input.ConsumeRandomLengthString(12)));
        // '^' joins the fields, so it is removed from each field to keep the field count at seven.
        field.remove(QLatin1Char('^'));
        plain << field;
    }
    const QString payload = plain.join(QLatin1Char('^'));
    // Payloads that cannot be scrambled with this key are skipped.
    if (!canScrambleAnswer(payload, key))
        return 0;
    const QByteArray answer = discoveryAnswer(payload, key);
    const std::optional<QString> descriptor = descriptorFromAnswer(answer);
    FUZZ_CHECK(descriptor.has_value(), visible(answer));
    checkDescriptor(*descriptor, answer);
    const QStringList fields = descriptorFields(*descriptor);
    // The first four fields must come back unchanged.
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(fields.at(i) == plain.at(i), payload + QStringLiteral(" -> ") + *descriptor);
    return 0;
}
