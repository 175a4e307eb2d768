#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A property that failed is a finding: print what held instead and stop, so
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s\n  at %s:%d\n  %s\n", #condition, __FILE__,  \
                         __LINE__, QString(detail).toLocal8Bit().constData());                     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace FuzzSupport {

// The program's own debug lines would drown libFuzzer's output.
inline void silenceLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

inline QString visible(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" ,.:;-+^"));
}

} // namespace FuzzSupport
