/*
 * Qt Test checks that CompetitionsListModel and SessionsListModel behave as the same id-to-text
 * list. setItems takes a map of ids to texts, and rows then come out in ascending id order. The
 * tests read rows back through idAt, data and flags, and check that each setItems call resets
 * attached views. Every check runs through forBothModels, which passes a fresh instance of each
 * model, so no state carries between checks or between models. Data-driven tests pair a _data
 * function that declares named columns and rows with a test that fetches those columns by name.
 */
#include "database/competitionslistmodel.h"
#include "database/sessionslistmodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <functional>
#include <memory>
#include <type_traits>

// These asserts fail the build if either model stops being final or stops deriving from
// IdTextListModel, which forBothModels needs in order to pass both as IdTextListModel&.
static_assert(std::is_final_v<CompetitionsListModel>);
static_assert(std::is_final_v<SessionsListModel>);
static_assert(std::is_base_of_v<IdTextListModel, CompetitionsListModel>);
static_assert(std::is_base_of_v<IdTextListModel, SessionsListModel>);

using IdTextMap = QMap<int, QString>;
using IdList = QList<int>;

// The lists behind the competition and session boxes: rows in ascending id
// order, ids read back by row, and views told when the rows change.
class TestIdTextListModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsFollowAscendingIds_data();
    void rowsFollowAscendingIds();
    void idAtOutsideTheRowsIsZero_data();
    void idAtOutsideTheRowsIsZero();
    void dataIsTheTextForDisplayOnly();
    void everyRowIsSelectableEditableAndEnabled();
    void setItemsResetsAttachedViews();
    void setItemsReplacesEveryRow();

private:
    // Runs a check on both list models, which must behave alike.
    static void forBothModels(const std::function<void(IdTextListModel &)> &check);
};

void TestIdTextListModel::forBothModels(const std::function<void(IdTextListModel &)> &check)
{
    // Each model is a local here, so the check always starts from an empty model, and that model
    // is gone before the next one is built.
    CompetitionsListModel competitions;
    check(competitions);
    SessionsListModel sessions;
    check(sessions);
}

void TestIdTextListModel::rowsFollowAscendingIds_data()
{
    QTest::addColumn<IdList>("ids");      // in the order they are added
    QTest::addColumn<IdList>("rowIds");   // expected ids of rows 0, 1, ...

    QTest::newRow("ids 7, 3, 5 list as 3, 5, 7") << IdList{7, 3, 5} << IdList{3, 5, 7};
    QTest::newRow("already ascending") << IdList{1, 2, 3} << IdList{1, 2, 3};
    QTest::newRow("descending") << IdList{30, 20, 10} << IdList{10, 20, 30};
    QTest::newRow("all-sessions id 0 comes first") << IdList{12, 0, 4} << IdList{0, 4, 12};
    QTest::newRow("single row") << IdList{42} << IdList{42};
    QTest::newRow("no rows") << IdList{} << IdList{};
    // 2147483647 is the largest int, so ordering must still put it last.
    QTest::newRow("large ids") << IdList{2147483647, 1, 65536} << IdList{1, 65536, 2147483647};
}

void TestIdTextListModel::rowsFollowAscendingIds()
{
    QFETCH(IdList, ids);
    QFETCH(IdList, rowIds);

    IdTextMap items;
    // Each text is built from its id, so a row's text shows which id it really belongs to.
    for (int id : ids)
        items.insert(id, QStringLiteral("name of %1").arg(QString::number(id)));

    forBothModels([&](IdTextListModel &model) {
        model.setItems(items);
        QCOMPARE(model.rowCount(), int(rowIds.size()));
        for (int row = 0; row < rowIds.size(); ++row) {
            QCOMPARE(model.idAt(row), rowIds.at(row));
            QCOMPARE(model.data(model.index(row)).toString(),
                     QStringLiteral("name of %1").arg(QString::number(rowIds.at(row))));
        }
        // items() must give back the map exactly as it was passed in.
        QCOMPARE(model.items(), items);
    });
}

