#pragma once

#include <QString>

// What SQLite makes of a journal's write-ahead log ("<file>-wal") when it
// opens the file after a crash: it replays the transactions whose frames read
// back intact from the start of the log and silently drops the rest, all of
// them when the log's header is damaged. Read before SQLite opens the file,
// which rewrites or removes the log.
namespace WriteAheadLog {

// True when the log holds transactions that were committed and that SQLite
// will not replay: a header that does not read back in front of at least one
// frame, or a commit frame of the log's own after a frame that does not read
// back. A log torn by a crash in the middle of a commit (that commit was never
// finished) is not damage.
bool dropsCommittedFrames(const QString &databasePath);

} // namespace WriteAheadLog
