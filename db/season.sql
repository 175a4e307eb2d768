-- A busy outdoor season on one database server, to measure the bridge
-- against: 40 competitions, 10,000 athletes, about 3,000 heats and 25,000
-- participations. Competition 1 (the one the bridge chooses first, having the
-- smallest id) is the three-day championships: every category, heats of eight
-- lanes, distance races of up to 40 runners, relays and three combined events.
-- The other meetings are smaller, and each has a few combined events of its own.
-- Athletes start in many meetings with the same licence, as in a real season.
--
-- Load it as a superuser into an empty database made from db/schema.sql:
--   scripts/pg-cluster.sh load DIR db/season.sql
-- The data is the same at every load (fixed random seed).

SET client_min_messages = warning;
SET client_encoding = 'UTF8';

BEGIN;

SELECT setseed(0.2026);

-- fieldtype: T track, V distance in the field, H height, M combined event.
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES
    (1, '100m', 'T', 1),
    (2, '200m', 'T', 1),
    (3, '400m', 'T', 1),
    (4, '800m', 'T', 1),
    (5, '1500m', 'T', 1),
    (6, '5000m', 'T', 1),
    (7, '10000m', 'T', 1),
    (8, '110m hurdles', 'T', 1),
    (9, '100m hurdles', 'T', 1),
    (10, '400m hurdles', 'T', 1),
    (11, '3000m steeplechase', 'T', 1),
    (12, '4x100m relay', 'T', 1),
    (13, '4x400m relay', 'T', 1),
    (14, 'Long jump', 'V', 1),
    (15, 'Triple jump', 'V', 1),
    (16, 'Shot put', 'V', 1),
    (17, 'Discus throw', 'V', 1),
    (18, 'Javelin throw', 'V', 1),
    (19, 'Hammer throw', 'V', 1),
    (20, 'High jump', 'H', 1),
    (21, 'Pole vault', 'H', 1),
    (22, 'Decathlon', 'M', 10),
    (23, 'Heptathlon', 'M', 7);

-- Categories and the athletes they draw from (see "athlete_group" below).
CREATE TEMP TABLE category (
    id          integer PRIMARY KEY,
    suffix      text NOT NULL,
    gender      text NOT NULL,
    athletegroup text NOT NULL,
    weight      numeric NOT NULL    -- share of a senior field
);
INSERT INTO category VALUES
    (1, 'Men', 'M', 'senior', 1.0),
    (2, 'Women', 'W', 'senior', 1.0),
    (3, 'U20 Men', 'M', 'u20', 0.7),
    (4, 'U20 Women', 'W', 'u20', 0.7),
    (5, 'U18 Boys', 'M', 'u18', 0.6),
    (6, 'U18 Girls', 'W', 'u18', 0.6),
    (7, 'Masters Men', 'M', 'masters', 0.5),
    (8, 'Masters Women', 'W', 'masters', 0.5);

-- Disciplines as events of a category. kind: sprint (lanes), middle, long
-- (one race, entries limited to the capacity), relay, field, combined.
-- gender: only for that gender; seniors: seniors and U20 only.
CREATE TEMP TABLE discipline (
    type        integer PRIMARY KEY,
    kind        text NOT NULL,
    entries     integer NOT NULL,   -- entries of a senior field at the championships
    capacity    integer NOT NULL,   -- runners (teams) in one heat
    minutes     integer NOT NULL,   -- time a heat takes on the track
    gender      text,
    seniors     boolean NOT NULL DEFAULT false
);
INSERT INTO discipline VALUES
    (1, 'sprint', 44, 8, 5, NULL, false),
    (2, 'sprint', 34, 8, 5, NULL, false),
    (3, 'sprint', 26, 8, 6, NULL, false),
    (4, 'middle', 26, 8, 7, NULL, false),
    (5, 'middle', 30, 14, 9, NULL, false),
    (6, 'long', 42, 40, 22, NULL, false),
    (7, 'long', 42, 40, 35, NULL, true),
    (8, 'sprint', 24, 8, 5, 'M', false),
    (9, 'sprint', 24, 8, 5, 'W', false),
    (10, 'sprint', 18, 8, 6, NULL, false),
    (11, 'middle', 18, 16, 12, NULL, true),
    (12, 'relay', 12, 8, 5, NULL, false),
    (13, 'relay', 10, 8, 6, NULL, false),
    (14, 'field', 16, 16, 0, NULL, false),
    (15, 'field', 12, 16, 0, NULL, false),
    (16, 'field', 14, 16, 0, NULL, false),
    (17, 'field', 12, 16, 0, NULL, false),
    (18, 'field', 12, 16, 0, NULL, false),
    (19, 'field', 10, 16, 0, NULL, true),
    (20, 'field', 14, 16, 0, NULL, false),
    (21, 'field', 10, 16, 0, NULL, false),
    (22, 'combined', 14, 8, 6, 'M', false),
    (23, 'combined', 14, 8, 6, 'W', false);

