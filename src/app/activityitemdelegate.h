#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// Draws a line of the activity list: warnings in a warning colour with a
// warning sign in front, other lines plain behind an empty space of the same
// width, so the times stay in one column.
class ActivityItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityItemDelegate)

public:
    explicit ActivityItemDelegate(QObject *parent = nullptr);

    static QColor warningColour() { return QColor(0xb0, 0x30, 0x00); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QIcon m_warningIcon;
    QIcon m_blankIcon;
};
