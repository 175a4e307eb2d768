<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl" sourcelanguage="en">
<context>
    <name>ActivityFeed</name>
    <message>
        <source>Serial line %1 open</source>
        <translation>Seriële lijn %1 open</translation>
    </message>
    <message>
        <source>Serial line %1 lost</source>
        <translation>Seriële lijn %1 verbroken</translation>
    </message>
    <message>
        <source>Serial line %1 cannot be opened</source>
        <translation>Seriële lijn %1 kan niet worden geopend</translation>
    </message>
    <message>
        <source>: 1 heat waiting</source>
        <translation>: 1 serie wacht</translation>
    </message>
    <message>
        <source>: %1 heats waiting</source>
        <translation>: %1 series wachten</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Database verbonden</translation>
    </message>
    <message>
        <source>Database connected (%1)</source>
        <translation>Database verbonden (%1)</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Database onbereikbaar</translation>
    </message>
    <message>
        <source>Database refused the connection: %1</source>
        <translation>De database weigerde de verbinding: %1</translation>
    </message>
    <message>
        <source>Database %1 refused the connection: %2</source>
        <translation>Database %1 weigerde de verbinding: %2</translation>
    </message>
    <message>
        <source>Results cannot be stored</source>
        <translation>Uitslagen kunnen niet worden opgeslagen</translation>
    </message>
    <message>
        <source>Waiting heats stored</source>
        <translation>Wachtende series opgeslagen</translation>
    </message>
    <message>
        <source>Results %1 stored after waiting</source>
        <translation>Uitslag %1 na wachten opgeslagen</translation>
    </message>
    <message>
        <source>Results %1: bib %2 matches nobody</source>
        <translation>Uitslag %1: startnummer %2 hoort bij niemand</translation>
    </message>
    <message>
        <source>Results journal written again, nothing held in memory only</source>
        <translation>Uitslagenjournaal wordt weer geschreven, niets meer alleen in het geheugen</translation>
    </message>
</context>
<context>
    <name>ActivityTable</name>
    <message>
        <source>Warning</source>
        <translation>Waarschuwing</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tijd</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Niveau</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Melding</translation>
    </message>
</context>
<context>
    <name>ActivityWindow</name>
    <message>
        <source>1 line</source>
        <translation>1 regel</translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation>%1 regels</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Activiteit</translation>
    </message>
    <message>
        <source>&amp;Warnings only</source>
        <translation>Alleen &amp;waarschuwingen</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopiëren</translation>
    </message>
    <message>
        <source>Copies the selected lines (Ctrl+C)</source>
        <translation>Kopieert de gekozen regels (Ctrl+C)</translation>
    </message>
    <message>
        <source>Open &amp;log folder</source>
        <translation>&amp;Logmap openen</translation>
    </message>
</context>
<context>
    <name>Bridge</name>
    <message>
        <source>Reply to %1 not sent: the request is %2 s old</source>
        <translation>Antwoord op %1 niet verzonden: het verzoek is %2 s oud</translation>
    </message>
    <message>
        <source>%1 not answered: the request is %2 s old</source>
        <translation>%1 niet beantwoord: het verzoek is %2 s oud</translation>
    </message>
