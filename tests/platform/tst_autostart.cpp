// The program started at the user's log-in: the system's own setting written,
// read back and removed (Linux: the XDG autostart entry; Windows, under Wine:
// the user's Run key). What is stored is read back as the system's starter
// reads it (Linux: the Exec key's escapes undone and its quoting evaluated
// by the shell, whose double quotes it follows; Windows: CommandLineToArgvW),
// so an argument with spaces or quotes reaches the program unchanged.

#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The folder name holds a space, so the stored command line must quote the program; the tests
// compare the first word read back with nativeProgram(), this path with backslashes.
const QString kProgram = QStringLiteral("C:/Program Files/Velmora Hytek/velmora-hytek.exe");
// A full registry path in the form QSettings::NativeFormat accepts; offUntilSet expects
// Autostart::location() to be this key joined to kRunValue by a backslash.
const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kRunValue = QStringLiteral("Velmora Hytek");

QString storedCommandLine()
{
    // When the Run value is absent, the invalid QVariant converts to an empty string, so the
    // caller's list then holds no program word.
    return QSettings(kRunKey, QSettings::NativeFormat).value(kRunValue).toString();
}

// The words a program started with this command line gets.
QStringList startedWith(const QString &commandLine)
{
    int count = 0;
    // CommandLineToArgvW splits by Windows' own rules; for example, "D:\x y\\" quoted gives D:\x
    // y\, because backslashes before a closing quote are halved.
    LPWSTR *words = ::CommandLineToArgvW(reinterpret_cast<const wchar_t *>(commandLine.utf16()), &count);
    // The array CommandLineToArgvW returns is a single block that is freed with LocalFree once
    // every word has been copied into QStrings.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromWCharArray(words[i]));
    ::LocalFree(words);
    return list;
}
#else
// As on Windows, the path holds a space, so the Exec value must quote it.
const QString kProgram = QStringLiteral("/opt/Velmora Hytek/bin/velmora-hytek");

QString entryPath()
{
    // Built from XDG_CONFIG_HOME alone, so it names Autostart's entry only while that variable is
    // set; entryWithoutXdgConfigHomeIsInDotConfig checks its path through HOME instead.
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/velmora-hytek.desktop");
}

QByteArray entryText()
{
    QFile entry(entryPath());
    // A missing or unreadable entry gives empty bytes, so storedCommandLine then returns an empty
    // string.
    return entry.open(QIODevice::ReadOnly) ? entry.readAll() : QByteArray();
}

// The Exec key's value with the string escapes of a desktop entry undone.
QString storedCommandLine()
{
    // Every line is scanned with no regard to the entry's groups; when several start with "Exec=",
    // the last one wins, and mid(5) drops those five characters.
    const QList<QByteArray> lines = entryText().split('\n');
    QString value;
    for (const QByteArray &line : lines) {
        if (line.startsWith("Exec="))
            value = QString::fromUtf8(line.mid(5));
    }
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        // A backslash as the final character has nothing after it to escape and is kept as it is.
        if (value.at(i) != QLatin1Char('\\') || i + 1 == value.size()) {
            text += value.at(i);
            continue;
        }
        // Each escape takes two characters: \s, \n, \t and \r become a space, a line end, a tab
        // and a carriage return; any other escaped character is kept alone, so \\$ in the file
        // becomes \$, which the shell later reads within double quotes as $.
        const QChar next = value.at(++i);
        text += next == QLatin1Char('n')   ? QChar(u'\n')
              : next == QLatin1Char('t') ? QChar(u'\t')
              : next == QLatin1Char('r') ? QChar(u'\r')
              : next == QLatin1Char('s') ? QChar(u' ')
                                         : next;
    }
    return text;
}

// The words a program started from the Exec line gets: "%%" is a plain
// "%", and the quoting is the shell's double quoting.
QStringList startedWith(const QString &commandLine)
{
    QString words = commandLine;
    // "%%" is undone before the shell sees the text, so 100%% reaches printf as the word 100%.
    words.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QProcess shell;
    // The command line is appended unquoted, so the shell itself evaluates its quoting; printf
    // then writes each resulting word followed by a NUL, which keeps words holding spaces, line
    // ends or nothing at all apart.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + words});
    // On a failure or a timeout after ten seconds, the result is a single word carrying the
    // shell's error output, which never equals an expected list, so the comparison shows why the
    // shell failed.
    if (!shell.waitForFinished(10000) || shell.exitCode() != 0)
        return {QStringLiteral("sh failed: ") + QString::fromUtf8(shell.readAllStandardError())};
    // For the words "a" and "", the output is a\0\0; splitting gives "a", "", "" and removing the
    // last piece leaves "a", "", so an empty argument survives.
    QStringList list = QString::fromUtf8(shell.readAllStandardOutput()).split(QChar(u'\0'));
    list.removeLast(); // after the last word's terminator
    return list;
}
#endif

