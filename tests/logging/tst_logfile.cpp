/*
 * Tests for the rotating log file and the tee that copies Qt's message output into it. Each case
 * opens a RotatingLogFile in a temporary folder, writes through the tee or writeLine, then reads
 * the file back with linesOf and checks the lines. The cases cover the line format, appending
 * across runs, rotation at a size limit, a path that cannot be opened, and database failures
 * logged as warnings while debug output is filtered off. DebugOff must outlive the tee in a case
 * so that the filter rules are in force for every line that reaches the file.
 */
#include "database/databaseconnection.h"
#include "logfile.h"
#include "logging.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline, so the count equals the lines
    // written.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The numbers of the "entry N" lines, in file order.
QList<int> entryNumbers(const QStringList &lines)
{
    // Anchored at the end so only a trailing number counts; static so the pattern is built once.
    static const QRegularExpression entry(QStringLiteral("entry (\\d+)$"));
    QList<int> numbers;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            numbers << match.captured(1).toInt();
    }
    return numbers;
}

// Operators turn debug output off this way; restored after each case.
class DebugOff final
{
public:
    DebugOff() { QLoggingCategory::setFilterRules(QStringLiteral("velmora.*.debug=false")); }
    // Clearing the rules lets later cases see debug lines again.
    ~DebugOff() { QLoggingCategory::setFilterRules(QString()); }
    DebugOff(const DebugOff &) = delete;
    DebugOff &operator=(const DebugOff &) = delete;
};

} // namespace

class TestLogFile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesGoToTheFileWithTimeLevelAndCategory();
    void folderIsMadeAndEarlierLinesAreKept();
    void rotatesAtTheSizeLimitKeepingTheNewestLines_data();
    void rotatesAtTheSizeLimitKeepingTheNewestLines();
    void unwritablePlaceIsReported();
    void databaseFailuresAreWarningsKeptWithDebugOff_data();
    void databaseFailuresAreWarningsKeptWithDebugOff();
};

void TestLogFile::linesGoToTheFileWithTimeLevelAndCategory()
{
    QTemporaryDir dir;
    RotatingLogFile file(dir.filePath(QStringLiteral("bridge.log")));
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    {
        // Only messages sent while the tee exists reach the file; the warning after this block
        // must not.
        const LogFileTee tee(&file);
        qCDebug(lcSerial) << "bytes read";
        qCWarning(lcProtocol).noquote() << "results not stored";
        qWarning("no category");
    }
    qCWarning(lcProtocol) << "after the tee is gone";

    const QStringList lines = linesOf(file.path());
    // Three, not four: the warning logged after the tee is destroyed is left out.
    QCOMPARE(lines.size(), 3);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    for (const QString &line : lines)
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QVERIFY2(lines.at(0).endsWith(QStringLiteral(" debug velmora.serial: bytes read")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(QStringLiteral(" warning velmora.protocol: results not stored")),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).endsWith(QStringLiteral(" warning default: no category")), qPrintable(lines.at(2)));
}

void TestLogFile::folderIsMadeAndEarlierLinesAreKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not/yet/there/bridge.log"));
    {
        RotatingLogFile file(path);
        QVERIFY2(file.open(), qPrintable(file.errorString()));
        file.writeLine(QStringLiteral("first run"));
    }
    RotatingLogFile again(path);
    QVERIFY(again.open());
    again.writeLine(QStringLiteral("second run"));
    QCOMPARE(linesOf(path), (QStringList{QStringLiteral("first run"), QStringLiteral("second run")}));
}

void TestLogFile::rotatesAtTheSizeLimitKeepingTheNewestLines_data()
{
    QTest::addColumn<int>("keptOlderFiles");
    QTest::newRow("three older files") << 3;
    QTest::newRow("one older file") << 1;
    QTest::newRow("no older file") << 0;
}

