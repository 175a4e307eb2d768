<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ActivityFeed</name>
    <message>
        <source>Serial line %1 open</source>
        <translation>Serial line %1 open</translation>
    </message>
    <message>
        <source>Serial line %1 lost</source>
        <translation>Serial line %1 lost</translation>
    </message>
    <message>
        <source>Serial line %1 cannot be opened</source>
        <translation>Serial line %1 cannot be opened</translation>
    </message>
    <message>
        <source>: 1 heat waiting</source>
        <translation>: 1 heat waiting</translation>
    </message>
    <message>
        <source>: %1 heats waiting</source>
        <translation>: %1 heats waiting</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Database connected</translation>
    </message>
    <message>
        <source>Database connected (%1)</source>
        <translation>Database connected (%1)</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Database unreachable</translation>
    </message>
    <message>
        <source>Database refused the connection: %1</source>
        <translation>Database refused the connection: %1</translation>
    </message>
    <message>
        <source>Database %1 refused the connection: %2</source>
        <translation>Database %1 refused the connection: %2</translation>
    </message>
    <message>
        <source>Results cannot be stored</source>
        <translation>Results cannot be stored</translation>
    </message>
    <message>
        <source>Waiting heats stored</source>
        <translation>Waiting heats stored</translation>
    </message>
    <message>
        <source>Results %1 stored after waiting</source>
        <translation>Results %1 stored after waiting</translation>
    </message>
    <message>
        <source>Results %1: bib %2 matches nobody</source>
        <translation>Results %1: bib %2 matches nobody</translation>
    </message>
    <message>
        <source>Results journal written again, nothing held in memory only</source>
        <translation>Results journal written again, nothing held in memory only</translation>
    </message>
</context>
<context>
    <name>ActivityTable</name>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Severity</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>ActivityWindow</name>
    <message>
        <source>1 line</source>
        <translation>1 line</translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation>%1 lines</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Activity</translation>
    </message>
    <message>
        <source>&amp;Warnings only</source>
        <translation>&amp;Warnings only</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>Copies the selected lines (Ctrl+C)</source>
        <translation>Copies the selected lines (Ctrl+C)</translation>
    </message>
    <message>
        <source>Open &amp;log folder</source>
        <translation>Open &amp;log folder</translation>
    </message>
</context>
<context>
    <name>Bridge</name>
    <message>
        <source>Reply to %1 not sent: the request is %2 s old</source>
        <translation>Reply to %1 not sent: the request is %2 s old</translation>
    </message>
    <message>
        <source>%1 not answered: the request is %2 s old</source>
        <translation>%1 not answered: the request is %2 s old</translation>
    </message>
</context>
<context>
    <name>BridgeStatus</name>
    <message>
        <source>results journal cannot be written: 1 heat held in memory only</source>
        <translation>results journal cannot be written: 1 heat held in memory only</translation>
    </message>
    <message>
        <source>results journal cannot be written: %1 heats held in memory only</source>
        <translation>results journal cannot be written: %1 heats held in memory only</translation>
    </message>
    <message>
        <source>Serial: no port</source>
        <translation>Serial: no port</translation>
    </message>
    <message>
        <source>Serial open</source>
        <translation>Serial open</translation>
    </message>
    <message>
        <source>Serial not open</source>
        <translation>Serial not open</translation>
    </message>
    <message>
        <source>Serial line lost</source>
        <translation>Serial line lost</translation>
    </message>
    <message>
        <source>Database: no server</source>
        <translation>Database: no server</translation>
    </message>
    <message>
        <source>Database connecting</source>
        <translation>Database connecting</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Database connected</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Database unreachable</translation>
    </message>
    <message>
        <source>nothing waiting</source>
        <translation>nothing waiting</translation>
    </message>
    <message>
        <source>1 heat waiting</source>
        <translation>1 heat waiting</translation>
    </message>
    <message>
        <source>%1 heats waiting</source>
        <translation>%1 heats waiting</translation>
    </message>
</context>
<context>
    <name>CommandLineTexts</name>
    <message>
        <source>Bridge between a photo-finish timing system on a serial line (Hytek protocol)
and the Velmora competition database, which it finds on the local network.</source>
        <translation>Bridge between a photo-finish timing system on a serial line (Hytek protocol)
