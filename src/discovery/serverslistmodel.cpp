/*
 * Lists servers for a combo box: rows 0 to namedCount()-1 are the named servers in their given
 * order, and the rows after them are the entries of a map owned elsewhere, in ascending key order.
 * A discovered server's row is its position in the map plus the named count, so addServer(),
 * addressAt() and data() all add or subtract that offset. Setting either source resets the whole
 * model.
 */
#include "serverslistmodel.h"

#include "discoveryprotocol.h"

#include <iterator>

QString NamedServer::displayName() const
{
    // An IPv6 address keeps its colons apart from the port's.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shownHost, QString::number(port));
}

ServersListModel::ServersListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ServersListModel::setServerTable(QMap<quint32, QString> *table)
{
    // A reset, since every row past the named ones may change; a null table leaves only the named
    // rows.
    beginResetModel();
    m_table = table;
    endResetModel();
}

void ServersListModel::setNamedServers(const QList<NamedServer> &servers)
{
    beginResetModel();
    m_named = servers;
    endResetModel();
}

std::optional<NamedServer> ServersListModel::namedServerAt(int row) const
{
    if (row < 0 || row >= namedCount())
        return std::nullopt;
    return m_named.at(row);
}

void ServersListModel::addServer(quint32 address, const QString &descriptor)
{
    if (!m_table)
        return;

    // The row comes from the key's sorted position: with 2 named servers and keys 5 and 9, address
    // 7 has its lowerBound at 9, distance 1, so row 3, which is where the insert then puts it.
    const auto found = m_table->lowerBound(address);
    const int row = namedCount() + int(std::distance(m_table->begin(), found));
    // A known address keeps its row; only its text changes, so no rows move.
    if (found != m_table->end() && found.key() == address) {
        found.value() = descriptor;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed);
        return;
    }

    beginInsertRows(QModelIndex(), row, row);
    m_table->insert(address, descriptor);
    endInsertRows();
}

quint32 ServersListModel::addressAt(int row) const
{
    const int tableRow = row - namedCount();
    if (!m_table || tableRow < 0 || tableRow >= m_table->size())
        return 0;
    return std::next(m_table->cbegin(), tableRow).key();
}

QString ServersListModel::descriptorFor(quint32 address) const
{
    return m_table ? m_table->value(address) : QString();
}

int ServersListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return namedCount() + (m_table ? int(m_table->size()) : 0);
}

QVariant ServersListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (const std::optional<NamedServer> named = namedServerAt(index.row()))
        return named->displayName();
    // A row that does not exist reads the entry of address 0, normally absent.
    return displayNameFromDescriptor(descriptorFor(addressAt(index.row())));
}

Qt::ItemFlags ServersListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the root, which is no item.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