-- The disciplines of the combined events, in the order of the two days.
CREATE TEMP TABLE combined_discipline (
    combined    integer NOT NULL,
    seqno       integer NOT NULL,
    type        integer NOT NULL,
    day         integer NOT NULL
);
INSERT INTO combined_discipline VALUES
    (22, 1, 1, 1), (22, 2, 14, 1), (22, 3, 16, 1), (22, 4, 20, 1), (22, 5, 3, 1),
    (22, 6, 8, 2), (22, 7, 17, 2), (22, 8, 21, 2), (22, 9, 18, 2), (22, 10, 5, 2),
    (23, 1, 9, 1), (23, 2, 20, 1), (23, 3, 16, 1), (23, 4, 2, 1),
    (23, 5, 14, 2), (23, 6, 18, 2), (23, 7, 4, 2);

CREATE TEMP TABLE town (id serial PRIMARY KEY, name text NOT NULL);
INSERT INTO town (name) VALUES
    ('Velmora'), ('Noorderkwartier'), ('Zuid-Oost'), ('Amersfoort'), ('Zwolle'), ('Deventer'),
    ('Enschede'), ('Hengelo'), ('Almelo'), ('Apeldoorn'), ('Arnhem'), ('Nijmegen'),
    ('Tilburg'), ('Breda'), ('Eindhoven'), ('Helmond'), ('Venlo'), ('Roermond'),
    ('Maastricht'), ('Heerlen'), ('Leiden'), ('Haarlem'), ('Alkmaar'), ('Hoorn'),
    ('Groningen'), ('Assen'), ('Emmen'), ('Leeuwarden'), ('Sneek'), ('Middelburg'),
    ('Münster'), ('Osnabrück'), ('Düsseldorf'), ('Köln'), ('Aachen'), ('Mönchengladbach'),
    ('Liège'), ('Namur'), ('Genk'), ('Hasselt'), ('Leuven'), ('Gent'),
    ('Łódź'), ('Poznań'), ('Wrocław'), ('Kraków'), ('Gdańsk'), ('Szczecin'),
    ('Tønder'), ('Malmö');

-- 150 clubs: a prefix that fits the country, then the town.
INSERT INTO teams (id, name)
SELECT n,
       CASE WHEN t.id <= 30 THEN (ARRAY['AV', 'Atletiekclub', 'AV ''t Loopt'])[1 + (n - 1) / 50]
            WHEN t.id <= 36 THEN (ARRAY['TV', 'LG', 'TuS'])[1 + (n - 1) / 50]
            WHEN t.id <= 42 THEN (ARRAY['Club Athlétique de', 'Royal Athletic', 'AC'])[1 + (n - 1) / 50]
            WHEN t.id <= 48 THEN (ARRAY['KS', 'AZS', 'MKS'])[1 + (n - 1) / 50]
            ELSE (ARRAY['IF', 'AIK', 'FIF'])[1 + (n - 1) / 50]
       END || ' ' || t.name
  FROM generate_series(1, 150) AS n
  JOIN town t ON t.id = 1 + (n - 1) % 50;

-- 10,000 athletes: three in five men; by birth year half seniors, a fifth
-- U20, some U18 and the masters. A few have no birth date on file.
CREATE TEMP TABLE athlete_group AS
SELECT n AS athlete,
       CASE WHEN n % 5 < 3 THEN 'M' ELSE 'W' END AS gender,
       CASE WHEN (n / 5) % 20 < 10 THEN 'senior'
            WHEN (n / 5) % 20 < 14 THEN 'u20'
            WHEN (n / 5) % 20 < 17 THEN 'u18'
            ELSE 'masters' END AS athletegroup
  FROM generate_series(1, 10000) AS n;

