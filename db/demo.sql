-- A demo meeting to run the bridge against: the two-day "Velmora Open 2026",
-- last year's edition (which used the same event numbers), and the autumn
-- club championships that have been created but not planned yet.
-- Load it as a superuser into a database made from db/schema.sql.
--
-- Ids are chosen so they read: events 1EE/2EE by competition, rounds
-- event * 100 + round number, heats round * 10 + heat number, competitors
-- 1000/2000 + athlete id. So event 3, round 1, heat 2 of the 2026 meeting
-- is heat 203012.

SET client_min_messages = warning;
SET client_encoding = 'UTF8';

BEGIN;

INSERT INTO competitions (id, name, startdate, enddate, venue) VALUES
    (1, 'Velmora Open 2025', '2025-06-14', '2025-06-15', 'Sportpark De Velmolen, Velmora'),
    (2, 'Velmora Open 2026', '2026-06-13', '2026-06-14', 'Sportpark De Velmolen, Velmora'),
    (3, 'Clubkampioenschappen AV Velmora 2026', '2026-09-05', '2026-09-05', 'Sportpark De Velmolen, Velmora');

INSERT INTO sessions (id, competition, name, date) VALUES
    (11, 1, 'Zaterdag', '2025-06-14 10:00'),
    (12, 1, 'Zondag', '2025-06-15 10:00'),
    (21, 2, 'Zaterdag ochtend', '2026-06-13 09:00'),
    (22, 2, 'Zaterdag middag', '2026-06-13 13:00'),
    (23, 2, 'Zondag', '2026-06-14 09:30');

-- fieldtype: T track, V distance in the field (jumps and throws), H height,
-- M combined event.
INSERT INTO eventtypes (id, name, fieldtype, combinedeventsquantity) VALUES
    (1, '100m', 'T', 1),
    (2, '200m', 'T', 1),
    (3, '400m', 'T', 1),
    (4, '1500m', 'T', 1),
    (5, '110m hurdles', 'T', 1),
    (6, '100m hurdles', 'T', 1),
    (7, '400m hurdles', 'T', 1),
    (8, '800m', 'T', 1),
    (9, '4x100m relay', 'T', 1),
    (10, 'Long jump', 'V', 1),
    (11, 'Shot put', 'V', 1),
    (12, 'Discus throw', 'V', 1),
    (13, 'Javelin throw', 'V', 1),
    (14, 'High jump', 'H', 1),
    (15, 'Pole vault', 'H', 1),
    (16, 'Decathlon', 'M', 10),
    (17, 'Heptathlon', 'M', 7),
    (18, 'Triple jump', 'V', 1);

INSERT INTO teams (id, name) VALUES
    (1, 'AV Velmora'),
    (2, 'Atletiekclub Noorderkwartier'),
    (3, 'AV Zuid-Oost'),
    (4, 'TV Münster-Süd'),
    (5, 'KS Łódź Północ'),
    (6, 'Club Athlétique de Liège');