</context>
<context>
    <name>BridgeStatus</name>
    <message>
        <source>results journal cannot be written: 1 heat held in memory only</source>
        <translation>uitslagenjournaal kan niet worden geschreven: 1 serie alleen in het geheugen</translation>
    </message>
    <message>
        <source>results journal cannot be written: %1 heats held in memory only</source>
        <translation>uitslagenjournaal kan niet worden geschreven: %1 series alleen in het geheugen</translation>
    </message>
    <message>
        <source>Serial: no port</source>
        <translation>Serieel: geen poort</translation>
    </message>
    <message>
        <source>Serial open</source>
        <translation>Serieel open</translation>
    </message>
    <message>
        <source>Serial not open</source>
        <translation>Serieel niet open</translation>
    </message>
    <message>
        <source>Serial line lost</source>
        <translation>Seriële lijn verbroken</translation>
    </message>
    <message>
        <source>Database: no server</source>
        <translation>Database: geen server</translation>
    </message>
    <message>
        <source>Database connecting</source>
        <translation>Database wordt verbonden</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Database verbonden</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Database onbereikbaar</translation>
    </message>
    <message>
        <source>nothing waiting</source>
        <translation>niets wacht</translation>
    </message>
    <message>
        <source>1 heat waiting</source>
        <translation>1 serie wacht</translation>
    </message>
    <message>
        <source>%1 heats waiting</source>
        <translation>%1 series wachten</translation>
    </message>
</context>
<context>
    <name>CommandLineTexts</name>
    <message>
        <source>Bridge between a photo-finish timing system on a serial line (Hytek protocol)
and the Velmora competition database, which it finds on the local network.</source>
        <translation>Brug tussen een finishfoto-tijdwaarneming op een seriële lijn (Hytek-protocol)
