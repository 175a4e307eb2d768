<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>ActivityFeed</name>
    <message>
        <source>Serial line %1 open</source>
        <translation>Serielle Leitung %1 offen</translation>
    </message>
    <message>
        <source>Serial line %1 lost</source>
        <translation>Serielle Leitung %1 unterbrochen</translation>
    </message>
    <message>
        <source>Serial line %1 cannot be opened</source>
        <translation>Serielle Leitung %1 lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>: 1 heat waiting</source>
        <translation>: 1 Lauf wartet</translation>
    </message>
    <message>
        <source>: %1 heats waiting</source>
        <translation>: %1 Läufe warten</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Datenbank verbunden</translation>
    </message>
    <message>
        <source>Database connected (%1)</source>
        <translation>Datenbank verbunden (%1)</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Datenbank nicht erreichbar</translation>
    </message>
    <message>
        <source>Database refused the connection: %1</source>
        <translation>Die Datenbank hat die Verbindung abgelehnt: %1</translation>
    </message>
    <message>
        <source>Database %1 refused the connection: %2</source>
        <translation>Datenbank %1 hat die Verbindung abgelehnt: %2</translation>
    </message>
    <message>
        <source>Results cannot be stored</source>
        <translation>Ergebnisse können nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Waiting heats stored</source>
        <translation>Wartende Läufe gespeichert</translation>
    </message>
    <message>
        <source>Results %1 stored after waiting</source>
        <translation>Ergebnisse %1 nach Wartezeit gespeichert</translation>
    </message>
    <message>
        <source>Results %1: bib %2 matches nobody</source>
        <translation>Ergebnisse %1: Startnummer %2 gehört zu niemandem</translation>
    </message>
    <message>
        <source>Results journal written again, nothing held in memory only</source>
        <translation>Ergebnisjournal wird wieder geschrieben, nichts mehr nur im Speicher</translation>
    </message>
</context>
<context>
    <name>ActivityTable</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Stufe</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
</context>
<context>
    <name>ActivityWindow</name>
    <message>
        <source>1 line</source>
        <translation>1 Zeile</translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation>%1 Zeilen</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Aktivität</translation>
    </message>
    <message>
        <source>&amp;Warnings only</source>
        <translation>Nur &amp;Warnungen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copies the selected lines (Ctrl+C)</source>
        <translation>Kopiert die ausgewählten Zeilen (Strg+C)</translation>
    </message>
    <message>
        <source>Open &amp;log folder</source>
        <translation>&amp;Protokollordner öffnen</translation>
    </message>
</context>
<context>
    <name>Bridge</name>
    <message>
        <source>Reply to %1 not sent: the request is %2 s old</source>
        <translation>Antwort auf %1 nicht gesendet: die Anfrage ist %2 s alt</translation>
    </message>
    <message>
        <source>%1 not answered: the request is %2 s old</source>
        <translation>%1 nicht beantwortet: die Anfrage ist %2 s alt</translation>
    </message>
</context>
<context>
    <name>BridgeStatus</name>
    <message>
        <source>results journal cannot be written: 1 heat held in memory only</source>
        <translation>Ergebnisjournal nicht beschreibbar: 1 Lauf nur im Speicher</translation>
    </message>
    <message>
        <source>results journal cannot be written: %1 heats held in memory only</source>
        <translation>Ergebnisjournal nicht beschreibbar: %1 Läufe nur im Speicher</translation>
    </message>
    <message>
        <source>Serial: no port</source>
        <translation>Seriell: kein Anschluss</translation>
    </message>
    <message>
        <source>Serial open</source>
        <translation>Seriell offen</translation>
    </message>
    <message>
        <source>Serial not open</source>
        <translation>Seriell nicht offen</translation>
    </message>
    <message>
        <source>Serial line lost</source>
        <translation>Serielle Leitung unterbrochen</translation>
    </message>
    <message>
        <source>Database: no server</source>
        <translation>Datenbank: kein Server</translation>
    </message>
    <message>
        <source>Database connecting</source>
        <translation>Datenbank verbindet</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Datenbank verbunden</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Datenbank nicht erreichbar</translation>
    </message>
    <message>
        <source>nothing waiting</source>
        <translation>nichts wartet</translation>
    </message>
    <message>
        <source>1 heat waiting</source>
        <translation>1 Lauf wartet</translation>
    </message>
    <message>
        <source>%1 heats waiting</source>
        <translation>%1 Läufe warten</translation>
    </message>
