<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>ActivityFeed</name>
    <message>
        <source>Serial line %1 open</source>
        <translation>Ligne série %1 ouverte</translation>
    </message>
    <message>
        <source>Serial line %1 lost</source>
        <translation>Ligne série %1 perdue</translation>
    </message>
    <message>
        <source>Serial line %1 cannot be opened</source>
        <translation>Impossible d&apos;ouvrir la ligne série %1</translation>
    </message>
    <message>
        <source>: 1 heat waiting</source>
        <translation> : 1 série en attente</translation>
    </message>
    <message>
        <source>: %1 heats waiting</source>
        <translation> : %1 séries en attente</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Base de données connectée</translation>
    </message>
    <message>
        <source>Database connected (%1)</source>
        <translation>Base de données connectée (%1)</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Base de données injoignable</translation>
    </message>
    <message>
        <source>Database refused the connection: %1</source>
        <translation>La base de données a refusé la connexion : %1</translation>
    </message>
    <message>
        <source>Database %1 refused the connection: %2</source>
        <translation>La base de données %1 a refusé la connexion : %2</translation>
    </message>
    <message>
        <source>Results cannot be stored</source>
        <translation>Les résultats ne peuvent pas être enregistrés</translation>
    </message>
    <message>
        <source>Waiting heats stored</source>
        <translation>Séries en attente enregistrées</translation>
    </message>
    <message>
        <source>Results %1 stored after waiting</source>
        <translation>Résultats %1 enregistrés après attente</translation>
    </message>
    <message>
        <source>Results %1: bib %2 matches nobody</source>
        <translation>Résultats %1 : le dossard %2 ne correspond à personne</translation>
    </message>
    <message>
        <source>Results journal written again, nothing held in memory only</source>
        <translation>Journal des résultats de nouveau écrit, plus rien gardé seulement en mémoire</translation>
    </message>
</context>
<context>
    <name>ActivityTable</name>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Niveau</translation>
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
        <translation>1 ligne</translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation>%1 lignes</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Activité</translation>
    </message>
    <message>
        <source>&amp;Warnings only</source>
        <translation>&amp;Avertissements seulement</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>Copies the selected lines (Ctrl+C)</source>
        <translation>Copie les lignes choisies (Ctrl+C)</translation>
    </message>
    <message>
        <source>Open &amp;log folder</source>
        <translation>Ouvrir le dossier du &amp;journal</translation>
    </message>
</context>
<context>
    <name>Bridge</name>
    <message>
        <source>Reply to %1 not sent: the request is %2 s old</source>
        <translation>Réponse à %1 non envoyée : la demande date de %2 s</translation>
    </message>
    <message>
        <source>%1 not answered: the request is %2 s old</source>
        <translation>%1 sans réponse : la demande date de %2 s</translation>
    </message>
</context>
<context>
    <name>BridgeStatus</name>
    <message>
        <source>results journal cannot be written: 1 heat held in memory only</source>
        <translation>journal des résultats impossible à écrire : 1 série gardée en mémoire seulement</translation>
    </message>
    <message>
        <source>results journal cannot be written: %1 heats held in memory only</source>
        <translation>journal des résultats impossible à écrire : %1 séries gardées en mémoire seulement</translation>
    </message>
    <message>
        <source>Serial: no port</source>
        <translation>Série : aucun port</translation>
    </message>
    <message>
        <source>Serial open</source>
        <translation>Série ouverte</translation>
    </message>
    <message>
        <source>Serial not open</source>
        <translation>Série non ouverte</translation>
    </message>
    <message>
        <source>Serial line lost</source>
        <translation>Ligne série perdue</translation>
    </message>
    <message>
        <source>Database: no server</source>
        <translation>Base de données : aucun serveur</translation>
    </message>
    <message>
        <source>Database connecting</source>
        <translation>Connexion à la base de données</translation>
    </message>
    <message>
        <source>Database connected</source>
        <translation>Base de données connectée</translation>
    </message>
    <message>
        <source>Database unreachable</source>
        <translation>Base de données injoignable</translation>
    </message>
    <message>
        <source>nothing waiting</source>
        <translation>rien en attente</translation>
    </message>
    <message>
        <source>1 heat waiting</source>
        <translation>1 série en attente</translation>
    </message>
    <message>
        <source>%1 heats waiting</source>
        <translation>%1 séries en attente</translation>
    </message>
