/*
 * Presents an id-to-text map as a flat, editable-flagged list model: setItems() copies the map and
 * its keys, and row n shows the text of the n-th key.
 */
#include "idtextlistmodel.h"

IdTextListModel::IdTextListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

IdTextListModel::~IdTextListModel() = default;

int IdTextListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant IdTextListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.parent().isValid()
        || index.column() != 0 || index.row() < 0 || index.row() >= m_ids.size())
        return {};
    return m_entries.value(m_ids.at(index.row()));
}

Qt::ItemFlags IdTextListModel::flags(const QModelIndex &index) const
{
    // The root of a list is no item.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void IdTextListModel::setItems(const QMap<int, QString> &items)
{
    beginResetModel();
    m_entries = items;
    // QMap::keys() is ascending, so row order is id order: {7:"B", 3:"A"} gives rows "A" then "B".
    m_ids = items.keys();
    endResetModel();
}

int IdTextListModel::idAt(int row) const
{
    // A real id of 0 cannot be told apart from a missing row here.
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : 0;
}