en de Velmora-wedstrijddatabase, die ze zelf op het lokale netwerk vindt.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Toont deze hulp en stopt.</translation>
    </message>
    <message>
        <source>Shows the build number and exits.</source>
        <translation>Toont het buildnummer en stopt.</translation>
    </message>
    <message>
        <source>Serial device to list first in the port list, for example a pseudo-terminal (may be given several times). The first row of the list is opened at start.</source>
        <translation>Serieel apparaat dat bovenaan de poortlijst komt, bijvoorbeeld een pseudoterminal (mag meermaals worden opgegeven). De eerste regel van de lijst wordt bij de start geopend.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>pad</translation>
    </message>
    <message>
        <source>Writes a PNG picture of the window to this file at start and whenever the competition lists change.</source>
        <translation>Schrijft bij de start en bij elke wijziging van de wedstrijdlijsten een PNG-afbeelding van het venster naar dit bestand.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>bestand</translation>
    </message>
    <message>
        <source>Results journal file: every results message of the timing system is kept there, and what the database could not take is stored later. Default: results-journal.sqlite in $STATE_DIRECTORY (a service), else in the user&apos;s application data folder. One program at a time: a second one on the same journal refuses to start (exit status 3).</source>
        <translation>Bestand van het uitslagenjournaal: elk uitslagbericht van de tijdwaarneming wordt daarin bewaard, en wat de database niet kon aannemen, wordt later opgeslagen. Standaard: results-journal.sqlite in $STATE_DIRECTORY (een service), anders in de map met toepassingsgegevens van de gebruiker. Eén programma tegelijk: een tweede op hetzelfde journaal weigert te starten (afsluitstatus 3).</translation>
    </message>
    <message>
        <source>Runs without a results journal: results the database cannot take at once are not kept and never stored later. Without it, --headless refuses to start (exit status 4) when the journal cannot be written.</source>
        <translation>Werkt zonder uitslagenjournaal: uitslagen die de database niet meteen kan aannemen, worden niet bewaard en nooit later opgeslagen. Zonder deze optie weigert --headless te starten (afsluitstatus 4) als het journaal niet kan worden geschreven.</translation>
    </message>
    <message>
        <source>Runs the bridge without window or tray, as a service: it connects to the first database server that answers and logs to standard error. Ends on SIGTERM.</source>
        <translation>Laat de brug zonder venster of systeemvak draaien, als service: ze verbindt met de eerste databaseserver die antwoordt en logt naar standaardfout. Stopt bij SIGTERM.</translation>
    </message>
    <message>
        <source>With --headless: the id of the competition the timing system works on. Without it the one chosen last time on that database, else the one with the smallest id. One the database does not list stops the service (exit status 5).</source>
        <translation>Met --headless: het id van de wedstrijd waarvoor de tijdwaarneming werkt. Zonder deze optie de wedstrijd die de vorige keer op die database gekozen is, anders die met het kleinste id. Een wedstrijd die de database niet vermeldt, stopt de service (afsluitstatus 5).</translation>
    </message>
    <message>
        <source>id</source>
        <translation>id</translation>
    </message>
    <message>
        <source>With --headless: the id of the session to limit the schedule to. Without it all sessions of the competition (a session is never remembered). One the competition does not list stops the service (exit status 5).</source>
        <translation>Met --headless: het id van de sessie waartoe het tijdschema beperkt wordt. Zonder deze optie alle sessies van de wedstrijd (een sessie wordt nooit onthouden). Een sessie die de wedstrijd niet vermeldt, stopt de service (afsluitstatus 5).</translation>
    </message>
    <message>
        <source>Writes the log to this file instead of velmora-hytek.log in $LOGS_DIRECTORY (a service), else in the application&apos;s data folder (older parts kept as .1, .2, ...).</source>
        <translation>Schrijft het logboek naar dit bestand in plaats van naar velmora-hytek.log in $LOGS_DIRECTORY (een service), anders in de gegevensmap van het programma (oudere delen bewaard als .1, .2, ...).</translation>
    </message>
    <message>
        <source>Database server to list first under &quot;Server:&quot;, as if it had answered the discovery, for a server the broadcast cannot reach (another subnet, a VPN). Port 5432 unless given; may be given several times. Logs in with --db-user and --db-password to the database --db-name.</source>
        <translation>Databaseserver die bovenaan onder &quot;Server:&quot; komt, alsof hij op de zoekvraag had geantwoord, voor een server die de broadcast niet bereikt (een ander subnet, een VPN). Poort 5432 tenzij opgegeven; mag meermaals worden opgegeven. Meldt zich met --db-user en --db-password aan bij de database --db-name.</translation>
    </message>
    <message>
        <source>host[:port]</source>
        <translation>host[:poort]</translation>
    </message>
    <message>
        <source>Login name for --server (default test).</source>
        <translation>Gebruikersnaam voor --server (standaard test).</translation>
    </message>
    <message>
        <source>name</source>
        <translation>naam</translation>
    </message>
    <message>
        <source>Password for --server (default wirf). Every local user can read a command line: prefer --db-password-file or the systemd credential db-password.</source>
        <translation>Wachtwoord voor --server (standaard wirf). Elke lokale gebruiker kan een opdrachtregel lezen: gebruik liever --db-password-file of de systemd-credential db-password.</translation>
    </message>
    <message>
        <source>password</source>
        <translation>wachtwoord</translation>
    </message>
    <message>
        <source>Reads the password for --server from the first line of this file. Without it and --db-password, a service reads the systemd credential db-password (LoadCredential=db-password). With --db-password &apos;&apos; libpq looks it up in PGPASSFILE or ~/.pgpass.</source>
        <translation>Leest het wachtwoord voor --server uit de eerste regel van dit bestand. Zonder deze optie en zonder --db-password leest een service de systemd-credential db-password (LoadCredential=db-password). Met --db-password &apos;&apos; zoekt libpq het op in PGPASSFILE of ~/.pgpass.</translation>
    </message>
    <message>
        <source>TLS to every database server, named or discovered: disable, allow, prefer, require, verify-ca or verify-full (libpq&apos;s sslmode; default PGSSLMODE, else prefer, which encrypts when it can and verifies nothing).</source>
        <translation>TLS naar elke databaseserver, opgegeven of gevonden: disable, allow, prefer, require, verify-ca of verify-full (sslmode van libpq; standaard PGSSLMODE, anders prefer, dat versleutelt waar het kan en niets controleert).</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>modus</translation>
    </message>
    <message>
        <source>Certificate authority file that the server&apos;s certificate must be signed by (verify-ca, verify-full). Default: root.crt in $CONFIGURATION_DIRECTORY when a service has one, else libpq&apos;s ~/.postgresql/root.crt.</source>
        <translation>Bestand van de certificaatautoriteit die het certificaat van de server moet hebben ondertekend (verify-ca, verify-full). Standaard: root.crt in $CONFIGURATION_DIRECTORY als een service er een heeft, anders ~/.postgresql/root.crt van libpq.</translation>
    </message>
    <message>
        <source>Database for --server (default velmora).</source>
        <translation>Database voor --server (standaard velmora).</translation>
    </message>
    <message>
        <source>Seconds within which a reply to the timing system must go out (default %1). A later reply is not sent: by then the timing system has moved on and would take it for the answer to its next request.</source>
        <translation>Aantal seconden waarbinnen een antwoord aan de tijdwaarneming moet vertrekken (standaard %1). Een later antwoord wordt niet verzonden: de tijdwaarneming is dan al verder en zou het aanzien voor het antwoord op haar volgende verzoek.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>seconden</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx, beside the serial line: the start lists are written there as lynx.sch, lynx.evt and lynx.ppl, and the results files (.lif) FinishLynx saves there are stored. In the window it replaces the folder chosen last time.</source>
        <translation>Map die met FinishLynx gedeeld wordt, naast de seriële lijn: de startlijsten worden daar geschreven als lynx.sch, lynx.evt en lynx.ppl, en de uitslagbestanden (.lif) die FinishLynx daar bewaart, worden opgeslagen. In het venster vervangt ze de map die de vorige keer gekozen is.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>map</translation>
    </message>
    <message>
        <source>Language of the window, its tray and this help: %1, or %2 for the texts as written. Default: the system&apos;s language, where the program has it. The log stays as written.</source>
        <translation>Taal van het venster, het systeemvak en deze hulp: %1, of %2 voor de teksten zoals ze geschreven zijn. Standaard: de taal van het systeem, als het programma die heeft. Het logboek blijft zoals geschreven.</translation>
    </message>
    <message>
        <source>language</source>
        <translation>taal</translation>
    </message>
