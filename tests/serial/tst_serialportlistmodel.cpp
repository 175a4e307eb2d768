#include "serial/serialportlistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#ifdef Q_OS_WIN
#include <iterator>

#include <windows.h>
#endif

namespace {

// A device of that short name: under /dev on Linux, a DOS device (COM1) on
// Windows.
bool deviceExists(const QString &name)
{
#ifdef Q_OS_WIN
    wchar_t target[1024];
    return ::QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name.utf16()), target, DWORD(std::size(target))) != 0;
#else
    return QFileInfo::exists(QStringLiteral("/dev/") + name);
#endif
}

} // namespace

class TestSerialPortListModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsShowThePortNames_data();
    void rowsShowThePortNames();
    void requestsOutsideTheListAreInvalid_data();
    void requestsOutsideTheListAreInvalid();
    void everyRowIsSelectableEditableAndEnabled();
    void replacingTheListTellsTheViews();
    void machinePortsAreListedByName();
};

void TestSerialPortListModel::rowsShowThePortNames_data()
{
    QTest::addColumn<QStringList>("ports");

    QTest::newRow("no serial port") << QStringList();
    QTest::newRow("one port") << QStringList{QStringLiteral("ttyS0")};
    QTest::newRow("three ports keep the order given")
        << QStringList{QStringLiteral("ttyUSB1"), QStringLiteral("ttyS0"), QStringLiteral("ttyACM0")};
    QTest::newRow("a full device path is shown as given")
        << QStringList{QStringLiteral("/dev/pts/7"), QStringLiteral("ttyS0")};
}

void TestSerialPortListModel::rowsShowThePortNames()
{
    QFETCH(QStringList, ports);

    SerialPortListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPorts(ports);

    QCOMPARE(model.rowCount(), ports.size());
    QCOMPARE(model.portNames(), ports);
    for (int row = 0; row < ports.size(); ++row) {
        QCOMPARE(model.data(model.index(row), Qt::DisplayRole).toString(), ports.at(row));
        QCOMPARE(model.portNameAt(row), ports.at(row));
    }
    // A flat list: no row has children.
    if (!ports.isEmpty())
        QCOMPARE(model.rowCount(model.index(0)), 0);
}

void TestSerialPortListModel::requestsOutsideTheListAreInvalid_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");

    QTest::newRow("row at the count") << 3 << int(Qt::DisplayRole);
    QTest::newRow("row beyond the count") << 10 << int(Qt::DisplayRole);
    QTest::newRow("negative row") << -1 << int(Qt::DisplayRole);
    QTest::newRow("edit role") << 0 << int(Qt::EditRole);
    QTest::newRow("tool tip role") << 1 << int(Qt::ToolTipRole);
    QTest::newRow("user role") << 2 << int(Qt::UserRole);
}

void TestSerialPortListModel::requestsOutsideTheListAreInvalid()
{
    QFETCH(int, row);
    QFETCH(int, role);

    SerialPortListModel model;
    model.setPorts({QStringLiteral("ttyS0"), QStringLiteral("ttyS1"), QStringLiteral("ttyS2")});

    // index() refuses rows outside the list, so ask with one made for
    // another model of the same shape as a view might hold on to.
    QStringListModel wider(QStringList(20, QStringLiteral("x")));
    const QModelIndex index = (row >= 0 && row < model.rowCount()) ? model.index(row) : wider.index(row);
    QVERIFY(!model.data(index, role).isValid());
    if (row < 0 || row >= model.rowCount())
        QCOMPARE(model.portNameAt(row), QString());
}

void TestSerialPortListModel::everyRowIsSelectableEditableAndEnabled()
{
    SerialPortListModel model;
    model.setPorts({QStringLiteral("ttyS0"), QStringLiteral("ttyS1")});
    const Qt::ItemFlags expected = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    QCOMPARE(model.flags(model.index(0)), expected);
    QCOMPARE(model.flags(model.index(1)), expected);
}

void TestSerialPortListModel::replacingTheListTellsTheViews()
{
    SerialPortListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPorts({QStringLiteral("ttyS0")});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setPorts({QStringLiteral("/dev/pts/3"), QStringLiteral("ttyS0")});

    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.portNameAt(0), QStringLiteral("/dev/pts/3"));
}

void TestSerialPortListModel::machinePortsAreListedByName()
{
    // Whatever the machine has: short names that name a device.
    const QStringList names = SerialPortListModel::availablePortNames();
    for (const QString &name : names) {
        QVERIFY2(!name.isEmpty() && !name.contains(QLatin1Char('/')), qPrintable(name));
        QVERIFY2(deviceExists(name), qPrintable(name));
    }
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
}

QTEST_GUILESS_MAIN(TestSerialPortListModel)
#include "tst_serialportlistmodel.moc"