INSERT INTO athletes (id, firstname, lastname, gender, birthdate)
SELECT g.athlete,
       CASE WHEN g.gender = 'M'
            THEN (ARRAY['Daan', 'Sem', 'Thijs', 'Lucas', 'Milan', 'Jesse', 'Jonas', 'Lukas',
                        'Felix', 'Bram', 'Ruben', 'Niels', 'Tobias', 'Jakub', 'Stéphane', 'Yannick',
                        'Olivier', 'Stijn', 'Koen', 'Tomasz', 'Jörg', 'Ömer', 'Sander', 'Björn',
                        'Mathis', 'Noah', 'Finn', 'Levi', 'Luuk', 'Mees', 'Thomas', 'Julian',
                        'Kacper', 'Mateusz', 'Piotr', 'Léon', 'Maël', 'Arne', 'Søren', 'Emil'])
                 [1 + (g.athlete * 7) % 40]
            ELSE (ARRAY['Zoë', 'Anouk', 'Fleur', 'Lotte', 'Saar', 'Noémie', 'Chloé', 'Agnieszka',
                        'Zuzanna', 'Lena', 'Emma', 'Julia', 'Iris', 'Femke', 'Maud', 'Eline',
                        'Sophie', 'Tess', 'Julie', 'Lieke', 'Roos', 'Isa', 'Mila', 'Nina',
                        'Hannah', 'Marie', 'Léa', 'Inès', 'Maja', 'Zofia', 'Astrid', 'Ingrid',
                        'Elin', 'Sanne', 'Esmée', 'Loïs', 'Merel', 'Britt', 'Jasmijn', 'Yara'])
                 [1 + (g.athlete * 11) % 40]
       END,
       (ARRAY['de Vries', 'Jansen', 'van den Berg', 'Bakker', 'Visser', 'Smit', 'Meijer', 'de Boer',
              'Mulder', 'de Groot', 'Bos', 'Vos', 'Peters', 'Hendriks', 'van Leeuwen', 'Dekker',
              'Brouwer', 'de Wit', 'Dijkstra', 'Smits', 'de Graaf', 'van der Meer', 'van der Linden',
              'Kok', 'Jacobs', 'de Haan', 'Vermeulen', 'van den Heuvel', 'van der Veen', 'van den Broek',
              'Schäfer', 'Weiß', 'Krüger', 'Müller-Lüdenscheidt', 'Schröder', 'Hoffmann', 'Wagner',
              'Becker', 'Schulz', 'Koch', 'Dvořák', 'Wiśniewski', 'Żółkiewski', 'Szymański',
              'Kowalczyk', 'Wójcik', 'Kamińska', 'Nowak', 'Lefèvre', 'Dubois', 'Dupont', 'Lambert',
              'Peeters', 'Janssens', 'Maes', 'Claes', 'Ødegård', 'Çelik', 'Andersson', 'Nielsen'])
           [1 + (g.athlete * 13 + g.athlete / 61) % 60],
       g.gender,
       CASE WHEN g.athlete % 997 = 0 THEN NULL
            ELSE make_date(CASE g.athletegroup
                               WHEN 'senior' THEN 1988 + g.athlete % 18
                               WHEN 'u20' THEN 2007 + g.athlete % 2
                               WHEN 'u18' THEN 2009 + g.athlete % 2
                               ELSE 1956 + g.athlete % 35 END,
                           1 + g.athlete % 12, 1 + (g.athlete * 3) % 28)
       END
  FROM athlete_group g;

-- One licence per athlete (id = athlete), for one of the clubs. Dutch
-- licences are numbers; the German, Belgian and Polish federations put letters
-- in theirs. Every 499th athlete runs as a guest without a licence.
INSERT INTO licenses (id, athlete, team, licensenumber)
SELECT n, n, 1 + (n * 31) % 150,
       CASE n % 25
           WHEN 0 THEN 'D-0' || (400000 + n * 7)::text
           WHEN 1 THEN 'D-0' || (500000 + n * 7)::text
           WHEN 2 THEN 'BE2' || lpad((n % 10000)::text, 4, '0')
           WHEN 3 THEN 'PL44' || (10000 + n * 3)::text
           ELSE (1000000 + (n * 37) % 900000)::text
       END
  FROM generate_series(1, 10000) AS n
 WHERE n % 499 <> 0;