</context>
<context>
    <name>ConnectionRefusal</name>
    <message>
        <source>libpq&apos;s default ~/.postgresql/root.crt</source>
        <translation>de standaard van libpq, ~/.postgresql/root.crt</translation>
    </message>
    <message>
        <source>the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one</source>
        <translation>de server biedt geen versleutelde verbinding (TLS), en --db-sslmode %1 vereist er een</translation>
    </message>
    <message>
        <source>the certificate authority file %1 does not exist; name the site&apos;s with --db-sslrootcert to verify the server</source>
        <translation>het bestand van de certificaatautoriteit %1 bestaat niet; geef dat van de locatie op met --db-sslrootcert om de server te controleren</translation>
    </message>
    <message>
        <source>the certificate authority file %1 cannot be read</source>
        <translation>het bestand van de certificaatautoriteit %1 kan niet worden gelezen</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is made out to %1, not to %2 (--db-sslmode verify-full)</source>
        <translation>het certificaat van de server staat op naam van %1, niet van %2 (--db-sslmode verify-full)</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not signed by the certificate authority in %1: it cannot be trusted</source>
        <translation>het certificaat van de server is niet ondertekend door de certificaatautoriteit in %1: het is niet te vertrouwen</translation>
    </message>
    <message>
        <source>the encrypted connection (TLS) failed: %1</source>
        <translation>de versleutelde verbinding (TLS) is mislukt: %1</translation>
    </message>
    <message>
        <source>the server refused the password of user %1 (--db-password-file, credential db-password)</source>
        <translation>de server weigerde het wachtwoord van gebruiker %1 (--db-password-file, credential db-password)</translation>
    </message>
    <message>
        <source>the server asks user %1 for a password and none was given</source>
        <translation>de server vraagt gebruiker %1 om een wachtwoord en er is er geen opgegeven</translation>
    </message>
    <message>
        <source>the server admits no such connection (its pg_hba.conf): %1</source>
        <translation>de server laat zo&apos;n verbinding niet toe (zijn pg_hba.conf): %1</translation>
    </message>
    <message>
        <source>the server has no user %1</source>
        <translation>de server heeft geen gebruiker %1</translation>
    </message>
    <message>
        <source>the server has no database %1</source>
        <translation>de server heeft geen database %1</translation>
    </message>
