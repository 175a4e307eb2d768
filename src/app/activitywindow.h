#pragma once

#include "activitytable.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class ActivityLog;
class QCheckBox;
class QEvent;
class QLabel;
class QPushButton;
class QTreeView;

// The whole day's activity, every line in full, for an official who wants
// to read back what happened: resizable, warnings alone at a click, rows
// copied for a report, the log's folder opened for support. It shows the same
// feed as the form's list and nothing else: it never asks the database.
class ActivityWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityWindow)

public:
    explicit ActivityWindow(ActivityLog *log, QWidget *parent = nullptr);

    // The log file whose folder "Open log folder" opens; none: the button is off.
    void setLogFilePath(const QString &path);
    QString logFolder() const;

    bool warningsOnly() const;
    void setWarningsOnly(bool only);

    // The selected rows as shown, top to bottom, one a line with tabs
    // between time, severity and text; empty without a selection.
    QString selectedRowsText() const;
    void copySelectedRows() const;
    void openLogFolder() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void updateButtons();

    ActivityTable m_table;
    WarningsFilter m_filter;
    QCheckBox *m_warningsOnly = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_openLogFolder = nullptr;
    QTreeView *m_view = nullptr;
    QString m_logFilePath;
    QTimer m_relayout;
};