and the Velmora competition database, which it finds on the local network.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Shows this help and exits.</translation>
    </message>
    <message>
        <source>Shows the build number and exits.</source>
        <translation>Shows the build number and exits.</translation>
    </message>
    <message>
        <source>Serial device to list first in the port list, for example a pseudo-terminal (may be given several times). The first row of the list is opened at start.</source>
        <translation>Serial device to list first in the port list, for example a pseudo-terminal (may be given several times). The first row of the list is opened at start.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>path</translation>
    </message>
    <message>
        <source>Writes a PNG picture of the window to this file at start and whenever the competition lists change.</source>
        <translation>Writes a PNG picture of the window to this file at start and whenever the competition lists change.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>file</translation>
    </message>
    <message>
        <source>Results journal file: every results message of the timing system is kept there, and what the database could not take is stored later. Default: results-journal.sqlite in $STATE_DIRECTORY (a service), else in the user&apos;s application data folder. One program at a time: a second one on the same journal refuses to start (exit status 3).</source>
        <translation>Results journal file: every results message of the timing system is kept there, and what the database could not take is stored later. Default: results-journal.sqlite in $STATE_DIRECTORY (a service), else in the user&apos;s application data folder. One program at a time: a second one on the same journal refuses to start (exit status 3).</translation>
    </message>
    <message>
        <source>Runs without a results journal: results the database cannot take at once are not kept and never stored later. Without it, --headless refuses to start (exit status 4) when the journal cannot be written.</source>
        <translation>Runs without a results journal: results the database cannot take at once are not kept and never stored later. Without it, --headless refuses to start (exit status 4) when the journal cannot be written.</translation>
    </message>
    <message>
        <source>Runs the bridge without window or tray, as a service: it connects to the first database server that answers and logs to standard error. Ends on SIGTERM.</source>
        <translation>Runs the bridge without window or tray, as a service: it connects to the first database server that answers and logs to standard error. Ends on SIGTERM.</translation>
    </message>
    <message>
        <source>With --headless: the id of the competition the timing system works on. Without it the one chosen last time on that database, else the one with the smallest id. One the database does not list stops the service (exit status 5).</source>
        <translation>With --headless: the id of the competition the timing system works on. Without it the one chosen last time on that database, else the one with the smallest id. One the database does not list stops the service (exit status 5).</translation>
    </message>
    <message>
        <source>id</source>
        <translation>id</translation>
    </message>
    <message>
        <source>With --headless: the id of the session to limit the schedule to. Without it all sessions of the competition (a session is never remembered). One the competition does not list stops the service (exit status 5).</source>
        <translation>With --headless: the id of the session to limit the schedule to. Without it all sessions of the competition (a session is never remembered). One the competition does not list stops the service (exit status 5).</translation>
    </message>
    <message>
        <source>Writes the log to this file instead of velmora-hytek.log in $LOGS_DIRECTORY (a service), else in the application&apos;s data folder (older parts kept as .1, .2, ...).</source>
        <translation>Writes the log to this file instead of velmora-hytek.log in $LOGS_DIRECTORY (a service), else in the application&apos;s data folder (older parts kept as .1, .2, ...).</translation>
    </message>
    <message>
        <source>Database server to list first under &quot;Server:&quot;, as if it had answered the discovery, for a server the broadcast cannot reach (another subnet, a VPN). Port 5432 unless given; may be given several times. Logs in with --db-user and --db-password to the database --db-name.</source>
        <translation>Database server to list first under &quot;Server:&quot;, as if it had answered the discovery, for a server the broadcast cannot reach (another subnet, a VPN). Port 5432 unless given; may be given several times. Logs in with --db-user and --db-password to the database --db-name.</translation>
    </message>
    <message>
        <source>host[:port]</source>
        <translation>host[:port]</translation>
    </message>
    <message>
        <source>Login name for --server (default test).</source>
        <translation>Login name for --server (default test).</translation>
    </message>
    <message>
        <source>name</source>
        <translation>name</translation>
    </message>
    <message>
        <source>Password for --server (default wirf). Every local user can read a command line: prefer --db-password-file or the systemd credential db-password.</source>
        <translation>Password for --server (default wirf). Every local user can read a command line: prefer --db-password-file or the systemd credential db-password.</translation>
    </message>
    <message>
        <source>password</source>
        <translation>password</translation>
    </message>
    <message>
        <source>Reads the password for --server from the first line of this file. Without it and --db-password, a service reads the systemd credential db-password (LoadCredential=db-password). With --db-password &apos;&apos; libpq looks it up in PGPASSFILE or ~/.pgpass.</source>
        <translation>Reads the password for --server from the first line of this file. Without it and --db-password, a service reads the systemd credential db-password (LoadCredential=db-password). With --db-password &apos;&apos; libpq looks it up in PGPASSFILE or ~/.pgpass.</translation>
    </message>
    <message>
        <source>TLS to every database server, named or discovered: disable, allow, prefer, require, verify-ca or verify-full (libpq&apos;s sslmode; default PGSSLMODE, else prefer, which encrypts when it can and verifies nothing).</source>
        <translation>TLS to every database server, named or discovered: disable, allow, prefer, require, verify-ca or verify-full (libpq&apos;s sslmode; default PGSSLMODE, else prefer, which encrypts when it can and verifies nothing).</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>Certificate authority file that the server&apos;s certificate must be signed by (verify-ca, verify-full). Default: root.crt in $CONFIGURATION_DIRECTORY when a service has one, else libpq&apos;s ~/.postgresql/root.crt.</source>
        <translation>Certificate authority file that the server&apos;s certificate must be signed by (verify-ca, verify-full). Default: root.crt in $CONFIGURATION_DIRECTORY when a service has one, else libpq&apos;s ~/.postgresql/root.crt.</translation>
    </message>
    <message>
        <source>Database for --server (default velmora).</source>
        <translation>Database for --server (default velmora).</translation>
    </message>
    <message>
        <source>Seconds within which a reply to the timing system must go out (default %1). A later reply is not sent: by then the timing system has moved on and would take it for the answer to its next request.</source>
        <translation>Seconds within which a reply to the timing system must go out (default %1). A later reply is not sent: by then the timing system has moved on and would take it for the answer to its next request.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx, beside the serial line: the start lists are written there as lynx.sch, lynx.evt and lynx.ppl, and the results files (.lif) FinishLynx saves there are stored. In the window it replaces the folder chosen last time.</source>
        <translation>Folder shared with FinishLynx, beside the serial line: the start lists are written there as lynx.sch, lynx.evt and lynx.ppl, and the results files (.lif) FinishLynx saves there are stored. In the window it replaces the folder chosen last time.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>Language of the window, its tray and this help: %1, or %2 for the texts as written. Default: the system&apos;s language, where the program has it. The log stays as written.</source>
        <translation>Language of the window, its tray and this help: %1, or %2 for the texts as written. Default: the system&apos;s language, where the program has it. The log stays as written.</translation>
    </message>
    <message>
        <source>language</source>
        <translation>language</translation>
    </message>
