#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

#include <type_traits>

// A text for the officials kept as its source text and the values filled into
// it, so that one event can be shown in the officials' language and still be
// logged as written: the log is read by whoever supports the bridge, whatever
// language the window speaks. Made with trLater(), which lupdate reads as it
// reads QCoreApplication::translate().
class TranslatableText final
{
public:
    TranslatableText();
    TranslatableText(const TranslatableText &other);
    TranslatableText &operator=(const TranslatableText &other);
    ~TranslatableText();

    // Shown as it is in every language: a name, a path, a server's own message.
    static TranslatableText plain(const QString &text);
    // A source text that was marked where it was written with
    // QT_TRANSLATE_NOOP(context, ...) and kept as a QString since.
    static TranslatableText marked(const char *context, const QString &sourceText);

    // Fills the lowest-numbered %N of the text, as QString::arg does; the
    // values are kept apart until the text is shown, so a "%2" inside a value
    // is never taken for a placeholder.
    TranslatableText arg(const TranslatableText &value) const;
    TranslatableText arg(const QString &value) const { return arg(plain(value)); }
    template<typename Number, std::enable_if_t<std::is_integral_v<Number>, bool> = true>
    TranslatableText arg(Number value) const
    {
        if constexpr (std::is_signed_v<Number>)
            return arg(QString::number(static_cast<qlonglong>(value)));
        else
            return arg(QString::number(static_cast<qulonglong>(value)));
    }
    template<typename First, typename Second, typename... Rest>
    TranslatableText arg(const First &first, const Second &second, const Rest &...rest) const
    {
        return arg(first).arg(second, rest...);
    }

    // As written in the code: for the log.
    QString source() const;
    // In the language of the translators installed now: for the window.
    QString translated() const;
    bool isEmpty() const;

    // A text and what follows it, each translated on its own.
    friend TranslatableText operator+(const TranslatableText &first, const TranslatableText &second);

private:
    QString render(bool translate) const;

    struct Data;
    QSharedDataPointer<Data> d;
};

Q_DECLARE_METATYPE(TranslatableText)

// A text to translate when it is shown rather than now: context and source
// text as for QCoreApplication::translate(), both string literals.
TranslatableText trLater(const char *context, const char *sourceText);

// The log's form.
QDebug operator<<(QDebug debug, const TranslatableText &text);
