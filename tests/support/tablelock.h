#pragma once

#include <QString>

// Holds a table locked from a database session of its own until released or
// gone, so that the program's statements on that table wait on the server.
class TableLock final
{
public:
    // lockStatement: e.g. "LOCK TABLE photofinishresults IN ACCESS EXCLUSIVE MODE".
    explicit TableLock(const QString &lockStatement);
    ~TableLock() { release(); }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

    bool isHeld() const { return m_held; }
    void release();

private:
    bool m_held = false;
};
