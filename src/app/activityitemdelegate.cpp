/*
 * Styles each activity-list row by the severity its model reports under ActivityLog::SeverityRole.
 * The constructor prepares both icons once. initStyleOption then gives every row a 12-pixel
 * decoration, warning or transparent, and for a warning also recolours and bolds the text.
 */
#include "activityitemdelegate.h"

#include "activity/activitylog.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

namespace {
constexpr int kIconSize = 12;
}

ActivityItemDelegate::ActivityItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_warningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
{
    // A fully transparent pixmap of the icon's size reserves the same space in rows without a
    // warning.
    QPixmap blank(kIconSize, kIconSize);
    blank.fill(Qt::transparent);
    m_blankIcon = QIcon(blank);
}

void ActivityItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool warning =
        index.data(ActivityLog::SeverityRole).toInt() == int(ActivitySeverity::Warning);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(kIconSize, kIconSize);
    option->icon = warning ? m_warningIcon : m_blankIcon;
    if (warning) {
        option->palette.setColor(QPalette::Text, warningColour());
        // Set for highlighted text too, so a selected warning keeps its colour.
        option->palette.setColor(QPalette::HighlightedText, warningColour());
        option->font.setBold(true);
    }
}