void TestIdTextListModel::idAtOutsideTheRowsIsZero_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");

    // With three rows the ids sit in rows 0 to 2, so row 3 is one past the last.
    QTest::newRow("row equal to the number of rows") << 3 << 3;
    QTest::newRow("row beyond the end") << 3 << 17;
    QTest::newRow("any row of an empty list") << 0 << 0;
    QTest::newRow("no current row") << 3 << -1;
}

void TestIdTextListModel::idAtOutsideTheRowsIsZero()
{
    QFETCH(int, rows);
    QFETCH(int, row);

    IdTextMap items;
    // Ids are 10, 20, 30 and so on, never 0, so an idAt result of 0 can only mean the row is out
    // of range.
    for (int i = 1; i <= rows; ++i)
        items.insert(i * 10, QStringLiteral("row"));
    forBothModels([&](IdTextListModel &model) {
        model.setItems(items);
        QCOMPARE(model.idAt(row), 0);
        // An out-of-range row must also give no data.
        QVERIFY(!model.data(model.index(row)).isValid());
    });
}

void TestIdTextListModel::dataIsTheTextForDisplayOnly()
{
    forBothModels([](IdTextListModel &model) {
        // The %1 checks that the text comes back literally and is not formatted, and the non-ASCII
        // letters check that it comes back unchanged.
        model.setItems({{3, QStringLiteral("Velmora Open 2025")}, {5, QString::fromUtf8("Zoë's Łódź meeting %1")}});
        const QModelIndex second = model.index(1);
        QCOMPARE(model.data(second, Qt::DisplayRole).toString(), QString::fromUtf8("Zoë's Łódź meeting %1"));
        // Only DisplayRole carries the text, so EditRole gives nothing even though the flags mark
        // every row editable.
        QVERIFY(!model.data(second, Qt::EditRole).isValid());
        QVERIFY(!model.data(second, Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(second, Qt::UserRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
    });
}

void TestIdTextListModel::everyRowIsSelectableEditableAndEnabled()
{
    forBothModels([](IdTextListModel &model) {
        model.setItems({{1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.flags(model.index(row)),
                     Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        // The root of a list is no row.
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    });
}

void TestIdTextListModel::setItemsResetsAttachedViews()
{
    forBothModels([](IdTextListModel &model) {
        // The tester checks the model's consistency on its signals and reports any breach as a
        // QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // -1 shows whether the modelReset slot ever ran.
        int rowsWhenReset = -1;
        // Reading rowCount inside modelReset proves the new rows are already in place when the
        // reset is announced.
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [&] { rowsWhenReset = model.rowCount(); });

        model.setItems({{7, QStringLiteral("x")}, {3, QStringLiteral("y")}});
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(rowsWhenReset, 2);

        // An empty map still resets the model and leaves it with zero rows.
        model.setItems({});
        QCOMPARE(reset.count(), 2);
        QCOMPARE(rowsWhenReset, 0);

        model.setItems({{1, QStringLiteral("z")}});
        QCOMPARE(reset.count(), 3);
        QCOMPARE(rowsWhenReset, 1);
    });
}

void TestIdTextListModel::setItemsReplacesEveryRow()
{
    forBothModels([](IdTextListModel &model) {
        model.setItems({{1, QStringLiteral("old one")}, {2, QStringLiteral("old two")}, {9, QStringLiteral("old nine")}});
        // Id 2 appears in both calls and must take the new text, while ids 1 and 9 must vanish, so
        // setItems replaces the rows and never merges them.
        model.setItems({{2, QStringLiteral("new two")}, {5, QStringLiteral("new five")}});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.idAt(0), 2);
        QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("new two"));
        QCOMPARE(model.idAt(1), 5);
        // Row 2 existed before this call but is now past the end.
        QCOMPARE(model.idAt(2), 0);
    });
}

// The class is declared in this .cpp, so its moc output is included below, and the tests run under
// a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestIdTextListModel)
#include "tst_idtextlistmodel.moc"