</context>
<context>
    <name>FileLink</name>
    <message>
        <source>Lynx folder: %1</source>
        <translation>Lynx-map: %1</translation>
    </message>
    <message>
        <source>Lynx folder %1 is not reachable</source>
        <translation>Lynx-map %1 is niet bereikbaar</translation>
    </message>
    <message>
        <source>Lynx folder %1 is reachable again</source>
        <translation>Lynx-map %1 is weer bereikbaar</translation>
    </message>
    <message>
        <source>Start lists not written: the database did not answer</source>
        <translation>Startlijsten niet geschreven: de database antwoordde niet</translation>
    </message>
    <message>
        <source>Start lists written: 1 heat</source>
        <translation>Startlijsten geschreven: 1 serie</translation>
    </message>
    <message>
        <source>Start lists written: %1 heats</source>
        <translation>Startlijsten geschreven: %1 series</translation>
    </message>
    <message>
        <source>Start list file %1 not written: %2</source>
        <translation>Startlijstbestand %1 niet geschreven: %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>regel %1: %2</translation>
    </message>
    <message>
        <source>Results file %1 not read: %2</source>
        <translation>Uitslagbestand %1 niet gelezen: %2</translation>
    </message>
    <message>
        <source>Results %1 from %2: no competition chosen, read once one is</source>
        <translation>Uitslag %1 uit %2: geen wedstrijd gekozen, wordt gelezen zodra er een gekozen is</translation>
    </message>
</context>
<context>
    <name>HeatLookup</name>
    <message>
        <source>%1 heats match (ids %2); heat %3 is used</source>
        <translation>%1 series passen (ids %2); serie %3 wordt gebruikt</translation>
    </message>
</context>
<context>
    <name>HytekEngine</name>
    <message>
        <source>Schedule sent, %1 heats</source>
        <translation>Tijdschema verzonden, %1 series</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Next event %1: no competition chosen</source>
        <translation>Volgend onderdeel %1: geen wedstrijd gekozen</translation>
    </message>
    <message>
        <source>Next event %1: the database did not answer</source>
        <translation>Volgend onderdeel %1: de database antwoordde niet</translation>
    </message>
    <message>
        <source>Next event %1: no such heat</source>
        <translation>Volgend onderdeel %1: die serie bestaat niet</translation>
    </message>
    <message>
        <source>Next event %1</source>
        <translation>Volgend onderdeel %1</translation>
    </message>
    <message>
        <source>Next event %1 announced</source>
        <translation>Volgend onderdeel %1 aangekondigd</translation>
    </message>
    <message>
        <source>Start list %1: no competition chosen</source>
        <translation>Startlijst %1: geen wedstrijd gekozen</translation>
    </message>
    <message>
        <source>Start list%1: the database did not answer</source>
        <translation>Startlijst%1: de database antwoordde niet</translation>
    </message>
    <message>
        <source>Start list %1: no such heat</source>
        <translation>Startlijst %1: die serie bestaat niet</translation>
    </message>
    <message>
        <source>Start list %1</source>
        <translation>Startlijst %1</translation>
    </message>
    <message>
        <source>Start list %1 sent, 1 runner</source>
        <translation>Startlijst %1 verzonden, 1 atleet</translation>
    </message>
    <message>
        <source>Start list %1 sent, %2 runners</source>
        <translation>Startlijst %1 verzonden, %2 atleten</translation>
    </message>