</context>
<context>
    <name>CommandLineTexts</name>
    <message>
        <source>Bridge between a photo-finish timing system on a serial line (Hytek protocol)
and the Velmora competition database, which it finds on the local network.</source>
        <translation>Brücke zwischen einer Zielfoto-Zeitmessung an einer seriellen Leitung
(Hytek-Protokoll) und der Velmora-Wettkampfdatenbank, die sie im lokalen Netz
selbst findet.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Zeigt diese Hilfe an und beendet sich.</translation>
    </message>
    <message>
        <source>Shows the build number and exits.</source>
        <translation>Zeigt die Build-Nummer an und beendet sich.</translation>
    </message>
    <message>
        <source>Serial device to list first in the port list, for example a pseudo-terminal (may be given several times). The first row of the list is opened at start.</source>
        <translation>Serielles Gerät, das zuerst in der Anschlussliste steht, zum Beispiel ein Pseudoterminal (mehrfach angebbar). Der erste Eintrag der Liste wird beim Start geöffnet.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Writes a PNG picture of the window to this file at start and whenever the competition lists change.</source>
        <translation>Schreibt beim Start und bei jeder Änderung der Wettkampflisten ein PNG-Bild des Fensters in diese Datei.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Results journal file: every results message of the timing system is kept there, and what the database could not take is stored later. Default: results-journal.sqlite in $STATE_DIRECTORY (a service), else in the user&apos;s application data folder. One program at a time: a second one on the same journal refuses to start (exit status 3).</source>
        <translation>Datei des Ergebnisjournals: jede Ergebnismeldung der Zeitmessung wird dort aufbewahrt, und was die Datenbank nicht annehmen konnte, wird später gespeichert. Standard: results-journal.sqlite in $STATE_DIRECTORY (ein Dienst), sonst im Anwendungsdatenordner des Benutzers. Nur ein Programm zugleich: ein zweites auf demselben Journal verweigert den Start (Exit-Status 3).</translation>
    </message>
    <message>
        <source>Runs without a results journal: results the database cannot take at once are not kept and never stored later. Without it, --headless refuses to start (exit status 4) when the journal cannot be written.</source>
        <translation>Läuft ohne Ergebnisjournal: Ergebnisse, die die Datenbank nicht sofort annehmen kann, werden nicht aufbewahrt und nie später gespeichert. Ohne diese Option verweigert --headless den Start (Exit-Status 4), wenn das Journal nicht beschreibbar ist.</translation>
    </message>
    <message>
        <source>Runs the bridge without window or tray, as a service: it connects to the first database server that answers and logs to standard error. Ends on SIGTERM.</source>
        <translation>Betreibt die Brücke ohne Fenster und Infobereich, als Dienst: sie verbindet sich mit dem ersten antwortenden Datenbankserver und protokolliert auf die Standardfehlerausgabe. Endet bei SIGTERM.</translation>
    </message>
    <message>
        <source>With --headless: the id of the competition the timing system works on. Without it the one chosen last time on that database, else the one with the smallest id. One the database does not list stops the service (exit status 5).</source>
        <translation>Mit --headless: die ID des Wettkampfs, für den die Zeitmessung arbeitet. Ohne diese Option der zuletzt auf dieser Datenbank gewählte, sonst der mit der kleinsten ID. Einer, den die Datenbank nicht führt, beendet den Dienst (Exit-Status 5).</translation>
    </message>
    <message>
        <source>id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>With --headless: the id of the session to limit the schedule to. Without it all sessions of the competition (a session is never remembered). One the competition does not list stops the service (exit status 5).</source>
        <translation>Mit --headless: die ID der Session, auf die der Zeitplan beschränkt wird. Ohne diese Option alle Sessions des Wettkampfs (eine Session wird nie gemerkt). Eine, die der Wettkampf nicht führt, beendet den Dienst (Exit-Status 5).</translation>
    </message>
    <message>
        <source>Writes the log to this file instead of velmora-hytek.log in $LOGS_DIRECTORY (a service), else in the application&apos;s data folder (older parts kept as .1, .2, ...).</source>
        <translation>Schreibt das Protokoll in diese Datei statt in velmora-hytek.log in $LOGS_DIRECTORY (ein Dienst), sonst im Datenordner des Programms (ältere Teile als .1, .2, ... aufbewahrt).</translation>
    </message>
    <message>
        <source>Database server to list first under &quot;Server:&quot;, as if it had answered the discovery, for a server the broadcast cannot reach (another subnet, a VPN). Port 5432 unless given; may be given several times. Logs in with --db-user and --db-password to the database --db-name.</source>
        <translation>Datenbankserver, der zuerst unter &quot;Server:&quot; steht, als hätte er auf die Suche geantwortet, für einen Server, den der Broadcast nicht erreicht (ein anderes Subnetz, ein VPN). Port 5432, sofern nicht angegeben; mehrfach angebbar. Meldet sich mit --db-user und --db-password an der Datenbank --db-name an.</translation>
    </message>
    <message>
        <source>host[:port]</source>
        <translation>Host[:Port]</translation>
    </message>
    <message>
        <source>Login name for --server (default test).</source>
        <translation>Anmeldename für --server (Standard: test).</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Password for --server (default wirf). Every local user can read a command line: prefer --db-password-file or the systemd credential db-password.</source>
        <translation>Passwort für --server (Standard: wirf). Jeder lokale Benutzer kann eine Befehlszeile lesen: besser --db-password-file oder die systemd-Credential db-password.</translation>
    </message>
    <message>
        <source>password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Reads the password for --server from the first line of this file. Without it and --db-password, a service reads the systemd credential db-password (LoadCredential=db-password). With --db-password &apos;&apos; libpq looks it up in PGPASSFILE or ~/.pgpass.</source>
        <translation>Liest das Passwort für --server aus der ersten Zeile dieser Datei. Ohne diese Option und ohne --db-password liest ein Dienst die systemd-Credential db-password (LoadCredential=db-password). Mit --db-password &apos;&apos; sucht libpq es in PGPASSFILE oder ~/.pgpass.</translation>
    </message>
    <message>
        <source>TLS to every database server, named or discovered: disable, allow, prefer, require, verify-ca or verify-full (libpq&apos;s sslmode; default PGSSLMODE, else prefer, which encrypts when it can and verifies nothing).</source>
        <translation>TLS zu jedem Datenbankserver, angegeben oder gefunden: disable, allow, prefer, require, verify-ca oder verify-full (sslmode von libpq; Standard PGSSLMODE, sonst prefer, das verschlüsselt, wenn es kann, und nichts prüft).</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Certificate authority file that the server&apos;s certificate must be signed by (verify-ca, verify-full). Default: root.crt in $CONFIGURATION_DIRECTORY when a service has one, else libpq&apos;s ~/.postgresql/root.crt.</source>
        <translation>Datei der Zertifizierungsstelle, von der das Zertifikat des Servers signiert sein muss (verify-ca, verify-full). Standard: root.crt in $CONFIGURATION_DIRECTORY, wenn ein Dienst eine hat, sonst ~/.postgresql/root.crt von libpq.</translation>
    </message>
    <message>
        <source>Database for --server (default velmora).</source>
        <translation>Datenbank für --server (Standard: velmora).</translation>
    </message>
    <message>
        <source>Seconds within which a reply to the timing system must go out (default %1). A later reply is not sent: by then the timing system has moved on and would take it for the answer to its next request.</source>
        <translation>Sekunden, innerhalb derer eine Antwort an die Zeitmessung hinausgehen muss (Standard: %1). Eine spätere Antwort wird nicht gesendet: die Zeitmessung ist dann schon weiter und hielte sie für die Antwort auf ihre nächste Anfrage.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx, beside the serial line: the start lists are written there as lynx.sch, lynx.evt and lynx.ppl, and the results files (.lif) FinishLynx saves there are stored. In the window it replaces the folder chosen last time.</source>
        <translation>Mit FinishLynx geteilter Ordner, neben der seriellen Leitung: die Startlisten werden dort als lynx.sch, lynx.evt und lynx.ppl geschrieben, und die Ergebnisdateien (.lif), die FinishLynx dort ablegt, werden gespeichert. Im Fenster ersetzt er den zuletzt gewählten Ordner.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Language of the window, its tray and this help: %1, or %2 for the texts as written. Default: the system&apos;s language, where the program has it. The log stays as written.</source>
        <translation>Sprache des Fensters, des Infobereichs und dieser Hilfe: %1, oder %2 für die Texte, wie sie geschrieben sind. Standard: die Sprache des Systems, sofern das Programm sie hat. Das Protokoll bleibt, wie es geschrieben ist.</translation>
    </message>
    <message>
        <source>language</source>
        <translation>Sprache</translation>
    </message>