</context>
<context>
    <name>ConnectionRefusal</name>
    <message>
        <source>libpq&apos;s default ~/.postgresql/root.crt</source>
        <translation>libpq&apos;s default ~/.postgresql/root.crt</translation>
    </message>
    <message>
        <source>the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one</source>
        <translation>the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one</translation>
    </message>
    <message>
        <source>the certificate authority file %1 does not exist; name the site&apos;s with --db-sslrootcert to verify the server</source>
        <translation>the certificate authority file %1 does not exist; name the site&apos;s with --db-sslrootcert to verify the server</translation>
    </message>
    <message>
        <source>the certificate authority file %1 cannot be read</source>
        <translation>the certificate authority file %1 cannot be read</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is made out to %1, not to %2 (--db-sslmode verify-full)</source>
        <translation>the server&apos;s certificate is made out to %1, not to %2 (--db-sslmode verify-full)</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not signed by the certificate authority in %1: it cannot be trusted</source>
        <translation>the server&apos;s certificate is not signed by the certificate authority in %1: it cannot be trusted</translation>
    </message>
    <message>
        <source>the encrypted connection (TLS) failed: %1</source>
        <translation>the encrypted connection (TLS) failed: %1</translation>
    </message>
    <message>
        <source>the server refused the password of user %1 (--db-password-file, credential db-password)</source>
        <translation>the server refused the password of user %1 (--db-password-file, credential db-password)</translation>
    </message>
    <message>
        <source>the server asks user %1 for a password and none was given</source>
        <translation>the server asks user %1 for a password and none was given</translation>
    </message>
    <message>
        <source>the server admits no such connection (its pg_hba.conf): %1</source>
        <translation>the server admits no such connection (its pg_hba.conf): %1</translation>
    </message>
    <message>
        <source>the server has no user %1</source>
        <translation>the server has no user %1</translation>
    </message>
    <message>
        <source>the server has no database %1</source>
        <translation>the server has no database %1</translation>
    </message>
