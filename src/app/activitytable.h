#pragma once

#include "activity/activitylog.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QSortFilterProxyModel>

// The activity feed in columns for the Activity window: time, severity and
// the text in the officials' language, newest first, row for row the feed's
// own (the same events, no copy of them).
class ActivityTable final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityTable)

public:
    enum Column { TimeColumn, SeverityColumn, TextColumn, ColumnCount };

    explicit ActivityTable(ActivityLog *log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString severityText(ActivitySeverity severity);

private:
    ActivityLog *m_log;
    QIcon m_warningIcon;
};

// Every row, or the warnings alone.
class WarningsFilter final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WarningsFilter)

public:
    explicit WarningsFilter(QObject *parent = nullptr);

    bool warningsOnly() const { return m_warningsOnly; }
    void setWarningsOnly(bool only);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_warningsOnly = false;
};