</context>
<context>
    <name>ConnectionRefusal</name>
    <message>
        <source>libpq&apos;s default ~/.postgresql/root.crt</source>
        <translation>dem Standard von libpq, ~/.postgresql/root.crt</translation>
    </message>
    <message>
        <source>the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one</source>
        <translation>der Server bietet keine verschlüsselte Verbindung (TLS), und --db-sslmode %1 verlangt eine</translation>
    </message>
    <message>
        <source>the certificate authority file %1 does not exist; name the site&apos;s with --db-sslrootcert to verify the server</source>
        <translation>die Datei der Zertifizierungsstelle %1 existiert nicht; geben Sie die des Standorts mit --db-sslrootcert an, um den Server zu prüfen</translation>
    </message>
    <message>
        <source>the certificate authority file %1 cannot be read</source>
        <translation>die Datei der Zertifizierungsstelle %1 ist nicht lesbar</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is made out to %1, not to %2 (--db-sslmode verify-full)</source>
        <translation>das Zertifikat des Servers ist auf %1 ausgestellt, nicht auf %2 (--db-sslmode verify-full)</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not signed by the certificate authority in %1: it cannot be trusted</source>
        <translation>das Zertifikat des Servers ist nicht von der Zertifizierungsstelle in %1 signiert: ihm kann nicht vertraut werden</translation>
    </message>
    <message>
        <source>the encrypted connection (TLS) failed: %1</source>
        <translation>die verschlüsselte Verbindung (TLS) ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>the server refused the password of user %1 (--db-password-file, credential db-password)</source>
        <translation>der Server hat das Passwort des Benutzers %1 abgelehnt (--db-password-file, Credential db-password)</translation>
    </message>
    <message>
        <source>the server asks user %1 for a password and none was given</source>
        <translation>der Server verlangt vom Benutzer %1 ein Passwort, und es wurde keines angegeben</translation>
    </message>
    <message>
        <source>the server admits no such connection (its pg_hba.conf): %1</source>
        <translation>der Server lässt eine solche Verbindung nicht zu (seine pg_hba.conf): %1</translation>
    </message>
    <message>
        <source>the server has no user %1</source>
        <translation>der Server hat keinen Benutzer %1</translation>
    </message>
    <message>
        <source>the server has no database %1</source>
        <translation>der Server hat keine Datenbank %1</translation>
    </message>
