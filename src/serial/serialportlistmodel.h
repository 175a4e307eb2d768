#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The serial ports the operator can choose from, shown by their names.
class SerialPortListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialPortListModel)

public:
    explicit SerialPortListModel(QObject *parent = nullptr);

    // The serial ports of the machine, in the order the system lists them.
    static QStringList availablePortNames();

    void setPorts(const QStringList &portNames);
    QStringList portNames() const { return ports; }
    // The port name of a row; empty for a row that does not exist.
    QString portNameAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList ports;
};
