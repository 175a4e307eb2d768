#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>

// A list of database rows shown by their text and chosen by their id. Rows are
// kept in ascending id order, whatever order the database returned them in.
class IdTextListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit IdTextListModel(QObject *parent = nullptr);
    ~IdTextListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces every row; attached views get a model reset.
    void setItems(const QMap<int, QString> &items);
    const QMap<int, QString> &items() const { return m_entries; }

    // The id of a row, 0 when there is no such row.
    int idAt(int row) const;

private:
    Q_DISABLE_COPY_MOVE(IdTextListModel)

    QMap<int, QString> m_entries;
    QList<int> m_ids;   // the keys of m_entries, so a row is found without a walk
};
