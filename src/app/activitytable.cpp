/*
 * Shows the ActivityLog as a three-column table and can narrow it to warnings. ActivityTable
 * stores no events: it forwards the log's insert, remove and reset signals as its own begin/end
 * calls and reads each event from the log on demand, so its row numbers are the log's.
 * WarningsFilter sits on top and decides each row from the severity role, which the table answers
 * in every column.
 */
#include "activitytable.h"

#include "activityitemdelegate.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

ActivityTable::ActivityTable(ActivityLog *log, QObject *parent)
    : QAbstractTableModel(parent)
    , m_log(log)
    , m_warningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
{
    // The feed only adds at the top and drops at the bottom: its rows are ours.
    connect(log, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(log, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    // Each about-to signal opens the matching begin call and its done signal closes it, with the
    // same row numbers, since a table row is the log row of that number.
    connect(log, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(log, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // A reset of the log is a reset here, so views drop every index they held into this table.
    connect(log, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(log, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

int ActivityTable::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : m_log->rowCount();
}

int ActivityTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ActivityTable::severityText(ActivitySeverity severity)
{
    return severity == ActivitySeverity::Warning ? tr("Warning") : tr("Info");
}

QVariant ActivityTable::data(const QModelIndex &index, int role) const
{
    // An index past the log's current end gets an empty answer instead of reaching eventAt().
    if (!index.isValid() || index.row() >= m_log->rowCount())
        return QVariant();
    // The table caches nothing; each call reads the event from the log again.
    const ActivityEvent event = m_log->eventAt(index.row());
    const bool warning = event.severity == ActivitySeverity::Warning;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return event.time.toString(QStringLiteral("hh:mm:ss"));
        case SeverityColumn:
            return severityText(event.severity);
        case TextColumn:
            return event.message.translated();
        }
        return QVariant();
    case Qt::ToolTipRole:
        // The time column's tool tip adds the date that the cell's hh:mm:ss leaves out; other
        // columns have none.
        return index.column() == TimeColumn ? event.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QVariant();
    case Qt::DecorationRole:
        // Only the severity cell of a warning carries the icon.
        return index.column() == SeverityColumn && warning ? QVariant(m_warningIcon) : QVariant();
    case Qt::ForegroundRole:
        return warning ? QVariant(ActivityItemDelegate::warningColour()) : QVariant();
    case Qt::FontRole:
        // Info rows keep the view's font; a warning gets a default font made bold, so every column
        // of a warning row is bold.
        if (!warning)
            return QVariant();
        {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
    case Qt::TextAlignmentRole:
        // A wrapped message of several lines reads from its time on.
        return QVariant(Qt::AlignLeft | Qt::AlignTop);
    // Answered for every column, so the delegate and WarningsFilter can read severity from any
    // index, column 0 included.
    case ActivityLog::SeverityRole:
        return int(event.severity);
    default:
        return QVariant();
    }
}

QVariant ActivityTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return tr("Time");
    case SeverityColumn:
        return tr("Severity");
    case TextColumn:
        return tr("Message");
    }
    return QVariant();
}

WarningsFilter::WarningsFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void WarningsFilter::setWarningsOnly(bool only)
{
    // Nothing to re-filter when the setting stays the same.
    if (only == m_warningsOnly)
        return;
    m_warningsOnly = only;
    // Runs filterAcceptsRow again for every source row, so rows show or hide at once.
    invalidateRowsFilter();
}

bool WarningsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_warningsOnly)
        return true;
    // Column 0 is enough, since the source answers SeverityRole alike in every column.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(ActivityLog::SeverityRole).toInt() == int(ActivitySeverity::Warning);
}
