#include "activitywindow.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The warning sign beside its word on the first line of a wrapped row, not
// in the middle of the row's height.
class FirstLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationAlignment = Qt::AlignLeft | Qt::AlignTop;
    }
};

} // namespace

ActivityWindow::ActivityWindow(ActivityLog *log, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_table(log)
{
    setObjectName(QStringLiteral("ActivityWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon")));
    m_filter.setSourceModel(&m_table);

    m_warningsOnly = new QCheckBox(this);
    m_warningsOnly->setObjectName(QStringLiteral("chkWarningsOnly"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("btnCopy"));
    m_openLogFolder = new QPushButton(this);
    m_openLogFolder->setObjectName(QStringLiteral("btnOpenLogFolder"));

    // Every line whole: long ones wrap within the message column, rows grow
    // to fit them, and the column follows the window's width.
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("tblActivity"));
    m_view->setModel(&m_filter);
    m_view->setItemDelegate(new FirstLineDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(true);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setShowGrid(false);
    m_view->setAlternatingRowColors(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(ActivityTable::TimeColumn, QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(ActivityTable::SeverityColumn, QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(ActivityTable::TextColumn, QHeaderView::Stretch);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *copyAction = new QAction(m_view);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(copyAction);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_warningsOnly);
    bar->addWidget(m_count);
    bar->addStretch(1);
    bar->addWidget(m_copy);
    bar->addWidget(m_openLogFolder);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(m_warningsOnly, &QCheckBox::toggled, this, &ActivityWindow::setWarningsOnly);
    connect(m_copy, &QPushButton::clicked, this, &ActivityWindow::copySelectedRows);
    connect(copyAction, &QAction::triggered, this, &ActivityWindow::copySelectedRows);
    connect(m_openLogFolder, &QPushButton::clicked, this, &ActivityWindow::openLogFolder);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ActivityWindow::updateButtons);
    connect(&m_filter, &QAbstractItemModel::rowsInserted, this, &ActivityWindow::updateButtons);
    connect(&m_filter, &QAbstractItemModel::rowsRemoved, this, &ActivityWindow::updateButtons);
    connect(&m_filter, &QAbstractItemModel::modelReset, this, &ActivityWindow::updateButtons);

    retranslate();
    updateButtons();
    resize(760, 440);
}

void ActivityWindow::setLogFilePath(const QString &path)
{
    m_logFilePath = path;
    updateButtons();
}

QString ActivityWindow::logFolder() const
{
    return m_logFilePath.isEmpty() ? QString() : QFileInfo(m_logFilePath).absolutePath();
}

bool ActivityWindow::warningsOnly() const
{
    return m_filter.warningsOnly();
}

void ActivityWindow::setWarningsOnly(bool only)
{
    m_filter.setWarningsOnly(only);
    if (m_warningsOnly->isChecked() != only)
        m_warningsOnly->setChecked(only);
    updateButtons();
}

QString ActivityWindow::selectedRowsText() const
{
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex &row : std::as_const(rows)) {
        QStringList cells;
        for (int column = 0; column < ActivityTable::ColumnCount; ++column)
            cells << m_filter.index(row.row(), column).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void ActivityWindow::copySelectedRows() const
{
    const QString text = selectedRowsText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void ActivityWindow::openLogFolder() const
{
    if (!m_logFilePath.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(logFolder()));
}

void ActivityWindow::updateButtons()
{
    m_copy->setEnabled(m_view->selectionModel()->hasSelection());
    m_openLogFolder->setEnabled(!m_logFilePath.isEmpty());
    m_openLogFolder->setToolTip(QDir::toNativeSeparators(logFolder()));
    const int shown = m_filter.rowCount();
    m_count->setText(shown == 1 ? tr("1 line") : tr("%1 lines").arg(shown));
}

void ActivityWindow::retranslate()
{
    setWindowTitle(tr("Activity"));
    m_warningsOnly->setText(tr("&Warnings only"));
    m_copy->setText(tr("&Copy"));
    m_copy->setToolTip(tr("Copies the selected lines (Ctrl+C)"));
    m_openLogFolder->setText(tr("Open &log folder"));
    updateButtons();
}

void ActivityWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
