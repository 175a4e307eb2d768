#pragma once

#include "activityseverity.h"
#include "translatabletext.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>

// One line of what the bridge did, for the operator.
struct ActivityEvent
{
    QDateTime time;
    QString text; // as written, as the log has it
    ActivitySeverity severity = ActivitySeverity::Info;
    TranslatableText message; // the same, for the officials' language
};

// The events of the bridge, newest first (row 0), at most capacity of them:
// older ones drop off the end. The default keeps a long meeting day whole
// (a heat brings three or four lines). Every event is also written as a log
// line as written (category velmora.activity, a warning as a warning), so a
// bridge without a window reports the same and the log file keeps every day;
// the model shows it in the language of the translators installed.
class ActivityLog final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityLog)

public:
    static constexpr int kDefaultCapacity = 10000;

    enum Role {
        SeverityRole = Qt::UserRole + 1, // ActivitySeverity as int
        TextRole,                        // the text alone, without the time
        TimeRole,                        // QDateTime
    };

    explicit ActivityLog(int capacity = kDefaultCapacity, QObject *parent = nullptr);

    void add(const TranslatableText &text, ActivitySeverity severity,
             const QDateTime &time = QDateTime::currentDateTime());
    // A text that reads the same in every language.
    void add(const QString &text, ActivitySeverity severity,
             const QDateTime &time = QDateTime::currentDateTime())
    {
        add(TranslatableText::plain(text), severity, time);
    }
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