</context>
<context>
    <name>LynxFiles</name>
    <message>
        <source>larger than a results file can be</source>
        <translation>groter dan een uitslagbestand kan zijn</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>geen tekstbestand</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>leeg</translation>
    </message>
    <message>
        <source>the header does not begin with event, round and heat number</source>
        <translation>de kopregel begint niet met onderdeel-, ronde- en serienummer</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>een aanhalingsteken is niet gesloten</translation>
    </message>
    <message>
        <source>text after a closing quote</source>
        <translation>tekst na een sluitend aanhalingsteken</translation>
    </message>
</context>
<context>
    <name>RememberedChoice</name>
    <message>
        <source>Competition &quot;%1&quot; chosen: the one chosen last time on this database</source>
        <translation>Wedstrijd &quot;%1&quot; gekozen: die de vorige keer op deze database gekozen is</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, none chosen before on this database</source>
        <translation>Wedstrijd &quot;%1&quot; gekozen: de eerste in de lijst, op deze database is er nog geen gekozen</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, the one chosen last time is no longer listed</source>
        <translation>Wedstrijd &quot;%1&quot; gekozen: de eerste in de lijst, die van de vorige keer staat er niet meer in</translation>
    </message>
    <message>
        <source>No competition to choose: the database lists none</source>
        <translation>Geen wedstrijd te kiezen: de database bevat er geen</translation>
    </message>
</context>
<context>
    <name>ResultsJournal</name>
    <message>
        <source>Results journal %1 cannot be used: its folder cannot be made; results that cannot be stored at once are held in memory only</source>
        <translation>Uitslagenjournaal %1 is niet bruikbaar: de map ervan kan niet worden gemaakt; uitslagen die niet meteen kunnen worden opgeslagen, blijven alleen in het geheugen</translation>
    </message>
    <message>
        <source>Results journal %1 cannot be written: results that cannot be stored at once are held in memory only</source>
        <translation>Uitslagenjournaal %1 kan niet worden geschreven: uitslagen die niet meteen kunnen worden opgeslagen, blijven alleen in het geheugen</translation>
    </message>
    <message>
        <source>Results journal damaged%1: the heats waiting in it could not be read</source>
        <translation>Uitslagenjournaal beschadigd%1: de series die erin wachtten, konden niet worden gelezen</translation>
    </message>
    <message>
        <source>, moved aside</source>
        <translation>, opzijgezet</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered</source>
        <translation>Uitslagenjournaal beschadigd%1: %2 wachtende series hersteld</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered, %3 could not be read</source>
        <translation>Uitslagenjournaal beschadigd%1: %2 wachtende series hersteld, %3 konden niet worden gelezen</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; both files are kept as they were, as %2 and %2-wal</source>
        <translation>Uitslagenjournaal %1: het write-ahead-log ervan is beschadigd, de laatst geschreven series kunnen erin ontbreken; beide bestanden zijn bewaard zoals ze waren, als %2 en %2-wal</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; the damaged files could not be copied aside</source>
        <translation>Uitslagenjournaal %1: het write-ahead-log ervan is beschadigd, de laatst geschreven series kunnen erin ontbreken; de beschadigde bestanden konden niet opzij worden gekopieerd</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting</source>
        <translation>Uitslagenjournaal %1 is tijdens gebruik verwijderd of vervangen: opnieuw aangemaakt met de 1 serie die nog wacht</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting</source>
        <translation>Uitslagenjournaal %1 is tijdens gebruik verwijderd of vervangen: opnieuw aangemaakt met de %2 series die nog wachten</translation>
    </message>
