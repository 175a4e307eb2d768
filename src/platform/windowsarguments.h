#pragma once

#include <QString>

// Windows only: a command line is one text, which each program splits again.
namespace WindowsArguments {

// One argument as CommandLineToArgvW and the C runtime read it back: quoted
// when it is empty or holds white space or a quote; backslashes literal
// except before a quote, where they are doubled and the quote gets one more.
QString quoted(const QString &argument);

} // namespace WindowsArguments
