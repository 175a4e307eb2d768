#include "activitylog.h"

#include "logging.h"

ActivityLog::ActivityLog(int capacity, QObject *parent)
    : QAbstractListModel(parent)
    , m_capacity(qMax(capacity, 1))
{
}

void ActivityLog::add(const TranslatableText &text, ActivitySeverity severity, const QDateTime &time)
{
    const QString asWritten = text.source();
    if (severity == ActivitySeverity::Warning)
        qCWarning(lcActivity).noquote() << asWritten;
    else
        qCInfo(lcActivity).noquote() << asWritten;

    if (m_events.size() >= m_capacity) {
        const int last = int(m_events.size()) - 1;
        beginRemoveRows(QModelIndex(), last, last);
        m_events.removeLast();
        endRemoveRows();
    }
    const ActivityEvent event{time, asWritten, severity, text};
    beginInsertRows(QModelIndex(), 0, 0);
    m_events.prepend(event);
    endInsertRows();
    Q_EMIT eventAdded(event);
}

ActivityEvent ActivityLog::eventAt(int row) const
{
    if (row < 0 || row >= m_events.size())
        return {};
    return m_events.at(row);
}

int ActivityLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_events.size());
}

QVariant ActivityLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_events.size())
        return QVariant();
    const ActivityEvent &event = m_events.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1  %2").arg(event.time.toString(QStringLiteral("hh:mm:ss")),
                                            event.message.translated());
    case Qt::ToolTipRole:
        return QStringLiteral("%1  %2").arg(event.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                            event.message.translated());
    case SeverityRole:
        return int(event.severity);
    case TextRole:
        return event.message.translated();
    case TimeRole:
        return event.time;
    default:
        return QVariant();
    }
}
