#include "journalentry.h"

namespace {

struct OriginName
{
    ResultsOrigin origin;
    const char *name;
};

// The serial line's are its commands, as earlier versions wrote them.
const OriginName kOriginNames[] = {
    {ResultsOrigin::SetResults, "REM"},
    {ResultsOrigin::FinishLynxResults, "RFL"},
    {ResultsOrigin::ResultsFile, "LIF"},
};

} // namespace

QString originName(ResultsOrigin origin)
{
    for (const OriginName &known : kOriginNames) {
        if (known.origin == origin)
            return QString::fromLatin1(known.name);
    }
    return QString();
}

std::optional<ResultsOrigin> originNamed(const QString &name)
{
    for (const OriginName &known : kOriginNames) {
        if (name == QLatin1String(known.name))
            return known.origin;
    }
    return std::nullopt;
}

QString DatabaseIdentity::describe() const
{
    if (!displayName.isEmpty())
        return displayName;
    return QStringLiteral("%1:%2/%3").arg(host, QString::number(port), name);
}