QString nativeProgram()
{
    // Gives backslashes on Windows and leaves the path unchanged on Linux, matching the form in
    // which the stored line names the program.
    return QDir::toNativeSeparators(kProgram);
}

} // namespace

// Every test changes the user's real autostart setting, either the Run key or the entry under
// XDG_CONFIG_HOME, so init and cleanup keep it off between tests.
class TestAutostart final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void offUntilSet();
    void argumentsReachTheProgramUnchanged_data();
    void argumentsReachTheProgramUnchanged();
    void commandLineAsTheSystemShowsIt_data();
    void commandLineAsTheSystemShowsIt();
    void settingAgainReplacesTheArguments();
    void turnedOffLeavesNothing();
#ifdef Q_OS_WIN
    void entryTurnedOffInTaskManagerIsNotSet_data();
    void entryTurnedOffInTaskManagerIsNotSet();
#else
    void entryFollowsXdgConfigHome();
    void entryWithoutXdgConfigHomeIsInDotConfig();
    void entryTurnedOffByTheDesktopIsNotSet_data();
    void entryTurnedOffByTheDesktopIsNotSet();
    void unwritableFolderIsSaid();
#endif
};

void TestAutostart::init()
{
    // A leftover entry that cannot be removed fails the test here, before it runs, so each test
    // starts with autostart off.
    QVERIFY(Autostart::disable());
}

void TestAutostart::cleanup()
{
    // The result goes unchecked, because the test's own outcome has already been decided.
    Autostart::disable();
}

void TestAutostart::offUntilSet()
{
    QVERIFY(!Autostart::isEnabled());
    QVERIFY(Autostart::enable(kProgram, {}));
    QVERIFY(Autostart::isEnabled());
#ifdef Q_OS_WIN
    QVERIFY(QSettings(kRunKey, QSettings::NativeFormat).contains(kRunValue));
    QCOMPARE(Autostart::location(), kRunKey + QStringLiteral("\\") + kRunValue);
#else
    QVERIFY(QFile::exists(entryPath()));
    QCOMPARE(Autostart::location(), entryPath());
#endif
}

void TestAutostart::argumentsReachTheProgramUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
#ifdef Q_OS_WIN
    QTest::newRow("port") << QStringList{QStringLiteral("--port"), QStringLiteral("COM3")};
    QTest::newRow("folder with spaces") << QStringList{QStringLiteral("--lynx-folder"),
                                                       QStringLiteral("C:\\Lynx Files\\Meeting 2026")};
    QTest::newRow("folder ending in a backslash")
        << QStringList{QStringLiteral("--lynx-folder"), QStringLiteral("D:\\Lynx share\\")};
    QTest::newRow("share") << QStringList{QStringLiteral("--lynx-folder"), QStringLiteral("\\\\timing-pc\\lynx")};
#else
    QTest::newRow("port") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/ttyUSB0")};
    QTest::newRow("folder with spaces") << QStringList{QStringLiteral("--lynx-folder"),
                                                       QStringLiteral("/srv/Lynx Files/Meeting 2026")};
    QTest::newRow("shell characters")
        << QStringList{QStringLiteral("--db-password"), QStringLiteral("a$b`c'd;e&f|g*h?i~j#k(l)m<n>o")};
    QTest::newRow("backslashes") << QStringList{QStringLiteral("--lynx-folder"), QStringLiteral("/srv/a\\b\\\\c\\")};
    QTest::newRow("line end and tab") << QStringList{QStringLiteral("--db-password"),
                                                     QStringLiteral("one\ntwo\tthree")};
#endif
    QTest::newRow("double quotes") << QStringList{QStringLiteral("--server"), QStringLiteral("say \"hi\""),
                                                  QStringLiteral("\"quoted\"")};
    QTest::newRow("backslash before a quote") << QStringList{QStringLiteral("--db-password"),
                                                             QStringLiteral("x\\\"y z")};
    QTest::newRow("empty argument") << QStringList{QStringLiteral("--db-password"), QString()};
    QTest::newRow("percent") << QStringList{QStringLiteral("--db-password"), QStringLiteral("50%u%%")};
    QTest::newRow("beyond ASCII") << QStringList{QStringLiteral("--lynx-folder"), QStringLiteral("Zürich Łódź")};
    QTest::newRow("whole command line") << QStringList{
        QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--server"),
        QStringLiteral("db.stadium.example:5433"), QStringLiteral("--db-user"), QStringLiteral("anna"),
        QStringLiteral("--reply-deadline"), QStringLiteral("5")};
}