INSERT INTO athletes (id, firstname, lastname, gender, birthdate) VALUES
    -- sprinters
    (1, 'Daan', 'de Vries', 'M', '2001-03-14'),
    (2, 'Sem', 'Jansen', 'M', '2003-07-02'),
    (3, 'Thijs', 'van den Berg', 'M', '1999-11-23'),
    (4, 'Lucas', 'Bakker', 'M', '2002-05-09'),
    (5, 'Milan', 'Visser', 'M', '2004-01-30'),
    (6, 'Jesse', 'Smit', 'M', '2000-08-17'),
    (7, 'Jonas', 'Schäfer', 'M', '2001-09-05'),
    (8, 'Lukas', 'Weiß', 'M', '2003-02-11'),
    (9, 'Felix', 'Krüger', 'M', '1998-12-01'),
    (10, 'Łukasz', 'Dvořák', 'M', '2000-04-27'),
    (11, 'Paweł', 'Wiśniewski', 'M', '2002-10-08'),
    (12, 'Mateusz', 'Żółkiewski', 'M', '2001-06-19'),
    -- decathletes
    (13, 'Bram', 'Mulder', 'M', '1997-02-03'),
    (14, 'Ruben', 'Meijer', 'M', '1999-05-21'),
    (15, 'Niels', 'de Graaf', 'M', '1998-08-30'),
    (16, 'Tobias', 'Müller-Lüdenscheidt', 'M', '1996-11-12'),
    (17, 'Jakub', 'Szymański', 'M', '2000-03-03'),
    (18, 'Stéphane', 'Lefèvre', 'M', '1997-07-07'),
    -- middle distance and jumps
    (19, 'Yannick', 'Peeters', 'M', '2001-01-15'),
    (20, 'Olivier', 'Dubois', 'M', '1999-09-09'),
    (21, 'Stijn', 'de Wit', 'M', '2002-12-24'),
    (22, 'Koen', 'van Dijk', 'M', '1995-04-04'),
    (23, 'Tomasz', 'Kowalczyk', 'M', '1998-05-05'),
    (24, 'Jörg', 'Schröder', 'M', '1994-10-10'),
    (25, 'Ömer', 'Çelik', 'M', '2003-03-23'),
    (26, 'Sander', 'Hendriks', 'M', '2004-06-06'),
    -- women
    (27, 'Zoë', 'Müller', 'W', '2005-02-14'),
    (28, 'Anouk', 'de Jong', 'W', '2004-07-21'),
    (29, 'Fleur', 'Bos', 'W', '2003-03-03'),
    (30, 'Lotte', 'van Leeuwen', 'W', '2005-11-11'),
    (31, 'Saar', 'Dekker', 'W', '2006-01-09'),
    (32, 'Noémie', 'Lambert', 'W', '2004-04-14'),
    (33, 'Chloé', 'Dupont', 'W', '2003-08-08'),
    (34, 'Agnieszka', 'Wójcik', 'W', '2005-05-25'),
    (35, 'Zuzanna', 'Kamińska', 'W', '2004-09-19'),
    (36, 'Lena', 'Hoffmann', 'W', '2006-02-28'),
    (37, 'Emma', 'de Boer', 'W', '2005-12-12'),
    (38, 'Julia', 'Vermeulen', 'W', '2004-10-30'),
    -- a guest runner without a licence, birth date not given
    (39, 'Björn', 'Ødegård', 'M', NULL),
    -- heptathletes of 2025
    (40, 'Iris', 'Kuipers', 'W', '2002-02-02'),
    (41, 'Femke', 'Willems', 'W', '2001-05-05'),
    (42, 'Maud', 'Jacobs', 'W', '2002-09-09'),
    (43, 'Eline', 'Hermans', 'W', '2000-03-13'),
    -- a junior whose club licence number is short enough to be taken for a bib
    (44, 'Kees', 'Brouwer', 'M', '2008-04-18');

-- Dutch licences are numbers; the German, Polish and Belgian federations
-- put letters in theirs.
INSERT INTO licenses (id, athlete, team, licensenumber) VALUES
    (1, 1, 1, '1534872'), (2, 2, 1, '1602245'), (3, 3, 1, '1398810'),
    (4, 4, 2, '1577301'), (5, 5, 2, '1688420'), (6, 6, 2, '1455019'),
    (7, 7, 4, 'D-0451762'), (8, 8, 4, 'D-0533187'), (9, 9, 4, 'D-0398254'),
    (10, 10, 5, 'PL4471023'), (11, 11, 5, 'PL4480117'), (12, 12, 5, 'PL4469901'),
    (13, 13, 1, '1287734'), (14, 14, 2, '1369902'), (15, 15, 3, '1310456'),
    (16, 16, 4, 'D-0287745'), (17, 17, 5, 'PL4390566'), (18, 18, 6, 'BE20345'),
    (19, 19, 6, 'BE21877'), (20, 20, 6, 'BE19620'), (21, 21, 3, '1601178'),
    (22, 22, 1, '1150993'), (23, 23, 5, 'PL4412870'), (24, 24, 4, 'D-0199342'),
    (25, 25, 4, 'D-0610024'), (26, 26, 2, '1723390'),
    (27, 27, 4, 'D-0644518'), (28, 28, 1, '1645521'), (29, 29, 1, '1598837'),
    (30, 30, 2, '1702264'), (31, 31, 2, '1755090'), (32, 32, 6, 'BE23318'),
    (33, 33, 6, 'BE22804'), (34, 34, 5, 'PL4521773'), (35, 35, 5, 'PL4533018'),
    (36, 36, 4, 'D-0702211'), (37, 37, 3, '1689930'), (38, 38, 3, '1633475'),
    (40, 40, 3, '1499021'), (41, 41, 1, '1502284'), (42, 42, 2, '1560017'),
    (43, 43, 3, '0987654'), (44, 44, 1, '12');