</context>
<context>
    <name>CommandLineTexts</name>
    <message>
        <source>Bridge between a photo-finish timing system on a serial line (Hytek protocol)
and the Velmora competition database, which it finds on the local network.</source>
        <translation>Passerelle entre un chronométrage photo-finish sur une ligne série (protocole
Hytek) et la base de données de compétition Velmora, qu&apos;elle trouve sur le
réseau local.</translation>
    </message>
    <message>
        <source>Shows this help and exits.</source>
        <translation>Affiche cette aide et quitte.</translation>
    </message>
    <message>
        <source>Shows the build number and exits.</source>
        <translation>Affiche le numéro de build et quitte.</translation>
    </message>
    <message>
        <source>Serial device to list first in the port list, for example a pseudo-terminal (may be given several times). The first row of the list is opened at start.</source>
        <translation>Périphérique série à placer en tête de la liste des ports, par exemple un pseudo-terminal (peut être donné plusieurs fois). La première ligne de la liste est ouverte au démarrage.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>chemin</translation>
    </message>
    <message>
        <source>Writes a PNG picture of the window to this file at start and whenever the competition lists change.</source>
        <translation>Écrit une image PNG de la fenêtre dans ce fichier au démarrage et à chaque changement des listes de compétitions.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>fichier</translation>
    </message>
    <message>
        <source>Results journal file: every results message of the timing system is kept there, and what the database could not take is stored later. Default: results-journal.sqlite in $STATE_DIRECTORY (a service), else in the user&apos;s application data folder. One program at a time: a second one on the same journal refuses to start (exit status 3).</source>
        <translation>Fichier du journal des résultats : chaque message de résultats du chronométrage y est conservé, et ce que la base de données n&apos;a pas pu prendre est enregistré plus tard. Par défaut : results-journal.sqlite dans $STATE_DIRECTORY (un service), sinon dans le dossier des données d&apos;application de l&apos;utilisateur. Un seul programme à la fois : un second sur le même journal refuse de démarrer (code de sortie 3).</translation>
    </message>
    <message>
        <source>Runs without a results journal: results the database cannot take at once are not kept and never stored later. Without it, --headless refuses to start (exit status 4) when the journal cannot be written.</source>
        <translation>Fonctionne sans journal des résultats : les résultats que la base de données ne peut pas prendre aussitôt ne sont pas conservés et jamais enregistrés plus tard. Sans cette option, --headless refuse de démarrer (code de sortie 4) si le journal ne peut pas être écrit.</translation>
    </message>
    <message>
        <source>Runs the bridge without window or tray, as a service: it connects to the first database server that answers and logs to standard error. Ends on SIGTERM.</source>
        <translation>Fait tourner la passerelle sans fenêtre ni zone de notification, comme service : elle se connecte au premier serveur de base de données qui répond et journalise sur la sortie d&apos;erreur standard. S&apos;arrête sur SIGTERM.</translation>
    </message>
    <message>
        <source>With --headless: the id of the competition the timing system works on. Without it the one chosen last time on that database, else the one with the smallest id. One the database does not list stops the service (exit status 5).</source>
        <translation>Avec --headless : l&apos;identifiant de la compétition sur laquelle travaille le chronométrage. Sans cette option, celle choisie la dernière fois sur cette base, sinon celle au plus petit identifiant. Une compétition que la base ne liste pas arrête le service (code de sortie 5).</translation>
    </message>
    <message>
        <source>id</source>
        <translation>id</translation>
    </message>
    <message>
        <source>With --headless: the id of the session to limit the schedule to. Without it all sessions of the competition (a session is never remembered). One the competition does not list stops the service (exit status 5).</source>
        <translation>Avec --headless : l&apos;identifiant de la session à laquelle limiter l&apos;horaire. Sans cette option, toutes les sessions de la compétition (une session n&apos;est jamais mémorisée). Une session que la compétition ne liste pas arrête le service (code de sortie 5).</translation>
    </message>
    <message>
        <source>Writes the log to this file instead of velmora-hytek.log in $LOGS_DIRECTORY (a service), else in the application&apos;s data folder (older parts kept as .1, .2, ...).</source>
        <translation>Écrit le journal dans ce fichier au lieu de velmora-hytek.log dans $LOGS_DIRECTORY (un service), sinon dans le dossier de données du programme (parties plus anciennes gardées en .1, .2, ...).</translation>
    </message>
    <message>
        <source>Database server to list first under &quot;Server:&quot;, as if it had answered the discovery, for a server the broadcast cannot reach (another subnet, a VPN). Port 5432 unless given; may be given several times. Logs in with --db-user and --db-password to the database --db-name.</source>
        <translation>Serveur de base de données à placer en tête sous « Serveur : », comme s&apos;il avait répondu à la recherche, pour un serveur que la diffusion n&apos;atteint pas (un autre sous-réseau, un VPN). Port 5432 sauf indication ; peut être donné plusieurs fois. Se connecte avec --db-user et --db-password à la base --db-name.</translation>
    </message>
    <message>
        <source>host[:port]</source>
        <translation>hôte[:port]</translation>
    </message>
    <message>
        <source>Login name for --server (default test).</source>
        <translation>Nom de connexion pour --server (par défaut test).</translation>
    </message>
    <message>
        <source>name</source>
        <translation>nom</translation>
    </message>
    <message>
        <source>Password for --server (default wirf). Every local user can read a command line: prefer --db-password-file or the systemd credential db-password.</source>
        <translation>Mot de passe pour --server (par défaut wirf). Tout utilisateur local peut lire une ligne de commande : préférez --db-password-file ou le credential systemd db-password.</translation>
    </message>
    <message>
        <source>password</source>
        <translation>mot-de-passe</translation>
    </message>
    <message>
        <source>Reads the password for --server from the first line of this file. Without it and --db-password, a service reads the systemd credential db-password (LoadCredential=db-password). With --db-password &apos;&apos; libpq looks it up in PGPASSFILE or ~/.pgpass.</source>
        <translation>Lit le mot de passe pour --server dans la première ligne de ce fichier. Sans cette option ni --db-password, un service lit le credential systemd db-password (LoadCredential=db-password). Avec --db-password &apos;&apos;, libpq le cherche dans PGPASSFILE ou ~/.pgpass.</translation>
    </message>
    <message>
        <source>TLS to every database server, named or discovered: disable, allow, prefer, require, verify-ca or verify-full (libpq&apos;s sslmode; default PGSSLMODE, else prefer, which encrypts when it can and verifies nothing).</source>
        <translation>TLS vers chaque serveur de base de données, nommé ou découvert : disable, allow, prefer, require, verify-ca ou verify-full (sslmode de libpq ; par défaut PGSSLMODE, sinon prefer, qui chiffre quand il le peut et ne vérifie rien).</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>Certificate authority file that the server&apos;s certificate must be signed by (verify-ca, verify-full). Default: root.crt in $CONFIGURATION_DIRECTORY when a service has one, else libpq&apos;s ~/.postgresql/root.crt.</source>
        <translation>Fichier de l&apos;autorité de certification qui doit avoir signé le certificat du serveur (verify-ca, verify-full). Par défaut : root.crt dans $CONFIGURATION_DIRECTORY quand un service en a un, sinon ~/.postgresql/root.crt de libpq.</translation>
    </message>
    <message>
        <source>Database for --server (default velmora).</source>
        <translation>Base de données pour --server (par défaut velmora).</translation>
    </message>
    <message>
        <source>Seconds within which a reply to the timing system must go out (default %1). A later reply is not sent: by then the timing system has moved on and would take it for the answer to its next request.</source>
        <translation>Secondes dans lesquelles une réponse au chronométrage doit partir (par défaut %1). Une réponse plus tardive n&apos;est pas envoyée : le chronométrage est alors passé à autre chose et la prendrait pour la réponse à sa demande suivante.</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx, beside the serial line: the start lists are written there as lynx.sch, lynx.evt and lynx.ppl, and the results files (.lif) FinishLynx saves there are stored. In the window it replaces the folder chosen last time.</source>
        <translation>Dossier partagé avec FinishLynx, à côté de la ligne série : les listes de départ y sont écrites sous lynx.sch, lynx.evt et lynx.ppl, et les fichiers de résultats (.lif) que FinishLynx y dépose sont enregistrés. Dans la fenêtre, il remplace le dossier choisi la dernière fois.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>dossier</translation>
    </message>
    <message>
        <source>Language of the window, its tray and this help: %1, or %2 for the texts as written. Default: the system&apos;s language, where the program has it. The log stays as written.</source>
        <translation>Langue de la fenêtre, de sa zone de notification et de cette aide : %1, ou %2 pour les textes tels qu&apos;ils sont écrits. Par défaut : la langue du système, si le programme l&apos;a. Le journal reste tel qu&apos;il est écrit.</translation>
    </message>
    <message>
        <source>language</source>
        <translation>langue</translation>
    </message>