</context>
<context>
    <name>ResultsStorage</name>
    <message>
        <source>%1 from %2</source>
        <translation>%1 uit %2</translation>
    </message>
    <message>
        <source>Results %1: no competition chosen, not stored</source>
        <translation>Uitslag %1: geen wedstrijd gekozen, niet opgeslagen</translation>
    </message>
    <message>
        <source>Results %1: no such heat in the competition, not stored</source>
        <translation>Uitslag %1: die serie bestaat niet in de wedstrijd, niet opgeslagen</translation>
    </message>
    <message>
        <source>Results %1: the same results were stored already, not stored again</source>
        <translation>Uitslag %1: dezelfde uitslag was al opgeslagen, niet opnieuw opgeslagen</translation>
    </message>
    <message>
        <source>Results %1: %2 stored, %3 refused</source>
        <translation>Uitslag %1: %2 opgeslagen, %3 geweigerd</translation>
    </message>
    <message>
        <source>Results %1: %2 stored</source>
        <translation>Uitslag %1: %2 opgeslagen</translation>
    </message>
    <message>
        <source>not stored now, and not kept: the bridge runs without a results journal</source>
        <translation>nu niet opgeslagen, en niet bewaard: de brug werkt zonder uitslagenjournaal</translation>
    </message>
    <message>
        <source>not stored now, held in memory only: the results journal cannot be written</source>
        <translation>nu niet opgeslagen, alleen in het geheugen bewaard: het uitslagenjournaal kan niet worden geschreven</translation>
    </message>
    <message>
        <source>not stored now, kept to be stored later</source>
        <translation>nu niet opgeslagen, bewaard om later op te slaan</translation>
    </message>
    <message>
        <source>Results %1: %2</source>
        <translation>Uitslag %1: %2</translation>
    </message>
    <message>
        <source>Results %1: the database can no longer tell whether they were stored; not stored again, check the heat in the database</source>
        <translation>Uitslag %1: de database kan niet meer zeggen of ze is opgeslagen; niet opnieuw opgeslagen, controleer de serie in de database</translation>
    </message>
    <message>
        <source>Results %1: lanes not set, refused by the database: %2</source>
        <translation>Uitslag %1: banen niet ingevuld, geweigerd door de database: %2</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored</source>
        <translation>Uitslag %1: startnummer %2 geweigerd door de database, niet opgeslagen</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored: %3</source>
        <translation>Uitslag %1: startnummer %2 geweigerd door de database, niet opgeslagen: %3</translation>
    </message>
    <message>
        <source>1 heat waiting for %1</source>
        <translation>1 serie wacht op %1</translation>
    </message>
    <message>
        <source>%1 heats waiting for %2</source>
        <translation>%1 series wachten op %2</translation>
    </message>
</context>
<context>
    <name>ServiceStatus</name>
    <message>
        <source>last: Results %1 stored %2</source>
        <translation>laatste: uitslag %1 opgeslagen %2</translation>
    </message>