-- 2025: a national meeting, numbers only on bibs and licences.
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (1001, 1, 1, 1, '11'), (1002, 1, 2, 2, '12'), (1003, 1, 3, 3, '13'),
    (1004, 1, 4, 4, '14'), (1005, 1, 5, 5, '15'), (1006, 1, 6, 6, '16'),
    (1013, 1, 13, 13, '21'), (1014, 1, 14, 14, '22'), (1015, 1, 15, 15, '23'),
    (1021, 1, 21, 21, '31'), (1022, 1, 22, 22, '32'), (1026, 1, 26, 26, '33'),
    (1028, 1, 28, 28, '41'), (1029, 1, 29, 29, '42'), (1030, 1, 30, 30, '43'),
    (1031, 1, 31, 31, '44'), (1037, 1, 37, 37, '45'), (1038, 1, 38, 38, '46'),
    (1040, 1, 40, 40, '51'), (1041, 1, 41, 41, '52'), (1042, 1, 42, 42, '53'),
    (1043, 1, 43, 43, '54'), (1044, 1, 44, 44, '17');

-- 2026: clubs from abroad, a bib with a letter, a late entry whose bib is
-- still empty, one not assigned at all, and a guest without a licence.
INSERT INTO competitors (id, competition, athlete, license, bib) VALUES
    (2001, 2, 1, 1, '101'), (2002, 2, 2, 2, '102'), (2003, 2, 3, 3, '103'),
    (2004, 2, 4, 4, '104'), (2005, 2, 5, 5, '105'), (2006, 2, 6, 6, '106'),
    (2007, 2, 7, 7, '107'), (2008, 2, 8, 8, '108'), (2009, 2, 9, 9, '109'),
    (2010, 2, 10, 10, '110'), (2011, 2, 11, 11, '111'), (2012, 2, 12, 12, 'A12'),
    (2013, 2, 13, 13, '201'), (2014, 2, 14, 14, '202'), (2015, 2, 15, 15, '203'),
    (2016, 2, 16, 16, '204'), (2017, 2, 17, 17, '205'), (2018, 2, 18, 18, '206'),
    (2019, 2, 19, 19, '301'), (2020, 2, 20, 20, '302'), (2021, 2, 21, 21, '303'),
    (2022, 2, 22, 22, '304'), (2023, 2, 23, 23, '305'), (2024, 2, 24, 24, ''),
    (2025, 2, 25, 25, '311'), (2026, 2, 26, 26, '312'),
    (2027, 2, 27, 27, '401'), (2028, 2, 28, 28, '402'), (2029, 2, 29, 29, '403'),
    (2030, 2, 30, 30, '404'), (2031, 2, 31, 31, '405'), (2032, 2, 32, 32, '406'),
    (2033, 2, 33, 33, '407'), (2034, 2, 34, 34, '408'), (2035, 2, 35, 35, '409'),
    (2036, 2, 36, 36, NULL), (2037, 2, 37, 37, '411'), (2038, 2, 38, 38, '412'),
    (2039, 2, 39, NULL, 'G1');

INSERT INTO events (id, competition, seqno, name, type) VALUES
    (101, 1, 1, '100-m Men', 1),
    (102, 1, 2, '200m Women', 2),
    (103, 1, 3, '100m', 1),
    (104, 1, 4, '4x100m Relay Men', 9),
    (105, 1, 5, 'Heptathlon', 17),
    (106, 1, 6, 'Triple jump Men', 18),
    (201, 2, 1, '100-m Men', 1),
    (202, 2, 2, '200m Women', 2),
    (203, 2, 3, '100m', 1),
    (204, 2, 4, '4x100m Relay Men', 9),
    (205, 2, 5, 'Decathlon', 16),
    (206, 2, 6, 'Long jump Women', 10),
    (207, 2, 7, 'High jump Men', 14),
    (208, 2, 8, '1500m', 4),
    (209, 2, 9, '400-m Hurdles Women', 7);