</context>
<context>
    <name>ConnectionRefusal</name>
    <message>
        <source>libpq&apos;s default ~/.postgresql/root.crt</source>
        <translation>celui de libpq par défaut, ~/.postgresql/root.crt</translation>
    </message>
    <message>
        <source>the server offers no encrypted connection (TLS), and --db-sslmode %1 requires one</source>
        <translation>le serveur n&apos;offre pas de connexion chiffrée (TLS), et --db-sslmode %1 en exige une</translation>
    </message>
    <message>
        <source>the certificate authority file %1 does not exist; name the site&apos;s with --db-sslrootcert to verify the server</source>
        <translation>le fichier d&apos;autorité de certification %1 n&apos;existe pas ; indiquez celui du site avec --db-sslrootcert pour vérifier le serveur</translation>
    </message>
    <message>
        <source>the certificate authority file %1 cannot be read</source>
        <translation>le fichier d&apos;autorité de certification %1 ne peut pas être lu</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is made out to %1, not to %2 (--db-sslmode verify-full)</source>
        <translation>le certificat du serveur est établi au nom de %1, pas de %2 (--db-sslmode verify-full)</translation>
    </message>
    <message>
        <source>the server&apos;s certificate is not signed by the certificate authority in %1: it cannot be trusted</source>
        <translation>le certificat du serveur n&apos;est pas signé par l&apos;autorité de certification de %1 : on ne peut pas s&apos;y fier</translation>
    </message>
    <message>
        <source>the encrypted connection (TLS) failed: %1</source>
        <translation>la connexion chiffrée (TLS) a échoué : %1</translation>
    </message>
    <message>
        <source>the server refused the password of user %1 (--db-password-file, credential db-password)</source>
        <translation>le serveur a refusé le mot de passe de l&apos;utilisateur %1 (--db-password-file, credential db-password)</translation>
    </message>
    <message>
        <source>the server asks user %1 for a password and none was given</source>
        <translation>le serveur demande un mot de passe à l&apos;utilisateur %1 et aucun n&apos;a été donné</translation>
    </message>
    <message>
        <source>the server admits no such connection (its pg_hba.conf): %1</source>
        <translation>le serveur n&apos;admet pas une telle connexion (son pg_hba.conf) : %1</translation>
    </message>
    <message>
        <source>the server has no user %1</source>
        <translation>le serveur n&apos;a pas d&apos;utilisateur %1</translation>
    </message>
    <message>
        <source>the server has no database %1</source>
        <translation>le serveur n&apos;a pas de base de données %1</translation>
    </message>
