<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>ActivityFeed</name>
    <message>
        <source>Serial line %1 open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial line %1 lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial line %1 cannot be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: 1 heat waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: %1 heats waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database connected (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database refused the connection: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database %1 refused the connection: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results cannot be stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting heats stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1 stored after waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: bib %2 matches nobody</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal written again, nothing held in memory only</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Bridge</name>
    <message>
        <source>Reply to %1 not sent: the request is %2 s old</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 not answered: the request is %2 s old</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BridgeStatus</name>
    <message>
        <source>results journal cannot be written: 1 heat held in memory only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>results journal cannot be written: %1 heats held in memory only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial: no port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial not open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial line lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database: no server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database connecting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 heat waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 heats waiting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLineTexts</name>
    <message>
        <source>Bridge between a photo-finish timing system on a serial line (Hytek protocol)
and the Velmora competition database, which it finds on the local network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows the build number and exits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial device to list first in the port list, for example a pseudo-terminal (may be given several times). The first row of the list is opened at start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes a PNG picture of the window to this file at start and whenever the competition lists change.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal file: every results message of the timing system is kept there, and what the database could not take is stored later. Default: results-journal.sqlite in $STATE_DIRECTORY (a service), else in the user&apos;s application data folder. One program at a time: a second one on the same journal refuses to start (exit status 3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs without a results journal: results the database cannot take at once are not kept and never stored later. Without it, --headless refuses to start (exit status 4) when the journal cannot be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs the bridge without window or tray, as a service: it connects to the first database server that answers and logs to standard error. Ends on SIGTERM.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --headless: the id of the competition the timing system works on. Without it the one chosen last time on that database, else the one with the smallest id. One the database does not list stops the service (exit status 5).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>id</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With --headless: the id of the session to limit the schedule to. Without it all sessions of the competition (a session is never remembered). One the competition does not list stops the service (exit status 5).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes the log to this file instead of velmora-hytek.log in $LOGS_DIRECTORY (a service), else in the application&apos;s data folder (older parts kept as .1, .2, ...).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database server to list first under &quot;Server:&quot;, as if it had answered the discovery, for a server the broadcast cannot reach (another subnet, a VPN). Port 5432 unless given; may be given several times. Logs in with --db-user and --db-password to the database --db-name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>host[:port]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login name for --server (default test).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password for --server (default wirf). Every local user can read a command line: prefer --db-password-file or the systemd credential db-password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reads the password for --server from the first line of this file. Without it and --db-password, a service reads the systemd credential db-password (LoadCredential=db-password). With --db-password &apos;&apos; libpq looks it up in PGPASSFILE or ~/.pgpass.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS to every database server, named or discovered: disable, allow, prefer, require, verify-ca or verify-full (libpq&apos;s sslmode; default PGSSLMODE, else prefer, which encrypts when it can and verifies nothing).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certificate authority file that the server&apos;s certificate must be signed by (verify-ca, verify-full). Default: root.crt in $CONFIGURATION_DIRECTORY when a service has one, else libpq&apos;s ~/.postgresql/root.crt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Database for --server (default velmora).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seconds within which a reply to the timing system must go out (default %1). A later reply is not sent: by then the timing system has moved on and would take it for the answer to its next request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx, beside the serial line: the start lists are written there as lynx.sch, lynx.evt and lynx.ppl, and the results files (.lif) FinishLynx saves there are stored. In the window it replaces the folder chosen last time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language of the window, its tray and this help: %1, or %2 for the texts as written. Default: the system&apos;s language, where the program has it. The log stays as written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>language</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionRefusal</name>
    <message>
        <source>libpq&apos;s default ~/.postgresql/root.crt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the certificate authority file %1 does not exist; name the site&apos;s with --db-sslrootcert to verify the server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the certificate authority file %1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server&apos;s certificate is made out to %1, not to %2 (--db-sslmode verify-full)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not signed by the certificate authority in %1: it cannot be trusted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the encrypted connection (TLS) failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server refused the password of user %1 (--db-password-file, credential db-password)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server asks user %1 for a password and none was given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server admits no such connection (its pg_hba.conf): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server has no user %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server has no database %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileLink</name>
    <message>
        <source>Lynx folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lynx folder %1 is not reachable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lynx folder %1 is reachable again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start lists not written: the database did not answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start lists written: 1 heat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start lists written: %1 heats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list file %1 not written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results file %1 not read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1 from %2: no competition chosen, read once one is</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HeatLookup</name>
    <message>
        <source>%1 heats match (ids %2); heat %3 is used</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HytekEngine</name>
    <message>
        <source>Schedule sent, %1 heats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next event %1: no competition chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next event %1: the database did not answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next event %1: no such heat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next event %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next event %1 announced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 from %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: no competition chosen, not stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: no such heat in the competition, not stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: the same results were stored already, not stored again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: %2 stored, %3 refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: %2 stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not stored now, and not kept: the bridge runs without a results journal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not stored now, held in memory only: the results journal cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not stored now, kept to be stored later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: the database can no longer tell whether they were stored; not stored again, check the heat in the database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: lanes not set, refused by the database: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 heat waiting for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 heats waiting for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list %1: no competition chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list%1: the database did not answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list %1: no such heat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list %1 sent, 1 runner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start list %1 sent, %2 runners</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LynxFiles</name>
    <message>
        <source>larger than a results file can be</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the header does not begin with event, round and heat number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>text after a closing quote</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RememberedChoice</name>
    <message>
        <source>Competition &quot;%1&quot; chosen: the one chosen last time on this database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, none chosen before on this database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, the one chosen last time is no longer listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No competition to choose: the database lists none</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ResultsJournal</name>
    <message>
        <source>Results journal %1 cannot be used: its folder cannot be made; results that cannot be stored at once are held in memory only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal %1 cannot be written: results that cannot be stored at once are held in memory only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal damaged%1: the heats waiting in it could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, moved aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered, %3 could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; both files are kept as they were, as %2 and %2-wal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; the damaged files could not be copied aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnattendedChoice</name>
    <message>
        <source>competition %1 (--competition) is not in the database&apos;s list of competitions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>competition %1, chosen last time on this database, is no longer in its list of competitions; name the one to serve with --competition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>session %1 (--session) is not a session of competition %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VLHytekEmulatorDialog</name>
    <message>
        <source>Velmora - Hytek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial COM:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lynx:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx: start lists are written there, results files (.lif) read from it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Competition:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright © 2015 Velmora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Qt...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>build: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright © %1 Velmora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx (cancel: no folder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No folder shared with FinishLynx: click to choose one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Over Qt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velmora  - Hytek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Systray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program will keep running in the system tray. To terminate the program, choose &lt;b&gt;Quit&lt;/b&gt; in the context menu of the system tray entry.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to quit VL Serial to Zentravik?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