INSERT INTO rounds (id, event, seqno, name, session, timescheduled, combinedeventtype) VALUES
    -- 2025
    (10101, 101, 1, 'Heats', 11, '2025-06-14 10:30', NULL),
    (10102, 101, 2, 'Final', 11, '2025-06-14 15:00', NULL),
    (10201, 102, 1, '', 11, '2025-06-14 14:00', NULL),
    (10301, 103, 1, 'Final', 11, '2025-06-14 11:00', NULL),
    (10401, 104, 1, '*', 12, '2025-06-15 14:00', NULL),
    (10501, 105, 1, '100m hurdles', 11, '2025-06-14 10:00', 6),
    (10502, 105, 2, 'High jump', 11, '2025-06-14 11:15', 14),
    (10503, 105, 3, 'Shot put', 11, '2025-06-14 13:30', 11),
    (10504, 105, 4, '200m', 11, '2025-06-14 16:30', 2),
    (10505, 105, 5, 'Long jump', 12, '2025-06-15 10:00', 10),
    (10506, 105, 6, 'Javelin throw', 12, '2025-06-15 12:30', 13),
    (10507, 105, 7, '800m', 12, '2025-06-15 15:30', 8),
    (10601, 106, 1, 'Final', 12, '2025-06-15 11:00', NULL),
    -- 2026
    (20101, 201, 1, 'Heats', 21, '2026-06-13 09:30', NULL),
    (20102, 201, 2, 'B-final', 22, '2026-06-13 15:00', NULL),
    (20103, 201, 3, 'A-final', 22, '2026-06-13 15:10', NULL),
    (20201, 202, 1, '', 22, '2026-06-13 13:30', NULL),
    (20301, 203, 1, 'Final', 21, '2026-06-13 11:00', NULL),
    (20401, 204, 1, '*', 22, '2026-06-13 16:30', NULL),
    (20501, 205, 1, '100m', 21, '2026-06-13 09:00', 1),
    (20502, 205, 2, 'Long jump', 21, '2026-06-13 10:00', 10),
    (20503, 205, 3, 'Shot put', 21, '2026-06-13 11:30', 11),
    (20504, 205, 4, 'High jump', 22, '2026-06-13 13:30', 14),
    (20505, 205, 5, '400m', 22, '2026-06-13 17:00', 3),
    (20506, 205, 6, '110m hurdles', 23, '2026-06-14 09:30', 5),
    (20507, 205, 7, 'Discus throw', 23, '2026-06-14 10:30', 12),
    (20508, 205, 8, 'Pole vault', 23, '2026-06-14 12:00', 15),
    (20509, 205, 9, 'Javelin throw', 23, '2026-06-14 15:00', 13),
    (20510, 205, 10, '1500m', 23, '2026-06-14 17:00', 4),
    (20601, 206, 1, 'Final', 22, '2026-06-13 14:00', NULL),
    (20701, 207, 1, 'Final', 23, '2026-06-14 13:00', NULL),
    (20801, 208, 1, '-', 23, '2026-06-14 11:30', NULL),
    (20901, 209, 1, 'Final', 23, '2026-06-14 14:30', NULL);

-- One heat per round unless listed twice; sprint heats seven minutes apart.
INSERT INTO heats (id, round, seqno, timescheduled)
SELECT rounds.id * 10 + 1, rounds.id, 1, rounds.timescheduled FROM rounds;
INSERT INTO heats (id, round, seqno, timescheduled)
SELECT rounds.id * 10 + 2, rounds.id, 2, rounds.timescheduled + interval '7 minutes'
  FROM rounds WHERE rounds.id IN (10101, 10301, 20101, 20201, 20301);

-- A participation per competitor, in consecutive lanes from first_lane.
CREATE FUNCTION pg_temp.fill(p_heat integer, p_first_lane integer, VARIADIC p_competitors integer[])
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    lane integer := p_first_lane;
    competitor integer;
    new_participation integer;