</context>
<context>
    <name>FileLink</name>
    <message>
        <source>Lynx folder: %1</source>
        <translation>Dossier Lynx : %1</translation>
    </message>
    <message>
        <source>Lynx folder %1 is not reachable</source>
        <translation>Le dossier Lynx %1 est inaccessible</translation>
    </message>
    <message>
        <source>Lynx folder %1 is reachable again</source>
        <translation>Le dossier Lynx %1 est de nouveau accessible</translation>
    </message>
    <message>
        <source>Start lists not written: the database did not answer</source>
        <translation>Listes de départ non écrites : la base de données n&apos;a pas répondu</translation>
    </message>
    <message>
        <source>Start lists written: 1 heat</source>
        <translation>Listes de départ écrites : 1 série</translation>
    </message>
    <message>
        <source>Start lists written: %1 heats</source>
        <translation>Listes de départ écrites : %1 séries</translation>
    </message>
    <message>
        <source>Start list file %1 not written: %2</source>
        <translation>Fichier de liste de départ %1 non écrit : %2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>ligne %1 : %2</translation>
    </message>
    <message>
        <source>Results file %1 not read: %2</source>
        <translation>Fichier de résultats %1 non lu : %2</translation>
    </message>
    <message>
        <source>Results %1 from %2: no competition chosen, read once one is</source>
        <translation>Résultats %1 de %2 : aucune compétition choisie, lus dès qu&apos;une le sera</translation>
    </message>
