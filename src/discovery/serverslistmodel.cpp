#include "serverslistmodel.h"

#include "discoveryprotocol.h"

#include <iterator>

ServersListModel::ServersListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ServersListModel::setServerTable(QMap<quint32, QString> *table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

void ServersListModel::addServer(quint32 address, const QString &descriptor)
{
    if (!m_table)
        return;

    const auto found = m_table->lowerBound(address);
    const int row = int(std::distance(m_table->begin(), found));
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
    if (!m_table || row < 0 || row >= m_table->size())
        return 0;
    return std::next(m_table->cbegin(), row).key();
}

QString ServersListModel::descriptorFor(quint32 address) const
{
    return m_table ? m_table->value(address) : QString();
}

int ServersListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table)
        return 0;
    return int(m_table->size());
}

QVariant ServersListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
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
