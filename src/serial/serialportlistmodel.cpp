#include "serialportlistmodel.h"

#include <QSerialPortInfo>

SerialPortListModel::SerialPortListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QStringList SerialPortListModel::availablePortNames()
{
    QStringList names;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    names.reserve(infos.size());
    for (const QSerialPortInfo &info : infos)
        names.append(info.portName());
    return names;
}

void SerialPortListModel::setPorts(const QStringList &portNames)
{
    // A view already showing the list follows the change.
    beginResetModel();
    ports = portNames;
    endResetModel();
}

QString SerialPortListModel::portNameAt(int row) const
{
    if (row < 0 || row >= ports.size())
        return {};
    return ports.at(row);
}

int SerialPortListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the root has rows.
    if (parent.isValid())
        return 0;
    return int(ports.size());
}

QVariant SerialPortListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= ports.size())
        return {};
    return ports.at(index.row());
}

Qt::ItemFlags SerialPortListModel::flags(const QModelIndex &index) const
{
    // The root is no item; views and proxies rely on it carrying no flags.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
