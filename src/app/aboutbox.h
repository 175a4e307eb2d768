#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class QWidget;

// The box behind the tray's "About Velmora - Hytek": the program's notice as
// the window shows it, the libraries it uses with their licences, where the
// full licence texts are, and Qt's own box one click further.
class AboutBox final
{
    Q_DECLARE_TR_FUNCTIONS(VLHytekEmulatorDialog)

public:
    // A library the program links to or ships, with the licence it is used
    // under (packaging/copyright holds each with its text).
    struct Part
    {
        QString name;
        QString licence;
    };
    static QList<Part> parts();

    // programNotice: the copyright line the window shows.
    static QString title();
    static QString text(const QString &programNotice, const QString &buildText);
    static void show(QWidget *parent, const QString &programNotice, const QString &buildText);
};