void TestAutostart::argumentsReachTheProgramUnchanged()
{
    QFETCH(QStringList, arguments);
    QString error;
    QVERIFY2(Autostart::enable(kProgram, arguments, &error), qPrintable(error));
    QVERIFY(Autostart::isEnabled());
    // Compared word by word, so a lost empty argument or a word split at a space shows up as a
    // different count.
    QCOMPARE(startedWith(storedCommandLine()), QStringList{nativeProgram()} + arguments);
}

// What the system's settings show a person, for a few plain cases.
void TestAutostart::commandLineAsTheSystemShowsIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("none") << QStringList()
                          << QStringLiteral("\"C:\\Program Files\\Velmora Hytek\\velmora-hytek.exe\"");
    QTest::newRow("port and folder")
        << QStringList{QStringLiteral("--port"), QStringLiteral("COM3"), QStringLiteral("--lynx-folder"),
                       QStringLiteral("D:\\Lynx share\\")}
        << QStringLiteral("\"C:\\Program Files\\Velmora Hytek\\velmora-hytek.exe\" --port COM3 "
                          "--lynx-folder \"D:\\Lynx share\\\\\"");
    QTest::newRow("quote") << QStringList{QStringLiteral("a\"b")}
                           << QStringLiteral("\"C:\\Program Files\\Velmora Hytek\\velmora-hytek.exe\" \"a\\\"b\"");
#else
    QTest::newRow("none") << QStringList() << QStringLiteral("\"/opt/Velmora Hytek/bin/velmora-hytek\"");
    QTest::newRow("port and folder")
        << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("--lynx-folder"),
                       QStringLiteral("/srv/Lynx share")}
        << QStringLiteral("\"/opt/Velmora Hytek/bin/velmora-hytek\" --port /dev/ttyUSB0 "
                          "--lynx-folder \"/srv/Lynx share\"");
    QTest::newRow("quote and dollar") << QStringList{QStringLiteral("a\"b$c")}
                                      << QStringLiteral("\"/opt/Velmora Hytek/bin/velmora-hytek\" \"a\\\"b\\$c\"");
    QTest::newRow("percent") << QStringList{QStringLiteral("100%")}
                             << QStringLiteral("\"/opt/Velmora Hytek/bin/velmora-hytek\" 100%%");
#endif
}

void TestAutostart::commandLineAsTheSystemShowsIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // The text is checked both as commandLine() builds it and as it is stored; on Linux
    // storedCommandLine undoes the file's escapes first, so expected is the Exec value before the
    // shell reads it.
    QCOMPARE(Autostart::commandLine(kProgram, arguments), expected);
    QVERIFY(Autostart::enable(kProgram, arguments));
    QCOMPARE(storedCommandLine(), expected);
}

void TestAutostart::settingAgainReplacesTheArguments()
{
    QVERIFY(Autostart::enable(kProgram, {QStringLiteral("--port"), QStringLiteral("COM1")}));
    QVERIFY(Autostart::enable(kProgram, {QStringLiteral("--lynx-folder"), QStringLiteral("L:\\")}));
    QCOMPARE(startedWith(storedCommandLine()),
             (QStringList{nativeProgram(), QStringLiteral("--lynx-folder"), QStringLiteral("L:\\")}));
#ifdef Q_OS_WIN
    const QStringList values = QSettings(kRunKey, QSettings::NativeFormat).childKeys();
    // Only one value by that name may hold the command line after the second enable.
    QCOMPARE(values.count(kRunValue), 1);
#else
    // The autostart folder must hold only the one entry, so a second file written under another
    // name would show up here.
    QCOMPARE(QDir(QFileInfo(entryPath()).path()).entryList(QDir::Files), QStringList{QStringLiteral("velmora-hytek.desktop")});
#endif
}

void TestAutostart::turnedOffLeavesNothing()
{
    QVERIFY(Autostart::enable(kProgram, {QStringLiteral("--port"), QStringLiteral("COM3")}));
    QString error;
    // The error text is printed only when disable fails.
    QVERIFY2(Autostart::disable(&error), qPrintable(error));
    QVERIFY(!Autostart::isEnabled());
#ifdef Q_OS_WIN
    QVERIFY(!QSettings(kRunKey, QSettings::NativeFormat).contains(kRunValue));
#else
    QVERIFY(!QFile::exists(entryPath()));
#endif
    // Turning off what is off is no failure.
    QVERIFY(Autostart::disable());
    QVERIFY(!Autostart::isEnabled());
}

#ifdef Q_OS_WIN