</context>
<context>
    <name>HeatLookup</name>
    <message>
        <source>%1 heats match (ids %2); heat %3 is used</source>
        <translation>%1 séries correspondent (ids %2) ; la série %3 est utilisée</translation>
    </message>
</context>
<context>
    <name>HytekEngine</name>
    <message>
        <source>Schedule sent, %1 heats</source>
        <translation>Horaire envoyé, %1 séries</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Next event %1: no competition chosen</source>
        <translation>Épreuve suivante %1 : aucune compétition choisie</translation>
    </message>
    <message>
        <source>Next event %1: the database did not answer</source>
        <translation>Épreuve suivante %1 : la base de données n&apos;a pas répondu</translation>
    </message>
    <message>
        <source>Next event %1: no such heat</source>
        <translation>Épreuve suivante %1 : cette série n&apos;existe pas</translation>
    </message>
    <message>
        <source>Next event %1</source>
        <translation>Épreuve suivante %1</translation>
    </message>
    <message>
        <source>Next event %1 announced</source>
        <translation>Épreuve suivante %1 annoncée</translation>
    </message>
    <message>
        <source>Start list %1: no competition chosen</source>
        <translation>Liste de départ %1 : aucune compétition choisie</translation>
    </message>
    <message>
        <source>Start list%1: the database did not answer</source>
        <translation>Liste de départ%1 : la base de données n&apos;a pas répondu</translation>
    </message>
    <message>
        <source>Start list %1: no such heat</source>
        <translation>Liste de départ %1 : cette série n&apos;existe pas</translation>
    </message>
    <message>
        <source>Start list %1</source>
        <translation>Liste de départ %1</translation>
    </message>
    <message>
        <source>Start list %1 sent, 1 runner</source>
        <translation>Liste de départ %1 envoyée, 1 athlète</translation>
    </message>
    <message>
        <source>Start list %1 sent, %2 runners</source>
        <translation>Liste de départ %1 envoyée, %2 athlètes</translation>
    </message>
</context>
<context>
    <name>LynxFiles</name>
    <message>
        <source>larger than a results file can be</source>
        <translation>plus grand qu&apos;un fichier de résultats ne peut l&apos;être</translation>
    </message>
    <message>
        <source>not a text file</source>
        <translation>pas un fichier texte</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>vide</translation>
    </message>
    <message>
        <source>the header does not begin with event, round and heat number</source>
        <translation>l&apos;en-tête ne commence pas par les numéros d&apos;épreuve, de tour et de série</translation>
    </message>
    <message>
        <source>a quote is not closed</source>
        <translation>un guillemet n&apos;est pas fermé</translation>
    </message>
    <message>
        <source>text after a closing quote</source>
        <translation>du texte après un guillemet fermant</translation>
    </message>
