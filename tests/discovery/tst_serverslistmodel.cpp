// The list of discovered servers behind the server combo box.

#include "discovery/serverslistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Packs four octets into one number, first octet highest, so ipv4(10, 0, 0, 9) is 10 << 24 | 9 =
// 167772169. Comparing these numbers gives the row order the model is expected to show.
quint32 ipv4(int a, int b, int c, int d)
{
    return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

// The first semicolon-separated field is the name the model shows for the row. The remaining
// fields only give the descriptor its full shape, and no test reads them back.
QString descriptorNamed(const QString &name)
{
    return name + QStringLiteral(";test;wirf;x;0;0;5432");
}

// Collects the DisplayRole text of each row in row order. Comparing the result with a QStringList
// checks the names and their order in one step.
QStringList shownNames(const ServersListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row)).toString();
    return names;
}

using Servers = QList<QPair<quint32, QString>>;

} // namespace

// Covers row order, insertion and replacement signals, lookups by row and address, the shown text
// and flags, the table's ownership, and named servers placed ahead of discovered ones.
class TestServersListModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsInAscendingAddressOrder_data();
    void rowsInAscendingAddressOrder();
    void newAddressInsertsOneRowAtItsPlace_data();
    void newAddressInsertsOneRowAtItsPlace();
    void knownAddressReplacesTheName();
    void addressAt_data();
    void addressAt();
    void descriptorFor();
    void dataOfMissingRowsAndOtherRoles();
    void nameWithSemicolonShownWhole();
    void rowsAreSelectableEditableEnabled();
    void withoutTableNothingIsShown();
    void settingTheTableShowsItsEntries();
    void namedServersComeFirstAndDiscoveredOnesFollow();
};

// Each case adds the servers in a scrambled order and expects their names sorted by numeric
// address.
void TestServersListModel::rowsInAscendingAddressOrder_data()
{
    QTest::addColumn<Servers>("added");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("10.0.0.9 before 192.168.1.2")
        << Servers{{ipv4(192, 168, 1, 2), QStringLiteral("B")}, {ipv4(10, 0, 0, 9), QStringLiteral("A")}}
        << QStringList{QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("192.168.1.5 before 192.168.1.20, by number not text")
        << Servers{{ipv4(192, 168, 1, 20), QStringLiteral("twenty")}, {ipv4(192, 168, 1, 5), QStringLiteral("five")}}
        << QStringList{QStringLiteral("five"), QStringLiteral("twenty")};
    QTest::newRow("addresses above 128.0.0.0 after lower ones, unsigned")
        << Servers{{ipv4(200, 0, 0, 1), QStringLiteral("high")}, {ipv4(100, 0, 0, 1), QStringLiteral("low")}}
        << QStringList{QStringLiteral("low"), QStringLiteral("high")};
    QTest::newRow("mixed order sorted")
        << Servers{{ipv4(10, 0, 0, 3), QStringLiteral("c")}, {ipv4(10, 0, 0, 1), QStringLiteral("a")},
                   {ipv4(255, 255, 255, 255), QStringLiteral("e")}, {ipv4(10, 0, 0, 2), QStringLiteral("b")},
                   {0, QStringLiteral("no IPv4")}}
        << QStringList{QStringLiteral("no IPv4"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                       QStringLiteral("e")};
}

void TestServersListModel::rowsInAscendingAddressOrder()
{
    QFETCH(Servers, added);
    QFETCH(QStringList, shown);

    QMap<quint32, QString> table;
    ServersListModel model;
    // The tester follows the model's signals and checks each change against the item-model rules.
    // It reports any inconsistency as a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model fills the table it is given through the pointer. The table is declared before the
    // model, so it is destroyed after the model.
    model.setServerTable(&table);
    for (const auto &server : added)
        model.addServer(server.first, descriptorNamed(server.second));

    QCOMPARE(shownNames(model), shown);
    // Each distinct address becomes exactly one entry in the caller's own table.
    QCOMPARE(table.size(), shown.size());
}

void TestServersListModel::newAddressInsertsOneRowAtItsPlace_data()
{
    QTest::addColumn<Servers>("present");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("row");

    const Servers two = {{ipv4(10, 0, 0, 5), QStringLiteral("five")}, {ipv4(10, 0, 0, 9), QStringLiteral("nine")}};
    QTest::newRow("first server into an empty list") << Servers() << ipv4(10, 0, 0, 1) << 0;
    QTest::newRow("lower address above the others") << two << ipv4(10, 0, 0, 1) << 0;
    QTest::newRow("address between two servers") << two << ipv4(10, 0, 0, 7) << 1;
    QTest::newRow("higher address at the end") << two << ipv4(10, 0, 0, 200) << 2;
}

void TestServersListModel::newAddressInsertsOneRowAtItsPlace()
{
    QFETCH(Servers, present);
    QFETCH(quint32, address);
    QFETCH(int, row);

    QMap<quint32, QString> table;
    ServersListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setServerTable(&table);
    for (const auto &server : present)
        model.addServer(server.first, descriptorNamed(server.second));

    // The spies are attached after the setup servers, so they record only the one new insertion.
    QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.addServer(address, descriptorNamed(QStringLiteral("new")));

    QCOMPARE(aboutToInsert.count(), 1);
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries (parent, first, last). First and last both equal to the expected row
    // means exactly one row went in at that place.
    QCOMPARE(inserted.at(0).at(1).toInt(), row);
    QCOMPARE(inserted.at(0).at(2).toInt(), row);
    // A new address must produce an insertion only, with no dataChanged alongside it.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.rowCount(), int(present.size()) + 1);
    QCOMPARE(model.data(model.index(row)).toString(), QStringLiteral("new"));
    QCOMPARE(model.addressAt(row), address);
}

void TestServersListModel::knownAddressReplacesTheName()
{
    QMap<quint32, QString> table;
    ServersListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setServerTable(&table);
    model.addServer(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("first")));
    model.addServer(ipv4(10, 0, 0, 2), descriptorNamed(QStringLiteral("Alpha")));
    model.addServer(ipv4(10, 0, 0, 3), descriptorNamed(QStringLiteral("third")));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.addServer(ipv4(10, 0, 0, 2), descriptorNamed(QStringLiteral("Beta")));

    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    QCOMPARE(shownNames(model),
             (QStringList{QStringLiteral("first"), QStringLiteral("Beta"), QStringLiteral("third")}));
    // The stored descriptor is replaced as well as the shown name.
    QCOMPARE(model.descriptorFor(ipv4(10, 0, 0, 2)), descriptorNamed(QStringLiteral("Beta")));
}

void TestServersListModel::addressAt_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<quint32>("address");

    QTest::newRow("first row") << 0 << ipv4(10, 0, 0, 1);
    QTest::newRow("last row") << 1 << ipv4(192, 168, 1, 5);
    QTest::newRow("negative row gives 0") << -1 << quint32(0);
    QTest::newRow("row at the count gives 0") << 2 << quint32(0);
    QTest::newRow("far row gives 0") << 1000000 << quint32(0);
}

