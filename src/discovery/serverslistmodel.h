#pragma once

#include "databasedefaults.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A database server named on the command line rather than found by discovery
// (another subnet, a VPN, a network that keeps clients apart), with the login
// and database to use.
struct NamedServer
{
    QString host;
    int port = kDefaultDatabasePort;
    QString userName;
    QString password;
    QString databaseName;

    // "host:port", as the server list shows it.
    QString displayName() const;
};

// Shows the servers in the server combo box: first the named servers in the
// order given, then the table of discovered servers (address -> descriptor),
// one row per address, ascending by address, the display name as text. The
// table belongs to the window; the model only points to it.
class ServersListModel final : public QAbstractListModel
{
public:
    explicit ServersListModel(QObject *parent = nullptr);

    void setServerTable(QMap<quint32, QString> *table);

    // Stores the descriptor under the address: a new address inserts its row
    // at its sorted position, a known one replaces the descriptor in place.
    void addServer(quint32 address, const QString &descriptor);

    // Listed before every discovered server; set once, before the list is shown.
    void setNamedServers(const QList<NamedServer> &servers);
    // The named server of a row; nullopt for a discovered server's row.
    std::optional<NamedServer> namedServerAt(int row) const;

    // The address of a discovered server's row, 0 for any other row.
    quint32 addressAt(int row) const;
    // The descriptor stored for an address, empty when none is.
    QString descriptorFor(quint32 address) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Q_DISABLE_COPY_MOVE(ServersListModel)

    int namedCount() const { return int(m_named.size()); }

    QMap<quint32, QString> *m_table = nullptr;
    QList<NamedServer> m_named;
};
