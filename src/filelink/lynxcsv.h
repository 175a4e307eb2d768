#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The comma-separated text of FinishLynx's database files: a field holding a
// comma stands in double quotes, a line starting with ";" is a comment.
namespace LynxCsv {

// One line of a file with its number (1 for the first line of the file).
struct NumberedLine
{
    int number = 0;
    QString text;
};

// The text of a file: UTF-8 when the bytes are UTF-8 (FinishLynx can be told
// to write it), else Windows' Latin-1, one character a byte.
QString decode(const QByteArray &bytes);

// The lines that carry data: CR, LF or CR LF end a line; empty lines (spaces
// and tabs only) and comments are left out.
QList<NumberedLine> dataLines(const QString &text);

// The fields of one line. A field in double quotes may hold commas; two
// double quotes inside it stand for one. Spaces around a quoted field are
// dropped. problem gets why the line cannot be read (a quote not closed, text
// after a closing quote); the fields read so far are returned then.
QStringList splitLine(const QString &line, QString *problem = nullptr);

// One field as it goes into a file: quoted when it holds a comma or begins
// or ends with a space. FinishLynx knows no escaped quote, so a double quote
// becomes an apostrophe; a line end becomes a space.
QString field(const QString &text);
QString joinLine(const QStringList &fields);

// A file's text as written: CR LF after every line, one Latin-1 byte a
// character (the texts are made Latin-1 before; anything else becomes "?").
QByteArray encode(const QStringList &lines);

} // namespace LynxCsv