void TestLogFile::rotatesAtTheSizeLimitKeepingTheNewestLines()
{
    QFETCH(int, keptOlderFiles);
    // Each line is at least 30 bytes, so 400 lines make over 12,000 bytes, well beyond the 1000 ×
    // (keptOlderFiles + 1) that fits, so rotation must happen and the oldest lines be dropped.
    constexpr qint64 maxBytes = 1000;
    constexpr int entries = 400;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bridge.log"));
    RotatingLogFile file(path, maxBytes, keptOlderFiles);
    QVERIFY(file.open());
    for (int i = 1; i <= entries; ++i)
        file.writeLine(QStringLiteral("a line of some length, entry %1").arg(i));

    // Oldest first: path.N ... path.1, path.
    QStringList files;
    // Names are listed oldest first, so the entry numbers read across all files should ascend.
    for (int generation = keptOlderFiles; generation >= 1; --generation)
        files << QStringLiteral("%1.%2").arg(path, QString::number(generation));
    files << path;
    QList<int> kept;
    for (const QString &name : files) {
        QVERIFY2(QFile::exists(name), qPrintable(name));
        QVERIFY2(QFileInfo(name).size() <= maxBytes, qPrintable(name));
        kept += entryNumbers(linesOf(name));
    }
    // Rotation must delete the generation past the limit rather than keep renaming upward.
    QVERIFY2(!QFile::exists(QStringLiteral("%1.%2").arg(path, QString::number(keptOlderFiles + 1))),
             "one file too many");

    // What is kept is an unbroken run of the newest lines, the newest in the
    // current file, and every full file holds nearly its limit.
    QVERIFY(!kept.isEmpty());
    QCOMPARE(kept.last(), entries);
    // Consecutive numbers show that no line is lost when a file rotates.
    for (qsizetype i = 1; i < kept.size(); ++i)
        QCOMPARE(kept.at(i), kept.at(i - 1) + 1);
    // The current file is skipped; every rotated file must be above 950 bytes, so it was rotated
    // only when the next line did not fit. With no older files the loop does not run.
    for (qsizetype i = 0; i + 1 < files.size(); ++i)
        QVERIFY2(QFileInfo(files.at(i)).size() > maxBytes - 50, qPrintable(files.at(i)));
}

void TestLogFile::unwritablePlaceIsReported()
{
    QTemporaryDir dir;
    // A file where the folder should be.
    QFile blocker(dir.filePath(QStringLiteral("taken")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RotatingLogFile file(dir.filePath(QStringLiteral("taken/bridge.log")));
    QVERIFY(!file.open());
    QVERIFY(!file.errorString().isEmpty());
    // Writing after a failed open must do nothing harmful; the case passes if this returns.
    file.writeLine(QStringLiteral("goes nowhere, harms nothing"));
}

void TestLogFile::databaseFailuresAreWarningsKeptWithDebugOff_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("refused statement")
        << TestDatabase::port() << QStringLiteral("SELECT no_such_column FROM competitions")
        << QStringLiteral(" warning velmora.database: statement ");
    QTest::newRow("failed statement")
        << TestDatabase::port() << QStringLiteral("SELECT CAST(? AS integer)")
        << QStringLiteral(" warning velmora.database: statement failed");
    // Port 1 makes the connection itself fail, so the warning comes from opening rather than from
    // a statement.
    QTest::newRow("failed connection (nothing listens on the port)")
        << 1 << QStringLiteral("SELECT 1")
        << QStringLiteral(" warning velmora.database: cannot open the database");
}

void TestLogFile::databaseFailuresAreWarningsKeptWithDebugOff()
{
    QFETCH(int, port);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    // Fails rather than skips without the cluster, so a missing database is not mistaken for a
    // pass.
    QVERIFY2(TestDatabase::available(), "runs with a test database cluster only");

    QTemporaryDir dir;
    RotatingLogFile file(dir.filePath(QStringLiteral("bridge.log")));
    QVERIFY(file.open());
    {
        // DebugOff is built before the tee, so the rules already hold when the first line is
        // copied.
        const DebugOff debugOff;
        const LogFileTee tee(&file);
        DatabaseConnection *db = TestDatabase::programConnection();
        db->setUserName(QStringLiteral("test"));
        db->setPassword(QStringLiteral("wirf"));
        db->setDatabaseName(QStringLiteral("velmora"));
        db->setPort(port);
        db->setHost(QStringLiteral("127.0.0.1"));
        // A text where the statement wants a number fails on the server.
        const QVariantList values = statement.contains(QLatin1Char('?'))
            ? QVariantList{QStringLiteral("not a number")}
            : QVariantList{};
        // run reports failure through ok; the warning is expected in the file even though debug
        // output is off.
        QVERIFY(!db->run(statement, values).ok);
        qCDebug(lcDatabase) << "a debug line the rules drop";
    }

    const QStringList lines = linesOf(file.path());
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(expected), qPrintable(all));
    // Proves the filter was active, so the expected warning does not depend on debug output.
    QVERIFY2(!all.contains(QStringLiteral("a debug line the rules drop")), qPrintable(all));
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