void TestServersListModel::addressAt()
{
    QFETCH(int, row);
    QFETCH(quint32, address);

    QMap<quint32, QString> table;
    ServersListModel model;
    model.setServerTable(&table);
    model.addServer(ipv4(192, 168, 1, 5), descriptorNamed(QStringLiteral("b")));
    model.addServer(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("a")));
    QCOMPARE(model.addressAt(row), address);
}

void TestServersListModel::descriptorFor()
{
    QMap<quint32, QString> table;
    ServersListModel model;
    model.setServerTable(&table);
    model.addServer(ipv4(10, 0, 0, 1), QStringLiteral("Halle;anna;geheim;x;0;0;5433"));

    // The descriptor comes back exactly as it was given. An unknown address or 0 yields a null
    // QString.
    QCOMPARE(model.descriptorFor(ipv4(10, 0, 0, 1)), QStringLiteral("Halle;anna;geheim;x;0;0;5433"));
    QCOMPARE(model.descriptorFor(ipv4(10, 0, 0, 2)), QString());
    QCOMPARE(model.descriptorFor(0), QString());
}

void TestServersListModel::dataOfMissingRowsAndOtherRoles()
{
    QMap<quint32, QString> table;
    ServersListModel model;
    model.setServerTable(&table);
    model.addServer(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("Halle")));

    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Halle"));
    // Only DisplayRole has data. Every other role tried here gives an invalid QVariant.
    QVERIFY(!model.data(model.index(0), Qt::EditRole).isValid());
    QVERIFY(!model.data(model.index(0), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(0), Qt::UserRole).isValid());
    // A row that does not exist reads the (absent) entry of address 0.
    QCOMPARE(model.data(model.index(5), Qt::DisplayRole).toString(), QString());
    // Once a server with address 0 exists, the same out-of-range row shows its name.
    model.addServer(0, descriptorNamed(QStringLiteral("no IPv4")));
    QCOMPARE(model.data(model.index(5), Qt::DisplayRole).toString(), QStringLiteral("no IPv4"));
}

void TestServersListModel::nameWithSemicolonShownWhole()
{
    QMap<quint32, QString> table;
    ServersListModel model;
    model.setServerTable(&table);
    // A backslash escapes the semicolon. The name therefore ends at the first unescaped semicolon
    // and is shown without the backslash.
    model.addServer(ipv4(10, 0, 0, 1), QStringLiteral("Halle\\; Saal 2;anna;geheim;x;0;0;5433"));
    QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("Halle; Saal 2"));
}