</context>
<context>
    <name>FileLink</name>
    <message>
        <source>Lynx folder: %1</source>
        <translation>Lynx folder: %1</translation>
    </message>
    <message>
        <source>Lynx folder %1 is not reachable</source>
        <translation>Lynx folder %1 is not reachable</translation>
    </message>
    <message>
        <source>Lynx folder %1 is reachable again</source>
        <translation>Lynx folder %1 is reachable again</translation>
    </message>
    <message>
        <source>Start lists not written: the database did not answer</source>
        <translation>Start lists not written: the database did not answer</translation>
    </message>
    <message>
        <source>Start lists written: 1 heat</source>
        <translation>Start lists written: 1 heat</translation>
    </message>
    <message>
        <source>Start lists written: %1 heats</source>
        <translation>Start lists written: %1 heats</translation>
    </message>
    <message>
        <source>Start list file %1 not written: %2</source>
        <translation>Start list file %1 not written: %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>Results file %1 not read: %2</source>
        <translation>Results file %1 not read: %2</translation>
    </message>
    <message>
        <source>Results %1 from %2: no competition chosen, read once one is</source>
        <translation>Results %1 from %2: no competition chosen, read once one is</translation>
    </message>
</context>
<context>
    <name>HeatLookup</name>
    <message>
        <source>%1 heats match (ids %2); heat %3 is used</source>
        <translation>%1 heats match (ids %2); heat %3 is used</translation>
    </message>
</context>
<context>
    <name>HytekEngine</name>
    <message>
        <source>Schedule sent, %1 heats</source>
        <translation>Schedule sent, %1 heats</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Next event %1: no competition chosen</source>
        <translation>Next event %1: no competition chosen</translation>
    </message>
    <message>
        <source>Next event %1: the database did not answer</source>
        <translation>Next event %1: the database did not answer</translation>
    </message>
    <message>
        <source>Next event %1: no such heat</source>
        <translation>Next event %1: no such heat</translation>
    </message>
    <message>
        <source>Next event %1</source>
        <translation>Next event %1</translation>
    </message>
    <message>
        <source>Next event %1 announced</source>
        <translation>Next event %1 announced</translation>
    </message>
    <message>
        <source>Start list %1: no competition chosen</source>
        <translation>Start list %1: no competition chosen</translation>
    </message>
    <message>
        <source>Start list%1: the database did not answer</source>
        <translation>Start list%1: the database did not answer</translation>
    </message>
    <message>
        <source>Start list %1: no such heat</source>
        <translation>Start list %1: no such heat</translation>
    </message>
    <message>
        <source>Start list %1</source>
        <translation>Start list %1</translation>
    </message>
    <message>
        <source>Start list %1 sent, 1 runner</source>
        <translation>Start list %1 sent, 1 runner</translation>
    </message>
    <message>
        <source>Start list %1 sent, %2 runners</source>
        <translation>Start list %1 sent, %2 runners</translation>
    </message>
</context>
<context>
    <name>LynxFiles</name>
    <message>
        <source>larger than a results file can be</source>
        <translation>larger than a results file can be</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>not a text file</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>the header does not begin with event, round and heat number</source>
        <translation>the header does not begin with event, round and heat number</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>a quote is not closed</translation>
    </message>
    <message>
        <source>text after a closing quote</source>
        <translation>text after a closing quote</translation>
    </message>
</context>
<context>
    <name>RememberedChoice</name>
    <message>
        <source>Competition &quot;%1&quot; chosen: the one chosen last time on this database</source>
        <translation>Competition &quot;%1&quot; chosen: the one chosen last time on this database</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, none chosen before on this database</source>
        <translation>Competition &quot;%1&quot; chosen: first in the list, none chosen before on this database</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, the one chosen last time is no longer listed</source>
        <translation>Competition &quot;%1&quot; chosen: first in the list, the one chosen last time is no longer listed</translation>
    </message>
    <message>
        <source>No competition to choose: the database lists none</source>
        <translation>No competition to choose: the database lists none</translation>
    </message>