// Task Manager's "Disable" keeps the Run value and marks it in
// StartupApproved\Run (first byte odd: off); ticking the entry again must
// make Windows start the program again.
void TestAutostart::entryTurnedOffInTaskManagerIsNotSet_data()
{
    QTest::addColumn<int>("firstByte");
    QTest::addColumn<bool>("set");
    QTest::newRow("turned off") << 0x03 << false;
    QTest::newRow("turned on again") << 0x02 << true;
}

void TestAutostart::entryTurnedOffInTaskManagerIsNotSet()
{
    QFETCH(int, firstByte);
    QFETCH(bool, set);
    const wchar_t *approvalKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    QVERIFY(Autostart::enable(kProgram, {}));
    // Only the first byte differs between the rows; the value is written under the same name as
    // the Run value.
    BYTE approval[12] = {BYTE(firstByte), 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01};
    QCOMPARE(::RegSetKeyValueW(HKEY_CURRENT_USER, approvalKey, L"Velmora Hytek", REG_BINARY, approval, sizeof approval),
             LSTATUS(ERROR_SUCCESS));
    QCOMPARE(Autostart::isEnabled(), set);

    QVERIFY(Autostart::enable(kProgram, {}));
    QVERIFY(Autostart::isEnabled());
    DWORD size = 0;
    // Asking only for the size, with no data buffer, still reports ERROR_FILE_NOT_FOUND when the
    // value is absent, so enabling again must have removed the mark.
    QCOMPARE(::RegGetValueW(HKEY_CURRENT_USER, approvalKey, L"Velmora Hytek", RRF_RT_ANY, nullptr, nullptr, &size),
             LSTATUS(ERROR_FILE_NOT_FOUND));
}

#else

void TestAutostart::entryFollowsXdgConfigHome()
{
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // The guard puts the old value back on every exit, including the early return of a failed
    // QVERIFY.
    const auto restore = qScopeGuard([&before] { qputenv("XDG_CONFIG_HOME", before); });
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QVERIFY(!Autostart::isEnabled());
    QVERIFY(Autostart::enable(kProgram, {QStringLiteral("--port"), QStringLiteral("/dev/ttyS0")}));
    const QString path = config.path() + QStringLiteral("/autostart/velmora-hytek.desktop");
    QCOMPARE(Autostart::location(), path);
    QVERIFY(QFile::exists(path));
    QVERIFY(Autostart::isEnabled());
    QVERIFY(Autostart::disable());
    QVERIFY(!QFile::exists(path));
}

void TestAutostart::entryWithoutXdgConfigHomeIsInDotConfig()
{
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const QByteArray homeBefore = qgetenv("HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", configBefore);
        qputenv("HOME", homeBefore);
    });
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qunsetenv("XDG_CONFIG_HOME");
    // HOME points to a temporary folder, so the real home's .config is never touched.
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(Autostart::enable(kProgram, {}));
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/.config/autostart/velmora-hytek.desktop")));
    QVERIFY(Autostart::isEnabled());
    QVERIFY(Autostart::disable());
    QVERIFY(!Autostart::isEnabled());
}

// GNOME's and KDE's settings keep the file and mark it off.
void TestAutostart::entryTurnedOffByTheDesktopIsNotSet_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("Hidden") << QByteArray("Hidden=true");
    QTest::newRow("GNOME") << QByteArray("X-GNOME-Autostart-enabled=false");
}

void TestAutostart::entryTurnedOffByTheDesktopIsNotSet()
{
    QFETCH(QByteArray, mark);
    QVERIFY(Autostart::enable(kProgram, {}));
    QByteArray text = entryText();
    // The line is removed so that the appended mark is the only autostart key of its kind, leaving
    // Hidden=true or the GNOME value as the entry's sole answer.
    text.replace("X-GNOME-Autostart-enabled=true\n", "");
    QFile entry(entryPath());
    QVERIFY(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    entry.write(text + mark + '\n');
    entry.close();
    // The file still exists, yet it must read as off once the mark is present.
    QVERIFY(!Autostart::isEnabled());
    // Set again from the menu, it starts once more.
    QVERIFY(Autostart::enable(kProgram, {}));
    QVERIFY(Autostart::isEnabled());
}

void TestAutostart::unwritableFolderIsSaid()
{
    // A file where the folder should be: even root cannot make it.
    QFile blocker(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart"));
    // rmdir succeeds only on an empty folder, so a folder still holding files would make the open
    // below fail.
    QDir().rmdir(blocker.fileName()); // left empty by the tests before
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto removeBlocker = qScopeGuard([&blocker] { blocker.remove(); });
    QString error;
    QVERIFY(!Autostart::enable(kProgram, {}, &error));
    // The message must name the path that could not be made, so that a person can find it.
    QVERIFY2(error.contains(blocker.fileName()), qPrintable(error));
    QVERIFY(!Autostart::isEnabled());
}

#endif

// Runs the slots in their declaration order under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