void TestServersListModel::rowsAreSelectableEditableEnabled()
{
    QMap<quint32, QString> table;
    ServersListModel model;
    model.setServerTable(&table);
    model.addServer(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("Halle")));

    const Qt::ItemFlags expected = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    // Selectable (1), editable (2) and enabled (32) add up to 35. Pinning the number catches a
    // change to any of the three flags.
    QCOMPARE(int(expected), 35);
    QCOMPARE(model.flags(model.index(0)), expected);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);   // the root is no item
}

void TestServersListModel::withoutTableNothingIsShown()
{
    // No table is set here, so addServer adds nothing. There are no rows and no signal, and the
    // lookups fall back to 0 and a null string.
    ServersListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addServer(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("Halle")));

    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.addressAt(0), quint32(0));
    QCOMPARE(model.descriptorFor(ipv4(10, 0, 0, 1)), QString());
}

void TestServersListModel::settingTheTableShowsItsEntries()
{
    QMap<quint32, QString> table;
    // The entries go in with the higher address first. QMap keeps its keys sorted, so "a" is still
    // shown before "b".
    table.insert(ipv4(10, 0, 0, 2), descriptorNamed(QStringLiteral("b")));
    table.insert(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("a")));

    ServersListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Setting a table sends exactly one model reset. Entries already in the table appear without
    // any addServer call.
    model.setServerTable(&table);

    QCOMPARE(reset.count(), 1);
    QCOMPARE(shownNames(model), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // rowCount of a valid index is 0, so views treat the model as a flat list.
    QCOMPARE(model.rowCount(model.index(0)), 0);   // a list: rows have no children
}

void TestServersListModel::namedServersComeFirstAndDiscoveredOnesFollow()
{
    QMap<quint32, QString> table;
    ServersListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setServerTable(&table);
    // A named row shows host:port. An IPv6 host is wrapped in brackets so its colons stay apart
    // from the port.
    const NamedServer vpn{QStringLiteral("10.8.0.5"), 5433, QStringLiteral("anna"), QStringLiteral("geheim"),
                          QStringLiteral("velmora2026")};
    const NamedServer v6{QStringLiteral("fd00::5"), 5432, QStringLiteral("test"), QStringLiteral("wirf"),
                         QStringLiteral("velmora")};
    // Named servers take rows 0 and 1 in the order given, ahead of every discovered server.
    model.setNamedServers({vpn, v6});
    QCOMPARE(shownNames(model), (QStringList{QStringLiteral("10.8.0.5:5433"), QStringLiteral("[fd00::5]:5432")}));

    // A discovered server, even with a lower address, goes below them.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.addServer(ipv4(10, 0, 0, 1), descriptorNamed(QStringLiteral("Halle")));
    model.addServer(ipv4(192, 168, 1, 5), descriptorNamed(QStringLiteral("Stadium")));
    model.addServer(ipv4(10, 0, 0, 9), descriptorNamed(QStringLiteral("Laptop")));
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(2).at(1).toInt(), 3);
    QCOMPARE(shownNames(model), (QStringList{QStringLiteral("10.8.0.5:5433"), QStringLiteral("[fd00::5]:5432"),
                                             QStringLiteral("Halle"), QStringLiteral("Laptop"),
                                             QStringLiteral("Stadium")}));

    // Named rows have no IPv4 address and give 0, as does row 5, which is past the end.
    QCOMPARE(model.addressAt(0), quint32(0));
    QCOMPARE(model.addressAt(1), quint32(0));
    QCOMPARE(model.addressAt(2), ipv4(10, 0, 0, 1));
    QCOMPARE(model.addressAt(4), ipv4(192, 168, 1, 5));
    QCOMPARE(model.addressAt(5), quint32(0));
    // namedServerAt returns a pointer that is non-null only for rows holding named servers.
    // Discovered rows and negative rows give null.
    QVERIFY(model.namedServerAt(0));
    QCOMPARE(model.namedServerAt(0)->databaseName, QStringLiteral("velmora2026"));
    QCOMPARE(model.namedServerAt(1)->host, QStringLiteral("fd00::5"));
    QVERIFY(!model.namedServerAt(2));
    QVERIFY(!model.namedServerAt(-1));

    // A known address still replaces its own row, below the named ones.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.addServer(ipv4(10, 0, 0, 9), descriptorNamed(QStringLiteral("Laptop 2")));
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 3);
    QCOMPARE(model.data(model.index(3)).toString(), QStringLiteral("Laptop 2"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. That is enough for the model and the
// signal spies.
QTEST_GUILESS_MAIN(TestServersListModel)
#include "tst_serverslistmodel.moc"