</context>
<context>
    <name>ResultsJournal</name>
    <message>
        <source>Results journal %1 cannot be used: its folder cannot be made; results that cannot be stored at once are held in memory only</source>
        <translation>Results journal %1 cannot be used: its folder cannot be made; results that cannot be stored at once are held in memory only</translation>
    </message>
    <message>
        <source>Results journal %1 cannot be written: results that cannot be stored at once are held in memory only</source>
        <translation>Results journal %1 cannot be written: results that cannot be stored at once are held in memory only</translation>
    </message>
    <message>
        <source>Results journal damaged%1: the heats waiting in it could not be read</source>
        <translation>Results journal damaged%1: the heats waiting in it could not be read</translation>
    </message>
    <message>
        <source>, moved aside</source>
        <translation>, moved aside</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered</source>
        <translation>Results journal damaged%1: %2 waiting heats recovered</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered, %3 could not be read</source>
        <translation>Results journal damaged%1: %2 waiting heats recovered, %3 could not be read</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; both files are kept as they were, as %2 and %2-wal</source>
        <translation>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; both files are kept as they were, as %2 and %2-wal</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; the damaged files could not be copied aside</source>
        <translation>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; the damaged files could not be copied aside</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting</source>
        <translation>Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting</source>
        <translation>Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting</translation>
    </message>
</context>
<context>
    <name>ResultsStorage</name>
    <message>
        <source>%1 from %2</source>
        <translation>%1 from %2</translation>
    </message>
    <message>
        <source>Results %1: no competition chosen, not stored</source>
        <translation>Results %1: no competition chosen, not stored</translation>
    </message>
    <message>
        <source>Results %1: no such heat in the competition, not stored</source>
        <translation>Results %1: no such heat in the competition, not stored</translation>
    </message>
    <message>
        <source>Results %1: the same results were stored already, not stored again</source>
        <translation>Results %1: the same results were stored already, not stored again</translation>
    </message>
    <message>
        <source>Results %1: %2 stored, %3 refused</source>
        <translation>Results %1: %2 stored, %3 refused</translation>
    </message>
    <message>
        <source>Results %1: %2 stored</source>
        <translation>Results %1: %2 stored</translation>
    </message>
    <message>
        <source>not stored now, and not kept: the bridge runs without a results journal</source>
        <translation>not stored now, and not kept: the bridge runs without a results journal</translation>
    </message>
    <message>
        <source>not stored now, held in memory only: the results journal cannot be written</source>
        <translation>not stored now, held in memory only: the results journal cannot be written</translation>
    </message>
    <message>
        <source>not stored now, kept to be stored later</source>
        <translation>not stored now, kept to be stored later</translation>
    </message>
    <message>
        <source>Results %1: %2</source>
        <translation>Results %1: %2</translation>
    </message>
    <message>
        <source>Results %1: the database can no longer tell whether they were stored; not stored again, check the heat in the database</source>
        <translation>Results %1: the database can no longer tell whether they were stored; not stored again, check the heat in the database</translation>
    </message>
    <message>
        <source>Results %1: lanes not set, refused by the database: %2</source>
        <translation>Results %1: lanes not set, refused by the database: %2</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored</source>
        <translation>Results %1: bib %2 refused by the database, not stored</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored: %3</source>
        <translation>Results %1: bib %2 refused by the database, not stored: %3</translation>
    </message>
    <message>
        <source>1 heat waiting for %1</source>
        <translation>1 heat waiting for %1</translation>
    </message>
    <message>
        <source>%1 heats waiting for %2</source>
        <translation>%1 heats waiting for %2</translation>
    </message>
</context>
<context>
    <name>ServiceStatus</name>
    <message>
        <source>last: Results %1 stored %2</source>
        <translation>last: Results %1 stored %2</translation>
    </message>
</context>
<context>
    <name>UnattendedChoice</name>
    <message>
        <source>competition %1 (--competition) is not in the database&apos;s list of competitions</source>
        <translation>competition %1 (--competition) is not in the database&apos;s list of competitions</translation>
    </message>
    <message>
        <source>competition %1, chosen last time on this database, is no longer in its list of competitions; name the one to serve with --competition</source>
        <translation>competition %1, chosen last time on this database, is no longer in its list of competitions; name the one to serve with --competition</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;all&gt;</translation>
    </message>
    <message>
        <source>session %1 (--session) is not a session of competition %2</source>
        <translation>session %1 (--session) is not a session of competition %2</translation>
    </message>