</context>
<context>
    <name>FileLink</name>
    <message>
        <source>Lynx folder: %1</source>
        <translation>Lynx-Ordner: %1</translation>
    </message>
    <message>
        <source>Lynx folder %1 is not reachable</source>
        <translation>Lynx-Ordner %1 ist nicht erreichbar</translation>
    </message>
    <message>
        <source>Lynx folder %1 is reachable again</source>
        <translation>Lynx-Ordner %1 ist wieder erreichbar</translation>
    </message>
    <message>
        <source>Start lists not written: the database did not answer</source>
        <translation>Startlisten nicht geschrieben: die Datenbank hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Start lists written: 1 heat</source>
        <translation>Startlisten geschrieben: 1 Lauf</translation>
    </message>
    <message>
        <source>Start lists written: %1 heats</source>
        <translation>Startlisten geschrieben: %1 Läufe</translation>
    </message>
    <message>
        <source>Start list file %1 not written: %2</source>
        <translation>Startlistendatei %1 nicht geschrieben: %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>Results file %1 not read: %2</source>
        <translation>Ergebnisdatei %1 nicht gelesen: %2</translation>
    </message>
    <message>
        <source>Results %1 from %2: no competition chosen, read once one is</source>
        <translation>Ergebnisse %1 aus %2: kein Wettkampf gewählt, werden gelesen, sobald einer gewählt ist</translation>
    </message>
</context>
<context>
    <name>HeatLookup</name>
    <message>
        <source>%1 heats match (ids %2); heat %3 is used</source>
        <translation>%1 Läufe passen (IDs %2); Lauf %3 wird verwendet</translation>
    </message>
