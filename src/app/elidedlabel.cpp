/*
 * Keeps the full text apart and shows a right-elided copy fitted to the current contents width,
 * redone on each new text and each resize. The size hints report zero width and the base class's
 * height.
 */
#include "elidedlabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    setToolTip(text);
    showElided();
}

// Its width comes from the layout, never from the text.
QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    return QSize(0, QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void ElidedLabel::showElided()
{
    const int room = contentsRect().width();
    // A negative contents width is clamped to 0 before eliding.
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(room, 0)));
}