</context>
<context>
    <name>VLHytekEmulatorDialog</name>
    <message>
        <source>Velmora - Hytek</source>
        <translation>Velmora - Hytek</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Serial COM:</source>
        <translation>Serial COM:</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx</source>
        <translation>Folder shared with FinishLynx</translation>
    </message>
    <message>
        <source>Lynx:</source>
        <translation>Lynx:</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx: start lists are written there, results files (.lif) read from it</source>
        <translation>Folder shared with FinishLynx: start lists are written there, results files (.lif) read from it</translation>
    </message>
    <message>
        <source>none</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Competition:</source>
        <translation>Competition:</translation>
    </message>
    <message>
        <source>Session:</source>
        <translation>Session:</translation>
    </message>
    <message>
        <source>Build</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>Copyright © 2015 Velmora</source>
        <translation>Copyright © 2015 Velmora</translation>
    </message>
    <message>
        <source>About Qt...</source>
        <translation>About Qt...</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>build: %1</source>
        <translation>build: %1</translation>
    </message>
    <message>
        <source>Copyright © %1 Velmora</source>
        <translation>Copyright © %1 Velmora</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;all&gt;</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx (cancel: no folder)</source>
        <translation>Folder shared with FinishLynx (cancel: no folder)</translation>
    </message>
    <message>
        <source>No folder shared with FinishLynx: click to choose one</source>
        <translation>No folder shared with FinishLynx: click to choose one</translation>
    </message>
    <message>
        <source>Over Qt</source>
        <translation>About Qt</translation>
    </message>
    <message>
        <source>Velmora  - Hytek</source>
        <translation>Velmora - Hytek</translation>
    </message>
    <message>
        <source>Systray</source>
        <translation>System tray</translation>
    </message>
    <message>
        <source>The program will keep running in the system tray. To terminate the program, choose &lt;b&gt;Quit&lt;/b&gt; in the context menu of the system tray entry.</source>
        <translation>The program will keep running in the system tray. To terminate the program, choose &lt;b&gt;Quit&lt;/b&gt; in the context menu of the system tray entry.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit VL Serial to Zentravik?</source>
        <translation>Are you sure you want to quit Velmora - Hytek?</translation>
    </message>
    <message>
        <source>&amp;Activity</source>
        <translation>&amp;Activity</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License version 3</source>
        <translation>GNU Lesser General Public License version 3</translation>
    </message>
    <message>
        <source>Unicode licence (ICU)</source>
        <translation>Unicode licence (ICU)</translation>
    </message>
    <message>
        <source>PostgreSQL licence</source>
        <translation>PostgreSQL licence</translation>
    </message>
    <message>
        <source>Apache License 2.0</source>
        <translation>Apache License 2.0</translation>
    </message>
    <message>
        <source>public domain</source>
        <translation>public domain</translation>
    </message>
    <message>
        <source>GCC runtime libraries</source>
        <translation>GCC runtime libraries</translation>
    </message>
    <message>
        <source>GNU General Public License version 3 with the GCC Runtime Library Exception</source>
        <translation>GNU General Public License version 3 with the GCC Runtime Library Exception</translation>
    </message>
    <message>
        <source>About Velmora - Hytek</source>
        <translation>About Velmora - Hytek</translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation>All rights reserved.</translation>
    </message>
    <message>
        <source>This program uses these libraries, each under its own licence:</source>
        <translation>This program uses these libraries, each under its own licence:</translation>
    </message>
    <message>
        <source>Qt&apos;s libraries are linked dynamically: you may replace them with your own build of the same Qt version.</source>
        <translation>Qt&apos;s libraries are linked dynamically: you may replace them with your own build of the same Qt version.</translation>
    </message>
    <message>
        <source>The full licence texts, and where the sources of these libraries are: %1</source>
        <translation>The full licence texts, and where the sources of these libraries are: %1</translation>
    </message>
    <message>
        <source>A&amp;bout Velmora - Hytek</source>
        <translation>A&amp;bout Velmora - Hytek</translation>
    </message>
    <message>
        <source>Start with &amp;Windows</source>
        <translation>Start with &amp;Windows</translation>
    </message>
    <message>
        <source>Start with Windows could not be changed: %1</source>
        <translation>Start with Windows could not be changed: %1</translation>
    </message>
</context>
</TS>
