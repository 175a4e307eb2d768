#pragma once

#include <QAbstractListModel>
#include <QMap>
#include <QString>

// Shows the table of discovered servers (address -> descriptor) in the server
// combo box: one row per address, ascending by address, the display name as
// text. The table belongs to the window; the model only points to it.
class ServersListModel final : public QAbstractListModel
{
public:
    explicit ServersListModel(QObject *parent = nullptr);

    void setServerTable(QMap<quint32, QString> *table);

    // Stores the descriptor under the address: a new address inserts its row
    // at its sorted position, a known one replaces the descriptor in place.
    void addServer(quint32 address, const QString &descriptor);

    // The address of a row, 0 when there is no such row.
    quint32 addressAt(int row) const;
    // The descriptor stored for an address, empty when none is.
    QString descriptorFor(quint32 address) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Q_DISABLE_COPY_MOVE(ServersListModel)

    QMap<quint32, QString> *m_table = nullptr;
};