</context>
<context>
    <name>HytekEngine</name>
    <message>
        <source>Schedule sent, %1 heats</source>
        <translation>Zeitplan gesendet, %1 Läufe</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Next event %1: no competition chosen</source>
        <translation>Nächster Wettbewerb %1: kein Wettkampf gewählt</translation>
    </message>
    <message>
        <source>Next event %1: the database did not answer</source>
        <translation>Nächster Wettbewerb %1: die Datenbank hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Next event %1: no such heat</source>
        <translation>Nächster Wettbewerb %1: diesen Lauf gibt es nicht</translation>
    </message>
    <message>
        <source>Next event %1</source>
        <translation>Nächster Wettbewerb %1</translation>
    </message>
    <message>
        <source>Next event %1 announced</source>
        <translation>Nächster Wettbewerb %1 angekündigt</translation>
    </message>
    <message>
        <source>Start list %1: no competition chosen</source>
        <translation>Startliste %1: kein Wettkampf gewählt</translation>
    </message>
    <message>
        <source>Start list%1: the database did not answer</source>
        <translation>Startliste%1: die Datenbank hat nicht geantwortet</translation>
    </message>
    <message>
        <source>Start list %1: no such heat</source>
        <translation>Startliste %1: diesen Lauf gibt es nicht</translation>
    </message>
    <message>
        <source>Start list %1</source>
        <translation>Startliste %1</translation>
    </message>
    <message>
        <source>Start list %1 sent, 1 runner</source>
        <translation>Startliste %1 gesendet, 1 Läufer</translation>
    </message>
    <message>
        <source>Start list %1 sent, %2 runners</source>
        <translation>Startliste %1 gesendet, %2 Läufer</translation>
    </message>
</context>
<context>
    <name>LynxFiles</name>
    <message>
        <source>larger than a results file can be</source>
        <translation>größer, als eine Ergebnisdatei sein kann</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>keine Textdatei</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>leer</translation>
    </message>
    <message>
        <source>the header does not begin with event, round and heat number</source>
        <translation>die Kopfzeile beginnt nicht mit Wettbewerbs-, Runden- und Laufnummer</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>ein Anführungszeichen ist nicht geschlossen</translation>
    </message>
    <message>
        <source>text after a closing quote</source>
        <translation>Text nach einem schließenden Anführungszeichen</translation>
    </message>
</context>
<context>
    <name>RememberedChoice</name>
    <message>
        <source>Competition &quot;%1&quot; chosen: the one chosen last time on this database</source>
        <translation>Wettkampf &quot;%1&quot; gewählt: der zuletzt auf dieser Datenbank gewählte</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, none chosen before on this database</source>
        <translation>Wettkampf &quot;%1&quot; gewählt: der erste der Liste, auf dieser Datenbank wurde noch keiner gewählt</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, the one chosen last time is no longer listed</source>
        <translation>Wettkampf &quot;%1&quot; gewählt: der erste der Liste, der zuletzt gewählte ist nicht mehr aufgeführt</translation>
    </message>
    <message>
        <source>No competition to choose: the database lists none</source>
        <translation>Kein Wettkampf zur Wahl: die Datenbank führt keinen</translation>
    </message>
</context>
<context>
    <name>ResultsJournal</name>
    <message>
        <source>Results journal %1 cannot be used: its folder cannot be made; results that cannot be stored at once are held in memory only</source>
        <translation>Ergebnisjournal %1 ist nicht verwendbar: sein Ordner lässt sich nicht anlegen; Ergebnisse, die nicht sofort gespeichert werden können, bleiben nur im Speicher</translation>
    </message>
    <message>
        <source>Results journal %1 cannot be written: results that cannot be stored at once are held in memory only</source>
        <translation>Ergebnisjournal %1 ist nicht beschreibbar: Ergebnisse, die nicht sofort gespeichert werden können, bleiben nur im Speicher</translation>
    </message>
    <message>
        <source>Results journal damaged%1: the heats waiting in it could not be read</source>
        <translation>Ergebnisjournal beschädigt%1: die darin wartenden Läufe konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>, moved aside</source>
        <translation>, beiseitegelegt</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered</source>
        <translation>Ergebnisjournal beschädigt%1: %2 wartende Läufe gerettet</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered, %3 could not be read</source>
        <translation>Ergebnisjournal beschädigt%1: %2 wartende Läufe gerettet, %3 konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; both files are kept as they were, as %2 and %2-wal</source>
        <translation>Ergebnisjournal %1: sein Write-Ahead-Log ist beschädigt, die zuletzt geschriebenen Läufe können darin fehlen; beide Dateien sind unverändert aufbewahrt, als %2 und %2-wal</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; the damaged files could not be copied aside</source>
        <translation>Ergebnisjournal %1: sein Write-Ahead-Log ist beschädigt, die zuletzt geschriebenen Läufe können darin fehlen; die beschädigten Dateien konnten nicht beiseitekopiert werden</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting</source>
        <translation>Ergebnisjournal %1 wurde während der Benutzung entfernt oder ersetzt: neu angelegt mit dem 1 noch wartenden Lauf</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting</source>
        <translation>Ergebnisjournal %1 wurde während der Benutzung entfernt oder ersetzt: neu angelegt mit den %2 noch wartenden Läufen</translation>
    </message>
