/*
 * Builds the Activity window around a tree view over WarningsFilter over ActivityTable, both
 * members held by value. The constructor wires the checkbox, the Copy button and Ctrl+C, and the
 * log-folder button to their slots. It reruns updateButtons whenever the selection or the filtered
 * rows change, so button states and the line count follow the feed. WrappingDelegate and a
 * zero-interval timer together keep wrapped messages sized to the message column's width.
 * retranslate() sets every visible string and runs again on each language change.
 */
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
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A row as tall as its message wrapped at the message column's width. A
// tree view asks for a row's height without a width (QTreeView lays out only
// the rows it shows, so a whole day costs no more than a screenful); the
// width is the column's. The warning sign sits on the first line of a
// wrapped row, beside its word.
class WrappingDelegate final : public QStyledItemDelegate
{
public:
    // Parented to the view, so the delegate is deleted with it and never outlives m_view.
    explicit WrappingDelegate(QTreeView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style wraps only within a valid rectangle.
        QStyleOptionViewItem within = option;
        // Height stays at least 1 so the rectangle is valid even when the view passes none. With a
        // 400-pixel message column a long message wraps at 400 pixels and the returned height
        // covers every line.
        within.rect.setSize(QSize(m_view->columnWidth(index.column()), qMax(option.rect.height(), 1)));
        return QStyledItemDelegate::sizeHint(within, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationAlignment = Qt::AlignLeft | Qt::AlignTop;
    }

private:
    QTreeView *m_view;
};

} // namespace

ActivityWindow::ActivityWindow(ActivityLog *log, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_table(log)
{
    setObjectName(QStringLiteral("ActivityWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon")));
    // The filter gets its source before the view gets the filter, so the view never shows a model
    // without one.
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
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("tblActivity"));
    m_view->setModel(&m_filter);
    m_view->setItemDelegate(new WrappingDelegate(m_view));
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    // Rows differ in height with their number of wrapped lines, so each row must be asked for its
    // own.
    m_view->setUniformRowHeights(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(true);
    // No elision: a message too long for the column wraps instead of ending in an ellipsis.
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setAlternatingRowColors(true);
    // Without horizontal scrolling the stretched message column is held to the viewport's width,
    // which is the width it wraps at.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->header()->setStretchLastSection(true);
    // Time and severity take their content's width; the message column takes what is left.
    m_view->header()->setSectionResizeMode(ActivityTable::TimeColumn, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(ActivityTable::SeverityColumn, QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(ActivityTable::TextColumn, QHeaderView::Stretch);
    // A tree view keeps its rows' heights when a column changes width; a
    // message column of another width wraps its lines anew, once the
    // resizing is over.
    m_relayout.setSingleShot(true);
    // Single shot with zero interval: a drag that resizes the column many times before the loop
    // runs again leads to one doItemsLayout.
    m_relayout.setInterval(0);
    connect(&m_relayout, &QTimer::timeout, m_view, &QTreeView::doItemsLayout);
    connect(m_view->header(), &QHeaderView::sectionResized, this, [this](int section) {
        // Only the message column wraps, so only its width changes row heights.
        if (section == ActivityTable::TextColumn)
            m_relayout.start();
    });

    // With WidgetWithChildrenShortcut, Ctrl+C copies rows only while focus is in the view.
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
    // Copy follows the selection; the line count follows the rows the filter lets through.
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
    // An empty path gives an empty folder and so an empty tool tip; otherwise the absolute folder
    // holding the file.
    return m_logFilePath.isEmpty() ? QString() : QFileInfo(m_logFilePath).absolutePath();
}

bool ActivityWindow::warningsOnly() const
{
    return m_filter.warningsOnly();
}

void ActivityWindow::setWarningsOnly(bool only)
{
    m_filter.setWarningsOnly(only);
    // Keeps the checkbox in step when the call comes from code. When it comes from the checkbox
    // the states already match, so toggled is not emitted a second time.
    if (m_warningsOnly->isChecked() != only)
        m_warningsOnly->setChecked(only);
    updateButtons();
}

QString ActivityWindow::selectedRowsText() const
{
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // selectedRows() need not come in row order; sorting gives top-to-bottom output. Rows are the
    // filter's, so with Warnings only set a copy holds only the warnings shown.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex &row : std::as_const(rows)) {
        QStringList cells;
        for (int column = 0; column < ActivityTable::ColumnCount; ++column)
            cells << m_filter.index(row.row(), column).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    // Every line ends in a newline, the last included: two rows give "t1\ts1\tm1\nt2\ts2\tm2\n".
    // No selection gives an empty string.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void ActivityWindow::copySelectedRows() const
{
    const QString text = selectedRowsText();
    // Without a selection the clipboard keeps what it held.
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
    // Shown with the platform's separators; empty while no path is set.
    m_openLogFolder->setToolTip(QDir::toNativeSeparators(logFolder()));
    const int shown = m_filter.rowCount();
    // Counts only the rows the filter lets through, so with Warnings only it is the number of
    // warnings.
    m_count->setText(shown == 1 ? tr("1 line") : tr("%1 lines").arg(shown));
}

void ActivityWindow::retranslate()
{
    setWindowTitle(tr("Activity"));
    m_warningsOnly->setText(tr("&Warnings only"));
    m_copy->setText(tr("&Copy"));
    m_copy->setToolTip(tr("Copies the selected lines (Ctrl+C)"));
    m_openLogFolder->setText(tr("Open &log folder"));
    // The line count is translated text too, so it is rebuilt in the new language.
    updateButtons();
}

void ActivityWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class handles the event first; only a language change redoes the texts.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