BEGIN
    FOREACH competitor IN ARRAY p_competitors LOOP
        INSERT INTO participations (heat, laneorder, initialorder)
        VALUES (p_heat, lane, lane) RETURNING id INTO new_participation;
        INSERT INTO participants (participation, competitor, seqno)
        VALUES (new_participation, competitor, 1);
        lane := lane + 1;
    END LOOP;
END
$$;

-- One relay team in one lane, its runners in running order.
CREATE FUNCTION pg_temp.relay(p_heat integer, p_lane integer, VARIADIC p_runners integer[])
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    new_participation integer;
BEGIN
    INSERT INTO participations (heat, laneorder, initialorder)
    VALUES (p_heat, p_lane, p_lane) RETURNING id INTO new_participation;
    FOR leg IN 1 .. array_length(p_runners, 1) LOOP
        INSERT INTO participants (participation, competitor, seqno)
        VALUES (new_participation, p_runners[leg], leg);
    END LOOP;
END
$$;

-- 2025
SELECT pg_temp.fill(101011, 3, 1001, 1004, 1002, 1005);          -- 100-m Men heats
SELECT pg_temp.fill(101012, 3, 1003, 1006, 1014, 1015);
SELECT pg_temp.fill(101021, 2, 1005, 1002, 1004, 1001, 1003, 1006);  -- final
SELECT pg_temp.fill(102011, 3, 1028, 1029, 1030, 1031, 1038);    -- 200m Women
SELECT pg_temp.fill(103011, 2, 1028, 1030, 1037, 1040);          -- 100m
SELECT pg_temp.fill(103012, 3, 1029, 1031, 1038);
SELECT pg_temp.relay(104011, 4, 1001, 1002, 1003, 1013);         -- relay
SELECT pg_temp.relay(104011, 5, 1004, 1005, 1006, 1014);
SELECT pg_temp.fill(heat, 3, 1040, 1041, 1042, 1043)             -- heptathlon
  FROM generate_series(105011, 105071, 10) AS heat;
SELECT pg_temp.fill(106011, 1, 1002, 1004, 1021, 1022, 1026);    -- triple jump

-- 2026
SELECT pg_temp.fill(201011, 2, 2003, 2005, 2001, 2007, 2010, 2012);  -- 100-m Men heats
SELECT pg_temp.fill(201012, 2, 2006, 2008, 2004, 2011, 2002, 2009);
SELECT pg_temp.fill(201021, 3, 2003, 2006, 2008, 2011);              -- B-final
SELECT pg_temp.fill(201031, 1, 2012, 2009, 2007, 2001, 2004, 2010, 2002, 2005);  -- A-final
SELECT pg_temp.fill(202011, 2, 2028, 2030, 2032, 2034, 2027);        -- 200m Women
SELECT pg_temp.fill(202012, 2, 2029, 2031, 2033, 2035, 2037);
SELECT pg_temp.fill(203011, 1, 2028, 2030, 2032, 2034, 2036, 2038);  -- 100m
SELECT pg_temp.fill(203012, 2, 2033, 2029, 2027, 2035, 2031, 2037);
SELECT pg_temp.relay(204011, 3, 2004, 2005, 2006, 2014);             -- relay
SELECT pg_temp.relay(204011, 4, 2001, 2002, 2003, 2013);
SELECT pg_temp.relay(204011, 5, 2010, 2011, 2012, 2017);
SELECT pg_temp.relay(204011, 6, 2007, 2008, 2009, 2016);
SELECT pg_temp.fill(heat, 3, 2013, 2014, 2015, 2016, 2017, 2018)     -- decathlon
  FROM generate_series(205011, 205101, 10) AS heat;
SELECT pg_temp.fill(206011, 1, 2028, 2029, 2030, 2032, 2033, 2034, 2036, 2038);  -- long jump
SELECT pg_temp.fill(207011, 1, 2002, 2005, 2008, 2021, 2025, 2026);  -- high jump
SELECT pg_temp.fill(208011, 1, 2019, 2020, 2021, 2022, 2023, 2024, 2039);  -- 1500m
SELECT pg_temp.fill(209011, 3, 2030, 2031, 2033, 2035, 2037, 2038);  -- 400-m Hurdles

-- Later inserts draw ids after the demo's own.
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

-- Settle the planner's statistics now rather than whenever autovacuum gets to it.
ANALYZE;