</context>
<context>
    <name>RememberedChoice</name>
    <message>
        <source>Competition &quot;%1&quot; chosen: the one chosen last time on this database</source>
        <translation>Compétition « %1 » choisie : celle choisie la dernière fois sur cette base</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, none chosen before on this database</source>
        <translation>Compétition « %1 » choisie : la première de la liste, aucune choisie auparavant sur cette base</translation>
    </message>
    <message>
        <source>Competition &quot;%1&quot; chosen: first in the list, the one chosen last time is no longer listed</source>
        <translation>Compétition « %1 » choisie : la première de la liste, celle choisie la dernière fois n&apos;y figure plus</translation>
    </message>
    <message>
        <source>No competition to choose: the database lists none</source>
        <translation>Aucune compétition à choisir : la base de données n&apos;en liste aucune</translation>
    </message>
</context>
<context>
    <name>ResultsJournal</name>
    <message>
        <source>Results journal %1 cannot be used: its folder cannot be made; results that cannot be stored at once are held in memory only</source>
        <translation>Journal des résultats %1 inutilisable : son dossier ne peut pas être créé ; les résultats qui ne peuvent pas être enregistrés aussitôt sont gardés en mémoire seulement</translation>
    </message>
    <message>
        <source>Results journal %1 cannot be written: results that cannot be stored at once are held in memory only</source>
        <translation>Journal des résultats %1 impossible à écrire : les résultats qui ne peuvent pas être enregistrés aussitôt sont gardés en mémoire seulement</translation>
    </message>
    <message>
        <source>Results journal damaged%1: the heats waiting in it could not be read</source>
        <translation>Journal des résultats endommagé%1 : les séries qui y attendaient n&apos;ont pas pu être lues</translation>
    </message>
    <message>
        <source>, moved aside</source>
        <translation>, mis de côté</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered</source>
        <translation>Journal des résultats endommagé%1 : %2 séries en attente récupérées</translation>
    </message>
    <message>
        <source>Results journal damaged%1: %2 waiting heats recovered, %3 could not be read</source>
        <translation>Journal des résultats endommagé%1 : %2 séries en attente récupérées, %3 n&apos;ont pas pu être lues</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; both files are kept as they were, as %2 and %2-wal</source>
        <translation>Journal des résultats %1 : son journal d&apos;écriture anticipée est endommagé, les dernières séries écrites peuvent y manquer ; les deux fichiers sont conservés tels quels, sous %2 et %2-wal</translation>
    </message>
    <message>
        <source>Results journal %1: its write-ahead log is damaged, the heats written last may be missing from it; the damaged files could not be copied aside</source>
        <translation>Journal des résultats %1 : son journal d&apos;écriture anticipée est endommagé, les dernières séries écrites peuvent y manquer ; les fichiers endommagés n&apos;ont pas pu être copiés de côté</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the 1 heat still waiting</source>
        <translation>Journal des résultats %1 supprimé ou remplacé en cours d&apos;utilisation : recréé avec la série encore en attente</translation>
    </message>
    <message>
        <source>Results journal %1 was removed or replaced while in use: made anew with the %2 heats still waiting</source>
        <translation>Journal des résultats %1 supprimé ou remplacé en cours d&apos;utilisation : recréé avec les %2 séries encore en attente</translation>
    </message>