-- The athletes a category draws its entries from, numbered from 0.
CREATE TEMP TABLE pool AS
SELECT c.id AS category,
       (row_number() OVER (PARTITION BY c.id ORDER BY g.athlete) - 1)::integer AS idx,
       g.athlete
  FROM category c
  JOIN athlete_group g ON g.gender = c.gender AND g.athletegroup = c.athletegroup;
CREATE INDEX ON pool (category, idx);
CREATE TEMP TABLE pool_size AS
SELECT category, count(*)::integer AS size FROM pool GROUP BY category;

-- 40 competitions over the summer. Competition 1 is the championships.
INSERT INTO competitions (id, name, startdate, enddate, venue)
SELECT n,
       CASE WHEN n = 1 THEN 'Velmora Championships 2026'
            WHEN n % 4 = 0 THEN 'Clubkampioenschappen ' || (SELECT name FROM teams WHERE id = n)
            WHEN n % 4 = 1 THEN 'Youth Games ' || t.name || ' 2026'
            WHEN n % 4 = 2 THEN 'Open meeting ' || t.name || ' 2026'
            ELSE 'Masters & Open ' || t.name || ' 2026'
       END,
       date '2026-04-18' + ((n * 37) % 150),
       date '2026-04-18' + ((n * 37) % 150) + CASE WHEN n = 1 THEN 2 WHEN n % 5 = 0 THEN 1 ELSE 0 END,
       'Sportpark ' || t.name
  FROM generate_series(1, 40) AS n
  JOIN town t ON t.id = 1 + (n * 7) % 50;

-- What each meeting offers: categories, the share of the disciplines it
-- holds, the size of its fields and its combined events.
CREATE TEMP TABLE profile AS
SELECT c.id AS competition,
       CASE WHEN c.id = 1 THEN ARRAY[1, 2, 3, 4, 5, 6, 7, 8]
            WHEN c.id % 4 = 1 THEN ARRAY[3, 4, 5, 6]
            WHEN c.id % 4 = 3 THEN ARRAY[1, 2, 7, 8]
            WHEN c.id % 4 = 2 THEN ARRAY[1, 2, 3, 4]
            ELSE ARRAY[1, 2, 5, 6] END AS categories,
       CASE WHEN c.id = 1 THEN 1.0 ELSE 0.35 END AS share,
       CASE WHEN c.id = 1 THEN 1.0 ELSE 0.58 + 0.3 * random() END AS size
  FROM competitions c;

-- Each slot is one participation: a heat, its lane (or start position) and
-- the athletes (four for a relay team, in running order).
CREATE TEMP TABLE slot (
    participation   serial PRIMARY KEY,
    competition     integer NOT NULL,
    heat            integer NOT NULL,
    lane            integer NOT NULL,
    runners         integer[] NOT NULL
);

-- Rounds with their place in the day: level 1 first rounds, 2 semi-finals,
-- 3 finals; combined-event rounds have a fixed day and order.
CREATE TEMP TABLE round_plan (
    round       integer PRIMARY KEY,
    competition integer NOT NULL,
    level       integer NOT NULL,
    minutes     integer NOT NULL,
    field       boolean NOT NULL,
    combinedday integer,
    combinedseq integer
);

CREATE FUNCTION pg_temp.athlete_at(p_category integer, p_start integer, p_index integer)
RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT p.athlete FROM pool p, pool_size s
     WHERE s.category = p_category AND p.category = p_category
       AND p.idx = (p_start + p_index) % s.size
$$;