</context>
<context>
    <name>ResultsStorage</name>
    <message>
        <source>%1 from %2</source>
        <translation>%1 aus %2</translation>
    </message>
    <message>
        <source>Results %1: no competition chosen, not stored</source>
        <translation>Ergebnisse %1: kein Wettkampf gewählt, nicht gespeichert</translation>
    </message>
    <message>
        <source>Results %1: no such heat in the competition, not stored</source>
        <translation>Ergebnisse %1: diesen Lauf gibt es im Wettkampf nicht, nicht gespeichert</translation>
    </message>
    <message>
        <source>Results %1: the same results were stored already, not stored again</source>
        <translation>Ergebnisse %1: dieselben Ergebnisse waren schon gespeichert, nicht erneut gespeichert</translation>
    </message>
    <message>
        <source>Results %1: %2 stored, %3 refused</source>
        <translation>Ergebnisse %1: %2 gespeichert, %3 abgelehnt</translation>
    </message>
    <message>
        <source>Results %1: %2 stored</source>
        <translation>Ergebnisse %1: %2 gespeichert</translation>
    </message>
    <message>
        <source>not stored now, and not kept: the bridge runs without a results journal</source>
        <translation>jetzt nicht gespeichert und nicht aufbewahrt: die Brücke läuft ohne Ergebnisjournal</translation>
    </message>
    <message>
        <source>not stored now, held in memory only: the results journal cannot be written</source>
        <translation>jetzt nicht gespeichert, nur im Speicher gehalten: das Ergebnisjournal ist nicht beschreibbar</translation>
    </message>
    <message>
        <source>not stored now, kept to be stored later</source>
        <translation>jetzt nicht gespeichert, zum späteren Speichern aufbewahrt</translation>
    </message>
    <message>
        <source>Results %1: %2</source>
        <translation>Ergebnisse %1: %2</translation>
    </message>
    <message>
        <source>Results %1: the database can no longer tell whether they were stored; not stored again, check the heat in the database</source>
        <translation>Ergebnisse %1: die Datenbank kann nicht mehr sagen, ob sie gespeichert wurden; nicht erneut gespeichert, prüfen Sie den Lauf in der Datenbank</translation>
    </message>
    <message>
        <source>Results %1: lanes not set, refused by the database: %2</source>
        <translation>Ergebnisse %1: Bahnen nicht gesetzt, von der Datenbank abgelehnt: %2</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored</source>
        <translation>Ergebnisse %1: Startnummer %2 von der Datenbank abgelehnt, nicht gespeichert</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored: %3</source>
        <translation>Ergebnisse %1: Startnummer %2 von der Datenbank abgelehnt, nicht gespeichert: %3</translation>
    </message>
    <message>
        <source>1 heat waiting for %1</source>
        <translation>1 Lauf wartet auf %1</translation>
    </message>
    <message>
        <source>%1 heats waiting for %2</source>
        <translation>%1 Läufe warten auf %2</translation>
    </message>
</context>
<context>
    <name>ServiceStatus</name>
    <message>
        <source>last: Results %1 stored %2</source>
        <translation>zuletzt: Ergebnisse %1 gespeichert %2</translation>
    </message>
