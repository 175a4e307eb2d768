#pragma once

#include "activityseverity.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>

// One line of what the bridge did, for the operator.
struct ActivityEvent
{
    QDateTime time;
    QString text;
    ActivitySeverity severity = ActivitySeverity::Info;
};

// The last events of the bridge, newest first (row 0), at most capacity of
// them: older ones drop off the end. Every event is also written as a log line
// (category velmora.activity, a warning as a warning), so a bridge without a
// window reports the same and the log file keeps the whole day.
class ActivityLog final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityLog)

public:
    static constexpr int kDefaultCapacity = 200;

    enum Role {
        SeverityRole = Qt::UserRole + 1, // ActivitySeverity as int
        TextRole,                        // the text alone, without the time
    };

    explicit ActivityLog(int capacity = kDefaultCapacity, QObject *parent = nullptr);

    void add(const QString &text, ActivitySeverity severity,
             const QDateTime &time = QDateTime::currentDateTime());
    // The event of a row (0 is the newest); an empty event for no such row.
    ActivityEvent eventAt(int row) const;
    int capacity() const { return m_capacity; }

    // Display: "hh:mm:ss  text". Tool tip: the date too, and the whole text.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void eventAdded(const ActivityEvent &event);

private:
    QList<ActivityEvent> m_events; // newest first
    int m_capacity;
};