-- Adds one round with its heats; entrants 0 .. p_entries - 1 of the event
-- are spread over the heats the way seeding does (entrant i to heat i mod h).
CREATE FUNCTION pg_temp.add_round(p_competition integer, p_event integer, p_seqno integer,
                                  p_name text, p_combinedtype integer, p_entries integer,
                                  p_capacity integer, p_level integer, p_minutes integer,
                                  p_field boolean, p_relay boolean, p_category integer,
                                  p_start integer, p_combinedday integer, p_combinedseq integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    new_round integer;
    new_heat integer;
    heat_count integer := greatest(1, ceil(p_entries::numeric / p_capacity)::integer);
    in_heat integer;
    first_lane integer;
    entrant integer;
    legs integer[];
BEGIN
    INSERT INTO rounds (event, seqno, name, combinedeventtype)
    VALUES (p_event, p_seqno, p_name, p_combinedtype) RETURNING id INTO new_round;
    INSERT INTO round_plan VALUES (new_round, p_competition, p_level, p_minutes, p_field,
                                   p_combinedday, p_combinedseq);
    FOR h IN 1 .. heat_count LOOP
        INSERT INTO heats (round, seqno) VALUES (new_round, h) RETURNING id INTO new_heat;
        in_heat := (p_entries - h) / heat_count + 1;
        -- Eight lanes are filled from the middle out; bigger fields line up 1, 2, 3...
        first_lane := CASE WHEN p_capacity = 8 THEN 1 + (8 - in_heat) / 2 ELSE 1 END;
        FOR k IN 0 .. in_heat - 1 LOOP
            entrant := h - 1 + k * heat_count;
            IF p_relay THEN
                legs := ARRAY[pg_temp.athlete_at(p_category, p_start, entrant * 4),
                              pg_temp.athlete_at(p_category, p_start, entrant * 4 + 1),
                              pg_temp.athlete_at(p_category, p_start, entrant * 4 + 2),
                              pg_temp.athlete_at(p_category, p_start, entrant * 4 + 3)];
            ELSE
                legs := ARRAY[pg_temp.athlete_at(p_category, p_start, entrant)];
            END IF;
            INSERT INTO slot (competition, heat, lane, runners)
            VALUES (p_competition, new_heat, first_lane + k, legs);
        END LOOP;
    END LOOP;
END
$$;

-- Events, rounds, heats and participations of every competition.
DO $$
DECLARE
    p record;
    d record;
    c record;
    cd record;
    event_seqno integer;
    new_event integer;
    entries integer;
    heats_first integer;
    start integer;
    single_name text;
    combined_events integer;
BEGIN
    FOR p IN SELECT * FROM profile ORDER BY competition LOOP
        event_seqno := 0;
        combined_events := 0;
        FOR d IN SELECT * FROM discipline ORDER BY type LOOP
            FOR c IN SELECT * FROM category WHERE id = ANY (p.categories) ORDER BY id LOOP
                CONTINUE WHEN d.gender IS NOT NULL AND d.gender <> c.gender;
                CONTINUE WHEN d.seniors AND c.athletegroup NOT IN ('senior', 'u20');
                IF d.kind = 'combined' THEN
                    -- Championships: three combined events; other meetings one to three.
                    CONTINUE WHEN combined_events >= CASE WHEN p.competition = 1 THEN 3
                                                          ELSE 1 + p.competition % 3 END;
                    combined_events := combined_events + 1;
                ELSE
                    CONTINUE WHEN random() >= p.share;
                END IF;

                entries := greatest(3, round(d.entries * c.weight * p.size * (0.75 + 0.5 * random()))::integer);
                start := floor(random() * 100000)::integer;
                event_seqno := event_seqno + 1;
                INSERT INTO events (competition, seqno, name, type)
                VALUES (p.competition, event_seqno,
                        (SELECT name FROM eventtypes WHERE id = d.type) || ' ' || c.suffix, d.type)
                RETURNING id INTO new_event;

                -- A single round is a final, now and then named "*" or left unnamed.
                single_name := CASE WHEN random() < 0.1 THEN '*' WHEN random() < 0.05 THEN '' ELSE 'Final' END;

                IF d.kind = 'combined' THEN
                    FOR cd IN SELECT x.*, t.fieldtype, t.name AS typename
                                FROM combined_discipline x JOIN eventtypes t ON t.id = x.type
                               WHERE x.combined = d.type ORDER BY x.seqno LOOP
                        PERFORM pg_temp.add_round(p.competition, new_event, cd.seqno, cd.typename, cd.type,
                                                  entries,
                                                  CASE WHEN cd.fieldtype = 'T' AND cd.type NOT IN (4, 5) THEN 8 ELSE 20 END,
                                                  0, CASE WHEN cd.type IN (4, 5) THEN 8 ELSE 6 END,
                                                  cd.fieldtype <> 'T', false, c.id, start, cd.day, cd.seqno);
                    END LOOP;
                ELSIF d.kind = 'field' THEN
                    IF entries > d.capacity THEN
                        PERFORM pg_temp.add_round(p.competition, new_event, 1, 'Qualification', NULL, entries,
                                                  (entries + 1) / 2, 1, 0, true, false, c.id, start, NULL, NULL);
                        PERFORM pg_temp.add_round(p.competition, new_event, 2, 'Final', NULL, 12,
                                                  12, 3, 0, true, false, c.id, start, NULL, NULL);
                    ELSE
                        PERFORM pg_temp.add_round(p.competition, new_event, 1, single_name, NULL, entries,
                                                  d.capacity, 3, 0, true, false, c.id, start, NULL, NULL);
                    END IF;
                ELSIF d.kind = 'long' OR entries <= d.capacity THEN
                    -- Distance races are one race, with the entries limited to what the track holds.
                    PERFORM pg_temp.add_round(p.competition, new_event, 1, single_name, NULL,
                                              least(entries, d.capacity), d.capacity, 3, d.minutes,
                                              false, d.kind = 'relay', c.id, start, NULL, NULL);
                ELSE
                    heats_first := ceil(entries::numeric / d.capacity)::integer;
                    PERFORM pg_temp.add_round(p.competition, new_event, 1, 'Heats', NULL, entries,
                                              d.capacity, 1, d.minutes, false, d.kind = 'relay', c.id, start,
                                              NULL, NULL);
                    IF heats_first >= 4 THEN
                        PERFORM pg_temp.add_round(p.competition, new_event, 2, 'Semi-final', NULL,
                                                  2 * d.capacity, d.capacity, 2, d.minutes, false,
                                                  d.kind = 'relay', c.id, start, NULL, NULL);
                        PERFORM pg_temp.add_round(p.competition, new_event, 3, 'Final', NULL, d.capacity,
                                                  d.capacity, 3, d.minutes, false, d.kind = 'relay', c.id,
                                                  start, NULL, NULL);
                    ELSE
                        PERFORM pg_temp.add_round(p.competition, new_event, 2, 'Final', NULL, d.capacity,
                                                  d.capacity, 3, d.minutes, false, d.kind = 'relay', c.id,
                                                  start, NULL, NULL);
                    END IF;
                END IF;
            END LOOP;
        END LOOP;
    END LOOP;
END
$$;

-- The time table. Track heats follow one another from 09:00 into the
-- evening, first rounds before semi-finals before finals; field events run
-- beside them on two sites, one starting every 20 minutes; combined events
-- keep their own two days, one discipline an hour. A meeting takes as many
-- days as its heats need.
DO $$
DECLARE
    comp record;
    r record;
    h record;
    track_at timestamp;
    field_at timestamp;
    first_day timestamp;
BEGIN
    FOR comp IN SELECT id, startdate FROM competitions ORDER BY id LOOP
        first_day := comp.startdate + time '09:00';
        track_at := first_day;
        field_at := first_day + interval '30 minutes';
        FOR r IN SELECT rp.*, rounds.event, rounds.seqno
                   FROM round_plan rp JOIN rounds ON rounds.id = rp.round
                  WHERE rp.competition = comp.id AND rp.combinedday IS NULL
                  ORDER BY rp.level, rounds.event, rounds.seqno LOOP
            IF r.field THEN
                IF field_at::time > time '19:30' THEN
                    field_at := date_trunc('day', field_at) + interval '1 day 09:30';
                END IF;
                UPDATE rounds SET timescheduled = field_at WHERE id = r.round;
                UPDATE heats SET timescheduled = field_at WHERE round = r.round;
                field_at := field_at + interval '20 minutes';
            ELSE
                IF track_at::time > time '20:30' THEN
                    track_at := date_trunc('day', track_at) + interval '1 day 09:00';
                END IF;
                UPDATE rounds SET timescheduled = track_at WHERE id = r.round;
                FOR h IN SELECT id FROM heats WHERE round = r.round ORDER BY seqno LOOP
                    UPDATE heats SET timescheduled = track_at WHERE id = h.id;
                    track_at := track_at + make_interval(mins => r.minutes);
                END LOOP;
            END IF;
        END LOOP;

        -- Combined events: day 1 and day 2, each discipline an hour after the
        -- last; two combined events on the same day start 20 minutes apart.
        FOR r IN SELECT rp.*, rounds.event
                   FROM round_plan rp JOIN rounds ON rounds.id = rp.round
                  WHERE rp.competition = comp.id AND rp.combinedday IS NOT NULL LOOP
            track_at := first_day + make_interval(days => r.combinedday - 1)
                        + make_interval(mins => 60 * (r.combinedseq - CASE WHEN r.combinedday = 1 THEN 1
                                                                            ELSE 1 + (SELECT max(seqno) FROM combined_discipline x
                                                                                       WHERE x.day = 1 AND x.combined =
                                                                                             (SELECT type FROM events WHERE id = r.event)) END))
                        + make_interval(mins => 20 * ((SELECT seqno FROM events WHERE id = r.event) % 3));
            UPDATE rounds SET timescheduled = track_at WHERE id = r.round;
            FOR h IN SELECT id FROM heats WHERE round = r.round ORDER BY seqno LOOP
                UPDATE heats SET timescheduled = track_at WHERE id = h.id;
                track_at := track_at + make_interval(mins => r.minutes);
            END LOOP;
        END LOOP;
    END LOOP;
END
$$;

-- Sessions: a morning and an afternoon for every day that has rounds.
INSERT INTO sessions (competition, name, date)
SELECT DISTINCT e.competition,
       to_char(r.timescheduled, 'FMDay') || CASE WHEN r.timescheduled::time < time '13:00' THEN ' morning' ELSE ' afternoon' END,
       date_trunc('day', r.timescheduled) + CASE WHEN r.timescheduled::time < time '13:00' THEN time '09:00' ELSE time '13:00' END
  FROM rounds r JOIN events e ON e.id = r.event;

UPDATE rounds SET session = s.id
  FROM events e, sessions s
 WHERE e.id = rounds.event AND s.competition = e.competition
   AND s.date = date_trunc('day', rounds.timescheduled)
                + CASE WHEN rounds.timescheduled::time < time '13:00' THEN time '09:00' ELSE time '13:00' END;

-- An athlete's entry in a meeting: one competitor with that meeting's bib.
-- Bibs count from 101; now and then one is still empty or carries a letter.
INSERT INTO competitors (competition, athlete, license, bib)
SELECT e.competition, e.athlete, l.id,
       CASE WHEN e.rank % 311 = 0 THEN ''
            WHEN e.rank % 257 = 0 THEN 'A' || (100 + e.rank)::text
            ELSE (100 + e.rank)::text END
  FROM (SELECT competition, athlete,
               row_number() OVER (PARTITION BY competition ORDER BY athlete) AS rank
          FROM (SELECT DISTINCT s.competition, unnest(s.runners) AS athlete FROM slot s) AS entered) AS e
  LEFT JOIN licenses l ON l.athlete = e.athlete
 ORDER BY e.competition, e.rank;

INSERT INTO participations (id, heat, laneorder, initialorder)
SELECT participation, heat, lane, lane FROM slot ORDER BY participation;

INSERT INTO participants (participation, competitor, seqno)
SELECT s.participation, c.id, leg.seqno
  FROM slot s
 CROSS JOIN LATERAL unnest(s.runners) WITH ORDINALITY AS leg (athlete, seqno)
  JOIN competitors c ON c.competition = s.competition AND c.athlete = leg.athlete
 ORDER BY s.participation, leg.seqno;

-- Later inserts draw ids after the season's own.
DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['competitions', 'sessions', 'eventtypes', 'events', 'rounds',
                             'heats', 'teams', 'athletes', 'licenses', 'competitors',
                             'participations', 'participants'] LOOP
        EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, ''id''), '
                       '(SELECT coalesce(max(id), 0) + 1 FROM %I), false)', t, t);
    END LOOP;
END
$$;

COMMIT;

ANALYZE;