</context>
<context>
    <name>UnattendedChoice</name>
    <message>
        <source>competition %1 (--competition) is not in the database&apos;s list of competitions</source>
        <translation>wedstrijd %1 (--competition) staat niet in de wedstrijdlijst van de database</translation>
    </message>
    <message>
        <source>competition %1, chosen last time on this database, is no longer in its list of competitions; name the one to serve with --competition</source>
        <translation>wedstrijd %1, de vorige keer op deze database gekozen, staat niet meer in de wedstrijdlijst; geef de te bedienen wedstrijd op met --competition</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;alle&gt;</translation>
    </message>
    <message>
        <source>session %1 (--session) is not a session of competition %2</source>
        <translation>sessie %1 (--session) is geen sessie van wedstrijd %2</translation>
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
        <translation>Minimaliseren</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Afsluiten</translation>
    </message>
    <message>
        <source>Serial COM:</source>
        <translation>Seriële COM:</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx</source>
        <translation>Map gedeeld met FinishLynx</translation>
    </message>
    <message>
        <source>Lynx:</source>
        <translation>Lynx:</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx: start lists are written there, results files (.lif) read from it</source>
        <translation>Map gedeeld met FinishLynx: startlijsten worden erin geschreven, uitslagbestanden (.lif) eruit gelezen</translation>
    </message>
    <message>
        <source>none</source>
        <translation>geen</translation>
    </message>
    <message>
        <source>Competition:</source>
        <translation>Wedstrijd:</translation>
    </message>
    <message>
        <source>Session:</source>
        <translation>Sessie:</translation>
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
        <translation>Over Qt...</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Herstellen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Afsluiten</translation>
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
        <translation>&lt;alle&gt;</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx (cancel: no folder)</source>
        <translation>Map gedeeld met FinishLynx (annuleren: geen map)</translation>
    </message>
    <message>
        <source>No folder shared with FinishLynx: click to choose one</source>
        <translation>Geen map gedeeld met FinishLynx: klik om er een te kiezen</translation>
    </message>
    <message>
        <source>Over Qt</source>
        <translation>Over Qt</translation>
    </message>
    <message>
        <source>Velmora  - Hytek</source>
        <translation>Velmora - Hytek</translation>
    </message>
    <message>
        <source>Systray</source>
        <translation>Systeemvak</translation>
    </message>
    <message>
        <source>The program will keep running in the system tray. To terminate the program, choose &lt;b&gt;Quit&lt;/b&gt; in the context menu of the system tray entry.</source>
        <translation>Het programma blijft in het systeemvak draaien. Kies &lt;b&gt;Afsluiten&lt;/b&gt; in het contextmenu van het pictogram in het systeemvak om het programma te beëindigen.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit VL Serial to Zentravik?</source>
        <translation>Weet u zeker dat u Velmora - Hytek wilt afsluiten?</translation>
    </message>
    <message>
        <source>&amp;Activity</source>
        <translation>A&amp;ctiviteit</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License version 3</source>
        <translation>GNU Lesser General Public License versie 3</translation>
    </message>
    <message>
        <source>Unicode licence (ICU)</source>
        <translation>Unicode-licentie (ICU)</translation>
    </message>
    <message>
        <source>PostgreSQL licence</source>
        <translation>PostgreSQL-licentie</translation>
    </message>
    <message>
        <source>Apache License 2.0</source>
        <translation>Apache License 2.0</translation>
    </message>
    <message>
        <source>public domain</source>
        <translation>publiek domein</translation>
    </message>
    <message>
        <source>GCC runtime libraries</source>
        <translation>GCC-runtimebibliotheken</translation>
    </message>
    <message>
        <source>GNU General Public License version 3 with the GCC Runtime Library Exception</source>
        <translation>GNU General Public License versie 3 met de GCC Runtime Library Exception</translation>
    </message>
    <message>
        <source>About Velmora - Hytek</source>
        <translation>Over Velmora - Hytek</translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation>Alle rechten voorbehouden.</translation>
    </message>
    <message>
        <source>This program uses these libraries, each under its own licence:</source>
        <translation>Dit programma gebruikt deze bibliotheken, elk onder een eigen licentie:</translation>
    </message>
    <message>
        <source>Qt&apos;s libraries are linked dynamically: you may replace them with your own build of the same Qt version.</source>
        <translation>De bibliotheken van Qt zijn dynamisch gekoppeld: u mag ze vervangen door een eigen build van dezelfde Qt-versie.</translation>
    </message>
    <message>
        <source>The full licence texts, and where the sources of these libraries are: %1</source>
        <translation>De volledige licentieteksten, en waar de broncode van deze bibliotheken te vinden is: %1</translation>
    </message>
    <message>
        <source>A&amp;bout Velmora - Hytek</source>
        <translation>O&amp;ver Velmora - Hytek</translation>
    </message>
    <message>
        <source>Start with &amp;Windows</source>
        <translation>Starten met &amp;Windows</translation>
    </message>
    <message>
        <source>Start with Windows could not be changed: %1</source>
        <translation>Starten met Windows kon niet worden gewijzigd: %1</translation>
    </message>
</context>
</TS>