</context>
<context>
    <name>ResultsStorage</name>
    <message>
        <source>%1 from %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Results %1: no competition chosen, not stored</source>
        <translation>Résultats %1 : aucune compétition choisie, non enregistrés</translation>
    </message>
    <message>
        <source>Results %1: no such heat in the competition, not stored</source>
        <translation>Résultats %1 : cette série n&apos;existe pas dans la compétition, non enregistrés</translation>
    </message>
    <message>
        <source>Results %1: the same results were stored already, not stored again</source>
        <translation>Résultats %1 : les mêmes résultats étaient déjà enregistrés, pas enregistrés à nouveau</translation>
    </message>
    <message>
        <source>Results %1: %2 stored, %3 refused</source>
        <translation>Résultats %1 : %2 enregistrés, %3 refusés</translation>
    </message>
    <message>
        <source>Results %1: %2 stored</source>
        <translation>Résultats %1 : %2 enregistrés</translation>
    </message>
    <message>
        <source>not stored now, and not kept: the bridge runs without a results journal</source>
        <translation>pas enregistrés maintenant, ni conservés : la passerelle fonctionne sans journal des résultats</translation>
    </message>
    <message>
        <source>not stored now, held in memory only: the results journal cannot be written</source>
        <translation>pas enregistrés maintenant, gardés en mémoire seulement : le journal des résultats ne peut pas être écrit</translation>
    </message>
    <message>
        <source>not stored now, kept to be stored later</source>
        <translation>pas enregistrés maintenant, conservés pour être enregistrés plus tard</translation>
    </message>
    <message>
        <source>Results %1: %2</source>
        <translation>Résultats %1 : %2</translation>
    </message>
    <message>
        <source>Results %1: the database can no longer tell whether they were stored; not stored again, check the heat in the database</source>
        <translation>Résultats %1 : la base de données ne peut plus dire s&apos;ils ont été enregistrés ; pas enregistrés à nouveau, vérifiez la série dans la base</translation>
    </message>
    <message>
        <source>Results %1: lanes not set, refused by the database: %2</source>
        <translation>Résultats %1 : couloirs non renseignés, refusés par la base de données : %2</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored</source>
        <translation>Résultats %1 : dossard %2 refusé par la base de données, non enregistré</translation>
    </message>
    <message>
        <source>Results %1: bib %2 refused by the database, not stored: %3</source>
        <translation>Résultats %1 : dossard %2 refusé par la base de données, non enregistré : %3</translation>
    </message>
    <message>
        <source>1 heat waiting for %1</source>
        <translation>1 série en attente de %1</translation>
    </message>
    <message>
        <source>%1 heats waiting for %2</source>
        <translation>%1 séries en attente de %2</translation>
    </message>
</context>
<context>
    <name>ServiceStatus</name>
    <message>
        <source>last: Results %1 stored %2</source>
        <translation>dernier : résultats %1 enregistrés %2</translation>
    </message>