</context>
<context>
    <name>UnattendedChoice</name>
    <message>
        <source>competition %1 (--competition) is not in the database&apos;s list of competitions</source>
        <translation>Wettkampf %1 (--competition) steht nicht in der Wettkampfliste der Datenbank</translation>
    </message>
    <message>
        <source>competition %1, chosen last time on this database, is no longer in its list of competitions; name the one to serve with --competition</source>
        <translation>Wettkampf %1, zuletzt auf dieser Datenbank gewählt, steht nicht mehr in ihrer Wettkampfliste; geben Sie den zu bedienenden mit --competition an</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;alle&gt;</translation>
    </message>
    <message>
        <source>session %1 (--session) is not a session of competition %2</source>
        <translation>Session %1 (--session) ist keine Session des Wettkampfs %2</translation>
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
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Serial COM:</source>
        <translation>Serielle COM:</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx</source>
        <translation>Mit FinishLynx geteilter Ordner</translation>
    </message>
    <message>
        <source>Lynx:</source>
        <translation>Lynx:</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx: start lists are written there, results files (.lif) read from it</source>
        <translation>Mit FinishLynx geteilter Ordner: Startlisten werden dorthin geschrieben, Ergebnisdateien (.lif) von dort gelesen</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>Competition:</source>
        <translation>Wettkampf:</translation>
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
        <translation>Über Qt...</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>build: %1</source>
        <translation>Build: %1</translation>
    </message>
    <message>
        <source>Copyright © %1 Velmora</source>
        <translation>Copyright © %1 Velmora</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;alle&gt;</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx (cancel: no folder)</source>
        <translation>Mit FinishLynx geteilter Ordner (Abbrechen: kein Ordner)</translation>
    </message>
    <message>
        <source>No folder shared with FinishLynx: click to choose one</source>
        <translation>Kein Ordner mit FinishLynx geteilt: klicken, um einen zu wählen</translation>
    </message>
    <message>
        <source>Over Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message>
        <source>Velmora  - Hytek</source>
        <translation>Velmora - Hytek</translation>
    </message>
    <message>
        <source>Systray</source>
        <translation>Infobereich</translation>
    </message>
    <message>
        <source>The program will keep running in the system tray. To terminate the program, choose &lt;b&gt;Quit&lt;/b&gt; in the context menu of the system tray entry.</source>
        <translation>Das Programm läuft im Infobereich weiter. Um es zu beenden, wählen Sie &lt;b&gt;Beenden&lt;/b&gt; im Kontextmenü seines Symbols im Infobereich.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit VL Serial to Zentravik?</source>
        <translation>Möchten Sie Velmora - Hytek wirklich beenden?</translation>
    </message>
    <message>
        <source>&amp;Activity</source>
        <translation>&amp;Aktivität</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License version 3</source>
        <translation>GNU Lesser General Public License Version 3</translation>
    </message>
    <message>
        <source>Unicode licence (ICU)</source>
        <translation>Unicode-Lizenz (ICU)</translation>
    </message>
    <message>
        <source>PostgreSQL licence</source>
        <translation>PostgreSQL-Lizenz</translation>
    </message>
    <message>
        <source>Apache License 2.0</source>
        <translation>Apache License 2.0</translation>
    </message>
    <message>
        <source>public domain</source>
        <translation>gemeinfrei</translation>
    </message>
    <message>
        <source>GCC runtime libraries</source>
        <translation>GCC-Laufzeitbibliotheken</translation>
    </message>
    <message>
        <source>GNU General Public License version 3 with the GCC Runtime Library Exception</source>
        <translation>GNU General Public License Version 3 mit der GCC Runtime Library Exception</translation>
    </message>
    <message>
        <source>About Velmora - Hytek</source>
        <translation>Über Velmora - Hytek</translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation>Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>This program uses these libraries, each under its own licence:</source>
        <translation>Dieses Programm verwendet diese Bibliotheken, jede unter ihrer eigenen Lizenz:</translation>
    </message>
    <message>
        <source>Qt&apos;s libraries are linked dynamically: you may replace them with your own build of the same Qt version.</source>
        <translation>Die Bibliotheken von Qt sind dynamisch gebunden: Sie dürfen sie durch einen eigenen Build derselben Qt-Version ersetzen.</translation>
    </message>
    <message>
        <source>The full licence texts, and where the sources of these libraries are: %1</source>
        <translation>Die vollständigen Lizenztexte und wo die Quellen dieser Bibliotheken zu finden sind: %1</translation>
    </message>
    <message>
        <source>A&amp;bout Velmora - Hytek</source>
        <translation>Ü&amp;ber Velmora - Hytek</translation>
    </message>
    <message>
        <source>Start with &amp;Windows</source>
        <translation>Mit &amp;Windows starten</translation>
    </message>
    <message>
        <source>Start with Windows could not be changed: %1</source>
        <translation>Mit Windows starten konnte nicht geändert werden: %1</translation>
    </message>
</context>
</TS>