</context>
<context>
    <name>UnattendedChoice</name>
    <message>
        <source>competition %1 (--competition) is not in the database&apos;s list of competitions</source>
        <translation>la compétition %1 (--competition) ne figure pas dans la liste des compétitions de la base</translation>
    </message>
    <message>
        <source>competition %1, chosen last time on this database, is no longer in its list of competitions; name the one to serve with --competition</source>
        <translation>la compétition %1, choisie la dernière fois sur cette base, ne figure plus dans sa liste des compétitions ; indiquez celle à servir avec --competition</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;toutes&gt;</translation>
    </message>
    <message>
        <source>session %1 (--session) is not a session of competition %2</source>
        <translation>la session %1 (--session) n&apos;est pas une session de la compétition %2</translation>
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
        <translation>Serveur :</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Serial COM:</source>
        <translation>COM série :</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx</source>
        <translation>Dossier partagé avec FinishLynx</translation>
    </message>
    <message>
        <source>Lynx:</source>
        <translation>Lynx :</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx: start lists are written there, results files (.lif) read from it</source>
        <translation>Dossier partagé avec FinishLynx : les listes de départ y sont écrites, les fichiers de résultats (.lif) y sont lus</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Competition:</source>
        <translation>Compétition :</translation>
    </message>
    <message>
        <source>Session:</source>
        <translation>Session :</translation>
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
        <translation>À propos de Qt...</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Restaurer</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>build: %1</source>
        <translation>build : %1</translation>
    </message>
    <message>
        <source>Copyright © %1 Velmora</source>
        <translation>Copyright © %1 Velmora</translation>
    </message>
    <message>
        <source>&lt;alle&gt;</source>
        <translation>&lt;toutes&gt;</translation>
    </message>
    <message>
        <source>Folder shared with FinishLynx (cancel: no folder)</source>
        <translation>Dossier partagé avec FinishLynx (annuler : aucun dossier)</translation>
    </message>
    <message>
        <source>No folder shared with FinishLynx: click to choose one</source>
        <translation>Aucun dossier partagé avec FinishLynx : cliquez pour en choisir un</translation>
    </message>
    <message>
        <source>Over Qt</source>
        <translation>À propos de Qt</translation>
    </message>
    <message>
        <source>Velmora  - Hytek</source>
        <translation>Velmora - Hytek</translation>
    </message>
    <message>
        <source>Systray</source>
        <translation>Zone de notification</translation>
    </message>
    <message>
        <source>The program will keep running in the system tray. To terminate the program, choose &lt;b&gt;Quit&lt;/b&gt; in the context menu of the system tray entry.</source>
        <translation>Le programme continue de tourner dans la zone de notification. Pour le terminer, choisissez &lt;b&gt;Quitter&lt;/b&gt; dans le menu contextuel de son icône dans la zone de notification.</translation>
    </message>
    <message>
        <source>Are you sure you want to quit VL Serial to Zentravik?</source>
        <translation>Voulez-vous vraiment quitter Velmora - Hytek ?</translation>
    </message>
    <message>
        <source>&amp;Activity</source>
        <translation>&amp;Activité</translation>
    </message>
    <message>
        <source>GNU Lesser General Public License version 3</source>
        <translation>GNU Lesser General Public License version 3</translation>
    </message>
    <message>
        <source>Unicode licence (ICU)</source>
        <translation>licence Unicode (ICU)</translation>
    </message>
    <message>
        <source>PostgreSQL licence</source>
        <translation>licence PostgreSQL</translation>
    </message>
    <message>
        <source>Apache License 2.0</source>
        <translation>Apache License 2.0</translation>
    </message>
    <message>
        <source>public domain</source>
        <translation>domaine public</translation>
    </message>
    <message>
        <source>GCC runtime libraries</source>
        <translation>bibliothèques d’exécution de GCC</translation>
    </message>
    <message>
        <source>GNU General Public License version 3 with the GCC Runtime Library Exception</source>
        <translation>GNU General Public License version 3 avec la GCC Runtime Library Exception</translation>
    </message>
    <message>
        <source>About Velmora - Hytek</source>
        <translation>À propos de Velmora - Hytek</translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation>Tous droits réservés.</translation>
    </message>
    <message>
        <source>This program uses these libraries, each under its own licence:</source>
        <translation>Ce programme utilise ces bibliothèques, chacune sous sa propre licence :</translation>
    </message>
    <message>
        <source>Qt&apos;s libraries are linked dynamically: you may replace them with your own build of the same Qt version.</source>
        <translation>Les bibliothèques de Qt sont liées dynamiquement : vous pouvez les remplacer par votre propre compilation de la même version de Qt.</translation>
    </message>
    <message>
        <source>The full licence texts, and where the sources of these libraries are: %1</source>
        <translation>Les textes complets des licences, et où trouver les sources de ces bibliothèques : %1</translation>
    </message>
    <message>
        <source>A&amp;bout Velmora - Hytek</source>
        <translation>À pro&amp;pos de Velmora - Hytek</translation>
    </message>
    <message>
        <source>Start with &amp;Windows</source>
        <translation>Démarrer avec &amp;Windows</translation>
    </message>
    <message>
        <source>Start with Windows could not be changed: %1</source>
        <translation>Démarrer avec Windows n’a pas pu être modifié : %1</translation>
    </message>
</context>
</TS>
